#pragma once
// A document (or run list) that someone else owns, held without keeping it.
//
// One command page serves every open editor, the run lists built from them
// and the scratch documents of the program, and outlives them all. What it
// remembers of a document is held through a DocumentRef: once the document
// has gone (its editor closed, its run list dropped), the reference answers
// nullptr, so a page can never reach a document that is no longer there.

#include "cmdfields.h"

#include <memory>

class DocumentRef {
public:
  DocumentRef() = default;
  explicit DocumentRef(const CmdFields &document)
      : document_(const_cast<CmdFields *>(&document)), lifetime_(document.LifetimeToken()) {}

  // The document while it lives; nullptr once it has gone (or for none).
  CmdFields *get() const { return lifetime_.expired() ? nullptr : document_; }
  explicit operator bool() const { return get() != nullptr; }
  // Whether this is `document`, still alive (a document made where a gone
  // one stood is another document).
  bool Is(const CmdFields &document) const { return get() == &document; }
  void reset() { *this = DocumentRef(); }

private:
  CmdFields *document_ = nullptr;
  std::weak_ptr<const void> lifetime_;
};
