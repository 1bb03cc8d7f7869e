// The parts of a liquid command that the other liquid commands choose
// differently, and the Aspirate module through the component factory.

#include "aspiratetestsupport.h"
#include "cmdfields.h"
#include "componentfactory.h"
#include "fields.h"
#include "icmd.h"
#include "icmdform.h"
#include "liquidkit.h"
#include "settingstext.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace liquidkit;

liquidkit::Setup Microtiter(bool slider) {
  liquidkit::Setup setup;
  setup.Records.Device.HasXAxis = slider;
  setup.Records.Cage.Kind = "MICROTITER";
  for (AxisRecord *axis : {&setup.Records.AxisX, &setup.Records.AxisY}) {
    axis->StepSize = 1;
    axis->SignX1 = axis->SignX2 = axis->SignY1 = axis->SignY2 = 1;
  }
  return setup;
}

TEST(LiquidKit, BackAddsTheQueriedYBeforeRoundingFrontAfter) {
  const liquidkit::Setup setup = Microtiter(false);
  Queried at;
  at.Y = 1;
  instrument::Lines back, front;
  WallMoves(back, setup, "BACK", 0.5, at, Rounding::HalfToEven);
  WallMoves(front, setup, "FRONT", 0.5, at, Rounding::HalfToEven);
  EXPECT_EQ(back.Text(), "MOVE Y 2\r\n");
  EXPECT_EQ(front.Text(), "MOVE Y 1\r\n");
}

TEST(LiquidKit, LateralRoundingIsTheCallersChoice) {
  const liquidkit::Setup setup = Microtiter(true);
  Queried at;
  at.X = 10;
  instrument::Lines even, away;
  WallMoves(even, setup, "RIGHT", 2.5, at, Rounding::HalfToEven);
  WallMoves(away, setup, "RIGHT", 2.5, at, Rounding::HalfAwayFromZero);
  EXPECT_EQ(even.Text(), "MOVE X 12\r\n");
  EXPECT_EQ(away.Text(), "MOVE X 13\r\n");
}

TEST(LiquidKit, SerialDilutePositionsAskedByModuleKindOrByTheSDXAxis) {
  aspiratetest::InstallInstrument();
  aspiratetest::SetIni("Device_Type1_Cage1", "Axis5", "\"SDX\",0.125,1,3000,2000,0,20000,20000,-1,1,-1,1,1,1,0");
  CmdFields runList;
  aspiratetest::AddQuery(runList);
  const liquidkit::Setup setup = LoadSetup(runList, TipDepthBy::Caption);
  EXPECT_EQ(QueryLines(setup, SerialDiluteQuery::ByModuleKind), "POS S\r\nPOS Y\r\nPOS Z\r\n");
  EXPECT_EQ(QueryLines(setup, SerialDiluteQuery::BySDXAxis), "POS S\r\nPOS Y\r\nPOS Z\r\nPOS SD_X\r\nPOS SD_Y\r\n");
}

TEST(LiquidKit, TheZReferenceTakesTheTipDepthByCaptionOrByKey) {
  aspiratetest::InstallInstrument();
  // A tip entry that is not there (a key without a caption) on a 300 uL head
  // whose mounted tips sit 7 mm deep.
  aspiratetest::SetIni("TipType", "Installed", "7");
  aspiratetest::SetIni("HeadType", "Item1",
                       "\"96 Channel Head\",MICROTITER,1,300,10,96,4,0,0,0,0,0,300,0,0,0,96_CH,0,\"\",0,0");
  aspiratetest::SetIni("Z_Calibration", "TipMountDepth300", "7");
  CmdFields runList;
  aspiratetest::AddQuery(runList);
  EXPECT_EQ(LoadSetup(runList, TipDepthBy::Caption).ZRef, 976); // (100 - 10 - 20 - 7) / 0.0625 - 32
  EXPECT_EQ(LoadSetup(runList, TipDepthBy::Key).ZRef, 1088);    // (100 - 10 - 20 - 0) / 0.0625 - 32
}

TEST(LiquidKit, DepthMessagesSpeakOfDepthOrHeight) {
  PlateTypeRecord plate;
  plate.WellDispense = 9;
  TipTypeRecord tip;
  tip.TipLength = 8;
  EXPECT_EQ(HeightDepthCheck("DISPENSE HEIGHT", plate, tip, "height"),
            "Dispense height is deeper than the tip length\r\n");
  EXPECT_EQ(HeightDepthCheck("DISPENSE HEIGHT", plate, tip, "depth"),
            "Dispense depth is deeper than the tip length\r\n");
  EXPECT_EQ(HeightDepthCheck("WELL TOP", plate, tip, "depth"), "");
}

TEST(LiquidKit, EveryListKeyHasAPicture) {
  for (const char *key : {"WELLTOP", "WELLBOTTOM", "ASPIRATE", "DISPENSE", "TOPLEFT", "TOP", "TOPRIGHT", "RIGHT",
                          "BOTTOMRIGHT", "BOTTOM", "BOTTOMLEFT", "LEFT"})
    EXPECT_FALSE(ListPicture(key).isNull()) << key;
  EXPECT_TRUE(ListPicture("MIDDLE").isNull());
}

// What the liquid commands read from the settings is kept under the settings
// text and everything else it was read from: two heads, two plates, two
// texts of the instrument file, each read is its own.
TEST(LiquidKitMemos, EachReadIsKeptUnderWhatItWasReadFrom) {
  aspiratetest::InstallInstrument();
  aspiratetest::SetIni("HeadType", "Item2",
                       "\"8 Channel Head\",MICROTITER,1,200,10,8,4,0,0,0,0,0,300,0,0,0,8_CH,0,\"\",0,0");

  // The registers a command carries: head "VALIDATE:Register1", tips "2",
  // plate "4".
  const auto registers = [](const QString &head, const QString &plate) {
    Fields record;
    record.Add(head, "VALIDATE:Register1");
    record.Add(QStringLiteral("1"), "VALIDATE:Register2");
    record.Add(plate, "VALIDATE:Register4");
    return record;
  };
  struct Case {
    const char *head;
    const char *plate;
    const char *headCaption;
    float maxVolume;
    const char *plateCaption;
  };
  // Each twice, the second read answered from what the first kept.
  const Case cases[] = {
      {"1", "1", "96 Channel Head", 1000, "Round Plate"},  {"2", "1", "8 Channel Head", 200, "Round Plate"},
      {"1", "2", "96 Channel Head", 1000, "Square Plate"}, {"2", "2", "8 Channel Head", 200, "Square Plate"},
      {"1", "1", "96 Channel Head", 1000, "Round Plate"},  {"2", "2", "8 Channel Head", 200, "Square Plate"},
  };
  for (const Case &c : cases) {
    const Labware labware = ReadRegisters(registers(c.head, c.plate));
    EXPECT_EQ(labware.Head.Caption.toStdString(), c.headCaption) << c.head << c.plate;
    EXPECT_EQ(labware.Head.MaxVolume, c.maxVolume) << c.head << c.plate;
    EXPECT_EQ(labware.Plate.Caption.toStdString(), c.plateCaption) << c.head << c.plate;
  }

  // The place a run stands at: plate 1 or 2 on stage position 1.
  for (const auto &[plate, caption] : {std::pair{"1", "Round Plate"}, std::pair{"2", "Square Plate"},
                                       std::pair{"1", "Round Plate"}}) {
    CmdFields runList;
    aspiratetest::AddQuery(runList, "1", "1", plate);
    EXPECT_EQ(LoadHeldSetup(runList, TipDepthBy::Caption)->Plate.Caption.toStdString(), caption) << plate;
  }

  // Another text of the instrument file: the same head, plate and place
  // read what it says now.
  aspiratetest::SetIni("HeadType", "Item1",
                       "\"96 Head Rebuilt\",MICROTITER,1,500,10,96,4,0,0,0,0,0,300,0,0,0,96_CH,0,\"\",0,0");
  aspiratetest::SetIni("PlateType", "Item1",
                       "\"Deep Plate\",MICROTITER,8,12,14,6.4,9,9,14.38,11.24,ROUND,10.5,9,5,0,-1,0,0,0,0,0,-1,-1,-1,-"
                       "1,-1,-1,-1,5");
  const Labware changed = ReadRegisters(registers("1", "1"));
  EXPECT_EQ(changed.Head.Caption.toStdString(), "96 Head Rebuilt");
  EXPECT_EQ(changed.Head.MaxVolume, 500);
  EXPECT_EQ(changed.Plate.Caption.toStdString(), "Deep Plate");
  CmdFields runList;
  aspiratetest::AddQuery(runList, "1", "1", "1");
  EXPECT_EQ(LoadHeldSetup(runList, TipDepthBy::Caption)->Plate.Caption.toStdString(), "Deep Plate");
}

// The table itself: a value per key, and per settings text.
TEST(LiquidKitMemos, ASettingsTextTableKeepsAValuePerKeyAndText) {
  aspiratetest::InstallInstrument();
  SettingsTextTable<int> table;
  const auto never = [] { return -1; };
  EXPECT_EQ(table.Get("a", [] { return 1; }), 1);
  EXPECT_EQ(table.Get("b", [] { return 2; }), 2);
  EXPECT_EQ(table.Get("a", never), 1);
  EXPECT_EQ(table.Get("b", never), 2);
  aspiratetest::SetIni("PlateType", "Installed", "2");
  EXPECT_EQ(table.Get("a", [] { return 3; }), 3);
  EXPECT_EQ(table.Get("a", never), 3);
}

TEST(AspirateModule, LoadsThroughTheComponentFactory) {
  aspiratetest::InstallInstrument();
  auto cmd = std::dynamic_pointer_cast<ICmd>(ComponentFactory::Create("OBPAspirate.Connect"));
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->Key(), "ASPIRATE");
  EXPECT_EQ(cmd->Form()->Name(), "frmCmd");
  EXPECT_EQ(cmd->Form()->Title(), "Aspirate");
  EXPECT_EQ(cmd->Form()->HelpContextID(), 9001);
}

} // namespace
