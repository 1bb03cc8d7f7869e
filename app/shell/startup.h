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
class IShellParts;
class SingleInstance;
class frmMain;
class frmSplash;

struct StartupOptions {
  // The program's arguments without its own name.
  QStringList arguments;
  // Creates a component by identifier; ComponentFactory::Create when empty.
  std::function<std::shared_ptr<Component>(const QString &identifier)> createComponent;
  // Shows the splash window while starting.
  bool splash = true;
  // The parts the main window is made with (see StartOrbelle).
  IShellParts *parts = nullptr;
};

// The start-up in its two steps around the making of the main window: the
// wait cursor, the splash and the command line first; then Finish() with the
// main window made, which shows it. The splash waits Orbelle.ini [General]
// SplashSeconds (default 5) once the driver line is on it.
class Startup final {
public:
  explicit Startup(StartupOptions options);
  ~Startup();
  Startup(const Startup &) = delete;
  Startup &operator=(const Startup &) = delete;

  // The command line was exactly "TEST".
  bool DebugMode() const;
  void Finish(frmMain &main);

private:
  struct State;
  std::unique_ptr<State> state_;
};

// Both steps with a main window made with options.parts; returns it, shown.
std::unique_ptr<frmMain> StartOrbelle(const StartupOptions &options);

// Opens the sequence file named on the command line or handed over by a
// later start. A name that is no file opens nothing and says so, naming it;
// a file that is no sequence is refused by the editor, which says why.
void OpenNamedSequenceFile(frmMain &main, const QString &path);

// The files later starts hand to `instance` open in `main`, which comes to
// the front.
void OpenHandedOverFiles(SingleInstance &instance, frmMain &main);
