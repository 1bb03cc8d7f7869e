#pragma once
// What an Aspirate command stores, sends and checks: its 29 fields, the
// [Settings_Aspirate] keys of its defaults, the instrument text of its query,
// post-query and main passes, and its validation.

#include "liquidkit.h"

#include <QString>
#include <QVariant>
#include <vector>

class CmdFields;
class Fields;
class ImageCombo;

namespace aspirate {

// How a field's control shows it.
using Kind = liquidkit::FieldKind;
using FieldRow = liquidkit::FieldRow;
// The fields in the order a new command gets them (26 edited ones, then the
// registers "VALIDATE:Register1", "2" and "4").
const std::vector<FieldRow> &FieldTable();
// The edited fields only (the first 26 rows).
std::vector<FieldRow> EditedFields();

// One key of [Settings_Aspirate]: the field it stores and its hard default.
using DefaultRow = liquidkit::DefaultRow;
// In the order they are written and read.
const std::vector<DefaultRow> &DefaultTable();
QString SettingsSection();
// The text a field value is stored as: "1"/"0" for check boxes, "True"/
// "False" for options, the shortest "." number for numbers, text as it is.
QString DefaultText(const FieldRow &row, const QVariant &value);

// "<title> <volume>ul".
QString SummaryText(const Fields &record, const QString &title);

// The page's three image lists, whose item texts the stored positions name.
struct PageLists {
  const ImageCombo *Height = nullptr;
  const ImageCombo *Offset = nullptr;
  const ImageCombo *TipTouch = nullptr;
};

// The instrument text of run-list entry `key` for the pass "QUERY" asks for,
// updating the volume held and the plunger position after a main pass. A liquid
// without a volumetric calibration fails the main pass (the operator decides;
// after the operator's Ignore it aspirates with a factor of 0).
QString Execute(CmdFields &runList, const QString &key, const PageLists &lists);

// Checks one command against the head, tips and plate its registers name;
// sets Valid and FailText and returns Valid.
bool Validate(Fields &record, bool autoCorrect, const PageLists &lists);

} // namespace aspirate
