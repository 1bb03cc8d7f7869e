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

// A number that changes whenever a stand-in (below) is put in place or taken
// away: a caller that keeps a path AppDataFile gave knows it still holds
// while this and GetAppDataFolder() read as they did.
ORBELLE_PLATFORM_EXPORT quint64 AppDataStandInsGeneration();

// While one lives, AppDataFile(name) gives `path` in place of the file of the
// settings folder: validation walks a run against a copy of the instrument
// settings, into which the commands write what a run writes (the head and
// tips fitted), and the user's file stays as it was. Stand-ins nest; each
// gives back what was there before it.
class ORBELLE_PLATFORM_EXPORT AppDataFileStandIn {
public:
  AppDataFileStandIn(const QString &name, const QString &path);
  ~AppDataFileStandIn();
  AppDataFileStandIn(const AppDataFileStandIn &) = delete;
  AppDataFileStandIn &operator=(const AppDataFileStandIn &) = delete;

  // Lifts the stand-in for a while (window events let through while it
  // lives must reach the real file) and puts it back.
  void Suspend();
  void Resume();

private:
  QString name_;
  QString path_;
  QString before_;
  bool active_ = false;
};

// True for a plain file name: not empty, no folder separator, not "." or
// "..", no "..". Names that come from files or the instrument are checked
// with this before they are looked up in the settings folder.
ORBELLE_PLATFORM_EXPORT bool IsPlainFileName(const QString &name);
