#pragma once
// Shared set-up of the driver tests: the test plug-in folder, settings files
// in the test's data folder, and the port log read back as texts.

#include "driverversion.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace drivertest {

inline QString DataFile(const QString &name) { return testsupport::DataDir() + u'/' + name; }

// Points the component factory at the test plug-ins.
inline void UseTestPlugins() { qputenv("ORBELLE_PLUGIN_PATH", DRIVER_TEST_PLUGIN_DIR); }

inline void SetIni(const QString &section, const QString &key, const QString &value,
                   const QString &file = QStringLiteral("Pellion.ini")) {
  IniHelper().WriteValue(section, key, DataFile(file), value);
}

inline QString GetIni(const QString &section, const QString &key, const QString &file = QStringLiteral("Pellion.ini")) {
  return IniHelper().ReadValue(section, key, DataFile(file), QStringLiteral("<missing>"));
}

// Both settings files of the discovery fixture, Pellion.ini already at the
// driver's version so that creation does not replace it.
inline void InstallDiscoveryFiles() {
  testsupport::CopyFixture(QStringLiteral("driver/Orbelle.ini"));
  testsupport::CopyFixture(QStringLiteral("driver/Pellion.ini"));
  SetIni(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber"), pellion::DriverVersion());
}

// The texts of the port log's lines (what follows the date, time and tab).
inline QStringList PortLogTexts() {
  const QString all = QString::fromLatin1(testsupport::ReadFile(DataFile(QStringLiteral("PortLog.txt"))));
  QStringList texts;
  for (const QString &line : all.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    texts << line.section(u'\t', 1);
  return texts;
}

} // namespace drivertest
