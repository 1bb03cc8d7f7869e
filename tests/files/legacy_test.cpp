// Sequence files of the older, non-XML format.
#include "fakeplugins.h"
#include "filetestutil.h"
#include "passwordcodec.h"
#include "testsupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace filetest;
using testsupport::CopyFixture;

// Each test builds one of these to get a document already read from a fixture. The result is kept
// in `ok` because gtest's ASSERT macros return from the function they stand in and cannot be used
// in a constructor, so each test asserts it before looking at the records.
struct OpenedLegacyFile {
  TestPlugins plugins;
  CmdFields doc;
  bool ok = false;
  explicit OpenedLegacyFile(const char *fixture) {
    // The roots go in before the read, so that the file's main sequence meets a record already
    // held under MAINSEQUENCE.1.
    AddRoots(doc, plugins);
    const QString path = CopyFixture(QStringLiteral("files/") + QString::fromLatin1(fixture));
    // ReadFile is given no path and takes it from FileInfo, so the target is set first. Only the
    // file name is passed on, as SetTarget supplies the data folder, where the copy must therefore
    // lie.
    SetTarget(doc, QFileInfo(path).fileName());
    ok = doc.ReadFile(&plugins.templates);
  }
};

TEST(LegacySequenceFile, ReadsTheHeaderAndTheRecords) {
  OpenedLegacyFile f("legacy.obs");
  ASSERT_TRUE(f.ok) << f.doc.LastError().toStdString();

  const ::FileInfo &info = f.doc.FileInfo();
  EXPECT_EQ(info.Description, "Legacy plate");
  EXPECT_EQ(info.LastRunDate, "05-Mar-2004");
  EXPECT_EQ(info.LastRunDuration, "00:01:02");
  EXPECT_EQ(info.EditLock, 1);
  EXPECT_EQ(info.RunLock, 0);
  // A password stored by another program is kept as it was stored.
  EXPECT_TRUE(info.Password.Verify("SECRET"));
  EXPECT_FALSE(info.Password.Verify("SECRE"));

  // Two roots plus the two commands of the file: a main sequence added a second time would make
  // five. Positions count from 1, so the commands are items 3 and 4.
  ASSERT_EQ(f.doc.Count(), 4);
  EXPECT_EQ(f.doc.Item(3)->Key, "ASPIRATE.12");
  EXPECT_EQ(f.doc.Item(4)->Key, "NOTE.13");
  const auto aspirate = f.doc.Item("ASPIRATE.12");
  EXPECT_EQ(aspirate->ParentKey, "MAINSEQUENCE.1");
  EXPECT_FALSE(aspirate->Selected);
  EXPECT_FALSE(aspirate->Changed);
  const struct {
    const char *key;
    QVariant value;
  } fields[] = {
      {"txtName", QString::fromUtf8("Caf\u00e9 \u20ac")},
      {"txtCount", QVariant::fromValue<qint16>(-7)},
      {"txtSteps", QVariant::fromValue<qint32>(70000)},
      {"chkEnabled", false},
      {"txtWhen", QDateTime(QDate(2004, 3, 5), QTime(6, 0))},
      {"txtVolume", 0.123456789},
      {"txtRatio", QVariant::fromValue<float>(1.5f)},
      // A field whose default is of no stored type takes no bytes and is empty.
      {"txtUnset", QVariant()},
      {"HIDDEN:CurrentValue", QStringLiteral("run")},
      {"CurrentIndex", QVariant::fromValue<qint16>(4)},
      // Not held by this format: the form's default stays.
      {"txtPostOnly", QStringLiteral("post")},
  };
  for (const auto &field : fields) {
    // The type is compared on its own because QVariant holds numbers of different types equal: a
    // qint32 of -7 would pass the value check for txtCount.
    EXPECT_EQ(aspirate->Value(field.key).typeId(), field.value.typeId()) << field.key;
    EXPECT_EQ(aspirate->Value(field.key), field.value) << field.key;
  }
  EXPECT_EQ(f.doc.Item("NOTE.13")->Value("txtNote"), QVariant(QStringLiteral("Hello")));
  // The main sequence of the file went to the record already there.
  EXPECT_EQ(f.doc.Item("MAINSEQUENCE.1")->Value("txtName"), QVariant(QStringLiteral("Main")));
  EXPECT_TRUE(f.doc.Item("MAINSEQUENCE.1")->Selected);

  // Each value was handed to the form, and each command validated by it.
  const QStringList &calls = f.plugins.form("ASPIRATE").setFieldCalls;
  EXPECT_TRUE(calls.contains("txtCount=-7"));
  EXPECT_TRUE(calls.contains("txtVolume=0.123456789"));
  // The value alone cannot show this, since the default is also "post"; only the form's call list
  // tells a default left alone from one set again.
  EXPECT_FALSE(calls.contains("txtPostOnly=post"));
  EXPECT_EQ(f.plugins.form("ASPIRATE").validateCalls, 1);
  EXPECT_TRUE(aspirate->Valid);

  // One past the highest number read, 13, so a command added next cannot take a key in use.
  EXPECT_EQ(f.doc.NextKey(), 14);
}

TEST(LegacySequenceFile, AnUnlockedFileHasNoPassword) {
  OpenedLegacyFile f("legacy_unlocked.obs");
  ASSERT_TRUE(f.ok);
  EXPECT_TRUE(f.doc.FileInfo().Password.IsEmpty());
  EXPECT_EQ(f.doc.FileInfo().LastRunDate, "05-Mar-2004");
}

TEST(LegacySequenceFile, IsSavedAsXmlWithItsValues) {
  OpenedLegacyFile f("legacy.obs");
  ASSERT_TRUE(f.ok);
  // A new name sends the save to another file than the one read.
  SetTarget(f.doc, QStringLiteral("converted.obs"));
  ASSERT_TRUE(f.doc.SaveFile(&f.plugins.templates));
  EXPECT_TRUE(testsupport::ReadFile(testsupport::DataDir() + "/converted.obs").startsWith("<?xml"));

  TestPlugins plugins;
  CmdFields back;
  SetTarget(back, QStringLiteral("converted.obs"));
  ASSERT_TRUE(back.ReadFile(&plugins.templates)) << back.LastError().toStdString();
  EXPECT_EQ(back.Item("ASPIRATE.12")->Value("txtName"), QVariant(QString::fromUtf8("Caf\u00e9 \u20ac")));
  EXPECT_EQ(back.Item("ASPIRATE.12")->Value("txtWhen"), QVariant(QDateTime(QDate(2004, 3, 5), QTime(6, 0))));
  // The date read as "05-Mar-2004" comes back from the XML file with its month as a number.
  EXPECT_EQ(back.FileInfo().LastRunDate, "05-03-2004");
  EXPECT_TRUE(back.FileInfo().Password.Verify("SECRET"));
}

} // namespace
