// A save that fails keeps the old file byte for byte and tells the system's
// reason, whatever the size of the new text; one that succeeds replaces the
// file and keeps what the old one was (its permissions, a link).
#include "atomicsave.h"
#include "inihelper.h"
#include "smallfilesystem.h"
#include "testsupport.h"
#include "unprivileged.h"
#include "writefailures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::AsUnprivilegedUser;
using testsupport::DataDir;
using testsupport::ReadFile;
using testsupport::WriteFile;

const QString kNoSpace = QStringLiteral("No space left on device");

// A full disk, either a real one (a small tmpfs filled up) or the save's
// own limit for tests that cannot mount one.
class FullDisk {
public:
  explicit FullDisk(bool real) : real_(real) {
    if (real_) {
      fs_ = std::make_unique<testsupport::SmallFileSystem>(256 * 1024);
      folder_ = fs_->Path();
    } else {
      folder_ = DataDir();
    }
  }
  ~FullDisk() { AtomicSave::SetFreeSpaceForTesting(std::nullopt); }
  QString SkipReason() const { return real_ && folder_.isEmpty() ? fs_->Reason() : QString(); }
  QString Folder() const { return folder_; }
  void Fill() {
    if (real_)
      fs_->Fill();
    else
      AtomicSave::SetFreeSpaceForTesting(10);
  }
  void Free() {
    if (real_)
      fs_->Free();
    else
      AtomicSave::SetFreeSpaceForTesting(std::nullopt);
  }
  // The files a user sees in the folder, hidden ones too, less the filler.
  QStringList Files() const {
    QStringList files = QDir(folder_).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral(".filler"));
    return files;
  }

private:
  bool real_;
  std::unique_ptr<testsupport::SmallFileSystem> fs_;
  QString folder_;
};

// Sizes on both sides of the buffer a buffered writer keeps in memory.
const qsizetype kSizes[] = {100, 200 * 1024};

TEST(AtomicSave, AFullDiskKeepsTheOldFileAndTellsWhy) {
  for (const bool real : {false, true}) {
    FullDisk disk(real);
    if (!disk.SkipReason().isEmpty()) {
      std::printf("real full disk left out: %s\n", qPrintable(disk.SkipReason()));
      continue;
    }
    const QString path = disk.Folder() + "/data.txt";
    const QByteArray old = "the old text\n";
    WriteFile(path, old);
    disk.Fill();
    for (const qsizetype size : kSizes) {
      QString error;
      EXPECT_FALSE(AtomicSave::Save(path, QByteArray(size, 'n'), &error)) << real << ' ' << size;
      EXPECT_EQ(error, kNoSpace) << real << ' ' << size;
      EXPECT_EQ(ReadFile(path), old) << real << ' ' << size;
      EXPECT_EQ(disk.Files(), QStringList{"data.txt"}) << real << ' ' << size;
    }
    // An append that does not fit is cut back to the old length, and a new
    // file is not left behind. (A few bytes would still fit into the
    // file's last block of a real file system.)
    QString error;
    EXPECT_FALSE(AtomicSave::Append(path, QByteArray(200 * 1024, 'a'), &error)) << real;
    EXPECT_EQ(error, kNoSpace) << real;
    EXPECT_EQ(ReadFile(path), old) << real;
    EXPECT_FALSE(AtomicSave::Append(disk.Folder() + "/new.txt", QByteArray(200 * 1024, 'a'))) << real;
    EXPECT_EQ(disk.Files(), QStringList{"data.txt"}) << real;
    disk.Free();
    EXPECT_TRUE(AtomicSave::Save(path, "new\n"));
    EXPECT_EQ(ReadFile(path), "new\n");
    EXPECT_TRUE(AtomicSave::Append(path, "more\n"));
    EXPECT_EQ(ReadFile(path), "new\nmore\n");
  }
}

TEST(AtomicSave, ReplacesTheFileAndKeepsItsPermissionsAndLink) {
  const QString path = WriteFile(DataDir() + "/kept.txt", "old");
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
  const QFile::Permissions permissions = QFile::permissions(path);
  const QString link = DataDir() + "/link.txt";
  ASSERT_TRUE(QFile::link(path, link));

  QString error;
  ASSERT_TRUE(AtomicSave::Save(link, "new text", &error)) << error.toStdString();
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(ReadFile(path), "new text");
  EXPECT_EQ(QFile::permissions(path), permissions);
  EXPECT_EQ(QDir(DataDir()).entryList(QDir::Files | QDir::Hidden), (QStringList{"kept.txt", "link.txt"}));

  // A save given up part way leaves the file and no temporary behind.
  {
    AtomicSave save(path);
    ASSERT_TRUE(save.Open());
    ASSERT_TRUE(save.Write("half"));
  }
  EXPECT_EQ(ReadFile(path), "new text");
  EXPECT_EQ(QDir(DataDir()).entryList(QDir::Files | QDir::Hidden), (QStringList{"kept.txt", "link.txt"}));

  EXPECT_FALSE(AtomicSave::Save(DataDir() + "/no such folder/x.txt", "x", &error));
  EXPECT_EQ(error, "No such file or directory");
}

// Only regular files are written: a device, a pipe or a folder in the
// file's place is refused and left as it was; a link is followed.
TEST(AtomicSave, WritesOnlyRegularFiles) {
  const QString fifo = DataDir() + "/pipe";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const struct {
    const char *name;
    QString path;
    const char *reason;
  } rows[] = {
      {"a device", "/dev/null", "Not a regular file"},
      {"a pipe", fifo, nullptr},
      {"a folder", DataDir(), "Is a directory"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    for (const bool append : {false, true}) {
      QString error;
      EXPECT_FALSE(append ? AtomicSave::Append(row.path, "x", &error) : AtomicSave::Save(row.path, "x", &error));
      EXPECT_FALSE(error.isEmpty());
      if (row.reason && !append)
        EXPECT_EQ(error, row.reason);
    }
  }
  EXPECT_FALSE(QFileInfo("/dev/null").isFile());
  EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
  EXPECT_EQ(QDir(DataDir()).entryList(QDir::Files | QDir::Hidden), QStringList{});

  const QString file = WriteFile(DataDir() + "/target.txt", "a");
  const QString link = DataDir() + "/link.txt";
  ASSERT_TRUE(QFile::link(file, link));
  EXPECT_TRUE(AtomicSave::Append(link, "b"));
  EXPECT_EQ(ReadFile(file), "ab");
  EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// A settings write on a full disk: the file and the values read from it stay,
// the failure is told once, and a later write succeeds.
TEST(AtomicSave, ASettingsWriteOnAFullDiskIsToldOnceAndLosesNothing) {
  for (const bool real : {false, true}) {
    FullDisk disk(real);
    if (!disk.SkipReason().isEmpty()) {
      std::printf("real full disk left out: %s\n", qPrintable(disk.SkipReason()));
      continue;
    }
    QStringList told;
    writefailures::SetReporter([&told](const QString &message) { told.append(message); });
    const QString path = disk.Folder() + "/Pellion.ini";
    const QByteArray old = "[DeviceType]\r\nInstalled=2\r\n";
    WriteFile(path, old);
    IniHelper::ClearCache();
    IniHelper ini;
    ASSERT_EQ(ini.ReadValue("DeviceType", "Installed", path, "?"), "2");

    disk.Fill();
    EXPECT_FALSE(ini.WriteValue("DeviceType", "Installed", path, "0"));
    EXPECT_FALSE(ini.WriteValue("CageType", "Installed", path, QString(100 * 1024, 'c')));
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(ini.ReadValue("DeviceType", "Installed", path, "?"), "2");
    EXPECT_EQ(ini.ReadValue("CageType", "Installed", path, "?"), "?");
    ASSERT_EQ(told.size(), 1) << real;
    EXPECT_TRUE(told[0].contains("Pellion.ini")) << told[0].toStdString();
    EXPECT_TRUE(told[0].endsWith(kNoSpace)) << told[0].toStdString();

    disk.Free();
    EXPECT_TRUE(ini.WriteValue("DeviceType", "Installed", path, "3"));
    EXPECT_EQ(ReadFile(path), "[DeviceType]\r\nInstalled=3\r\n");
    // Failing again after a success is news again.
    disk.Fill();
    EXPECT_FALSE(ini.WriteValue("DeviceType", "Installed", path, "4"));
    EXPECT_EQ(told.size(), 2) << real;
    writefailures::SetReporter(nullptr);
  }
}

// A file the user may not write, in a folder the user may write: every save
// onto it (a plain save, a settings write, an append) fails with the
// system's reason and the file keeps its bytes. Renaming a new file over it
// would otherwise replace it in spite of its permission.
TEST(AtomicSave, AFileTheUserMayNotWriteIsNotReplaced) {
  // The folder is open to everyone (no sticky bit, which would refuse the
  // rename on its own); the file is readable only.
  ASSERT_TRUE(QFile::setPermissions(DataDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                   QFile::ExeGroup));
  const QString folder = DataDir() + "/shared";
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
  const QByteArray old = "[DeviceType]\r\nInstalled=2\r\n";
  const QString path = WriteFile(folder + "/Pellion.ini", old);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);

  enum : int { Refused = 0, Unreachable = 77, Saved = 1, OtherReason = 2 };
  QString why;
  const auto code = AsUnprivilegedUser(
      [&]() -> int {
        if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
          return Unreachable;
        QString error;
        if (AtomicSave::Save(path, "new", &error))
          return Saved;
        if (error != QStringLiteral("Permission denied"))
          return OtherReason;
        IniHelper::ClearCache();
        if (IniHelper().WriteValue("DeviceType", "Installed", path, "3"))
          return Saved;
        if (AtomicSave::Append(path, "more", &error))
          return Saved;
        return error == QStringLiteral("Permission denied") ? Refused : OtherReason;
      },
      why);
  if (!code)
    GTEST_SKIP() << why.toStdString();
  if (*code == Unreachable)
    GTEST_SKIP() << "the test folder cannot be reached by the user nobody";
  EXPECT_EQ(*code, Refused);
  EXPECT_EQ(ReadFile(path), old);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Pellion.ini"});
}

// A save through a chain of links writes the file at its end and leaves
// every link a link; a chain that runs in a loop is refused.
TEST(AtomicSave, FollowsEveryLinkToTheFinalFile) {
  const QString folder = DataDir();
  const QString file = WriteFile(folder + "/files/final.txt", "old");
  // An absolute link to the file, and a relative one to that link.
  ASSERT_TRUE(QFile::link(file, folder + "/files/middle.txt"));
  ASSERT_EQ(::symlink("files/middle.txt", QFile::encodeName(folder + "/first.txt").constData()), 0);
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "save");
    QString error;
    EXPECT_TRUE(append ? AtomicSave::Append(folder + "/first.txt", "+", &error)
                       : AtomicSave::Save(folder + "/first.txt", "new text", &error))
        << error.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/first.txt").isSymLink());
    EXPECT_TRUE(QFileInfo(folder + "/files/middle.txt").isSymLink());
  }
  EXPECT_EQ(ReadFile(file), "new text+");
  EXPECT_EQ(QDir(folder + "/files").entryList(QDir::Files | QDir::Hidden), (QStringList{"final.txt", "middle.txt"}));

  // A link to a file not yet there creates it where the chain ends.
  ASSERT_EQ(::symlink("files/new.txt", QFile::encodeName(folder + "/ahead.txt").constData()), 0);
  EXPECT_TRUE(AtomicSave::Save(folder + "/ahead.txt", "made"));
  EXPECT_EQ(ReadFile(folder + "/files/new.txt"), "made");
  EXPECT_TRUE(QFileInfo(folder + "/ahead.txt").isSymLink());

  ASSERT_EQ(::symlink("loop-b", QFile::encodeName(folder + "/loop-a").constData()), 0);
  ASSERT_EQ(::symlink("loop-a", QFile::encodeName(folder + "/loop-b").constData()), 0);
  for (const bool append : {false, true}) {
    QString error;
    EXPECT_FALSE(append ? AtomicSave::Append(folder + "/loop-a", "x", &error)
                        : AtomicSave::Save(folder + "/loop-a", "x", &error));
    EXPECT_EQ(error, "Too many levels of symbolic links");
  }
  EXPECT_TRUE(QFileInfo(folder + "/loop-a").isSymLink());
  EXPECT_TRUE(QFileInfo(folder + "/loop-b").isSymLink());
}

} // namespace
