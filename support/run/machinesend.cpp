/*
 * Sends command text to the instrument one line at a time and words the reason when it stops
 * short. SendCommandText splits the text, sends each line through the policy's own sender or
 * SendMachineCommand, and records the stopping place in a TextStop. StopReason turns that record
 * and the link's present state into a sentence, asking UnansweredReason when no answer came, so it
 * belongs before the link is used for another line.
 */
#include "machinesend.h"

#include "icmds.h"
#include "imachinecontrol.h"

#include <QStringList>

#include <algorithm>

bool SendMachineCommand(IMachineControl *link, const QString &line, QString &reply) {
  if (!link)
    return false;
  // Abort is cleared first, so a stop set earlier does not hold back this line; a caller that must
  // respect that stop has to check Abort before calling, as SendCommandText does.
  link->setAbort(false);
  link->setPortOpen(true);
  return link->SendCommand(line, &reply, false);
}

QString UnansweredReason(const IMachineControl &link, const QString &line) {
  const LinkFault fault = link.Fault();
  if (fault.What == LinkFault::Kind::NotAcknowledged)
    return QStringLiteral("The instrument did not acknowledge ") + fault.Detail;
  // The port's own faults read "Error: Serial port <device> ...".
  const QString status = link.Status().toString();
  const QString prefix = QStringLiteral("Error: ");
  const QString port = status.startsWith(prefix) ? status.mid(prefix.size()) : status;
  if (port.startsWith(QStringLiteral("Serial port ")))
    return port;
  return QStringLiteral("The instrument did not answer ") + line;
}

bool SendMachineCommand(ICmds *cmds, const QString &line, QString &reply) {
  const auto link = cmds ? cmds->MachineControl() : nullptr;
  return SendMachineCommand(link.get(), line, reply);
}

QString StopReason(const IMachineControl *link, const TextStop &stop) {
  const QString status = link ? link->Status().toString() : QString();
  const QString stopped = status.isEmpty() ? QStringLiteral("the link was stopped") : status;
  // Checked first, because a line passed over has an empty reply too and would otherwise be
  // reported as unanswered.
  if (stop.PassedOver)
    return stop.Line + QStringLiteral(" was not sent (") + stopped + u')';
  if (!stop.Reply.isEmpty())
    return stop.Line + QStringLiteral(" answered \"%1\"").arg(stop.Reply);
  if (!link)
    return stop.Line + QStringLiteral(" was not sent (no instrument link)");
  QString reason = UnansweredReason(*link, stop.Line);
  // An Abort somebody asked for ended the wait for the answer (the port's
  // own faults are named as such).
  if (link->Abort() && link->Fault().What == LinkFault::Kind::None && !reason.startsWith(QStringLiteral("Serial port")))
    return stop.Line + QStringLiteral(" was stopped (") + stopped + u')';
  // Read on after a colon: the sentence goes on in lower case.
  if (!reason.isEmpty())
    reason[0] = reason.at(0).toLower();
  return reason;
}

TextOutcome SendCommandText(ICmds *cmds, const QString &text, const SendTextPolicy &policy) {
  const auto link = cmds ? cmds->MachineControl() : nullptr;
  const int tries = std::max(1, policy.TriesPerLine);
  bool passedOver = false;
  const auto stopAt = [&policy](const QString &line, const QString &reply, bool notSent) {
    if (policy.StoppedAt)
      *policy.StoppedAt = TextStop{line, reply, notSent};
  };
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  for (const QString &line : lines) {
    if (line.isEmpty())
      continue; // the piece after the last line break
    if (!link || link->Abort()) {
      // The first line passed over is where the text stopped.
      if (!passedOver)
        stopAt(line, QString(), true);
      passedOver = true;
      continue;
    }
    bool taken = false;
    QString reply;
    for (int attempt = 0; attempt < tries && !taken; ++attempt) {
      // Only the last attempt's answer may reach the stop record.
      reply.clear();
      taken = policy.Send ? policy.Send(line, reply) : SendMachineCommand(link.get(), line, reply);
      // Looked at between attempts, since the next SendMachineCommand would clear Abort and send
      // the line again.
      if (!taken && tries > 1 && link->Abort()) {
        stopAt(line, reply, false);
        return TextOutcome::Aborted;
      }
    }
    if (!taken) {
      stopAt(line, reply, false);
      return tries > 1 ? TextOutcome::Aborted : TextOutcome::Failed;
    }
    if (policy.AfterLine)
      policy.AfterLine(line);
  }
  // A text without lines completes even when there is no link, as nothing was passed over.
  return passedOver ? TextOutcome::Aborted : TextOutcome::Completed;
}
