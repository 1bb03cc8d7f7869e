#pragma once
// What a Mix command stores, sends and checks: its eleven fields, the
// [Settings_Mix] keys of its defaults, the instrument text of its passes and
// its validation.

#include "liquidkit.h"

#include <QString>
#include <QVariant>
#include <vector>

class CmdFields;
class Fields;
class ImageCombo;

namespace mix {

using Kind = liquidkit::FieldKind;
using FieldRow = liquidkit::FieldRow;
// The fields in the order a new command gets them.
const std::vector<FieldRow> &FieldTable();

// One key of [Settings_Mix] that the page reads and writes.
using DefaultRow = liquidkit::DefaultRow;
// In the order they are written.
const std::vector<DefaultRow> &DefaultTable();
QString SettingsSection();
// "1"/"0" for check boxes, the shortest "." number otherwise.
QString DefaultText(Kind kind, const QVariant &value);

// "<title> <cycles> cycles[ with blowout]".
QString SummaryText(const Fields &record, const QString &title);

// The page's lists whose item texts the stored indexes name.
struct PageLists {
  const ImageCombo *AspirateHeight = nullptr;
  const ImageCombo *DispenseHeight = nullptr;
  const ImageCombo *TipTouch = nullptr;
};

// Why a Mix cannot start with the liquid the run's tips hold ("" when they
// hold none): its main pass asks the operator with this text.
QString LiquidHeld(const CmdFields &runList);

// The instrument text of run-list entry `key` for the pass "QUERY" asks for.
QString Execute(CmdFields &runList, const QString &key, const PageLists &lists);

// Checks one command against the head, tips and plate its registers name and
// the configured cycle limit; sets Valid and FailText. The result is True only
// when nothing failed.
bool Validate(Fields &record, bool autoCorrect, const PageLists &lists);

} // namespace mix
