#include "atomicsave.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes a save may still write in tests; negative when no limit is set.
std::atomic<qint64> freeSpaceForTesting{-1};

QString reasonText(int error) { return qt_error_string(error); }

const QString kNotRegular = QStringLiteral("Not a regular file");

// Writes all of `bytes` to `fd`, counting against the test limit from
// `written`; the errno of a failure, or 0.
int writeAll(int fd, const QByteArray &bytes, qint64 &written) {
  const char *data = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0) {
    qint64 chunk = left;
    const qint64 limit = freeSpaceForTesting.load();
    if (limit >= 0) {
      if (written >= limit)
        return ENOSPC;
      chunk = std::min(chunk, limit - written);
    }
    const ssize_t n = ::write(fd, data, static_cast<size_t>(chunk));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    if (n == 0)
      return EIO;
    data += n;
    left -= n;
    written += n;
  }
  return 0;
}

} // namespace

namespace {

// Links followed before a chain counts as a loop, as the system counts them.
constexpr int kMostLinks = 40;

// The file at the end of the chain of links that starts at `path` (the path
// itself when it is no link), or the errno of why there is none: a loop, or
// a link that cannot be read. A link to a file not yet there gives that
// file, so the save creates it where the link points.
int FinalFile(const QString &path, QString &final) {
  QByteArray name = QFile::encodeName(path);
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      final = QFile::decodeName(name);
      return 0;
    }
    QByteArray target(st.st_size > 0 ? st.st_size + 1 : 4096, '\0');
    const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
    if (n < 0)
      return errno;
    target.truncate(n);
    // A relative link is relative to the folder that holds it.
    if (!target.startsWith('/')) {
      const qsizetype slash = name.lastIndexOf('/');
      target = (slash < 0 ? QByteArray() : name.left(slash + 1)) + target;
    }
    name = target;
  }
  return ELOOP;
}

} // namespace

AtomicSave::AtomicSave(const QString &path) : path_(path), target_(path) {
  // Saving through links replaces the file at the end of the chain, never a
  // link on the way.
  if (!path.isEmpty())
    resolveError_ = FinalFile(path, target_);
}

AtomicSave::~AtomicSave() { Cancel(); }

bool AtomicSave::fail(int error) {
  if (error_.isEmpty())
    error_ = reasonText(error);
  Cancel();
  return false;
}

bool AtomicSave::Open() {
  if (fd_ >= 0 || !error_.isEmpty())
    return false;
  if (resolveError_)
    return fail(resolveError_);
  if (target_.isEmpty())
    return fail(ENOENT);
  const QByteArray target = QFile::encodeName(target_);
  struct stat existing {};
  if (::stat(target.constData(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode))
      return fail(EISDIR);
    if (!S_ISREG(existing.st_mode)) {
      error_ = kNotRegular;
      return false;
    }
    // The rename would replace a file whatever its own permission says: a
    // file the user may not write is refused as writing it would be.
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
      return fail(errno);
  }
  const QFileInfo info(target_);
  const QByteArray folder = QFile::encodeName(info.absolutePath());
  const QByteArray name = QFile::encodeName(info.fileName());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = folder + "/." + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
    // 0666 less the user's mask, as any new file gets.
    fd_ = ::open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0)
      break;
    if (errno != EEXIST) {
      const int error = errno;
      temp_.clear();
      refusingFolder_ = info.absolutePath();
      return fail(error);
    }
  }
  if (fd_ < 0) {
    temp_.clear();
    return fail(EEXIST);
  }
  // The new file keeps the old one's permissions.
  struct stat old {};
  if (::stat(QFile::encodeName(target_).constData(), &old) == 0)
    ::fchmod(fd_, old.st_mode & 07777);
  written_ = 0;
  return true;
}

bool AtomicSave::Write(const QByteArray &bytes) {
  if (fd_ < 0)
    return error_.isEmpty() ? fail(EBADF) : false;
  if (const int error = writeAll(fd_, bytes, written_))
    return fail(error);
  return true;
}

bool AtomicSave::Commit() {
  if (fd_ < 0)
    return error_.isEmpty() ? fail(EBADF) : false;
  // Space that a file system only finds short at the sync is a failure too.
  if (::fsync(fd_) != 0)
    return fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0)
    return fail(errno);
  if (::rename(temp_.constData(), QFile::encodeName(target_).constData()) != 0)
    return fail(errno);
  temp_.clear();
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(QFile::encodeName(QFileInfo(target_).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void AtomicSave::Cancel() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.isEmpty()) {
    ::unlink(temp_.constData());
    temp_.clear();
  }
}

bool AtomicSave::Save(const QString &path, const QByteArray &bytes, QString *error) {
  AtomicSave save(path);
  const bool saved = save.Open() && save.Write(bytes) && save.Commit();
  if (!saved && error)
    *error = save.ErrorString();
  return saved;
}

bool AtomicSave::Append(const QString &path, const QByteArray &bytes, QString *error) {
  const auto failed = [error](const QString &reason) {
    if (error)
      *error = reason;
    return false;
  };
  const QByteArray name = QFile::encodeName(path);
  if (name.isEmpty())
    return failed(reasonText(ENOENT));
  // Opened without waiting, so a pipe without a reader is refused rather
  // than waited for.
  constexpr int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC;
  bool created = false;
  int fd = ::open(name.constData(), flags);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(name.constData(), flags | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
  }
  if (fd < 0)
    return failed(reasonText(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int reason = errno;
    ::close(fd);
    return failed(S_ISDIR(st.st_mode) ? reasonText(EISDIR) : st.st_mode ? kNotRegular : reasonText(reason));
  }
  qint64 written = 0;
  int reason = writeAll(fd, bytes, written);
  if (!reason && ::fsync(fd) != 0)
    reason = errno;
  if (reason) {
    if (created)
      ::unlink(name.constData());
    else if (::ftruncate(fd, st.st_size) != 0)
      qWarning("Could not cut %s back to its old length", name.constData());
    ::close(fd);
    return failed(reasonText(reason));
  }
  if (::close(fd) != 0)
    return failed(reasonText(errno));
  return true;
}

void AtomicSave::SetFreeSpaceForTesting(std::optional<qint64> bytes) { freeSpaceForTesting = bytes.value_or(-1); }
