#pragma once
// Replacing a file all or nothing. Every file the program writes goes through
// here: the new text goes to a temporary file beside the old one, which is
// written, flushed, checked, synced to disk and only then renamed over the
// old file. On any failure the old file stays as it was, byte for byte, and
// the caller gets the system's own reason ("No space left on device").
//
// Only a regular file is ever replaced or written (a chain of links is
// followed to the file at its end, a loop of links is refused): a device, a
// pipe, a socket or a folder in its place is refused, and so is a file the
// user may not write, as writing into it would be.
//
// Unlike a buffered writer, nothing is held back in memory: every Write
// reaches the file system at once, so a full disk is seen whatever the size
// of the file.

#include "platform_export.h"

#include <QByteArray>
#include <QString>

#include <optional>

class ORBELLE_PLATFORM_EXPORT AtomicSave final {
public:
  explicit AtomicSave(const QString &path);
  ~AtomicSave(); // a save that was not committed leaves the old file alone
  AtomicSave(const AtomicSave &) = delete;
  AtomicSave &operator=(const AtomicSave &) = delete;

  // Creates the temporary file; false (with ErrorString) when it cannot.
  bool Open();
  // Appends bytes; false once anything has failed.
  bool Write(const QByteArray &bytes);
  // Syncs the new file and puts it in place of the old one.
  bool Commit();
  // Throws the new text away.
  void Cancel();
  QString ErrorString() const { return error_; }
  // The folder that refused the temporary file, when that is why Open
  // failed (the file itself may well be writable); "" otherwise.
  QString RefusingFolder() const { return refusingFolder_; }

  // The whole save in one call.
  static bool Save(const QString &path, const QByteArray &bytes, QString *error = nullptr);

  // Adds bytes at the end of a file (created when missing) in one write: on
  // any failure the file is cut back to its old length, and a file this call
  // created is removed again.
  static bool Append(const QString &path, const QByteArray &bytes, QString *error = nullptr);

  // Tests without the rights to mount a small file system: with a value set,
  // every save behaves as on a file system with that many bytes free.
  static void SetFreeSpaceForTesting(std::optional<qint64> bytes);

private:
  bool fail(int error);

  QString path_;         // the file as named (a link keeps being a link)
  QString target_;       // the file that is replaced
  int resolveError_ = 0; // why the links named lead to no file
  QByteArray temp_;
  int fd_ = -1;
  qint64 written_ = 0;
  QString error_;
  QString refusingFolder_;
};
