#include "operator.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace pellionsim {

namespace {

const QString kClosed = QStringLiteral("CLOSED");
const QString kOpen = QStringLiteral("OPEN");
const QString kMicrotiter = QStringLiteral("96/384");
const QString kSerialDilute = QStringLiteral("SD");

QString Normalised(const QString &command) { return command.simplified().toUpper(); }

// "MOVE <axis> <steps>": the axis and its target.
std::optional<std::pair<QString, qint64>> MoveTarget(const QString &command) {
  const QStringList words = command.split(QLatin1Char(' '));
  if (words.size() != 3 || words.first() != QLatin1String("MOVE"))
    return std::nullopt;
  bool ok = false;
  const qint64 target = words.at(2).toLongLong(&ok);
  if (!ok)
    return std::nullopt;
  return std::make_pair(words.at(1), target);
}

// A module cable is plugged in: one of the two module sensors reads CLOSED.
bool CableConnected(const InstrumentSettings &state) {
  const QString microtiter = state.module96384.value_or(state.mech == kMicrotiter ? kClosed : kOpen);
  const QString serialDilute = state.moduleSD.value_or(state.mech == kSerialDilute ? kClosed : kOpen);
  return microtiter.contains(kClosed) || serialDilute.contains(kClosed);
}

} // namespace

QList<TeachTouch> DefaultTeachTouches() {
  // The Z heights follow from [Z_Calibration]: mount 245.5 mm, lower
  // stage 38 mm (stage position 2 is on the lower stage), plate 12 mm,
  // teach tools 60 mm (96/384) and 52 mm (1 channel), at 0.005 mm a step,
  // 1.5 mm lower. The serial-dilute axes stand 2 mm to the right and 1 mm
  // to the back of the shipped references (STAGE2 20, 110 mm), at 80 steps
  // a millimetre (a growing SD X count goes right, a growing SD Y count to
  // the front); the head nest holder a further 1 mm right and 1 mm back
  // (NEST8 143, 105; NEST12 150, 105 mm). The stage's X and Y are not looked
  // at: a stage calibration may move every location by what it taught.
  return {
      {QStringLiteral("PLATE"), kMicrotiter, {{"Z", -27400}}},
      {QStringLiteral("PLATE"), kSerialDilute, {{"Z", -29000}}},
      {QStringLiteral("STAGE2"), kSerialDilute, {{"SD_X", 1760}, {"SD_Y", 8720}}},
      {QStringLiteral("NEST8"), kSerialDilute, {{"SD_X", 11680}, {"SD_Y", 8240}}},
      {QStringLiteral("NEST12"), kSerialDilute, {{"SD_X", 12240}, {"SD_Y", 8240}}},
  };
}

Operator::Operator(OperatorSettings settings) : settings_(std::move(settings)) {}

QString Operator::Touching(const InstrumentSettings &state) const {
  for (const TeachTouch &touch : settings_.touches) {
    if (touch.mech != state.mech)
      continue;
    const bool there = std::all_of(touch.at.cbegin(), touch.at.cend(), [&state](const auto &axis) {
      const auto it = state.axes.constFind(axis.first);
      return it != state.axes.cend() && it->installed && it->position == axis.second;
    });
    if (there)
      return touch.name;
  }
  return QString();
}

void Operator::Set(Instrument &instrument, const char *name, const QString &value) {
  QString ignored;
  instrument.Apply(QString::fromLatin1(name), value, &ignored);
}

void Operator::ClearModule(Instrument &instrument) {
  const InstrumentSettings &state = instrument.State();
  if (state.pipette.contains(kClosed) && !state.rfidModel.isEmpty())
    settings_.bench.append(state.rfidModel);
  Set(instrument, "pipette", kOpen);
  Set(instrument, "rfid_model", QString());
  Set(instrument, "magazine", kOpen);
}

void Operator::BeforeAnswer(const QString &command, Instrument &instrument) {
  const QString now = Normalised(command);
  // The module change asks first that neither a head nor a tip magazine be
  // left on the module, and checks it right after asking the firmware
  // revision: by then the operator has taken them off.
  if (previous_ == QLatin1String("REV") &&
      (now == QLatin1String("STATUS PIPETTE") || now == QLatin1String("STATUS MAGAZINE") ||
       now == QLatin1String("RFID READ_PERSISTENT")))
    ClearModule(instrument);
}

void Operator::AfterAnswer(const QString &command, const QStringList &reply, Instrument &instrument) {
  const QString now = Normalised(command);
  // Motion polls come between any two lines; they ask nothing of the operator.
  if (now == QLatin1String("STATUS MOTION"))
    return;
  const QString before = std::exchange(previous_, now);
  const InstrumentSettings &state = instrument.State();

  // Homed, and asked which module is fitted: the module change is about to
  // ask for that module's cable to be unplugged.
  if (now == QLatin1String("STATUS_MECH") && before == QLatin1String("HOME ALL") && reply.size() == 1 &&
      (reply.first() == kMicrotiter || reply.first() == kSerialDilute)) {
    Set(instrument, "module_96_384", kOpen);
    Set(instrument, "module_sd", kOpen);
    return;
  }

  const auto move = MoveTarget(now);
  if (!move || reply != QStringList{QStringLiteral("OK")})
    return;
  const auto &[axis, target] = *move;
  if (axis == QLatin1String("S")) {
    if (target == settings_.magazineReleaseS) {
      // The magazine clamp is open: the magazine comes out, or a new one goes in.
      Set(instrument, "magazine", state.magazine.contains(kClosed) ? kOpen : kClosed);
    } else if (target == settings_.headReleaseS && state.pipette.contains(kClosed)) {
      // The head clamp is open: the head goes to the bench.
      if (!state.rfidModel.isEmpty())
        settings_.bench.append(state.rfidModel);
      Set(instrument, "pipette", kOpen);
      Set(instrument, "rfid_model", QString());
    } else if (target == 0 && !state.pipette.contains(kClosed) && state.mech == kMicrotiter) {
      // The syringe is back: the next head from the bench goes in.
      const QString model = settings_.bench.isEmpty() ? QString() : settings_.bench.takeFirst();
      Set(instrument, "rfid_model", model);
      Set(instrument, "pipette", kClosed);
    }
  } else if (axis == QLatin1String("Z")) {
    if (target == settings_.barHeightZ && !CableConnected(state)) {
      // At the release bar: down to free the module, up once it is exchanged.
      if (!exchanged_ && state.cage == QLatin1String("UP"))
        Set(instrument, "cage", QStringLiteral("DOWN"));
      else if (exchanged_ && state.cage == QLatin1String("DOWN"))
        Set(instrument, "cage", QStringLiteral("UP"));
    } else if (target == settings_.releaseHeightZ && state.cage == QLatin1String("DOWN") && !exchanged_) {
      // The module clamp is released: the other module, bare, goes in.
      Set(instrument, "mech", state.mech == kMicrotiter ? kSerialDilute : kMicrotiter);
      Set(instrument, "pipette", kOpen);
      Set(instrument, "rfid_model", QString());
      Set(instrument, "magazine", kOpen);
      exchanged_ = true;
    } else if (target == 0 && exchanged_ && state.cage == QLatin1String("UP")) {
      // Clamped: the new module's cable is plugged in.
      Set(instrument, "module_96_384", state.mech == kMicrotiter ? kClosed : kOpen);
      Set(instrument, "module_sd", state.mech == kSerialDilute ? kClosed : kOpen);
      exchanged_ = false;
    }
  }
}

} // namespace pellionsim
