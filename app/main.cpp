#include "appdata.h"
#include "cmdtemplates.h"
#include "componentfactory.h"
#include "icmds.h"
#include "inihelper.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orbelle"));

  IniHelper ini;
  const QString module = ini.ReadValue(QStringLiteral("Objects"), QStringLiteral("Connect"),
                                       AppDataFile(QStringLiteral("Orbelle.ini")), QStringLiteral("Pellion"));
  // Without a driver the bare ICmds stands in, so every call through it
  // simply answers empty values.
  auto driver = ComponentFactory::CreateAs<ICmds>(module + QStringLiteral(".Connect"));
  const bool loaded = driver != nullptr;
  if (!driver)
    driver = std::make_shared<ICmds>();

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Orbelle"));
  const auto templates = driver->CmdTemplates();
  auto *label = new QLabel(loaded ? QStringLiteral("Instrument driver %1 %2 loaded with %3 commands.")
                                        .arg(driver->Caption(), driver->Version())
                                        .arg(templates ? templates->Count() : 0)
                                  : QStringLiteral("Instrument driver %1 not found.").arg(module));
  label->setAlignment(Qt::AlignCenter);
  window.setCentralWidget(label);
  window.statusBar()->showMessage(GetAppDataFolder());
  window.resize(800, 600);
  window.show();
  const int result = app.exec();

  // The templates go before the driver that made them.
  if (templates)
    while (templates->Count() > 0)
      templates->Remove(1);
  driver.reset();
  return result;
}
