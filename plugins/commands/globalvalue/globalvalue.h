#pragma once
// What a Global Value command is: a named, typed value of a sequence. Other
// commands store only its name and find the record as "GLOBALVALUE." + name,
// in the document while editing and in the run list while running, so the
// name is kept to capitals, digits and "_", stays unique among the
// document's global values, and a new name moves the record to its new key.

#include <QString>
#include <QStringList>
#include <memory>

class CmdFields;
class Fields;
class ICmdForm;

namespace globalvalue {

inline const QString kKeyPart = QStringLiteral("GLOBALVALUE.");
inline const QString kName = QStringLiteral("txtName");
inline const QString kCaption = QStringLiteral("txtCaption");
inline const QString kValueType = QStringLiteral("cboValueType");
inline const QString kDefault = QStringLiteral("txtDefault");
inline const QString kPrompt = QStringLiteral("chkPrompt");
inline const QString kStartValue = QStringLiteral("HIDDEN:StartValue");
inline const QString kCurrentValue = QStringLiteral("HIDDEN:CurrentValue");

// The stored words of the three value types, in list order. The other
// commands compare a global value's type with these words, whatever the
// language the page shows its list in.
inline const QStringList kTypeWords{QStringLiteral("Numeric"), QStringLiteral("Text"), QStringLiteral("Boolean")};
inline constexpr int kBooleanType = 2;

// The label captions the record's field captions and text are made of.
struct Captions {
  QString Title = QStringLiteral("Global Value");
  QString Name = QStringLiteral("Name");               // lblField(4)
  QString Caption = QStringLiteral("Caption");         // lblField(0)
  QString ValueType = QStringLiteral("Value type");    // lblField(1)
  QString Default = QStringLiteral("Default value");   // lblField(3)
  QString Prompt = QStringLiteral("Prompt for input"); // lblField(2)
};

// What the page holds; ValueType is the stored word.
struct Page {
  QString Name;
  QString Caption;
  QString ValueType = kTypeWords.first();
  QString Default;
  bool Prompt = true;
};

// The name rule for text entered into the name box, typed or pasted: letters
// become capitals; A to Z, 0 to 9 and "_" stay; every other character
// (blanks, periods, operators, control characters) becomes "_".
QString NameText(const QString &entered);

// The list position of a stored type: the word it equals without regard to
// case, else the entry of `shown` (the page's own texts) it equals; 0
// ("Numeric") for anything else, the empty text included.
int TypeIndex(const QString &stored, const QStringList &shown = {});

// The record's text in the tree: "Global Value : Dilution factor".
QString RecordText(const Captions &captions, const QString &caption);

// Adds the seven fields to a new record (names, type and default empty, the
// prompt as the page has it, the two run values empty), with their captions,
// and sets the record's text.
void AddRecordFields(Fields &record, const Page &page, const Captions &captions);

// The unique form of `name` among the document's global values other than
// the record `ownKey`: `name` itself, else name + "_2", "_3", ... A name is
// taken when another global value bears it, or when its key is
// "GLOBALVALUE." + the name, letter case ignored either way, because the
// document finds keys without regard to case. An empty name is never taken.
QString UniqueName(const CmdFields &document, const QString &name, const QString &ownKey);

// Stores the page into record sKey: the name trimmed and made unique, the
// caption following the name when it was empty or equal to it, type,
// default, prompt and the record's text. The page is updated to what was
// stored. Returns the key the record belongs under now: "GLOBALVALUE." +
// name, or sKey while the name is empty. Nothing is stored without a record.
QString StorePage(CmdFields &document, const QString &sKey, Page &page, const Captions &captions);

// Moves the record oldKey to newKey: a copy directly after it under the same
// parent (made through `form`'s AddFields when given) with every field, the
// text and the flags; the document's global-value list names newKey once and
// oldKey no more. The old record stays for the editor to remove. Returns the
// new record, or nullptr when the document holds no record oldKey or
// refuses newKey (a key it already holds).
std::shared_ptr<Fields> Rename(CmdFields &document, ICmdForm *form, const QString &oldKey, const QString &newKey);

// StorePage, then Rename when the key changed (letter case counts). Returns
// the key of the record that holds the stored page: the new key, or sKey
// when the name kept it or the document refused the new one.
QString Store(CmdFields &document, ICmdForm *form, const QString &sKey, Page &page, const Captions &captions);

} // namespace globalvalue
