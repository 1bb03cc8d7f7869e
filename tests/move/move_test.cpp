#include "cmdfields.h"
#include "componentfactory.h"
#include "currentrecords.h"
#include "fields.h"
#include "icmd.h"
#include "inihelper.h"
#include "instrumentmodel.h"
#include "modelwalk.h"
#include "move/frmcmd.h"
#include "move/move.h"
#include "recordreaders.h"
#include "runstate.h"
#include "testsupport.h"
#include "utilitytestsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Failures show texts as texts.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using FieldMap = std::map<QString, QVariant>;

QString IniFile() { return QDir(testsupport::DataDir()).filePath(QStringLiteral("Pellion.ini")); }

// The test instrument, with the changes a case asks for.
void WriteInstrument(const std::map<std::pair<QString, QString>, QString> &changes = {}) {
  testsupport::CopyFixture(QStringLiteral("move/pellion.ini"), QStringLiteral("Pellion.ini"));
  IniHelper::ClearCache();
  IniHelper ini;
  for (const auto &[where, value] : changes)
    ini.WriteValue(where.first, where.second, IniFile(), value);
}

// The serial-dilute module with its 8 channel head installed.
const std::map<std::pair<QString, QString>, QString> kSerialDilute = {{{"CageType", "Installed"}, "2"},
                                                                      {{"HeadType", "Installed"}, "2"}};

CurrentRecords Loaded() {
  CurrentRecords records;
  LoadCurrentRecords(records);
  return records;
}

qint16 Int(int v) { return qint16(v); }

// A shipped configuration file as the instrument's Pellion.ini.
void UseShipped(const char *file) {
  QFile::remove(IniFile());
  ASSERT_TRUE(QFile::copy(testsupport::Resource(QString::fromLatin1(file)), IniFile()));
  QFile::setPermissions(IniFile(), QFile::ReadOwner | QFile::WriteOwner);
  IniHelper::ClearCache();
}

// The run state record as the run makes it (every item number 7 at first).
using utiltest::AddQuery;

// A run-list entry of a Move to Stage 1 over the 96 well plate, incremental
// wells "A1,", with the changes of `fields`.
std::shared_ptr<Fields> AddEntry(CmdFields &runList, const QString &key, const FieldMap &fields = {}) {
  FieldMap all = {{"cboPosition", "Stage 1"},
                  {"chkStageRiser", false},
                  {"cboStageRiser", "Riser 10"},
                  {"cboVesselType", "96 Plate"},
                  {"cboPipetteModule", "96 Module"},
                  {"cboHeadType", "96 channels"},
                  {"optByIncrement", true},
                  {"optByWell", false},
                  {"SequenceList", "A1,"},
                  {"CurrentIndex", QVariant::fromValue(Int(1))},
                  {"VALIDATE:Register1", QVariant::fromValue(Int(1))},
                  {"VALIDATE:Register2", QVariant::fromValue(Int(1))}};
  for (const auto &[k, v] : fields)
    all[k] = v;
  auto entry = runList.AddFields(nullptr, QString(), key);
  for (const auto &[k, v] : all)
    entry->Add(v, k);
  return entry;
}

QString Lines(std::initializer_list<const char *> lines) {
  QString text;
  for (const char *line : lines)
    text += QString::fromLatin1(line) + QStringLiteral("\r\n");
  return text;
}

// ---- Execute --------------------------------------------------------------

TEST(MoveExecute, QueryPassAsksForTheSliderOnlyOnAnXYStage) {
  for (const bool xy : {true, false}) {
    WriteInstrument(xy ? decltype(kSerialDilute){}
                       : decltype(kSerialDilute){{{"DeviceType", "Item1"}, "\"Test Y\",0,\"Y\""}});
    CmdFields runList;
    const auto query = AddQuery(runList, true);
    AddEntry(runList, "MOVE.2.1");
    EXPECT_EQ(move::Execute(runList, "MOVE.2.1", Loaded(), false), xy ? "STATUS SLIDER\r\n" : "") << xy;
    EXPECT_EQ(query->Value("HIDDEN:GetQuery"), QVariant(true));
    EXPECT_EQ(query->Value("HIDDEN:Position"), QVariant::fromValue(Int(7))) << "the query pass moves nothing";
  }
}

TEST(MoveExecute, PostPassEndsTheLoop) {
  WriteInstrument();
  CmdFields runList;
  const auto query = AddQuery(runList, false, true);
  AddEntry(runList, "MOVE.2.1");
  EXPECT_EQ(move::Execute(runList, "MOVE.2.1", Loaded(), false), "");
  EXPECT_EQ(query->Value("HIDDEN:PostQuery"), QVariant(false));
  EXPECT_EQ(query->Value("HIDDEN:LowerStageLocked"), QVariant(false));
}

struct MainCase {
  const char *name;
  std::map<std::pair<QString, QString>, QString> ini;
  int previous;       // HIDDEN:Position before
  bool locked;        // HIDDEN:LowerStageLocked before
  const char *slider; // the slider reply, nullptr for none
  FieldMap fields;
  bool testMode;
  QString text;
  int position, plate, riser; // HIDDEN:Position, PlateType, StageRiserType after
  bool lockedAfter;
};

TEST(MoveExecute, MainPassTable) {
  const MainCase cases[] = {
      {"first Move of a run: lock, slider opened, A1 correction, travel Z",
       {},
       0,
       false,
       "CLOSED",
       {},
       false,
       Lines({"MOVE Z 0", "MOVE Y 1500", "HOME Y", "MOVE X 2000", "MOVE SLIDER_OPEN", "MOVE Y 20050", "MOVE X 10050",
              "MOVE Z -12000"}),
       1,
       1,
       0,
       true},
      {"second Move to the same position, well B3: short lift, X first",
       {},
       1,
       true,
       "OPEN",
       {{"SequenceList", "A1,B3,"}, {"CurrentIndex", QVariant::fromValue(Int(2))}},
       false,
       Lines({"MOVE Z -12000", "MOVE X 11850", "MOVE Y 20950", "MOVE Z -12000"}),
       1,
       1,
       0,
       true},
      {"test mode takes the first well",
       {},
       1,
       true,
       "OPEN",
       {{"SequenceList", "A1,B3,"}, {"CurrentIndex", QVariant::fromValue(Int(2))}},
       true,
       Lines({"MOVE Z -12000", "MOVE X 10050", "MOVE Y 20050", "MOVE Z -12000"}),
       1,
       1,
       0,
       true},
      {"an index beyond the list takes the first well",
       {},
       1,
       true,
       "OPEN",
       {{"SequenceList", "A1,B3,"}, {"CurrentIndex", QVariant::fromValue(Int(3))}},
       false,
       Lines({"MOVE Z -12000", "MOVE X 10050", "MOVE Y 20050", "MOVE Z -12000"}),
       1,
       1,
       0,
       true},
      {"well AB1 lies in row 27",
       {},
       0,
       true,
       nullptr,
       {{"SequenceList", "AB1,"}},
       false,
       Lines({"MOVE Z 0", "MOVE Y 44350", "MOVE X 10050", "MOVE Z -12000"}),
       1,
       1,
       0,
       true},
      {"a well name without a digit gives no well offset",
       {},
       0,
       true,
       nullptr,
       {{"SequenceList", "B,"}},
       false,
       Lines({"MOVE Z 0", "MOVE Y 20050", "MOVE X 10050", "MOVE Z -12000"}),
       1,
       1,
       0,
       true},
      {"without incremental wells no well offset",
       {},
       0,
       true,
       nullptr,
       {{"SequenceList", "B3,"}, {"optByIncrement", false}},
       false,
       Lines({"MOVE Z 0", "MOVE Y 20050", "MOVE X 10050", "MOVE Z -12000"}),
       1,
       1,
       0,
       true},
      {"upper stage with the slider open: slider closed, upper Z reference",
       {},
       0,
       true,
       "OPEN",
       {{"cboPosition", "Stage 2"}},
       false,
       Lines({"MOVE Z 0", "MOVE X 2000", "MOVE SLIDER_CLOSED", "MOVE Y 30050", "MOVE X 10050", "MOVE Z -10000"}),
       2,
       1,
       0,
       true},
      {"deck access without the lock: no lock, lock released, no final Z",
       {},
       1,
       false,
       "CLOSED",
       {{"cboPosition", "Deck Access"}},
       false,
       Lines({"MOVE Z 0", "MOVE X 50", "MOVE Y 40050"}),
       6,
       1,
       0,
       false},
      {"deck access releases a lock made before",
       {},
       6,
       true,
       "CLOSED",
       {{"cboPosition", "Deck Access"}},
       false,
       Lines({"MOVE Z 0", "MOVE X 50", "MOVE Y 40050"}),
       6,
       1,
       0,
       false},
      {"reservoir: full lift even at the same position, no final Z",
       {},
       3,
       true,
       "OPEN",
       {{"cboPosition", "Reservoir"}, {"cboVesselType", "Reservoir"}},
       false,
       Lines({"MOVE Z 0", "MOVE Y 20000", "MOVE X 20000"}),
       3,
       4,
       0,
       true},
      {"tip chute: no pitch offset, ends at Z 0",
       {},
       2,
       true,
       "OPEN",
       {{"cboPosition", "Tip Chute"}, {"cboVesselType", "384 Plate"}},
       false,
       Lines({"MOVE Z 0", "MOVE X 2000", "MOVE SLIDER_CLOSED", "MOVE X 40000", "MOVE Y 5000", "MOVE Z 0"}),
       5,
       2,
       0,
       true},
      {"tip rack: travel height of the rack",
       {},
       0,
       true,
       nullptr,
       {{"cboPosition", "Tip Rack"}, {"cboVesselType", "Tip Rack 300"}},
       false,
       Lines({"MOVE Z 0", "MOVE Y 20000", "MOVE X 30000", "MOVE Z -16000"}),
       4,
       5,
       0,
       true},
      {"384 wells with 96 channels: half a pitch off A1",
       {},
       0,
       true,
       nullptr,
       {{"cboVesselType", "384 Plate"}},
       false,
       Lines({"MOVE Z 0", "MOVE Y 19775", "MOVE X 9775", "MOVE Z -11900"}),
       1,
       2,
       0,
       true},
      {"384 wells with 384 channels: at A1",
       {},
       0,
       true,
       nullptr,
       {{"cboVesselType", "384 Plate"}, {"cboHeadType", "384 channels"}},
       false,
       Lines({"MOVE Z 0", "MOVE Y 20000", "MOVE X 10000", "MOVE Z -11900"}),
       1,
       2,
       0,
       true},
      {"1536 wells with 96 channels: one and a half pitches",
       {},
       0,
       true,
       nullptr,
       {{"cboVesselType", "1536 Plate"}},
       false,
       Lines({"MOVE Z 0", "MOVE Y 19662", "MOVE X 9662", "MOVE Z -11500"}),
       1,
       3,
       0,
       true},
      {"1536 wells with 384 channels: half a pitch",
       {},
       0,
       true,
       nullptr,
       {{"cboVesselType", "1536 Plate"}, {"cboHeadType", "384 channels"}},
       false,
       Lines({"MOVE Z 0", "MOVE Y 19887", "MOVE X 9887", "MOVE Z -11500"}),
       1,
       3,
       0,
       true},
      {"stage riser raises the travel height",
       {},
       1,
       true,
       nullptr,
       {{"chkStageRiser", true}},
       false,
       Lines({"MOVE Z -13000", "MOVE X 10050", "MOVE Y 20050", "MOVE Z -13000"}),
       1,
       1,
       1,
       true},
      {"without an X axis: no slider, no X line",
       {{{"DeviceType", "Item1"}, "\"Test Y\",0,\"Y\""}},
       0,
       false,
       "CLOSED",
       {},
       false,
       Lines({"MOVE Z 0", "MOVE Y 1500", "HOME Y", "MOVE Y 20000", "MOVE Z -12000"}),
       1,
       1,
       0,
       true},
      {"serial dilute, well B3: SD base for 8 channels with A1 and well offsets",
       kSerialDilute,
       0,
       true,
       nullptr,
       {{"cboHeadType", "8 channels"}, {"SequenceList", "A1,B3,"}, {"CurrentIndex", QVariant::fromValue(Int(2))}},
       false,
       Lines({"MOVE Z 0", "MOVE Y 20000", "MOVE X 10000", "MOVE SD_Y -550", "MOVE SD_X -1550", "MOVE Z -14000"}),
       1,
       1,
       0,
       true},
      {"serial dilute on the upper stage: 12 channel SD base",
       kSerialDilute,
       0,
       true,
       nullptr,
       {{"cboPosition", "Stage 2"}, {"cboHeadType", "12 channels"}},
       false,
       Lines({"MOVE Z 0", "MOVE Y 30000", "MOVE X 10000", "MOVE SD_Y 550", "MOVE SD_X 450", "MOVE Z -12000"}),
       2,
       1,
       0,
       true},
      {"serial dilute tip chute: the head's channels, no labware offsets",
       kSerialDilute,
       0,
       true,
       nullptr,
       {{"cboPosition", "Tip Chute"}, {"cboHeadType", "12 channels"}},
       false,
       Lines({"MOVE Z 0", "MOVE Y 5000", "MOVE X 40000", "MOVE SD_Y 2100", "MOVE SD_X 2000", "MOVE Z 0"}),
       5,
       1,
       0,
       true},
      {"serial dilute reservoir: no SD lines",
       kSerialDilute,
       0,
       true,
       nullptr,
       {{"cboPosition", "Reservoir"}, {"cboVesselType", "Reservoir"}},
       false,
       Lines({"MOVE Z 0", "MOVE Y 20000", "MOVE X 20000"}),
       3,
       4,
       0,
       true},
  };
  for (const MainCase &c : cases) {
    WriteInstrument(c.ini);
    CmdFields runList;
    const auto query = AddQuery(runList);
    query->SetValue("HIDDEN:Position", QVariant::fromValue(Int(c.previous)));
    query->SetValue("HIDDEN:LowerStageLocked", c.locked);
    const auto entry = AddEntry(runList, "MOVE.2.1", c.fields);
    if (c.slider)
      entry->Add(QString::fromLatin1(c.slider), "HIDDEN:QuerySTATUS SLIDER");
    EXPECT_EQ(move::Execute(runList, "MOVE.2.1", Loaded(), c.testMode), c.text) << c.name;
    EXPECT_EQ(query->Value("HIDDEN:Position"), QVariant::fromValue(Int(c.position))) << c.name;
    EXPECT_EQ(query->Value("HIDDEN:PlateType"), QVariant::fromValue(Int(c.plate))) << c.name;
    EXPECT_EQ(query->Value("HIDDEN:StageRiserType"), QVariant::fromValue(Int(c.riser))) << c.name;
    EXPECT_EQ(query->Value("HIDDEN:LowerStageLocked"), QVariant(c.lockedAfter)) << c.name;
    EXPECT_EQ(query->Value("HIDDEN:FailQuery"), QVariant(false)) << c.name;
  }
}

TEST(MoveExecute, WithoutAZStepSizeNothingIsSentAndTheRunIsAsked) {
  WriteInstrument({{{"Device_Type1_Cage1", "Axis3"}, "\"Z\",0,1,2000,1000,-100,24000,22000,1,-1,1,-1,-1,-1,0"}});
  for (const bool ignore : {false, true}) {
    CmdFields runList;
    const auto query = AddQuery(runList);
    query->SetValue("HIDDEN:IgnoreQuery", ignore);
    AddEntry(runList, "MOVE.2.1");
    EXPECT_EQ(move::Execute(runList, "MOVE.2.1", Loaded(), false),
              ignore ? QString() : QStringLiteral("Move cannot compute its positions: no step size for the Z axis"));
    EXPECT_EQ(query->Value("HIDDEN:FailQuery"), QVariant(!ignore));
    // The head did not move: the run state stays as it was.
    EXPECT_EQ(query->Value("HIDDEN:LowerStageLocked"), QVariant(false));
    EXPECT_EQ(query->Value("HIDDEN:Position"), QVariant::fromValue(Int(7)));
  }
}

// The installed device is type 1; a caption only [Position_2] holds, or one
// that no section holds, reads as the empty record, whose X and Y are 0.
const std::map<std::pair<QString, QString>, QString> kOtherDevice = {
    {{"Position_2", "Item1"}, "FRONT,\"Front Stage\",PIPETTE,0,9000,1,2,3,4,5,6,1,1,,0,0,1,0,0,0"}};

TEST(MoveExecute, APositionTheConfigurationLacksSendsNothingAndTheRunIsAsked) {
  WriteInstrument(kOtherDevice);
  for (const char *position : {"Front Stage", "Stage 9"}) {
    for (const bool ignore : {false, true}) {
      SCOPED_TRACE(std::string(position) + (ignore ? " after Ignore" : ""));
      CmdFields runList;
      const auto query = AddQuery(runList);
      query->SetValue("HIDDEN:IgnoreQuery", ignore);
      AddEntry(runList, "MOVE.2.1", {{"cboPosition", position}});
      EXPECT_EQ(move::Execute(runList, "MOVE.2.1", Loaded(), false),
                ignore ? QString()
                       : QStringLiteral("Move cannot compute its positions: the position \"%1\" is not in the "
                                        "instrument configuration")
                             .arg(QString::fromLatin1(position)));
      EXPECT_EQ(query->Value("HIDDEN:FailQuery"), QVariant(!ignore));
      // The head stayed where it was, and the commands after it know so.
      EXPECT_EQ(query->Value("HIDDEN:Position"), QVariant::fromValue(Int(7)));
      EXPECT_EQ(query->Value("HIDDEN:LowerStageLocked"), QVariant(false));
    }
  }
}

TEST(MoveExecute, ATargetBeyondAMotorPositionIsNeverSent) {
  WriteInstrument(
      {{{"Position_1", "Item1"}, "STAGE1,\"Stage 1\",PIPETTE,2147483600,20000,1,2,3,4,5,6,1,1,X,0,0,1,0,0,0"}});
  CmdFields runList;
  const auto query = AddQuery(runList);
  query->SetValue("HIDDEN:LowerStageLocked", true);
  AddEntry(runList, "MOVE.2.1");
  EXPECT_EQ(move::Execute(runList, "MOVE.2.1", Loaded(), false),
            "Move cannot compute its positions: X target out of range");
  EXPECT_EQ(query->Value("HIDDEN:FailQuery"), QVariant(true));
}

TEST(MoveWells, NamesAndCounts) {
  struct Case {
    const char *well;
    bool parsed;
    int row, column;
  } const cases[] = {{"A1", true, 0, 0},     {"B3", true, 1, 2}, {"H12", true, 7, 11}, {"AB1", true, 27, 0},
                     {"AF48", true, 31, 47}, {"A", false, 0, 0}, {"", false, 0, 0},    {"1", false, 0, 0}};
  for (const Case &c : cases) {
    const auto index = move::ParseWellName(c.well);
    ASSERT_EQ(index.has_value(), c.parsed) << c.well;
    if (index) {
      EXPECT_EQ(index->Row, c.row) << c.well;
      EXPECT_EQ(index->Column, c.column) << c.well;
    }
  }
  EXPECT_EQ(move::WellCount("A1,B1,"), 2);
  EXPECT_EQ(move::WellCount("A1,B1"), 2);
  EXPECT_EQ(move::WellCount("A1,"), 1);
  EXPECT_EQ(move::WellCount(""), 0);
  EXPECT_EQ(move::ChannelValue("96 channels"), 96);
  EXPECT_EQ(move::ChannelValue("channels"), 0);
}

// ---- Height check and Z reference ----------------------------------------

TEST(MoveHeight, ZReferenceForAGivenHeadAndTip) {
  WriteInstrument();
  CurrentRecords records = Loaded();
  // 200 - 50 (96 channel head) - 20 (lower stage) - 30 (tips) = 100 mm.
  EXPECT_EQ(GetZReference(records, true, records.Head, records.Tip), -10000);
  const HeadTypeRecord eight = ReadHeadRecord(records, "2", {});
  EXPECT_EQ(GetZReference(records, false, eight, records.Tip), -10000) << "200 - 30 - 40 - 30";
  // No tips: the head's own tip mounts (300 uL: 30 mm) count instead.
  EXPECT_EQ(GetZReference(records, true, records.Head, TipTypeRecord{}), -10000);
  EXPECT_EQ(GetZReference(records, true, false, false), -10000) << "the installed head and tips";
}

TEST(MoveHeight, VesselFitsTable) {
  WriteInstrument();
  CurrentRecords records = Loaded();
  const auto plate = [&](const char *n) { return ReadPlateRecord(records, n, {}); };
  const PositionRecord stage1 = ReadStagePosition(records, "1", {}, {});
  EXPECT_TRUE(move::IsVesselTooHigh(records, stage1, plate("1"), records.Head, records.Tip));
  EXPECT_FALSE(move::IsVesselTooHigh(records, stage1, plate("6"), records.Head, records.Tip)) << "tall plate";
  EXPECT_TRUE(move::IsVesselTooHigh(records, stage1, plate("7"), records.Head, records.Tip)) << "deep plate";
  EXPECT_FALSE(move::IsVesselTooHigh(records, stage1, plate("7"), records.Head, records.Tip, 10)) << "on a riser";
  PositionRecord unchecked = stage1;
  unchecked.Field17 = true;
  EXPECT_TRUE(move::IsVesselTooHigh(records, unchecked, plate("6"), records.Head, records.Tip));
}

// ---- Validation -------------------------------------------------------------

struct CheckCase {
  const char *name;
  std::map<std::pair<QString, QString>, QString> ini;
  FieldMap fields;
  QString failText;
};

TEST(MoveValidate, ChecksTable) {
  const CheckCase cases[] = {
      {"a command that passes", {}, {}, ""},
      {"riser not allowed on the stage",
       {},
       {{"cboPosition", "Stage 2"}, {"chkStageRiser", true}},
       Lines({"Riser 10 cannot be used at Stage 2"})},
      {"riser does not take the vessel type",
       {},
       {{"cboPosition", "Reservoir"}, {"cboVesselType", "Reservoir"}, {"chkStageRiser", true}},
       Lines({"Reservoir cannot be used with Riser 10"})},
      {"riser not ticked: no riser line", {}, {{"cboPosition", "Stage 2"}, {"chkStageRiser", false}}, ""},
      {"too high",
       {},
       {{"cboVesselType", "Tall Plate"}},
       Lines({"Tall Plate is too high to be used at Stage 1",
              "(when 96 Channel Head pipette head with 300 uL Tips installed)"})},
      {"too high on its riser",
       {},
       {{"cboVesselType", "Deep Plate"}, {"chkStageRiser", true}},
       Lines({"Deep Plate is too high to be used at Stage 1",
              "(when 96 Channel Head pipette head with 300 uL Tips installed)"})},
      {"no wells",
       {},
       {{"optByWell", true}, {"optByIncrement", false}, {"SequenceList", ""}},
       Lines({"No wells have been selected"})},
      {"incremental without wells",
       {},
       {{"SequenceList", ""}},
       Lines({"The row and columns selected will not produce any movement in the incremental direction specified"})},
      {"no head",
       {},
       {{"VALIDATE:Register1", QVariant::fromValue(Int(0))}},
       Lines({"No pipette head has been selected either via Head Collect or Main Sequence commands."})},
      {"head not allowed on the labware",
       {},
       {{"cboVesselType", "384 Plate"}},
       Lines({"384 Plate cannot be used with a 96 Channel Head pipette head"})},
      {"tip rack with a microtiter module, then the stage",
       {},
       {{"cboPosition", "Tip Rack"}},
       Lines({"The selected vessel and head types cannot be used together", "96 Plate cannot be used at Tip Rack"})},
      {"tip chute with a microtiter module",
       {},
       {{"cboPosition", "Tip Chute"}},
       Lines({"The selected vessel and head types cannot be used together"})},
      {"tip chute with a serial-dilute module skips the head checks",
       {},
       {{"cboPosition", "Tip Chute"},
        {"cboPipetteModule", "SD Module"},
        {"VALIDATE:Register1", QVariant::fromValue(Int(0))}},
       ""},
      {"deck access skips the head and channel checks",
       {},
       {{"cboPosition", "Deck Access"},
        {"VALIDATE:Register1", QVariant::fromValue(Int(0))},
        {"cboHeadType", "8 channels"}},
       ""},
      {"taller vessel on stage 5, then the tip mismatch",
       {},
       {{"cboPosition", "Reservoir"},
        {"cboHeadType", "8 channels"},
        {"VALIDATE:Register12", QVariant::fromValue(Int(6))}},
       Lines({"The vessel on Stage 5 is taller than the vessel on Stage 3",
              "(when incremental column movements have been specified)",
              "Head type mismatch (8 channels <> 300 uL Tips)"})},
      {"equally tall vessel on stage 5",
       {},
       {{"cboPosition", "Reservoir"},
        {"cboHeadType", "8 channels"},
        {"VALIDATE:Register12", QVariant::fromValue(Int(1))}},
       Lines({"Head type mismatch (8 channels <> 300 uL Tips)"})},
      {"head mismatch on a serial-dilute module",
       kSerialDilute,
       {{"cboPipetteModule", "SD Module"},
        {"cboHeadType", "12 channels"},
        {"VALIDATE:Register1", QVariant::fromValue(Int(2))}},
       Lines({"Head type mismatch (12 channels <> 8 Channel Head)"})},
      {"matching head on a serial-dilute module",
       kSerialDilute,
       {{"cboPipetteModule", "SD Module"},
        {"cboHeadType", "8 channels"},
        {"VALIDATE:Register1", QVariant::fromValue(Int(2))}},
       ""},
      {"a position of the other device type",
       kOtherDevice,
       {{"cboPosition", "Front Stage"}},
       Lines({"The position \"Front Stage\" is not in the instrument configuration"})},
      {"a position no device has",
       {},
       {{"cboPosition", "Stage 9"}},
       Lines({"The position \"Stage 9\" is not in the instrument configuration"})},
      {"a position the file no longer holds, with the other checks after it",
       {},
       {{"cboPosition", "Stage 9"}, {"SequenceList", ""}},
       Lines({"The position \"Stage 9\" is not in the instrument configuration",
              "The row and columns selected will not produce any movement in the incremental direction specified"})},
  };
  for (const CheckCase &c : cases) {
    WriteInstrument(c.ini);
    for (const bool autoCorrect : {false, true}) {
      CmdFields doc;
      const auto command = AddEntry(doc, "MOVE.3", c.fields);
      CurrentRecords records = Loaded();
      EXPECT_EQ(move::ValidateFields(*command, records, autoCorrect), c.failText.isEmpty()) << c.name;
      EXPECT_EQ(command->FailText, c.failText) << c.name;
      // The Move corrects nothing: a failing command is never valid.
      EXPECT_EQ(command->Valid, c.failText.isEmpty()) << c.name << " auto-correct " << autoCorrect;
    }
  }
}

// ---- Run-list entry ---------------------------------------------------------

class MoveForm : public ::testing::Test {
protected:
  void SetUp() override {
    WriteInstrument();
    form = std::make_unique<move::frmCmd>();
    form->Load();
  }
  std::unique_ptr<move::frmCmd> form;
};

TEST_F(MoveForm, RunListEntriesWalkTheWellsAndShareOneQueryRecord) {
  CmdFields doc;
  const auto source = doc.Add(form.get(), "MAINSEQUENCE.1", "MOVE.3");
  ASSERT_TRUE(source);
  source->SetValue("SequenceList", "A1,B1,");
  source->SetValue("CurrentIndex", QVariant::fromValue(Int(0)));
  source->SetValue("cboPosition", "Stage 2");
  CmdFields runList;
  runList.setNextKey(6);

  QList<int> indexes;
  QStringList keys;
  for (int i = 0; i < 3; ++i) {
    bool reset = false;
    const auto entry = form->AddToList(nullptr, doc, runList, "MOVE.3", reset);
    ASSERT_TRUE(entry);
    keys << entry->Key;
    indexes << entry->Value("CurrentIndex").toInt();
    EXPECT_EQ(entry->Value("CurrentIndex").typeId(), QMetaType::Short);
    EXPECT_EQ(entry->Value("cboPosition"), QVariant("Stage 2")) << "the entry copies the command";
  }
  EXPECT_EQ(keys, QStringList({"MOVE.3.7", "MOVE.3.8", "MOVE.3.9"}));
  EXPECT_EQ(indexes, QList<int>({1, 2, 1}));
  EXPECT_EQ(source->Value("CurrentIndex"), QVariant::fromValue(Int(1)));
  int queries = 0;
  for (const auto &record : runList)
    queries += record->Key == u"QUERY";
  EXPECT_EQ(queries, 1);
  EXPECT_EQ(runList.Item("QUERY")->Count(), 0) << "a bare run state record";

  source->SetValue("CurrentIndex", QVariant::fromValue(Int(1)));
  bool reset = true;
  const auto entry = form->AddToList(nullptr, doc, runList, "MOVE.3", reset);
  EXPECT_EQ(entry->Value("CurrentIndex"), QVariant::fromValue(Int(1))) << "reset starts at the first well";
}

// A command holding the very fields its entries get gives each entry those
// fields to share, and keeps doing so over many entries; once a field of the
// command is gone, the next entry is made whole, with every field an entry
// of the command has, however many entries shared the command's before.
TEST_F(MoveForm, EntriesShareTheCommandsFieldsOnlyWhileTheyAreAnEntrysFields) {
  CmdFields doc;
  const auto source = doc.Add(form.get(), "MAINSEQUENCE.1", "MOVE.3");
  ASSERT_TRUE(source);
  CmdFields runList;
  std::vector<std::shared_ptr<Fields>> entries;
  for (int i = 0; i < 40; ++i) {
    bool reset = false;
    entries.push_back(form->AddToList(nullptr, doc, runList, "MOVE.3", reset));
    ASSERT_TRUE(entries.back());
  }
  for (size_t i = 1; i < entries.size(); ++i)
    EXPECT_TRUE(source->SharesFieldsWith(*entries[i])) << "entry " << i;

  ASSERT_TRUE(source->Get("cboPosition"));
  source->Remove("cboPosition");
  for (int i = 0; i < 3; ++i) {
    bool reset = false;
    const auto entry = form->AddToList(nullptr, doc, runList, "MOVE.3", reset);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(source->SharesFieldsWith(*entry));
    EXPECT_TRUE(entry->Get("cboPosition")) << "the entry has every field of the command's entries";
    EXPECT_EQ(entry->Count(), entries.front()->Count());
  }
}

TEST_F(MoveForm, ANewCommandHasTheWholeFieldSet) {
  CmdFields doc;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "MOVE.3");
  ASSERT_TRUE(record);
  QStringList keys;
  for (const auto &field : *record)
    keys << field->Key;
  EXPECT_EQ(keys.size(), 37);
  EXPECT_EQ(keys, move::FieldKeys());
  EXPECT_EQ(record->Value("SequenceList"), QVariant("A1,"));
  EXPECT_EQ(record->Value("CurrentIndex"), QVariant::fromValue(Int(1)));
  // The pattern its page shows first, by its place in the list.
  EXPECT_EQ(record->Value("cboIncrSequence"), QVariant::fromValue(Int(1)));
  // The registers of what its page shows, as Set stores them: "96 Plate"
  // (PlateType Item1) at "Stage 1" (Position_1 Item1), which stands on stage
  // 1; register 8 tells the commands after it what stands there, the other
  // stages are as the commands before it left them.
  EXPECT_EQ(record->Value("VALIDATE:Register4"), QVariant::fromValue(qint32(1)));
  EXPECT_EQ(record->Value("VALIDATE:Register7"), QVariant::fromValue(qint32(1)));
  EXPECT_EQ(record->Value("VALIDATE:Register8"), QVariant::fromValue(qint32(1)));
  EXPECT_EQ(record->Value("VALIDATE:Register8Locked"), QVariant(true));
  for (int n = 9; n <= 13; ++n)
    EXPECT_EQ(record->Value(QStringLiteral("VALIDATE:Register%1Locked").arg(n)), QVariant(false)) << n;
  EXPECT_EQ(record->Value("optByIncrement"), QVariant(true));
  EXPECT_EQ(record->Value("chkStageRiser"), QVariant(false));
  // Texts for the lists, Booleans for the boxes and options, Integers for
  // the pattern, the index and the registers received; the registers it
  // defines are Longs, as Set stores them.
  const QStringList longs{"VALIDATE:Register4", "VALIDATE:Register7", "VALIDATE:Register8"};
  for (const auto &field : *record) {
    const QString &key = field->Key;
    const int expected = key.endsWith(u"Locked") || key.startsWith(u"chk") || key.startsWith(u"opt") ? QMetaType::Bool
                         : longs.contains(key)                                                       ? QMetaType::Int
                         : key.startsWith(u"VALIDATE:") || key == u"CurrentIndex" || key == u"cboIncrSequence"
                             ? QMetaType::Short
                             : QMetaType::QString;
    EXPECT_EQ(field->Value.typeId(), expected) << qPrintable(key);
  }
  EXPECT_EQ(record->Item("cboPosition")->Caption, "Position");
  EXPECT_EQ(record->Item("CurrentIndex")->Caption, "Current Index");
  EXPECT_EQ(record->Item("VALIDATE:Register1")->Caption, "");
  EXPECT_EQ(record->Text, "Move to " + record->Value("cboPosition").toString());
  EXPECT_FALSE(record->Item("VALIDATE:Register5"));
}

TEST_F(MoveForm, ThePageHoldsEveryControl) {
  EXPECT_EQ(form->Title(), "Move to Position");
  EXPECT_EQ(form->HelpContextID(), 9003);
  EXPECT_FALSE(form->KVXExcluded());
  for (const char *name : {"lblTitle",        "imgCmdLarge",        "cboPosition", "cboVesselType",   "chkStageRiser",
                           "cboStageRiser",   "cboPipetteModule",   "cboHeadType", "fraWells",        "optByIncrement",
                           "cboIncrSequence", "cboRowStart",        "cboRowEnd",   "cboRowIncrement", "cboColumnStart",
                           "cboColumnEnd",    "cboColumnIncrement", "optByWell",   "flxWellSelect",   "txtSequence"})
    EXPECT_TRUE(form->Frame()->findChild<QWidget *>(name)) << name;
  for (int i : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13})
    EXPECT_TRUE(form->Frame()->findChild<QWidget *>(QStringLiteral("lblField_%1").arg(i))) << i;
  EXPECT_FALSE(form->Frame()->findChild<QComboBox *>("cboPosition")->isEditable());
}

TEST_F(MoveForm, ExecuteAndValidationReadTheFileAsItIsNow) {
  CmdFields runList;
  AddQuery(runList);
  AddEntry(runList, "MOVE.2.1");
  EXPECT_TRUE(form->Execute(runList, "MOVE.2.1").endsWith("MOVE Z -12000\r\n"));
  IniHelper().WriteValue("Z_Calibration", "MountHeight", IniFile(), "210");
  EXPECT_TRUE(form->Execute(runList, "MOVE.2.1").endsWith("MOVE Z -13000\r\n"));

  CmdFields doc;
  const auto command = AddEntry(doc, "MOVE.3", {{"cboVesselType", "Tall Plate"}});
  EXPECT_FALSE(form->ValidateFields(*command, true));
  EXPECT_FALSE(command->Valid);
}

TEST_F(MoveForm, TheChannelCountIsTheStoredChoiceNotWhatThePageLists) {
  auto *heads = form->Frame()->findChild<QComboBox *>("cboHeadType");
  heads->addItem("96 channels", 96);
  CmdFields doc;
  const auto command = AddEntry(doc, "MOVE.3", {{"cboPosition", "Reservoir"}, {"cboHeadType", "8 channels"}});
  EXPECT_FALSE(form->ValidateFields(*command, false));
  EXPECT_EQ(command->FailText, Lines({"Head type mismatch (8 channels <> 300 uL Tips)"}));
}

// ---- The shipped configuration with the 1/8/12 module -----------------------

// The module's sequences are hidden by [Modules] KVXExcluded, so the Move
// is driven here directly, on each shipped file with the 1/8/12 module
// (cage 2) installed.
//
// By hand, from the file: encoders off, so SD X and SD Y move 80 steps a
// millimetre (step size 1 / 80 = 0.0125 mm) and Pellion.ini's serial-dilute
// pairs are millimetres times 80. Stage 2 (Position_1 Item2) holds the pairs
// 20,110 (1 channel), 20,119 (8) and 20,110 (12): SD X 1600, SD Y 8800 or
// 9520. The 96 well plates' A1 lies on the reference A1 (14.38, 11.24 mm),
// so nothing is added for it. A well adds 9 mm a column to SD X and 9 mm a
// row to SD Y, each through the second factor of its pair (+1: right and to
// the front): column 12 adds 11 x 9 mm = 99 mm = 7920 steps, row H adds
// 7 x 9 mm = 63 mm = 5040 steps. So:
//   A1,  1 channel:   SD X 1600,           SD Y 8800
//   A12, 1 channel:   SD X 1600 + 7920 = 9520, SD Y 8800
//   H1,  1 channel:   SD X 1600,           SD Y 8800 + 5040 = 13840
//   A12, 8 channels:  SD X 9520,           SD Y 9520
//   H1,  12 channels: SD X 1600,           SD Y 13840
// The tip rack stage 2 is taught at the same pairs; the wash station
// (280,200: 22400, 16000) addresses no wells.
TEST(MoveShipped, TheSerialDiluteHeadReachesEachWellOfAPlate) {
  const struct {
    const char *position, *labware, *well, *head;
    qint64 sdx, sdy;
  } cases[] = {
      {"Stage 2", "96 Well Flat Bottom", "A1", "1 channel", 1600, 8800},
      {"Stage 2", "96 Well Flat Bottom", "A12", "1 channel", 9520, 8800},
      {"Stage 2", "96 Well Flat Bottom", "H1", "1 channel", 1600, 13840},
      {"Stage 2", "96 Well Flat Bottom", "A12", "8 channels", 9520, 9520},
      {"Stage 2", "96 Well Flat Bottom", "H1", "12 channels", 1600, 13840},
      {"Tip Rack Stage 2", "300 uL Tip Rack", "A12", "1 channel", 9520, 8800},
      {"Wash Station", "Wash Station", "A12", "1 channel", 22400, 16000},
  };
  for (const char *file : {"Pellion.ini.new", "Pellion-calibration.ini.new"}) {
    SCOPED_TRACE(file);
    ASSERT_NO_FATAL_FAILURE(UseShipped(file));
    IniHelper().WriteValue("CageType", "Installed", IniFile(), "2");
    IniHelper().WriteValue("HeadType", "Installed", IniFile(), "3");
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.position) + " " + c.well + " " + c.head);
      CmdFields runList;
      AddQuery(runList);
      AddEntry(runList, "MOVE.2.1",
               {{"cboPosition", c.position},
                {"cboVesselType", c.labware},
                {"cboPipetteModule", "1/8/12 Channel Pipetting Module"},
                {"cboHeadType", c.head},
                {"SequenceList", QString::fromLatin1(c.well) + u','},
                {"HIDDEN:QuerySTATUS SLIDER", "SLIDER=OPEN"}});
      CurrentRecords records = Loaded();
      const QString text = move::Execute(runList, "MOVE.2.1", records, false);
      EXPECT_TRUE(text.contains(QStringLiteral("MOVE SD_Y %1\r\nMOVE SD_X %2\r\n").arg(c.sdy).arg(c.sdx)))
          << qPrintable(text);
    }
  }
}

// The per-stage checks on each shipped file, with its microtiter module, 96
// channel head and 300 uL tips installed (registers 1 and 2 name them). The
// plate stages stand on stages 1 to 6, the tip rack stages on 1 and 2.
//
// By hand, from the file: the 96 Well Flat Bottom is 14.22 mm tall, the 96
// Deep Well 2 mL 41.3 mm. With 8 channels at stage 3 the plate on stage 5
// (register 12) is the neighbour, with 12 channels at stage 1 the one on
// stage 2 (register 9); a taller one adds its lines, an equal one nothing.
// The 8 and 12 channel choices differ from the tips' 96 channels, which on
// a microtiter module adds the tip mismatch line. The wash station labware
// may stand on no stage; the cooling block only on stages 1 to 3. The
// tallest labware here, the deep well plate, stays below the head: the 96
// channel head reaches the lower stage at (245.5 - 57.8 - 38 - 51.5) mm =
// 98.2 mm, more than its 41.3 + 5 mm travel height.
TEST(MoveShipped, PerStageChecksOfTheShippedPositions) {
  const QString mismatch8 = QStringLiteral("Head type mismatch (8 channels <> 300 uL Tips (96 Channel))");
  const QString mismatch12 = QStringLiteral("Head type mismatch (12 channels <> 300 uL Tips (96 Channel))");
  const struct {
    const char *name;
    FieldMap fields;
    QStringList lines;
  } cases[] = {
      {"a taller plate on stage 5, 8 channels at stage 3",
       {{"cboPosition", "Stage 3"},
        {"cboHeadType", "8 channels"},
        {"VALIDATE:Register12", QVariant::fromValue(Int(4))}},
       {"The vessel on Stage 5 is taller than the vessel on Stage 3",
        "(when incremental column movements have been specified)", mismatch8}},
      {"an equally tall plate on stage 5",
       {{"cboPosition", "Stage 3"},
        {"cboHeadType", "8 channels"},
        {"VALIDATE:Register12", QVariant::fromValue(Int(1))}},
       {mismatch8}},
      {"a taller plate on stage 2, 12 channels at stage 1",
       {{"cboPosition", "Stage 1"},
        {"cboHeadType", "12 channels"},
        {"VALIDATE:Register9", QVariant::fromValue(Int(4))}},
       {"The vessel on Stage 2 is taller than the vessel on Stage 1", mismatch12}},
      {"a taller plate on stage 2 seen from the tip rack stage on stage 1",
       {{"cboPosition", "Tip Rack Stage 1"},
        {"cboHeadType", "12 channels"},
        {"VALIDATE:Register9", QVariant::fromValue(Int(4))}},
       {"The selected vessel and head types cannot be used together",
        "The vessel on Stage 2 is taller than the vessel on Stage 1", mismatch12}},
      {"labware not allowed on the stage",
       {{"cboPosition", "Stage 1"}, {"cboVesselType", "Wash Station"}},
       {"Wash Station cannot be used at Stage 1"}},
      {"a riser not allowed on the stage",
       {{"cboPosition", "Stage 4"}, {"chkStageRiser", true}, {"cboStageRiser", "Cooling Block"}},
       {"Cooling Block cannot be used at Stage 4"}},
      {"a riser allowed on the stage, under a plate", {{"chkStageRiser", true}, {"cboStageRiser", "Riser 10 mm"}}, {}},
      {"a Move that passes", {{"cboPosition", "Stage 6"}}, {}},
  };
  for (const char *file : {"Pellion.ini.new", "Pellion-calibration.ini.new"}) {
    SCOPED_TRACE(file);
    ASSERT_NO_FATAL_FAILURE(UseShipped(file));
    for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      FieldMap fields = {{"cboVesselType", "96 Well Flat Bottom"},
                         {"cboPipetteModule", "96/384 Channel Pipetting Module"}};
      for (const auto &[k, v] : c.fields)
        fields[k] = v;
      CmdFields doc;
      const auto command = AddEntry(doc, "MOVE.3", fields);
      CurrentRecords records = Loaded();
      QString expected;
      for (const QString &line : c.lines)
        expected += line + QStringLiteral("\r\n");
      EXPECT_EQ(move::ValidateFields(*command, records, false), expected.isEmpty());
      EXPECT_EQ(command->FailText, expected);
    }
  }
}

// The deck each shipped file describes: stages 1 and 2 on the lower deck,
// 3 to 6 on the upper one, and a Move finds its Z at its own deck's height.
//
// By hand, from the file, with the installed 96 Channel Head 300 uL (a
// microtiter head: HeadDepth_96_384 57.8 mm) and 300 uL Tips (96 Channel)
// (mount depth 51.5 mm): the stage surface lies at MountHeight 245.5 mm
// less head, stage and tip, in Z steps of 0.005 mm with the Z stroke sign
// -1 and DeltaZ 0:
//   upper deck (StageHeightUpper 62.5): 245.5 - 57.8 - 62.5 - 51.5 = 73.7 mm
//     -> -73.7 / 0.005 = -14740
//   lower deck (StageHeightLower 38):   245.5 - 57.8 - 38 - 51.5 = 98.2 mm
//     -> -98.2 / 0.005 = -19640
// The Move ends at the travel height over the 96 Well Flat Bottom: its
// 14.22 mm plus its 5 mm travel offset, 19.22 / 0.005 = 3844 steps up (the
// Z up sign +1): -14740 + 3844 = -10896 on stages 3 to 6 and
// -19640 + 3844 = -15796 on stages 1 and 2, 4900 steps (24.5 mm) apart.
TEST(MoveShipped, EachStageIsReachedAtTheHeightOfItsDeck) {
  for (const char *file : {"Pellion.ini.new", "Pellion-calibration.ini.new"}) {
    SCOPED_TRACE(file);
    ASSERT_NO_FATAL_FAILURE(UseShipped(file));
    for (int stage = 1; stage <= 6; ++stage) {
      const QString position = QStringLiteral("Stage %1").arg(stage);
      SCOPED_TRACE(position.toStdString());
      const bool lower = stage <= 2;
      const auto found = FindStagePosition(Loaded(), position, 1);
      ASSERT_TRUE(found);
      EXPECT_EQ(found->LowerStage, lower);
      CmdFields runList;
      AddQuery(runList);
      AddEntry(runList, "MOVE.2.1",
               {{"cboPosition", position},
                {"cboVesselType", "96 Well Flat Bottom"},
                {"cboPipetteModule", "96/384 Channel Pipetting Module"},
                {"cboHeadType", "96 channels"},
                {"HIDDEN:QuerySTATUS SLIDER", lower ? "SLIDER=OPEN" : "SLIDER=CLOSED"}});
      const QString text = move::Execute(runList, "MOVE.2.1", Loaded(), false);
      EXPECT_TRUE(text.endsWith(lower ? QStringLiteral("MOVE Z -15796\r\n") : QStringLiteral("MOVE Z -10896\r\n")))
          << qPrintable(text);
    }
  }
}

// Which stages stand side by side on the first device's deck. A 96 channel
// head working with 8 channels steps from column to column along X, its
// body over the next stage along X; with 12 channels from row to row along
// Y. So the per-stage checks' neighbours, 3|5 and 4|6 (8 channels) and
// 1|2, 3|4 and 5|6 (12 channels), must be exactly the stages of one deck
// that stand next to each other along X and along Y, in the travel of X
// (0 to 298 mm at 0.01 mm a step) and of Y (0 to 238 mm).
TEST(MoveShipped, TheShippedDeckHasTheNeighboursTheChecksCompare) {
  for (const char *file : {"Pellion.ini.new", "Pellion-calibration.ini.new"}) {
    SCOPED_TRACE(file);
    ASSERT_NO_FATAL_FAILURE(UseShipped(file));
    const CurrentRecords records = Loaded();
    QList<PositionRecord> stages;
    for (int stage = 1; stage <= 6; ++stage) {
      const auto found = FindStagePosition(records, QStringLiteral("STAGE%1").arg(stage), 0);
      ASSERT_TRUE(found) << stage;
      EXPECT_EQ(found->Field16, stage);
      EXPECT_GE(found->X, 0);
      EXPECT_LE(found->X, 29800);
      EXPECT_GE(found->Y, 0);
      EXPECT_LE(found->Y, 23800);
      stages << *found;
    }
    // Side by side: on one deck, in one row (or column), with no stage of
    // that deck between them.
    const auto between = [&](const PositionRecord &a, const PositionRecord &b, bool alongX) {
      for (const PositionRecord &c : stages) {
        if (c.LowerStage != a.LowerStage || &c == &a || &c == &b)
          continue;
        const bool inLine = alongX ? c.Y == a.Y : c.X == a.X;
        const qint32 at = alongX ? c.X : c.Y;
        const qint32 from = alongX ? a.X : a.Y;
        const qint32 to = alongX ? b.X : b.Y;
        const qint32 lo = std::min(from, to);
        const qint32 hi = std::max(from, to);
        if (inLine && at > lo && at < hi)
          return true;
      }
      return false;
    };
    QStringList alongX, alongY;
    for (int i = 0; i < 6; ++i)
      for (int j = i + 1; j < 6; ++j) {
        const PositionRecord &a = stages[i];
        const PositionRecord &b = stages[j];
        if (a.LowerStage != b.LowerStage)
          continue;
        const QString pair = QStringLiteral("%1|%2").arg(i + 1).arg(j + 1);
        if (a.Y == b.Y && !between(a, b, true))
          alongX << pair;
        if (a.X == b.X && !between(a, b, false))
          alongY << pair;
      }
    EXPECT_EQ(alongX, QStringList({"3|5", "4|6"}));
    EXPECT_EQ(alongY, QStringList({"1|2", "3|4", "5|6"}));
  }
}

TEST(MoveModule, LoadsThroughTheComponentFactory) {
  WriteInstrument();
  auto cmd = std::dynamic_pointer_cast<ICmd>(ComponentFactory::Create("OBPMove.Connect"));
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->Key(), "MOVE");
  EXPECT_FALSE(cmd->CanTest());
  EXPECT_EQ(cmd->ModuleName(), "Pellion");
  EXPECT_TRUE(cmd->GlobalValues());
  EXPECT_EQ(cmd->Form()->Title(), "Move to Position");
}

} // namespace

namespace {

// What the instrument would refuse of the lines the run sends for each well
// of a Move's list, one run-list entry a well as the run list holds them,
// carried through the run's passes to the model of the instrument that
// validation walks (the query pass asks where the slider stands).
QStringList RefusedLines(const Fields &command, const CurrentRecords &records) {
  move::frmCmd form;
  form.Load();
  InstrumentModel model(records);
  CmdFields runList;
  QStringList refused;
  const qsizetype wells =
      std::max<qsizetype>(1, command.Value("SequenceList").toString().split(u',', Qt::SkipEmptyParts).size());
  for (qsizetype well = 1; well <= wells; ++well) {
    const auto entry = runList.AddFields(nullptr, QString(), QStringLiteral("MOVE.3.%1").arg(well));
    entry->AddCopies(command);
    entry->Selected = true;
    const QVariant index = QVariant::fromValue(qint16(well));
    if (!entry->SetValue(QStringLiteral("CurrentIndex"), index))
      entry->Add(index, QStringLiteral("CurrentIndex"));
    if (const auto refusal = testsupport::WalkEntry(form, runList, entry->Key, model, records))
      refused << refusal->Reason;
  }
  return refused;
}

} // namespace

// The instrument refuses a Move's line when one of its wells lies beyond an
// axis's travel (validation's walk finds it before any motion), with the
// axis, the target and the limit it passes. On the
// shipped file with limits and places changed as each case says; by hand:
//  - the Single Well Reservoir's A1 lies 63.9 - 14.38 = 49.52 mm right of
//    the reference A1: on stage 5 (X 28000) the 96 head goes to X 32952;
//  - 1 channel at A12 of a 96 plate on stage 5 (SD X 280 mm): 280 + 11 x 9
//    = 379 mm, 30320 steps at 80 a millimetre; the SD X far limit of 280 mm
//    is 22400 steps. The well list's first well, A1 (22400), lies within;
//  - 12 channels at H1 on stage 6 (SD Y 110 mm): 110 + 7 x 9 = 173 mm, 13840
//    steps, past a limit of 110 mm (8800);
//  - stage 1 stands on the lower deck, where the slider is open and X ends
//    at its alternative limit: the reservoir there, 2000 + 4952 = 6952, is
//    past an alternative limit of 6000, while on stage 3 (upper deck, 19952)
//    only the far limit of 34000 counts;
//  - the 96 head over a 384 plate goes half a pitch and the plate's own A1
//    correction back: 2.25 + 2.25 mm, 450 steps; with stage 1 at Y 0 that is
//    Y -450, below the near limit of -100.
// How far is said in millimetres: X and Y at 0.01 mm a step, the
// serial-dilute axes at 1/80 mm (379 - 280 = 99 mm, 173 - 110 = 63 mm).
TEST(MoveRun, AWellBeyondAnAxisTravelIsALineTheInstrumentRefuses) {
  const QString microtiter = QStringLiteral("96/384 Channel Pipetting Module");
  const QString serialDilute = QStringLiteral("1/8/12 Channel Pipetting Module");
  const struct {
    const char *name;
    std::map<std::pair<QString, QString>, QString> ini;
    FieldMap fields;
    QStringList lines;
  } cases[] = {
      {"the reservoir on stage 5 past a shorter X travel",
       {{{"Device_Type1_Cage1", "Axis1"}, "\"X\",0.01,50,8000,6000,-100,30000,29300,1,-1,1,-1,1,-1,0"}},
       {{"cboPosition", "Stage 5"}, {"cboVesselType", "Single Well Reservoir"}, {"cboPipetteModule", microtiter}},
       {"Movement beyond maximum allowed for this axis (X 32952, limit 30000): 29.52 mm too far"}},
      {"the same reservoir within the shipped travel",
       {},
       {{"cboPosition", "Stage 5"}, {"cboVesselType", "Single Well Reservoir"}, {"cboPipetteModule", microtiter}},
       {}},
      {"the second well of the list past the SD X travel",
       {{{"CageType", "Installed"}, "2"},
        {{"Device_Type1_Cage2", "Axis5"}, "\"SDX\",1,20,3000,2000,-1,280,22000,-1,1,-1,1,-1,1,5"}},
       {{"cboPosition", "Stage 5"},
        {"cboPipetteModule", serialDilute},
        {"cboHeadType", "1 channel"},
        {"SequenceList", "A1,A12,"}},
       {"Movement beyond maximum allowed for this axis (SD_X 30320, limit 22400): 99 mm too far"}},
      {"row H past the SD Y travel",
       {{{"CageType", "Installed"}, "2"},
        {{"Device_Type1_Cage2", "Axis6"}, "\"SDY\",1,20,3000,2000,-5,110,8600,-1,1,-1,1,-1,1,5"}},
       {{"cboPosition", "Stage 6"},
        {"cboPipetteModule", serialDilute},
        {"cboHeadType", "12 channels"},
        {"SequenceList", "A1,H1,"}},
       {"Movement beyond maximum allowed for this axis (SD_Y 13840, limit 8800): 63 mm too far"}},
      {"the lower deck ends X at the alternative limit",
       {{{"Device_Type1_Cage1", "Axis1"}, "\"X\",0.01,50,8000,6000,-100,34000,6000,1,-1,1,-1,1,-1,0"}},
       {{"cboPosition", "Stage 1"}, {"cboVesselType", "Single Well Reservoir"}, {"cboPipetteModule", microtiter}},
       {"Movement beyond maximum allowed for this axis (X 6952, limit 6000, slider open): 9.52 mm too far"}},
      {"the upper deck ends X at the far limit",
       {{{"Device_Type1_Cage1", "Axis1"}, "\"X\",0.01,50,8000,6000,-100,34000,6000,1,-1,1,-1,1,-1,0"}},
       {{"cboPosition", "Stage 3"}, {"cboVesselType", "Single Well Reservoir"}, {"cboPipetteModule", microtiter}},
       {}},
      {"below the near limit",
       {{{"Position_1", "Item1"}, "STAGE1,\"Stage 1\",PIPETTE,2000,0,20,15,20,24,20,15,1,1,,1,1,1,0,0,0"}},
       {{"cboPosition", "Stage 1"},
        {"cboVesselType", "384 Well Flat Bottom"},
        {"cboPipetteModule", microtiter},
        {"SequenceList", "A1,"}},
       {"Movement beyond maximum allowed for this axis (Y -450, limit -100): 3.5 mm too far"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(UseShipped("Pellion.ini.new"));
    for (const auto &[where, value] : c.ini)
      IniHelper().WriteValue(where.first, where.second, IniFile(), value);
    IniHelper::ClearCache();
    FieldMap fields = {{"cboVesselType", "96 Well Flat Bottom"}, {"cboHeadType", "96 channels"}};
    for (const auto &[k, v] : c.fields)
      fields[k] = v;
    CmdFields doc;
    const auto command = AddEntry(doc, "MOVE.3", fields);
    CurrentRecords records = Loaded();
    EXPECT_EQ(RefusedLines(*command, records), c.lines);
  }
}
