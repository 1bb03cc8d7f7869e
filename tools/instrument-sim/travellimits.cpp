#include "travellimits.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace pellionsim {

namespace {

// The sections of an INI text, keys in upper case, values as written.
QMap<QString, QMap<QString, QString>> Sections(const QString &text) {
  QMap<QString, QMap<QString, QString>> sections;
  QString current;
  for (QString line : text.split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
      continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      current = line.mid(1, line.size() - 2).trimmed().toUpper();
      continue;
    }
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals > 0 && !current.isEmpty())
      sections[current].insert(line.left(equals).trimmed().toUpper(), line.mid(equals + 1).trimmed());
  }
  return sections;
}

QString Unquoted(QString text) {
  text = text.trimmed();
  if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
    text = text.mid(1, text.size() - 2);
  return text;
}

// The simulator's name of an axis line's axis; empty for one it does not have.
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

bool IsDeckAxis(const QString &axis) { return axis != QLatin1String("Z") && axis != QLatin1String("S"); }

// The module a cage section describes; empty for a cage the instrument does not know.
QString Module(const QString &cage) {
  if (cage == QLatin1String("1"))
    return QStringLiteral("96/384");
  if (cage == QLatin1String("2"))
    return QStringLiteral("SD");
  return {};
}

} // namespace

std::optional<TravelTable> TravelTable::Parse(const QString &iniText, QString *error) {
  const auto sections = Sections(iniText);
  const QMap<QString, QString> device = sections.value(QStringLiteral("DEVICETYPE"));
  const bool encoders = device.value(QStringLiteral("SDXYENCODERSTATUS")).toInt() != 0;
  const double factor =
      device
          .value(encoders ? QStringLiteral("SDXYENCODERMMSTEPFACTORON") : QStringLiteral("SDXYENCODERMMSTEPFACTOROFF"),
                 QStringLiteral("1"))
          .toDouble();
  static const QRegularExpression deviceSection(QStringLiteral("^DEVICE_TYPE(\\d+)_CAGE(\\d+)$"));
  TravelTable table;
  for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
    const QRegularExpressionMatch m = deviceSection.match(s.key());
    if (!m.hasMatch())
      continue;
    const QStringList deviceFields = device.value(QStringLiteral("ITEM") + m.captured(1)).split(QLatin1Char(','));
    const QString stage = Unquoted(deviceFields.value(2)).toUpper();
    const QString mech = Module(m.captured(2));
    if (stage.isEmpty() || mech.isEmpty())
      continue;
    const QString section = QStringLiteral("[Device_Type%1_Cage%2]").arg(m.captured(1), m.captured(2));
    const QString deviceKey = stage + QLatin1Char('|') + mech;
    QSet<QString> fitted;
    for (const QString &line : s.value()) {
      const QStringList f = line.split(QLatin1Char(','));
      const QString written = Unquoted(f.value(0));
      const QString axis = SimulatorAxis(written.toUpper());
      if (axis.isEmpty())
        continue;
      fitted.insert(axis);
      if (!IsDeckAxis(axis) || f.size() < 8)
        continue;
      // Each limit as a whole number of steps (halves to even, as the
      // program reads them), the serial-dilute near and far ones from
      // millimetres; one that no motor position can hold makes the line,
      // and so the instrument, unusable.
      qint64 limit[3] = {};
      for (int i = 0; i < 3; ++i) {
        const QString text = f.at(5 + i).trimmed();
        bool ok = false;
        double value = text.toDouble(&ok);
        const bool scaled = axis.startsWith(QLatin1String("SD_")) && i < 2;
        value = std::nearbyint(scaled ? value * factor : value);
        if (!ok || !travelrule::Representable(value)) {
          if (error)
            *error = QStringLiteral("%1 %2: the travel limit '%3' (field %4) is no number of steps a motor "
                                    "position can hold")
                         .arg(section, written, text)
                         .arg(5 + i);
          return std::nullopt;
        }
        limit[i] = qint64(value);
      }
      const QString key = deviceKey + QLatin1Char('|') + axis;
      table.limits_.insert(key, travelrule::FromLimits(limit[0], limit[1]));
      if (axis == QLatin1String("X"))
        table.limits_.insert(key + QStringLiteral("|OPEN"), travelrule::FromLimits(limit[0], limit[2]));
    }
    if (!fitted.isEmpty())
      table.fitted_.insert(deviceKey, fitted);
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

std::optional<bool> TravelTable::Fits(const QString &stage, const QString &mech, const QString &axis) const {
  const auto device = fitted_.find(stage.toUpper() + QLatin1Char('|') + mech.toUpper());
  if (device == fitted_.cend())
    return std::nullopt;
  return device->contains(axis);
}

} // namespace pellionsim
