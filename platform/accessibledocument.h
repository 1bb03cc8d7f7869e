#pragma once
// A page of text the user reads but does not type into (a help topic)
// reads to a screen reader as a document: its role says so, and its text,
// caret and selection are there to be read by line, word or character. The
// toolkit tells such a read-only browser as a label, which a screen reader
// reads in one breath, if at all.

#include "platform_export.h"

class QTextEdit;

namespace accessibledocument {

// `page` reads as a document from now on.
ORBELLE_PLATFORM_EXPORT void MarkAsDocument(QTextEdit *page);

} // namespace accessibledocument
