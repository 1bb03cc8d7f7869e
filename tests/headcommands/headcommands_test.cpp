/*
 * Drives Head Collect and Head Eject against a test copy of Pellion.ini and compares the lines
 * they would send with values worked out from its calibration. Command tests call Execute pass by
 * pass; between passes the test writes the instrument's answers into the run-list entry and reads
 * the flags in the "QUERY" record. Other tests check the Z targets, the validation and the two
 * pages. The last one feeds main passes to a model of the instrument. The ini file is shared by
 * the tests, so each test writes it afresh before using it.
 */
#include "cmdfields.h"
#include "currentrecords.h"
#include "fields.h"
#include "headcollect/frmcmd.h"
#include "headcollect/headcollect.h"
#include "headeject/frmcmd.h"
#include "headeject/headeject.h"
#include "inihelper.h"
#include "instrumentmodel.h"
#include "nestheights.h"
#include "recordreaders.h"
#include "runstate.h"
#include "testsupport.h"
#include "utilitytestsupport.h"

#include <QComboBox>
#include <QDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Lets gtest print a QString as quoted text when a comparison fails. It stands outside the unnamed
// namespace because QString is a global type, and gtest finds PrintTo by argument-dependent lookup
// in the namespace of the type.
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
  // The copy undoes whatever an earlier case wrote with SetIni. It replaces the file behind
  // IniHelper's back, so the cache has to be cleared before the next read or write, or values of
  // the previous case could survive.
  testsupport::CopyFixture(QStringLiteral("headcommands/pellion.ini"), QStringLiteral("Pellion.ini"));
  IniHelper::ClearCache();
  SetIni("HeadType", "Installed", QStringLiteral("2"));
}

// Ends each line, the last one too, with CR LF, the form in which Execute returns its lines. Two
// results can therefore be joined with +, and an empty list gives an empty text.
QString Lines(std::initializer_list<const char *> lines) {
  QString text;
  for (const char *line : lines)
    text += QString::fromLatin1(line) + QStringLiteral("\r\n");
  return text;
}

// A run list with its "QUERY" record and one command's entry, driven pass
// by pass as the run does: Execute(records) is the command's Execute.
class CommandRun {
public:
  virtual ~CommandRun() = default;
  // Runs Execute once with the flags of one pass; with the three flags false it is the main pass.
  // FailQuery is cleared first, so a set flag afterwards was raised by this very pass. IgnoreQuery
  // is left alone: a test sets it as the operator's answer. The records are loaded anew each time,
  // so a SetIni between two passes is seen by the next one.
  QString Pass(bool get, bool post, bool check) {
    query_->SetValue(QStringLiteral("HIDDEN:GetQuery"), get);
    query_->SetValue(QStringLiteral("HIDDEN:PostQuery"), post);
    query_->SetValue(QStringLiteral("HIDDEN:CheckPostQuery"), check);
    query_->SetValue(QStringLiteral("HIDDEN:FailQuery"), false);
    CurrentRecords records;
    LoadCurrentRecords(records);
    return Execute(records);
  }
  // A run starts with Query, takes the answers and goes on with Main. Post and Check then
  // alternate while PostQuery stays set: for a collection with a reader the first Post asks for
  // the tag, Check judges the answer, and the second Post collects.
  QString Query() { return Pass(true, false, false); }
  QString Main() { return Pass(false, false, false); }
  QString Post() { return Pass(false, true, false); }
  QString Check() { return Pass(false, false, true); }
  // Stores an answer under the line that asked for it, for example "HIDDEN:QuerySTATUS SLIDER".
  // SetValue returns false when the entry has no such field yet, and then the field is added; a
  // second answer to the same line overwrites the first. Add takes the value before the key.
  void Answer(const char *line, const QString &answer) {
    const QString key = QStringLiteral("HIDDEN:Query") + QString::fromLatin1(line);
    if (!entry_->SetValue(key, answer))
      entry_->Add(answer, key);
  }
  QVariant Q(const char *key) const { return query_->Value(QString::fromLatin1(key)); }
  void SetQ(const char *key, const QVariant &v) { query_->SetValue(QString::fromLatin1(key), v); }

  // The run list must be declared before the record below, whose initializer already passes it to
  // AddQuery; members are initialized in the order of their declaration. The entry stays null
  // until the constructor of the derived class adds it.
  CmdFields runList_;
  std::shared_ptr<Fields> query_ = utiltest::AddQuery(runList_);
  std::shared_ptr<Fields> entry_;

protected:
  virtual QString Execute(CurrentRecords &records) = 0;
};

// One run of a Head Collect of `head` from `nest`.
class HeadCollectRun final : public CommandRun {
public:
  // The head, nest, slot and tip fields start at 0 in the "QUERY" record. A test that finds
  // HIDDEN:Head still 0 after a refused collection thus knows that no pass has recorded a head.
  explicit HeadCollectRun(const char *head = "8 Channel Head", const char *nest = "Head Nest") {
    for (const char *key : {"HIDDEN:Head", "HIDDEN:Nest", "HIDDEN:NestPosition", "HIDDEN:Tip"})
      query_->Add(QVariant::fromValue(qint16(0)), QString::fromLatin1(key));
    entry_ =
        utiltest::AddEntry(runList_, QStringLiteral("HeadCollect.1.1"),
                           {{"cboPosition", QString::fromLatin1(nest)}, {"cboHeadType", QString::fromLatin1(head)}});
  }
  // Each pass of this run gets the same state object, so what one pass keeps here is at hand for
  // the next. A new HeadCollectRun starts with an empty one.
  headcollect::RunState state_;

protected:
  QString Execute(CurrentRecords &records) override {
    return headcollect::Execute(runList_, entry_->Key, records, state_);
  }
};

// One run of a Head Eject after a Head Collect of `head` from `nest`, slot 1.
class HeadEjectRun final : public CommandRun {
public:
  // Fills the "QUERY" record with what a preceding collection would leave: the numbers of the
  // head, the nest and the slot, here as text. A nest of "0" stands for a run in which no nest is
  // in use.
  explicit HeadEjectRun(const char *head = "2", const char *nest = "1") {
    query_->Add(QString::fromLatin1(head), QStringLiteral("HIDDEN:Head"));
    query_->Add(QString::fromLatin1(nest), QStringLiteral("HIDDEN:Nest"));
    query_->Add(QStringLiteral("1"), QStringLiteral("HIDDEN:NestPosition"));
    entry_ = utiltest::AddEntry(runList_, QStringLiteral("HeadEject.2.1"), {});
  }
  headeject::RunState state_;

protected:
  QString Execute(CurrentRecords &records) override {
    return headeject::Execute(runList_, entry_->Key, records, state_);
  }
};

// Z (0.01 mm steps, Direction and StrokeDirection -1): the reference with
// neither head nor tip on the lower stage is (200 - 20) / 0.01 x -1 =
// -18000; nest depth 12 mm on the XY device -1200, the 8 channel head 30 mm
// -3000, slot 1 Z 3 mm -300: nest base -22500. Pre-collect 5 mm (-500) and
// collect offset 7 (-7): -23007. RFID read 2 mm (-200) and the pre-collect
// height back (-500): -23707. Collect Z another -200: -23907.
const QString kMainPass = Lines({"SET_SPEED S 1", "MOVE S 500", "HOME S", "SET_SPEED S 400", "MOVE Z 0", "MOVE Y 1500",
                                 "HOME Y", "MOVE X 2000", "MOVE SLIDER_OPEN", "MOVE X 5000", "MOVE Y 6000",
                                 "MOVE SD_X 1100", "MOVE SD_Y 2200", "MOVE Z -23007", "MOVE Z -23707"});
// The speeds 400 and 900 near the end are the answers to STATUS SPEED S and STATUS SPEED Z, put
// back after the slow moves. A test that expects these lines must have given those two answers
// after the query pass.
const QString kCollect = Lines({"SET_SPEED S 1", "MOVE S 1600", "SET_SPEED Z 500", "MOVE Z -23907", "MOVE S 500",
                                "HOME S", "SET_SPEED S 400", "SET_SPEED Z 900", "MOVE Z 0"});

// Takes a collection from "Head Nest" through its first two passes, with the calibration as the
// fixture has it. The slider is answered CLOSED while the nest is on the lower stage, so the main
// pass has to open it between X 2000 and X 5000. Afterwards the "QUERY" record names position 7
// (Item7 of Position_1), nest 1 and slot 1.
void QueryAndMain(HeadCollectRun &run) {
  EXPECT_EQ(run.Query(), Lines({"STATUS SPEED Z", "STATUS SPEED S", "STATUS SLIDER"}));
  EXPECT_EQ(Ini("NestType", "Installed"), QStringLiteral("1")) << "written from the query pass on";
  run.Answer("STATUS SPEED Z", QStringLiteral("900"));
  run.Answer("STATUS SPEED S", QStringLiteral("400"));
  run.Answer("STATUS SLIDER", QStringLiteral("CLOSED"));
  EXPECT_EQ(run.Main(), kMainPass);
  EXPECT_TRUE(runstate::IsTrue(run.Q("HIDDEN:LowerStageLocked")));
  EXPECT_EQ(run.Q("HIDDEN:Position").toInt(), 7);
  EXPECT_EQ(run.Q("HIDDEN:Nest").toInt(), 1);
  EXPECT_EQ(run.Q("HIDDEN:NestPosition").toInt(), 1);
}

// PostQuery is what keeps the run going. It is still set after the tag has been accepted, because
// the collection itself is yet to come, and it is cleared by the check after the collection. One
// more post pass then sends nothing. The plain and the fast read differ in the line sent and in
// the form of the answer, not in this order.
TEST(HeadCollectExecute, CollectsTheHeadItsTagNamesWithThePlainAndTheFastRead) {
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast);
    WriteInstrument();
    SetIni("HeadType", "RFIDFastReadEnabled", fast ? QStringLiteral("True") : QString());
    // The nest is set to 0 so that the 1 read back later can only have been written by the run.
    SetIni("NestType", "Installed", QStringLiteral("0"));
    HeadCollectRun run;
    QueryAndMain(run);
    EXPECT_EQ(Ini("NestType", "Installed"), QStringLiteral("1"));
    EXPECT_EQ(run.Post(), Lines({fast ? "RFID READ_PERSISTENT MODEL" : "RFID READ_PERSISTENT"}));
    EXPECT_TRUE(runstate::IsTrue(run.Q("HIDDEN:PostQuery")));
    // The fast read answers with the tag alone after "MODEL=". In the plain answer the tag is the
    // third of the values between commas, as in "OK,17,TAG8,x".
    if (fast)
      run.Answer("RFID READ_PERSISTENT MODEL", QStringLiteral("MODEL=TAG8\r\n"));
    else
      run.Answer("RFID READ_PERSISTENT", QStringLiteral("OK,17,TAG8,x"));
    EXPECT_EQ(run.Check(), QString());
    EXPECT_TRUE(runstate::IsTrue(run.Q("HIDDEN:PostQuery")));
    EXPECT_EQ(Ini("HeadType", "Installed"), QStringLiteral("2"));
    // The file already names head 2, so another number is written before the collection. Finding 2
    // afterwards shows that the post pass recorded the collected head.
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

// TAG12 belongs to the 12 channel head while the 8 channel head was chosen. The module is raised
// to Z 0 first, and the next check returns the message for the operator. After the Ignore the
// collection is sent without the extra approach that a missing tag needs. With ZCollisionStatus at
// -1 the detection is switched off before the last move down to the tag and on again after the
// collection.
TEST(HeadCollectExecute, WrongTagThenIgnoreCollectsFromTheReadHeight) {
  WriteInstrument();
  SetIni("DeviceType", "ZCollisionStatus", QStringLiteral("-1"));
  HeadCollectRun run;
  run.Query();
  run.Answer("STATUS SPEED Z", QStringLiteral("900"));
  run.Answer("STATUS SPEED S", QStringLiteral("400"));
  // With the slider already open the main pass differs from kMainPass, so just its last lines are
  // compared.
  run.Answer("STATUS SLIDER", QStringLiteral("OPEN"));
  EXPECT_TRUE(run.Main().endsWith(Lines({"MOVE Z -23007", "OB_Z_COLLISION OFF", "MOVE Z -23707"})));
  run.Post();
  run.Answer("RFID READ_PERSISTENT", QStringLiteral("OK,17,TAG12"));
  run.Check();
  EXPECT_EQ(run.Post(), Lines({"MOVE Z 0"}));
  EXPECT_EQ(run.Check(),
            headcollect::WrongHeadMessage(QStringLiteral("12 Channel Head"), QStringLiteral("8 Channel Head")));
  // The first line of the message has 39 characters, and CR LF makes it 41. This second check also
  // shows that asking again gives the same message and raises FailQuery anew, since Pass had
  // cleared it.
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

// Here the reader answers without a tag at all. As with a wrong tag the module goes up to Z 0
// before the question, but after the Ignore it is lowered again and the reader is switched off and
// on between the two heights. The collision detection lines are missing because this test leaves
// ZCollisionStatus as the fixture has it.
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
  // The module goes down again to the heights of the main pass, even when
  // the calibration has changed since.
  SetIni("Z_Calibration", "MountHeight", QStringLiteral("210"));
  // With the new MountHeight a fresh calculation would give -24007 and -24707. The old heights in
  // these lines show that the ones of the main pass are used again.
  EXPECT_EQ(run.Post(), Lines({"MOVE Z -23007", "RFID OFF", "RFID ON", "MOVE Z -23707"}) + kCollect);
  EXPECT_EQ(run.Check(), QString());
  EXPECT_FALSE(runstate::IsTrue(run.Q("HIDDEN:PostQuery")));
  // Retry: a new query pass clears the flags, so the tag is read again; the
  // heights follow the calibration as it is now (10 mm = 1000 steps lower).
  run.SetQ("HIDDEN:IgnoreQuery", false);
  run.Query();
  EXPECT_TRUE(run.Main().endsWith(Lines({"MOVE Z -24007", "MOVE Z -24707"})));
  EXPECT_EQ(run.Post(), Lines({"RFID READ_PERSISTENT"}));
}

// With SensorEnableRFID at 0 the first post pass has no line to send and the check no answer to
// judge, yet both still take their turn. The collection therefore comes with the second post pass,
// just as it does after a tag was read.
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

// Compares the four heights ComputeZTargets returns, each built on the one before. For the short 1
// channel head in slot 2 (Z 4 mm) the nest base is -18000 - 1200 - 3000 - 400 = -22600. Then -500
// and -7 give -23107, -200 and -500 give -23807, and the last -200 gives -24007.
TEST(HeadCollectZTargets, HeadKindsChannelCountsSlotsAndStages) {
  struct Case {
    const char *name;
    const char *head;
    bool xyStage;
    bool lowerStage;
    // The key of the slot SlotFor is expected to choose. The slots lie at Z 3, 4 and 5 mm, so they
    // add -300, -400 and -500 steps to the nest base.
    int slot;
    qint64 nestBase, preCollect, rfidRead, collect;
  } cases[] = {
      // Serial-dilute heads move by their pre-collect (-500), collect offset
      // (-7) and RFID read (-200) heights; 8 and 12 channels reach 30 mm.
      {"8 channels, slot 1", "2", true, true, 1, -22500, -23007, -23707, -23907},
      {"1 channel short, slot 2", "3", true, true, 2, -22600, -23107, -23807, -24007},
      {"12 channels, slot 3 by name", "4", true, true, 3, -22700, -23207, -23907, -24107},
      {"1 channel long (50 mm), slot 3", "5", true, true, 3, -24700, -25207, -25907, -26107},
      {"teach tool (25 mm) with the serial-dilute heights", "6", true, true, 2, -22100, -22607, -23307, -23507},
      // Heads that stand in no nest slot by name, without depth or heights.
      {"96 channels: no depth, slot 3", "1", true, true, 3, -19700, -19700, -19700, -19700},
      {"1 channel short microtiter: no depth", "7", true, true, 2, -19600, -19600, -19600, -19600},
      // Without the XY stage the nest depth is NestDepth_Y (10 mm).
      {"no XY stage", "2", false, true, 1, -22300, -22807, -23507, -23707},
      // The upper stage lies 20 mm higher.
      {"upper stage", "2", true, false, 1, -20500, -21007, -21707, -21907},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteInstrument();
    SetIni("HeadType", "Item5",
           QStringLiteral(
               "\"1 Channel Long\",SERIALDILUTE,1,1000,10,1,1,0,0,-1,1200,0,300,0,5,7,1_CH_LONG,0,\"TAG1L\",0,0"));
    // The teach tool and the microtiter head below both carry the name 1_CH_SHORT and so take slot
    // 2. Their kinds differ, though: the first reaches 25 mm into the nest and uses the collect
    // heights, the second adds neither depth nor heights.
    SetIni("HeadType", "Item6",
           QStringLiteral("\"Teach Tool\",CALIBRATE,1,100,10,1,1,0,0,-1,1200,0,300,0,5,7,1_CH_SHORT,0,\"TT\",0,0"));
    SetIni("HeadType", "Item7",
           QStringLiteral("\"1 Channel Micro\",MICROTITER,1,100,10,1,1,0,0,0,1200,0,300,0,5,0,1_CH_SHORT,0,\"\",0,0"));
    SetIni("Z_Calibration", "HeadDepth_TeachTool_1Ch", QStringLiteral("25"));
    if (!c.xyStage)
      SetIni("DeviceType", "Item1", QStringLiteral("\"Test Y\",0,\"Y\""));
    CurrentRecords records;
    LoadCurrentRecords(records);
    const NestTypeRecord nest = ReadNestRecord(records, QStringLiteral("1"), {}, {});
    const HeadTypeRecord head = ReadHeadRecord(records, QString::fromLatin1(c.head), {});
    // The slot is found by the channel name of the head. A head whose name no slot bears, such as
    // 1_CH_LONG or the 96 channel head, gets the third slot.
    const NestSlotRecord &slot = nestheights::SlotFor(nest, head);
    EXPECT_EQ(slot.Key, QString::number(c.slot));
    const headcollect::ZTargets z = headcollect::ComputeZTargets(records, head, slot, c.lowerStage);
    EXPECT_EQ(z.Missing, QString());
    // Comparing the heights as one vector makes a failure print the four together, which shows at
    // which step a calculation first went off.
    EXPECT_EQ((std::vector<qint64>{z.NestBase, z.PreCollect, z.RfidRead, z.Collect}),
              (std::vector<qint64>{c.nestBase, c.preCollect, c.rfidRead, c.collect}));
  }
}

// Without a Z step size or a Z reference neither command moves: the run
// asks "Query fail" with the reason, and after an Ignore the command sends
// nothing at all and leaves the installed head as it was.
TEST(HeadCommandsExecute, NoPositionsWithoutAZReference) {
  // Each row spoils a single ini value and gives the reason the operator must read. A MountHeight
  // of 90000000 mm would be about 9000000000 steps, and the offset of 3000000000 is likewise more
  // than a 32-bit number holds (2147483647).
  struct Case {
    const char *name;
    const char *section;
    const char *key;
    const char *value;
    const char *reason;
  } cases[] = {
      {"no Z step size", "Device_Type1_Cage2", "Axis3", "\"Z\",0,1,2000,1000,-100,24000,22000,1,-1,1,-1,-1,-1,0",
       "no step size for the Z axis"},
      {"reference out of range", "Z_Calibration", "MountHeight", "90000000", "no Z reference"},
      {"collect offset out of range", "HeadType", "Item2",
       "\"8 Channel Head\",SERIALDILUTE,1,300,10,8,4.5,0,0,-1,1600,0,300,0,5,3000000000,8_CH,0,\"TAG8\",0,0",
       "Z target out of range"},
  };
  for (const Case &c : cases) {
    for (const bool ignore : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ignore ? " / ignore" : ""));
      WriteInstrument();
      SetIni(c.section, c.key, QString::fromLatin1(c.value));
      // A head other than the one to be collected is recorded, so that a refused collection that
      // still wrote its head would be noticed.
      SetIni("HeadType", "Installed", QStringLiteral("3"));

      HeadCollectRun collect;
      collect.Query();
      collect.Answer("STATUS SPEED S", QStringLiteral("400"));
      // This has to come after the query pass, which clears IgnoreQuery. Set earlier, the Ignore
      // would be lost and the main pass would ask again.
      collect.SetQ("HIDDEN:IgnoreQuery", ignore);
      EXPECT_EQ(collect.Main(),
                ignore ? QString()
                       : QStringLiteral("Head Collect cannot compute its positions: ") + QString::fromLatin1(c.reason));
      EXPECT_EQ(runstate::IsTrue(collect.Q("HIDDEN:FailQuery")), !ignore);
      // The lock is recorded by a main pass that moves. It stays unset here, so a later command
      // will not take the lower stage for locked.
      EXPECT_FALSE(runstate::IsTrue(collect.Q("HIDDEN:LowerStageLocked")));
      EXPECT_EQ(collect.Post(), QString());
      EXPECT_FALSE(runstate::IsTrue(collect.Q("HIDDEN:PostQuery"))) << "no tag read, no collection";
      EXPECT_EQ(collect.Q("HIDDEN:Head").toInt(), 0);
      EXPECT_EQ(Ini("HeadType", "Installed"), QStringLiteral("3"));
      // A new run of the command starts afresh.
      WriteInstrument();
      // The same run object is used again with a sound configuration. Reaching the usual -23707
      // shows that the refusal is not carried over in the run state once a new query pass has
      // begun.
      collect.SetQ("HIDDEN:IgnoreQuery", false);
      collect.Query();
      EXPECT_TRUE(collect.Main().endsWith(Lines({"MOVE Z -23707"})));

      if (std::string(c.name) == "collect offset out of range")
        continue; // Head Eject does not read that offset
      // WriteInstrument above has put the good value back, so it is spoiled once more for the
      // ejection. Head 2 is then the carried head, which a refused ejection must leave recorded
      // both in the file and in the "QUERY" record.
      SetIni(c.section, c.key, QString::fromLatin1(c.value));
      SetIni("HeadType", "Installed", QStringLiteral("2"));
      HeadEjectRun eject;
      eject.Query();
      eject.SetQ("HIDDEN:IgnoreQuery", ignore);
      EXPECT_EQ(eject.Main(),
                ignore ? QString()
                       : QStringLiteral("Head Eject cannot compute its positions: ") + QString::fromLatin1(c.reason));
      EXPECT_EQ(runstate::IsTrue(eject.Q("HIDDEN:FailQuery")), !ignore);
      EXPECT_EQ(eject.Post(), QString());
      EXPECT_EQ(Ini("HeadType", "Installed"), QStringLiteral("2")) << "the head is still carried";
      EXPECT_EQ(eject.Q("HIDDEN:Head").toInt(), 2);
    }
  }
}

// A nest the configuration lacks, or a nest whose position it lacks, would
// read as a position at X 0, Y 0: nothing goes out and the run is asked.
TEST(HeadCommandsExecute, NoMoveToANestPositionTheConfigurationLacks) {
  const QString prefix = QStringLiteral("cannot compute its positions: ");
  // Builds the reason for a missing position. An unknown nest is named as the command has it
  // ("Stage 9"), whereas a known nest without a position is named by its position name (NEST8).
  const auto missing = [](const char *position) {
    return QStringLiteral("the position \"%1\" is not in the instrument configuration").arg(QLatin1String(position));
  };
  for (const bool ignore : {false, true}) {
    SCOPED_TRACE(ignore ? "after Ignore" : "asked");
    WriteInstrument();
    {
      HeadCollectRun collect("8 Channel Head", "Stage 9");
      collect.Query();
      collect.SetQ("HIDDEN:IgnoreQuery", ignore);
      EXPECT_EQ(collect.Main(), ignore ? QString() : QStringLiteral("Head Collect ") + prefix + missing("Stage 9"));
      EXPECT_EQ(runstate::IsTrue(collect.Q("HIDDEN:FailQuery")), !ignore);
      EXPECT_EQ(collect.Post(), QString());
      EXPECT_EQ(collect.Q("HIDDEN:Head").toInt(), 0);
    }
    {
      // Nest 0 means that the run has no nest to return the head to. The reason then says so and
      // names no position.
      HeadEjectRun eject("2", "0");
      eject.Query();
      eject.SetQ("HIDDEN:IgnoreQuery", ignore);
      EXPECT_EQ(eject.Main(), ignore ? QString() : QStringLiteral("Head Eject ") + prefix + "no head nest in use");
      EXPECT_EQ(runstate::IsTrue(eject.Q("HIDDEN:FailQuery")), !ignore);
      EXPECT_EQ(eject.Post(), QString());
      EXPECT_EQ(Ini("HeadType", "Installed"), QStringLiteral("2")) << "the head is still carried";
    }
    // The nest is there, the position it stands at is not.
    SetIni("Position_1", "Item7", QString());
    {
      HeadCollectRun collect;
      collect.Query();
      collect.SetQ("HIDDEN:IgnoreQuery", ignore);
      EXPECT_EQ(collect.Main(), ignore ? QString() : QStringLiteral("Head Collect ") + prefix + missing("NEST8"));
      EXPECT_EQ(collect.Post(), QString());
    }
    {
      HeadEjectRun eject;
      eject.Query();
      eject.SetQ("HIDDEN:IgnoreQuery", ignore);
      EXPECT_EQ(eject.Main(), ignore ? QString() : QStringLiteral("Head Eject ") + prefix + missing("NEST8"));
      EXPECT_EQ(eject.Post(), QString());
      EXPECT_EQ(Ini("HeadType", "Installed"), QStringLiteral("2"));
    }
  }
}

// Compares the whole main pass, as the moves depend on three things at once. The slider moves just
// when its answer does not suit the stage: opened for the lower one, closed for the upper one. Y
// 1500 and HOME Y come in when the lock has not been made yet. SD X and SD Y add the slot's offset
// to the position, so slot 1 gives 10 + 1 mm = 1100 steps and 20 + 2 mm = 2200.
TEST(HeadEjectExecute, PutsTheHeadBackIntoItsSlotAndClearsHeadAndTips) {
  struct Case {
    const char *name;
    bool xyStage;
    bool lowerStage;
    // The answer given to STATUS SLIDER. It is empty in the row without an XY stage, where the
    // query pass does not ask for the slider.
    const char *slider;
    bool locked;
    // The head number in the "QUERY" record. The ini file keeps naming head 2, also in the row
    // with head 1, whose Z target is -15000 - 1200 - 500 = -16700, without an eject offset.
    const char *head;
    QString query;
    QString main;
  } cases[] = {
      // The reference with the 8 channel head carried: (200 - 30 - 20) /
      // 0.01 x -1 = -15000; nest depth -1200, slot 1 -300, eject offset 5 x -1.
      {"lower stage, slider closed, lock made", true, true, "CLOSED", true, "2",
       Lines({"STATUS SLIDER", "STATUS SPEED S"}),
       Lines({"SET_SPEED S 1", "MOVE Z 0", "MOVE X 2000", "MOVE SLIDER_OPEN", "MOVE X 5000", "MOVE Y 6000",
              "MOVE SD_X 1100", "MOVE SD_Y 2200", "MOVE Z -16505", "MOVE S 1600", "MOVE Z 0", "MOVE S 0",
              "SET_SPEED S 450"})},
      // The upper stage lies 20 mm higher: -13000 - 1200 - 300 - 5.
      {"upper stage, slider open, lock not made", true, false, "OPEN", false, "2",
       Lines({"STATUS SLIDER", "STATUS SPEED S"}),
       Lines({"SET_SPEED S 1", "MOVE Z 0", "MOVE Y 1500", "HOME Y", "MOVE X 2000", "MOVE SLIDER_CLOSED", "MOVE X 5000",
              "MOVE Y 6000", "MOVE SD_X 1100", "MOVE SD_Y 2200", "MOVE Z -14505", "MOVE S 1600", "MOVE Z 0", "MOVE S 0",
              "SET_SPEED S 450"})},
      // No slider, no X; the nest depth is NestDepth_Y (10 mm).
      {"no XY stage", false, true, "", true, "2", Lines({"STATUS SPEED S"}),
       Lines({"SET_SPEED S 1", "MOVE Z 0", "MOVE Y 6000", "MOVE SD_X 1100", "MOVE SD_Y 2200", "MOVE Z -16305",
              "MOVE S 1600", "MOVE Z 0", "MOVE S 0", "SET_SPEED S 450"})},
      // A head that no slot names goes into slot 3 (X 5, Y 6, Z 5 mm).
      {"head of no slot", true, true, "OPEN", true, "1", Lines({"STATUS SLIDER", "STATUS SPEED S"}),
       Lines({"SET_SPEED S 1", "MOVE Z 0", "MOVE X 5000", "MOVE Y 6000", "MOVE SD_X 1500", "MOVE SD_Y 2600",
              "MOVE Z -16700", "MOVE S 0", "MOVE Z 0", "MOVE S 0", "SET_SPEED S 450"})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteInstrument();
    if (!c.xyStage)
      SetIni("DeviceType", "Item1", QStringLiteral("\"Test Y\",0,\"Y\""));
    // The value after the 6 decides the stage: it is 0 here for the upper one, while a nest on the
    // lower stage has 1.
    if (!c.lowerStage)
      SetIni("Position_1", "Item7", QStringLiteral("NEST8,\"Nest 8\",NEST8,5000,6000,10,20,3,4,5,6,0,0,,0,0,0,0,0,0"));
    // A tip type is recorded first, so that the 0 found after the main pass proves that the
    // ejection cleared it.
    SetIni("TipType", "Installed", QStringLiteral("1"));
    HeadEjectRun run(c.head);
    run.SetQ("HIDDEN:LowerStageLocked", c.locked);
    EXPECT_EQ(run.Query(), c.query);
    run.Answer("STATUS SLIDER", QString::fromLatin1(c.slider));
    // The speed answered here comes back as the last line of the main pass, SET_SPEED S 450, after
    // the slow moves of S.
    run.Answer("STATUS SPEED S", QStringLiteral("450"));
    EXPECT_EQ(run.Main(), c.main);
    EXPECT_EQ(Ini("HeadType", "Installed"), QStringLiteral("0"));
    EXPECT_EQ(Ini("TipType", "Installed"), QStringLiteral("0"));
    EXPECT_EQ(run.Q("HIDDEN:Head").toInt(), 0);
    EXPECT_EQ(run.Q("HIDDEN:NestPosition").toInt(), 0);
    EXPECT_EQ(run.Q("HIDDEN:Volume").toInt(), 0);
    EXPECT_EQ(run.Q("HIDDEN:Nest").toInt(), 1) << "the nest is still named";
    EXPECT_TRUE(runstate::IsTrue(run.Q("HIDDEN:LowerStageLocked")));
    // The post pass asks nothing and records no head once more.
    SetIni("HeadType", "Installed", QStringLiteral("2"));
    EXPECT_EQ(run.Post(), QString());
    EXPECT_FALSE(runstate::IsTrue(run.Q("HIDDEN:PostQuery")));
    EXPECT_EQ(Ini("HeadType", "Installed"), QStringLiteral("0"));
  }
}

// VALIDATE:Register3 holds the kind of pipetting module chosen in the main sequence. Head Collect
// needs a head that matches it, so the 96 channel head passes with kind 1. Head Eject looks at the
// module alone and refuses kind 1 whichever of the two heads the command names.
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
    // The result must be the same with and without autoCorrect: a mismatch is reported and not
    // repaired.
    for (const bool autoCorrect : {false, true}) {
      Fields command;
      command.Add(QStringLiteral("Head Nest"), QStringLiteral("cboPosition"));
      command.Add(QString::fromLatin1(c.head), QStringLiteral("cboHeadType"));
      command.Add(QString::fromLatin1(c.cage), QStringLiteral("VALIDATE:Register3"));
      EXPECT_EQ(headcollect::ValidateFields(command, records, autoCorrect), c.collectValid);
      EXPECT_EQ(command.Valid, c.collectValid);
      EXPECT_EQ(
          command.FailText,
          c.collectValid
              ? QString()
              : QStringLiteral("Head type mismatch with Pipetting Module specified in the Main Sequence command"));
      // The same record is validated again on purpose. In the row where both commands fail, the
      // text must be that of Head Eject alone, so each validation replaces the earlier text and
      // does not add to it.
      EXPECT_EQ(headeject::ValidateFields(command, records, autoCorrect), c.ejectValid);
      EXPECT_EQ(command.Valid, c.ejectValid);
      EXPECT_EQ(command.FailText, c.ejectValid ? QString()
                                               : QStringLiteral("This command cannot be used with the Pipetting Module "
                                                                "specified in the Main Sequence command"));
    }
  }
}

// Validation finds a missing nest before the run would have to ask about it in the main pass, and
// uses the same wording for the position. When the module does not match either, both lines
// appear, joined by CR LF with the module first. The last row passes with a nest other than the
// one in use, since it is the configuration that counts here.
TEST(HeadCollectValidate, NamesANestOrNestPositionTheConfigurationLacks) {
  const struct {
    const char *name, *nest;
    // When set, Item7 of Position_1 is emptied. The nest itself stays configured, but the position
    // NEST8 it stands at is gone.
    bool dropPosition;
    const char *head, *cage;
    QString failText;
  } cases[] = {
      {"a nest no configuration has", "Stage 9", false, "8 Channel Head", "2",
       "The position \"Stage 9\" is not in the instrument configuration"},
      {"a nest whose position is gone", "Head Nest", true, "8 Channel Head", "2",
       "The position \"NEST8\" is not in the instrument configuration"},
      {"both lines, module first", "Stage 9", false, "8 Channel Head", "1",
       "Head type mismatch with Pipetting Module specified in the Main Sequence command\r\n"
       "The position \"Stage 9\" is not in the instrument configuration"},
      {"a nest that is there", "Twelve Nest", false, "8 Channel Head", "2", QString()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteInstrument();
    if (c.dropPosition)
      SetIni("Position_1", "Item7", QString());
    CurrentRecords records;
    LoadCurrentRecords(records);
    Fields command;
    command.Add(QString::fromLatin1(c.nest), QStringLiteral("cboPosition"));
    command.Add(QString::fromLatin1(c.head), QStringLiteral("cboHeadType"));
    command.Add(QString::fromLatin1(c.cage), QStringLiteral("VALIDATE:Register3"));
    EXPECT_EQ(headcollect::ValidateFields(command, records, true), c.failText.isEmpty());
    EXPECT_EQ(command.Valid, c.failText.isEmpty());
    EXPECT_EQ(command.FailText, c.failText);
  }
}

// Each field of a command as "key:type".
QStringList FieldTypes(const Fields &record) {
  QStringList list;
  for (const auto &field : record)
    list << field->Key + QStringLiteral(":") + QString::fromLatin1(field->Value.typeName());
  return list;
}

QStringList Items(const QComboBox *combo) {
  QStringList list;
  for (int i = 0; i < combo->count(); ++i)
    list << combo->itemText(i);
  return list;
}

// The page: nests by [NestType] Installed, head types by the nest's channels.
TEST(HeadCollectForm, NestSelectionHeadListsAndDefaults) {
  // No nest in use, whether written as 0 or left empty, selects the first one. Number 2 selects
  // the second, at index 1, and a number without a nest leaves the box without a selection (-1).
  struct Case {
    const char *installed;
    int nestIndex;
  } cases[] = {{"0", 0}, {"", 0}, {"2", 1}, {"9", -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.installed);
    WriteInstrument();
    SetIni("NestType", "Installed", QString::fromLatin1(c.installed));
    // The stored default fits the second nest only. There it is selected; with the first nest it
    // is not in the list, and the first head is taken instead. It must be written before the form
    // is loaded and the command added, or the defaults could be taken without it.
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
  // The order, the keys and the stored types are compared together; "short" is the type name of a
  // qint16. A changed type would go unnoticed in the other checks, which read the registers
  // through toInt.
  EXPECT_EQ(FieldTypes(*record),
            QStringList({"cboPosition:QString", "cboHeadType:QString", "HIDDEN:Collect:short", "HIDDEN:VolumeMin:short",
                         "HIDDEN:VolumeMax:short", "HIDDEN:VolumeBlowOutMax:short", "VALIDATE:Register1:short",
                         "VALIDATE:Register1Locked:bool", "VALIDATE:Register5:short", "VALIDATE:Register5Locked:bool",
                         "VALIDATE:Register3:short", "VALIDATE:Register7:short", "VALIDATE:Register7Locked:bool"}));
  record->SetValue(QStringLiteral("cboPosition"), QStringLiteral("NEST12"));
  record->SetValue(QStringLiteral("cboHeadType"), QStringLiteral("12 Channel Head"));
  // Showing the record rewrites the position name as the caption and sets Register1 to 4, the
  // number of the 12 channel head. Neither correction may mark the command as changed, because the
  // user has not edited anything.
  form.GetFields(doc, record->Key);
  EXPECT_EQ(record->Value(QStringLiteral("cboPosition")).toString(), QStringLiteral("Twelve Nest"));
  EXPECT_EQ(record->Value(QStringLiteral("VALIDATE:Register1")).toInt(), 4);
  EXPECT_FALSE(record->Changed);
  auto *nests = form.Frame()->findChild<QComboBox *>(QStringLiteral("cboPosition"));
  auto *heads = form.Frame()->findChild<QComboBox *>(QStringLiteral("cboHeadType"));
  EXPECT_EQ(heads->currentText(), QStringLiteral("12 Channel Head"));
  // Choosing a nest acts at once through the box's signal: the heads are refilled, the first is
  // selected and the command counts as changed. The registers are checked after SetFields, which
  // stores the page into the record.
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
  // The limits come from the definition of the 8 channel head, whose values after its kind are 1,
  // 300 and 10. They are 0.0 and blank for nobody to guess: the entry must carry 300 as maximum
  // and 10 as blow-out maximum.
  EXPECT_EQ(entry->Value(QStringLiteral("HIDDEN:VolumeMax")), QVariant(300.0));
  EXPECT_EQ(entry->Value(QStringLiteral("HIDDEN:VolumeBlowOutMax")), QVariant(10.0));
  EXPECT_TRUE(runList.Item(QStringLiteral("QUERY")));
}

// The Head Eject page: a fixed field set, no defaults, and the registers
// that say no head and no tips follow, and where the head stands.
TEST(HeadEjectForm, FieldsRegistersAndNoDefaults) {
  WriteInstrument();
  headeject::frmCmd form;
  form.Load();
  EXPECT_EQ(form.Title(), QStringLiteral("Eject Pipette Head"));
  CmdFields doc;
  const auto record = doc.Add(&form, QStringLiteral("MAINSEQUENCE.1"), QStringLiteral("HeadEject.1"));
  EXPECT_EQ(FieldTypes(*record),
            QStringList({"HIDDEN:Eject:short", "VALIDATE:Register1:short", "VALIDATE:Register1Locked:bool",
                         "VALIDATE:Register2:short", "VALIDATE:Register3:short", "VALIDATE:Register5:short",
                         "VALIDATE:Register7:short", "VALIDATE:Register7Locked:bool"}));
  for (const auto &field : *record)
    EXPECT_EQ(field->Caption, QString()) << field->Key.toStdString();
  EXPECT_EQ(record->Text, QStringLiteral("Eject Pipette Head"));
  EXPECT_TRUE(runstate::IsTrue(record->Value(QStringLiteral("VALIDATE:Register1Locked"))));

  // Showing a command leaves its changed state as it was.
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed);
    record->Changed = changed;
    // Values other than 0 are put in first, so the zeros after GetFields show that the page resets
    // both registers. Neither these writes nor the showing may alter the changed flag set just
    // before.
    record->SetValue(QStringLiteral("VALIDATE:Register1"), QVariant::fromValue(qint16(4)));
    record->SetValue(QStringLiteral("VALIDATE:Register2"), QVariant::fromValue(qint16(1)));
    form.GetFields(doc, record->Key);
    EXPECT_EQ(record->Changed, changed);
    EXPECT_EQ(record->Value(QStringLiteral("VALIDATE:Register1")).toInt(), 0);
    EXPECT_EQ(record->Value(QStringLiteral("VALIDATE:Register2")).toInt(), 0);
  }

  // Storing it names the stage position that holds the nest of Register5
  // ("Head Nest" at NEST8 = item 7, "Twelve Nest" at NEST12 = item 8).
  const QByteArray ini = testsupport::ReadFile(IniFile());
  struct Case {
    // The register can hold the nest as text or as a number, and both forms must be understood.
    // Zero, an empty text and a nest that does not exist all give position 0.
    QVariant nest;
    int position;
  } cases[] = {{QStringLiteral("1"), 7},
               {QVariant::fromValue(qint16(2)), 8},
               {QVariant::fromValue(qint16(0)), 0},
               {QString(), 0},
               {QStringLiteral("9"), 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nest.toString().toStdString());
    record->SetValue(QStringLiteral("VALIDATE:Register5"), c.nest);
    // The 5 stands for a value left over from before. In the rows without a nest it has to be
    // overwritten with 0, not merely left alone.
    record->SetValue(QStringLiteral("VALIDATE:Register7"), QVariant::fromValue(qint16(5)));
    form.SetFields(doc, record->Key);
    EXPECT_EQ(record->Value(QStringLiteral("VALIDATE:Register7")).toInt(), c.position);
    EXPECT_EQ(record->Value(QStringLiteral("VALIDATE:Register1")).toInt(), 0);
    EXPECT_EQ(record->Text, QStringLiteral("Eject Pipette Head"));
  }
  form.SaveDefaultValues(doc, record->Key);
  EXPECT_EQ(testsupport::ReadFile(IniFile()), ini) << "Head Eject keeps no defaults";

  CmdFields runList;
  bool reset = false;
  const auto entry = form.AddToList(nullptr, doc, runList, record->Key, reset);
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->Key.startsWith(record->Key + QStringLiteral(".")));
  EXPECT_EQ(entry->Value(QStringLiteral("HIDDEN:Eject")).toInt(), 1);
  EXPECT_TRUE(runList.Item(QStringLiteral("QUERY")));
}

} // namespace

// Head Collect and Head Eject send a line the instrument refuses (validation's
// walk finds it before any motion) when the slot of the nest lies beyond an
// axis's travel, naming the axis, its target and the limit. By hand, from the
// fixture: SD X and SD Y move 100 steps a millimetre; the 8 channel head
// takes slot S1 of "Head Nest" (SD offsets 1 and 2 mm: 100 and 200 steps);
// the nest stands on the lower stage, where the slider is opened and X ends
// at its alternative limit (29800); SD X ends at 280 mm (28000 steps).
// Both 0.01 mm a step: X 1200 steps (12 mm) too far, SD X 1100 (11 mm).
TEST(HeadCommandsRun, ANestSlotBeyondAnAxisTravelIsALineTheInstrumentRefuses) {
  // The position and the slot's offset are added before the limit is applied. In the last row SD X
  // stands at 290 mm, and 1 mm for slot 1 makes 29100 steps, 1100 beyond the limit of 28000.
  const struct {
    const char *name;
    const char *nest8; // Position_1 Item7
    QString travel;    // what the instrument says of the first line it refuses
  } cases[] = {
      {"within travel", "NEST8,\"Nest 8\",NEST8,5000,6000,10,20,3,4,5,6,1,0,,0,0,0,0,0,0", QString()},
      {"the stage's X past its far limit", "NEST8,\"Nest 8\",NEST8,31000,6000,10,20,3,4,5,6,1,0,,0,0,0,0,0,0",
       QStringLiteral(
           "Movement beyond maximum allowed for this axis (X 31000, limit 29800, slider open): 12 mm too far")},
      {"the serial-dilute X past its far limit", "NEST8,\"Nest 8\",NEST8,5000,6000,290,20,3,4,5,6,1,0,,0,0,0,0,0,0",
       QStringLiteral("Movement beyond maximum allowed for this axis (SD_X 29100, limit 28000): 11 mm too far")},
  };
  // The first refusal of the instrument's model for the lines of a main pass.
  const auto refused = [](const QString &text) {
    // A new model is built for each text, so the moves of the collection do not influence the
    // ejection. It takes its limits from the ini file as it stands at that moment, hence the call
    // after the case's position has been written.
    CurrentRecords records;
    LoadCurrentRecords(records);
    InstrumentModel model(records);
    // The text ends in CR LF, which would otherwise leave an empty last piece to be offered as a
    // line.
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
      QString reply;
      if (const auto refusal = model.Accept(line, reply))
        return refusal->Reason;
    }
    return QString();
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteInstrument();
    SetIni("Position_1", "Item7", QString::fromLatin1(c.nest8));
    IniHelper::ClearCache();
    HeadCollectRun collect;
    collect.Query();
    collect.Answer("STATUS SPEED Z", QStringLiteral("900"));
    collect.Answer("STATUS SPEED S", QStringLiteral("400"));
    // With the slider closed the main pass has to open it on its way. The model follows the lines
    // in order, so by the time of the X move over the nest it applies the limit for an open
    // slider, as the expected message says.
    collect.Answer("STATUS SLIDER", QStringLiteral("CLOSED"));
    EXPECT_EQ(refused(collect.Main()), c.travel) << "Head Collect";
    // The ejection comes second because its main pass records that no head is installed. The
    // collection before it still finds the file as WriteInstrument left it.
    HeadEjectRun eject;
    eject.Query();
    eject.Answer("STATUS SLIDER", QStringLiteral("CLOSED"));
    eject.Answer("STATUS SPEED S", QStringLiteral("400"));
    EXPECT_EQ(refused(eject.Main()), c.travel) << "Head Eject";
  }
}
