#pragma once
// The shared settings folder: both settings files and the port log live here.

#include "platform_export.h"

#include <QString>

// ORBELLE_DATA_DIR when set, else the user's XDG data folder + "/Orbelle";
// created when missing. Returns "" (and says why on standard error) when the
// folder cannot be had, so that callers never fall back to the root folder.
ORBELLE_PLATFORM_EXPORT QString GetAppDataFolder();

// GetAppDataFolder() + "/" + name, or "" when there is no folder. Every
// settings file path is made here, so a missing folder never turns into a
// file at the root.
ORBELLE_PLATFORM_EXPORT QString AppDataFile(const QString &name);

// True for a plain file name: not empty, no folder separator, not "." or
// "..", no "..". Names that come from files or the instrument are checked
// with this before they are looked up in the settings folder.
ORBELLE_PLATFORM_EXPORT bool IsPlainFileName(const QString &name);
