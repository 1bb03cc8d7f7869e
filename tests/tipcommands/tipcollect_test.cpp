// Tip Collect: the text of each pass, the operator step, the run state and
// [TipType] Installed; the command's checks and stored defaults.

#include "tiptestsupport.h"

#include "tipcollect/tipcollect.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Runs tipcollect::Execute pass by pass and compares the command lines each pass returns, then
// tests tipcollect::ValidateFields on its own field set. The main pass on the microtiter module
// moves to step 1, post passes prompt and poll, a check pass that accepts the replies moves to
// step 2, and the next post pass finishes the job. The serial-dilute module does all its work in
// the main pass. The state member lives as long as the test, so step and saved speed carry from
// one pass to the next, and passes must run in that order.
class TipCollectLogic : public TipLogicTest {
protected:
  void SetUp() override {
    TipLogicTest::SetUp();
    tipcollect::AddFieldSet(*entry, QStringLiteral("Tip 384"));
  }
  // The lambda captures this, so repeated calls to Run() share one CollectState and one prompt; a
  // fresh state per pass would lose the step and the saved speed.
  ExecuteFn Run() {
    return [this](CmdFields &l, const QString &k) { return tipcollect::Execute(l, k, state, prompt); };
  }
  tipcollect::CollectState state;
};

// The first main pass starts with an unlocked stage and a closed slider, so it homes Y and opens
// the slider before Z rises to 8000. The S stroke then has two parts: to 2000 at speed 150 and to
// 5000 at 38, after which 150 is set again, not the instrument's own 800.
TEST_F(TipCollectLogic, MicrotiterLocksOpensTheSliderAndStrokesAtTheSlowedSpeed) {
  EXPECT_THAT(QueryPass(Run()), ElementsAre("STATUS SPEED S", "STATUS MAGAZINE", "STATUS SLIDER"));
  EXPECT_TRUE(QueryFlag("HIDDEN:GetQuery"));
  Reply("STATUS SPEED S", "800");
  Reply("STATUS SLIDER", "CLOSED");
  EXPECT_THAT(MainPass(Run()),
              ElementsAre("MOVE Z 0", "MOVE Y 4000", "HOME Y", "MOVE X 350", "MOVE SLIDER_OPEN", "MOVE Z 8000",
                          "SET_SPEED S 150", "MOVE S 2000", "SET_SPEED S 38", "MOVE S 5000", "SET_SPEED S 150"));
  EXPECT_EQ(state.CollectStep, 1);
  // The speed read by the query pass has to survive in the state, because it is put back two
  // passes later, in the post pass that finishes the operator step.
  EXPECT_EQ(state.SavedSSpeed, 800);
  EXPECT_TRUE(QueryFlag("HIDDEN:LowerStageLocked"));
  // SetUp seeds the volume with 25, so 0 here proves that the main pass reset it.
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:Volume")).toInt(), 0);

  // A locked stage and an open slider: neither the lock nor the slider again.
  Reply("STATUS SLIDER", "OPEN");
  EXPECT_THAT(MainPass(Run()), ElementsAre("MOVE Z 0", "MOVE Z 8000", "SET_SPEED S 150", "MOVE S 2000",
                                           "SET_SPEED S 38", "MOVE S 5000", "SET_SPEED S 150"));
  EXPECT_TRUE(QueryFlag("HIDDEN:LowerStageLocked"));
}

// Walks the whole operator step: poll, refusal, second prompt, confirmation, finishing moves. The
// helpers overwrite PostQuery before they call Execute, so a true flag after a check pass was set
// by that pass and is its request for another post pass.
TEST_F(TipCollectLogic, MicrotiterOperatorStepPromptsPollsAndRearms) {
  Reply("STATUS SPEED S", "800");
  MainPass(Run());
  EXPECT_THAT(PostPass(Run()), ElementsAre("STATUS MAGAZINE", "STATUS SHIELD", "STATUS DOOR"));
  EXPECT_TRUE(QueryFlag("HIDDEN:PostQuery")) << "the poll is sent";
  ASSERT_EQ(prompt.Shows.size(), 1u);
  EXPECT_EQ(prompt.Shows[0].Message.value_or(QString()),
            "Please insert a Tip 384 magazine and close the door and safety shield");
  // No option has been changed since AddFieldSet, so this also fixes manual mode as the default.
  EXPECT_TRUE(prompt.Shows[0].Manual);

  // The door still open: the poll again, and another post pass.
  Reply("STATUS MAGAZINE", "CLOSED");
  Reply("STATUS SHIELD", "CLOSED");
  Reply("STATUS DOOR", "OPEN");
  EXPECT_THAT(CheckPass(Run()), ElementsAre("STATUS MAGAZINE", "STATUS SHIELD", "STATUS DOOR"));
  EXPECT_TRUE(QueryFlag("HIDDEN:PostQuery"));
  EXPECT_EQ(state.CollectStep, 1);
  PostPass(Run());
  EXPECT_EQ(prompt.Shows.size(), 2u);

  // The door's stored reply alone is replaced; magazine and shield still read CLOSED from the
  // round before, so all three now agree.
  Reply("STATUS DOOR", "CLOSED");
  EXPECT_THAT(CheckPass(Run()), IsEmpty());
  EXPECT_EQ(state.CollectStep, 2);
  // An empty text does not end the command here: the flag asks for the post pass that sends the
  // finishing moves.
  EXPECT_TRUE(QueryFlag("HIDDEN:PostQuery"));
  EXPECT_EQ(Get("TipType", "Installed"), "1") << "not yet: the tips are not on the head";

  // The 800 is the speed saved by the main pass. The tip type is recorded in this same pass, after
  // confirmation, so a run that stops earlier leaves the old value in the ini.
  EXPECT_THAT(PostPass(Run()), ElementsAre("INTERNAL_PAUSE,2", "MOVE S 300", "SET_SPEED S 800", "MOVE Z 0"));
  EXPECT_TRUE(QueryFlag("HIDDEN:PostQuery"));
  EXPECT_EQ(prompt.Unloads, 1);
  EXPECT_EQ(Get("TipType", "Installed"), "2");

  EXPECT_THAT(CheckPass(Run()), IsEmpty());
  EXPECT_FALSE(QueryFlag("HIDDEN:PostQuery")) << "the command is done";
}

// RunOver makes the prompt's Show return false. The post pass must then drop its poll, unload the
// prompt and go back to step 0; the check pass after it must not start the polling again.
TEST_F(TipCollectLogic, RunEndingWhileThePromptWaitsEndsTheOperatorStep) {
  Reply("STATUS SPEED S", "800");
  MainPass(Run());
  prompt.RunOver = true; // Stop and Cancel while the prompt waits for Continue
  EXPECT_THAT(PostPass(Run()), IsEmpty()) << "nothing more is asked of the instrument";
  EXPECT_FALSE(QueryFlag("HIDDEN:PostQuery")) << "the command has finished";
  EXPECT_EQ(prompt.Unloads, 1) << "the command lets its prompt go";
  EXPECT_EQ(state.CollectStep, 0);
  EXPECT_EQ(Get("TipType", "Installed"), "1") << "no tips were confirmed on the head";
  EXPECT_THAT(CheckPass(Run()), IsEmpty());
  EXPECT_FALSE(QueryFlag("HIDDEN:PostQuery"));
}

// Which replies confirm the operator step.
struct CheckCase {
  // Becomes the suffix of the test's name, so it must be unique within the suite and made of
  // letters, digits or underscores.
  const char *name;
  // Written to the ini as SensorEnableTipsInstalled, 1 or 0; it decides whether the magazine reply
  // counts.
  bool sensor;
  bool manual;
  const char *magazine, *shield, *door;
  // True expects step 2 after the check pass, false expects the command to stay at step 1.
  bool confirmed;
};

class TipCollectCheck : public TipCollectLogic, public ::testing::WithParamInterface<CheckCase> {};

// Mode and sensor setting are in place before the main pass, and the replies are stored after the
// post pass, the point at which a run would have received them.
TEST_P(TipCollectCheck, ConfirmsOnlyWhenTheRepliesSaySo) {
  const CheckCase &c = GetParam();
  Set("DeviceType", "SensorEnableTipsInstalled", c.sensor ? "1" : "0");
  // The mode is held in two separate fields, so both are written to keep them opposites.
  entry->SetValue(QStringLiteral("optManual"), QVariant::fromValue(qint16(c.manual ? 1 : 0)));
  entry->SetValue(QStringLiteral("optAutomatic"), QVariant::fromValue(qint16(c.manual ? 0 : 1)));
  MainPass(Run());
  PostPass(Run());
  EXPECT_EQ(prompt.Shows.back().Manual, c.manual);
  Reply("STATUS MAGAZINE", c.magazine);
  Reply("STATUS SHIELD", c.shield);
  Reply("STATUS DOOR", c.door);
  CheckPass(Run());
  EXPECT_EQ(state.CollectStep, c.confirmed ? 2 : 1);
}

// With the sensor on, a single reply other than the exact text CLOSED blocks confirmation, be it
// OPEN, lower case or empty. With the sensor off, manual mode confirms although the magazine reads
// OPEN, while automatic mode stays at step 1 even with three CLOSED replies.
INSTANTIATE_TEST_SUITE_P(
    Replies, TipCollectCheck,
    ::testing::Values(CheckCase{"AllClosed", true, true, "CLOSED", "CLOSED", "CLOSED", true},
                      CheckCase{"DoorOpen", true, true, "CLOSED", "CLOSED", "OPEN", false},
                      CheckCase{"ShieldOpen", true, false, "CLOSED", "OPEN", "CLOSED", false},
                      CheckCase{"LowerCaseDoesNotConfirm", true, true, "CLOSED", "CLOSED", "closed", false},
                      CheckCase{"MagazineMissing", true, true, "OPEN", "CLOSED", "CLOSED", false},
                      CheckCase{"SensorOffManualIgnoresMagazine", false, true, "OPEN", "CLOSED", "CLOSED", true},
                      CheckCase{"SensorOffAutomaticNeverConfirms", false, false, "CLOSED", "CLOSED", "CLOSED", false},
                      CheckCase{"EmptyRepliesDoNotConfirm", true, true, "", "", "", false}),
    [](const auto &info) { return std::string(info.param.name); });

// The heights are in hundredths of a millimetre: 11988 + 3000 - 400 = 14588 for the press, then
// 10988 + 3000 = 13988 for the lift. No operator is needed on this module, so the tip type is
// recorded in the main pass and the post pass has nothing to send or show.
TEST_F(TipCollectLogic, SerialDilutePressesOntoTheTipAndLiftsWithTheNewTipDepth) {
  SerialDilute();
  entry->SetValue(QStringLiteral("cboTips"), QStringLiteral("SD Tip 300"));
  At(2, 2);
  EXPECT_THAT(QueryPass(Run()), ElementsAre("STATUS SPEED S"));
  Reply("STATUS SPEED S", "800");
  // Stage surface 11988; rack 30 mm = 3000; collect offset -4 mm = -400;
  // lift with the 10 mm tip depth: 10988 + 3000.
  EXPECT_THAT(MainPass(Run()), ElementsAre("SET_SPEED S 150", "MOVE Z 0", "MOVE Y 4000", "HOME Y", "MOVE Z 14588",
                                           "MOVE Z 13988", "MOVE S 175", "SET_SPEED S 800"));
  EXPECT_EQ(Get("TipType", "Installed"), "3");
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:Volume")).toInt(), 0);
  EXPECT_THAT(PostPass(Run()), IsEmpty());
  EXPECT_FALSE(QueryFlag("HIDDEN:PostQuery"));
  EXPECT_TRUE(prompt.Shows.empty());
}

// The riser adds 2000 to both heights of the test before: 14588 becomes 16588 and 13988 becomes
// 15988. Detection is off for just these two Z moves and on again before S moves. The stage is
// already locked, so the lines that home Y are absent.
TEST_F(TipCollectLogic, SerialDiluteRiserShiftsBothTargetsAndCollisionDetectionIsSwitchedAround) {
  SerialDilute();
  Set("DeviceType", "ZCollisionStatus", "True");
  entry->SetValue(QStringLiteral("cboTips"), QStringLiteral("SD Tip 300"));
  query->SetValue(QStringLiteral("HIDDEN:LowerStageLocked"), true);
  At(2, 2, 1);
  Reply("STATUS SPEED S", "900");
  EXPECT_THAT(MainPass(Run()), ElementsAre("SET_SPEED S 150", "OB_Z_COLLISION OFF", "MOVE Z 16588", "MOVE Z 15988",
                                           "OB_Z_COLLISION ON", "MOVE S 175", "SET_SPEED S 900"));
}

TEST_F(TipCollectLogic, SerialDiluteWithoutAZStepSizeMovesAndRecordsNothing) {
  SerialDilute();
  // Replaces the Z axis entry of the serial-dilute module with one that gives no step size, so
  // millimetres cannot be turned into Z positions.
  Set("Device_Type1_Cage2", "Axis3", "Z,0,100,5000,1500,-100000,100000,100000,1,1,1,1,1,1,1200");
  entry->SetValue(QStringLiteral("cboTips"), QStringLiteral("SD Tip 300"));
  At(2, 2);
  // The speed is still asked as usual; the missing step size comes to light in the main pass.
  EXPECT_THAT(QueryPass(Run()), ElementsAre("STATUS SPEED S"));
  Reply("STATUS SPEED S", "800");
  const QString tipsBefore = Get("TipType", "Installed");

  // Sets up a main pass by hand. MainPass would put the result through Lines, which expects text
  // ending in a line break, and this failure message has none.
  Flags(false, false, false);
  EXPECT_EQ(tipcollect::Execute(list, entry->Key, state, prompt),
            "Tip Collect cannot compute its positions: no step size for the Z axis, the height of the tip in the rack");
  EXPECT_TRUE(QueryFlag("HIDDEN:FailQuery"));

  // The operator's Ignore: nothing is sent and nothing recorded.
  query->SetValue(QStringLiteral("HIDDEN:FailQuery"), false);
  // SetUp does not create IgnoreQuery, so it is added here rather than set.
  query->Add(true, QStringLiteral("HIDDEN:IgnoreQuery"));
  EXPECT_THAT(MainPass(Run()), IsEmpty());
  EXPECT_FALSE(QueryFlag("HIDDEN:FailQuery"));
  EXPECT_EQ(Get("TipType", "Installed"), tipsBefore);
  EXPECT_FALSE(QueryFlag("HIDDEN:LowerStageLocked"));
  // Still the seeded 25: a main pass that gave up must not reset the volume, as no stroke was
  // made.
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:Volume")).toInt(), 25);
}

// Cage 7 is neither of the two modules driven above. The main pass sends no moves and leaves the
// tip type alone, yet it does reset the volume, unlike the ignored failure in the previous test.
TEST_F(TipCollectLogic, OtherModulesOnlyAskTheSpeed) {
  query->SetValue(QStringLiteral("HIDDEN:Cage"), QStringLiteral("7"));
  EXPECT_THAT(QueryPass(Run()), ElementsAre("STATUS SPEED S"));
  EXPECT_THAT(MainPass(Run()), IsEmpty());
  EXPECT_EQ(query->Value(QStringLiteral("HIDDEN:Volume")).toInt(), 0);
  EXPECT_THAT(PostPass(Run()), IsEmpty());
  EXPECT_THAT(CheckPass(Run()), IsEmpty());
  EXPECT_EQ(Get("TipType", "Installed"), "1");
}

// Validation -----------------------------------------------------------------

struct ValidationCase {
  const char *name;
  // Texts for registers 1, 2 and 4 of the field set. They are strings so that a case can also pass
  // an empty register.
  const char *head, *tip, *rack;
  bool automatic;
  const char *sensor;
  // The complete expected text, with several messages joined in order; empty means that the fields
  // must be valid.
  QString failText;
};

class TipCollectValidation : public TipLogicTest, public ::testing::WithParamInterface<ValidationCase> {};

// Each message ends with its own line break, so a case with two failures can simply add the
// constants together.
const QString kNoHead = QStringLiteral(
    "No pipette head installed prior to tip collect either via Collect Pipetting Head or Main Sequence commands.\r\n");
const QString kNoTip = QStringLiteral("No tip type has been specified\r\n");
const QString kSensor =
    QStringLiteral("Automatic mode cannot be used when tip sensors are disabled (via Pellion Set Up Add-In)\r\n");

// The same fields are validated twice, without and then with auto-correct. The second round must
// give the identical text, so FailText has to be rebuilt rather than appended to, and auto-correct
// may not turn a failure into a valid result.
TEST_P(TipCollectValidation, FailsWithTheMessagesInOrderAndIsNeverValidWithFailures) {
  const ValidationCase &c = GetParam();
  Set("DeviceType", "SensorEnableTipsInstalled", c.sensor);
  Fields fields;
  tipcollect::AddFieldSet(fields, QString());
  fields.SetValue(QStringLiteral("VALIDATE:Register1"), QString::fromLatin1(c.head));
  fields.SetValue(QStringLiteral("VALIDATE:Register2"), QString::fromLatin1(c.tip));
  fields.SetValue(QStringLiteral("VALIDATE:Register4"), QString::fromLatin1(c.rack));
  fields.SetValue(QStringLiteral("optAutomatic"), QVariant::fromValue(qint16(c.automatic ? 1 : 0)));
  for (const bool autoCorrect : {false, true}) {
    EXPECT_EQ(tipcollect::ValidateFields(fields, autoCorrect), c.failText.isEmpty());
    EXPECT_EQ(fields.FailText, c.failText);
    EXPECT_EQ(fields.Valid, c.failText.isEmpty()) << "auto-correct " << autoCorrect;
  }
}

// Pairs of cases mark the limits. Rack 2 is refused under head 4 but accepted under head 1; head 3
// refuses labware 1 and accepts labware 2. An empty tip register counts as no tip, an empty sensor
// setting as off, and -1 as on.
INSTANTIATE_TEST_SUITE_P(
    Checks, TipCollectValidation,
    ::testing::Values(ValidationCase{"Valid", "1", "1", "1", false, "0", {}},
                      ValidationCase{"NoHeadAndNoTip", "0", "0", "0", false, "1", kNoHead + kNoTip},
                      ValidationCase{"EmptyTipRegisterIsNoTip", "1", "", "0", false, "1", kNoTip},
                      ValidationCase{"TipOf384OnA96Head", "1", "2", "0", false, "1",
                                     QStringLiteral("Tip type cannot be used with a 96 channel pipette head\r\n")},
                      ValidationCase{"TipWithout12ChannelFlag", "4", "3", "0", false, "1",
                                     QStringLiteral("Tip type cannot be used with a 12 channel pipette head\r\n")},
                      ValidationCase{"RackWithout12ChannelFlag", "4", "4", "2", false, "1",
                                     QStringLiteral("Tip type cannot be used with this rack type\r\n")},
                      ValidationCase{"RackAlwaysSuitsA96Head", "1", "1", "2", false, "1", {}},
                      // The 8 channel head is pressed onto what stands under
                      // it; the 96 channel head ("Valid" above, over the
                      // plate) takes its tips from a magazine.
                      ValidationCase{"PlateUnderAn8ChannelHead", "3", "3", "1", false, "1",
                                     QStringLiteral("Tips are collected from a tip rack; the labware here is a Plate 96\r\n")},
                      ValidationCase{"TipRackUnderAn8ChannelHead", "3", "3", "2", false, "1", {}},
                      ValidationCase{"AutomaticWithSensorsOff", "1", "1", "0", true, "0", kSensor},
                      ValidationCase{"AutomaticWithSensorsMissing", "1", "1", "0", true, "", kSensor},
                      ValidationCase{"AutomaticWithSensorsOn", "1", "1", "0", true, "-1", {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
