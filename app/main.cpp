#include "appdata.h"
#include "shell/commandline.h"
#include "shell/frmmain.h"
#include "shell/frmtoolbox.h"
#include "shell/ieditorwindow.h"
#include "shell/singleinstance.h"
#include "shell/startup.h"
#include "wiring/application.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

namespace {

// With ORBELLE_STARTUP_REPORT set to a file name, the program writes what it
// shows once start-up is over and ends: the start-up test reads it.
void ReportStartupAndQuit(const frmMain &main, const QString &path) {
  QFile report(path);
  if (report.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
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
  QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orbelle"));
  const QStringList arguments = QApplication::arguments().mid(1);

  SingleInstance instance(GetAppDataFolder());
  if (!GetAppDataFolder().isEmpty() && !instance.TryBecomePrimary()) {
    // Another Orbelle works on this data folder: it opens our file.
    const CommandLine line = ParseCommandLine(arguments);
    if (line.file.isEmpty())
      return 0;
    const QString file = QFileInfo(line.file).absoluteFilePath();
    if (instance.SendFile(file))
      return 0;
    std::fprintf(stderr, "Orbelle is running but did not answer; %s was not opened.\n", qPrintable(file));
    return 1;
  }

  StartupOptions options;
  options.arguments = arguments;
  Application orbelle(options);
  frmMain *window = &orbelle.Main();
  QObject::connect(&instance, &SingleInstance::FileRequested, window, [window](const QString &file) {
    window->OpenSequenceFile(file);
    window->raise();
    window->activateWindow();
  });

  const QString report = qEnvironmentVariable("ORBELLE_STARTUP_REPORT");
  if (!report.isEmpty())
    QTimer::singleShot(0, window, [window, report] { ReportStartupAndQuit(*window, report); });
  return app.exec();
}
