#pragma once
// What a Global Value Export command is and does: while a run goes it expands
// a template of text, date and time, control characters and global values,
// and appends the text to a file, writes the file over with it, stores it
// into a global value, or both. It never sends anything to the instrument.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

class CmdFields;
class Fields;

namespace globalvalueexport {

inline const QString kFile = QStringLiteral("chkFile");
inline const QString kFilename = QStringLiteral("txtFilename");
inline const QString kFilePath = QStringLiteral("txtFilePath");
inline const QString kAppend = QStringLiteral("optAppend");
inline const QString kOverwrite = QStringLiteral("optOverwrite");
inline const QString kToGlobalValue = QStringLiteral("chkGlobalValue");
inline const QString kGlobalValue = QStringLiteral("cboGlobalValue");
inline const QString kOutput = QStringLiteral("txtOutput");
inline const QString kComments = QStringLiteral("txtComments");

// The captions the fields take from the page's labels, and the title.
struct Captions {
  QString Title = QStringLiteral("Export Global Value");
  QString Filename = QStringLiteral("File name");       // label 0
  QString File = QStringLiteral("File");                // label 2
  QString FilePath = QStringLiteral("File path");       // label 3
  QString GlobalValue = QStringLiteral("Global Value"); // label 4
  QString Output = QStringLiteral("Output");            // label 9
  QString Append = QStringLiteral("Append");            // label 12
  QString Overwrite = QStringLiteral("Overwrite");      // label 13
  QString Comments = QStringLiteral("Comments");        // label 15
};

// What a new export takes from the page.
struct NewExport {
  QString Filename;
  QString FilePath;
  bool Append = true;
  bool Overwrite = false;
  QString Output;
};

// Adds the nine fields of an export to `record` in their order, with their
// captions, and sets the record's text. chkGlobalValue starts as the text
// "False" (it becomes a Boolean once the page stores it).
void AddRecordFields(Fields &record, const NewExport &values, const Captions &captions);

// The tree text: the title alone without a comment; else the title, " : "
// and the comment, cut to its first 40 characters and "..." when longer.
QString BuildCommandText(const QString &title, const QString &comments);

// The text an Insert puts into the template for the entry `entry` of the
// insert list of type `type` (0 global value, 1 date or time, 2 separator,
// 3 line end); nothing for no type. A line end is followed by a line break
// so that the template shows it.
QString InsertedText(int type, const QString &entry);

// The clock and the locale a template is expanded with.
struct Clock {
  QDateTime Now;
  QLocale Locale;
};

// The template expanded, in this order: the date and time tokens; the line
// breaks typed into the template (carriage return with line feed, then a
// lone carriage return) dropped; the control-character tokens; then the
// global values of the list's GlobalValueList, one after the other in list
// order, each "{<name>}" by the current value's text (numbers with the
// locale's decimal point). A token that names nothing stays as written.
QString ExpandTemplate(const QString &text, const CmdFields &list, const Clock &clock);

// The export file: the folder and the name joined by one "/" (none when the
// folder is empty or already ends in one). Empty when the name is.
QString ExportPath(const QString &folder, const QString &name);

// Writes `text` (UTF-8) to `path`: appended at the end, or in place of the
// whole file. A file is written whole or not at all, and only a regular file
// (or a new one) is written. The reason when it was not written.
std::optional<QString> WriteExport(const QString &path, const QString &text, bool append);

// Runs the export of run-list entry sKey in the main pass (the query and
// post-query passes end at once). A file that cannot be written makes the
// run ask "Query fail" and gives the reason; the call after an Ignore writes
// no file. The global value is stored either way. Otherwise "".
QString Execute(CmdFields &list, const QString &sKey, const Clock &clock);
// The same with the system's clock and locale.
QString Execute(CmdFields &list, const QString &sKey);

} // namespace globalvalueexport
