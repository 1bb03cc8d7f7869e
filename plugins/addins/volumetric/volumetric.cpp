/*
 * Turns weighed samples into a motor steps factor and converts liquid entries between the page's
 * texts and the numbered items of [Volumetric]. Each average is rounded to text first and the next
 * step reads that text back, so the factor follows from the figures shown. The functions keep no
 * state between calls, and only ReadList reads a settings file.
 */
#include "volumetric.h"

#include "conversions.h"
#include "inihelper.h"
#include "recordwriters.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace volumetric {

QString FixedText(double value, int decimals) {
  if (!std::isfinite(value))
    return QString::number(value);
  // Rounded from the decimal digits, as the value is shown, so that 1.0025
  // (stored just below itself) still goes up.
  const QString digits = QString::number(std::fabs(value), 'f', decimals + 9);
  // The nine extra decimals make sure there is a point and a digit after the kept ones, even when
  // decimals is 0. For 1.0025 with three decimals, digits is "1.002500000000", kept is "1002", and
  // the following 5 rounds it up to "1003", shown as "1.003".
  const qsizetype point = digits.indexOf(u'.');
  QString kept = digits.left(point) + digits.mid(point + 1, decimals);
  const bool up = digits.at(point + 1 + decimals) >= u'5';
  if (up) {
    int i = static_cast<int>(kept.size()) - 1;
    // The carry runs left over nines: 9.995 with two decimals has kept "999", which turns into
    // "000" and then "1000", giving "10.00".
    while (i >= 0 && kept[i] == u'9')
      kept[i--] = u'0';
    if (i < 0)
      kept.prepend(u'1');
    else
      kept[i] = QChar(kept[i].unicode() + 1);
  }
  QString text = decimals > 0 ? kept.left(kept.size() - decimals) + u'.' + kept.right(decimals) : kept;
  // A negative value that rounds to nothing loses its sign: -0.001 with two decimals gives "0.00".
  const bool zero = !text.contains(QRegularExpression(QStringLiteral("[1-9]")));
  return value < 0 && !zero ? u'-' + text : text;
}

QString SampleVolume(double weight, double factor) { return FixedText(weight * factor, 2); }

std::optional<Averages> CalculateFactors(const std::array<double, 5> &weights, double factor, double volume) {
  std::optional<Averages> result;
  double sum = 0;
  int count = 0;
  for (const double weight : weights) {
    // Written as a negated comparison so that a NaN weight is skipped along with zero and negative
    // ones.
    if (!(weight > 0))
      continue;
    ++count;
    sum += weight;
    Averages a;
    const float average = static_cast<float>(sum / count);
    a.Weight = FixedText(average, 2);
    a.Volume = FixedText(conv::LeadingNumber(a.Weight) * factor, 2);
    const double shownVolume = conv::LeadingNumber(a.Volume);
    a.StepFactor = shownVolume > 0 ? FixedText(volume / shownVolume, 3) : QStringLiteral("1.000");
    // Each counted weight replaces the result, so the last one covers all of them. Weights 10, 0
    // and 10.1 with factor 1 and volume 10 average to "10.05", and 10 / 10.05 gives the step
    // factor "0.995".
    result = a;
  }
  return result;
}

QString EntryValue(const LiquidEntry &e) {
  return u'"' + e.Name + QStringLiteral(" @ ") + e.TempMin + QStringLiteral(" - ") + e.TempMax +
         QStringLiteral(" Celsius\",") + e.TempMin + u',' + e.TempMax + u',' + e.Volume + u',' + e.Factor + u',' +
         e.StepFactor;
}

QString PanelLiquidName(const QString &value) {
  const qsizetype at = value.indexOf(QStringLiteral(" @"));
  if (at < 0)
    return {};
  const qsizetype quote = value.indexOf(u'"');
  const qsizetype start = quote >= 0 && quote < at ? quote + 1 : 0;
  return value.mid(start, at - start);
}

QString ListLiquidName(const QString &caption) {
  const qsizetype at = caption.indexOf(QStringLiteral(" @"));
  return at < 0 ? caption : caption.left(at);
}

QString TemperatureRange(const QString &tempMin, const QString &tempMax) {
  return tempMin + QStringLiteral("°C - ") + tempMax + QStringLiteral("°C");
}

std::vector<ListRow> ReadList(const QString &file) {
  std::vector<ListRow> rows;
  const IniHelper ini;
  for (int n = 1; n <= 32767; ++n) {
    const QString value = ini.ReadValue(QStringLiteral("Volumetric"), QStringLiteral("Item%1").arg(n), file, QString());
    if (value.isEmpty())
      break;
    QStringList fields;
    ini.Split(fields, QStringLiteral(","), value);
    const auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    if (field(1).isEmpty())
      continue;
    // Item keeps the entry's number, which can differ from the row's position because skipped
    // entries still use up a number. The row's Factor is field 5, the motor steps factor, not the
    // conversion factor in field 4.
    rows.push_back({ListLiquidName(QString(field(0)).remove(u'"')), TemperatureRange(field(1), field(2)), field(5),
                    static_cast<qint16>(n)});
  }
  return rows;
}

std::optional<double> UpperLimit(const QString &stored) { return conv::LocaleNumber(stored); }

QString ClampedText(const QString &typed, const std::optional<double> &limit) {
  // The sign is dropped before the limit applies: "-12.5" gives 10 with a limit of 10, and 12.5
  // without one.
  const double value = std::fabs(conv::LeadingNumber(typed));
  return Decimal(limit && *limit < value ? *limit : value);
}

bool SaveAllowed(const QString &tempMin, const QString &tempMax, const QString &volume, const QString &factor,
                 const QString &stepFactor) {
  for (const QString *text : {&tempMin, &tempMax, &volume, &factor, &stepFactor})
    if (conv::LeadingNumber(*text) == 0)
      return false;
  return true;
}

// Commas separate the fields in EntryValue, so one inside the name would shift the fields after
// it.
QString CleanLiquidName(const QString &typed) { return QString(typed).replace(u',', u'/'); }

QString CleanTemperature(const QString &typed) { return QString(typed).remove(u','); }

std::optional<QString> DefaultAfterDelete(const QString &stored, qint16 deleted) {
  // With "5" stored, deleting entry 3 gives "4", deleting 5 gives "1", and deleting 7 changes
  // nothing.
  const auto current = conv::ToInt32(conv::LeadingNumber(stored));
  if (stored.isEmpty() || !current)
    return std::nullopt;
  if (*current == deleted)
    return QStringLiteral("1");
  if (*current > deleted)
    return QString::number(*current - 1);
  return std::nullopt;
}

} // namespace volumetric
