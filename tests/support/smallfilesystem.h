#pragma once
// A file system with little room, for tests of what a full disk does.

#include <QString>
#include <QtGlobal>

namespace testsupport {

// A file system with `bytes` of room (a tmpfs), mounted on a fresh folder
// for the life of the object. Mounting needs root: where it cannot be done,
// Path() is empty and Reason() says why, so the test can skip.
class SmallFileSystem final {
public:
  explicit SmallFileSystem(qint64 bytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem &) = delete;
  SmallFileSystem &operator=(const SmallFileSystem &) = delete;
  QString Path() const { return path_; }
  QString Reason() const { return reason_; }
  // Takes up every byte still free, so the next write finds the disk full.
  void Fill();
  // Gives the room back.
  void Free();

private:
  QString path_;
  QString reason_;
};

} // namespace testsupport
