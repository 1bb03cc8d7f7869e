// Tip Eject: the text of each pass over labware, at the chute and on a
// microtiter module, the run state and [TipType] Installed; its checks.

#include "tiptestsupport.h"

#include "tipeject/tipeject.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Runs tipeject::Execute pass by pass over a microtiter module, serial-dilute labware and the
// chute, and checks tipeject::ValidateFields separately. On the microtiter module the main pass
// strips the tips and moves to step 1, then post and check passes alternate until the operator's
// work is confirmed and a last post pass clears the recorded tip type. The serial-dilute module
// finishes in its main pass. All passes of a test share one EjectState and one recording prompt,
// so their order matters.
class TipEjectLogic : public TipLogicTest {
protected:
  void SetUp() override {
    TipLogicTest::SetUp();
    tipeject::AddFieldSet(*entry);
  }
  // Captures the test object, so the step reached in one pass is what the next pass sees.
  ExecuteFn Run() {
    return [this](CmdFields &l, const QString &k) { return tipeject::Execute(l, k, state, prompt); };
  }
  tipeject::EjectState state;
};

// The stroke comes first and the stage moves out afterwards, the reverse of collecting.
// Confirmation is reversed as well: with the sensor on, the magazine must read OPEN while shield
// and door read CLOSED.
TEST_F(TipEjectLogic, MicrotiterStripsMovesOutWaitsForTheMagazineToGoAndRearms) {
  EXPECT_THAT(QueryPass(Run()), ElementsAre("STATUS SPEED S", "STATUS MAGAZINE", "STATUS SLIDER"));
  Reply("STATUS SPEED S", "800");
  Reply("STATUS SLIDER", "CLOSED");
  EXPECT_THAT(MainPass(Run()),
              ElementsAre("SET_SPEED S 150", "MOVE S 2000", "SET_SPEED S 38", "MOVE S 5000", "SET_SPEED S 150",
                          "MOVE Z 0", "MOVE Y 4000", "HOME Y", "MOVE X 350", "MOVE SLIDER_OPEN", "MOVE Z 8000"));
  EXPECT_EQ(state.EjectStep, 1);
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:Volume")).toInt(), 0);

  EXPECT_THAT(PostPass(Run()), ElementsAre("STATUS MAGAZINE", "STATUS SHIELD", "STATUS DOOR"));
  ASSERT_EQ(prompt.Shows.size(), 1u);
  // An absent message, not an empty one, tells the prompt to keep its text.
  EXPECT_FALSE(prompt.Shows[0].Message) << "the eject prompt keeps its own text";

  // With the tip sensor on the magazine must be gone.
  Reply("STATUS SHIELD", "CLOSED");
  Reply("STATUS DOOR", "CLOSED");
  Reply("STATUS MAGAZINE", "CLOSED");
  EXPECT_THAT(CheckPass(Run()), ElementsAre("STATUS MAGAZINE", "STATUS SHIELD", "STATUS DOOR"));
  // Shield and door are closed already, so it is the magazine's CLOSED reply that holds the step
  // at 1.
  EXPECT_EQ(state.EjectStep, 1);
  Reply("STATUS MAGAZINE", "OPEN");
  CheckPass(Run());
  EXPECT_EQ(state.EjectStep, 2);
  // Confirmation alone does not change the ini; the tip type becomes 0 in the post pass that
  // follows.
  EXPECT_EQ(Get("TipType", "Installed"), "1");

  EXPECT_THAT(PostPass(Run()), ElementsAre("INTERNAL_PAUSE,2", "MOVE S 300", "SET_SPEED S 800", "MOVE Z 0"));
  EXPECT_EQ(prompt.Unloads, 1);
  EXPECT_EQ(Get("TipType", "Installed"), "0");
  CheckPass(Run());
  EXPECT_FALSE(QueryFlag("HIDDEN:PostQuery"));
}

// With Show returning false, the post pass asks for no more replies, unloads the prompt and resets
// the step. The ini keeps its tip type, because nobody confirmed that the head is empty.
TEST_F(TipEjectLogic, RunEndingWhileThePromptWaitsEndsTheOperatorStep) {
  Reply("STATUS SPEED S", "800");
  MainPass(Run());
  prompt.RunOver = true;
  EXPECT_THAT(PostPass(Run()), IsEmpty());
  EXPECT_FALSE(QueryFlag("HIDDEN:PostQuery"));
  EXPECT_EQ(prompt.Unloads, 1);
  EXPECT_EQ(state.EjectStep, 0);
  EXPECT_EQ(Get("TipType", "Installed"), "1") << "the tips were not confirmed off the head";
}

// The magazine still reads CLOSED, which would block the step with the sensor on; here it is
// ignored and shield and door are enough.
TEST_F(TipEjectLogic, MicrotiterWithTheSensorOffManualModeNeedsOnlyDoorAndShield) {
  Set("DeviceType", "SensorEnableTipsInstalled", "0");
  MainPass(Run());
  PostPass(Run());
  Reply("STATUS SHIELD", "CLOSED");
  Reply("STATUS DOOR", "CLOSED");
  Reply("STATUS MAGAZINE", "CLOSED");
  CheckPass(Run());
  EXPECT_EQ(state.EjectStep, 2);
}

class TipEjectSerialDilute : public TipEjectLogic {
protected:
  // The base SetUp must run first, as the calls after it write to the ini copy, the run state and
  // the entry that it creates. The speed reply is stored here, so tests can go straight to the
  // main pass.
  void SetUp() override {
    TipEjectLogic::SetUp();
    SerialDilute();
    Set("TipType", "Installed", "3");
    Reply("STATUS SPEED S", "800");
  }
};

// The ejection height is 11988 + 1450 + 300 = 13738 and the retreat 11488 + 1450 + 500 = 13438.
// Between them S moves to 580 and then 700 at speed 4000, goes back to 175, and gets its own speed
// of 800 again.
TEST_F(TipEjectSerialDilute, OverLabwareAboveItsTopWithThePreEjectStroke) {
  At(1, 1);
  EXPECT_THAT(QueryPass(Run()), ElementsAre("STATUS SPEED S"));
  // Eject 3 mm above the 14.5 mm plate on the stage surface 11988; the
  // retreat with the tip gone (mount depth 5 mm: 11488) to plate + 5 mm.
  EXPECT_THAT(MainPass(Run()),
              ElementsAre("MOVE Z 0", "MOVE Y 4000", "HOME Y", "MOVE Z 13738", "SET_SPEED S 4000", "MOVE S 580",
                          "MOVE S 700", "MOVE Z 13438", "MOVE S 175", "SET_SPEED S 800"));
  EXPECT_EQ(Get("TipType", "Installed"), "0");
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:Volume")).toInt(), 0);
  EXPECT_THAT(PostPass(Run()), IsEmpty());
  EXPECT_FALSE(QueryFlag("HIDDEN:PostQuery"));
}

// With SDPreTipEjectEnabled at 0 the move to 580 is missing and S goes straight to 700. Detection
// is off for the second Z move and the stroke, and back on before the retreat. The Z targets
// coincide in this setup, so 13438 appears three times; the repeated lines are expected.
TEST_F(TipEjectSerialDilute, AtTheLabwareTopCollisionDetectionIsOffAndNoPreStroke) {
  Set("TipType", "Installed", "4");
  Set("HeadType", "SDPreTipEjectEnabled", "0");
  Set("DeviceType", "ZCollisionStatus", "1");
  query->SetValue(QStringLiteral("HIDDEN:LowerStageLocked"), true);
  At(1, 1);
  EXPECT_THAT(MainPass(Run()),
              ElementsAre("MOVE Z 13438", "OB_Z_COLLISION OFF", "MOVE Z 13438", "SET_SPEED S 4000", "MOVE S 700",
                          "OB_Z_COLLISION ON", "MOVE Z 13438", "MOVE S 175", "SET_SPEED S 800"));
}

// Clearing the chute moves X at speed 100, so the query pass must also ask for the X speed; the
// last line can then put back the 2000 it read. Clearing starts after Z has returned to 0, with
// the tips already off.
TEST_F(TipEjectSerialDilute, AtTheChuteWithTheXYStageTheChuteIsCleared) {
  At(3, 0);
  EXPECT_THAT(QueryPass(Run()), ElementsAre("STATUS SPEED S", "STATUS SPEED X"));
  Reply("STATUS SPEED X", "2000");
  EXPECT_THAT(MainPass(Run()), ElementsAre("MOVE Z 0", "MOVE Y 4000", "HOME Y", "MOVE Z 9000", "SET_SPEED S 4000",
                                           "MOVE S 580", "MOVE S 700", "MOVE Z 9000", "MOVE S 175", "SET_SPEED S 800",
                                           "MOVE Z 0", "SET_SPEED X 100", "MOVE X 350", "MOVE SLIDER_OPEN",
                                           "MOVE X -900", "MOVE X 350", "MOVE X -900", "SET_SPEED X 2000"));
  EXPECT_EQ(Get("TipType", "Installed"), "0");
}

// The lines match the previous test up to the restored S speed and stop there. Device type 2 has
// no X axis, so neither its speed nor a clearing move may be sent.
TEST_F(TipEjectSerialDilute, AtTheChuteWithoutTheXYStageNothingIsCleared) {
  Set("DeviceType", "Installed", "2");
  At(3, 0);
  EXPECT_THAT(QueryPass(Run()), ElementsAre("STATUS SPEED S")) << "no X axis to ask";
  EXPECT_THAT(MainPass(Run()), ElementsAre("MOVE Z 0", "MOVE Y 4000", "HOME Y", "MOVE Z 9000", "SET_SPEED S 4000",
                                           "MOVE S 580", "MOVE S 700", "MOVE Z 9000", "MOVE S 175", "SET_SPEED S 800"));
}

// Breaks one axis entry at a time. The Z axis is needed for the height and the S axis for the
// stroke, and either one missing must stop the command before a line is sent.
TEST_F(TipEjectSerialDilute, WithoutAStepSizeMovesAndRecordsNothing) {
  struct Case {
    const char *axis, *value, *failure;
  };
  const Case cases[] = {
      {"Axis3", "Z,0,100,5000,1500,-100000,100000,100000,1,1,1,1,1,1,1200",
       "Tip Eject cannot compute its positions: no step size for the Z axis, the ejection height"},
      {"Axis4", "S,0,150,4000,800,-100000,100000,100000,1,1,1,1,1,1,0",
       "Tip Eject cannot compute its positions: no step size for the S axis, the ejection stroke"},
  };
  const QString intact = Get("Device_Type1_Cage2", "Axis3");
  const QString intactS = Get("Device_Type1_Cage2", "Axis4");
  // Added once ahead of the loop, so that the rounds can switch it with SetValue.
  query->Add(false, QStringLiteral("HIDDEN:IgnoreQuery"));
  At(1, 1);
  for (const Case &c : cases) {
    // Both entries are restored before one is broken; otherwise the second round would still have
    // the broken Z axis and could report that instead of S.
    Set("Device_Type1_Cage2", "Axis3", intact);
    Set("Device_Type1_Cage2", "Axis4", intactS);
    Set("Device_Type1_Cage2", c.axis, c.value);
    // The round before ended with Ignore switched on, which would suppress the failure expected
    // here.
    query->SetValue(QStringLiteral("HIDDEN:IgnoreQuery"), false);
    query->SetValue(QStringLiteral("HIDDEN:FailQuery"), false);
    Flags(false, false, false);
    // Called directly, since the failure text has no closing line break and would trip the check
    // in Lines.
    EXPECT_EQ(tipeject::Execute(list, entry->Key, state, prompt), c.failure) << c.axis;
    EXPECT_TRUE(QueryFlag("HIDDEN:FailQuery")) << c.axis;

    query->SetValue(QStringLiteral("HIDDEN:FailQuery"), false);
    // Plays the operator's answer to the failure: the next main pass skips the command quietly,
    // and tip type, stage lock and volume must stay as they were.
    query->SetValue(QStringLiteral("HIDDEN:IgnoreQuery"), true);
    EXPECT_THAT(MainPass(Run()), IsEmpty()) << c.axis;
    EXPECT_EQ(Get("TipType", "Installed"), "3") << c.axis << ": the tips are still recorded as fitted";
    EXPECT_FALSE(QueryFlag("HIDDEN:LowerStageLocked")) << c.axis;
    EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:Volume")).toInt(), 25) << c.axis;
  }
}

TEST_F(TipEjectLogic, OtherModulesOnlyAskTheSpeed) {
  query->SetValue(QStringLiteral("HIDDEN:Cage"), QStringLiteral("7"));
  EXPECT_THAT(QueryPass(Run()), ElementsAre("STATUS SPEED S"));
  EXPECT_THAT(MainPass(Run()), IsEmpty());
  EXPECT_THAT(PostPass(Run()), IsEmpty());
  EXPECT_THAT(CheckPass(Run()), IsEmpty());
  EXPECT_EQ(Get("TipType", "Installed"), "1");
}

struct EjectValidationCase {
  const char *name;
  // Texts for registers 1, 3 and 7: the head, the module and the position that validation sees.
  const char *head, *cage, *position;
  bool automatic;
  const char *sensor;
  // Empty for a case that must be valid, otherwise the exact text including its line breaks.
  QString failText;
};

class TipEjectValidation : public TipLogicTest, public ::testing::WithParamInterface<EjectValidationCase> {};

// A single message although it contains a line break in the middle; both breaks are part of the
// comparison.
const QString kCross =
    QStringLiteral("To reduce cross contamination, a preceding MOVE command to position the tips\r\nabove a labware "
                   "vessel is required before tips can be ejected\r\n");

TEST_P(TipEjectValidation, FailsWithTheMessagesInOrder) {
  const EjectValidationCase &c = GetParam();
  Set("DeviceType", "SensorEnableTipsInstalled", c.sensor);
  Fields fields;
  tipeject::AddFieldSet(fields);
  fields.SetValue(QStringLiteral("VALIDATE:Register1"), QString::fromLatin1(c.head));
  fields.SetValue(QStringLiteral("VALIDATE:Register3"), QString::fromLatin1(c.cage));
  fields.SetValue(QStringLiteral("VALIDATE:Register7"), QString::fromLatin1(c.position));
  fields.SetValue(QStringLiteral("optAutomatic"), QVariant::fromValue(qint16(c.automatic ? 1 : 0)));
  EXPECT_EQ(tipeject::ValidateFields(fields, true), c.failText.isEmpty());
  EXPECT_EQ(fields.FailText, c.failText);
  EXPECT_EQ(fields.Valid, c.failText.isEmpty());
}

// Head 1 on module 1 may eject at positions 1 and 4 but not at 2 or 3, where the message asks for
// a move above a vessel first. Position 3 is accepted for head 3 on module 2, so the rule depends
// on the module. That same combination fails once automatic mode meets a disabled sensor.
INSTANTIATE_TEST_SUITE_P(
    Checks, TipEjectValidation,
    ::testing::Values(
        EjectValidationCase{"OverAPlate", "1", "1", "1", false, "1", {}},
        EjectValidationCase{"OverTheWashStation", "1", "1", "4", false, "1", {}},
        EjectValidationCase{"NoHead", "0", "1", "1", false, "1",
                            QStringLiteral("No pipette head installed prior to eject either via Collect Pipetting "
                                           "Head or Main Sequence commands.\r\n")},
        EjectValidationCase{"MicrotiterOverTheRack", "1", "1", "2", false, "1", kCross},
        EjectValidationCase{"MicrotiterAtTheChute", "1", "1", "3", false, "1", kCross},
        EjectValidationCase{"SerialDiluteAtTheChute", "3", "2", "3", false, "1", {}},
        EjectValidationCase{"AutomaticWithSensorsOffOnAnyModule", "3", "2", "3", true, "0",
                            QStringLiteral("Automatic mode cannot be used when tip sensors are disabled (via Pellion "
                                           "Set Up Add-In)\r\n")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
