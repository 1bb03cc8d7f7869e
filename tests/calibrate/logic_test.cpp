// The calibration tool's rules as tables: the module each calibration
// needs, the chain of calibration buttons, the controls of the position
// page, the values shown for a location, the lines of a move, a jog and the
// teach tool's ejection.

#include "calibrate/calibrate.h"

#include "calibrationlines.h"
#include "currentrecords.h"
#include "syringereference.h"

#include <gtest/gtest.h>

#include <ostream>

// Runs the calibration rules as plain function calls on literal records, with no window, driver or
// file, and compares whole results exactly, so a changed word, line order or rounding fails a row.
// Instrument() and Inputs() supply fresh records by value, which a test alters before its rows
// run; expected numbers follow from their step sizes, signs and limits. PrintTo makes gtest show a
// QString as quoted text in failures. It must stay in the global namespace beside QString, because
// gtest finds it by argument-dependent lookup.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using namespace calibrate;

// For stage XY the module boxes decide which module is wanted: the 96/384 box wins when both are
// ticked, so a SERIALDILUTE cage is refused there. The Z axis passes when neither box is ticked,
// while the ejection wants the serial-dilute cage whatever the boxes say. An empty message still
// means refusal, which is why the table keeps nullopt and "" apart.
TEST(CalibrateModuleCheck, EachCalibrationNeedsItsModule) {
  const QString kChange = "\r\n\r\nFit it with \"Change Pipetting Module\" in the Add-Ins menu, then try again.";
  const QString k96 = "Please install the 96/384 Pipetting Module" + kChange;
  const QString kSD = "Please install the 1/8/12 Channel Pipetting Module" + kChange;
  struct Case {
    qint32 kind;
    bool microtiter, serialDilute;
    QString cage;
    std::optional<QString> refusal; // nothing: passes
  };
  // Messages are compared letter for letter. The stage XY row spells "channel" in lower case where
  // kSD has a capital, so it cannot share that constant.
  const Case cases[] = {
      {kStageXY, true, false, "MICROTITER", std::nullopt},
      {kStageXY, true, true, "SERIALDILUTE", k96},
      {kStageXY, false, true, "MICROTITER", "Please install the 1/8/12 channel Pipetting Module" + kChange},
      {kStageXY, false, true, "SERIALDILUTE", std::nullopt},
      {kStageXY, false, false, "MICROTITER", ""}, // neither box: refused without a word
      {kZAxis, false, true, "MICROTITER", kSD},
      {kZAxis, false, true, "", kSD},
      {kZAxis, true, false, "", k96},
      {kZAxis, true, false, "SERIALDILUTE", k96},
      {kZAxis, false, true, "SERIALDILUTE", std::nullopt},
      {kZAxis, false, false, "MICROTITER", std::nullopt},
      {kSDLocations, false, true, "MICROTITER", kSD},
      {kSDNest, false, true, "SERIALDILUTE", std::nullopt},
      {kSyringe, false, true, "", kSD},
      {kEjectTeachTool, false, false, "MICROTITER", kSD},
      {kReservoir, false, false, "", std::nullopt},
      {kNone, true, true, "MICROTITER", ""},
  };
  for (const Case &c : cases) {
    // The presence of a refusal is asserted before its text is read: dereferencing an empty
    // optional would be undefined, and ASSERT leaves the test before that can happen.
    const std::optional<ModuleRefusal> refusal = CheckModule(c.kind, {c.microtiter, c.serialDilute, false}, c.cage);
    ASSERT_EQ(refusal.has_value(), c.refusal.has_value()) << "kind " << c.kind << " cage " << c.cage.toStdString();
    if (refusal)
      EXPECT_EQ(refusal->Message, *c.refusal) << "kind " << c.kind;
  }
}

TEST(CalibrateStartPage, ButtonsFollowTheBoxesAndTheChainOfFlags) {
  struct Case {
    ModuleBoxes boxes;
    bool xy, z, sdxy, nest, s;
    QList<std::pair<int, bool>> expected;
  };
  // A link looks at the flag just before it and not at the whole chain. In the third row sdxy is
  // clear, so button 4 is off, yet button 5 is on because nest is set. Without the serial-dilute
  // box, buttons 3, 4, 5 and 0 stay off even with their flags set, as the second row shows.
  const Case cases[] = {
      {{false, false, false},
       true,
       false,
       false,
       false,
       false,
       {{1, false}, {2, true}, {3, false}, {4, false}, {5, false}, {0, false}, {36, false}}},
      {{true, false, true},
       false,
       true,
       true,
       true,
       true,
       {{1, true}, {2, false}, {3, false}, {4, false}, {5, false}, {0, false}, {36, true}}},
      {{false, true, false},
       true,
       true,
       false,
       true,
       true,
       {{1, true}, {2, true}, {3, true}, {4, false}, {5, true}, {0, true}, {36, false}}},
      {{false, true, false},
       true,
       true,
       true,
       false,
       true, // no syringe, so no ejection
       {{1, true}, {2, true}, {3, true}, {4, true}, {5, false}, {0, false}, {36, false}}},
  };
  for (const Case &c : cases) {
    DeviceTypeRecord device;
    device.AxisCalibratedXY = c.xy;
    device.AxisCalibratedZ = c.z;
    device.AxisCalibratedSDXY = c.sdxy;
    device.AxisCalibratedSDNest = c.nest;
    device.AxisCalibratedS = c.s;
    // The lists are compared as ordered pairs, so the order in which the buttons are returned
    // counts as well as their states.
    EXPECT_EQ(CalibrationButtonStates(c.boxes, device), c.expected);
  }
}

// Looks a control up by name and fails the test unless it occurs exactly once. Without that count
// a misspelt or dropped control would return false and pass quietly as "disabled".
bool Enabled(const PageControls &page, const QString &name) {
  bool enabled = false;
  int found = 0;
  for (const ControlState &control : page.Controls)
    if (control.Name == name) {
      enabled = control.Enabled;
      ++found;
    }
  EXPECT_EQ(found, 1) << name.toStdString();
  return enabled;
}

TEST(CalibratePositionPage, EnableButtonsTable) {
  struct Case {
    qint32 kind;
    bool position, motion;
    QStringList on, off;
    QString caption;
  };
  // The position flag governs choosing a location and moving to it; the motion flag governs the
  // jog controls and the save. A row lists just the telling controls, so one that is not named is
  // not checked. cmdButton_9 shows that the kind matters too: with motion on it is enabled for the
  // Z axis but not for stage XY or the syringe.
  const Case cases[] = {
      {kSDLocations,
       true,
       false,
       {"cboPosition", "cmdButton_6", "cmdButton_22"},
       {"cmdButton_18", "cmdButton_19", "cmdButton_20", "cmdButton_21", "cmdButton_17", "cmdButton_9", "cboZStep"},
       "Move to Position"},
      {kStageXY,
       true,
       true,
       {"cmdButton_12", "cmdButton_16", "txtXCurrentStep", "cmdButton_10", "cmdButton_22"},
       {"cmdButton_9"},
       "Move to Position"},
      {kZAxis, true, true, {"cmdButton_9", "cmdButton_10", "cboZStep"}, {"cmdButton_22"}, "Move to Position"},
      {kSyringe,
       false,
       true,
       {"cmdButton_25", "cmdButton_23", "txtSyringeCurrentStep"},
       {"cboPosition", "cmdButton_8", "cmdButton_9", "cmdButton_22"},
       "Move to Position"},
      {kEjectTeachTool, true, true, {"cmdButton_6", "cmdButton_7"}, {"cmdButton_22"}, "Eject Teach Tool"},
      {kReservoir, true, false, {"cmdButton_6"}, {"cmdButton_22"}, "Move to Position"},
  };
  for (const Case &c : cases) {
    const PageControls page = EnableButtons(c.kind, c.position, c.motion);
    for (const QString &name : c.on)
      EXPECT_TRUE(Enabled(page, name)) << "kind " << c.kind << " " << name.toStdString();
    for (const QString &name : c.off)
      EXPECT_FALSE(Enabled(page, name)) << "kind " << c.kind << " " << name.toStdString();
    EXPECT_EQ(page.MoveCaption, c.caption);
  }
  EXPECT_EQ(EnableButtons(kNone, true, true).Controls.size(), 4) << "another kind: the position controls only";
}

// The axes of a serial-dilute instrument with the slider.
CurrentRecords Instrument() {
  CurrentRecords r;
  r.Device.HasXAxis = true;
  r.Cage.Kind = "SERIALDILUTE";
  for (AxisRecord *axis : {&r.AxisX, &r.AxisY, &r.AxisZ, &r.AxisS, &r.AxisSDX, &r.AxisSDY}) {
    axis->Loaded = true;
    // At 0.01 mm a step, 1 mm is 100 steps, which keeps the expected numbers easy to work out by
    // hand.
    axis->StepSize = 0.01f;
    // Signs start at 1 throughout, so a test that flips one shows the effect of that sign alone.
    axis->SignX1 = axis->SignX2 = axis->SignY1 = axis->SignY2 = axis->SignZ1 = axis->SignZ2 = 1;
  }
  r.AxisS.DefaultSpeed = 2500;
  r.AxisY.SignY2 = -1;
  // An odd travel makes its half, 617.5, fall between two steps; the expected 618 shows that the
  // value is rounded and not cut off.
  r.AxisSDX.TravelLimitB = 1235;
  r.AxisSDY.TravelLimitA = 40;
  return r;
}

// Stored position and reference differ in every pair (14000 against 13000, 140 against 130), so a
// target tells which of the two it was taken from.
ShowInputs Inputs() {
  ShowInputs in;
  in.Position.X = 14000;
  in.Position.Y = 3000;
  in.Position.Field5 = 140;
  in.Position.Field6 = 15;
  in.Reference.X = 13000;
  in.Reference.Y = 2900;
  in.Reference.SD1X = 130;
  in.Reference.SD1Y = 14;
  return in;
}

// The fallback text keeps a box that was left out distinct from one that was written with empty
// text.
QString Box(const Shown &shown, const QString &name) {
  for (const auto &[box, text] : shown.Boxes)
    if (box == name)
      return text;
  return "<not written>";
}

TEST(CalibrateShowValues, TargetsAndBoxesPerKind) {
  const CurrentRecords r = Instrument();
  // Six different numbers in the order X, Y, SD_X, SD_Y, Z, S. One that reappears in a result was
  // left alone by ShowValues: stage XY keeps 3, 4 and 6 but sets Z to 0.
  const MoveTarget before{1, 2, 3, 4, 5, 6};
  ShowInputs in = Inputs();

  // Stage XY: the flag chooses the stored position or the reference.
  Shown xy = ShowValues(kStageXY, in, r, before);
  EXPECT_EQ(xy.Target, (MoveTarget{13000, 2900, 3, 4, 0, 6}));
  EXPECT_EQ(Box(xy, "txtXCurrentStep"), "13000 steps");
  EXPECT_EQ(Box(xy, "txtZCurrentStep"), "0 steps");
  // Setting the XY flag switches the source from the reference (2900) to the stored position
  // (3000). It stays set for the Z case below, which is why X is 14000 there.
  in.Calibrated.XY = true;
  xy = ShowValues(kStageXY, in, r, before);
  EXPECT_EQ(Box(xy, "txtYCurrentStep"), "3000 steps");

  // Z: 5 mm off in the direction of the Y arrow's sign (-1 at 0.01: -500),
  // the serial-dilute axes at half their travel (1235 halves to 618).
  const Shown z = ShowValues(kZAxis, in, r, before);
  // Y is 3000 - 500 = 2500, and half of the SD_Y travel of 40 is 20.
  EXPECT_EQ(z.Target, (MoveTarget{14000, 2500, 618, 20, 0, 6}));

  // Serial-dilute locations with SDXY set but XY clear: stored SD values,
  // reference X and Y.
  in.Calibrated = {false, true, false};
  // XY and SDXY are judged separately, so one target can mix sources: X and Y come from the
  // reference, 140 and 15 from the stored position.
  const Shown sd = ShowValues(kSDLocations, in, r, before);
  EXPECT_EQ(sd.Target, (MoveTarget{13000, 2900, 140, 15, 0, 6}));
  EXPECT_EQ(Box(sd, "txtSDXCurrentStep"), "140 steps");
  EXPECT_EQ(Box(sd, "txtXCurrentStep"), "<not written>");
  // The nest decides by its own flag.
  const Shown nest = ShowValues(kSDNest, in, r, before);
  EXPECT_EQ(Box(nest, "txtSDYCurrentStep"), "14 steps");
}

TEST(CalibrateShowValues, SyringeShowsTheTeachToolPositionOfTheOrigin) {
  CurrentRecords r = Instrument();
  // S is the origin plus the sign times the offset: 4000 - 1750 = 2250. With a sign of 1 it would
  // be 5750.
  r.AxisS.SignZ2 = -1;
  ShowInputs in = Inputs();
  HeadTypeRecord head;
  head.SDTeachToolOffset = 1750;
  head.SStartBase = 4000;
  in.SyringeHead = head;
  const Shown shown = ShowValues(kSyringe, in, r, MoveTarget{1, 2, 3, 4, 5, 6});
  EXPECT_EQ(shown.Target, (MoveTarget{0, 0, 618, 140, -16000, 2250}));
  // The syringe box holds a bare number, while the boxes of the other axes end in " steps".
  EXPECT_EQ(Box(shown, "txtSyringeCurrentStep"), "2250");
  EXPECT_EQ(Box(shown, "txtZCurrentStep"), "-16000 steps");

  in.SyringeHead.reset(); // no serial-dilute head: S and its box stay
  const Shown none = ShowValues(kSyringe, in, r, MoveTarget{1, 2, 3, 4, 5, 6});
  EXPECT_EQ(none.Target.TargetS, 6);
  EXPECT_EQ(Box(none, "txtSyringeCurrentStep"), "<not written>");
}

TEST(CalibrateMoveLines, PerKind) {
  CurrentRecords r = Instrument();
  PositionRecord lower = Inputs().Position;
  lower.LowerStage = true;
  const PositionRecord upper = Inputs().Position;
  // The target's SD pair (30, 40) differs from the position's own (140, 15), so the lines reveal
  // which pair a kind uses. Stage XY without the 96/384 box takes the position's pair, the Z axis
  // the target's.
  const MoveTarget t{100, 200, 30, 40, -16000, 2250};
  struct Case {
    const char *what;
    qint32 kind;
    PositionRecord position;
    bool microtiterBox;
    QString lines;
  };
  const Case cases[] = {
      {"XY with the 96/384 box", kStageXY, lower, true, "MOVE SLIDER_OPEN\r\nMOVE X 100\r\nMOVE Y 200\r\n"},
      {"XY without it: the position's own SD pair", kStageXY, upper, false,
       "MOVE X 100\r\nMOVE Y 200\r\nMOVE SD_X 140\r\nMOVE SD_Y 15\r\n"},
      {"Z on a serial-dilute module", kZAxis, upper, true,
       "MOVE X 100\r\nMOVE Y 200\r\nMOVE SD_X 30\r\nMOVE SD_Y 40\r\n"},
      {"SD locations", kSDLocations, lower, true,
       "MOVE SLIDER_OPEN\r\nMOVE X 100\r\nMOVE Y 200\r\nMOVE SD_X 30\r\nMOVE SD_Y 40\r\n"},
      {"syringe: the slider whatever the position", kSyringe, upper, true,
       "SET_SPEED S 2500\r\nMOVE SLIDER_OPEN\r\nMOVE SD_X 30\r\nMOVE SD_Y 40\r\nMOVE Z -16000\r\nMOVE S 2250\r\n"},
      {"ejection: its speed line", kEjectTeachTool, lower, true, "SET_SPEED S 2500\r\n"},
      {"reservoir", kReservoir, upper, true, "MOVE X 100\r\nMOVE Y 200\r\n"},
      {"no calibration", kNone, upper, true, ""},
  };
  // One string is compared per row, so the order is fixed too: the slider opens before anything
  // moves, and for the syringe the SD axes come before Z, and Z before S.
  for (const Case &c : cases)
    EXPECT_EQ(MoveLines(c.kind, r, c.position, t, c.microtiterBox), c.lines) << c.what;

  // With another cage the Z axis loses its SD lines, but the syringe keeps them, since its lines
  // do not depend on the cage. The slider line goes as well, although the position is on the lower
  // stage.
  r.Cage.Kind = "MICROTITER";
  r.Device.HasXAxis = false;
  r.AxisX.Loaded = false; // no line for an axis without one
  EXPECT_EQ(MoveLines(kZAxis, r, lower, t, true), "MOVE Y 200\r\n");
  EXPECT_EQ(MoveLines(kSyringe, r, lower, t, true),
            "SET_SPEED S 2500\r\nMOVE SD_X 30\r\nMOVE SD_Y 40\r\nMOVE Z -16000\r\nMOVE S 2250\r\n");
}

TEST(CalibrateJog, ArrowsMoveTheirAxisWithinItsLimits) {
  CurrentRecords r = Instrument();
  r.AxisX.StepSize = 0.0125f;
  r.AxisX.TravelLimitB = 30000;
  r.AxisX.TravelLimitBAlt = 20000;
  r.AxisS.StepSize = 0.005f;
  r.AxisS.SignZ2 = -1;
  r.AxisS.TravelLimitB = 2400;
  r.AxisY.TravelLimitB = 50000;
  r.AxisZ.TravelLimitB = 0;
  struct Case {
    const char *what;
    int button;
    bool lowerStage;
    double step, current;
    std::optional<qint32> target;
  };
  // A target is the current step plus the sign times distance over step size, refused when it
  // passes the upper limit. 0.1 / 0.0125 is 8 steps, so 1000 becomes 1008. From 24900, 80 more
  // steps give 24980, beyond the lower stage's 20000, while the upper stage allows up to 30000. A
  // lower limit of 0 does not stop Y at -10, yet an upper limit of 0 does stop Z. Only the target
  // is tested: S may start at 2500, above its limit of 2400, and go down to 2300.
  const Case cases[] = {
      {"X 0.1 mm at 0.0125", 13, false, 0.1, 1000, 1008},
      {"X at the lower stage: Limit7", 14, true, 1, 24900, std::nullopt},
      {"X at the upper stage: Limit6", 14, false, 1, 24920, 25000},
      {"Y below 0 with Limit5 0", 15, false, 0.1, 0, -10},
      {"Y past Limit6", 12, false, 0.01, 50000, std::nullopt},
      {"Z with Limit6 0: nothing positive", 10, false, 0.1, 0, std::nullopt},
      {"S in double precision", 26, false, 1, 2500, 2300},
      {"S past its Limit6", 25, false, 1, 2300, std::nullopt},
      {"not an arrow", 16, false, 1, 0, std::nullopt},
  };
  for (const Case &c : cases)
    EXPECT_EQ(JogAxisTarget(c.button, r, c.lowerStage, c.step, c.current), c.target) << c.what;
  // An axis whose record is not loaded gives no target, just as it gives no line in MoveLines.
  r.AxisSDX.Loaded = false;
  EXPECT_EQ(JogAxisTarget(19, r, false, 0.1, 0), std::nullopt) << "an axis without a line";
  EXPECT_EQ(JogBoxText(13, 1008), "1008 steps");
  EXPECT_EQ(JogBoxText(26, 2300), "2300");
  EXPECT_EQ(JogButtonOf(21)->AxisWord, "SD_Y");
  EXPECT_EQ(JogButtonOf(21)->Box, "txtSDYCurrentStep");
}

// Z goes to 0 before the SD axes travel and again before S returns, so the tool is not carried
// sideways while lowered. The speeds are put back after the moves, and HOME Z comes last.
TEST(CalibrateEjection, LinesCarryTheToolIntoItsSlot) {
  CurrentRecords r = Instrument();
  // With HasXAxis false no SET_SPEED X is expected, though MOVE X remains.
  r.Device.HasXAxis = false;
  r.AxisZ.StepSize = 0.005f;
  r.AxisZ.DefaultSpeed = 4000;
  r.AxisY.DefaultSpeed = 6000;
  r.AxisSDX.DefaultSpeed = 2000;
  // 2001 differs from SD_X's 2000 so that a mix-up of the two speeds would show.
  r.AxisSDY.DefaultSpeed = 2001;
  r.AxisS.DefaultSpeed = 2500;
  r.ZCalibration.NestDepth_Y = 28;
  r.ZCalibration.HeadDepth_TeachTool_1Ch = 52;
  PositionRecord nestAt = Inputs().Position;
  NestTypeRecord nest;
  nest.Slots[0].HeadTypeName = "8_CH";
  // The tool's slot is the second one, and its offsets add to the position's SD pair: 140 + 25 =
  // 165 and 15 + 10 = 25. Taking slot 0 would miss them.
  nest.Slots[1].HeadTypeName = "1_CH_SHORT";
  nest.Slots[1].X = 25;
  nest.Slots[1].Y = 10;
  nest.Slots[1].Z = 7000;
  HeadTypeRecord head;
  head.HeadNumber10 = 3100;
  head.HeadValue14 = 250;
  // 1000 + 28 / 0.005 + 7000 + 52 / 0.005 + 250
  EXPECT_EQ(EjectionText(r, nestAt, nest, head, 1000),
            "MOVE X 14000\r\nMOVE Y 3000\r\nMOVE Z 0\r\nMOVE SD_X 165\r\nMOVE SD_Y 25\r\nSET_SPEED Z 1000\r\n"
            "MOVE Z 24250\r\nMOVE S 3100\r\nMOVE Z 0\r\nMOVE S 0\r\n"
            "SET_SPEED S 2500\r\nSET_SPEED Z 4000\r\nSET_SPEED Y 6000\r\nSET_SPEED SD_X 2000\r\n"
            "SET_SPEED SD_Y 2001\r\nHOME Z\r\n");
}

// 12.5 and 13.5 both lie halfway and go to their even neighbours, 12 and 14. Text without a
// leading number gives 0 and no error, so a caller cannot tell an empty box from a taught zero.
TEST(CalibrateSave, TaughtValueIsTheLeadingNumberHalvesToEven) {
  const std::pair<const char *, qint32> cases[] = {{"250 steps", 250}, {"12.5", 12}, {"13.5", 14},
                                                   {"-2.5 steps", -2}, {"steps", 0}, {"", 0}};
  for (const auto &[text, steps] : cases)
    EXPECT_EQ(TaughtSteps(text), steps) << text;
}

TEST(CalibrateSave, ZDifferenceFromTheGeometryAndThePlate) {
  ZCalibrationRecord z;
  z.MountHeight = 100;
  z.HeadDepth_TeachTool_96_384 = 40;
  z.HeadDepth_TeachTool_1Ch = 50;
  z.StageHeightLower = 20;
  z.CalibrationPlateDepth = 1;
  struct Case {
    const char *what;
    const char *kind;
    const char *box;
    std::optional<ZDifference> expected;
  };
  // The reference is mount height less teach tool and lower stage: 100 - 40 - 20 = 40 mm, or 400
  // steps at 0.1. The measured value is the box without its sign plus the plate, 1 mm or 10 steps:
  // 390 + 10 = 400. With 385 it is 395, so the difference is -5.
  const Case cases[] = {
      {"on the plate", "MICROTITER", "-390 steps", ZDifference{400, 400, 0}},
      {"5 steps short", "MICROTITER", "-385 steps", ZDifference{400, 395, -5}},
      {"the box's sign does not count", "MICROTITER", "385", ZDifference{400, 395, -5}},
      {"the serial-dilute teach tool", "SERIALDILUTE", "-290 steps", ZDifference{300, 300, 0}},
      {"any other module: no reference", "", "-290 steps", ZDifference{0, 300, 300}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MeasureDeltaZ(c.kind, z, 0.1f, c.box), c.expected) << c.what;
  // Without a step size, millimetres cannot be turned into steps, so there is no result instead of
  // a division by zero.
  EXPECT_EQ(MeasureDeltaZ("MICROTITER", z, 0, "-390"), std::nullopt) << "no step size";
}

// The sign of the difference is ignored and a difference equal to the tolerance still passes; one
// step more, 1001 against 1000, is refused. Arguments are in steps and the message is in
// millimetres: 5 * 0.1 = 0.50.
TEST(CalibrateSave, DeltaZBeyondTheToleranceIsRefused) {
  EXPECT_EQ(DeltaZRefusal(-5, 5, 0.1f), std::nullopt);
  EXPECT_EQ(DeltaZRefusal(5, 5, 0.1f), std::nullopt);
  EXPECT_EQ(DeltaZRefusal(-5, 4, 0.1f), QString("Error: The Z Axis calibration measurement (0.50mm) \r\n"
                                                "is outside the recommended tolerance (0.40mm)"));
  EXPECT_NE(DeltaZRefusal(1001, 1000, 0.1f), std::nullopt);
}

TEST(CalibrateSave, AspirateOriginFollowsTheSArrow) {
  struct Case {
    double offset;
    qint16 sign;
    double taught;
    std::optional<qint32> origin;
  };
  // The origin is the taught step plus the sign times the offset: 2250 + 1750 = 4000, or 500 with
  // the arrow reversed. Halves go away from zero here, 2.5 to 3 and -2.5 to -3, unlike
  // TaughtSteps. 3e10 does not fit in 32 bits and gives no origin.
  const Case cases[] = {
      {1750, 1, 2250, 4000}, {1750, -1, 2250, 500}, {0.5, 1, 2, 3}, {-0.5, 1, -2, -3}, {0, 1, 3e10, std::nullopt}};
  for (const Case &c : cases) {
    CurrentRecords r;
    r.AxisS.SignZ1 = c.sign;
    HeadTypeRecord head;
    head.SDTeachToolOffset = c.offset;
    EXPECT_EQ(calibration::TaughtSReference(c.taught, head, r.AxisS), c.origin) << c.offset << " " << c.sign;
  }
}

TEST(CalibrateFactoryDefaults, QuestionNamesTheAxes) {
  EXPECT_EQ(FactoryDefaultsQuestion(kSDLocations), "Loading factory default settings will OVERWRITE any\r\n"
                                                   "calibrated or manually changed serial dilute X or Y axis\r\n"
                                                   "position values that you have saved.\r\n\r\n"
                                                   "Please confirm that you want to load factory default settings.");
  // The line breaks on both sides pin the axis phrase as a full line, so extra words around it
  // would fail. The nest question must read "X or Y axis" with no word in front.
  EXPECT_TRUE(FactoryDefaultsQuestion(kStageXY).contains("\r\ncalibrated or manually changed stage X or Y axis\r\n"));
  EXPECT_TRUE(FactoryDefaultsQuestion(kSDNest).contains("\r\ncalibrated or manually changed X or Y axis\r\n"));
}

} // namespace
