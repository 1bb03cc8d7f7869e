#include "cmdfields.h"
#include "currentrecords.h"
#include "fields.h"
#include "headcollect/frmcmd.h"
#include "headcollect/headcollect.h"
#include "headeject/headeject.h"
#include "inihelper.h"
#include "recordreaders.h"
#include "runstate.h"
#include "testsupport.h"
#include "utilitytestsupport.h"

#include <QComboBox>
#include <QDir>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

QString IniFile() { return QDir(testsupport::DataDir()).filePath(QStringLiteral("Pellion.ini")); }

QString Ini(const char *section, const char *key) {
  return IniHelper().ReadValue(QString::fromLatin1(section), QString::fromLatin1(key), IniFile(), QString());
}

void SetIni(const char *section, const char *key, const QString &value) {
  IniHelper().WriteValue(QString::fromLatin1(section), QString::fromLatin1(key), IniFile(), value);
}

// The serial-dilute module carrying its 8 channel head, with a nest of
// three slots (8_CH, 1_CH_SHORT, 12_CH) at the stage position "Nest 8".
void WriteInstrument() {
  testsupport::CopyFixture(QStringLiteral("headcommands/pellion.ini"), QStringLiteral("Pellion.ini"));
  IniHelper::ClearCache();
  SetIni("HeadType", "Installed", QStringLiteral("2"));
}

QString Lines(std::initializer_list<const char *> lines) {
  QString text;
  for (const char *line : lines)
    text += QString::fromLatin1(line) + QStringLiteral("\r\n");
  return text;
}

// One command run of a Head Collect, driven pass by pass as the run does.
class HeadCollectRun {
public:
  explicit HeadCollectRun(const char *head = "8 Channel Head") {
    query_ = utiltest::AddQuery(runList_);
    query_->Add(QVariant::fromValue(qint16(0)), QStringLiteral("HIDDEN:Head"));
    query_->Add(QVariant::fromValue(qint16(0)), QStringLiteral("HIDDEN:Nest"));
    query_->Add(QVariant::fromValue(qint16(0)), QStringLiteral("HIDDEN:NestPosition"));
    query_->Add(QVariant::fromValue(qint16(0)), QStringLiteral("HIDDEN:Tip"));
    entry_ =
        utiltest::AddEntry(runList_, QStringLiteral("HeadCollect.1.1"),
                           {{"cboPosition", QStringLiteral("Head Nest")}, {"cboHeadType", QString::fromLatin1(head)}});
  }
  QString Pass(bool get, bool post, bool check) {
    query_->SetValue(QStringLiteral("HIDDEN:GetQuery"), get);
    query_->SetValue(QStringLiteral("HIDDEN:PostQuery"), post);
    query_->SetValue(QStringLiteral("HIDDEN:CheckPostQuery"), check);
    query_->SetValue(QStringLiteral("HIDDEN:FailQuery"), false);
    CurrentRecords records;
    LoadCurrentRecords(records);
    return headcollect::Execute(runList_, entry_->Key, records, state_);
  }
  QString Query() { return Pass(true, false, false); }
  QString Main() { return Pass(false, false, false); }
  QString Post() { return Pass(false, true, false); }
  QString Check() { return Pass(false, false, true); }
  void Answer(const char *line, const QString &answer) {
    const QString key = QStringLiteral("HIDDEN:Query") + QString::fromLatin1(line);
    if (!entry_->SetValue(key, answer))
      entry_->Add(answer, key);
  }
  QVariant Q(const char *key) const { return query_->Value(QString::fromLatin1(key)); }
  void SetQ(const char *key, const QVariant &v) { query_->SetValue(QString::fromLatin1(key), v); }

  CmdFields runList_;
  std::shared_ptr<Fields> query_;
  std::shared_ptr<Fields> entry_;
  headcollect::RunState state_;
};

// Z (0.01 mm steps, Direction 1, StrokeDirection -1): reference with neither
// head nor tip on the lower stage (200 - 20) / 0.01 * -1 = -18000; nest depth
// 12 mm on the XY device = 1200; 8 channel head 30 mm = 3000; slot 1 Z 3 mm
// = 300 steps: nest base -13500. Pre-collect 5 mm = 500, collect offset 7:
// -13500 + 500 - 7 = -23007. RFID read 2 mm = 200: -23007 + 200 - 500 =
// -23707. Collect Z: -23707 - 200 = -23907.
const QString kMainPass = Lines({"SET_SPEED S 1", "MOVE S 500", "HOME S", "SET_SPEED S 400", "MOVE Z 0", "MOVE Y 1500",
                                 "HOME Y", "MOVE X 2000", "MOVE SLIDER_OPEN", "MOVE X 5000", "MOVE Y 6000",
                                 "MOVE SD_X 1100", "MOVE SD_Y 2200", "MOVE Z -23007", "MOVE Z -23707"});
const QString kCollect = Lines({"SET_SPEED S 1", "MOVE S 1600", "SET_SPEED Z 500", "MOVE Z -23907", "MOVE S 500",
                                "HOME S", "SET_SPEED S 400", "SET_SPEED Z 900", "MOVE Z 0"});

void QueryAndMain(HeadCollectRun &run) {
  EXPECT_EQ(run.Query(), Lines({"STATUS SPEED Z", "STATUS SPEED S", "STATUS SLIDER"}));
  run.Answer("STATUS SPEED Z", QStringLiteral("900"));
  run.Answer("STATUS SPEED S", QStringLiteral("400"));
  run.Answer("STATUS SLIDER", QStringLiteral("CLOSED"));
  EXPECT_EQ(run.Main(), kMainPass);
  EXPECT_TRUE(runstate::IsTrue(run.Q("HIDDEN:LowerStageLocked")));
  EXPECT_EQ(run.Q("HIDDEN:Position").toInt(), 7);
  EXPECT_EQ(run.Q("HIDDEN:Nest").toInt(), 1);
  EXPECT_EQ(run.Q("HIDDEN:NestPosition").toInt(), 1);
}

TEST(HeadCollectExecute, CollectsTheHeadItsTagNamesWithThePlainAndTheFastRead) {
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast);
    WriteInstrument();
    SetIni("HeadType", "RFIDFastReadEnabled", fast ? QStringLiteral("True") : QString());
    SetIni("NestType", "Installed", QStringLiteral("0"));
    HeadCollectRun run;
    QueryAndMain(run);
    EXPECT_EQ(Ini("NestType", "Installed"), QStringLiteral("1"));
    EXPECT_EQ(run.Post(), Lines({fast ? "RFID READ_PERSISTENT MODEL" : "RFID READ_PERSISTENT"}));
    EXPECT_TRUE(runstate::IsTrue(run.Q("HIDDEN:PostQuery")));
    if (fast)
      run.Answer("RFID READ_PERSISTENT MODEL", QStringLiteral("MODEL=TAG8\r\n"));
    else
      run.Answer("RFID READ_PERSISTENT", QStringLiteral("OK,17,TAG8,x"));
    EXPECT_EQ(run.Check(), QString());
    EXPECT_TRUE(runstate::IsTrue(run.Q("HIDDEN:PostQuery")));
    EXPECT_EQ(Ini("HeadType", "Installed"), QStringLiteral("2"));
    SetIni("HeadType", "Installed", QStringLiteral("3"));
    EXPECT_EQ(run.Post(), kCollect);
    EXPECT_EQ(Ini("HeadType", "Installed"), QStringLiteral("2"));
    EXPECT_EQ(Ini("TipType", "Installed"), QStringLiteral("0"));
    EXPECT_EQ(run.Q("HIDDEN:Head").toInt(), 2);
    EXPECT_EQ(run.Check(), QString());
    EXPECT_FALSE(runstate::IsTrue(run.Q("HIDDEN:PostQuery")));
    EXPECT_FALSE(runstate::IsTrue(run.Q("HIDDEN:FailQuery")));
    EXPECT_EQ(run.Post(), QString());
  }
}

TEST(HeadCollectExecute, WrongTagThenIgnoreCollectsFromTheReadHeight) {
  WriteInstrument();
  SetIni("DeviceType", "ZCollisionStatus", QStringLiteral("-1"));
  HeadCollectRun run;
  run.Query();
  run.Answer("STATUS SPEED Z", QStringLiteral("900"));
  run.Answer("STATUS SPEED S", QStringLiteral("400"));
  run.Answer("STATUS SLIDER", QStringLiteral("OPEN"));
  EXPECT_TRUE(run.Main().endsWith(Lines({"MOVE Z -23007", "OB_Z_COLLISION OFF", "MOVE Z -23707"})));
  run.Post();
  run.Answer("RFID READ_PERSISTENT", QStringLiteral("OK,17,TAG12"));
  run.Check();
  EXPECT_EQ(run.Post(), Lines({"MOVE Z 0"}));
  EXPECT_EQ(run.Check(),
            headcollect::WrongHeadMessage(QStringLiteral("12 Channel Head"), QStringLiteral("8 Channel Head")));
  EXPECT_EQ(run.Check().left(41), QStringLiteral("You have loaded the wrong pipette head.\r\n"));
  EXPECT_TRUE(runstate::IsTrue(run.Q("HIDDEN:FailQuery")));
  EXPECT_EQ(Ini("HeadType", "Installed"), QStringLiteral("2"));
  SetIni("HeadType", "Installed", QStringLiteral("3"));
  run.SetQ("HIDDEN:IgnoreQuery", true);
  EXPECT_EQ(run.Post(), kCollect + Lines({"OB_Z_COLLISION ON"}));
  EXPECT_EQ(run.Q("HIDDEN:Head").toInt(), 2);
  EXPECT_EQ(run.Check(), QString());
  EXPECT_FALSE(runstate::IsTrue(run.Q("HIDDEN:PostQuery")));
  // The next command's query pass does not inherit the Ignore.
  run.Query();
  EXPECT_FALSE(runstate::IsTrue(run.Q("HIDDEN:IgnoreQuery")));
}

TEST(HeadCollectExecute, NoTagThenIgnoreLowersAgainAndRestartsTheReader) {
  WriteInstrument();
  HeadCollectRun run;
  QueryAndMain(run);
  run.Post();
  run.Answer("RFID READ_PERSISTENT", QStringLiteral("tag_id_failure"));
  run.Check();
  EXPECT_EQ(run.Post(), Lines({"MOVE Z 0"}));
  const QString message = run.Check();
  EXPECT_EQ(message, headcollect::UnidentifiedHeadMessage(QStringLiteral("8 Channel Head")));
  EXPECT_TRUE(message.contains(QStringLiteral("If you do chose this option")));
  EXPECT_FALSE(message.endsWith(QStringLiteral("\r\n")));
  EXPECT_TRUE(runstate::IsTrue(run.Q("HIDDEN:FailQuery")));
  run.SetQ("HIDDEN:IgnoreQuery", true);
  EXPECT_EQ(run.Post(), Lines({"MOVE Z -23007", "RFID OFF", "RFID ON", "MOVE Z -23707"}) + kCollect);
  EXPECT_EQ(run.Check(), QString());
  EXPECT_FALSE(runstate::IsTrue(run.Q("HIDDEN:PostQuery")));
  // Retry: a new query pass clears the flags, so the tag is read again.
  run.SetQ("HIDDEN:IgnoreQuery", false);
  run.Query();
  EXPECT_TRUE(run.Main().endsWith(Lines({"MOVE Z -23007", "MOVE Z -23707"})));
  EXPECT_EQ(run.Post(), Lines({"RFID READ_PERSISTENT"}));
}

TEST(HeadCollectExecute, WithoutAReaderTheChosenHeadIsCollectedUnread) {
  WriteInstrument();
  SetIni("DeviceType", "SensorEnableRFID", QStringLiteral("0"));
  HeadCollectRun run;
  QueryAndMain(run);
  EXPECT_EQ(run.Post(), QString());
  EXPECT_EQ(run.Check(), QString());
  EXPECT_EQ(run.Post(), kCollect);
  EXPECT_EQ(Ini("HeadType", "Installed"), QStringLiteral("2"));
}

TEST(HeadCollectZTargets, SlotsAndHeadKinds) {
  WriteInstrument();
  CurrentRecords records;
  LoadCurrentRecords(records);
  const NestTypeRecord nest = ReadNestRecord(records, QStringLiteral("1"), {}, {});
  struct Case {
    const char *head;
    int slot;
    qint64 nestBase;
  } cases[] = {
      // 1 channel short serial dilute: 30 mm, slot 2 (4 mm).
      {"3", 2, -18000 - 1200 - 3000 - 400},
      // 12 channels: 30 mm, slot 3 (5 mm).
      {"4", 3, -18000 - 1200 - 3000 - 500},
      // 96 channels: no head depth in a nest, slot 3.
      {"1", 3, -18000 - 1200 - 500},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.head);
    const HeadTypeRecord head = ReadHeadRecord(records, QString::fromLatin1(c.head), {});
    LoadAxisRecords(records, {}, {});
    const NestSlotRecord &slot = headcollect::ChooseSlot(nest, head);
    EXPECT_EQ(slot.Key, QString::number(c.slot));
    EXPECT_EQ(headcollect::ComputeZTargets(records, head, slot, true).NestBase, c.nestBase);
  }
}

TEST(HeadEjectExecute, PutsTheHeadBackIntoItsSlotAndClearsHeadAndTips) {
  WriteInstrument();
  CmdFields runList;
  auto query = utiltest::AddQuery(runList, true);
  query->Add(QStringLiteral("2"), QStringLiteral("HIDDEN:Head"));
  query->Add(QStringLiteral("1"), QStringLiteral("HIDDEN:Nest"));
  query->Add(QStringLiteral("1"), QStringLiteral("HIDDEN:NestPosition"));
  query->SetValue(QStringLiteral("HIDDEN:LowerStageLocked"), true);
  auto entry = utiltest::AddEntry(runList, QStringLiteral("HeadEject.2.1"), {});
  qint32 saved = 0;
  CurrentRecords records;
  LoadCurrentRecords(records);
  EXPECT_EQ(headeject::Execute(runList, entry->Key, records, saved), Lines({"STATUS SLIDER", "STATUS SPEED S"}));
  entry->Add(QStringLiteral("CLOSED"), QStringLiteral("HIDDEN:QuerySTATUS SLIDER"));
  entry->Add(QStringLiteral("450"), QStringLiteral("HIDDEN:QuerySTATUS SPEED S"));
  query->SetValue(QStringLiteral("HIDDEN:GetQuery"), false);
  query->SetValue(QStringLiteral("HIDDEN:PostQuery"), false);
  LoadCurrentRecords(records);
  // Nest Z: reference with the 8 channel head (200 - 30 - 20) / 0.01 * -1,
  // nest depth -1200, slot 1 -300 steps, eject offset 5 x -1.
  EXPECT_EQ(headeject::Execute(runList, entry->Key, records, saved),
            Lines({"SET_SPEED S 1", "MOVE Z 0", "MOVE X 2000", "MOVE SLIDER_OPEN", "MOVE X 5000", "MOVE Y 6000",
                   "MOVE SD_X 1100", "MOVE SD_Y 2200", "MOVE Z -16505", "MOVE S 1600", "MOVE Z 0", "MOVE S 0",
                   "SET_SPEED S 450"}));
  EXPECT_EQ(Ini("HeadType", "Installed"), QStringLiteral("0"));
  EXPECT_EQ(Ini("TipType", "Installed"), QStringLiteral("0"));
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:Head")).toInt(), 0);
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:NestPosition")).toInt(), 0);
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:Nest")).toInt(), 1);
  EXPECT_TRUE(runstate::IsTrue(query->Value(QStringLiteral("HIDDEN:LowerStageLocked"))));
}

TEST(HeadCommandsValidate, ModuleKindDecides) {
  WriteInstrument();
  CurrentRecords records;
  LoadCurrentRecords(records);
  struct Case {
    const char *head;
    const char *cage;
    bool collectValid;
    bool ejectValid;
  } cases[] = {{"8 Channel Head", "2", true, true},
               {"8 Channel Head", "1", false, false},
               {"96 Channel Head", "1", true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.head) + "/" + c.cage);
    for (const bool autoCorrect : {false, true}) {
      Fields command;
      command.Add(QString::fromLatin1(c.head), QStringLiteral("cboHeadType"));
      command.Add(QString::fromLatin1(c.cage), QStringLiteral("VALIDATE:Register3"));
      EXPECT_EQ(headcollect::ValidateFields(command, records, autoCorrect), c.collectValid);
      EXPECT_EQ(command.Valid, c.collectValid);
      EXPECT_EQ(
          command.FailText,
          c.collectValid
              ? QString()
              : QStringLiteral("Head type mismatch with Pipetting Module specified in the Main Sequence command"));
      EXPECT_EQ(headeject::ValidateFields(command, records, autoCorrect), c.ejectValid);
      EXPECT_EQ(command.Valid, c.ejectValid);
      EXPECT_EQ(command.FailText, c.ejectValid ? QString()
                                               : QStringLiteral("This command cannot be used with the Pipetting Module "
                                                                "specified in the Main Sequence command"));
    }
  }
}

QStringList Items(const QComboBox *combo) {
  QStringList list;
  for (int i = 0; i < combo->count(); ++i)
    list << combo->itemText(i);
  return list;
}

// The page: nests by [NestType] Installed, head types by the nest's channels.
TEST(HeadCollectForm, NestSelectionHeadListsAndDefaults) {
  struct Case {
    const char *installed;
    int nestIndex;
  } cases[] = {{"0", 0}, {"", 0}, {"2", 1}, {"9", -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.installed);
    WriteInstrument();
    SetIni("NestType", "Installed", QString::fromLatin1(c.installed));
    SetIni("Settings_HeadCollect", "HeadType", QStringLiteral("12 Channel Head"));
    headcollect::frmCmd form;
    form.Load();
    CmdFields doc;
    const auto record = doc.Add(&form, QStringLiteral("MAINSEQUENCE.1"), QStringLiteral("HeadCollect.1"));
    auto *nests = form.Frame()->findChild<QComboBox *>(QStringLiteral("cboPosition"));
    auto *heads = form.Frame()->findChild<QComboBox *>(QStringLiteral("cboHeadType"));
    EXPECT_EQ(Items(nests), QStringList({"Head Nest", "Twelve Nest"}));
    EXPECT_EQ(nests->currentIndex(), c.nestIndex);
    if (c.nestIndex == 1) {
      EXPECT_EQ(Items(heads), QStringList({"1 Channel Short", "12 Channel Head"}));
      EXPECT_EQ(record->Value(QStringLiteral("cboHeadType")).toString(), QStringLiteral("12 Channel Head"));
    } else if (c.nestIndex == 0) {
      EXPECT_EQ(Items(heads), QStringList({"8 Channel Head", "1 Channel Short"}));
      EXPECT_EQ(heads->currentIndex(), 0) << "a stored head the nest does not take selects the first";
    }
    EXPECT_EQ(record->Count(), 13);
    EXPECT_EQ(record->Item(QStringLiteral("cboPosition"))->Caption, QStringLiteral("Collect Location"));
    EXPECT_EQ(record->Text, QStringLiteral("Collect ") + record->Value(QStringLiteral("cboHeadType")).toString() +
                                QStringLiteral(" from ") + record->Value(QStringLiteral("cboPosition")).toString());
  }

  // A document that stored the nest's position name shows the nest's caption;
  // another nest refills the head list and marks the command changed.
  WriteInstrument();
  headcollect::frmCmd form;
  form.Load();
  CmdFields doc;
  const auto record = doc.Add(&form, QStringLiteral("MAINSEQUENCE.1"), QStringLiteral("HeadCollect.1"));
  record->SetValue(QStringLiteral("cboPosition"), QStringLiteral("NEST12"));
  record->SetValue(QStringLiteral("cboHeadType"), QStringLiteral("12 Channel Head"));
  form.GetFields(doc, record->Key);
  EXPECT_EQ(record->Value(QStringLiteral("cboPosition")).toString(), QStringLiteral("Twelve Nest"));
  EXPECT_EQ(record->Value(QStringLiteral("VALIDATE:Register1")).toInt(), 4);
  EXPECT_FALSE(record->Changed);
  auto *nests = form.Frame()->findChild<QComboBox *>(QStringLiteral("cboPosition"));
  auto *heads = form.Frame()->findChild<QComboBox *>(QStringLiteral("cboHeadType"));
  EXPECT_EQ(heads->currentText(), QStringLiteral("12 Channel Head"));
  nests->setCurrentIndex(0);
  EXPECT_EQ(Items(heads), QStringList({"8 Channel Head", "1 Channel Short"}));
  EXPECT_EQ(heads->currentIndex(), 0);
  EXPECT_TRUE(record->Changed);
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value(QStringLiteral("cboPosition")).toString(), QStringLiteral("Head Nest"));
  EXPECT_EQ(record->Value(QStringLiteral("VALIDATE:Register1")).toInt(), 2);
  form.SaveDefaultValues(doc, record->Key);
  EXPECT_EQ(Ini("Settings_HeadCollect", "Position"), QStringLiteral("Head Nest"));
  EXPECT_EQ(Ini("Settings_HeadCollect", "HeadType"), QStringLiteral("8 Channel Head"));

  // The run-list entry carries the head's volume limits; the run list gains "QUERY".
  CmdFields runList;
  bool reset = false;
  const auto entry = form.AddToList(nullptr, doc, runList, record->Key, reset);
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->Key.startsWith(record->Key + QStringLiteral(".")));
  EXPECT_EQ(entry->Value(QStringLiteral("HIDDEN:VolumeMax")).toDouble(), 300);
  EXPECT_EQ(entry->Value(QStringLiteral("HIDDEN:VolumeBlowOutMax")).toDouble(), 10);
  EXPECT_TRUE(runList.Item(QStringLiteral("QUERY")));
}

} // namespace
