#pragma once
// The help contexts the program uses, found the way the program finds them:
// every plug-in module of the build is loaded and its form asked for its
// HelpContextID; the program's own windows add theirs.

#include "icmds.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace helptest {

struct UsedContext {
  int context = 0;
  QString who; // the module or window that uses it
};

// The plug-in modules of the build folder, by name ("OBPAspirate").
QStringList PluginModules();

// What a module offers once loaded; nullptr for what it is not.
struct LoadedModule {
  QString name;
  std::shared_ptr<Component> component;
};
LoadedModule LoadModule(const QString &name);

// The context of the module's form (command, add-in, run or options), 0 when
// the module has no form with one (the instrument driver).
int FormContext(const LoadedModule &module, const std::shared_ptr<ICmds> &driver);

// Every context used: the plug-ins' and the windows' (0 left out).
std::vector<UsedContext> UsedContexts(const std::shared_ptr<ICmds> &driver);

// The shipped instrument configuration as the test's Pellion.ini and
// Orbelle.ini, so every form loads as it does in the program.
void UseShippedSettings();

} // namespace helptest
