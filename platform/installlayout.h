#pragma once
// Where the program's parts are. In the build folder the plug-ins and the
// help file lie beside the program (bin/plugins, bin/help); installed, they
// lie where the install put them relative to the program's folder
// (<prefix>/bin/Orbelle finds <prefix>/lib/.../orbelle/plugins and
// <prefix>/share/orbelle), so an installed tree can be moved as a whole.

#include "platform_export.h"

#include <QString>
#include <QStringList>

namespace installlayout {

// The plug-in folders to look in, the build's first.
ORBELLE_PLATFORM_EXPORT QStringList PluginFolders();

// The installed shared data (default settings, help), or "" when the
// program does not run from an installed tree.
ORBELLE_PLATFORM_EXPORT QString DataFolder();

// The program's compressed help file: the build's beside the program, else
// the installed one. Named even when it is missing, so it can be told.
ORBELLE_PLATFORM_EXPORT QString HelpFile();

// Readies the user's data folder from the installed defaults: Orbelle.ini
// the first time, the configuration template Pellion.new at every start
// (the instrument driver makes Pellion.ini of it). Does nothing outside an
// installed tree. Returns "" or the text of what failed.
ORBELLE_PLATFORM_EXPORT QString PrepareDataFolder(const QString &dataFolder);

} // namespace installlayout
