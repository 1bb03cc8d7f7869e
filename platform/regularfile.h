#pragma once
// Reading a file that someone named, within a bound: nothing but a regular
// file is ever opened for reading (a pipe would wait for a writer, a device
// could answer without end), and the bound holds whatever size the file
// reports or however it grows while it is read.

#include "platform_export.h"

#include <QByteArray>
#include <QString>

struct RegularFileRead {
  enum Result {
    Read,
    NotAFile,   // a folder, a pipe, a device or a socket
    TooLarge,   // more than the bound, whatever size the file reports
    Unreadable, // missing, or refused by the system
  };
  Result Outcome = Unreadable;
  QByteArray Bytes;
  qint64 Size = 0; // the size the file reports, once it was opened
  QString Reason;  // the system's reason when Unreadable
};

// Reads `path` when it is a regular file of at most `limit` bytes.
ORBELLE_PLATFORM_EXPORT RegularFileRead ReadRegularFile(const QString &path, qint64 limit);
