// The wait for the end of a motion, driven by the status rules.

#include "machinecontrol.h"

#include "instrumenttext.h"
#include "waiting.h"

#include <QElapsedTimer>

#include <iterator>

namespace {

// Words of the "STATUS MOTION" reply that stop the wait, in the order they
// are looked for, and the state each one stands for.
struct StopWord {
  const char *word;
  const char *state;
};
constexpr StopWord kStopWords[] = {
    {"PAUSED_COVER", "MOTION=PAUSED_COVER"}, {"PAUSED_DOOR", "MOTION=PAUSED_DOOR"},
    {"Z_COLLISION", "MOTION=Z_COLLISION"},   {"SD_COLLISION", "MOTION=SD_COLLISION"},
    {"PAUSED_OPEN", "SLIDER=PAUSED_OPEN"},   {"PAUSED_CLOSED", "SLIDER=PAUSED_CLOSED"},
};

// The motion may run this many reply time-outs before it counts as stuck.
constexpr int kTimeoutPeriods = 3;

} // namespace

// Polls "STATUS MOTION" and the rule's status query until the query's reply
// begins with the rule's expected reply. A pause or collision word in the
// motion reply, three time-out periods, or a link failure end the wait with
// the reason in Status. No reply at all never counts as the end of a motion.
MachineControl::MotionEnd MachineControl::WaitForMotionEnd(const QString &command) {
  return WaitForMotionEnd(command, GetCommandTimeout(ini_, command, PellionIni()).Milliseconds);
}

MachineControl::MotionEnd MachineControl::WaitForMotionEnd(const QString &command, qint32 timeoutMs) {
  const QString &file = PellionIni();
  const StatusRule rule = statusRules_.Get(command);
  if (rule.ExpectedReply.isEmpty() && !command.contains(QStringLiteral("CALIBRATION")))
    return MotionEnd::Done;

  const int sendDelayMs = static_cast<int>(ReadCommunicationSettings(ini_, file).SendDelaySeconds * 1000.0);
  const auto aborted = [this] { return abort_; };
  int periods = 1;
  QElapsedTimer period;
  period.start();
  for (;;) {
    waiting::WaitUntil({}, sendDelayMs > 0 ? sendDelayMs : 0, aborted);

    const FrameResult motionPoll = SendFrame(instrument::Status(QStringLiteral("MOTION")));
    const FrameResult queryPoll = motionPoll.linkFailed ? FrameResult{} : SendFrame(rule.StatusQuery);
    if (motionPoll.linkFailed || queryPoll.linkFailed)
      return MotionEnd::LinkFailed;
    const QString &motion = motionPoll.reply;

    for (const StopWord &stop : kStopWords) {
      if (motion.contains(QLatin1String(stop.word))) {
        status_ = QString::fromLatin1(stop.state);
        waiting::Yield();
        return MotionEnd::Stopped;
      }
    }
    if (period.elapsed() > timeoutMs) {
      if (++periods > kTimeoutPeriods) {
        status_ = QStringLiteral("Error: Motion timeout");
        waiting::Yield();
        return MotionEnd::TimedOut;
      }
      period.restart();
    }
    waiting::Yield();

    const bool ready =
        !motion.isEmpty() && (rule.ExpectedReply.isEmpty() || queryPoll.reply.startsWith(rule.ExpectedReply));
    if (ready || abort_)
      return MotionEnd::Done;
  }
}
