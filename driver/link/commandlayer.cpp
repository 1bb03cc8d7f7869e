// Sending a command line: motion wait, pause, collision and refused-move
// handling with the operator, resume and the return to the commanded
// positions; the bookkeeping of those positions; the device reset.

#include "machinecontrol.h"

#include "conversions.h"
#include "dialogs.h"
#include "doorcover.h"
#include "icmds.h"
#include "instrumenttext.h"
#include "messagerouter.h"
#include "recordreaders.h"
#include "serialport.h"
#include "showmessagedialogue.h"
#include "waiting.h"

#include <QElapsedTimer>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kClickContinue = QStringLiteral("\r\n\r\nClick [OK] to continue, click [Cancel] to abort.");
const QString kErrorTitle = QStringLiteral("Pellion Error");
const QString kCollisionTitle = QStringLiteral("Verify Pellion Collision Status");

// Message-box answers and styles used by the link.
constexpr int kAnswerOK = msgbox::OK;
constexpr int kAnswerCancel = msgbox::Cancel;
constexpr int kOKCancelStop = msgbox::OKCancel + msgbox::Critical;
constexpr int kOKStop = msgbox::OKOnly + msgbox::Critical;
constexpr int kOKOnly = msgbox::OKOnly;

// How long the Z collision recovery may go without a sign of progress.
constexpr qint64 kRecoveryWatchMs = 15000;

QString withoutLineEnds(QString text) { return text.remove(kCrLf); }

bool isPauseState(const QString &state) {
  return state == u"MOTION=PAUSED_COVER" || state == u"MOTION=PAUSED_DOOR" || state == u"SLIDER=PAUSED_OPEN" ||
         state == u"SLIDER=PAUSED_CLOSED";
}

// The number the reply gives after its keyword (which the reply is expected
// to begin with), when the reply holds the keyword.
std::optional<double> positionAfter(const QString &reply, const QString &keyword) {
  if (!reply.contains(keyword))
    return std::nullopt;
  return conv::LeadingNumber(reply.mid(keyword.size()));
}

} // namespace

QString MachineControl::Query(const QString &command) { return withoutLineEnds(SendFrame(command).reply.toUpper()); }

QString MachineControl::PositionQuery(const QString &command) { return SendFrame(command).reply.toUpper(); }

int MachineControl::Ask(const QString &prompt, int buttons, const QString &title) {
  const auto driver = parent_.lock();
  if (auto *router = dynamic_cast<MessageRouter *>(driver.get()))
    return router->ShowMessageDialogue(prompt, static_cast<qint16>(buttons), title, 0);
  return pellion::ShowMessageDialogue(driver.get(), prompt, static_cast<qint16>(buttons), title, driver.get(), 0);
}

bool MachineControl::SendCommand(const QString &sCmd, QString *sData, bool /*bWaitForResponse*/) {
  // The waits below let window events through, and one of them may release
  // the last reference to this link.
  const auto keepAlive = weak_from_this().lock();
  const QString command = sCmd;
  bool result = false;
  const CommandSettings settings = SettingsFor(command);
  if (abort_)
    return false;

  // Whether the exchange went wrong in a way that makes the command fail
  // although no pause or refusal was reported.
  bool failed = false;
  bool notSent = false;
  QString raw;
  if (command != u"RESUME") {
    const FrameResult frame = SendFrame(command, settings);
    raw = frame.reply;
    notSent = frame.notSent;
    // Whatever came in meanwhile is taken in (and acknowledged) now.
    ReadPending();
    if (!frame.answered) {
      failed = true;
      if (frame.acked && !abort_)
        status_ = QStringLiteral("Error: Reply timeout");
    }
    // Only a command the instrument took (and did not refuse) moves an axis.
    if (frame.acked && withoutLineEnds(raw.toUpper()) != u"COMMAND_IGNORED")
      TrackAxisTargets(command);
  }

  if (!settings.IsQuery && !abort_ && !notSent) {
    const MotionEnd motion = WaitForMotionEnd(command, settings.ReplyTimeoutMs);
    if (motion != MotionEnd::Done) {
      raw = status_.toString();
      if (motion != MotionEnd::Stopped)
        failed = true;
    }
  }

  const QString state = withoutLineEnds(raw.toUpper());
  QString reply = state;
  int answer = 0;
  if (state == u"OK") {
    result = !failed;
  } else if (isPauseState(state)) {
    answer = DoorAndCoverCheck(reply);
  } else if (state == u"MOTION=Z_COLLISION" || state == u"MOTION=SD_COLLISION") {
    reply = state;
    status_ = state == u"MOTION=Z_COLLISION" ? QStringLiteral("Error: Z Collision detected")
                                             : QStringLiteral("Error: SD Collision detected");
    answer = Ask(status_.toString() + kClickContinue, kOKCancelStop, kErrorTitle);
  } else if (state == u"COMMAND_IGNORED" && command.contains(QStringLiteral("MOVE "))) {
    reply = state;
    status_ = QStringLiteral("Error: Command ignored (") + command + QStringLiteral(")") + kCrLf +
              QStringLiteral("      Pellion reports that it is unable to move specified axis.");
    Ask(status_.toString() + kCrLf + kCrLf + QStringLiteral("Click [OK] to abort."), kOKStop, kErrorTitle);
    abort_ = true;
  } else if (state == u"COMMAND_IGNORED") {
    result = true;
  } else {
    reply = raw;
    result = !failed;
  }

  if ((answer == kAnswerOK || answer == kAnswerCancel) && !abort_) {
    if (answer == kAnswerCancel) {
      // The operator gave up: the paused motion is not set going again, the
      // instrument stays where it stopped and the run ends.
      abort_ = true;
    } else {
      RecheckDoorAndCover(reply);
      if (!abort_)
        ResumeAfterPause(reply);
      if (!abort_)
        RestoreAxisPositions();
    }
  }

  if (sData)
    *sData = reply;
  return result;
}

// Finds out which of door and cover is open and asks the operator; returns
// the answer (0 when nothing was asked).
int MachineControl::DoorAndCoverCheck(QString &reply) {
  const QString state = reply;
  const bool doorOpen = doorcover::DoorOpen(Query(doorcover::DoorQuery()));
  const bool coverOpen = doorcover::CoverOpen(Query(doorcover::CoverQuery()));
  int answer = 0;
  if (doorOpen || coverOpen) {
    reply = doorOpen && coverOpen ? QStringLiteral("MOTION=PAUSED_COVER_DOOR")
            : doorOpen            ? QStringLiteral("MOTION=PAUSED_DOOR")
                                  : QStringLiteral("MOTION=PAUSED_COVER");
    status_ = doorcover::Problem(doorOpen, coverOpen);
  } else if (state == u"MOTION=PAUSED_COVER" || state == u"MOTION=PAUSED_DOOR") {
    // Closed again by now: carry on.
    answer = kAnswerOK;
  }
  const QString status = status_.toString();
  if (!status.isEmpty())
    answer = Ask(status + kClickContinue, kOKCancelStop, kErrorTitle);
  return answer;
}

// Before resuming: asks until door and cover are both closed.
void MachineControl::RecheckDoorAndCover(QString &reply) {
  while (!abort_) {
    const bool doorOpen = doorcover::DoorOpen(Query(doorcover::DoorQuery()));
    const bool coverOpen = doorcover::CoverOpen(Query(doorcover::CoverQuery()));
    const QString motion = Query(instrument::Status(QStringLiteral("MOTION")));
    QString prompt;
    if (doorOpen && !coverOpen)
      prompt = QStringLiteral("PLEASE ENSURE THAT THE PELLION DOOR IS CLOSED.");
    else if (coverOpen && !doorOpen)
      prompt = QStringLiteral("PLEASE ENSURE THAT THE PELLION SAFETY COVER IS CLOSED.");
    else if (doorOpen && coverOpen)
      prompt = QStringLiteral("PLEASE ENSURE THAT THE PELLION DOOR AND SAFETY COVER ARE CLOSED.");
    else {
      if (motion.contains(QStringLiteral("MOTION=PAUSED_COVER")))
        reply = motion;
      return;
    }
    if (Ask(prompt + kClickContinue, kOKCancelStop, kErrorTitle) == kAnswerCancel)
      abort_ = true;
  }
}

void MachineControl::ResumeAfterPause(const QString &pauseState) {
  while (!abort_) {
    if (!Query(instrument::Status(QStringLiteral("CAGE"))).contains(QStringLiteral("DOWN")))
      break;
    if (Ask(QStringLiteral("PLEASE ENSURE THAT THE PELLION CAGE RELEASE BAR IS IN THE UP POSITION.") + kClickContinue,
            kOKCancelStop, kErrorTitle) == kAnswerCancel)
      abort_ = true;
    waiting::Yield();
  }
  if (abort_)
    return;

  const QString state = withoutLineEnds(pauseState);
  const bool zCollision = state == u"MOTION=Z_COLLISION";
  if (!zCollision && !isPauseState(state) && state != u"MOTION=PAUSED_COVER_DOOR" && state != u"MOTION=SD_COLLISION")
    return;
  SendFrame(QStringLiteral("RESUME"));
  WaitForMotionEnd(QStringLiteral("RESUME"));
  if (!zCollision)
    return;

  Ask(QStringLiteral("Please visually check the Pellion and verify that no stage") + kCrLf +
          QStringLiteral("position has been affected by this collision."),
      kOKOnly, kCollisionTitle);

  // Recovery watch: the instrument backs the Z axis off on its own; it must
  // report ready again, each report of progress giving it more time.
  QElapsedTimer watch;
  watch.start();
  while (!abort_ && watch.elapsed() <= kRecoveryWatchMs) {
    const QString motion = SendFrame(instrument::Status(QStringLiteral("MOTION"))).reply;
    if (motion.contains(QStringLiteral("MOTION=WORKING")))
      return;
    if (motion.contains(QStringLiteral("MOTION=Z_COLLISION_RECOVERY"))) {
      Ask(QStringLiteral("Please wait for Pellion to complete the recovery process."), kOKOnly, kCollisionTitle);
      watch.restart();
    } else if (motion.contains(QStringLiteral("MOTION=PAUSED_COVER"))) {
      Ask(QStringLiteral("Unable to recover from door or cover opening during recovery procedure, aborting run.") +
              kCrLf + kCrLf + QStringLiteral("You will need to power cycle Pellion in order to continue."),
          kOKStop, kCollisionTitle);
      abort_ = true;
      return;
    }
    waiting::Yield();
  }
}

// Moves every axis whose reported position differs from its last commanded
// target back to that target (and the slider to its last position).
void MachineControl::RestoreAxisPositions() {
  const CageTypeRecord cage = ReadCageRecord(Records(), QString(), QString());
  const DeviceTypeRecord device = ReadDeviceRecord(Records(), QString(), QString());
  QStringList lines;
  const auto restore = [&](const char *axis, const QString &keyword, qint32 target) {
    const QString name = QString::fromLatin1(axis);
    const auto position = positionAfter(PositionQuery(instrument::Position(name)), keyword);
    if (position && *position != target)
      lines << instrument::Move(name, qint64(target));
  };

  if (cage.Kind == u"SERIALDILUTE") {
    restore("SD_X", QStringLiteral("SERIAL_DILUTE_X_AXIS_POSITION="), targets_.SDX);
    restore("SD_Y", QStringLiteral("SERIAL_DILUTE_Y_AXIS_POSITION="), targets_.SDY);
  }
  if (device.HasXAxis) {
    const QString slider = PositionQuery(instrument::Status(QStringLiteral("SLIDER")));
    const QString clearOfSlider = instrument::Move(QStringLiteral("X"), 0);
    if (slider.contains(QStringLiteral("OPEN")) && targets_.Slider != u"OPEN")
      lines << clearOfSlider << instrument::MoveTo(QStringLiteral("SLIDER_OPEN"));
    if (slider.contains(QStringLiteral("CLOSED")) && targets_.Slider != u"CLOSED")
      lines << clearOfSlider << instrument::MoveTo(QStringLiteral("SLIDER_CLOSED"));
    restore("X", QStringLiteral("X_AXIS_POSITION="), targets_.X);
  }
  restore("Y", QStringLiteral("Y_AXIS_POSITION="), targets_.Y);
  restore("Z", QStringLiteral("Z_AXIS_POSITION="), targets_.Z);

  for (const QString &line : lines)
    if (!abort_)
      SendCommand(line);
}

void MachineControl::TrackAxisTargets(const QString &command) {
  // Only moves and homes change a target.
  if (!command.startsWith(QLatin1String("MOVE "), Qt::CaseInsensitive) &&
      !command.startsWith(QLatin1String("HOME "), Qt::CaseInsensitive))
    return;
  const QStringList words = command.toUpper().split(u' ');
  if (words.size() < 2)
    return;
  const QString &axis = words[1];
  qint32 *target = nullptr;
  if (axis == u"Z")
    target = &targets_.Z;
  else if (axis == u"S")
    target = &targets_.S;
  else if (axis == u"SD_X")
    target = &targets_.SDX;
  else if (axis == u"SD_Y")
    target = &targets_.SDY;
  else if (axis == u"X")
    target = &targets_.X;
  else if (axis == u"Y")
    target = &targets_.Y;

  if (words[0] == u"MOVE") {
    if (axis == u"SLIDER_OPEN")
      targets_.Slider = QStringLiteral("OPEN");
    else if (axis == u"SLIDER_CLOSED")
      targets_.Slider = QStringLiteral("CLOSED");
    else if (target && words.size() > 2)
      if (const auto steps = conv::ToInt32(conv::LeadingNumber(words[2])))
        *target = *steps;
  } else if (words[0] == u"HOME") {
    if (axis == u"ALL") {
      const QString slider = QStringLiteral("CLOSED");
      targets_ = AxisTargets{};
      targets_.Slider = slider;
    } else if (target) {
      *target = 0;
    }
  }
}

void MachineControl::ResetDevice(const QString & /*sXaxis*/) {
  const auto keepAlive = weak_from_this().lock();
  LoadRecords();
  const CurrentRecords &r = Records();
  QStringList lines;
  const auto speed = [&lines](const char *axis, const AxisRecord &record) {
    lines << instrument::SetSpeed(QString::fromLatin1(axis), QString::number(record.DefaultSpeed));
  };
  speed("S", r.AxisS);
  speed("Z", r.AxisZ);
  if (r.Device.HasXAxis)
    speed("X", r.AxisX);
  speed("Y", r.AxisY);
  if (r.Cage.Kind == u"SERIALDILUTE") {
    speed("SD_X", r.AxisSDX);
    speed("SD_Y", r.AxisSDY);
  }
  for (int pump = 1; pump <= 3; ++pump)
    lines << instrument::Stop(instrument::PumpName(pump));
  lines << instrument::Move(QStringLiteral("Z"), qint64(r.AxisZ.ParkPosition));

  for (const QString &line : lines) {
    if (!SendCommand(line)) {
      setAbort(true);
      return;
    }
  }
}
