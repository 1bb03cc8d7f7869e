/*
 * Mounts a tmpfs of limited size inside the test's data folder and fills or empties it through one
 * hidden file. path_ is set after the mount has succeeded, and the destructor, Fill() and Free()
 * do nothing while it is empty.
 */
#include "smallfilesystem.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace testsupport {

SmallFileSystem::SmallFileSystem(qint64 bytes) {
  if (::geteuid() != 0) {
    reason_ = QStringLiteral("mounting a small file system needs root");
    return;
  }
  const QString folder = DataDir() + QStringLiteral("/small");
  QDir().mkpath(folder);
  QProcess mount;
  mount.start(QStringLiteral("mount"), {"-t", "tmpfs", "-o", QStringLiteral("size=%1").arg(bytes), "tmpfs", folder});
  if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
    reason_ = QStringLiteral("a tmpfs could not be mounted here: %1")
                  .arg(QString::fromLocal8Bit(mount.readAllStandardError()).trimmed() + mount.errorString());
    return;
  }
  path_ = folder;
}

SmallFileSystem::~SmallFileSystem() {
  if (path_.isEmpty())
    return;
  // The lazy unmount detaches the folder even while a file in it is still open.
  QProcess::execute(QStringLiteral("umount"), {"-l", path_});
}

void SmallFileSystem::Fill() {
  if (path_.isEmpty())
    return;
  QFile filler(path_ + QStringLiteral("/.filler"));
  if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
    return;
  const QByteArray block(4096, '\0');
  // Whole blocks take the bulk, single bytes the rest. The file is unbuffered, so a full disk
  // shows in the result of write() itself.
  while (filler.write(block) > 0) {
  }
  const QByteArray byte(1, '\0');
  while (filler.write(byte) > 0) {
  }
}

void SmallFileSystem::Free() {
  if (!path_.isEmpty())
    QFile::remove(path_ + QStringLiteral("/.filler"));
}

} // namespace testsupport
