#pragma once
// Where the setup tool's backups and imports are written: never into the
// live Pellion.ini by mistake, never over an earlier backup, and never half.

#include "regularfile.h"

#include <QString>

namespace setup {

// A backup as read from the file the operator chose, once and within a
// bound, so that what is checked is what is imported.
using ChosenBackup = RegularFileRead;

// Reads `path` (as the settings reader would open it) when it is a regular
// file of at most `limit` bytes. Nothing but a regular file is ever opened
// for reading: a pipe would wait for a writer and a device could answer
// without end. The bound holds for files that grow while they are read.
ChosenBackup ReadChosenBackup(const QString &path, qint64 limit);

// True when `chosen` names the live settings file `live`: the file the
// settings reader would open for it (its case-insensitive match included)
// is the same file, reached through ".", "..", a link or another spelling.
bool IsLiveSettingsFile(const QString &chosen, const QString &live);

// The first "<name>_2.<ext>", "<name>_3.<ext>", ... beside `file` that is
// not taken.
QString KeptFileName(const QString &file);

// A file built in a working copy beside the one it replaces and put in its
// place all at once: until Commit the target is untouched, and a staged file
// that is dropped leaves nothing behind.
class StagedFile final {
public:
  // With `startFromTarget` the working copy starts as a copy of the target
  // (when there is one), so what the new text does not rewrite stays.
  StagedFile(const QString &target, bool startFromTarget);
  ~StagedFile();
  StagedFile(const StagedFile &) = delete;
  StagedFile &operator=(const StagedFile &) = delete;

  // Makes the working copy; false when the target's folder takes no new
  // file or the target cannot be read.
  bool Open();
  // Where the new text is built.
  QString Path() const { return work_; }
  // Puts the new text in place of the target. With `keepEarlier`, a target
  // already there is first copied to KeptFileName (its path in `kept`). On
  // failure the target is as it was and no copy stays; `reason` then gets
  // the system's reason when one is known ("Permission denied").
  bool Commit(bool keepEarlier, QString *kept = nullptr, QString *reason = nullptr);

private:
  void Drop();

  QString target_;
  bool startFromTarget_;
  QString work_;
};

} // namespace setup
