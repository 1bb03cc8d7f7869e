#pragma once
// What a Global Value Assign command is and does: hung below another command
// (its parent), it sets a global value before or after the parent runs,
// always or under a condition, from a field of the parent, a fixed value or a
// calculation, and before the parent it can write the value into the
// parent's field. It never sends anything to the instrument.

#include "runstate.h"

#include <QString>

class CmdFields;
class Fields;

namespace globalvalueassign {

inline const QString kParent = QStringLiteral("txtParent");
inline const QString kGlobalValue = QStringLiteral("cboGlobalValue");
inline const QString kCaption = QStringLiteral("txtCaption");
inline const QString kLinkToField = QStringLiteral("chkLinkToField");
inline const QString kField = QStringLiteral("cboField");
inline const QString kFieldIndex = QStringLiteral("txtFieldIndex");
inline const QString kComments = QStringLiteral("txtComments");
inline const QString kAlways = QStringLiteral("optAlways");
inline const QString kIf = QStringLiteral("optIf");
inline const QString kIfWhen = QStringLiteral("cboIfWhen");
inline const QString kIfOperand = QStringLiteral("cboIfOperand");
inline const QString kIfValue = QStringLiteral("cboIfValue");
inline const QString kUpdateField = QStringLiteral("chkUpdateField");
inline const QString kBefore = QStringLiteral("chkUpdateGlobalValueBefore");
inline const QString kAfter = QStringLiteral("chkUpdateGlobalValueAfter");
inline const QString kValueCurrent = QStringLiteral("optValueCurrent");
inline const QString kValueFixed = QStringLiteral("optValueFixed");
inline const QString kFixedValue = QStringLiteral("txtValueFixed");
inline const QString kValueCalculate = QStringLiteral("optValueCalculate");
inline const QString kCalculation = QStringLiteral("txtValueCalculate");
inline const QString kPreAssign = runstate::key::PreAssign;

// The designed captions of the page's labels lblField(n) the fields take
// their captions from, and the title.
struct Captions {
  QString Title = QStringLiteral("Assign Global Value");
  QString GlobalValue = QStringLiteral("Global value");                                          // 0
  QString AssociatedField = QStringLiteral("Associated field");                                  // 1
  QString UpdateField = QStringLiteral("Update field value");                                    // 2
  QString Conditional = QStringLiteral("Conditional assignment");                                // 3
  QString FixedValue = QStringLiteral("Use a fixed value");                                      // 4
  QString CurrentValue = QStringLiteral("Use the current value");                                // 5
  QString LinkToField = QStringLiteral("Link to field");                                         // 6
  QString Calculate = QStringLiteral("Calculate a new numeric value");                           // 7
  QString Always = QStringLiteral("Always assign");                                              // 8
  QString OnlyWhen = QStringLiteral("Only when");                                                // 9
  QString Value = QStringLiteral("Value");                                                       // 12 and 13
  QString Before = QStringLiteral("Update global value before associated command is processed"); // 14
  QString Comments = QStringLiteral("Comments");                                                 // 15
  QString After = QStringLiteral("Update global value after associated command is processed");   // 19
};

// What a new assignment takes from the page: the chosen global value and
// its caption, and the states of the option buttons.
struct NewAssignment {
  QString GlobalValue;
  QString Caption;
  bool Always = true;
  bool If = false;
  bool ValueCurrent = true;
  bool ValueFixed = false;
  bool ValueCalculate = false;
  // The comparison the page offers first for "only when".
  QString IfOperand;
};

// Adds the 21 fields of an assignment to `record` in their order, with
// their captions, and sets the record's text. The field index starts as a
// 16-bit 0; the run flag HIDDEN:PreAssign as True.
void AddRecordFields(Fields &record, const NewAssignment &values, const Captions &captions);

// The tree text: the title, " : ", then the comment (cut to 40 characters
// and "..." when longer) or, without one, the global value's caption.
QString BuildCommandText(const QString &title, const QString &comments, const QString &caption);

// The operator of a condition's operator entry: its first two characters,
// blanks trimmed ("=   (is equal to)" gives "=").
QString ConditionOperator(const QString &entry);

// Whether the assignment `entry` of `list` is to be made: always, or when
// its condition over the list's global values holds.
bool ConditionHolds(const CmdFields &list, const Fields &entry);

// Performs the assignment of entry sKey on `list` (a run list, or the
// document when a loop's count is set before the loop is expanded): in the
// query passes it only ends the pass; otherwise, when its condition holds,
// it runs the before or after pass its HIDDEN:PreAssign asks for. Names in
// a calculation are looked up in `list`. Gives no instrument text: always "".
QString Execute(CmdFields &list, const QString &sKey);

} // namespace globalvalueassign
