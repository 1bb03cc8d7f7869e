/*
 * Decides from plain records and texts which stage positions are listed and which arrows may jog,
 * and converts steps, millimetres and instrument replies to or from text. No function keeps state
 * that affects a result, so they can be called in any order. ArrowOf and AxisSign form a pair: the
 * SignField returned by the first is the selector the second expects, so their numbers must change
 * together.
 */
#include "configrules.h"

#include "calibrationsteps.h"
#include "conversions.h"
#include "instrumentreply.h"

#include <QRegularExpression>
#include <cmath>

namespace configrules {

bool ListsPosition(const PositionRecord &position, bool hideSerialDilution) {
  if (position.Caption.isEmpty())
    return false;
  // Nest types are compared whole, while the tip types below match as substrings, so any type text
  // containing TIPRACK is hidden too.
  if (position.PositionType == QStringLiteral("NEST8") || position.PositionType == QStringLiteral("NEST12"))
    return false;
  if (hideSerialDilution && (position.PositionType.contains(QStringLiteral("TIPEJECT")) ||
                             position.PositionType.contains(QStringLiteral("TIPRACK"))))
    return false;
  return true;
}

ArrowStates AllowedArrows(const QString &cageKind, const AxisRecord &x, const AxisRecord &y, const AxisRecord &sdx,
                          const AxisRecord &sdy, const AxisRecord &z, const PositionRecord &position) {
  const bool microtiter = cageKind == QStringLiteral("MICROTITER");
  const bool serialDilute = cageKind == QStringLiteral("SERIALDILUTE");
  ArrowStates states;
  // The cage kind can equal only one of the two names, so X/Y and SDX/SDY are never allowed
  // together; with any other kind only Z can be.
  states.X = microtiter && x.Loaded && position.Field14;
  states.Y = microtiter && y.Loaded && position.Field14;
  states.SDX = serialDilute && sdx.Loaded && position.Field15;
  states.SDY = serialDilute && sdy.Loaded && position.Field15;
  states.Z = z.Loaded;
  return states;
}

std::optional<ArrowButton> ArrowOf(int index) {
  switch (index) {
  case 13: return ArrowButton{JogAxisName::X, QStringLiteral("X"), 8};
  case 14: return ArrowButton{JogAxisName::X, QStringLiteral("X"), 9};
  case 12: return ArrowButton{JogAxisName::Y, QStringLiteral("Y"), 10};
  case 15: return ArrowButton{JogAxisName::Y, QStringLiteral("Y"), 11};
  // SD_X reuses fields 8 and 9 of X because the sign is read from the record of the arrow's own
  // axis.
  case 8: return ArrowButton{JogAxisName::SDX, QStringLiteral("SD_X"), 8};
  case 10: return ArrowButton{JogAxisName::SDX, QStringLiteral("SD_X"), 9};
  case 7: return ArrowButton{JogAxisName::SDY, QStringLiteral("SD_Y"), 10};
  case 11: return ArrowButton{JogAxisName::SDY, QStringLiteral("SD_Y"), 11};
  case 6: return ArrowButton{JogAxisName::Z, QStringLiteral("Z"), 12};
  case 9: return ArrowButton{JogAxisName::Z, QStringLiteral("Z"), 13};
  default: return std::nullopt;
  }
}

qint16 AxisSign(const AxisRecord &axis, int field) {
  switch (field) {
  case 8: return axis.SignX1;
  case 9: return axis.SignX2;
  case 10: return axis.SignY1;
  case 11: return axis.SignY2;
  case 12: return axis.SignZ1;
  case 13: return axis.SignZ2;
  default: return 0;
  }
}

QString StepText(qint64 steps) { return calibration::StepsText(steps); }

QString MillimetreText(float mmPerStep, double steps) {
  const double mm = static_cast<double>(mmPerStep) * steps;
  // One decimal, halves away from zero.
  const double rounded = std::round(mm * 10.0) / 10.0;
  // A small negative value rounds to -0.0, which equals 0.0 and is replaced here, so the box never
  // shows "-0.0 mm". For example, 0.01 mm per step and 1234 steps give 12.34, shown as "12.3 mm".
  return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', 1) + QStringLiteral(" mm");
}

double LeadingValue(const QString &text) { return conv::LeadingNumber(text); }

std::optional<double> ReplyNumber(const QString &reply) {
  const QString value = instrument::ReplyValue(reply).trimmed();
  // Anchored at the start only: "12.5 mm" and ".5" pass, while a word or an empty value gives
  // nothing instead of a number.
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
  if (!number.match(value).hasMatch())
    return std::nullopt;
  return conv::LeadingNumber(value);
}

} // namespace configrules
