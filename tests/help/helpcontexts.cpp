/*
 * Collects the help contexts in use by running the plug-ins themselves. UsedContexts takes each
 * name from PluginModules, loads it with LoadModule and passes the result to FormContext, so one
 * pass holds one module at a time. The tests call UseShippedSettings first, because the forms load
 * with those ini files.
 */
#include "helpcontexts.h"

#include "iaddin.h"
#include "icmd.h"
#include "icmdform.h"
#include "iconfig.h"
#include "inihelper.h"
#include "irun.h"
#include "shell/helpcontexts.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace helptest {

QStringList PluginModules() {
  QStringList names;
  // Only the last suffix is cut, so OBPMove.so gives OBPMove, the name LoadModule expects.
  for (const QFileInfo &file : QDir(testsupport::PluginDir()).entryInfoList({QStringLiteral("*.so")}, QDir::Files))
    names << file.completeBaseName();
  names.sort();
  return names;
}

LoadedModule LoadModule(const QString &name) {
  qputenv("ORBELLE_PLUGIN_PATH", testsupport::PluginDir().toUtf8());
  return {name, ComponentFactory::Create(name + QStringLiteral(".Connect"))};
}

int FormContext(const LoadedModule &module, const std::shared_ptr<ICmds> &driver) {
  Component *component = module.component.get();
  // The first interface that matches decides: a command without a form gives 0 and is not tried as
  // an add-in. A null component fails every cast and also ends at 0.
  if (auto *cmd = dynamic_cast<ICmd *>(component)) {
    cmd->setObjectParent(driver);
    const auto form = cmd->Form();
    return form ? form->HelpContextID() : 0;
  }
  if (auto *addIn = dynamic_cast<IAddIn *>(component)) {
    const auto form = addIn->Form();
    return form ? form->HelpContextID() : 0;
  }
  if (auto *config = dynamic_cast<IConfig *>(component)) {
    const auto form = config->Form();
    return form ? form->HelpContextID() : 0;
  }
  if (auto *run = dynamic_cast<IRun *>(component)) {
    const auto form = run->Form();
    return form ? form->HelpContextID() : 0;
  }
  return 0;
}

std::vector<UsedContext> UsedContexts(const std::shared_ptr<ICmds> &driver) {
  std::vector<UsedContext> used;
  for (const QString &name : PluginModules()) {
    const LoadedModule module = LoadModule(name);
    // Two modules sharing a context give two entries, so both users can be named.
    if (const int context = FormContext(module, driver))
      used.push_back({context, name});
  }
  for (const int context : helpcontext::Windows)
    used.push_back({context, QStringLiteral("the program's windows")});
  return used;
}

void UseShippedSettings() {
  // QFile::copy does not overwrite, so an earlier Pellion.ini must go first.
  QFile::remove(testsupport::DataDir() + "/Pellion.ini");
  QFile::copy(testsupport::Resource(QStringLiteral("Pellion.ini.new")), testsupport::DataDir() + "/Pellion.ini");
  QFile::copy(testsupport::Resource(QStringLiteral("Orbelle.ini")), testsupport::DataDir() + "/Orbelle.ini");
  IniHelper::ClearCache();
}

} // namespace helptest
