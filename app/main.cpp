#include "appdata.h"
#include "componentfactory.h"
#include "inihelper.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orbelle"));

  IniHelper ini;
  const QString module =
      ini.ReadValue(QStringLiteral("Objects"), QStringLiteral("Connect"), AppDataFile(QStringLiteral("Orbelle.ini")),
                    QStringLiteral("Pellion"));
  const auto driver = ComponentFactory::Create(module + QStringLiteral(".Connect"));

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Orbelle"));
  auto *label = new QLabel(driver ? QStringLiteral("Instrument driver %1 loaded.").arg(module)
                                  : QStringLiteral("Instrument driver %1 not found.").arg(module));
  label->setAlignment(Qt::AlignCenter);
  window.setCentralWidget(label);
  window.statusBar()->showMessage(GetAppDataFolder());
  window.resize(800, 600);
  window.show();
  return app.exec();
}
