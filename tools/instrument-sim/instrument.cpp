/*
 * Answers text commands for a simulated instrument whose state advances only when it is asked
 * something: there are no timers, just the clock passed in. Execute first calls Settle, which
 * applies the motions that have fallen due, then Dispatch routes the words to a handler, and last
 * a requested pause or collision is laid over the result. Handlers read and change state_ and
 * pumps_ directly, except for motions, which go through Queue and reach state_ when Settle finds
 * them finished. halt_ freezes that progress until Resume. Code that reads positions or the slider
 * must settle first, or it sees old values.
 */
#include "instrument.h"

namespace pellionsim {

namespace {

const QString kOk = QStringLiteral("OK");
const QString kSyntaxError = QStringLiteral("SYNTAX_ERROR");
// Replies with a meaning of their own: a syntax error is for words or numbers that make no sense
// here, while this one is for a well-formed command that cannot be carried out, such as a move of
// an axis that is not installed.
const QString kIgnored = QStringLiteral("COMMAND_IGNORED");
const QString kTagFailure = QStringLiteral("TAG_ID_FAILURE");

// The whole text must be a base-10 integer that fits 64 bits; "", "1.5" and an overflowing number
// all give nullopt.
std::optional<qint64> WholeNumber(const QString &text) {
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  if (!ok)
    return std::nullopt;
  return value;
}

QString DefaultPauseWord(PauseKind kind) {
  switch (kind) {
  case PauseKind::Door: return QStringLiteral("MOTION=PAUSED_DOOR");
  case PauseKind::Cover: return QStringLiteral("MOTION=PAUSED_COVER");
  case PauseKind::Both: return QStringLiteral("MOTION=PAUSED_COVER_DOOR");
  case PauseKind::SliderOpen: return QStringLiteral("SLIDER=PAUSED_OPEN");
  case PauseKind::SliderClosed: return QStringLiteral("SLIDER=PAUSED_CLOSED");
  }
  return QString();
}

} // namespace

// savedCalibration_ is copied from state_, not from the moved-from settings, so state_ must be
// declared before it in the class.
Instrument::Instrument(InstrumentSettings settings, Clock clock)
    : state_(std::move(settings)), clock_(std::move(clock)), savedCalibration_(state_.calibration) {
  for (int n = 1; n <= state_.pumpCount; ++n)
    pumps_.insert(n, Pump{});
}

QString Instrument::PositionKeyword(const QString &axis) {
  if (axis == QLatin1String("SD_X"))
    return QStringLiteral("SERIAL_DILUTE_X_AXIS_POSITION=");
  if (axis == QLatin1String("SD_Y"))
    return QStringLiteral("SERIAL_DILUTE_Y_AXIS_POSITION=");
  return axis + QStringLiteral("_AXIS_POSITION=");
}

// The reference shows the state as of this call; after the clock has moved on, call again to have
// finished motions applied.
const InstrumentSettings &Instrument::State() {
  Settle();
  return state_;
}

// Settles first, so motions already due finish under the old settings. When ApplySetting refuses,
// the pumps are left as they were.
bool Instrument::Apply(const QString &name, const QString &value, QString *error) {
  Settle();
  if (!ApplySetting(state_, name, value, error))
    return false;
  // Rebuilt to hold exactly the keys 1 to pumpCount, which PumpNumber relies on. Going from 4
  // pumps to 2 forgets pumps 3 and 4; going back to 4 gives them default values, while 1 and 2
  // keep theirs.
  QMap<int, Pump> pumps;
  for (int n = 1; n <= state_.pumpCount; ++n)
    pumps.insert(n, pumps_.value(n));
  pumps_ = pumps;
  return true;
}

QStringList Instrument::Execute(const QString &command, const Options &options) {
  Settle();
  // The words are kept in two forms with the same indexes: upper for matching, words for
  // calibration values, whose case must survive.
  const QStringList words = command.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QStringList upper;
  for (const QString &w : words)
    upper.append(w.toUpper());
  QStringList reply = Dispatch(words, upper, options.motionMs.value_or(state_.motionTimeMs));
  // A pause or collision strikes while the command's own motion (if any) is
  // under way: the motion is queued first and then held or abandoned.
  if (options.collision) {
    // An immediate halt replaces only the reply: the command has already taken effect. If both a
    // collision and a pause are given, the collision wins.
    StartCollision(*options.collision);
    if (options.collision->immediate)
      reply = QStringList{haltWord_};
  } else if (options.pause) {
    StartPause(*options.pause);
    if (options.pause->immediate)
      reply = QStringList{haltWord_};
  }
  return reply;
}

// Each verb is matched together with its number of words, so a known verb with too few or too many
// falls through to the syntax error at the end, unless its handler checks the count itself, as
// MOVE, RFID and the calibration verbs do.
QStringList Instrument::Dispatch(const QStringList &words, const QStringList &upper, int motionMs) {
  if (upper.isEmpty())
    return {kSyntaxError};
  const QString &verb = upper.first();
  const qsizetype n = upper.size();
  if (verb == QLatin1String("REV") && n == 1)
    return {state_.firmware};
  if (verb == QLatin1String("STATUS_STAGE") && n == 1)
    return {state_.stage};
  if (verb == QLatin1String("STATUS_MECH") && n == 1)
    return {state_.mech};
  if (verb == QLatin1String("STATUS") && n >= 2)
    return Status(upper.mid(1));
  if (verb == QLatin1String("POS") && n == 2) {
    const QString &axis = upper.at(1);
    if (!InstrumentSettings::AxisNames().contains(axis))
      return {kSyntaxError};
    if (!AxisUsable(axis))
      return {kIgnored};
    return {PositionKeyword(axis) + QString::number(state_.axes.value(axis).position)};
  }
  if (verb == QLatin1String("MOVE"))
    return Move(upper.mid(1), motionMs);
  if (verb == QLatin1String("HOME") && n == 2)
    return Home(upper.at(1), motionMs);
  if (verb == QLatin1String("SET_SPEED") && n == 3)
    return SetSpeed(upper.at(1), upper.at(2));
  if (verb == QLatin1String("SET_DIR") && n == 3)
    return PumpCommand(verb, upper.at(1), upper.at(2));
  if ((verb == QLatin1String("START") || verb == QLatin1String("STOP")) && n == 2)
    return PumpCommand(verb, upper.at(1), QString());
  if (verb == QLatin1String("RFID"))
    return Rfid(upper.mid(1));
  if ((verb == QLatin1String("SD_COLLISION") || verb == QLatin1String("OB_Z_COLLISION")) && n == 2) {
    // A reference, so that the assignment below changes the setting itself. With "UNSUPPORTED" the
    // command is answered as if the verb did not exist, and the setting can't be switched by
    // command.
    QString &detection = verb == QLatin1String("SD_COLLISION") ? state_.sdCollision : state_.zCollision;
    if (detection.toUpper() == QLatin1String("UNSUPPORTED"))
      return {kSyntaxError};
    if (upper.at(1) != QLatin1String("ON") && upper.at(1) != QLatin1String("OFF"))
      return {kSyntaxError};
    detection = upper.at(1);
    return {kOk};
  }
  if (verb == QLatin1String("SET_CALIBRATION") || verb == QLatin1String("GET_CALIBRATION"))
    return Calibration(words, upper);
  if (verb == QLatin1String("RESUME") && n == 1)
    return Resume();
  return {kSyntaxError};
}

// Dispatch calls this with at least one word, so first() is valid. Most answers are built from
// state_, but the door, shield and reservoir queries also move counters on, so asking twice can
// give two answers.
QStringList Instrument::Status(const QStringList &args) {
  const QString &what = args.first();
  if (args.size() == 2 && what == QLatin1String("SPEED")) {
    const QString &axis = args.at(1);
    if (!InstrumentSettings::AxisNames().contains(axis))
      return {kSyntaxError};
    if (!AxisUsable(axis))
      return {kIgnored};
    return {axis + QStringLiteral("_SPEED=") + QString::number(state_.axes.value(axis).speed)};
  }
  if (args.size() != 1)
    return {kSyntaxError};
  if (what == QLatin1String("MODE"))
    return {QStringLiteral("MODE=") + state_.mode};
  if (what == QLatin1String("MOTION"))
    return {MotionWord()};
  if (what == QLatin1String("DOOR"))
    return {QStringLiteral("DOOR_SENSOR=") + DoorReading(true)};
  if (what == QLatin1String("SHIELD"))
    return {QStringLiteral("SAFETY_SHIELD=") + ShieldReading(true)};
  if (what == QLatin1String("CAGE"))
    return {QStringLiteral("CAGE=") + state_.cage};
  if (what == QLatin1String("SLIDER"))
    return {QStringLiteral("SLIDER=") + state_.slider};
  if (what == QLatin1String("PIPETTE"))
    return {QStringLiteral("PIPETTE=") + state_.pipette};
  if (what == QLatin1String("MAGAZINE"))
    return {QStringLiteral("MAGAZINE=") + state_.magazine};
  if (what == QLatin1String("PUMPS"))
    return {QStringLiteral("PUMPS=") + state_.pumps};
  if (what == QLatin1String("WASH_STATION"))
    return {QStringLiteral("WASH_STATION=") + WashStationReading()};
  if (what == QLatin1String("RESERVOIR"))
    return {QStringLiteral("RESERVOIR=") + ReservoirReading()};
  if (what == QLatin1String("RFID"))
    return {QStringLiteral("RFID=") + state_.rfid};
  if (what == QLatin1String("96_384")) {
    // Unless a setting overrides it, the answer follows from the fitted module: with mech "SD",
    // 96_384 reads OPEN and SD reads CLOSED.
    const QString fitted = state_.mech == QLatin1String("96/384") ? QStringLiteral("CLOSED") : QStringLiteral("OPEN");
    return {QStringLiteral("96_384=") + state_.module96384.value_or(fitted)};
  }
  if (what == QLatin1String("SD")) {
    const QString fitted = state_.mech == QLatin1String("SD") ? QStringLiteral("CLOSED") : QStringLiteral("OPEN");
    return {QStringLiteral("SD=") + state_.moduleSD.value_or(fitted)};
  }
  if (what == QLatin1String("SD_COLLISION") || what == QLatin1String("Z_COLLISION")) {
    const QString &detection = what == QLatin1String("SD_COLLISION") ? state_.sdCollision : state_.zCollision;
    if (detection.toUpper() == QLatin1String("UNSUPPORTED"))
      return {kSyntaxError};
    return {detection};
  }
  // Tried after the fixed words. The reply repeats the name as it was asked, for instance
  // PUMP_2=CRUISING.
  if (const auto pump = PumpNumber(what))
    return {what + (pumps_.value(*pump).running ? QStringLiteral("=CRUISING") : QStringLiteral("=STOPPED"))};
  if (what == QLatin1String("ALL"))
    return AllStatus();
  return {kSyntaxError};
}

// Simulates a fill that takes a number of queries rather than a time. With reservoirFillReads at
// 3, the first three reads while the pump runs forward still give the starting value and the
// fourth gives the full one. The count stops there, and stopping the pump holds it without setting
// it back. Zero or less turns the simulation off.
QString Instrument::ReservoirReading() {
  if (state_.reservoirFillReads <= 0)
    return state_.reservoir;
  const Pump fill = pumps_.value(state_.reservoirPump);
  if (fill.running && fill.forward && reservoirReads_ <= state_.reservoirFillReads)
    ++reservoirReads_;
  return reservoirReads_ > state_.reservoirFillReads ? state_.reservoirFull : state_.reservoir;
}

// With overflow on, the station reads CLOSED while the fill pump runs forward, unless the empty
// pump is running in reverse at the same time.
QString Instrument::WashStationReading() const {
  if (!state_.washOverflow)
    return state_.washStation;
  const Pump fill = pumps_.value(state_.washFillPump);
  const Pump empty = pumps_.value(state_.washEmptyPump);
  const bool emptying = empty.running && !empty.forward;
  return fill.running && fill.forward && !emptying ? QStringLiteral("CLOSED") : state_.washStation;
}

// Reads door and shield without using up their counted OPEN answers, unlike the single queries.
// The reservoir line does count as a read.
QStringList Instrument::AllStatus() {
  QStringList lines{QStringLiteral("MODE=") + state_.mode,
                    MotionWord(),
                    QStringLiteral("DOOR_SENSOR=") + DoorReading(false),
                    QStringLiteral("SAFETY_SHIELD=") + ShieldReading(false),
                    QStringLiteral("CAGE=") + state_.cage,
                    QStringLiteral("SLIDER=") + state_.slider,
                    QStringLiteral("PIPETTE=") + state_.pipette,
                    QStringLiteral("MAGAZINE=") + state_.magazine,
                    QStringLiteral("PUMPS=") + state_.pumps};
  for (auto it = pumps_.cbegin(); it != pumps_.cend(); ++it)
    lines.append(QStringLiteral("PUMP_%1=%2").arg(it.key()).arg(it->running ? "CRUISING" : "STOPPED"));
  lines.append(QStringLiteral("WASH_STATION=") + WashStationReading());
  lines.append(QStringLiteral("RESERVOIR=") + ReservoirReading());
  lines.append(QStringLiteral("RFID=") + state_.rfid);
  return lines;
}

// OK means the motion was accepted, not finished: the position or slider changes when Settle finds
// its time has run out. The checks run from malformed to impossible, so an unknown axis or a bad
// number is a syntax error, and an unusable axis or a target out of range is ignored.
QStringList Instrument::Move(const QStringList &args, int motionMs) {
  if (args.size() == 1 &&
      (args.first() == QLatin1String("SLIDER_OPEN") || args.first() == QLatin1String("SLIDER_CLOSED"))) {
    // The slider is worked by the X axis; without it there is nothing to move.
    if (!AxisUsable(QStringLiteral("X")) || !FittedByConfiguration(QStringLiteral("X")))
      return {kIgnored};
    Motion motion;
    motion.durationMs = motionMs;
    motion.slider = args.first() == QLatin1String("SLIDER_OPEN") ? QStringLiteral("OPEN") : QStringLiteral("CLOSED");
    Queue(motion);
    return {kOk};
  }
  if (args.size() != 2 || !InstrumentSettings::AxisNames().contains(args.first()))
    return {kSyntaxError};
  const QString &axis = args.first();
  const auto target = WholeNumber(args.at(1));
  if (!target)
    return {kSyntaxError};
  if (!AxisUsable(axis) || !FittedByConfiguration(axis))
    return {kIgnored};
  // AxisUsable has shown that the key exists, so this lookup adds no entry. Both limits are
  // optional and inclusive: with a maximum of 500, 500 is accepted and 501 ignored.
  const AxisSettings &settings = state_.axes[axis];
  if ((settings.minimum && *target < *settings.minimum) || (settings.maximum && *target > *settings.maximum))
    return {kIgnored};
  if (!WithinConfiguredTravel(axis, *target))
    return {kIgnored};
  Motion motion;
  motion.durationMs = motionMs;
  motion.targets.insert(axis, *target);
  Queue(motion);
  return {kOk};
}

bool Instrument::FittedByConfiguration(const QString &axis) const {
  // A configuration that does not describe this device and module says
  // nothing against any axis.
  return state_.travel.Fits(state_.stage, state_.mech, axis).value_or(true);
}

bool Instrument::WithinConfiguredTravel(const QString &axis, qint64 target) const {
  if (!state_.travelLimits)
    return true;
  // The slider as it will stand when this move starts: after the motions in hand.
  QString slider = state_.slider;
  // The last queued slider motion wins. With the slider CLOSED and a SLIDER_OPEN still under way,
  // the target is judged by the travel for an open slider.
  for (const Motion &motion : motions_)
    if (motion.slider)
      slider = *motion.slider;
  const auto travel = state_.travel.Of(state_.stage, state_.mech, axis, slider == QLatin1String("OPEN"));
  // The instrument cannot tell which command or tool sends a line: a
  // release position is taken from any of the senders that send it.
  return !travel || !travelrule::Refused(*travel, state_.travel.Release(state_.stage, state_.mech), axis, target,
                                         travelrule::kAnySender);
}

// ALL puts every usable axis into one motion, so they all arrive together after a single duration.
// The slider closes with it when X is usable; homing X alone leaves the slider as it is.
QStringList Instrument::Home(const QString &axis, int motionMs) {
  Motion motion;
  motion.durationMs = motionMs;
  if (axis == QLatin1String("ALL")) {
    for (const QString &name : InstrumentSettings::AxisNames())
      if (AxisUsable(name))
        motion.targets.insert(name, 0);
    if (AxisUsable(QStringLiteral("X")))
      motion.slider = QStringLiteral("CLOSED");
  } else {
    if (!InstrumentSettings::AxisNames().contains(axis))
      return {kSyntaxError};
    if (!AxisUsable(axis))
      return {kIgnored};
    motion.targets.insert(axis, 0);
  }
  Queue(motion);
  return {kOk};
}

// The number is checked before the target, so a negative speed is a syntax error whatever it is
// meant for. Pumps have no speed range; axes have optional inclusive limits. An axis speed is
// stored and reported but does not change how long a motion takes.
QStringList Instrument::SetSpeed(const QString &target, const QString &value) {
  const auto speed = WholeNumber(value);
  if (!speed || *speed < 0)
    return {kSyntaxError};
  if (const auto pump = PumpNumber(target)) {
    pumps_[*pump].speed = *speed;
    return {kOk};
  }
  if (!InstrumentSettings::AxisNames().contains(target))
    return {kSyntaxError};
  if (!AxisUsable(target))
    return {kIgnored};
  AxisSettings &axis = state_.axes[target];
  if ((axis.minSpeed && *speed < *axis.minSpeed) || (axis.maxSpeed && *speed > *axis.maxSpeed))
    return {kIgnored};
  axis.speed = *speed;
  return {kOk};
}

QStringList Instrument::PumpCommand(const QString &verb, const QString &target, const QString &argument) {
  const auto number = PumpNumber(target);
  if (!number)
    return {kSyntaxError};
  // PumpNumber accepts only 1 to pumpCount, so the entry is already there.
  Pump &pump = pumps_[*number];
  if (verb == QLatin1String("SET_DIR")) {
    if (argument == QLatin1String("FORWARD"))
      pump.forward = true;
    else if (argument == QLatin1String("REVERSE"))
      pump.forward = false;
    else
      return {kSyntaxError};
  } else {
    // Dispatch sends only START and STOP this way, so whatever is not START stops the pump. The
    // direction is kept apart and survives a stop.
    pump.running = verb == QLatin1String("START");
  }
  return {kOk};
}

QStringList Instrument::Rfid(const QStringList &args) {
  if (args.size() == 1 && (args.first() == QLatin1String("ON") || args.first() == QLatin1String("OFF"))) {
    state_.rfid = args.first();
    return {kOk};
  }
  if (args.isEmpty() || args.first() != QLatin1String("READ_PERSISTENT") || args.size() > 2)
    return {kSyntaxError};
  const bool modelRead = args.size() == 2;
  if (modelRead && args.at(1) != QLatin1String("MODEL"))
    return {kSyntaxError};
  // Tested before the tag, so a reader without fast reads answers a syntax error even when no tag
  // could be read.
  if (modelRead && !state_.rfidFastRead)
    return {kSyntaxError};
  // A read needs the reader switched on and a model set; an empty model stands for no readable
  // tag.
  const bool readable = state_.rfid.toUpper() == QLatin1String("ON") && !state_.rfidModel.isEmpty();
  if (!readable)
    return {kTagFailure};
  if (modelRead)
    return {QStringLiteral("MODEL=") + state_.rfidModel};
  return {state_.rfidRecord.value_or(QStringLiteral("00000001,LOT0001,%1,20240101,0").arg(state_.rfidModel))};
}

// Keys are stored in upper case and looked up that way, while values keep the case they were sent
// in. A value is one word, since the command was split at spaces.
QStringList Instrument::Calibration(const QStringList &words, const QStringList &upper) {
  const qsizetype n = upper.size();
  if (upper.first() == QLatin1String("GET_CALIBRATION")) {
    if (n != 2)
      return {kSyntaxError};
    const auto it = state_.calibration.constFind(upper.at(1));
    if (it == state_.calibration.cend())
      return {kSyntaxError};
    return {upper.at(1) + QLatin1Char('=') + *it};
  }
  // Has to come before the check for three words, which would turn SAVE away.
  if (n == 2 && upper.at(1) == QLatin1String("SAVE")) {
    savedCalibration_ = state_.calibration;
    return {kOk};
  }
  if (n != 3)
    return {kSyntaxError};
  const QString &key = upper.at(1);
  if (upper.at(2) == QLatin1String("ERASE")) {
    // Clears a whole table: the key itself and every key "<key>_...".
    const QString prefix = key + QLatin1Char('_');
    // The underscore in the prefix keeps neighbours apart: erasing T1 removes T1 and T1_A but not
    // T10. erase returns the next entry, so the iterator steps forward only when nothing was
    // removed. Erasing a key that is not there still answers OK.
    for (auto it = state_.calibration.begin(); it != state_.calibration.end();) {
      if (it.key() == key || it.key().startsWith(prefix))
        it = state_.calibration.erase(it);
      else
        ++it;
    }
    return {kOk};
  }
  state_.calibration.insert(key, words.at(2));
  return {kOk};
}

// The only command that ends a pause or collision. Without a halt it still closes a door or shield
// that reads OPEN for a limited time, and answers OK.
QStringList Instrument::Resume() {
  const qint64 now = clock_();
  if (halt_ == Halt::Paused) {
    if (!motions_.isEmpty()) {
      // The motion goes on where it stopped: what had run before the pause counts.
      const qint64 ranBefore = std::max<qint64>(0, haltedAt_ - headStartedAt_);
      // Moves the start so the time spent paused does not count. A 1000 ms motion started at 0,
      // paused at 300 and resumed at 5000 gets the start 4700 and ends at 5700. A motion queued
      // into an empty list during the pause started after haltedAt_, so the maximum makes it run
      // in full from now.
      headStartedAt_ = now - ranBefore;
    }
    halt_ = Halt::None;
  } else if (halt_ == Halt::Collided) {
    // A collision ends the motions in hand; the axes stay where they stood.
    motions_.clear();
    // The halt word is also the record of which collision it was, so this text must stay the same
    // as the one set in StartCollision.
    const bool zCollision = haltWord_ == QLatin1String("MOTION=Z_COLLISION");
    if (zCollision && state_.recoveryTimeMs > 0) {
      halt_ = Halt::Recovering;
      recoveryEndsAt_ = now + state_.recoveryTimeMs;
    } else {
      halt_ = Halt::None;
    }
  }
  doorOpenReads_ = shieldOpenReads_ = 0;
  // -1 means no time limit is set.
  doorOpenUntil_ = shieldOpenUntil_ = -1;
  Settle();
  return {kOk};
}

// Only the head has a start time; later motions start when the one before them ends. This relies
// on Settle having removed finished motions first, as Execute does.
void Instrument::Queue(Motion motion) {
  if (motions_.isEmpty())
    headStartedAt_ = clock_();
  motions_.append(std::move(motion));
}

// Brings state_ up to the present. While paused or collided nothing moves; during recovery,
// motions do go on. An axis keeps its old position until its motion ends and then takes the target
// in one step.
void Instrument::Settle() {
  if (halt_ == Halt::Paused || halt_ == Halt::Collided)
    return;
  const qint64 now = clock_();
  if (halt_ == Halt::Recovering && now >= recoveryEndsAt_)
    halt_ = Halt::None;
  while (!motions_.isEmpty()) {
    const Motion &head = motions_.first();
    const qint64 endsAt = headStartedAt_ + head.durationMs;
    if (endsAt > now)
      break;
    for (auto it = head.targets.cbegin(); it != head.targets.cend(); ++it)
      state_.axes[it.key()].position = it.value();
    if (head.slider)
      state_.slider = *head.slider;
    motions_.removeFirst();
    // The next motion starts when this one ended, not now. Two 100 ms motions queued at 0 and
    // settled at 250 end at 100 and 200, so both are applied in one call. endsAt is a copy, since
    // head is gone by this point.
    headStartedAt_ = endsAt;
  }
}

// Holds the motions in hand until Resume. A door or cover pause also makes the matching sensor
// read OPEN, but that running out does not end the pause. Slider pauses leave both sensors alone.
void Instrument::StartPause(const PauseSpec &spec) {
  const qint64 now = clock_();
  halt_ = Halt::Paused;
  haltWord_ = spec.state.isEmpty() ? DefaultPauseWord(spec.kind) : spec.state;
  haltedAt_ = now;
  const bool door = spec.kind == PauseKind::Door || spec.kind == PauseKind::Both;
  const bool cover = spec.kind == PauseKind::Cover || spec.kind == PauseKind::Both;
  // The opening is limited either by time or by queries. With forMs 2000 at clock 500, it lasts
  // until 2500 and no reads are counted; with a negative forMs, spec.reads queries see OPEN.
  const int reads = spec.forMs >= 0 ? 0 : spec.reads;
  const qint64 until = spec.forMs >= 0 ? now + spec.forMs : -1;
  if (door) {
    doorOpenReads_ = reads;
    doorOpenUntil_ = until;
  }
  if (cover) {
    shieldOpenReads_ = reads;
    shieldOpenUntil_ = until;
  }
}

// The motions stay in the list, frozen, until Resume discards them.
void Instrument::StartCollision(const CollisionSpec &spec) {
  halt_ = Halt::Collided;
  haltWord_ =
      spec.kind == CollisionKind::Z ? QStringLiteral("MOTION=Z_COLLISION") : QStringLiteral("MOTION=SD_COLLISION");
  haltedAt_ = clock_();
}

// A halt or recovery hides whatever is queued; otherwise the answer is busy while a motion is left
// after settling.
QString Instrument::MotionWord() {
  Settle();
  switch (halt_) {
  case Halt::Paused:
  case Halt::Collided: return haltWord_;
  case Halt::Recovering: return QStringLiteral("MOTION=Z_COLLISION_RECOVERY");
  case Halt::None: break;
  }
  return motions_.isEmpty() ? state_.readyReply : state_.busyReply;
}

QString Instrument::DoorReading(bool consume) {
  // Worked out before the count goes down, so a count of 2 gives two OPEN answers and then the
  // configured state.
  const bool open = doorOpenReads_ > 0 || (doorOpenUntil_ >= 0 && clock_() < doorOpenUntil_);
  if (consume && doorOpenReads_ > 0)
    --doorOpenReads_;
  return open ? QStringLiteral("OPEN") : state_.door;
}

// Works like DoorReading with counters of its own, so after a pause of both kinds, door queries do
// not use up the shield's OPEN answers.
QString Instrument::ShieldReading(bool consume) {
  const bool open = shieldOpenReads_ > 0 || (shieldOpenUntil_ >= 0 && clock_() < shieldOpenUntil_);
  if (consume && shieldOpenReads_ > 0)
    --shieldOpenReads_;
  return open ? QStringLiteral("OPEN") : state_.shield;
}

std::optional<int> Instrument::PumpNumber(const QString &name) const {
  if (!name.startsWith(QLatin1String("PUMP_")))
    return std::nullopt;
  const auto n = WholeNumber(name.mid(5));
  // The range is checked on the 64-bit number, so the cast to int below cannot cut anything off.
  if (!n || *n < 1 || *n > state_.pumpCount)
    return std::nullopt;
  return static_cast<int>(*n);
}

// False for an unknown axis as well as one not installed; callers that answer these differently
// check AxisNames first.
bool Instrument::AxisUsable(const QString &axis) const {
  const auto it = state_.axes.constFind(axis);
  return it != state_.axes.cend() && it->installed;
}

// Pump numbers in ascending order, as the map is sorted by key. No Settle is needed, because pumps
// change by command and not with time.
QList<int> Instrument::RunningPumps() const {
  QList<int> running;
  for (auto it = pumps_.cbegin(); it != pumps_.cend(); ++it) {
    if (it->running)
      running.append(it.key());
  }
  return running;
}

} // namespace pellionsim
