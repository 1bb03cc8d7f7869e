#include "machinesend.h"

#include "icmds.h"
#include "imachinecontrol.h"

#include <QStringList>

#include <algorithm>

bool SendMachineCommand(IMachineControl *link, const QString &line, QString &reply) {
  if (!link)
    return false;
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

TextOutcome SendCommandText(ICmds *cmds, const QString &text, const SendTextPolicy &policy) {
  const auto link = cmds ? cmds->MachineControl() : nullptr;
  const int tries = std::max(1, policy.TriesPerLine);
  bool passedOver = false;
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  for (const QString &line : lines) {
    if (line.isEmpty())
      continue; // the piece after the last line break
    if (!link || link->Abort()) {
      passedOver = true;
      continue;
    }
    bool taken = false;
    for (int attempt = 0; attempt < tries && !taken; ++attempt) {
      QString reply;
      taken = policy.Send ? policy.Send(line, reply) : SendMachineCommand(link.get(), line, reply);
      if (!taken && tries > 1 && link->Abort())
        return TextOutcome::Aborted;
    }
    if (!taken)
      return tries > 1 ? TextOutcome::Aborted : TextOutcome::Failed;
    if (policy.AfterLine)
      policy.AfterLine(line);
  }
  return passedOver ? TextOutcome::Aborted : TextOutcome::Completed;
}
