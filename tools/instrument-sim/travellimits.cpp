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

// One limit of the configuration as a bound of the travel.
void Bound(Travel &travel, qint64 limit, bool zeroBounds) {
  if (limit < 0)
    travel.minimum = limit;
  else if (limit > 0 || zeroBounds)
    travel.maximum = limit;
}

// The simulator's name of an axis line's axis; empty for one it does not bound.
QString DeckAxis(const QString &name) {
  if (name == QLatin1String("X") || name == QLatin1String("Y"))
    return name;
  if (name == QLatin1String("SDX"))
    return QStringLiteral("SD_X");
  if (name == QLatin1String("SDY"))
    return QStringLiteral("SD_Y");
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
    const QString mech = m.captured(2) == QLatin1String("1") ? QStringLiteral("96/384") : QStringLiteral("SD");
    if (stage.isEmpty())
      continue;
    for (const QString &line : s.value()) {
      const QStringList f = line.split(QLatin1Char(','));
      const QString axis = DeckAxis(Unquoted(f.value(0)).toUpper());
      if (axis.isEmpty() || f.size() < 8)
        continue;
      bool okA = false, okB = false, okAlt = false;
      double a = f.at(5).trimmed().toDouble(&okA);
      double b = f.at(6).trimmed().toDouble(&okB);
      const double alt = f.at(7).trimmed().toDouble(&okAlt);
      if (!okA || !okB || !okAlt)
        continue;
      if (axis.startsWith(QLatin1String("SD_"))) {
        a = std::nearbyint(a * factor);
        b = std::nearbyint(b * factor);
      }
      const QString key = stage + QLatin1Char('|') + mech + QLatin1Char('|') + axis;
      Travel travel;
      Bound(travel, qint64(a), false);
      Bound(travel, qint64(b), true);
      table.limits_.insert(key, travel);
      if (axis == QLatin1String("X")) {
        Travel open;
        Bound(open, qint64(a), false);
        Bound(open, qint64(alt), true);
        table.limits_.insert(key + QStringLiteral("|OPEN"), open);
      }
    }
  }
  if (table.limits_.isEmpty()) {
    if (error)
      *error = QStringLiteral("no travel limits of X, Y, SD X or SD Y in any [Device_Type<n>_Cage<n>] section");
    return std::nullopt;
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

std::optional<Travel> TravelTable::Of(const QString &stage, const QString &mech, const QString &axis,
                                      bool sliderOpen) const {
  const QString key = stage.toUpper() + QLatin1Char('|') + mech.toUpper() + QLatin1Char('|') + axis;
  if (sliderOpen && axis == QLatin1String("X"))
    if (const auto open = limits_.find(key + QStringLiteral("|OPEN")); open != limits_.cend())
      return *open;
  if (const auto found = limits_.find(key); found != limits_.cend())
    return *found;
  return std::nullopt;
}

} // namespace pellionsim
