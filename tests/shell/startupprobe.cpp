// The program's own main() linked with this in place of its started.cpp:
// once the event loop runs, it writes what the started program shows to the
// file named by ORBELLE_STARTUP_REPORT and ends. The start-up test and the
// start-up benchmark run it under a virtual screen.

#include "shell/frmmain.h"
#include "shell/frmtoolbox.h"
#include "shell/ieditorwindow.h"
#include "started.h"
#include "wiring/application.h"

#include <QCoreApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace {

void Report(const frmMain &main, const QString &path) {
  QFile report(path);
  if (!report.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return;
  const frmToolBox *toolbox = main.ToolBox();
  int buttons = 0;
  if (toolbox)
    for (const ToolboxButton &button : toolbox->Buttons())
      buttons += button.kind == ToolboxButton::Command ? 1 : 0;
  report.write(QStringLiteral("main=%1\ntoolbox=%2\ncommands=%3\n")
                   .arg(main.isVisible() ? 1 : 0)
                   .arg(toolbox && toolbox->isVisible() ? 1 : 0)
                   .arg(buttons)
                   .toUtf8());
  // The editor windows open, each with its caption and the kind of window.
  int editors = 0;
  for (QMdiSubWindow *sub : main.mdiArea()->subWindowList()) {
    if (!AsEditorWindow(sub->widget()))
      continue;
    ++editors;
    report.write(QStringLiteral("editor=%1|%2\n")
                     .arg(sub->widget()->windowTitle(), QLatin1String(sub->widget()->metaObject()->className()))
                     .toUtf8());
  }
  report.write(QStringLiteral("editors=%1\n").arg(editors).toUtf8());
}

} // namespace

void ProgramStarted(Application &application) {
  const QString path = qEnvironmentVariable("ORBELLE_STARTUP_REPORT");
  frmMain *main = &application.Main();
  QTimer::singleShot(0, main, [main, path] {
    if (!path.isEmpty())
      Report(*main, path);
    QCoreApplication::exit(0);
  });
}
