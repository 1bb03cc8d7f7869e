#pragma once
// How long the parsed settings files that every IniHelper shares are
// trusted, and what identifies their texts.
//
// A read compares its file with the disk (size, modification time, inode),
// except inside an IniBatch: there the first read of each file does, and
// the others trust that comparison and what the program itself wrote since.
// Operations that read settings thousands of times (opening a sequence,
// validating it) hold a batch for as long as they run; a file edited by
// another program meanwhile is seen by the next operation. A write always
// starts from the file as it is on disk.

#include "platform_export.h"

#include <QByteArray>
#include <QString>

#include <memory>

class ORBELLE_PLATFORM_EXPORT IniBatch {
public:
  IniBatch();
  ~IniBatch();
  IniBatch(const IniBatch &) = delete;
  IniBatch &operator=(const IniBatch &) = delete;
};

// While one lives, the program's writes of `file` change what reads of it
// see and leave the disk as it was: for a scratch copy that nothing outside
// the program reads and that is written thousands of times (validation's
// walk of a run writes what the run would). The reads see the disk again
// once the last keeper of the file ends.
class ORBELLE_PLATFORM_EXPORT IniKeptInMemory {
public:
  explicit IniKeptInMemory(const QString &file);
  ~IniKeptInMemory();
  IniKeptInMemory(const IniKeptInMemory &) = delete;
  IniKeptInMemory &operator=(const IniKeptInMemory &) = delete;

  // The file's text as reads see it now, to be put back later: a walk that
  // knows where a stretch of the run ends goes on from there.
  class Text {
  private:
    friend class IniKeptInMemory;
    std::shared_ptr<const void> parsed_;
  };
  Text Save() const;
  void Restore(const Text &text) const;

private:
  QString path_;
};

// Identifies the file's current text: two texts read the same, the ids are
// equal. Empty for a file that is not there. What is computed from a
// settings file's text is kept under this id.
ORBELLE_PLATFORM_EXPORT QByteArray IniTextId(const QString &file);

// Counts the program's own writes of settings files (and
// IniHelper::ClearCache): what was computed from settings may be kept while
// the count stays the same and no other program edits the files.
ORBELLE_PLATFORM_EXPORT quint64 IniWriteCount();

// Inside a batch, a number that stays the same for as long as every settings
// file's text, as reads see it, stays the same: what was computed from the
// texts (their ids included) holds while it does. 0 outside a batch, where
// every read compares its file with the disk.
ORBELLE_PLATFORM_EXPORT quint64 IniTrustedGeneration();
