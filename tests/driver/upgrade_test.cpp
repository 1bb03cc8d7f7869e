// Bringing Pellion.ini up to the driver's version from the template
// "Pellion.new", with a dated backup of a replaced file.

#include "drivertesthelpers.h"

#include "inifileupgrade.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace drivertest;

namespace {

// Runs UpgradeIniFile on a data folder prepared with an old Pellion.ini, a template, both or
// neither, then looks at three results: the file's contents, the .bak files beside it and the
// message shown to the operator. The outcome turns on comparing the stored version text with the
// version passed in; a difference leads to a backup first and a replacement after it. In the cases
// that complete, the file ends with the passed version, whatever the template holds. The last test
// makes the backup fail and expects the old file untouched.
const QString kVersion = QStringLiteral("1.2.0.1");
const QString kTitle = QStringLiteral("Orbelle Configuration");

QStringList Backups() {
  return QDir(testsupport::DataDir()).entryList({QStringLiteral("*.bak")}, QDir::Files, QDir::Name);
}

// An absent key reads as "<missing>", so a file without a version can't pass for an upgraded one.
QString Version() { return GetIni(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber")); }

// A null version leaves the fixture's own number in place, while an empty one is written as an
// empty value. QStringLiteral("") is empty but not null, so it takes the second way.
void InstallOldFile(const QString &version) {
  testsupport::CopyFixture(QStringLiteral("driver/Pellion-old.ini"), QStringLiteral("Pellion.ini"));
  if (!version.isNull())
    SetIni(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber"), version);
}

TEST(UpgradeIniFile, MissingFileIsInstalledFromTheTemplate) {
  testsupport::CopyFixture(QStringLiteral("driver/Pellion.new"));
  pellion::UpgradeIniFile(QStringLiteral("Pellion"), kVersion);

  EXPECT_EQ(GetIni(QStringLiteral("Template"), QStringLiteral("Marker")), QStringLiteral("new"));
  EXPECT_EQ(Version(), kVersion); // not the template's own number
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
  EXPECT_TRUE(Backups().isEmpty());
}

TEST(UpgradeIniFile, MissingFileAndTemplateLeaveOnlyTheVersion) {
  pellion::UpgradeIniFile(QStringLiteral("Pellion"), kVersion);

  EXPECT_EQ(Version(), kVersion);
  // One key in the section shows that the file was made just to hold the version.
  EXPECT_EQ(IniHelper().SectionKeys(QStringLiteral("Modules"), DataFile(QStringLiteral("Pellion.ini"))),
            QStringList{QStringLiteral("ModuleVersionNumber")});
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
}

TEST(UpgradeIniFile, SameVersionChangesNothing) {
  // Blanks around the stored number don't count as a difference, so the second pass must not
  // replace the file either.
  for (const QString &stored : {kVersion, QStringLiteral(" 1.2.0.1 ")}) {
    SCOPED_TRACE(stored.toStdString());
    testsupport::CopyFixture(QStringLiteral("driver/Pellion.new"));
    InstallOldFile(stored);
    pellion::UpgradeIniFile(QStringLiteral("Pellion"), kVersion);

    // The old fixture has no marker, so finding one would mean that the template had been copied
    // over it.
    EXPECT_EQ(GetIni(QStringLiteral("Template"), QStringLiteral("Marker")), QStringLiteral("<missing>"));
    EXPECT_EQ(Version(), kVersion);
    EXPECT_TRUE(Backups().isEmpty());
    EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
  }
}

TEST(UpgradeIniFile, OtherVersionIsBackedUpAndReplaced) {
  // Older and newer numbers are treated alike: only equal text keeps the file.
  for (const QString &stored : {QStringLiteral("1.1.9.1"), QStringLiteral("1.3.0.1"), QStringLiteral("")}) {
    SCOPED_TRACE(stored.toStdString());
    // Each pass starts with an empty folder. A backup left by the pass before would raise the
    // count to 2, and within the same minute the new one would get a "_2" ending that the pattern
    // below refuses.
    QDir(testsupport::DataDir()).removeRecursively();
    QDir().mkpath(testsupport::DataDir());
    testsupport::Dialogs().Clear();
    testsupport::CopyFixture(QStringLiteral("driver/Pellion.new"));
    InstallOldFile(stored);
    // Read after the stored version has been put in, so the backup can be compared byte for byte.
    const QByteArray old = testsupport::ReadFile(DataFile(QStringLiteral("Pellion.ini")));

    pellion::UpgradeIniFile(QStringLiteral("Pellion"), kVersion);

    const QStringList backups = Backups();
    ASSERT_EQ(backups.size(), 1);
    // Eight digits of date and four of time, as in Pellion_20240305_1403.bak, with no counter
    // behind them.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Pellion_\\d{8}_\\d{4}\\.bak$")).match(backups[0]).hasMatch())
        << backups[0].toStdString();
    EXPECT_EQ(testsupport::ReadFile(DataFile(backups[0])), old);
    EXPECT_EQ(GetIni(QStringLiteral("Template"), QStringLiteral("Marker")), QStringLiteral("new"));
    // The operator's own plate entry survives in the backup alone, which is what the message below
    // tells him.
    EXPECT_EQ(GetIni(QStringLiteral("PlateType"), QStringLiteral("Item1")), QStringLiteral("<missing>"));
    EXPECT_EQ(Version(), kVersion);

    const auto &questions = testsupport::Dialogs().Questions();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].title, kTitle);
    EXPECT_EQ(questions[0].style, 64);
    // The text is built with the name found on disk, so the message must name the backup that
    // really exists.
    EXPECT_EQ(questions[0].prompt,
              QStringLiteral("The previous configuration settings file 'Pellion.ini' has been renamed to '") +
                  backups[0] +
                  QStringLiteral("'.\r\n\r\nAny changes that you may have made to the original file, eg new labware "
                                 "entries, have not been copied to the new configuration file.\r\n\r\nPlease contact "
                                 "your Pellion supplier should you wish to use some of the previous configuration "
                                 "values."));
  }
}

// Without a template the backup is still made and announced, but the old contents stay in use and
// only the version number moves on.
TEST(UpgradeIniFile, MissingTemplateKeepsTheOldFileWithTheNewVersion) {
  InstallOldFile(QStringLiteral("1.1.0.1"));
  pellion::UpgradeIniFile(QStringLiteral("Pellion"), kVersion);

  EXPECT_EQ(Backups().size(), 1);
  EXPECT_EQ(GetIni(QStringLiteral("PlateType"), QStringLiteral("Item1")), QStringLiteral("\"My own plate\",96,8,12"));
  EXPECT_EQ(Version(), kVersion);
  EXPECT_EQ(testsupport::Dialogs().Questions().size(), 1);
}

TEST(UpgradeIniFile, SecondUpgradeInTheSameMinuteKeepsTheFirstBackup) {
  testsupport::CopyFixture(QStringLiteral("driver/Pellion.new"));
  InstallOldFile(QStringLiteral("1.0.0.1"));
  const QByteArray first = testsupport::ReadFile(DataFile(QStringLiteral("Pellion.ini")));
  pellion::UpgradeIniFile(QStringLiteral("Pellion"), kVersion);
  const QByteArray second = testsupport::ReadFile(DataFile(QStringLiteral("Pellion.ini")));
  pellion::UpgradeIniFile(QStringLiteral("Pellion"), QStringLiteral("1.4.0.1"));

  const QStringList backups = Backups();
  ASSERT_EQ(backups.size(), 2);
  // Contents are compared without regard to names or order, so the test also holds when the clock
  // passes to the next minute between the two upgrades.
  QList<QByteArray> contents;
  for (const QString &b : backups)
    contents << testsupport::ReadFile(DataFile(b));
  EXPECT_TRUE(contents.contains(first));
  EXPECT_TRUE(contents.contains(second));
}

TEST(UpgradeIniFile, BackupNamesWithinOneMinute) {
  // The seconds are dropped: 14:03:59 gives 1403. A taken name gets a counter that starts at 2,
  // then 3, so an existing backup isn't overwritten.
  const QDateTime when(QDate(2024, 3, 5), QTime(14, 3, 59));
  const QString folder = testsupport::DataDir();
  EXPECT_EQ(pellion::BackupFileName(folder, QStringLiteral("Pellion"), when),
            QStringLiteral("Pellion_20240305_1403.bak"));
  testsupport::WriteFile(folder + QStringLiteral("/Pellion_20240305_1403.bak"), "a");
  EXPECT_EQ(pellion::BackupFileName(folder, QStringLiteral("Pellion"), when),
            QStringLiteral("Pellion_20240305_1403_2.bak"));
  testsupport::WriteFile(folder + QStringLiteral("/Pellion_20240305_1403_2.bak"), "b");
  EXPECT_EQ(pellion::BackupFileName(folder, QStringLiteral("Pellion"), when),
            QStringLiteral("Pellion_20240305_1403_3.bak"));
}

// A file that cannot be read cannot be backed up: it must stay in place. The
// check runs in a child process without the rights to read it (root reads
// everything, so the child gives those up first).
TEST(UpgradeIniFileDeathTest, FileThatCannotBeBackedUpIsNotReplaced) {
  // The fast style forks the child at the EXPECT_EXIT below, with the files as prepared here. The
  // threadsafe style would run the test again from its start in a new process.
  GTEST_FLAG_SET(death_test_style, "fast");
  testsupport::CopyFixture(QStringLiteral("driver/Pellion.new"));
  InstallOldFile(QStringLiteral("1.0.0.1"));
  const QString ini = DataFile(QStringLiteral("Pellion.ini"));
  const QByteArray old = testsupport::ReadFile(ini);
  QFile::setPermissions(ini, {});
  // The child may run as another user, so template and folder are opened to others. The unreadable
  // Pellion.ini is then the one thing that can stop the upgrade.
  QFile::setPermissions(DataFile(QStringLiteral("Pellion.new")),
                        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  QFile::setPermissions(testsupport::DataDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                    QFileDevice::WriteOther | QFileDevice::ExeOther);
  // Cleared before the fork, so that the child does not inherit text read while the file was still
  // readable.
  IniHelper::ClearCache();

  // The child's memory is its own, so its verdict comes back as an exit code: 0 for the right
  // message, 1 for a wrong or absent one, 3 when the rights could not be given up. The group is
  // changed before the user, since after setuid the right to change it is gone. std::_Exit skips
  // the clean-up of objects that the parent still uses.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
          std::_Exit(3);
        pellion::UpgradeIniFile(QStringLiteral("Pellion"), kVersion);
        const auto &q = testsupport::Dialogs().Questions();
        const bool told = q.size() == 1 && q[0].title == kTitle &&
                          q[0].prompt == pellion::BackupFailedMessage(QStringLiteral("Pellion"));
        std::_Exit(told ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");

  // The parent needs not be root either, so it takes back the right to read before comparing.
  QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(testsupport::ReadFile(ini), old);
  EXPECT_TRUE(Backups().isEmpty());
}

} // namespace
