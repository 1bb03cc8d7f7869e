#include "travellimits.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace pellionsim {

namespace {

// An INI text as the program reads it: section and key names without regard
// to letter case, the first of a name counting, values trimmed, lines that
// start with ";" or "#" left out.
class IniText final {
public:
  explicit IniText(const QString &text) {
    QHash<QString, QString> *current = nullptr;
    for (const QString &raw : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
      const QString line = raw.trimmed();
      if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
        continue;
      if (line.startsWith(QLatin1Char('['))) {
        const qsizetype close = line.indexOf(QLatin1Char(']'));
        if (close > 0) {
          const QString name = line.mid(1, close - 1).trimmed();
          if (!sections_.contains(name.toLower())) {
            names_.append(name);
            sections_.insert(name.toLower(), {});
          }
          current = &sections_[name.toLower()];
        }
        continue;
      }
      const qsizetype equals = line.indexOf(QLatin1Char('='));
      if (equals <= 0 || !current)
        continue;
      const QString key = line.left(equals).trimmed().toLower();
      if (!current->contains(key))
        current->insert(key, line.mid(equals + 1).trimmed());
    }
  }
  // The value of a key; empty for a missing section or key.
  QString Value(const QString &section, const QString &key) const {
    return sections_.value(section.toLower()).value(key.toLower());
  }
  // The section names as first written, in file order.
  const QStringList &Sections() const { return names_; }

private:
  QHash<QString, QHash<QString, QString>> sections_;
  QStringList names_;
};

// The number a whole text is (the form the program's number conversion
// takes: sign, digits with at most one point, exponent); nothing otherwise.
std::optional<double> NumberOf(const QString &text) {
  static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  const QString t = text.trimmed();
  if (!form.match(t).hasMatch())
    return std::nullopt;
  bool ok = false;
  const double value = t.toDouble(&ok);
  return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The number a text starts with, 0 when it starts with none (blanks left
// out), as the program reads the step factor.
double LeadingNumberOf(QString text) {
  text.remove(QRegularExpression(QStringLiteral("[ \\t\\n]")));
  static const QRegularExpression lead(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)(?:[eEdD]([+-]?\\d+))?"));
  const QRegularExpressionMatch m = lead.match(text);
  if (!m.hasMatch())
    return 0;
  QString number = m.captured(0);
  number.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
  bool ok = false;
  const double value = number.toDouble(&ok);
  if (ok)
    return value;
  // Beyond the range of a double: as large as a double goes, or 0.
  return number.contains(QStringLiteral("e-")) ? 0.0 : (number.startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL);
}

// A whole number of steps a motor position holds (halves to even); nothing
// for a value beyond them.
std::optional<qint32> Steps(double value) {
  if (!std::isfinite(value))
    return std::nullopt;
  const double whole = std::nearbyint(value);
  if (!travelrule::Representable(whole))
    return std::nullopt;
  return qint32(whole);
}

std::optional<bool> BooleanOf(const QString &text) {
  const QString t = text.trimmed();
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
    return true;
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
    return false;
  const auto n = NumberOf(t);
  return n ? std::optional<bool>(*n != 0.0) : std::nullopt;
}

// A leading number as a whole number of steps, 0 when it is none.
qint64 LeadingSteps(const QString &text) { return Steps(LeadingNumberOf(text)).value_or(0); }

// A sign factor of an axis line (16 bits, halves to even); 0 when the field
// gives none.
qint64 SignFactor(const QString &text) {
  const auto n = NumberOf(text);
  if (!n)
    return 0;
  const double whole = std::nearbyint(*n);
  return std::fabs(whole) <= 32767 ? qint64(whole) : 0;
}

// The simulator's name of an axis the program reads; empty for one it does not have.
QString SimulatorAxis(const QString &name) {
  if (name == QLatin1String("X") || name == QLatin1String("Y") || name == QLatin1String("Z") ||
      name == QLatin1String("S"))
    return name;
  if (name == QLatin1String("SDX"))
    return QStringLiteral("SD_X");
  if (name == QLatin1String("SDY"))
    return QStringLiteral("SD_Y");
  return {};
}

bool ReadByTheProgram(const QString &name) { return !SimulatorAxis(name).isEmpty() || name == QLatin1String("SDS"); }

bool IsDeckAxis(const QString &axis) { return axis != QLatin1String("Z") && axis != QLatin1String("S"); }

// The module a cage section describes: by the kind of its [CageType] item,
// and without one by the numbers the shipped file gives them. Empty for one
// the instrument does not know.
QString Module(const QString &cage, const QString &kind) {
  if (kind.compare(QLatin1String("MICROTITER"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("96/384");
  if (kind.compare(QLatin1String("SERIALDILUTE"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("SD");
  if (!kind.isEmpty())
    return {};
  if (cage == QLatin1String("1"))
    return QStringLiteral("96/384");
  if (cage == QLatin1String("2"))
    return QStringLiteral("SD");
  return {};
}

// The home sensor seek of the serial-dilute heads in steps of the S axis of
// the device's serial-dilute module (cage 2), as the program's head reader
// converts it (halves away from 0); 0 when the file gives none.
qint64 HomeSeekSteps(const IniText &ini, const QString &device) {
  const auto mm = NumberOf(ini.Value(QStringLiteral("HeadType"), QStringLiteral("SDHomeSensorSeekOffsetMM")));
  if (!mm)
    return 0;
  float step = 0;
  const QString section = QStringLiteral("Device_Type%1_Cage2").arg(device);
  for (int n = 1;; ++n) {
    const QString value = ini.Value(section, QStringLiteral("Axis%1").arg(n));
    if (value.isEmpty())
      break;
    const QStringList f = value.split(u',');
    if (QString(f.value(0)).remove(u'"') == QLatin1String("S"))
      step = float(NumberOf(f.value(1)).value_or(0));
  }
  const double steps = std::round(*mm / double(step));
  return std::isfinite(steps) && travelrule::Representable(steps) ? qint64(steps) : 0;
}

} // namespace

std::optional<TravelTable> TravelTable::Parse(const QString &iniText, QString *error) {
  const IniText ini(iniText);
  const QString deviceSection = QStringLiteral("DeviceType");
  const bool encoders = BooleanOf(ini.Value(deviceSection, QStringLiteral("SDXYEncoderStatus"))).value_or(false);
  const QString factorKey =
      encoders ? QStringLiteral("SDXYEncoderMMStepFactorOn") : QStringLiteral("SDXYEncoderMMStepFactorOff");
  const QString factorText = ini.Value(deviceSection, factorKey);
  const double factor = LeadingNumberOf(factorText);
  const auto fail = [error](const QString &reason) {
    if (error)
      *error = reason;
    return std::nullopt;
  };

  static const QRegularExpression axisSection(QStringLiteral("^Device_Type(\\d+)_Cage(\\d+)$"),
                                              QRegularExpression::CaseInsensitiveOption);
  TravelTable table;
  for (const QString &name : ini.Sections()) {
    const QRegularExpressionMatch m = axisSection.match(name);
    if (!m.hasMatch())
      continue;
    const QStringList deviceItem = ini.Value(deviceSection, QStringLiteral("Item") + m.captured(1)).split(u',');
    const QString stage = deviceItem.value(2).remove(u'"').trimmed().toUpper();
    const QStringList cageItem =
        ini.Value(QStringLiteral("CageType"), QStringLiteral("Item") + m.captured(2)).split(u',');
    const QString mech = Module(m.captured(2), cageItem.value(1).trimmed());
    // A device and module the file lists; the lines of any other section are
    // still held to the rule below.
    const bool listed = !stage.isEmpty() && !mech.isEmpty();
    const QString deviceKey = stage + QLatin1Char('|') + mech;
    const bool first = listed && !table.fitted_.contains(deviceKey);
    QSet<QString> fitted;
    QMap<QString, travelrule::Travel> limits;
    qint64 sField13 = 0;
    for (int n = 1;; ++n) {
      const QString key = QStringLiteral("Axis%1").arg(n);
      const QString value = ini.Value(name, key);
      if (value.isEmpty())
        break;
      const QStringList f = value.split(u',');
      const QString written = QString(f.value(0)).remove(u'"');
      if (!ReadByTheProgram(written))
        continue;
      const QString axis = SimulatorAxis(written);
      const QString line = QStringLiteral("[%1] %2 (%3)").arg(name, key, written);
      // Each limit as the program reads it: a whole number of steps (halves
      // to even), the serial-dilute near and far ones then times the step
      // factor. A field left out is 0 and bounds nothing; one written that
      // gives no number of steps makes the line, and so the instrument,
      // unusable.
      qint64 limit[3] = {};
      for (int i = 0; i < 3; ++i) {
        const QString text = f.value(5 + i).trimmed();
        if (text.isEmpty())
          continue;
        const auto number = NumberOf(text);
        const auto steps = number ? Steps(*number) : std::nullopt;
        if (!steps)
          return fail(QStringLiteral("%1: the travel limit '%2' (field %3) is no number of steps a motor position "
                                     "can hold")
                          .arg(line, text)
                          .arg(5 + i));
        limit[i] = *steps;
        if (written.startsWith(QLatin1String("SD")) && written != QLatin1String("SDS") && i < 2) {
          const auto scaled = Steps(double(*steps) * factor);
          if (!scaled)
            return fail(QStringLiteral("[%1] %2: the step factor '%3' makes the travel limit '%4' (field %5) of %6 no "
                                       "number of steps a motor position can hold")
                            .arg(deviceSection, factorKey, factorText, text)
                            .arg(5 + i)
                            .arg(line));
          limit[i] = *scaled;
        }
      }
      if (axis.isEmpty() || !listed)
        continue;
      fitted.insert(axis);
      limits.insert(axis, travelrule::FromLimits(limit[0], limit[1]));
      if (axis == QLatin1String("X"))
        limits.insert(QStringLiteral("X|OPEN"), travelrule::FromLimits(limit[0], limit[2]));
      if (axis == QLatin1String("S"))
        sField13 = SignFactor(f.value(13));
    }
    // The connection takes the first [CageType] item of the module's kind:
    // a second section for the same device and module is not the fitted one.
    if (!first || fitted.isEmpty())
      continue;
    table.fitted_.insert(deviceKey, fitted);
    for (auto l = limits.cbegin(); l != limits.cend(); ++l) {
      table.limits_.insert(deviceKey + QLatin1Char('|') + l.key(), l.value());
      table.deckLines_ = table.deckLines_ || IsDeckAxis(l.key());
    }
    const QString cage = QStringLiteral("CageType");
    table.release_.insert(deviceKey, travelrule::ReleasePositions::Of(
                                         LeadingSteps(ini.Value(cage, QStringLiteral("CageReleaseBarHeight"))),
                                         LeadingSteps(ini.Value(cage, QStringLiteral("CageReleaseHeight"))),
                                         LeadingSteps(cageItem.value(10)), LeadingSteps(cageItem.value(5)), LeadingSteps(cageItem.value(7)),
                                         LeadingSteps(cageItem.value(8)), sField13, HomeSeekSteps(ini, m.captured(1))));
  }
  return table;
}

const TravelTable &TravelTable::Shipped() {
  // Read once: the built-in configuration never changes while the program runs.
  static const TravelTable shipped = [] {
    QFile file(QStringLiteral(":/pellion-sim/Pellion.ini.new"));
    if (!file.open(QIODevice::ReadOnly))
      return TravelTable();
    return Parse(QString::fromLatin1(file.readAll()), nullptr).value_or(TravelTable());
  }();
  return shipped;
}

std::optional<travelrule::Travel> TravelTable::Of(const QString &stage, const QString &mech, const QString &axis,
                                                  bool sliderOpen) const {
  const QString key = stage.toUpper() + QLatin1Char('|') + mech.toUpper() + QLatin1Char('|') + axis;
  if (sliderOpen && axis == QLatin1String("X"))
    if (const auto open = limits_.find(key + QStringLiteral("|OPEN")); open != limits_.cend())
      return *open;
  if (const auto found = limits_.find(key); found != limits_.cend())
    return *found;
  return std::nullopt;
}

travelrule::ReleasePositions TravelTable::Release(const QString &stage, const QString &mech) const {
  return release_.value(stage.toUpper() + QLatin1Char('|') + mech.toUpper());
}

std::optional<bool> TravelTable::Fits(const QString &stage, const QString &mech, const QString &axis) const {
  const auto device = fitted_.find(stage.toUpper() + QLatin1Char('|') + mech.toUpper());
  if (device == fitted_.cend())
    return std::nullopt;
  return device->contains(axis);
}

} // namespace pellionsim
