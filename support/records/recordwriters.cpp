// Writers of the numbered lists of Pellion.ini.

#include "recordwriters.h"

#include "appdata.h"
#include "conversions.h"
#include "currentrecords.h"
#include "inihelper.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// The largest qint16, so each item number up to it fits the 16-bit indexes used below.
constexpr int kLastItem = 32767;

QString FileOrDefault(const QString &file) { return file.isEmpty() ? DefaultInstrumentFile() : file; }

} // namespace

// Plain decimal text with up to 15 significant digits and no exponent. Rounding to 15 digits first
// removes binary noise: 0.1 + 0.2 becomes 0.3, its exponent is -1, so 15 decimals are printed and
// the zeros cut, giving "0.3".
QString Decimal(double value) {
  // Zero and non-finite values leave here because the logarithm below has no usable exponent for
  // them.
  if (value == 0 || !std::isfinite(value))
    return value == 0 ? QStringLiteral("0") : QString::number(value);
  const double shown = QString::number(value, 'g', 15).toDouble();
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(shown))));
  QString text = QString::number(shown, 'f', std::clamp(14 - exponent, 0, 340));
  // Only zeros after a decimal point may go; without this test 1e15, printed without decimals,
  // would shrink to "1".
  if (text.contains(u'.')) {
    while (text.endsWith(u'0'))
      text.chop(1);
    if (text.endsWith(u'.'))
      text.chop(1);
  }
  return text;
}

QString Quoted(const QString &text) { return u'"' + text + u'"'; }

QString Flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

std::optional<QString> RoundedText(double value) {
  const auto whole = conv::StepRound(value);
  return whole ? std::optional<QString>(QString::number(*whole)) : std::nullopt;
}

QString TwoDecimals(double value) {
  // Rounded here, halves away from zero, so the text does not depend on how
  // the number formatter rounds.
  const double hundredths = std::round(value * 100);
  // For example 2.125 becomes 212.5 hundredths, rounds to 213 and is written as "2.13".
  return QString::number(hundredths / 100, 'f', 2);
}

std::optional<QStringList> SerialDiluteFileValues(std::initializer_list<qint32> steps, double factor) {
  if (factor == 0 || !std::isfinite(factor))
    return std::nullopt;
  // Both readers' roundings (halves away and halves to even) give the steps
  // back when the text lies within half a step of them.
  const auto givesBack = [factor](const QString &text, qint32 s) {
    // Strictly less than half, because at exactly half a step the two roundings can differ: 2.5
    // gives 3 or 2.
    return std::fabs(conv::LeadingNumber(text) * factor - s) < 0.5;
  };
  QStringList values;
  for (const qint32 s : steps) {
    const double units = s / factor;
    const auto whole = RoundedText(units);
    if (!whole)
      return std::nullopt;
    // Whole units where they keep the steps; otherwise the quotient with its
    // decimals, so that a taught value under one unit (a tenth of a
    // millimetre jog) is not lost.
    const QString text = givesBack(*whole, s) ? *whole : Decimal(units);
    if (!givesBack(text, s))
      return std::nullopt;
    values << text;
  }
  return values;
}

// Joins the values with commas and drops the empty ones at the end: "a", "", "b", "" is written as
// "a,,b". Inner empty values stay, since readers find fields by position. If nothing is left, the
// entry becomes empty, which list searches take as the end of the list.
bool WriteIniRecord(const QString &section, const QString &key, const QStringList &values, const QString &file) {
  QString text;
  for (const QString &value : values)
    text += value + u',';
  while (text.endsWith(u','))
    text.chop(1);
  return IniHelper().WriteValue(section, key, file, text);
}

// The order here is the file's comma-field order, not the struct's: Field29 follows WellDepth in
// the record but goes last here, at index 29. Numbers and flags give at least "0", so the line
// keeps its full length when trailing empty values are dropped. The SBSA1 values are missing
// because they are section-level keys.
QStringList PlateRecordFields(const PlateTypeRecord &r) {
  return {Quoted(r.Caption),
          r.VesselType,
          QString::number(r.Rows),
          QString::number(r.Columns),
          Decimal(r.PlateHeight),
          Decimal(r.WellWidth),
          Decimal(r.SpacingX),
          Decimal(r.SpacingY),
          Decimal(r.OffsetX),
          Decimal(r.OffsetY),
          r.WellShape,
          Decimal(r.WellDepth),
          Decimal(r.WellAspirate),
          Decimal(r.WellDispense),
          Flag(r.AllowIncrements),
          Flag(r.HeadUsage96),
          Flag(r.HeadUsage384),
          Flag(r.HeadUsage1ch1250),
          Flag(r.HeadUsage1chSmall),
          Flag(r.HeadUsage8),
          Flag(r.HeadUsage12),
          Flag(r.StageUsage1),
          Flag(r.StageUsage2),
          Flag(r.StageUsage3),
          Flag(r.StageUsage4),
          Flag(r.StageUsage5),
          Flag(r.StageUsage6),
          Flag(r.Available),
          Decimal(r.TravelHeight),
          Decimal(r.Field29)};
}

// Saves the plate under Item<Key>, so record.Key must already hold its number. The A1 reference
// belongs to the whole section: saving one plate sets it for all the others too.
bool WritePlateRecord(const PlateTypeRecord &record, const QString &file) {
  const QString target = FileOrDefault(file);
  const QString section = QStringLiteral("PlateType");
  const IniHelper ini;
  // The library's A1 reference goes first, so a first save creates it.
  if (!ini.WriteValue(section, QStringLiteral("SBSA1Xmm"), target, Decimal(record.SBSA1Xmm)) ||
      !ini.WriteValue(section, QStringLiteral("SBSA1Ymm"), target, Decimal(record.SBSA1Ymm)))
    return false;
  return WriteIniRecord(section, QStringLiteral("Item") + record.Key, PlateRecordFields(record), target);
}

// The lowest unused number, so a gap in the list is filled first; 0 means that all are taken.
// Nothing is reserved: a second call before the entry is written gives the same number.
qint16 GetFreeItemIndex(const QString &section) {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  for (int n = 1; n <= kLastItem; ++n)
    if (ini.ReadValue(section, QStringLiteral("Item%1").arg(n), file, QString()).isEmpty())
      return static_cast<qint16>(n);
  return 0;
}

// Closes the gap by moving each later entry down one number. Removing 2 from a list of 4 copies 3
// to 2, 4 to 3 and the empty 5 to 4. With lastIndex 0 the first empty entry ends the list;
// otherwise the shift runs through lastIndex + 1, so empty entries on the way do not stop it.
bool RemoveIniListItem(const QString &fileBaseName, const QString &section, const QString &keyPrefix, qint16 index,
                       qint16 lastIndex) {
  const QString file = AppDataFile(fileBaseName + QStringLiteral(".ini"));
  const IniHelper ini;
  for (int i = index + 1; i <= kLastItem + 1; ++i) {
    const QString value = ini.ReadValue(section, keyPrefix + QString::number(i), file, QString());
    // Written before the end test, so that the empty value past the end also clears the old last
    // entry.
    if (!ini.WriteValue(section, keyPrefix + QString::number(i - 1), file, value))
      return false;
    if (lastIndex == 0 ? value.isEmpty() : i > lastIndex)
      break;
  }
  return true;
}

// Looks at the file and its folder as they are now, so call it right after the failed write. The
// tests go from the file outwards, and the last text covers causes they cannot tell. The result is
// a clause without capital or full stop, to be set into a longer message.
QString WriteFailureReason(const QString &file) {
  const QFileInfo info(file);
  if (file.isEmpty())
    return QStringLiteral("there is no data folder");
  if (info.exists() && !info.isWritable())
    return QStringLiteral("%1 is read-only").arg(QDir::toNativeSeparators(file));
  const QFileInfo folder(info.absolutePath());
  if (!folder.exists())
    return QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder.filePath()));
  if (!folder.isWritable())
    return QStringLiteral("the folder %1 is read-only").arg(QDir::toNativeSeparators(folder.filePath()));
  return QStringLiteral("%1 could not be written").arg(QDir::toNativeSeparators(file));
}
