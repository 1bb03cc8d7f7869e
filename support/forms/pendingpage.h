#pragma once
// The page of a command read from a file, loaded when it is next needed.
//
// While a file is read, a form brings each command up to date from its
// record and the settings files alone (what loading the command into the
// page would work out: its tree text, registers and the like) and leaves
// the page as it is. A PendingPage keeps the last such command: a copy of
// it as it was read, sharing the record's fields until either is changed,
// with copies of the records of the document the page shows something of
// (the command's parent, the global values read so far). When the page is
// next looked at or used (the form's ShowPendingPage), the form loads the
// copy through its own page path, as if the command had been loaded at its
// reading, and the read record is the form's shown command again (unless
// its document has gone since: the page then has no shown command).

#include "cmdfields.h"
#include "documentref.h"
#include "fields.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class CmdFormBase;

class PendingPage {
public:
  // For `form`, whose `show` loads a command into its page (its GetFields
  // outside the reading of a file).
  template <class Form>
  PendingPage(Form &form, void (Form::*show)(CmdFields &, const QString &))
      : form_(form), show_([&form, show](CmdFields &doc, const QString &key) { (form.*show)(doc, key); }) {}
  PendingPage(const PendingPage &) = delete;
  PendingPage &operator=(const PendingPage &) = delete;

  // GetFields of such a form: outside a read, the kept command (if any) and
  // then command sKey are loaded into the page; while `doc` is read, the
  // command becomes the form's shown one as loading it would make it, `read`
  // brings the record up to date without the page and the command is kept,
  // with the records whose keys `read` returns, if it returns any (Keep).
  template <class Read> void GetFields(CmdFields &doc, const QString &sKey, Read &&read) {
    if (ShowsOnPage(doc)) {
      Load();
      show_(doc, sKey);
      return;
    }
    const auto record = MakeCurrent(doc, sKey);
    if (!record)
      return;
    if constexpr (std::is_void_v<std::invoke_result_t<Read, Fields &>>) {
      read(*record);
      Keep(doc, sKey, record);
    } else {
      Keep(doc, sKey, record, read(*record));
    }
  }
  // Keeps record sKey of `document` as it reads now, in place of the command
  // kept before; with copies of the records of `context` (keys of the
  // document) and of the document's list of global values.
  void Keep(CmdFields &document, const QString &sKey, const std::shared_ptr<Fields> &record,
            const QStringList &context = {});
  // Loads the kept command, if any, and makes the read record the form's
  // shown command again. True when a command was loaded.
  bool Load();
  bool Holds() const { return held_.has_value(); }
  // The kept command as it was read (what the page would show), or nullptr.
  const Fields *Kept() const { return held_ ? held_->Copy->Item(held_->Key).get() : nullptr; }
  // Drops the kept command: for a form about to put its whole page to the
  // state of a new command, which loading the kept one first cannot change.
  void Forget() { held_.reset(); }

private:
  static bool ShowsOnPage(const CmdFields &doc);
  std::shared_ptr<Fields> MakeCurrent(CmdFields &doc, const QString &sKey);
  struct Held {
    std::shared_ptr<CmdFields> Copy;
    QString Key;
    DocumentRef Document; // the document read (gone once its editor closes)
    std::shared_ptr<Fields> Record;
  };

  CmdFormBase &form_;
  std::function<void(CmdFields &, const QString &)> show_;
  std::optional<Held> held_;
};
