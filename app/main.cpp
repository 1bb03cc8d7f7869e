#include "accessiblenames.h"
#include "appdata.h"
#include "installlayout.h"
#include "shell/commandline.h"
#include "shell/frmmain.h"
#include "shell/singleinstance.h"
#include "shell/startup.h"
#include "started.h"
#include "wiring/application.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orbelle"));
  // The desktop entry the window belongs to (its icon and name in the shell).
  QGuiApplication::setDesktopFileName(QStringLiteral("orbelle"));
  accessiblenames::InstallControlInterfaces();
  const QStringList arguments = QApplication::arguments().mid(1);

  SingleInstance instance(GetAppDataFolder());
  if (!GetAppDataFolder().isEmpty() && !instance.TryBecomePrimary()) {
    // Another Orbelle works on this data folder: it opens our file.
    const CommandLine line = ParseCommandLine(arguments);
    if (line.file.isEmpty())
      return 0;
    const QString file = QFileInfo(line.file).absoluteFilePath();
    const SingleInstance::Start start = instance.HandOverOrTakeOver(file);
    switch (start) {
    case SingleInstance::Start::HandedOver: return 0;
    case SingleInstance::Start::Primary: break; // the Orbelle that ran has closed: this one opens the file
    case SingleInstance::Start::Failed:
    case SingleInstance::Start::Unanswered:
      std::fprintf(stderr, "%s\n", qPrintable(SingleInstance::StartMessage(start, file)));
      return 1;
    }
  }

  // Installed, a new data folder gets the default settings beside the program.
  if (const QString failed = installlayout::PrepareDataFolder(GetAppDataFolder()); !failed.isEmpty())
    std::fprintf(stderr, "Orbelle: %s\n", qPrintable(failed));

  StartupOptions options;
  options.arguments = arguments;
  Application orbelle(options);
  frmMain *window = &orbelle.Main();
  OpenHandedOverFiles(instance, *window);
  ProgramStarted(orbelle);
  return app.exec();
}
