/*
 * Stands between the link and the simulated instrument and bends each exchange as the scenario's
 * rules ask. A received message is logged, matched against all rules and acknowledged, then queued
 * and answered one at a time: settings first, then the operator and the instrument, then the reply
 * and the state file. Timers carry the delays, so nothing here blocks.
 */
#include "simulator.h"

#include "framelink.h"
#include "statefile.h"

#include <QFileDevice>
#include <QIODevice>
#include <QTimer>

namespace pellionsim {

namespace {

// One line of the log per message: control characters written as \xNN so
// that a message can never break the one-line-per-message layout.
QByteArray LogLine(const QByteArray &text) {
  QByteArray line;
  line.reserve(text.size() + 1);
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f)
      line += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
    else
      line += c;
  }
  line += '\n';
  return line;
}

} // namespace

Simulator::Simulator(const Scenario &scenario, FrameLink *link, QIODevice *log, QObject *parent)
    : QObject(parent), link_(link), log_(log), rules_(scenario.rules), seen_(scenario.rules.size(), 0),
      instrument_(scenario.settings, [this] { return clock_.elapsed(); }) {
  clock_.start();
  link_->SetResend(scenario.settings.resendTimeMs, scenario.settings.maxSends);
  connect(link_, &FrameLink::MessageReceived, this, &Simulator::OnMessage);
}

void Simulator::Log(const QByteArray &text) {
  if (!log_)
    return;
  log_->write(LogLine(text));
  // Flushes after each message, so a program reading the log file sees the line at once.
  if (auto *file = qobject_cast<QFileDevice *>(log_))
    file->flush();
}

void Simulator::OnMessage(const QByteArray &text) {
  Log(text);
  Pending pending;
  pending.command = QString::fromLatin1(text);
  for (int i = 0; i < rules_.size(); ++i) {
    if (!GlobMatch(rules_.at(i).pattern, pending.command))
      continue;
    // Counts each match, also outside the rule's range and for messages left unacknowledged: a
    // "#2" rule acts on the second matching message.
    const int occurrence = ++seen_[i];
    if (rules_.at(i).CoversOccurrence(occurrence))
      pending.actions.Merge(rules_.at(i).actions);
  }
  // The message is neither queued nor carried out, as if it had never arrived.
  if (pending.actions.noAck) {
    emit Diagnostic(QStringLiteral("not acknowledged (scenario): %1").arg(pending.command));
    return;
  }
  if (pending.actions.ackDelayMs > 0) {
    // The message joins the queue only after the delay, so one that arrives meanwhile may be
    // answered first. The lambda needs its own copy, as the local one is gone by then.
    QTimer::singleShot(pending.actions.ackDelayMs, this, [this, pending] {
      if (!pending.actions.ackAfter && !pending.actions.lostAck)
        link_->SendAck();
      Accept(pending);
    });
    return;
  }
  if (pending.actions.lostAck)
    emit Diagnostic(QStringLiteral("acknowledgement lost (scenario): %1").arg(pending.command));
  else if (!pending.actions.ackAfter)
    link_->SendAck();
  Accept(pending);
}

void Simulator::Accept(const Pending &pending) {
  queue_.append(pending);
  ProcessNext();
}

void Simulator::ProcessNext() {
  // While a delayed answer is waiting, answering_ holds back later messages, which keeps replies
  // in queue order.
  while (!answering_ && !queue_.isEmpty()) {
    const Pending next = queue_.takeFirst();
    if (next.actions.delayMs > 0) {
      answering_ = true;
      QTimer::singleShot(next.actions.delayMs, this, [this, next] {
        answering_ = false;
        Answer(next);
        ProcessNext();
      });
      return;
    }
    Answer(next);
  }
}

void Simulator::Answer(const Pending &pending) {
  const RuleActions &actions = pending.actions;
  // Settings take effect before the command is carried out, even when it is to be ignored.
  for (const auto &[name, value] : actions.sets) {
    QString why;
    if (!instrument_.Apply(name, value, &why))
      emit Diagnostic(why);
  }
  QStringList lines;
  if (actions.ignored) {
    lines = QStringList{QStringLiteral("COMMAND_IGNORED")};
  } else {
    Instrument::Options options;
    options.pause = actions.pause;
    options.collision = actions.collision;
    options.motionMs = actions.motionMs;
    if (operator_)
      operator_->BeforeAnswer(pending.command, instrument_);
    lines = instrument_.Execute(pending.command, options);
    if (operator_)
      operator_->AfterAnswer(pending.command, lines, instrument_);
  }
  // The command has still been carried out; only the lines sent back are replaced.
  if (actions.reply)
    lines = *actions.reply;
  // Raw bytes go ahead of the reply, and 'drop' does not hold them back.
  if (!actions.raw.isEmpty())
    link_->SendRaw(actions.raw);
  if (!actions.drop) {
    for (const QString &line : std::as_const(lines))
      link_->SendMessage(line.toLatin1());
    if (!actions.noEnd)
      link_->SendMessage(QByteArrayLiteral("END"));
  }
  // Behind the reply in the queue: it goes out once the reply has been
  // acknowledged, as when the instrument's acknowledgement was held up.
  if (actions.ackAfter && !actions.lostAck)
    link_->SendRaw(QByteArray() + kStx + kAck + kEtx);
  WriteState();
}

// Having no path counts as success. A failed write is also reported through Diagnostic, so Answer
// can disregard the result.
bool Simulator::WriteState() {
  if (statePath_.isEmpty())
    return true;
  QString why;
  if (WriteStateFile(statePath_, instrument_, &why, operator_ ? &*operator_ : nullptr))
    return true;
  emit Diagnostic(why);
  return false;
}

} // namespace pellionsim
