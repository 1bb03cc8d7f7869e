#include "checkedrecordmemo.h"

#include "currentrecords.h"
#include "fields.h"
#include "shownrecordmemo.h"

#include <testsupport.h>

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A record of a few fields of the common types.
Fields Record(double volume, const QString &position = QStringLiteral("STAGE1")) {
  Fields record;
  record.Add(volume, QStringLiteral("txtVolume"));
  record.Add(position, QStringLiteral("cboPosition"));
  record.Add(QVariant::fromValue<qint16>(3), QStringLiteral("VALIDATE:Register1"));
  record.Add(true, QStringLiteral("chkBlowOut"));
  record.Text = QStringLiteral("Aspirate");
  record.Valid = true; // as a check that passes leaves it
  return record;
}

// A check that fails volumes above 100 and counts its runs.
struct CountingCheck {
  int runs = 0;
  bool operator()(Fields &record) {
    ++runs;
    const bool ok = record.Value(QStringLiteral("txtVolume")).toDouble() <= 100;
    record.Valid = ok;
    record.FailText = ok ? QString() : QStringLiteral("Too much: ") + record.Value(QStringLiteral("txtVolume")).toString();
    return ok;
  }
};

class CheckedRecordMemoTest : public ::testing::Test {
protected:
  void SetUp() override { testsupport::WriteFile(DefaultInstrumentFile(), "[DeviceType]\r\nInstalled=1\r\n"); }
  bool Check(Fields &record) {
    return memo.Check(record, [&] { return check(record); });
  }
  CheckedRecordMemo memo;
  CountingCheck check;
};

TEST_F(CheckedRecordMemoTest, AlikeRecordsAreCheckedOnceAndTakeTheOutcome) {
  struct Case {
    double volume;
    const char *position;
    bool valid;
    int runsAfter;
  };
  const Case cases[] = {
      {50, "STAGE1", true, 1},  {50, "STAGE1", true, 1},   {150, "STAGE1", false, 2}, {150, "STAGE1", false, 2},
      {50, "STAGE2", true, 3},  {50.5, "STAGE1", true, 4}, {50, "STAGE1", true, 4},
  };
  for (const Case &c : cases) {
    Fields record = Record(c.volume, QString::fromLatin1(c.position));
    record.Valid = true;
    EXPECT_EQ(Check(record), c.valid) << c.volume << ' ' << c.position;
    EXPECT_EQ(record.Valid, c.valid);
    EXPECT_EQ(record.FailText, c.valid ? QString() : QStringLiteral("Too much: 150"));
    EXPECT_EQ(check.runs, c.runsAfter) << c.volume << ' ' << c.position;
  }
}

TEST_F(CheckedRecordMemoTest, WhatTheRecordStartsFromIsPartOfWhatIsCompared) {
  Fields first = Record(50);
  Check(first);
  // Same values, but its validity, failure text, text or a value's type differ.
  Fields invalid = Record(50);
  invalid.Valid = false;
  Fields failing = Record(50);
  failing.FailText = QStringLiteral("old reason");
  Fields otherText = Record(50);
  otherText.Text = QStringLiteral("Aspirate again");
  Fields otherType = Record(50);
  otherType.SetValue(QStringLiteral("VALIDATE:Register1"), 3);
  int runs = check.runs;
  for (Fields *record : {&invalid, &failing, &otherText, &otherType}) {
    EXPECT_TRUE(Check(*record));
    EXPECT_TRUE(record->Valid);
    EXPECT_EQ(check.runs, ++runs);
  }
}

TEST_F(CheckedRecordMemoTest, ASettingsChangeChecksAgain) {
  Fields record = Record(50);
  Check(record);
  Check(record);
  EXPECT_EQ(check.runs, 1);
  testsupport::WriteFile(DefaultInstrumentFile(), "[DeviceType]\r\nInstalled=1\r\nMaxVolume=200\r\n");
  Check(record);
  EXPECT_EQ(check.runs, 2);
  Check(record);
  EXPECT_EQ(check.runs, 2);
}

TEST_F(CheckedRecordMemoTest, NothingIsKeptWithoutTheInstrumentFileOrForACheckThatEditsTheRecord) {
  Fields record = Record(50);
  // A check that writes a value is run every time.
  int editingRuns = 0;
  const auto editing = [&] {
    ++editingRuns;
    record.SetValue(QStringLiteral("txtVolume"), record.Value(QStringLiteral("txtVolume")).toDouble() + 1);
    return true;
  };
  memo.Check(record, editing);
  record = Record(50);
  memo.Check(record, editing);
  EXPECT_EQ(editingRuns, 2);

  QFile::remove(DefaultInstrumentFile());
  CheckedRecordMemo fresh;
  Fields plain = Record(50);
  fresh.Check(plain, [&] { return check(plain); });
  fresh.Check(plain, [&] { return check(plain); });
  EXPECT_EQ(check.runs, 2);
}

TEST(RecordValuesKey, TellsValuesTypesAndNamesApart) {
  const auto key = [](const QVariant &value, const QString &name = QStringLiteral("a")) {
    Fields record;
    record.Add(value, name);
    return RecordValuesKey(record);
  };
  const QList<QByteArray> keys = {
      key(1.5),  key(1.25), key(-0.0), key(0.0), key(1), key(QVariant::fromValue<qint16>(1)), key(true), key(false),
      key(QStringLiteral("1")), key(QStringLiteral("1"), QStringLiteral("b")), key(QVariant()), key(QString()),
  };
  for (qsizetype i = 0; i < keys.size(); ++i)
    for (qsizetype j = i + 1; j < keys.size(); ++j)
      EXPECT_NE(keys[i], keys[j]) << i << " " << j;
  EXPECT_EQ(key(1.5), key(1.5));
  // Two fields are not one field holding both texts.
  Fields two;
  two.Add(QStringLiteral("ab"), QStringLiteral("x"));
  two.Add(QStringLiteral("c"), QStringLiteral("y"));
  Fields other;
  other.Add(QStringLiteral("a"), QStringLiteral("x"));
  other.Add(QStringLiteral("bc"), QStringLiteral("y"));
  EXPECT_NE(RecordValuesKey(two), RecordValuesKey(other));

  // Written over a buffer that held a longer key, the bytes are the same.
  QByteArray reused = RecordValuesKey(Record(50, QString(500, u'x')));
  ASSERT_TRUE(WriteRecordValuesKey(two, reused));
  EXPECT_EQ(reused, RecordValuesKey(two));
}

} // namespace
