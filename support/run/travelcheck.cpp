/*
 * Reads planned moves back out of finished instrument text and compares them with the configured
 * limits. DeckTargets turns the text into targets, FirstBeyond looks each axis up and stops at the
 * first violation, and BeyondText words it. Nothing is sent or changed.
 */
#include "travelcheck.h"

#include "jogrule.h"

#include <QRegularExpression>

#include <limits>

namespace travelcheck {

namespace {

const AxisRecord *DeckAxis(const CurrentRecords &records, const QString &axis) {
  if (axis == u"X")
    return &records.AxisX;
  if (axis == u"Y")
    return &records.AxisY;
  if (axis == u"SD_X")
    return &records.AxisSDX;
  if (axis == u"SD_Y")
    return &records.AxisSDY;
  return nullptr;
}

} // namespace

QList<AxisTarget> DeckTargets(const QString &instrumentText) {
  // The anchors demand a whole line: "MOVE X 120" matches, while "MOVE Z 0" and "MOVE X 12.5" are
  // passed over.
  static const QRegularExpression move(QStringLiteral("^MOVE (X|Y|SD_X|SD_Y) (-?\\d+)$"));
  QList<AxisTarget> targets;
  for (const QString &line : instrumentText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    if (const QRegularExpressionMatch m = move.match(line); m.hasMatch())
      targets.append({m.captured(1), m.captured(2).toLongLong()});
  return targets;
}

std::optional<Beyond> FirstBeyond(const CurrentRecords &records, const QList<AxisTarget> &targets, bool sliderOpen) {
  for (const AxisTarget &t : targets) {
    const AxisRecord *axis = DeckAxis(records, t.Axis);
    if (!axis || !axis->Loaded)
      continue;
    // The open slider matters to X alone; the other axes keep their ordinary limits.
    const JogLimits limits = AxisJogLimits(*axis, sliderOpen && t.Axis == u"X");
    // A target no motor position can hold passes every limit.
    const bool fits = t.Target >= std::numeric_limits<qint32>::min() && t.Target <= std::numeric_limits<qint32>::max();
    if (fits && WithinLimits(qint32(t.Target), limits))
      continue;
    // The far limit when it is the one passed, else the near one.
    const bool pastFar = !fits || !WithinLimits(qint32(t.Target), JogLimits{limits.Far, 0});
    return Beyond{t.Axis, t.Target, pastFar ? limits.Far : limits.Near};
  }
  return std::nullopt;
}

QString BeyondText(const QString &command, const Beyond &beyond) {
  // The first call fills %1 and %2 together; each later one takes the lowest marker left, so
  // target must come before limit.
  return QStringLiteral("%1: Movement beyond maximum allowed for this axis (%2 %3, limit %4)")
      .arg(command, beyond.Axis)
      .arg(beyond.Target)
      .arg(beyond.Limit);
}

} // namespace travelcheck
