#pragma once
// What the flow-control commands (procedures, calls, loops, external
// procedure files) share: laying out a command's children in the run list,
// run-list entries that report why a command could not be laid out, and the
// sequence files that calls and external procedure files name.

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class CmdFields;
class Fields;
class ICmds;

namespace flowcontrol {

// A stored flag: a Boolean, a number (not 0 is set) or "True"/"False" (or a
// number) as text. Anything else, a missing value included, is not set.
bool IsSet(const QVariant &value);
bool IsSet(const Fields &record, const QString &key);

// What a command runs after its own entry, in the order of the run: the one
// rule the run list's builder lays out and the sequence editor's check of
// its tree goes by, so that a loop or a call is laid out alike for both.
struct Expansion {
  enum class Kind {
    None,      // the command alone
    Body,      // its selected commands (`key` is the command), `passes` times
    Procedure, // the procedure `key` of the same document
    OtherFile, // a procedure of another sequence file, read when laid out
    Refused,   // nothing: a loop whose count cannot be laid out
  };
  Kind kind = Kind::None;
  int passes = 0;
  QString key;
};
Expansion ExpansionOf(const CmdFields &document, const Fields &record);

// The count of a Repeat Loop as a whole number; none when it reads as none.
std::optional<qint16> LoopCount(const Fields &loop);

// Hands every selected command whose parent is parentKey, in document order,
// to the run-list builder (with its linked assignments and its own
// children).
void AddChildrenToRunList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields, const QString &parentKey,
                          bool &bResetHidden);

// A run-list entry "<sKey>.<n>" holding a copy of command sKey that fails
// validation with `failure`: a command the builder cannot lay out is shown
// to the user instead of being left out in silence. The entry sends nothing
// (its command's Execute gives no text for it).
std::shared_ptr<Fields> AddFailedEntry(CmdFields &oCmdFields, CmdFields &oChildCmdFields, const QString &sKey,
                                       const QString &failure);
// The failure an entry made by AddFailedEntry carries, "" for any other record.
QString EntryFailure(const Fields &entry);
// True when some entry of the run list already reports `failure`.
bool FailureReported(const CmdFields &runList, const QString &failure);

// The file a call or an external procedure file names, by its stored folder
// and name. Folders written on other systems use "\" as separator; a folder
// that is empty or relative is taken beside the sequence (`baseFolder`, the
// folder of the document that names the file).
QString SequenceFilePath(const QString &folder, const QString &filename, const QString &baseFolder);
// The same split into the folder and the name a FileInfo takes.
void ResolveSequenceFile(const QString &folder, const QString &filename, const QString &baseFolder,
                         QString &resolvedFolder, QString &resolvedName);

// The change stamp of a file: the date ("dd-MMM-yyyy", English month
// names whatever the locale), the time to the second ("hh:mm:ss") and the
// size in bytes. All empty when the file cannot be read.
struct FileStamp {
  QString Date;
  QString Time;
  QString Size;
  bool operator==(const FileStamp &) const = default;
};
FileStamp ReadFileStamp(const QString &path);
FileStamp StampOf(const QDateTime &modified, qint64 size);
// Whether a file whose stamp is now `current` has changed since `stored` was
// taken. A stored time without seconds (written by older versions) is
// compared to the minute, and a stored size is compared only when there is one.
bool StampChanged(const FileStamp &stored, const FileStamp &current);

// The procedure a Call Procedure names in its sequence: the target
// "/<parent key>/<procedure key>/TEXT.<procedure text>" (the parent is the
// Procedure Library or an External Procedure File), or a bare name.
struct CallTarget {
  QString ParentKey;
  QString ProcedureKey;
  QString Text;
};
// Cuts a stored target. A bare name is looked up in `document` (may be
// null): the first command whose text is "Procedure <name>" gives the keys.
CallTarget ParseCallTarget(const QString &value, const CmdFields *document);
// Whether a stored target holds its procedure's keys and text, so that
// ParseCallTarget cuts it without a look at any document.
bool HoldsTargetKeys(const QString &value);
// "/<parent>/<procedure>/TEXT.<text>".
QString CallTargetValue(const QString &parentKey, const QString &procedureKey, const QString &text);

} // namespace flowcontrol
