/*
 * Reports a running sequence in the host's status panel and in a message box, and tells the caller
 * to stop.
 */
#include "runguard.h"

#include "dialogs.h"
#include "hostinterfaces.h"
#include "hostrunstate.h"

#include <QWidget>

QString RunGuardText() { return QStringLiteral("This tool cannot be used while a run is executing."); }

bool RefuseDuringRun(QObject *host, const QString &title) {
  if (!host::RunExecuting(host))
    return false;
  host::SetStatusText(host, RunGuardText());
  const auto *window = qobject_cast<const QWidget *>(host);
  // An empty title is replaced only when the host is a widget.
  MsgBox(RunGuardText(), msgbox::OKOnly + msgbox::Exclamation,
         title.isEmpty() && window ? window->windowTitle() : title);
  return true;
}
