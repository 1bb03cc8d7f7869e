#pragma once
// What a sequence document knows about its file, and the one routine through
// which sequence files are chosen.

#include "objectmodules.h"
#include "orbellecmds_export.h"
#include "passwordcodec.h"

#include <QString>
#include <memory>

class ORBELLE_CMDS_EXPORT FileInfo final {
public:
  enum GetFileNameMode : qint16 { ShowOpen = 0, ShowSave = 1 };

  QString Filename;        // name with extension, no folder
  QString Path;            // folder, no closing separator
  QString ModuleName;      // the instrument module ("Pellion"); not stored in the file
  QString Description;     // the file's caption
  QString LastRunDate;     // "dd-mmm-yyyy"
  QString LastRunDuration; // "hh:mm:ss"
  qint16 EditLock = 0;     // 0 unlocked, anything else locked
  qint16 RunLock = 0;
  LockPassword Password; // compare a typed password with Password.Verify
  bool SequenceValid = false;

  // Created empty on first use and kept.
  std::shared_ptr<::ObjectModules> ObjectModules();

  // Shows the open or save dialog; returns the chosen full path ("" when
  // cancelled). sPath "" is replaced by Orbelle.ini [General]
  // DefaultDataPath (quotes removed). On a choice, sFilename and sPath
  // receive its name and folder.
  QString GetFileName(QString &sFilename, QString &sPath, GetFileNameMode iMode);

  // The ValidationXML of every module but "Intrinsic", joined in order.
  QString ValidationXML();

  QString SequenceFailText() const { return sequenceFailText_; }
  // Appends the text and a line end; never replaces.
  void setSequenceFailText(const QString &sNewValue);
  // Empties the collected text (the reader starts a load with it empty).
  void clearSequenceFailText() { sequenceFailText_.clear(); }

  // Full path of the file: Path + "/" + Filename (or Filename alone).
  QString FullPath() const;

private:
  std::shared_ptr<::ObjectModules> objectModules_;
  QString sequenceFailText_;
};
