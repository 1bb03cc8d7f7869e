// The shipped configurations describe the instrument that the simulator's
// README draws ("Which way the axes move"): a growing step count moves the
// stage to the left (X) and to the back (Y), the head up (Z), the plunger up
// to draw (S), the serial-dilute head to the right (SD X) and to the front
// (SD Y). Each named direction the program offers goes that way on either
// shipped file: the arrows of every calibration tool, the tip touches and
// offsets of the liquid commands, the Move's well and A1 offsets, the Wash
// Tips corrections, drawing and blowing out. The syringe calibration shows
// the teach point inside the S travel and stores back exactly what it
// showed plus what was jogged.
//
// Expected directions come from the README's table, expected numbers from
// the file's own geometry.

#include "calibrate/calibrate.h"
#include "calibrates.h"
#include "calibrationsteps.h"
#include "cmdfields.h"
#include "currentrecords.h"
#include "fields.h"
#include "inihelper.h"
#include "jogrule.h"
#include "liquidkit.h"
#include "move/move.h"
#include "operator.h"
#include "recordreaders.h"
#include "syringereference.h"
#include "testsupport.h"
#include "utilitytestsupport.h"
#include "washtips/washrun.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const char *const kShipped[] = {"Pellion.ini.new", "Pellion-calibration.ini.new"};

QString IniPath() { return testsupport::DataDir() + QStringLiteral("/Pellion.ini"); }

// The shipped file as the data folder's Pellion.ini, with module `cage`
// ("1" the 96/384 module, "2" the 1/8/12 one).
CurrentRecords Shipped(const char *name, const char *cage) {
  QFile::remove(IniPath());
  EXPECT_TRUE(QFile::copy(testsupport::Resource(QString::fromLatin1(name)), IniPath()));
  QFile::setPermissions(IniPath(), QFile::ReadOwner | QFile::WriteOwner);
  IniHelper::ClearCache();
  IniHelper().WriteValue(QStringLiteral("CageType"), QStringLiteral("Installed"), IniPath(), QString::fromLatin1(cage));
  IniHelper::ClearCache();
  CurrentRecords records;
  LoadCurrentRecords(records);
  records.ZCalibration = ReadZCalibration(records, QString());
  return records;
}

// --- The README's table --------------------------------------------------

// A way over the deck as the operator standing in front sees it; Draw and
// Expel are the plunger's.
enum class Way { Left, Right, Back, Front, Up, Down, Draw, Expel };

const char *Name(Way way) {
  static const char *const names[] = {"left", "right", "back", "front", "up", "down", "draw", "expel"};
  return names[int(way)];
}

Way Opposite(Way way) {
  switch (way) {
  case Way::Left: return Way::Right;
  case Way::Right: return Way::Left;
  case Way::Back: return Way::Front;
  case Way::Front: return Way::Back;
  case Way::Up: return Way::Down;
  case Way::Down: return Way::Up;
  case Way::Draw: return Way::Expel;
  case Way::Expel: return Way::Draw;
  }
  return way;
}

// What moves when an axis turns: the stage under the head (X, Y), the head
// (Z, SD X, SD Y) or the plunger (S).
enum class Axis { X, Y, Z, S, SDX, SDY };

// Which way a growing step count moves what the axis carries.
Way Growing(Axis axis) {
  switch (axis) {
  case Axis::X: return Way::Left;    // the stage
  case Axis::Y: return Way::Back;    // the stage
  case Axis::Z: return Way::Up;      // the head
  case Axis::S: return Way::Draw;    // the plunger
  case Axis::SDX: return Way::Right; // the serial-dilute head
  case Axis::SDY: return Way::Front; // the serial-dilute head
  }
  return Way::Up;
}

// +1 when moving what the axis carries the way `way` grows its count, -1
// when it lowers it.
int CountChange(Axis axis, Way way) {
  if (way == Growing(axis))
    return 1;
  EXPECT_EQ(way, Opposite(Growing(axis))) << Name(way) << " is not a way of this axis";
  return -1;
}

// The head over the labware goes the other way round from the stage that
// carries the labware: a tip going left in a well is the stage going right.
int HeadCountChange(Axis axis, Way headWay) {
  return axis == Axis::X || axis == Axis::Y ? CountChange(axis, Opposite(headWay)) : CountChange(axis, headWay);
}

const AxisRecord &Record(const CurrentRecords &r, Axis axis) {
  switch (axis) {
  case Axis::X: return r.AxisX;
  case Axis::Y: return r.AxisY;
  case Axis::Z: return r.AxisZ;
  case Axis::S: return r.AxisS;
  case Axis::SDX: return r.AxisSDX;
  case Axis::SDY: return r.AxisSDY;
  }
  return r.AxisX;
}

// A point in the middle of an axis's travel, where a 1 mm jog either way
// stays inside it.
qint32 MidTravel(const AxisRecord &axis) { return (axis.TravelLimitA + axis.TravelLimitB) / 2; }

int Sign(qint64 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// "MOVE <axis> <n>" lines of a text, the last target of each axis.
std::map<QString, qint64> LastTargets(const QString &text) {
  static const QRegularExpression move(QStringLiteral("^MOVE (\\S+) (-?\\d+)$"));
  std::map<QString, qint64> targets;
  for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    if (const QRegularExpressionMatch m = move.match(line); m.hasMatch())
      targets[m.captured(1)] = m.captured(2).toLongLong();
  return targets;
}

// --- The file itself -------------------------------------------------------

TEST(ShippedDirections, EveryPairOfDirectionFactorsIsOnePlusAndOneMinus) {
  const QRegularExpression section(QStringLiteral("^\\[(Device_Type\\d+_Cage\\d+)\\]$"));
  for (const char *name : kShipped) {
    QFile file(testsupport::Resource(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QString current;
    int lines = 0;
    for (QTextStream in(&file); !in.atEnd();) {
      const QString line = in.readLine().trimmed();
      if (line.startsWith(u'['))
        current = section.match(line).captured(1);
      if (current.isEmpty() || !line.startsWith(QStringLiteral("Axis")))
        continue;
      ++lines;
      const QStringList fields = line.section(u'=', 1).split(u',');
      SCOPED_TRACE(std::string(name) + " [" + current.toStdString() + "] " + line.toStdString());
      ASSERT_GE(fields.size(), 14);
      for (int first : {8, 10, 12}) {
        const QStringList pair = {fields[first], fields[first + 1]};
        EXPECT_TRUE(pair == QStringList({"1", "-1"}) || pair == QStringList({"-1", "1"}))
            << "fields " << first << ", " << first + 1;
      }
    }
    EXPECT_EQ(lines, 20) << name;
  }
}

// --- The arrows of the calibration tools -----------------------------------

// One arrow: the button index in its tool, the axis it turns and which way
// it says it moves the stage, the head or the plunger.
struct Arrow {
  int index;
  Axis axis;
  Way way;
};

// The calibration tool's position page: stage, serial-dilute head, Z and
// syringe panels.
const Arrow kCalibrateArrows[] = {
    {13, Axis::X, Way::Left},   {14, Axis::X, Way::Right},   {12, Axis::Y, Way::Back},   {15, Axis::Y, Way::Front},
    {10, Axis::Z, Way::Up},     {11, Axis::Z, Way::Down},    {19, Axis::SDX, Way::Left}, {20, Axis::SDX, Way::Right},
    {18, Axis::SDY, Way::Back}, {21, Axis::SDY, Way::Front}, {25, Axis::S, Way::Draw},   {26, Axis::S, Way::Expel},
};

// The arrows of the stage XY, serial-dilute XY, nest and Z tools (the
// upper arrow of a pad moves away from the operator).
const Arrow kStageToolArrows[] = {{13, Axis::X, Way::Left},  {14, Axis::X, Way::Right}, {12, Axis::Y, Way::Back},
                                  {15, Axis::Y, Way::Front}, {6, Axis::Z, Way::Up},     {9, Axis::Z, Way::Down}};
const Arrow kSerialDiluteToolArrows[] = {{13, Axis::SDX, Way::Left}, {14, Axis::SDX, Way::Right},
                                         {12, Axis::SDY, Way::Back}, {15, Axis::SDY, Way::Front},
                                         {6, Axis::Z, Way::Up},      {9, Axis::Z, Way::Down}};
const Arrow kZToolArrows[] = {{6, Axis::Z, Way::Up}, {9, Axis::Z, Way::Down}};
// The syringe tool's up and down arrows.
const Arrow kSyringeToolArrows[] = {{7, Axis::S, Way::Draw}, {8, Axis::S, Way::Expel}};

// Where a 1 mm step of each arrow lands from mid-travel, and the 1 mm it is.
void ExpectMovesItsWay(const Arrow &arrow, const AxisRecord &axis, std::optional<qint32> target, const char *tool) {
  SCOPED_TRACE(std::string(tool) + " arrow " + std::to_string(arrow.index) + " (" + Name(arrow.way) + ")");
  ASSERT_TRUE(target) << "refused";
  const qint64 oneMM = std::llround(1.0 / axis.StepSize);
  EXPECT_EQ(*target - MidTravel(axis), CountChange(arrow.axis, arrow.way) * oneMM);
}

TEST(ShippedDirections, EveryArrowOfEveryCalibrationToolMovesItsWay) {
  for (const char *name : kShipped)
    for (const char *cage : {"1", "2"}) {
      SCOPED_TRACE(std::string(name) + " module " + cage);
      CurrentRecords records = Shipped(name, cage);
      const bool sd = records.Cage.Kind == QLatin1String("SERIALDILUTE");
      for (const Arrow &arrow : kCalibrateArrows) {
        if (!sd && (arrow.axis == Axis::SDX || arrow.axis == Axis::SDY))
          continue;
        const AxisRecord &axis = Record(records, arrow.axis);
        ExpectMovesItsWay(arrow, axis, calibrate::JogAxisTarget(arrow.index, records, false, 1.0, MidTravel(axis)),
                          "Calibrate");
      }
      const auto family = [&](std::span<const calibration::JogButton> table, std::span<const Arrow> arrows,
                              const char *tool) {
        for (const Arrow &arrow : arrows) {
          const std::optional<calibration::JogButton> button = calibration::FindJogButton(table, arrow.index);
          ASSERT_TRUE(button) << tool << " " << arrow.index;
          const AxisRecord &axis = Record(records, arrow.axis);
          const qint16 sign = calibration::AxisSign(axis, button->SignField);
          ExpectMovesItsWay(arrow, axis,
                            JogTarget(axis, MidTravel(axis), 1.0, sign, AxisJogLimits(axis), JogPrecision::Single),
                            tool);
        }
      };
      family(calibration::StageJogButtons(), kStageToolArrows, "Stage XY");
      family(calibration::ZJogButtons(), kZToolArrows, "Z");
      if (sd)
        family(calibration::SerialDiluteJogButtons(), kSerialDiluteToolArrows, "Serial dilute XY and nest");
      for (const Arrow &arrow : kSyringeToolArrows)
        ExpectMovesItsWay(arrow, records.AxisS,
                          calibrates::SAxisTarget(records.AxisS, QString::number(MidTravel(records.AxisS)),
                                                  QStringLiteral("1 mm"), arrow.index),
                          "Syringe");
    }
}

// --- The syringe reference ---------------------------------------------------

// Both syringe tools show the first serial-dilute head's teach point inside
// the S travel; a save stores what was shown plus what was jogged, so a save
// with no jog leaves every head's origin as it was.
TEST(ShippedDirections, TheSyringeTeachPointLiesInsideTheTravelAndASaveStoresWhatWasJogged) {
  for (const char *name : kShipped) {
    SCOPED_TRACE(name);
    CurrentRecords records = Shipped(name, "2");
    const AxisRecord &s = records.AxisS;
    const std::optional<qint32> shown = calibrates::FirstSerialDiluteTeachPosition(records);
    ASSERT_TRUE(shown);
    EXPECT_GE(*shown, std::min(s.TravelLimitA, s.TravelLimitB));
    EXPECT_LE(*shown, std::max(s.TravelLimitA, s.TravelLimitB));

    // The calibration tool's syringe page shows the same point.
    calibrate::ShowInputs in;
    in.SyringeHead = ReadHeadRecord(records, QStringLiteral("3"), QString());
    ASSERT_EQ(in.SyringeHead->Kind, QStringLiteral("SERIALDILUTE"));
    const calibrate::Shown page = calibrate::ShowValues(calibrate::kSyringe, in, records, {});
    bool found = false;
    for (const auto &[box, text] : page.Boxes)
      if (box == QLatin1String("txtSyringeCurrentStep")) {
        found = true;
        EXPECT_EQ(text, QString::number(*shown));
      }
    EXPECT_TRUE(found);

    // The teach point lies the teach tool's offset on the blowing-out side
    // of the origin: 3.5 mm at 0.002 mm a step.
    for (int n = 1;; ++n) {
      const HeadTypeRecord head = ReadHeadRecord(records, QString::number(n), QString());
      if (head.Caption.isEmpty())
        break;
      if (!calibration::TakesSReference(head))
        continue;
      SCOPED_TRACE(head.Caption.toStdString());
      EXPECT_EQ(head.SDTeachToolOffset, 1750);
      EXPECT_EQ(*shown, head.SStartBase - 1750);
      for (const qint32 jog : {0, 100, -250}) {
        EXPECT_EQ(calibration::TaughtSReference(*shown + jog, head, s), head.SStartBase + jog) << "jog " << jog;
        // The syringe tool sends what it stores.
        const QString upload = calibrates::SaveText(records, *shown + jog);
        EXPECT_TRUE(upload.contains(QStringLiteral("_S %1\r\n").arg(head.SStartBase + jog)))
            << "jog " << jog << ": " << upload.toStdString();
      }
    }

    // The calibration tool's save, as it writes the file: no jog, nothing
    // changes; 100 steps up, every origin 100 further.
    const auto expectOrigins = [&records](int origin) {
      IniHelper::ClearCache();
      for (int n = 1;; ++n) {
        const HeadTypeRecord head = ReadHeadRecord(records, QString::number(n), QString());
        if (head.Caption.isEmpty())
          break;
        if (calibration::TakesSReference(head))
          EXPECT_EQ(head.SStartBase, origin) << head.Caption.toStdString();
      }
    };
    QString failed;
    EXPECT_FALSE(calibrate::StoreSyringeOrigins(records, *shown, failed).isEmpty());
    EXPECT_TRUE(failed.isEmpty());
    expectOrigins(*shown + 1750);
    EXPECT_FALSE(calibrate::StoreSyringeOrigins(records, *shown + 100, failed).isEmpty());
    expectOrigins(*shown + 1750 + 100);
  }
}

// --- Tip touches and offsets of the liquid commands ------------------------

// The wall of a 7 mm well for a 1 mm tip: 3 mm from the centre.
liquidkit::Setup LiquidSetup(const CurrentRecords &records) {
  liquidkit::Setup setup;
  setup.Records = records;
  setup.Plate.WellWidth = 7;
  setup.Records.Tip.Field5 = 1;
  return setup;
}

const liquidkit::Queried kAt{0, 14000, 3000, -20000, 11200, 1200};

qint64 QueriedOn(const QString &axis) {
  return axis == u"X" ? kAt.X : axis == u"Y" ? kAt.Y : axis == u"SD_X" ? kAt.SDX : kAt.SDY;
}

TEST(ShippedDirections, TipTouchesAndOffsetsGoTheNamedWay) {
  struct Side {
    const char *word;
    Way way;
  };
  const Side sides[] = {{"LEFT", Way::Left}, {"RIGHT", Way::Right}, {"BACK", Way::Back}, {"FRONT", Way::Front}};
  for (const char *name : kShipped)
    for (const char *cage : {"1", "2"}) {
      SCOPED_TRACE(std::string(name) + " module " + cage);
      const liquidkit::Setup setup = LiquidSetup(Shipped(name, cage));
      const bool sd = setup.SerialDilute();
      for (const Side &side : sides) {
        SCOPED_TRACE(side.word);
        const bool lateral = side.way == Way::Left || side.way == Way::Right;
        const Axis axis = sd ? (lateral ? Axis::SDX : Axis::SDY) : (lateral ? Axis::X : Axis::Y);
        const QString word = sd ? (lateral ? "SD_X" : "SD_Y") : (lateral ? "X" : "Y");
        const qint64 wall = std::llround(3 / Record(setup.Records, axis).StepSize);
        for (const auto rounding : {liquidkit::Rounding::HalfAwayFromZero, liquidkit::Rounding::HalfToEven}) {
          instrument::Lines lines;
          liquidkit::WallMoves(lines, setup, QString::fromLatin1(side.word), 3, kAt, rounding);
          const auto targets = LastTargets(lines);
          ASSERT_EQ(targets.size(), 1u) << lines.Text().toStdString();
          ASSERT_TRUE(targets.count(word)) << lines.Text().toStdString();
          EXPECT_EQ(targets.at(word) - QueriedOn(word), HeadCountChange(axis, side.way) * wall);
        }
        // A specific offset of 3 mm that way.
        instrument::Lines lines;
        const QString toward = side.way == Way::Left    ? "Left"
                               : side.way == Way::Right ? "Right"
                               : side.way == Way::Back  ? "Backward"
                                                        : "Forward";
        if (lateral)
          liquidkit::SpecificOffsetMoves(lines, setup, 3, toward, 0, QString(), kAt);
        else
          liquidkit::SpecificOffsetMoves(lines, setup, 0, QString(), 3, toward, kAt);
        const auto targets = LastTargets(lines);
        ASSERT_TRUE(targets.count(word)) << lines.Text().toStdString();
        EXPECT_EQ(targets.at(word) - QueriedOn(word), HeadCountChange(axis, side.way) * wall) << "offset";
      }
    }
}

// --- Move -------------------------------------------------------------------

// A Move to stage 2 over `plate`, well `well`, as the run's main pass
// sends it: the last X, Y, SD X and SD Y targets.
std::map<QString, qint64> MoveTo(const QString &plate, const QString &well, const QString &head) {
  CurrentRecords records;
  LoadCurrentRecords(records);
  CmdFields runList;
  utiltest::AddQuery(runList);
  utiltest::AddEntry(runList, "MOVE.2.1",
                     {{"cboPosition", "Stage 2"},
                      {"chkStageRiser", false},
                      {"cboStageRiser", "Riser 10 mm"},
                      {"cboVesselType", plate},
                      {"cboHeadType", head},
                      {"optByIncrement", true},
                      {"optByWell", false},
                      {"SequenceList", well + ","},
                      {"CurrentIndex", QVariant::fromValue(qint16(1))},
                      {"HIDDEN:QuerySTATUS SLIDER", "SLIDER=OPEN"}});
  return LastTargets(move::Execute(runList, "MOVE.2.1", records, false));
}

TEST(ShippedDirections, AMovesWellAndA1OffsetsGoTheirWay) {
  for (const char *name : kShipped) {
    SCOPED_TRACE(name);
    {
      const CurrentRecords records = Shipped(name, "1");
      const qint64 mmX = std::llround(1 / records.AxisX.StepSize), mmY = std::llround(1 / records.AxisY.StepSize);
      // Stage 2 at X 2000, Y 12500. A1 of a standard plate is the stage
      // position; column 3 lies 18 mm to the right, row B 9 mm to the front.
      const auto a1 = MoveTo("96 Well Flat Bottom", "A1", "96 channels");
      EXPECT_EQ(a1.at("X"), 2000);
      EXPECT_EQ(a1.at("Y"), 12500);
      const auto b3 = MoveTo("96 Well Flat Bottom", "B3", "96 channels");
      EXPECT_EQ(b3.at("X") - a1.at("X"), HeadCountChange(Axis::X, Way::Right) * 18 * mmX);
      EXPECT_EQ(b3.at("Y") - a1.at("Y"), HeadCountChange(Axis::Y, Way::Front) * 9 * mmY);
      // A 24-well plate's A1 lies 2.67 mm right of and 2.43 mm in front of
      // the standard one; a 384-well plate's 2.25 mm left of and behind it,
      // and a 96-channel head takes its wells half a pitch (2.25 mm) further
      // left and back.
      const auto plate24 = MoveTo("24 Well Plate", "A1", "96 channels");
      EXPECT_EQ(plate24.at("X") - 2000, HeadCountChange(Axis::X, Way::Right) * 267);
      EXPECT_EQ(plate24.at("Y") - 12500, HeadCountChange(Axis::Y, Way::Front) * 243);
      const auto plate384 = MoveTo("384 Well Flat Bottom", "A1", "96 channels");
      EXPECT_EQ(plate384.at("X") - 2000, HeadCountChange(Axis::X, Way::Left) * 450);
      EXPECT_EQ(plate384.at("Y") - 12500, HeadCountChange(Axis::Y, Way::Back) * 450);
    }
    {
      const CurrentRecords records = Shipped(name, "2");
      // The serial-dilute head goes to a well only at a position that
      // addresses its wells (field 12), as the shipped stages do.
      // Stage 2's 1-channel pair is 20, 110 mm, at 80 steps a millimetre.
      const qint64 mm = std::llround(1 / records.AxisSDX.StepSize);
      const auto a1 = MoveTo("96 Well Flat Bottom", "A1", "1 channel");
      ASSERT_TRUE(a1.count("SD_X") && a1.count("SD_Y"));
      EXPECT_EQ(a1.at("SD_X"), 20 * mm);
      EXPECT_EQ(a1.at("SD_Y"), 110 * mm);
      const auto b3 = MoveTo("96 Well Flat Bottom", "B3", "1 channel");
      EXPECT_EQ(b3.at("SD_X") - a1.at("SD_X"), HeadCountChange(Axis::SDX, Way::Right) * 18 * mm);
      EXPECT_EQ(b3.at("SD_Y") - a1.at("SD_Y"), HeadCountChange(Axis::SDY, Way::Front) * 9 * mm);
      const auto plate384 = MoveTo("384 Well Flat Bottom", "A1", "1 channel");
      EXPECT_EQ(plate384.at("SD_X") - a1.at("SD_X"), std::llround(HeadCountChange(Axis::SDX, Way::Left) * 2.25 * mm));
      EXPECT_EQ(plate384.at("SD_Y") - a1.at("SD_Y"), std::llround(HeadCountChange(Axis::SDY, Way::Back) * 2.25 * mm));
    }
  }
}

// --- Wash Tips --------------------------------------------------------------

TEST(ShippedDirections, WashTipsCorrectionsGoTheirWayAndBlowingOutIsOppositeToDrawing) {
  for (const char *name : kShipped) {
    SCOPED_TRACE(name);
    const CurrentRecords records = Shipped(name, "1");
    washtips::WashSetup setup;
    setup.Here = LiquidSetup(records);
    setup.Here.ZRef = -20000;
    setup.Here.Plate.SpacingX = 9;
    setup.Here.Plate.SpacingY = 9;
    setup.HasLocation = true;
    setup.Location = ReadStagePosition(records, QString(), QStringLiteral("RESERVOIR"), QString());
    setup.Aspirate = ReadStagePosition(records, QString(), QStringLiteral("STAGE1"), QString());
    ASSERT_EQ(setup.Aspirate.X, 2000);
    ASSERT_EQ(setup.Aspirate.Y, 3000);
    // A reservoir whose A1 lies 2 mm left of and 1 mm behind the standard
    // one.
    setup.Vessel.Caption = QStringLiteral("Single Well Reservoir");
    setup.Vessel.Rows = 1;
    setup.Vessel.Columns = 1;
    setup.Vessel.OffsetX = 12;
    setup.Vessel.OffsetY = 10;
    setup.Vessel.SBSA1Xmm = 14;
    setup.Vessel.SBSA1Ymm = 11;
    washtips::WashFields fields;
    fields.Volume = 50;
    fields.BlowOutOn = true;
    fields.BlowOut = 5;
    const washtips::Positions p = washtips::ComputePositions(setup, fields, 14000, 3000);
    ASSERT_TRUE(p.WellX && p.WellY && p.GapX && p.GapY && p.TouchX && p.TouchY);
    EXPECT_EQ(*p.WellX - 2000, HeadCountChange(Axis::X, Way::Left) * 200);
    EXPECT_EQ(*p.WellY - 3000, HeadCountChange(Axis::Y, Way::Back) * 100);
    // Between the chimneys: half a pitch to the right and to the front; the
    // touch goes the same way.
    EXPECT_EQ(*p.GapX - 14000, HeadCountChange(Axis::X, Way::Right) * 450);
    EXPECT_EQ(*p.GapY - 3000, HeadCountChange(Axis::Y, Way::Front) * 450);
    EXPECT_EQ(Sign(*p.TouchX - 14000), HeadCountChange(Axis::X, Way::Right));
    EXPECT_EQ(Sign(*p.TouchY - 3000), HeadCountChange(Axis::Y, Way::Front));
    // Drawing 50 uL of the 96-channel head (80 steps a microlitre) goes up
    // from the ready position, blowing out 5 uL goes down from it.
    ASSERT_TRUE(p.Ready && p.Draw && p.BlowOutS);
    EXPECT_EQ(*p.Draw - *p.Ready, CountChange(Axis::S, Way::Draw) * 50 * 80);
    EXPECT_EQ(*p.BlowOutS - *p.Ready, CountChange(Axis::S, Way::Expel) * 5 * 80);
  }
}

// --- Where the simulator's teach tool touches --------------------------------

// The touch points of the simulator's operator on module `mech`.
std::map<QString, qint64> TouchPoint(const QString &name, const QString &mech) {
  for (const pellionsim::TeachTouch &touch : pellionsim::DefaultTeachTouches())
    if (touch.name == name && touch.mech == mech)
      return {touch.at.cbegin(), touch.at.cend()};
  ADD_FAILURE() << "no touch point " << name.toStdString() << " on " << mech.toStdString();
  return {};
}

// The Z calibration puts its plate on stage position 2 and reckons with the
// lower stage's height: stage 2 is a lower-stage location, and the plate the
// simulator's operator watches stands 1.5 mm (300 Z steps) below the height
// the file gives that stage.
TEST(ShippedDirections, TheSimulatorsPlateStandsWhereTheFilesStageTwoPutsIt) {
  for (const char *name : kShipped)
    for (const char *cage : {"1", "2"}) {
      SCOPED_TRACE(std::string(name) + " module " + cage);
      const CurrentRecords records = Shipped(name, cage);
      const PositionRecord stage2 = ReadStagePosition(records, QString(), QStringLiteral("STAGE2"), QString());
      ASSERT_EQ(stage2.Name, QStringLiteral("STAGE2"));
      EXPECT_TRUE(stage2.LowerStage);
      const ZCalibrationRecord &z = records.ZCalibration;
      const bool microtiter = records.Cage.Kind == QLatin1String("MICROTITER");
      const double stageHeight = stage2.LowerStage ? z.StageHeightLower : z.StageHeightUpper;
      const double teachTool = microtiter ? z.HeadDepth_TeachTool_96_384 : z.HeadDepth_TeachTool_1Ch;
      // Z counts down from 0 at the top of its travel.
      const qint64 touch =
          -std::llround((z.MountHeight - teachTool - stageHeight - z.CalibrationPlateDepth) / records.AxisZ.StepSize);
      const auto plate = TouchPoint(QStringLiteral("PLATE"), microtiter ? "96/384" : "SD");
      ASSERT_TRUE(plate.count("Z"));
      EXPECT_EQ(plate.at("Z"), touch - 300);
      EXPECT_EQ(z.DeltaZ, 0);
    }
}

// Every point the simulator's operator watches, every teach point the tools
// show and every location of the file lies inside its axis's travel; the
// serial-dilute touch points lie a whole number of millimetres off the
// references, on both sides.
TEST(ShippedDirections, EveryTouchPointLiesInsideItsAxisTravel) {
  const auto inside = [](const AxisRecord &axis, qint64 v) {
    return v >= std::min(axis.TravelLimitA, axis.TravelLimitB) && v <= std::max(axis.TravelLimitA, axis.TravelLimitB);
  };
  for (const char *name : kShipped) {
    SCOPED_TRACE(name);
    const CurrentRecords records = Shipped(name, "2");
    for (const pellionsim::TeachTouch &touch : pellionsim::DefaultTeachTouches())
      for (const auto &[axis, at] : touch.at) {
        SCOPED_TRACE(touch.name.toStdString() + " " + axis.toStdString());
        const AxisRecord &record = axis == u"Z" ? records.AxisZ : axis == u"SD_X" ? records.AxisSDX : records.AxisSDY;
        EXPECT_TRUE(inside(record, at)) << at;
      }
    const qint64 mm = std::llround(1 / records.AxisSDX.StepSize);
    const PositionRecord stage2 = ReadStagePosition(records, QString(), QStringLiteral("STAGE2"), QString());
    const auto point = TouchPoint(QStringLiteral("STAGE2"), "SD");
    // 2 mm to the right and 1 mm to the back of the 12-channel reference.
    EXPECT_EQ(point.at("SD_X") - stage2.Field9, HeadCountChange(Axis::SDX, Way::Right) * 2 * mm);
    EXPECT_EQ(point.at("SD_Y") - stage2.Field10, HeadCountChange(Axis::SDY, Way::Back) * 1 * mm);
  }
}

// The module-change wizard draws the serial-dilute head back to SD_Y -400,
// 5 mm behind its home, so that the operator reaches the module's cable at
// the back left: the instrument's own travel takes it there.
TEST(ShippedDirections, TheModuleChangeCablePositionLiesInsideTheSDYTravel) {
  for (const char *name : kShipped) {
    SCOPED_TRACE(name);
    const CurrentRecords records = Shipped(name, "2");
    const qint64 mm = std::llround(1 / records.AxisSDY.StepSize);
    EXPECT_EQ(-400, -5 * mm);
    EXPECT_LE(std::min(records.AxisSDY.TravelLimitA, records.AxisSDY.TravelLimitB), -400);
  }
}

} // namespace
