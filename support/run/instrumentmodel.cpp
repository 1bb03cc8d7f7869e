#include "instrumentmodel.h"

#include "conversions.h"
#include "fields.h"
#include "recordreaders.h"
#include "runstate.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// In the order of the model's axis table.
constexpr const char16_t *kAxisNames[] = {u"X", u"Y", u"Z", u"S", u"SD_X", u"SD_Y"};

int AxisIndex(QStringView word) {
  for (int i = 0; i < int(std::size(kAxisNames)); ++i)
    if (word == QStringView(kAxisNames[i]))
      return i;
  return -1;
}

std::optional<qint64> WholeNumber(QStringView text) {
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<int> PumpNumber(QStringView word) {
  if (!word.startsWith(QLatin1String("PUMP_")))
    return std::nullopt;
  bool ok = false;
  const int number = word.mid(5).toInt(&ok);
  return ok && number >= 1 ? std::optional<int>(number) : std::nullopt;
}

QString PositionKeyword(QStringView axis) {
  if (axis == QLatin1String("SD_X"))
    return QStringLiteral("SERIAL_DILUTE_X_AXIS_POSITION=");
  if (axis == QLatin1String("SD_Y"))
    return QStringLiteral("SERIAL_DILUTE_Y_AXIS_POSITION=");
  return axis.toString() + QStringLiteral("_AXIS_POSITION=");
}

// The words of a line as the instrument reads them: in capitals, between
// white space. Lines are mostly capitals and single spaces already, and
// are read where they stand; `held` keeps a text that had to be changed.
InstrumentModel::Words WordsOf(QStringView line, QString &held) {
  QStringView text = line;
  for (const QChar c : line)
    if (c.unicode() >= 0x80 || (c >= u'a' && c <= u'z')) {
      held = line.toString().simplified().toUpper();
      text = held;
      break;
    }
  InstrumentModel::Words words;
  qsizetype start = -1;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text.at(i).isSpace()) {
      if (start >= 0)
        words.append(text.mid(start, i - start));
      start = -1;
    } else if (start < 0) {
      start = i;
    }
  }
  return words;
}

// The home sensor seek of the serial-dilute heads in steps, as the head
// reader converts it (with the S axis of the serial-dilute module, whatever
// module is fitted); 0 when the configuration gives none. Every such head
// has the same: the run may collect one that is not fitted yet.
qint64 HomeSeekSteps(const CurrentRecords &records) {
  const auto mm = conv::LocaleNumber(records.Ini.ReadValue(
      QStringLiteral("HeadType"), QStringLiteral("SDHomeSensorSeekOffsetMM"), DefaultInstrumentFile(), QString()));
  if (!mm)
    return 0;
  CurrentRecords serialDilute = records;
  LoadAxisRecords(serialDilute, QString(), QStringLiteral("2"));
  return conv::StepRound(*mm / double(serialDilute.AxisS.StepSize)).value_or(0);
}

} // namespace

InstrumentModel::InstrumentModel(const CurrentRecords &records) {
  const bool serialDilute = records.Cage.Kind == QLatin1String("SERIALDILUTE");
  module_ = serialDilute ? QStringLiteral("SD") : QStringLiteral("96/384");
  // The device with its module carries the axes its section has lines for;
  // a configuration without that section says nothing against any axis.
  const bool described = records.AxisX.Loaded || records.AxisY.Loaded || records.AxisZ.Loaded || records.AxisS.Loaded ||
                         records.AxisSDX.Loaded || records.AxisSDY.Loaded;
  const auto add = [this, described](const char16_t *name, const AxisRecord &record) {
    Axis &axis = axes_[size_t(AxisIndex(QStringView(name)))];
    axis.fitted = !described || record.Loaded;
    axis.speed = record.DefaultSpeed;
    axis.stepMm = double(record.StepSize);
    axis.travel = travelrule::FromLimits(record.TravelLimitA, record.TravelLimitB);
    axis.openTravel = travelrule::FromLimits(record.TravelLimitA, record.TravelLimitBAlt);
  };
  add(u"X", records.AxisX);
  add(u"Y", records.AxisY);
  add(u"Z", records.AxisZ);
  add(u"S", records.AxisS);
  add(u"SD_X", records.AxisSDX);
  add(u"SD_Y", records.AxisSDY);
  // The records of the module the run starts with; a run never changes the
  // module.
  const CageTypeRecord &cage = records.Cage;
  release_ = travelrule::ReleasePositions::Of(cage.CageReleaseBarHeight, cage.CageReleaseHeight, cage.ClampZ,
                                              cage.ClampApproachS, cage.ClampReleaseS, cage.HeadClampS,
                                              records.AxisS.SignZ2, HomeSeekSteps(records));
  deck_ = std::make_shared<deckheights::Deck>(records);
}

void InstrumentModel::StartCommand(QStringView entryKey, const Fields &runState) {
  sender_ = travelrule::SenderOfEntry(entryKey);
  runState_ = &runState;
  tipsOff_ = false;
  // The commands write the head and tips they fit into the settings as
  // they build their lines, before those lines are sent: what they carry
  // while their lines run is what was fitted as they started.
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  head_ = ini.ReadValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), file, QString());
  // A Tip Collect brings the bare head down to take tips.
  tip_ = sender_ == travelrule::kTipCollect
             ? QString()
             : ini.ReadValue(QStringLiteral("TipType"), QStringLiteral("Installed"), file, QString());
}

std::optional<InstrumentModel::Refusal> InstrumentModel::IntoDeck(QStringView line, qint64 z) {
  if (!runState_)
    return std::nullopt;
  // Read at every Z line: the place is made again only when the run state
  // names another, or other head or tips are fitted.
  const std::array<QVariant, 3> read{runState_->Value(runstate::key::Position),
                                     runState_->Value(runstate::key::PlateType),
                                     runState_->Value(runstate::key::StageRiserType)};
  static const QString none;
  const QString &tip = tipsOff_ ? none : tip_;
  if (read != placeRead_ || place_.Head != head_ || place_.Tip != tip) {
    placeRead_ = read;
    place_ = {read[0].toString(), read[1].toString(), read[2].toString(), head_, tip};
  }
  const auto hit = deck_->Check(place_, sender_, z);
  if (!hit)
    return std::nullopt;
  Refusal refusal{line.toString(), *hit, {}, std::nullopt};
  refusal.HitsDeck = true;
  return refusal;
}

InstrumentModel::Axis *InstrumentModel::AxisNamed(QStringView word) {
  const int i = AxisIndex(word);
  return i < 0 ? nullptr : &axes_[size_t(i)];
}

const InstrumentModel::Axis *InstrumentModel::AxisNamed(QStringView word) const {
  const int i = AxisIndex(word);
  return i < 0 ? nullptr : &axes_[size_t(i)];
}

qint64 InstrumentModel::Position(const QString &axis) const {
  const Axis *named = AxisNamed(axis);
  return named ? named->position : 0;
}

std::optional<InstrumentModel::Refusal> InstrumentModel::NotFitted(QStringView line, QStringView axis) const {
  const Axis *named = AxisNamed(axis);
  if (named && named->fitted)
    return std::nullopt;
  return Refusal{line.toString(),
                 QStringLiteral("the instrument has no %1 axis with the %2 module fitted").arg(axis, module_),
                 {},
                 std::nullopt};
}

std::optional<InstrumentModel::Refusal> InstrumentModel::Accept(QStringView line, QString &reply) {
  reply = QStringLiteral("OK");
  QString held;
  const Words words = WordsOf(line, held);
  if (words.isEmpty())
    return std::nullopt;
  const QStringView verb = words.first();
  const qsizetype n = words.size();
  if (verb == QLatin1String("MOVE"))
    return Move(line, words);
  if (verb == QLatin1String("HOME") && n == 2) {
    if (words.at(1) == QLatin1String("ALL")) {
      for (Axis &axis : axes_)
        if (axis.fitted)
          axis.position = 0;
      if (AxisNamed(u"X")->fitted)
        sliderOpen_ = false;
      return std::nullopt;
    }
    Axis *axis = AxisNamed(words.at(1));
    if (!axis)
      return std::nullopt;
    if (auto refusal = NotFitted(line, words.at(1)))
      return refusal;
    axis->position = 0;
    return std::nullopt;
  }
  if (verb == QLatin1String("POS") && n == 2) {
    if (const Axis *axis = AxisNamed(words.at(1))) {
      if (auto refusal = NotFitted(line, words.at(1)))
        return refusal;
      reply = PositionKeyword(words.at(1)) + QString::number(axis->position);
      return std::nullopt;
    }
  }
  if (verb == QLatin1String("SET_SPEED") && n == 3) {
    if (Axis *axis = AxisNamed(words.at(1))) {
      if (auto refusal = NotFitted(line, words.at(1)))
        return refusal;
      if (const auto speed = WholeNumber(words.at(2)))
        axis->speed = *speed;
    }
    return std::nullopt;
  }
  if ((verb == QLatin1String("START") || verb == QLatin1String("STOP")) && n == 2) {
    if (const auto pump = PumpNumber(words.at(1)))
      pumps_[*pump] = verb == QLatin1String("START");
    return std::nullopt;
  }
  if (verb == QLatin1String("STATUS") && n >= 2) {
    if (n == 3 && words.at(1) == QLatin1String("SPEED")) {
      if (const Axis *axis = AxisNamed(words.at(2))) {
        if (auto refusal = NotFitted(line, words.at(2)))
          return refusal;
        reply = words.at(2).toString() + QStringLiteral("_SPEED=") + QString::number(axis->speed);
        return std::nullopt;
      }
    }
    reply = Status(words);
    return std::nullopt;
  }
  if (verb == QLatin1String("STATUS_MECH"))
    reply = module_;
  return std::nullopt;
}

std::optional<InstrumentModel::Refusal> InstrumentModel::Move(QStringView line, const Words &words) {
  if (words.size() == 2 &&
      (words.at(1) == QLatin1String("SLIDER_OPEN") || words.at(1) == QLatin1String("SLIDER_CLOSED"))) {
    // The slider is worked by the X axis.
    if (auto refusal = NotFitted(line, u"X"))
      return refusal;
    sliderOpen_ = words.at(1) == QLatin1String("SLIDER_OPEN");
    return std::nullopt;
  }
  Axis *axis = words.size() == 3 ? AxisNamed(words.at(1)) : nullptr;
  if (!axis)
    return std::nullopt;
  const QStringView name = words.at(1);
  const auto target = WholeNumber(words.at(2));
  if (!target)
    return Refusal{line.toString(), QStringLiteral("the target is not a whole number of steps"), {}, std::nullopt};
  if (auto refusal = NotFitted(line, name))
    return refusal;
  const bool open = sliderOpen_ && name == QLatin1String("X");
  const travelrule::Travel &travel = open ? axis->openTravel : axis->travel;
  if (const auto limit = travelrule::Refused(travel, release_, name, *target, sender_))
    return BeyondTravel(line, name, *target, *limit, axis->stepMm, open);
  if (name == QLatin1String("Z"))
    if (auto refusal = IntoDeck(line, *target))
      return refusal;
  // A Tip Eject's plunger stroke pushes its tips off.
  if (name == QLatin1String("S") && sender_ == travelrule::kTipEject)
    tipsOff_ = true;
  axis->position = *target;
  return std::nullopt;
}

InstrumentModel::Refusal InstrumentModel::BeyondTravel(QStringView line, QStringView axis, qint64 target, qint64 limit,
                                                       double stepMm, bool sliderOpen) {
  Refusal refusal{line.toString(),
                  QStringLiteral("Movement beyond maximum allowed for this axis (%1 %2, limit %3%4)")
                      .arg(axis)
                      .arg(target)
                      .arg(limit)
                      .arg(sliderOpen ? QStringLiteral(", slider open") : QString()),
                  axis.toString(), std::nullopt};
  // What to change is a length the user sets in millimetres.
  if (stepMm != 0) {
    // Six figures, as many as a step size holds: the text and the field
    // carry the same number.
    const QString mm = QString::number(double(qAbs(target - limit)) * std::fabs(stepMm), 'g', 6);
    refusal.ExcessMm = mm.toDouble();
    refusal.Reason += QStringLiteral(": ") + mm + QStringLiteral(" mm too far");
  }
  return refusal;
}

QString InstrumentModel::Status(const Words &words) const {
  const QStringView what = words.at(1);
  const QString slider = sliderOpen_ ? QStringLiteral("OPEN") : QStringLiteral("CLOSED");
  if (const auto pump = PumpNumber(what))
    return what.toString() + (pumps_.value(*pump) ? QStringLiteral("=CRUISING") : QStringLiteral("=STOPPED"));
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
  return fixed.value(what.toString(), QStringLiteral("OK"));
}

void InstrumentModel::AppendStateKey(QByteArray &key) const {
  // Compared, never read: each part at a fixed size after the module's word,
  // whose length leads; the pumps in the order of their numbers. Written at
  // once: the walk writes it before most entries.
  const qsizetype at = key.size();
  const qsizetype moduleSize = module_.size();
  key.resize(at + qsizetype(sizeof(qsizetype)) + moduleSize + 1 + kAxes * 2 * qsizetype(sizeof(qint64)) +
             pumps_.size() * qsizetype(sizeof(int) + 1));
  char *out = key.data() + at;
  const auto put = [&out](const auto &value) {
    std::memcpy(out, &value, sizeof value);
    out += sizeof value;
  };
  put(moduleSize);
  for (const QChar ch : module_)
    *out++ = ch.toLatin1();
  *out++ = sliderOpen_ ? 'o' : 'c';
  for (const Axis &axis : axes_) {
    put(axis.position);
    put(axis.speed);
  }
  for (auto pump = pumps_.cbegin(); pump != pumps_.cend(); ++pump) {
    put(pump.key());
    *out++ = pump.value() ? '+' : '-';
  }
  // The head and tips fitted as the last command started, and whether it
  // took its tips off: what the deck holds the next lines to.
  key += head_.toLatin1();
  key += '|';
  key += tip_.toLatin1();
  key += tipsOff_ ? '-' : '+';
}
