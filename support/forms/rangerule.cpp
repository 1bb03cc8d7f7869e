/*
 * Checks numeric fields in two separate ways. CheckFieldRange compares one value with its bounds,
 * returns a message and may replace the value. UnusableNumberFields only reports values that hold
 * no usable number, and RefuseUnusableNumbers turns that report into the record's failure state.
 */
#include "rangerule.h"

#include "field.h"
#include "fields.h"
#include "listhelpers.h"
#include "unreadnumber.h"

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
  // An empty value reads as 0, so it is too low for 1 to 1000 but in range for 0 to 10.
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

QString UnusableNumberFields(const Fields &record) {
  QString lines;
  for (const Field &field : record.ReadOnly()) {
    const QVariant &value = field.Value;
    const bool number = value.typeId() == QMetaType::Float || value.typeId() == QMetaType::Double;
    // A float or double is listed only when VariantNumber finds it not finite; ordinary numbers
    // are skipped.
    if (!AsUnreadNumber(value) && !(number && !VariantNumber(value)))
      continue;
    const QString name = field.Caption.isEmpty() ? field.Key : field.Caption;
    const double d = value.toDouble();
    // NaN is tested before the sign, because every comparison with it is false and it would
    // otherwise come out as "-inf".
    const QString text = !number         ? VariantText(value)
                         : std::isnan(d) ? QStringLiteral("NaN")
                         : d > 0         ? QStringLiteral("inf")
                                         : QStringLiteral("-inf");
    lines += name + QStringLiteral(" \"") + text + QStringLiteral("\" is not a usable number\r\n");
  }
  return lines;
}

bool RefuseUnusableNumbers(Fields &record) {
  const QString lines = UnusableNumberFields(record);
  if (lines.isEmpty())
    return false;
  // Reached only with at least one bad field; otherwise Valid and FailText stay as earlier checks
  // left them.
  record.Valid = false;
  record.FailText = lines;
  return true;
}
