#pragma once
// The start-up of the program, after the single-instance check: splash,
// main window, command line, driver, Add-ins menu, help, clipboard,
// auto-correct panel, pipettor text, watermark, toolbox, recent files and
// the file named on the command line.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Component;
class frmMain;

struct StartupOptions {
  // The program's arguments without its own name.
  QStringList arguments;
  // Creates a component by identifier; ComponentFactory::Create when empty.
  std::function<std::shared_ptr<Component>(const QString &identifier)> createComponent;
  // Shows the splash window while starting.
  bool splash = true;
};

// Runs the start-up and returns the main window, shown. The splash waits
// Orbelle.ini [General] SplashSeconds (default 5) once the driver line is
// on it.
std::unique_ptr<frmMain> StartOrbelle(const StartupOptions &options);
