#pragma once
// Whether the lines a command would send keep the deck axes (X, Y, SD X,
// SD Y) within the travel the configuration declares: a check before a run
// refuses a command that would take an axis beyond it, where the instrument
// would stop the run halfway. Z and S are left to their own checks: the
// cage-release heights lie above Z's working travel by design.

#include "currentrecords.h"

#include <QList>
#include <QString>
#include <optional>

namespace travelcheck {

// One target of a "MOVE <axis> <steps>" line.
struct AxisTarget {
  QString Axis; // as the instrument names it: X, Y, SD_X, SD_Y
  qint64 Target = 0;
};

// The deck-axis targets of the MOVE lines of an instrument text, in order.
QList<AxisTarget> DeckTargets(const QString &instrumentText);

// A target beyond its axis's travel, and the limit it passes.
struct Beyond {
  QString Axis;
  qint64 Target = 0;
  qint32 Limit = 0;
};

// The first target of `targets` that lies beyond its axis's travel limits
// (the far limit of X its alternative while `sliderOpen`), by the rule of
// the manual-move tools. An axis without a line in the configuration
// bounds nothing.
std::optional<Beyond> FirstBeyond(const CurrentRecords &records, const QList<AxisTarget> &targets, bool sliderOpen);

// "<command>: Movement beyond maximum allowed for this axis (SD_X 30480,
// limit 31200)".
QString BeyondText(const QString &command, const Beyond &beyond);

} // namespace travelcheck
