#include "regularfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFileRead ReadRegularFile(const QString &path, qint64 limit) {
  RegularFileRead out;
  const QByteArray name = QFile::encodeName(path);
  const auto unreadable = [&out] {
    out.Outcome = RegularFileRead::Unreadable;
    out.Reason = QString::fromLocal8Bit(std::strerror(errno));
    out.Bytes.clear();
    return out;
  };
  struct stat st {};
  if (::stat(name.constData(), &st) != 0)
    return unreadable();
  if (!S_ISREG(st.st_mode)) {
    out.Outcome = RegularFileRead::NotAFile;
    return out;
  }
  // Whatever was named may have been swapped since the look: the open must
  // not wait on a pipe, and what was opened is looked at again.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return unreadable();
  const auto closed = [fd](RegularFileRead result) {
    ::close(fd);
    return result;
  };
  if (::fstat(fd, &st) != 0)
    return closed(unreadable());
  if (!S_ISREG(st.st_mode)) {
    out.Outcome = RegularFileRead::NotAFile;
    return closed(out);
  }
  out.Size = st.st_size;
  if (st.st_size > limit) {
    out.Outcome = RegularFileRead::TooLarge;
    return closed(out);
  }
  // The size may not be what the file holds: one byte read beyond the bound
  // tells a file that is too large.
  out.Bytes.resize(static_cast<qsizetype>(limit) + 1);
  qint64 got = 0;
  while (got < limit + 1) {
    const ssize_t n = ::read(fd, out.Bytes.data() + got, static_cast<size_t>(limit + 1 - got));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return closed(unreadable());
    if (n == 0)
      break;
    got += n;
  }
  if (got > limit) {
    out.Outcome = RegularFileRead::TooLarge;
    out.Bytes.clear();
    return closed(out);
  }
  out.Bytes.resize(static_cast<qsizetype>(got));
  out.Outcome = RegularFileRead::Read;
  return closed(out);
}
