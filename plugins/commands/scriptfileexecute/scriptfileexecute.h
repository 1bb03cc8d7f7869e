#pragma once
// What a Script File Execute command is and does: it runs one procedure of a
// script file through the script control, with up to five typed arguments
// taken from its own fields, and keeps the result, converted to a chosen
// type, in its field txtReturnValue. It sends nothing to the instrument.

#include "scriptvalue.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class ScriptControl;
struct ScriptProcedure;

namespace scriptfileexecute {

inline const QString kFilename = QStringLiteral("txtFilename");
inline const QString kFilePath = QStringLiteral("txtFilePath");
inline const QString kLanguage = QStringLiteral("cboLanguage");
inline const QString kProcedure = QStringLiteral("cboProcedure");
inline const QString kReturnValue = QStringLiteral("txtReturnValue");
inline const QString kRunOnce = QStringLiteral("optRunOnce");
inline const QString kRunDuring = QStringLiteral("optRunDuring");
inline const QString kReturnType = QStringLiteral("cboReturn");
QString ParamKey(int row);     // "txtParam<row>", rows 1 to 5
QString ParamTypeKey(int row); // "cboParam<row>Type"

constexpr int kMaxArguments = 5;

// The value types of the parameter and return lists.
inline const QString kText = QStringLiteral("Text");
inline const QString kNumeric = QStringLiteral("Numeric");
inline const QString kBoolean = QStringLiteral("Boolean (True/False)");
inline const QStringList kTypes{kText, kNumeric, kBoolean};
// The language list as the page offers it.
inline const QStringList kLanguages{QStringLiteral("VBScript"), QStringLiteral("Microsoft JScript"),
                                    QStringLiteral("JavaScript"), QStringLiteral("XML")};

// A typed value from text:
//   "Text"                  the text itself
//   "Numeric"               a double: the leading number of the text (0 without one)
//   "Boolean (True/False)"  True/False in any letter case or a number (0 is
//                           False); any other text gives an empty value
//   any other type          an empty value (an invalid QVariant)
QVariant ConvertValue(const QString &text, const QString &type);

// The script control's name of a language-list text ("Microsoft JScript"
// gives "JScript"), letter case ignored; "" for a text not in the list.
QString GetScriptLanguage(const QString &listText);

// The file a command names: folder and name joined with "/", a stored "\"
// read as a separator ("C:\lab\" and "calc.js" give "C:/lab//calc.js").
QString ScriptFileName(const QString &folder, const QString &name);

// The largest script file that is read: well beyond any lab's script, so
// that opening a sequence, showing its command or validating it never
// waits long on reading and parsing one.
constexpr qint64 kMaxScriptFileBytes = qint64(4) * 1024 * 1024;

// The text of a script file as the control is given it: every line followed
// by a carriage return and line feed. Nothing when the file cannot be read
// or is larger than kMaxScriptFileBytes (which is then not read at all);
// failure (when given) then receives why, naming size and limit for a file
// too large.
std::optional<QString> ReadScriptFile(const QString &fileName, QString *failure = nullptr);

// A script file as validation and a run take it in: its text as
// ReadScriptFile gives it with that text's key (ScriptTextKey), or why it
// could not be read. Inside a read pass (see readpass.h) the file is read
// and its text's key worked out once, and every later use in the pass takes
// that read: a loop naming one script in hundreds of entries reads it once.
struct ScriptFileText {
  std::optional<QString> Code;
  QString Failure; // when there is no code
  QByteArray Key;  // of the code
};
std::shared_ptr<const ScriptFileText> ReadScriptFileText(const QString &fileName);

// The command's line in the tree: title, blank, file name, "\", procedure
// and "()" ("Script File Execution test.vbs\Main()").
QString TreeText(const QString &title, const QString &fileName, const QString &procedure);

// Values between the command's fields and the script control.
ScriptValue ToScriptValue(const QVariant &value);
QVariant FromScriptValue(const ScriptValue &value);
// The text form a stored value is shown in ("12", "True", "").
QString ValueText(const QVariant &value);

// What went wrong with a command's script, naming file and procedure:
// "<file>, procedure <name>: <reason>".
QString FailureText(const QString &fileName, const QString &procedure, const QString &reason);
// The reason a control error gives ("<description> (line <n>)").
QString ErrorReason(const ScriptControl &control);

// Checks that the command's script can run: the file is readable, compiles
// in the command's language, defines the procedure, and the procedure takes
// at most five arguments. The script is parsed, never run, so none of its
// statements (a message box, a file written) happens at validation. The
// control's code and language are left as they were. Gives the failure
// text, or nothing.
std::optional<QString> CheckScript(ScriptControl &control, const QString &folder, const QString &name,
                                   const QString &languageText, const QString &procedure);
// The same with a control of its own.
std::optional<QString> CheckScript(const QString &folder, const QString &name, const QString &languageText,
                                   const QString &procedure, int timeoutSeconds);
// The same for `code`, the text already read from the file `fileName`.
std::optional<QString> CheckScriptText(ScriptControl &control, const QString &fileName, const QString &code,
                                       const QString &languageText, const QString &procedure);

// Validation's verdicts on the commands' scripts. Every entry of a loop
// names the same script, so a verdict is kept by what it was given: the
// file's name, the language and procedure, and the text the file held (by
// the key the control keeps its parses by). The file is read again for
// each pass (once per read pass, see ReadScriptFileText, and at each
// verdict outside one); a text changed in any way is checked again, however
// its size and time were left, and a text unchanged is not. A file that
// cannot be read is never kept: reading it is all its check is.
class ScriptVerdicts {
public:
  // Checks `code`, read from `fileName`: the failure text, or nothing.
  using Check = std::function<std::optional<QString>(const QString &fileName, const QString &code,
                                                     const QString &languageText, const QString &procedure)>;
  explicit ScriptVerdicts(Check check) : check_(std::move(check)) {}

  std::optional<QString> Verdict(const QString &folder, const QString &name, const QString &languageText,
                                 const QString &procedure);

private:
  // More verdicts than any sequence needs: past it they all go.
  static constexpr qsizetype kKept = 256;
  Check check_;
  QHash<QByteArray, std::optional<QString>> kept_;
};

} // namespace scriptfileexecute
