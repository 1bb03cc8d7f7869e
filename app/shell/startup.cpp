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
#include "waiting.h"
#include "writefailures.h"

#include <QAction>
#include <QApplication>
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

std::unique_ptr<frmMain> StartOrbelle(const StartupOptions &options) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QString orbelleIni = AppDataFile(QStringLiteral("Orbelle.ini"));
  IniHelper ini;

  QPointer<frmSplash> splash;
  if (options.splash) {
    splash = new frmSplash;
    splash->show();
    waiting::Yield();
  }

  const CommandLine line = ParseCommandLine(options.arguments);
  auto main = std::make_unique<frmMain>(line.debug);
  // A settings file that cannot be saved (a full disk, no rights) is told in
  // the status bar and stays there until something else is shown.
  writefailures::SetReporter([window = QPointer<frmMain>(main.get())](const QString &message) {
    if (window)
      window->statusBar()->showMessage(message);
    else
      qWarning("%s", qPrintable(message));
  });

  const QString configured = ini.ReadValue(QStringLiteral("Objects"), QStringLiteral("Connect"), orbelleIni, QString());
  const QString module = (line.module.isEmpty() ? configured : line.module) + QStringLiteral(".Connect");
  std::shared_ptr<ICmds> driver;
  bool driverFailed = false;
  if (module == QLatin1String(".Connect")) {
    // Nothing configured: the bare driver answers every call with nothing.
    driver = std::make_shared<ICmds>();
  } else {
    const auto create = options.createComponent ? options.createComponent : &ComponentFactory::Create;
    driver = std::dynamic_pointer_cast<ICmds>(create(module));
    driverFailed = !driver;
    if (driver) {
      if (splash) {
        splash->lblModule->setText(driver->Caption() + QStringLiteral(" v") + driver->Version());
        splash->repaint();
      }
      ini.Wait(conv::LeadingNumber(
          ini.ReadValue(kGeneral, QStringLiteral("SplashSeconds"), orbelleIni, QStringLiteral("5"))));
      QString name = module;
      name.remove(QStringLiteral(".Connect"), Qt::CaseInsensitive);
      ini.WriteValue(QStringLiteral("Objects"), QStringLiteral("Connect"), orbelleIni, name);
    }
  }
  main->setDriver(driver);
  main->BuildAddInsMenu();

  if (driver)
    main->oHelp().HelpFile =
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + driver->ID() + QStringLiteral(".chm");
  main->setClipboard(std::make_shared<CmdFields>());

  if (driver) {
    const QString settings = driver->ID() + QStringLiteral(".ini");
    const QString autoCorrect = IsPlainFileName(settings)
                                    ? ini.ReadValue(QStringLiteral("Rules"), QStringLiteral("AutoCorrect"),
                                                    AppDataFile(settings), QStringLiteral("0"))
                                    : QStringLiteral("0");
    if (const auto on = conv::ToBoolean(autoCorrect))
      main->SetPanel(QStringLiteral("AutoCorrect"),
                     QStringLiteral("Auto correct: ") + shell::LoadLanguageString(*on ? 432 : 433));
  }
  main->ShowPipettorName();
  main->show();

  frmToolBox &toolbox = main->LoadToolBox();
  toolbox.Docked = ini.ReadValue(kGeneral, QStringLiteral("ToolboxDocking"), orbelleIni, QString()).trimmed().toUpper();
  main->Menu(QStringLiteral("mnuViewToolboxText"))
      ->setChecked(conv::LeadingNumber(ini.ReadValue(kGeneral, QStringLiteral("ToolboxText"), orbelleIni,
                                                     QStringLiteral("False"))) != 0);
  const int size =
      WholeNumber(ini.ReadValue(kGeneral, QStringLiteral("ToolboxSize"), orbelleIni, QStringLiteral("16")));
  main->Menu(QStringLiteral("mnuViewSmall"))->setChecked(size == 16);
  main->Menu(QStringLiteral("mnuViewLarge"))->setChecked(size != 16);
  if (toolbox.Docked.isEmpty()) {
    // Stored in twips.
    toolbox.FloatPosition = QPoint(
        static_cast<int>(
            conv::LeadingNumber(ini.ReadValue(kGeneral, QStringLiteral("ToolboxLeft"), orbelleIni, QString())) / 15),
        static_cast<int>(
            conv::LeadingNumber(ini.ReadValue(kGeneral, QStringLiteral("ToolboxTop"), orbelleIni, QString())) / 15));
  }
  main->DockToolbox(size == 16 ? 16 : 32);
  main->BuildMRU(QString(), QString());

  if (driverFailed) {
    // Said once, so the user knows why the toolbox is empty.
    QString name = module;
    name.chop(static_cast<int>(QStringLiteral(".Connect").size()));
    MsgBox(QStringLiteral("The instrument driver \"%1\" could not be loaded. Orbelle opens without instrument "
                          "commands.")
               .arg(name),
           msgbox::OKOnly | msgbox::Exclamation, QStringLiteral("Orbelle"));
  }

  if (!line.file.isEmpty()) {
    main->OpenSequenceFile(line.file);
    if (line.run)
      main->mnuRunStart_Click();
  }
  if (splash)
    splash->close();
  QApplication::restoreOverrideCursor();
  return main;
}
