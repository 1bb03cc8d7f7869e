#include "instrumentmodel.h"

namespace {

const QStringList &AxisNames() {
  static const QStringList names{QStringLiteral("X"), QStringLiteral("Y"),    QStringLiteral("Z"),
                                 QStringLiteral("S"), QStringLiteral("SD_X"), QStringLiteral("SD_Y")};
  return names;
}

std::optional<qint64> WholeNumber(const QString &text) {
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<int> PumpNumber(const QString &word) {
  if (!word.startsWith(QLatin1String("PUMP_")))
    return std::nullopt;
  bool ok = false;
  const int number = word.mid(5).toInt(&ok);
  return ok && number >= 1 ? std::optional<int>(number) : std::nullopt;
}

QString PositionKeyword(const QString &axis) {
  if (axis == QLatin1String("SD_X"))
    return QStringLiteral("SERIAL_DILUTE_X_AXIS_POSITION=");
  if (axis == QLatin1String("SD_Y"))
    return QStringLiteral("SERIAL_DILUTE_Y_AXIS_POSITION=");
  return axis + QStringLiteral("_AXIS_POSITION=");
}

} // namespace

InstrumentModel::InstrumentModel(const CurrentRecords &records) {
  const bool serialDilute = records.Cage.Kind == QLatin1String("SERIALDILUTE");
  module_ = serialDilute ? QStringLiteral("SD") : QStringLiteral("96/384");
  // The device with its module carries the axes its section has lines for;
  // a configuration without that section says nothing against any axis.
  const bool described = records.AxisX.Loaded || records.AxisY.Loaded || records.AxisZ.Loaded || records.AxisS.Loaded ||
                         records.AxisSDX.Loaded || records.AxisSDY.Loaded;
  const auto add = [this, described](const char *name, const AxisRecord &record, bool deck) {
    Axis axis;
    axis.fitted = !described || record.Loaded;
    axis.deck = deck;
    axis.speed = record.DefaultSpeed;
    if (deck) {
      axis.travel = travelrule::FromLimits(record.TravelLimitA, record.TravelLimitB);
      axis.openTravel = travelrule::FromLimits(record.TravelLimitA, record.TravelLimitBAlt);
    }
    axes_.insert(QString::fromLatin1(name), axis);
  };
  add("X", records.AxisX, true);
  add("Y", records.AxisY, true);
  add("Z", records.AxisZ, false);
  add("S", records.AxisS, false);
  add("SD_X", records.AxisSDX, true);
  add("SD_Y", records.AxisSDY, true);
}

std::optional<InstrumentModel::Refusal> InstrumentModel::NotFitted(const QString &line, const QString &axis) const {
  if (axes_.value(axis).fitted)
    return std::nullopt;
  return Refusal{line, QStringLiteral("the instrument has no %1 axis with the %2 module fitted").arg(axis, module_)};
}

std::optional<InstrumentModel::Refusal> InstrumentModel::Accept(const QString &line, QString &reply) {
  reply = QStringLiteral("OK");
  const QStringList words = line.simplified().toUpper().split(u' ', Qt::SkipEmptyParts);
  if (words.isEmpty())
    return std::nullopt;
  const QString &verb = words.first();
  const qsizetype n = words.size();
  if (verb == QLatin1String("MOVE"))
    return Move(line, words);
  if (verb == QLatin1String("HOME") && n == 2) {
    if (words.at(1) == QLatin1String("ALL")) {
      for (Axis &axis : axes_)
        if (axis.fitted)
          axis.position = 0;
      if (axes_.value(QStringLiteral("X")).fitted)
        sliderOpen_ = false;
      return std::nullopt;
    }
    if (!axes_.contains(words.at(1)))
      return std::nullopt;
    if (auto refusal = NotFitted(line, words.at(1)))
      return refusal;
    axes_[words.at(1)].position = 0;
    return std::nullopt;
  }
  if (verb == QLatin1String("POS") && n == 2 && axes_.contains(words.at(1))) {
    if (auto refusal = NotFitted(line, words.at(1)))
      return refusal;
    reply = PositionKeyword(words.at(1)) + QString::number(axes_.value(words.at(1)).position);
    return std::nullopt;
  }
  if (verb == QLatin1String("SET_SPEED") && n == 3) {
    if (axes_.contains(words.at(1))) {
      if (auto refusal = NotFitted(line, words.at(1)))
        return refusal;
      if (const auto speed = WholeNumber(words.at(2)))
        axes_[words.at(1)].speed = *speed;
    }
    return std::nullopt;
  }
  if ((verb == QLatin1String("START") || verb == QLatin1String("STOP")) && n == 2) {
    if (const auto pump = PumpNumber(words.at(1)))
      pumps_[*pump] = verb == QLatin1String("START");
    return std::nullopt;
  }
  if (verb == QLatin1String("STATUS") && n >= 2) {
    if (n == 3 && words.at(1) == QLatin1String("SPEED") && axes_.contains(words.at(2))) {
      if (auto refusal = NotFitted(line, words.at(2)))
        return refusal;
      reply = words.at(2) + QStringLiteral("_SPEED=") + QString::number(axes_.value(words.at(2)).speed);
      return std::nullopt;
    }
    reply = Status(words);
    return std::nullopt;
  }
  if (verb == QLatin1String("STATUS_MECH"))
    reply = module_;
  return std::nullopt;
}

std::optional<InstrumentModel::Refusal> InstrumentModel::Move(const QString &line, const QStringList &words) {
  if (words.size() == 2 &&
      (words.at(1) == QLatin1String("SLIDER_OPEN") || words.at(1) == QLatin1String("SLIDER_CLOSED"))) {
    // The slider is worked by the X axis.
    if (auto refusal = NotFitted(line, QStringLiteral("X")))
      return refusal;
    sliderOpen_ = words.at(1) == QLatin1String("SLIDER_OPEN");
    return std::nullopt;
  }
  if (words.size() != 3 || !axes_.contains(words.at(1)))
    return std::nullopt;
  const QString &name = words.at(1);
  const auto target = WholeNumber(words.at(2));
  if (!target)
    return Refusal{line, QStringLiteral("the target is not a whole number of steps")};
  if (auto refusal = NotFitted(line, name))
    return refusal;
  Axis &axis = axes_[name];
  if (axis.deck) {
    const bool open = sliderOpen_ && name == QLatin1String("X");
    const travelrule::Travel &travel = open ? axis.openTravel : axis.travel;
    if (const auto limit = travel.LimitPassed(*target))
      return Refusal{line, QStringLiteral("Movement beyond maximum allowed for this axis (%1 %2, limit %3%4)")
                               .arg(name)
                               .arg(*target)
                               .arg(*limit)
                               .arg(open ? QStringLiteral(", slider open") : QString())};
  }
  axis.position = *target;
  return std::nullopt;
}

QString InstrumentModel::Status(const QStringList &words) const {
  const QString &what = words.at(1);
  const QString slider = sliderOpen_ ? QStringLiteral("OPEN") : QStringLiteral("CLOSED");
  if (const auto pump = PumpNumber(what))
    return what + (pumps_.value(*pump) ? QStringLiteral("=CRUISING") : QStringLiteral("=STOPPED"));
  static const QHash<QString, QString> fixed{{QStringLiteral("MODE"), QStringLiteral("MODE=REMOTE")},
                                             {QStringLiteral("MOTION"), QStringLiteral("MOTION=WORKING")},
                                             {QStringLiteral("DOOR"), QStringLiteral("DOOR_SENSOR=CLOSED")},
                                             {QStringLiteral("SHIELD"), QStringLiteral("SAFETY_SHIELD=CLOSED")},
                                             {QStringLiteral("CAGE"), QStringLiteral("CAGE=UP")},
                                             {QStringLiteral("PIPETTE"), QStringLiteral("PIPETTE=CLOSED")},
                                             {QStringLiteral("MAGAZINE"), QStringLiteral("MAGAZINE=CLOSED")},
                                             {QStringLiteral("PUMPS"), QStringLiteral("PUMPS=CLOSED")},
                                             {QStringLiteral("WASH_STATION"), QStringLiteral("WASH_STATION=OPEN")},
                                             {QStringLiteral("RESERVOIR"), QStringLiteral("RESERVOIR=OPEN")},
                                             {QStringLiteral("RFID"), QStringLiteral("RFID=ON")},
                                             {QStringLiteral("SD_COLLISION"), QStringLiteral("OFF")},
                                             {QStringLiteral("Z_COLLISION"), QStringLiteral("OFF")}};
  if (what == QLatin1String("SLIDER"))
    return QStringLiteral("SLIDER=") + slider;
  if (what == QLatin1String("96_384"))
    return QStringLiteral("96_384=") + (module_ == QLatin1String("96/384") ? "CLOSED" : "OPEN");
  if (what == QLatin1String("SD"))
    return QStringLiteral("SD=") + (module_ == QLatin1String("SD") ? "CLOSED" : "OPEN");
  if (what == QLatin1String("ALL")) {
    QStringList lines;
    for (const char *word : {"MODE", "MOTION", "DOOR", "SHIELD", "CAGE"})
      lines.append(fixed.value(QString::fromLatin1(word)));
    lines.append(QStringLiteral("SLIDER=") + slider);
    for (const char *word : {"PIPETTE", "MAGAZINE", "PUMPS"})
      lines.append(fixed.value(QString::fromLatin1(word)));
    for (int pump = 1; pump <= 3; ++pump)
      lines.append(QStringLiteral("PUMP_%1=%2").arg(pump).arg(pumps_.value(pump) ? "CRUISING" : "STOPPED"));
    for (const char *word : {"WASH_STATION", "RESERVOIR", "RFID"})
      lines.append(fixed.value(QString::fromLatin1(word)));
    return lines.join(QStringLiteral("\r\n"));
  }
  return fixed.value(what, QStringLiteral("OK"));
}
