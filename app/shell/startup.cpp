#include "startup.h"

#include "appdata.h"
#include "cmdfields.h"
#include "commandline.h"
#include "componentfactory.h"
#include "conversions.h"
#include "dialogs.h"
#include "frmmain.h"
#include "frmsplash.h"
#include "frmtoolbox.h"
#include "icmds.h"
#include "inihelper.h"
#include "shellstrings.h"
#include "singleinstance.h"
#include "twips.h"
#include "waiting.h"
#include "writefailures.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <cmath>

namespace {

const QString kGeneral = QStringLiteral("General");

// A text read as a number the way the settings always were: leading number,
// whole number rounded half to even.
int WholeNumber(const QString &text) { return conv::ToInt16(conv::LeadingNumber(text)).value_or(0); }

} // namespace

struct Startup::State {
  StartupOptions options;
  QString orbelleIni = AppDataFile(QStringLiteral("Orbelle.ini"));
  IniHelper ini;
  QPointer<frmSplash> splash;
  CommandLine line;
  QString module;
  bool driverFailed = false;

  std::shared_ptr<ICmds> CreateDriver();
  void ShowAutoCorrect(frmMain &main, ICmds &driver);
  void PlaceToolbox(frmMain &main);
  void SayDriverFailed() const;
};

Startup::Startup(StartupOptions options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (state_->options.splash) {
    state_->splash = new frmSplash;
    state_->splash->show();
    waiting::Yield();
  }
  state_->line = ParseCommandLine(state_->options.arguments);
}

Startup::~Startup() = default;

bool Startup::DebugMode() const { return state_->line.debug; }

// The driver named on the command line or in Orbelle.ini; a bare driver when
// none is named, nothing when the named one cannot be made.
std::shared_ptr<ICmds> Startup::State::CreateDriver() {
  const QString configured = ini.ReadValue(QStringLiteral("Objects"), QStringLiteral("Connect"), orbelleIni, QString());
  module = (line.module.isEmpty() ? configured : line.module) + QStringLiteral(".Connect");
  if (module == QLatin1String(".Connect")) {
    // Nothing configured: the bare driver answers every call with nothing.
    return std::make_shared<ICmds>();
  }
  const auto create = options.createComponent ? options.createComponent : &ComponentFactory::Create;
  std::shared_ptr<ICmds> driver = std::dynamic_pointer_cast<ICmds>(create(module));
  driverFailed = !driver;
  if (!driver)
    return driver;
  if (splash) {
    splash->lblModule->setText(driver->Caption() + QStringLiteral(" v") + driver->Version());
    splash->repaint();
  }
  ini.Wait(
      conv::LeadingNumber(ini.ReadValue(kGeneral, QStringLiteral("SplashSeconds"), orbelleIni, QStringLiteral("5"))));
  QString name = module;
  name.remove(QStringLiteral(".Connect"), Qt::CaseInsensitive);
  ini.WriteValue(QStringLiteral("Objects"), QStringLiteral("Connect"), orbelleIni, name);
  return driver;
}

void Startup::State::ShowAutoCorrect(frmMain &main, ICmds &driver) {
  const QString settings = driver.ID() + QStringLiteral(".ini");
  const QString autoCorrect = IsPlainFileName(settings)
                                  ? ini.ReadValue(QStringLiteral("Rules"), QStringLiteral("AutoCorrect"),
                                                  AppDataFile(settings), QStringLiteral("0"))
                                  : QStringLiteral("0");
  if (const auto on = conv::ToBoolean(autoCorrect))
    main.SetPanel(QStringLiteral("AutoCorrect"),
                  QStringLiteral("Auto correct: ") + shell::LoadLanguageString(*on ? 432 : 433));
}

void Startup::State::PlaceToolbox(frmMain &main) {
  frmToolBox &toolbox = main.LoadToolBox();
  toolbox.Docked = ini.ReadValue(kGeneral, QStringLiteral("ToolboxDocking"), orbelleIni, QString()).trimmed().toUpper();
  main.Menu(QStringLiteral("mnuViewToolboxText"))
      ->setChecked(conv::LeadingNumber(ini.ReadValue(kGeneral, QStringLiteral("ToolboxText"), orbelleIni,
                                                     QStringLiteral("False"))) != 0);
  const int size =
      WholeNumber(ini.ReadValue(kGeneral, QStringLiteral("ToolboxSize"), orbelleIni, QStringLiteral("16")));
  main.Menu(QStringLiteral("mnuViewSmall"))->setChecked(size == 16);
  main.Menu(QStringLiteral("mnuViewLarge"))->setChecked(size != 16);
  if (toolbox.Docked.isEmpty()) {
    // Stored in twips.
    toolbox.FloatPosition =
        QPoint(TwipsToPixels(
                   conv::LeadingNumber(ini.ReadValue(kGeneral, QStringLiteral("ToolboxLeft"), orbelleIni, QString()))),
               TwipsToPixels(
                   conv::LeadingNumber(ini.ReadValue(kGeneral, QStringLiteral("ToolboxTop"), orbelleIni, QString()))));
  }
  main.DockToolbox(size == 16 ? 16 : 32);
}

void Startup::State::SayDriverFailed() const {
  // Said once, so the user knows why the toolbox is empty.
  QString name = module;
  name.chop(static_cast<int>(QStringLiteral(".Connect").size()));
  MsgBox(QStringLiteral("The instrument driver \"%1\" could not be loaded. Orbelle opens without instrument "
                        "commands.")
             .arg(name),
         msgbox::OKOnly | msgbox::Exclamation, QStringLiteral("Orbelle"));
}

void Startup::Finish(frmMain &main) {
  State &s = *state_;
  // A settings file that cannot be saved (a full disk, no rights) is told in
  // the status bar and stays there until something else is shown.
  writefailures::SetReporter([window = QPointer<frmMain>(&main)](const QString &message) {
    if (window)
      window->statusBar()->showMessage(message);
    else
      qWarning("%s", qPrintable(message));
  });
  const std::shared_ptr<ICmds> driver = s.CreateDriver();
  main.setDriver(driver);
  main.BuildAddInsMenu();
  main.setClipboard(std::make_shared<CmdFields>());
  if (driver)
    s.ShowAutoCorrect(main, *driver);
  main.ShowPipettorName();
  main.show();
  // The keyboard works in the program from its start, also where nothing
  // else (a window manager) hands the new window the focus after the splash.
  main.activateWindow();

  s.PlaceToolbox(main);
  main.BuildMRU(QString(), QString());
  if (s.driverFailed)
    s.SayDriverFailed();

  const bool named = !s.line.file.isEmpty();
  const bool found = named && QFileInfo::exists(s.line.file);
  if (found) {
    main.OpenSequenceFile(s.line.file);
    if (s.line.run)
      main.mnuRunStart_Click();
  }
  if (s.splash)
    s.splash->close();
  QApplication::restoreOverrideCursor();
  // A name that is no file is told once the program stands ready, not over
  // the splash. A run asked for with it starts nothing: Run > Start would
  // take whatever window happens to be active for the file that is missing.
  if (named && !found)
    OpenNamedSequenceFile(main, s.line.file);
}

std::unique_ptr<frmMain> StartOrbelle(const StartupOptions &options) {
  Startup startup(options);
  auto main = std::make_unique<frmMain>(startup.DebugMode(), options.parts);
  startup.Finish(*main);
  return main;
}

void OpenNamedSequenceFile(frmMain &main, const QString &path) {
  // Launchers and terminals hand whatever they were given: a name that is
  // gone or mistyped is told, not passed over in silence.
  // The path looked for is named whole: a name relative to the folder the
  // program was started from says little once it is read elsewhere.
  if (!QFileInfo::exists(path)) {
    MsgBox(QStringLiteral("The sequence file \"%1\" does not exist. Nothing was opened.")
               .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
           msgbox::OKOnly | msgbox::Exclamation, QStringLiteral("Orbelle"));
    return;
  }
  main.OpenSequenceFile(path);
}

void OpenHandedOverFiles(SingleInstance &instance, frmMain &main) {
  // A file is taken while the program stays: it then stays until the file
  // has opened, whatever quit was asked meanwhile.
  instance.SetTaking([window = QPointer<frmMain>(&main)] { return window && window->TakeHandOver(); });
  QObject::connect(&instance, &SingleInstance::FileRequested, &main, [window = &main](const QString &file) {
    // A file already open comes to the front in its editor (the main window
    // opens no second editor of one file, however it is asked).
    const auto open = [window, file] {
      if (window->isVisible()) {
        if (!file.isEmpty())
          OpenNamedSequenceFile(*window, file);
        window->raise();
        window->activateWindow();
      }
      window->HandOverOpened();
    };
    // Work under way (a paste, a print, a quit's questions) is not
    // interleaved with a new editor: the file opens when it has ended.
    if (waiting::WorkUnderWay())
      waiting::WhenIdle(window, open);
    else
      open();
  });
}
