/*
 * Reads a chosen backup, tells whether it is the live settings file, and replaces a file by way of
 * a work copy. StagedFile::Open creates the copy beside the target, and Commit saves its contents
 * over the target, keeping the earlier file under a free name if asked. Until Commit the target is
 * not written, and an abandoned copy is removed by the destructor.
 */
#include "backupfiles.h"

#include "atomicsave.h"
#include "inihelper.h"
#include "regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <optional>

namespace setup {

namespace {

// The file as the settings reader would open it, as an absolute path with
// every link, "." and ".." resolved; for a file that is not there, its
// resolved folder and its name.
QString ResolvedPath(const QString &path) {
  const QString opened = IniHelper::OpenedFile(QFileInfo(path).absoluteFilePath());
  const QFileInfo info(opened);
  const QString canonical = info.canonicalFilePath();
  // canonicalFilePath is empty for a file that does not exist, so the folder is resolved instead.
  // If the folder is missing too, the plain absolute path is used.
  if (!canonical.isEmpty())
    return canonical;
  const QString folder = info.absoluteDir().canonicalPath();
  return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

// Compares device and inode, which two hard links share although their paths differ. If either
// file cannot be examined the answer is false.
bool SameFile(const QString &a, const QString &b) {
  struct stat sa {
  }, sb{};
  if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return false;
}

// exists() follows links and is false for a broken one; isSymLink still finds the name in use.
bool Taken(const QString &path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

std::optional<QByteArray> ReadAll(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  // readAll gives no sign of failure itself, so the error state is checked. An empty file gives
  // empty bytes, not nullopt.
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return std::nullopt;
  return bytes;
}

} // namespace

ChosenBackup ReadChosenBackup(const QString &path, qint64 limit) {
  return ReadRegularFile(IniHelper::OpenedFile(QFileInfo(path).absoluteFilePath()), limit);
}

bool IsLiveSettingsFile(const QString &chosen, const QString &live) {
  if (chosen.isEmpty() || live.isEmpty())
    return false;
  const QString a = ResolvedPath(chosen);
  const QString b = ResolvedPath(live);
  // A second name (a hard link) of the same file is the same file.
  return a == b || SameFile(a, b);
}

// For a.b.ini it tries a.b_2.ini, then a.b_3.ini. The name is only found free, not reserved.
QString KeptFileName(const QString &file) {
  const QFileInfo info(file);
  const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
  const QString stem = info.absoluteDir().filePath(info.completeBaseName());
  for (int n = 2;; ++n) {
    const QString candidate = stem + QStringLiteral("_%1").arg(n) + suffix;
    if (!Taken(candidate))
      return candidate;
  }
}

StagedFile::StagedFile(const QString &target, bool startFromTarget)
    : target_(target), startFromTarget_(startFromTarget) {}

StagedFile::~StagedFile() { Drop(); }

void StagedFile::Drop() {
  if (!work_.isEmpty())
    QFile::remove(work_);
  work_.clear();
}

// Opening again discards the previous work copy. A missing target starts empty, even with
// startFromTarget_ set.
bool StagedFile::Open() {
  Drop();
  const QFileInfo info(target_);
  QByteArray start;
  if (info.exists()) {
    // Only a file is ever replaced: a folder or a device in its place is not.
    if (!info.isFile())
      return false;
    if (startFromTarget_) {
      const auto bytes = ReadAll(target_);
      if (!bytes)
        return false;
      start = *bytes;
    }
  }
  QTemporaryFile work(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX.work"));
  // Otherwise the file would be deleted when this local object goes out of scope.
  work.setAutoRemove(false);
  if (!work.open())
    return false;
  // Recorded before writing, so Drop can remove a half-written file.
  work_ = work.fileName();
  const bool written = work.write(start) == start.size() && work.flush();
  work.close();
  if (!written) {
    Drop();
    return false;
  }
  return true;
}

// A failure keeps the work copy, so Commit can be called again. The reason stays empty when no
// save reported one.
bool StagedFile::Commit(bool keepEarlier, QString *kept, QString *reason) {
  QString why;
  const auto failed = [&] {
    if (reason)
      *reason = why;
    return false;
  };
  if (work_.isEmpty())
    return failed();
  const auto text = ReadAll(work_);
  if (!text)
    return failed();
  QString earlier;
  if (keepEarlier && QFileInfo(target_).isFile()) {
    const auto old = ReadAll(target_);
    earlier = KeptFileName(target_);
    // The earlier contents must be stored before the target is replaced; if that fails, the target
    // is left untouched.
    if (!old || !AtomicSave::Save(earlier, *old, &why))
      return failed();
  }
  if (!AtomicSave::Save(target_, *text, &why)) {
    // The target was not replaced, so the copy just made is not needed.
    if (!earlier.isEmpty())
      QFile::remove(earlier);
    return failed();
  }
  Drop();
  if (kept)
    *kept = earlier;
  return true;
}

} // namespace setup
