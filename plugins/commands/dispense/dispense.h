#pragma once
// What a Dispense command stores, sends and checks: its 25 fields, the
// [Settings_Dispense] keys of its defaults, the instrument text of its query,
// post-query and main passes, and its validation.

#include "liquidkit.h"

#include <QString>
#include <QVariant>
#include <vector>

class CmdFields;
class Fields;
class ImageCombo;

namespace dispense {

// How a field's control shows it.
using Kind = liquidkit::FieldKind;
using FieldRow = liquidkit::FieldRow;
// The fields in the order a new command gets them (22 edited ones, then the
// registers "VALIDATE:Register1", "2" and "4").
const std::vector<FieldRow> &FieldTable();
// The edited fields in the order the page loads them: as created, except that
// "optDispenseAll" comes directly before "optBlowOut".
std::vector<FieldRow> LoadOrder();
const FieldRow *FindRow(const QString &key);

// One key of [Settings_Dispense]: the field it stores and its hard default.
using DefaultRow = liquidkit::DefaultRow;
// In the order they are written and read.
const std::vector<DefaultRow> &DefaultTable();
QString SettingsSection();
// The text a field value is stored as: "1"/"0" for check boxes, the shortest
// "." number for numbers, "True"/"False" for options, text as it is.
QString DefaultText(const FieldRow &row, const QVariant &value);

// "<title> all", "<title> all with blowout" or "<title> <volume>ul".
QString SummaryText(const Fields &record, const QString &title);

// The page's three image lists, whose item texts the stored positions name.
struct PageLists {
  const ImageCombo *Height = nullptr;
  const ImageCombo *Offset = nullptr;
  const ImageCombo *TipTouch = nullptr;
};

// The instrument text of run-list entry `key` for the pass "QUERY" asks for,
// updating the volume held after a main pass. A volume the tips do not hold
// fails the main pass (the operator decides; after the operator's Ignore the
// plunger goes at most back to the aspirate origin).
QString Execute(CmdFields &runList, const QString &key, const PageLists &lists);

// Checks one command against the head, tips and plate its registers name,
// bringing an out-of-range blow-out volume into range; sets Valid and
// FailText and returns whether nothing failed.
bool Validate(Fields &record, bool autoCorrect, const PageLists &lists);

} // namespace dispense
