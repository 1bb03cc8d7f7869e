/*
 * Checks a field's value against a minimum and maximum and returns a message ended by CR LF, or an
 * empty text when it lies within them; a corrected value still gives its message.
 */
#include "rangerule.h"

#include "field.h"
#include "listhelpers.h"

#include <cmath>

namespace {

QString Bounds(float min, float max) {
  return QStringLiteral(" (") + SingleText(min) + QStringLiteral(" - ") + SingleText(max) + u')';
}

} // namespace

QString CheckFieldRange(Field &oField, float min, float max, bool bAutoCorrect) {
  // Compared in double precision, as the record values they are checked
  // against are doubles.
  const auto value = VariantNumber(oField.Value);
  QString message;
  // NaN fails both comparisons and would pass as in range, so it counts as too low, as does a
  // value that is no number.
  if (!value || std::isnan(*value) || *value < double(min)) {
    message = oField.Caption + QStringLiteral(" too low") + Bounds(min, max);
    if (bAutoCorrect) {
      oField.Value = QVariant::fromValue(min);
      message += QStringLiteral(" auto corrected to minimum");
    }
  } else if (*value > double(max)) {
    message = oField.Caption + QStringLiteral(" too high") + Bounds(min, max);
    if (bAutoCorrect) {
      oField.Value = QVariant::fromValue(max);
      message += QStringLiteral(" auto corrected to maximum");
    }
  }
  if (message.isEmpty())
    return {};
  return message + QStringLiteral("\r\n");
}
