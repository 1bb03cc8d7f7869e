#include "checkedrecordmemo.h"

#include "currentrecords.h"
#include "fields.h"
#include "shownrecordmemo.h"

#include "appdata.h"
#include "inibatch.h"
#include "inihelper.h"
#include "settingstext.h"

#include <testsupport.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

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
    record.FailText =
        ok ? QString() : QStringLiteral("Too much: ") + record.Value(QStringLiteral("txtVolume")).toString();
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
      {50, "STAGE1", true, 1}, {50, "STAGE1", true, 1},   {150, "STAGE1", false, 2}, {150, "STAGE1", false, 2},
      {50, "STAGE2", true, 3}, {50.5, "STAGE1", true, 4}, {50, "STAGE1", true, 4},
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

// Entries a loop makes of one command share its fields: each takes the
// outcome of the one before it while its values, text and validity are those
// it was checked with, and is checked on its own once any of them differs or
// the settings change.
TEST_F(CheckedRecordMemoTest, RecordsSharingTheirFieldsTakeTheOutcomeOnlyWhileAlike) {
  Fields command = Record(150);
  Fields first;
  first.ShareFieldsOf(command);
  first.Text = command.Text;
  first.Valid = true;
  EXPECT_FALSE(Check(first));
  EXPECT_EQ(check.runs, 1);

  Fields second;
  second.ShareFieldsOf(command);
  second.Text = command.Text;
  second.Valid = true;
  EXPECT_FALSE(Check(second));
  EXPECT_FALSE(second.Valid);
  EXPECT_EQ(second.FailText, QStringLiteral("Too much: 150"));
  EXPECT_EQ(check.runs, 1);

  // Its own value (a run's change) is its own outcome.
  Fields third;
  third.ShareFieldsOf(command);
  third.Text = command.Text;
  third.Valid = true;
  third.SetValue(QStringLiteral("txtVolume"), 50.0);
  EXPECT_TRUE(Check(third));
  EXPECT_TRUE(third.Valid);
  EXPECT_EQ(check.runs, 2);

  // Starting from another text or failure text is checked anew.
  Fields renamed;
  renamed.ShareFieldsOf(command);
  renamed.Text = QStringLiteral("Aspirate again");
  renamed.Valid = true;
  EXPECT_FALSE(Check(renamed));
  EXPECT_EQ(check.runs, 3);

  // Another settings text: checked again, shared fields or not.
  testsupport::WriteFile(DefaultInstrumentFile(), "[DeviceType]\r\nInstalled=1\r\nMaxVolume=200\r\n");
  Fields fourth;
  fourth.ShareFieldsOf(command);
  fourth.Text = QStringLiteral("Aspirate again");
  fourth.Valid = true;
  EXPECT_FALSE(Check(fourth));
  EXPECT_EQ(check.runs, 4);
}

// A loop going over several commands makes entries of each in turn: every
// entry takes the outcome of its own command, never that of another command
// it met in between, and is checked again once it differs.
TEST_F(CheckedRecordMemoTest, EntriesOfSeveralCommandsInTurnTakeTheirOwnCommandsOutcome) {
  const Fields commands[] = {Record(150), Record(50), Record(150), Record(20)};
  const auto entryOf = [](const Fields &command) {
    Fields entry;
    entry.ShareFieldsOf(command);
    entry.Text = command.Text;
    entry.Valid = true;
    return entry;
  };
  for (int pass = 0; pass < 3; ++pass)
    for (const Fields &command : commands) {
      Fields entry = entryOf(command);
      const bool fits = command.Value(QStringLiteral("txtVolume")).toDouble() <= 100;
      EXPECT_EQ(Check(entry), fits) << pass;
      EXPECT_EQ(entry.Valid, fits);
      EXPECT_EQ(entry.FailText, fits ? QString() : QStringLiteral("Too much: 150"));
    }
  // The first and the third hold the same values: checked once between them.
  EXPECT_EQ(check.runs, 3);

  // An entry given a value of its own is checked for it, and the entries of
  // its command still take their command's outcome.
  Fields changed = entryOf(commands[1]);
  changed.SetValue(QStringLiteral("txtVolume"), 120.0);
  EXPECT_FALSE(Check(changed));
  EXPECT_EQ(changed.FailText, QStringLiteral("Too much: 120"));
  EXPECT_EQ(check.runs, 4);
  Fields again = entryOf(commands[1]);
  EXPECT_TRUE(Check(again));
  EXPECT_TRUE(again.Valid);
  EXPECT_EQ(check.runs, 4);

  // Starting from another validity is compared too.
  Fields invalid = entryOf(commands[3]);
  invalid.Valid = false;
  invalid.FailText = QStringLiteral("old reason");
  EXPECT_TRUE(Check(invalid));
  EXPECT_TRUE(invalid.Valid);
  EXPECT_EQ(invalid.FailText, QString());
  EXPECT_EQ(check.runs, 5);

  // Another settings text: every command is checked again.
  testsupport::WriteFile(DefaultInstrumentFile(), "[DeviceType]\r\nInstalled=1\r\nMaxVolume=200\r\n");
  for (const Fields &command : commands) {
    Fields entry = entryOf(command);
    Check(entry);
  }
  EXPECT_EQ(check.runs, 8);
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

// What showing a record through a page makes of it, here: a register and
// the text derived from the stored values.
void ShowOnPage(Fields &record) {
  const double volume = record.Value(QStringLiteral("txtVolume")).toDouble();
  record.SetValue(QStringLiteral("VALIDATE:Register1"), QVariant::fromValue<qint16>(qint16(volume * 2)));
  record.Text =
      QStringLiteral("Aspirate %1 at %2").arg(volume).arg(record.Value(QStringLiteral("cboPosition")).toString());
  record.Changed = false;
}

// The same fields as Record, listed in another order or under other names.
Fields Reordered(double volume) {
  Fields record;
  record.Add(QStringLiteral("STAGE1"), QStringLiteral("cboPosition"));
  record.Add(volume, QStringLiteral("txtVolume"));
  record.Add(QVariant::fromValue<qint16>(3), QStringLiteral("VALIDATE:Register1"));
  record.Add(true, QStringLiteral("chkBlowOut"));
  return record;
}
Fields Renamed(double volume, const QString &name) {
  Fields record = Record(volume);
  record.Remove(QStringLiteral("chkBlowOut"));
  record.Add(true, name);
  return record;
}

// Every field (name, value and type), the text and the flags.
void ExpectSameRecord(const Fields &mine, const Fields &theirs, const std::string &what) {
  EXPECT_EQ(mine.Text, theirs.Text) << what;
  EXPECT_EQ(mine.Changed, theirs.Changed) << what;
  EXPECT_EQ(mine.Valid, theirs.Valid) << what;
  ASSERT_EQ(mine.Count(), theirs.Count()) << what;
  for (int i = 1; i <= mine.Count(); ++i) {
    EXPECT_EQ(mine.Item(i)->Key, theirs.Item(i)->Key) << what;
    EXPECT_EQ(mine.Item(i)->Value, theirs.Item(i)->Value) << what << " " << mine.Item(i)->Key.text().toStdString();
    EXPECT_EQ(mine.Item(i)->Value.typeId(), theirs.Item(i)->Value.typeId()) << what;
  }
}

TEST_F(CheckedRecordMemoTest, AShownRecordTakesWhatShowingItMakesOfItAndAlikeOnesAreShownOnce) {
  ShownRecordMemo shown;
  int runs = 0;
  struct Case {
    const char *what;
    std::function<Fields()> make;
    bool showsAgain;
  };
  const Case cases[] = {
      {"first", [] { return Record(50); }, true},
      {"alike", [] { return Record(50); }, false},
      {"alike, marked changed and with a stale text",
       [] {
         Fields r = Record(50);
         r.Changed = true;
         r.Text = QStringLiteral("stale");
         return r;
       },
       false},
      {"another volume", [] { return Record(75); }, true},
      {"another register value",
       [] {
         Fields r = Record(50);
         r.SetValue(QStringLiteral("VALIDATE:Register1"), QVariant::fromValue<qint16>(9));
         return r;
       },
       true},
      {"the same values in another order", [] { return Reordered(50); }, true},
      {"the same values in another order again", [] { return Reordered(50); }, false},
      {"a name in another letter case", [] { return Renamed(50, QStringLiteral("chkblowout")); }, true},
      {"another name", [] { return Renamed(50, QStringLiteral("chkTipTouch")); }, true},
      {"the first again", [] { return Record(50); }, false},
      {"another volume again", [] { return Record(75); }, false},
      {"the same volume held as a single",
       [] {
         Fields r = Record(50);
         r.SetValue(QStringLiteral("txtVolume"), QVariant::fromValue(50.0f));
         return r;
       },
       true},
      {"the first once more", [] { return Record(50); }, false},
  };
  for (const Case &c : cases) {
    Fields record = c.make();
    Fields reference = c.make();
    ShowOnPage(reference);
    const int before = runs;
    shown.Apply(record, [&] {
      ++runs;
      ShowOnPage(record);
    });
    EXPECT_EQ(runs > before, c.showsAgain) << c.what;
    ExpectSameRecord(record, reference, c.what);
  }

  // Records repeating in a cycle longer than the few met lately, and the
  // same cycle in another order: each set of values is shown once.
  const int beforeCycles = runs;
  for (int round = 0; round < 4; ++round)
    for (int i = 0; i < 11; ++i) {
      const double volume = 100 + (round < 2 ? i : (i * 7) % 11);
      Fields record = Record(volume);
      Fields reference = Record(volume);
      ShowOnPage(reference);
      shown.Apply(record, [&] {
        ++runs;
        ShowOnPage(record);
      });
      ExpectSameRecord(record, reference, "cycle " + std::to_string(round) + " " + std::to_string(i));
    }
  EXPECT_EQ(runs - beforeCycles, 11);

  // Many layouts: the kept ones start afresh, and what a record is made
  // stays what showing it makes.
  for (int i = 0; i < 200; ++i) {
    Fields record = Renamed(i % 3, QStringLiteral("extra%1").arg(i % 100));
    Fields reference = Renamed(i % 3, QStringLiteral("extra%1").arg(i % 100));
    ShowOnPage(reference);
    shown.Apply(record, [&] { ShowOnPage(record); });
    ExpectSameRecord(record, reference, "layout " + std::to_string(i));
  }
}

TEST_F(CheckedRecordMemoTest, AShowThatChangesMoreThanValuesTextAndTheChangedFlagIsNeverKept) {
  ShownRecordMemo shown;
  int runs = 0;
  for (int i = 0; i < 3; ++i) {
    Fields record = Record(50);
    shown.Apply(record, [&] {
      ++runs;
      ShowOnPage(record);
      record.FailText = QStringLiteral("checked");
    });
    EXPECT_EQ(record.FailText, "checked");
  }
  EXPECT_EQ(runs, 3);
}

TEST(SettingsTextKey, IsTheKeyOfBothFilesAsReadsSeeThem) {
  IniHelper ini;
  const auto expected = [] {
    const QByteArray instrument = IniTextId(DefaultInstrumentFile());
    return instrument.isEmpty() ? QByteArray() : instrument + IniTextId(AppDataFile(QStringLiteral("Orbelle.ini")));
  };
  QTemporaryDir otherFolder;
  const QByteArray dataFolder = qgetenv("ORBELLE_DATA_DIR");
  std::optional<AppDataFileStandIn> standIn;
  struct Step {
    const char *what;
    std::function<void()> act;
    bool batch;
    bool moves = true; // the texts read otherwise afterwards
  };
  const Step steps[] = {
      {"no instrument file", [] { QFile::remove(DefaultInstrumentFile()); }, false},
      {"the instrument file made", [] { testsupport::WriteFile(DefaultInstrumentFile(), "[A]\r\nB=1\r\n"); }, false},
      {"edited by another program", [] { testsupport::WriteFile(DefaultInstrumentFile(), "[A]\r\nB=22\r\n"); }, false},
      {"the program's own write in a batch",
       [&] { ini.WriteValue(QStringLiteral("A"), QStringLiteral("B"), DefaultInstrumentFile(), QStringLiteral("3")); },
       true},
      {"the settings file written in a batch",
       [&] {
         ini.WriteValue(QStringLiteral("G"), QStringLiteral("K"), AppDataFile(QStringLiteral("Orbelle.ini")),
                        QStringLiteral("1"));
       },
       true},
      {"another data folder in a batch",
       [&] {
         qputenv("ORBELLE_DATA_DIR", QFile::encodeName(otherFolder.path()));
         testsupport::WriteFile(DefaultInstrumentFile(), "[Other]\r\n");
       },
       true},
      {"the data folder back in a batch", [&] { qputenv("ORBELLE_DATA_DIR", dataFolder); }, true},
      {"the cache cleared in a batch", [] { IniHelper::ClearCache(); }, true, false},
      {"a stand-in for the instrument file in a batch",
       [&] {
         standIn.emplace(QStringLiteral("Pellion.ini"),
                         testsupport::WriteFile(otherFolder.filePath(QStringLiteral("Scratch.ini")), "[S]\r\n"));
       },
       true},
      {"the stand-in gone in a batch", [&] { standIn.reset(); }, true},
  };
  QByteArray last = "none";
  for (const Step &step : steps) {
    std::optional<IniBatch> batch;
    if (step.batch) {
      batch.emplace();
      SettingsTextKey(); // known before the step
    }
    step.act();
    const QByteArray key = SettingsTextKey();
    EXPECT_EQ(key, expected()) << step.what;
    EXPECT_EQ(key != last, step.moves) << step.what;
    EXPECT_EQ(SettingsTextKey(), key) << step.what;
    last = key;
  }
  qputenv("ORBELLE_DATA_DIR", dataFolder);
}

// A run writes the installed head and tips back and forth: what was made
// for each of the few texts the settings alternate between is kept.
TEST(SettingsTextMemo, KeepsAValueForEachOfTheLastFewTexts) {
  IniHelper ini;
  const QString file = DefaultInstrumentFile();
  testsupport::WriteFile(file, "[TipType]\r\nInstalled=0\r\n");
  SettingsTextMemo<QString> memo;
  int made = 0;
  const auto get = [&] {
    return memo.Get([&] {
      ++made;
      return ini.ReadValue(QStringLiteral("TipType"), QStringLiteral("Installed"), file, QString());
    });
  };
  const struct {
    const char *installed;
    int made; // how many values were made so far
  } steps[] = {{"0", 1}, {"1", 2}, {"0", 2}, {"1", 2}, {"2", 3}, {"3", 4}, {"4", 5}, {"1", 5}, {"0", 6}};
  for (const auto &step : steps) {
    ASSERT_TRUE(ini.WriteValue(QStringLiteral("TipType"), QStringLiteral("Installed"), file,
                               QString::fromLatin1(step.installed)));
    EXPECT_EQ(get(), QString::fromLatin1(step.installed));
    EXPECT_EQ(made, step.made) << "Installed=" << step.installed;
  }
  // Nothing is kept for a missing file.
  QFile::remove(file);
  get();
  get();
  EXPECT_EQ(made, 8);
}

TEST(RecordValuesKey, TellsValuesTypesAndNamesApart) {
  const auto key = [](const QVariant &value, const QString &name = QStringLiteral("a")) {
    Fields record;
    record.Add(value, name);
    return RecordValuesKey(record);
  };
  const QList<QByteArray> keys = {
      key(1.5),
      key(1.25),
      key(-0.0),
      key(0.0),
      key(1),
      key(QVariant::fromValue<qint16>(1)),
      key(true),
      key(false),
      key(QStringLiteral("1")),
      key(QStringLiteral("1"), QStringLiteral("b")),
      key(QVariant()),
      key(QString()),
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
