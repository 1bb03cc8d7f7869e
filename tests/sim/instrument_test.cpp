// The simulated instrument's answers, driven directly with a hand-wound clock.

#include "instrument.h"

#include <gtest/gtest.h>

using pellionsim::CollisionKind;
using pellionsim::CollisionSpec;
using pellionsim::Instrument;
using pellionsim::InstrumentSettings;
using pellionsim::PauseKind;
using pellionsim::PauseSpec;

namespace {

// Sends text commands to the simulated instrument and compares the replies. A case fills an
// InstrumentSettings, builds an Instrument through Make and asks it through One. Time stands still
// until a case assigns now, so motions, pauses and recoveries are checked to the millisecond on
// both sides of a change. Options given with a command add a pause, a collision or a motion time
// to it. The travel cases read a TravelTable from configuration text and try moves to a limit and
// one step past it. An instrument keeps its state between commands, so their order within a case
// matters.
class InstrumentTest : public ::testing::Test {
protected:
  // The clock function reads the fixture's now whenever the instrument asks for the time, so
  // assigning now is enough to let time pass. It holds the fixture's address, so the instrument
  // must not outlive the fixture. The settings are taken by value, and changing the caller's copy
  // later does not affect an instrument already made.
  Instrument Make(InstrumentSettings settings = {}) {
    return Instrument(std::move(settings), [this] { return now; });
  }
  // A reply of another length becomes a text such as <0 lines>, so the comparison fails with the
  // count shown instead of reading the first line of an empty list.
  static QString One(Instrument &instrument, const QString &command, const Instrument::Options &options = {}) {
    const QStringList lines = instrument.Execute(command, options);
    return lines.size() == 1 ? lines.first() : QStringLiteral("<%1 lines>").arg(lines.size());
  }
  // The options carry no pause until one is assigned, so the empty PauseSpec has to be put in
  // before its kind can be set. Callers adjust the other members on the result.
  static Instrument::Options Pause(PauseKind kind) {
    Instrument::Options options;
    options.pause = PauseSpec{};
    options.pause->kind = kind;
    return options;
  }
  // The command is still answered as usual; a case that wants the collision word as the reply
  // itself sets immediate on the result.
  static Instrument::Options Collision(CollisionKind kind) {
    Instrument::Options options;
    options.collision = CollisionSpec{kind, false};
    return options;
  }

  // Milliseconds on the instrument's clock. The fixture is made anew for each case, so the count
  // starts at 0.
  qint64 now = 0;
};

struct QueryCase {
  const char *command;
  const char *reply;
};

TEST_F(InstrumentTest, AnswersQueriesFromDefaultState) {
  // Commands are matched without regard to letter case, and calibration names come back in
  // capitals. PUMP_3 answers and PUMP_4 does not, because three pumps are the default. STAGE1_X is
  // an error since the shipped calibration has no such entry, while Stage1_Y has one.
  const QueryCase cases[] = {
      {"REV", "2.10.0"},
      {"STATUS_STAGE", "XY6"},
      {"STATUS_MECH", "96/384"},
      {"STATUS MODE", "MODE=REMOTE"},
      {"STATUS MOTION", "MOTION=WORKING"},
      {"STATUS DOOR", "DOOR_SENSOR=CLOSED"},
      {"STATUS SHIELD", "SAFETY_SHIELD=CLOSED"},
      {"STATUS CAGE", "CAGE=UP"},
      {"STATUS SLIDER", "SLIDER=CLOSED"},
      {"STATUS PIPETTE", "PIPETTE=CLOSED"},
      {"STATUS MAGAZINE", "MAGAZINE=CLOSED"},
      {"STATUS PUMPS", "PUMPS=CLOSED"},
      {"STATUS PUMP_3", "PUMP_3=STOPPED"},
      {"STATUS 96_384", "96_384=CLOSED"},
      {"STATUS SD", "SD=OPEN"},
      {"STATUS WASH_STATION", "WASH_STATION=OPEN"},
      {"STATUS RESERVOIR", "RESERVOIR=OPEN"},
      {"STATUS RFID", "RFID=ON"},
      {"STATUS SD_COLLISION", "OFF"},
      {"STATUS Z_COLLISION", "OFF"},
      {"STATUS SPEED S", "S_SPEED=1000"},
      {"POS X", "X_AXIS_POSITION=0"},
      {"POS S", "S_AXIS_POSITION=0"},
      {"POS SD_X", "SERIAL_DILUTE_X_AXIS_POSITION=0"},
      {"POS SD_Y", "SERIAL_DILUTE_Y_AXIS_POSITION=0"},
      {"RFID READ_PERSISTENT MODEL", "MODEL=H96"},
      {"RFID READ_PERSISTENT", "00000001,LOT0001,H96,20240101,0"},
      {"status mode", "MODE=REMOTE"},
      {"RESUME", "OK"},
      // Anything the firmware does not know, or malformed, is a syntax error.
      {"", "SYNTAX_ERROR"},
      {"FROBNICATE", "SYNTAX_ERROR"},
      {"STATUS", "SYNTAX_ERROR"},
      {"STATUS NOTHING", "SYNTAX_ERROR"},
      {"STATUS PUMP_4", "SYNTAX_ERROR"},
      {"REV 2", "SYNTAX_ERROR"},
      {"POS Q", "SYNTAX_ERROR"},
      {"MOVE Z", "SYNTAX_ERROR"},
      {"MOVE Z ten", "SYNTAX_ERROR"},
      {"MOVE Q 10", "SYNTAX_ERROR"},
      {"HOME Q", "SYNTAX_ERROR"},
      {"SET_SPEED Z fast", "SYNTAX_ERROR"},
      {"SET_DIR PUMP_1 SIDEWAYS", "SYNTAX_ERROR"},
      {"START PUMP_0", "SYNTAX_ERROR"},
      {"RFID READ_PERSISTENT SERIAL", "SYNTAX_ERROR"},
      {"GET_CALIBRATION STAGE1_X", "SYNTAX_ERROR"},
      // The shipped calibration.
      {"GET_CALIBRATION Delta_Z", "DELTA_Z=0"},
      {"GET_CALIBRATION Stage1_Y", "STAGE1_Y=3000"},
  };
  // One instrument answers the whole table, so a new row that changes its state would alter the
  // answers of the rows after it.
  Instrument instrument = Make();
  for (const auto &c : cases)
    EXPECT_EQ(One(instrument, QString::fromLatin1(c.command)), QString::fromLatin1(c.reply)) << c.command;
}

TEST_F(InstrumentTest, ModuleStatusFollowsTheMechanismUnlessSet) {
  InstrumentSettings settings;
  // The fitted module reads CLOSED and the other one OPEN, so naming SD here turns both readings
  // round from the default.
  settings.mech = QStringLiteral("SD");
  Instrument sd = Make(settings);
  EXPECT_EQ(One(sd, "STATUS 96_384"), "96_384=OPEN");
  EXPECT_EQ(One(sd, "STATUS SD"), "SD=CLOSED");
  // An explicit module state wins over the one derived from the mechanism. It takes a second
  // instrument to see it, because the first keeps the settings it was made with.
  settings.moduleSD = QStringLiteral("OPEN");
  Instrument unplugged = Make(settings);
  EXPECT_EQ(One(unplugged, "STATUS SD"), "SD=OPEN");
}

TEST_F(InstrumentTest, MoveTakesTheMotionTimeAndQueuesBehindEarlierMotion) {
  InstrumentSettings settings;
  settings.motionTimeMs = 100;
  Instrument instrument = Make(settings);
  // Both moves are sent at time 0. Z runs from 0 to 100 ms, and Y waits for it and runs from 100
  // to 200 ms, although both commands are answered with OK at once.
  EXPECT_EQ(One(instrument, "MOVE Z -500"), "OK");
  EXPECT_EQ(One(instrument, "MOVE Y -20"), "OK");
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=BUSY");
  EXPECT_EQ(One(instrument, "POS Z"), "Z_AXIS_POSITION=0"); // not there yet
  now = 99;
  EXPECT_EQ(One(instrument, "POS Z"), "Z_AXIS_POSITION=0");
  // Half way through the second motion Z has arrived and Y still reads its old place. A position
  // changes in one step when its motion ends, with no values in between.
  now = 150;
  EXPECT_EQ(One(instrument, "POS Z"), "Z_AXIS_POSITION=-500");
  EXPECT_EQ(One(instrument, "POS Y"), "Y_AXIS_POSITION=0");
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=BUSY");
  now = 200;
  EXPECT_EQ(One(instrument, "POS Y"), "Y_AXIS_POSITION=-20");
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=WORKING");
}

TEST_F(InstrumentTest, MotionTimeOfOneCommandCanBeOverridden) {
  Instrument instrument = Make();
  Instrument::Options slow;
  // Applies to the one command it is sent with. The motion is busy up to 999 ms and done at
  // exactly 1000.
  slow.motionMs = 1000;
  instrument.Execute(QStringLiteral("HOME Z"), slow);
  now = 999;
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=BUSY");
  now = 1000;
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=WORKING");
}

TEST_F(InstrumentTest, HomeAllZeroesEveryAxisAndClosesTheSlider) {
  InstrumentSettings settings;
  settings.axes[QStringLiteral("Z")].position = 300;
  settings.axes[QStringLiteral("SD_Y")].position = 40;
  Instrument instrument = Make(settings);
  // The clock is never moved here. The default motion takes no time, so the slider and the axes
  // read their new state with the next command.
  EXPECT_EQ(One(instrument, "MOVE SLIDER_OPEN"), "OK");
  EXPECT_EQ(One(instrument, "STATUS SLIDER"), "SLIDER=OPEN");
  EXPECT_EQ(One(instrument, "HOME ALL"), "OK");
  EXPECT_EQ(One(instrument, "POS Z"), "Z_AXIS_POSITION=0");
  EXPECT_EQ(One(instrument, "POS SD_Y"), "SERIAL_DILUTE_Y_AXIS_POSITION=0");
  EXPECT_EQ(One(instrument, "STATUS SLIDER"), "SLIDER=CLOSED");
}

TEST_F(InstrumentTest, RefusesMovesOfMissingAxesAndBeyondLimits) {
  InstrumentSettings settings;
  // A missing X refuses more than its own moves: its position cannot be read and the slider cannot
  // be opened either.
  settings.axes[QStringLiteral("X")].installed = false;
  // Within the configured travel of Z (-32000 to 100).
  settings.axes[QStringLiteral("Z")].minimum = -20000;
  settings.axes[QStringLiteral("Z")].maximum = 0;
  Instrument instrument = Make(settings);
  EXPECT_EQ(One(instrument, "MOVE X 10"), "COMMAND_IGNORED");
  EXPECT_EQ(One(instrument, "MOVE SLIDER_OPEN"), "COMMAND_IGNORED");
  EXPECT_EQ(One(instrument, "POS X"), "COMMAND_IGNORED");
  // The configured travel would allow this target. It is refused by the narrower limits set above,
  // which hold their own end values: -20000 is taken and -20001 is not.
  EXPECT_EQ(One(instrument, "MOVE Z -20001"), "COMMAND_IGNORED");
  EXPECT_EQ(One(instrument, "MOVE Z 1"), "COMMAND_IGNORED");
  EXPECT_EQ(One(instrument, "MOVE Z -20000"), "OK");
  EXPECT_EQ(One(instrument, "HOME ALL"), "OK"); // homes what is there
  EXPECT_EQ(One(instrument, "POS Z"), "Z_AXIS_POSITION=0");
}

// The axes keep the travel the shipped configuration declares, by the
// fitted device and module. By hand, from resources/Pellion.ini.new: X runs
// from -1350 to 34000 (33300 while the slider is open), Y from -100 to
// 26000; SD X from -1 to 390 mm and SD Y from -5 to 230 mm, at 80 steps a
// millimetre with the encoders off (-80 to 31200, -400 to 18400); Z from
// -32000 to 100, S from -50 to 30000 (32000 with the serial-dilute module);
// the second device has no X line and its Y runs to 50000. The
// serial-dilute axes are fitted only with that module, X only on the first
// device. Z and S go beyond their travel only to the release positions:
// the cage-release heights 4200 and 3800, and the home sensor seek of the
// serial-dilute heads, 1.5 mm at 0.002 mm a step the way field 13 (-1)
// sends S, -750 (the shipped clamp positions of S lie within its travel).
TEST_F(InstrumentTest, AxesKeepTheShippedTravel) {
  // The stage picks the device and the mechanism the module, and together they select the axis
  // lines that apply. Release positions are single points, not a wider range: Z takes 100 and 4200
  // but not 4000, and S takes -750 but not -749. The second device's SD Y ends at 38400 steps,
  // which is 480 mm at 80 steps a millimetre.
  struct Case {
    const char *stage, *mech, *slider, *command, *reply;
  } cases[] = {
      {"XY6", "96/384", "CLOSED", "MOVE X 34000", "OK"},
      {"XY6", "96/384", "CLOSED", "MOVE X 34001", "COMMAND_IGNORED"},
      {"XY6", "96/384", "CLOSED", "MOVE X -1350", "OK"},
      {"XY6", "96/384", "CLOSED", "MOVE X -1351", "COMMAND_IGNORED"},
      {"XY6", "96/384", "OPEN", "MOVE X 33300", "OK"},
      {"XY6", "96/384", "OPEN", "MOVE X 33301", "COMMAND_IGNORED"},
      {"XY6", "SD", "OPEN", "MOVE X -1250", "OK"}, // where a tip eject clears the chute
      {"XY6", "96/384", "CLOSED", "MOVE Y -100", "OK"},
      {"XY6", "96/384", "CLOSED", "MOVE Y -101", "COMMAND_IGNORED"},
      {"XY6", "96/384", "CLOSED", "MOVE Y 26001", "COMMAND_IGNORED"},
      {"XY6", "SD", "CLOSED", "MOVE SD_X 31200", "OK"},
      {"XY6", "SD", "CLOSED", "MOVE SD_X 31201", "COMMAND_IGNORED"},
      {"XY6", "SD", "CLOSED", "MOVE SD_X -80", "OK"},
      {"XY6", "SD", "CLOSED", "MOVE SD_X -81", "COMMAND_IGNORED"},
      {"XY6", "SD", "CLOSED", "MOVE SD_Y -400", "OK"},
      {"XY6", "SD", "CLOSED", "MOVE SD_Y -401", "COMMAND_IGNORED"},
      {"XY6", "SD", "CLOSED", "MOVE SD_Y 18401", "COMMAND_IGNORED"},
      {"XY6", "96/384", "CLOSED", "MOVE SD_X 100", "COMMAND_IGNORED"},
      {"XY6", "96/384", "CLOSED", "MOVE SD_Y 0", "COMMAND_IGNORED"},
      {"Y3", "96/384", "CLOSED", "MOVE Y 50000", "OK"},
      {"Y3", "96/384", "CLOSED", "MOVE X 100", "COMMAND_IGNORED"},
      {"Y3", "SD", "CLOSED", "MOVE X 0", "COMMAND_IGNORED"},
      {"Y3", "SD", "CLOSED", "MOVE SLIDER_OPEN", "COMMAND_IGNORED"},
      {"Y3", "SD", "CLOSED", "MOVE SD_Y 38400", "OK"},
      {"Y3", "SD", "CLOSED", "MOVE SD_Y 38401", "COMMAND_IGNORED"},
      {"XY6", "96/384", "CLOSED", "MOVE Z 100", "OK"},
      {"XY6", "96/384", "CLOSED", "MOVE Z 101", "COMMAND_IGNORED"},
      {"XY6", "96/384", "CLOSED", "MOVE Z -32000", "OK"},
      {"XY6", "96/384", "CLOSED", "MOVE Z -99999", "COMMAND_IGNORED"},
      {"XY6", "96/384", "CLOSED", "MOVE Z 4200", "OK"},
      {"XY6", "SD", "CLOSED", "MOVE Z 3800", "OK"},
      {"XY6", "96/384", "CLOSED", "MOVE Z 4000", "COMMAND_IGNORED"},
      {"XY6", "96/384", "CLOSED", "MOVE S 30000", "OK"},
      {"XY6", "96/384", "CLOSED", "MOVE S 33800", "COMMAND_IGNORED"},
      {"XY6", "96/384", "CLOSED", "MOVE S 99999", "COMMAND_IGNORED"},
      {"XY6", "SD", "CLOSED", "MOVE S 32000", "OK"},
      {"XY6", "SD", "CLOSED", "MOVE S 32001", "COMMAND_IGNORED"},
      {"XY6", "96/384", "CLOSED", "MOVE S -50", "OK"},
      {"XY6", "96/384", "CLOSED", "MOVE S -51", "COMMAND_IGNORED"},
      {"Y3", "SD", "CLOSED", "MOVE S -750", "OK"},
      {"Y3", "SD", "CLOSED", "MOVE S -749", "COMMAND_IGNORED"},
      // A device the configuration does not describe: nothing is said against any axis.
      {"Y6", "SD", "CLOSED", "MOVE X 99999", "OK"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.stage) + " " + c.mech + " " + c.slider + " " + c.command);
    // Each row gets a new instrument, so the slider state comes from the settings and not from an
    // earlier move.
    InstrumentSettings settings;
    settings.stage = QString::fromLatin1(c.stage);
    settings.mech = QString::fromLatin1(c.mech);
    settings.slider = QString::fromLatin1(c.slider);
    Instrument instrument = Make(settings);
    EXPECT_EQ(One(instrument, QString::fromLatin1(c.command)), c.reply);
  }
  // Turned off, anything within a motor position goes on the axes fitted.
  InstrumentSettings free;
  // This lifts the limits on position but not the question of which axes are fitted: SD_X is still
  // refused, because the default module is the 96/384 one.
  free.travelLimits = false;
  Instrument instrument = Make(free);
  EXPECT_EQ(One(instrument, "MOVE X 99999"), "OK");
  EXPECT_EQ(One(instrument, "MOVE Z -99999"), "OK");
  EXPECT_EQ(One(instrument, "MOVE SD_X 100"), "COMMAND_IGNORED");
}

// A configuration of another instrument, as --config or the data folder's
// Pellion.ini gives it: the first device with the 96/384 module bounds
// nothing (all its limits 0); with the serial-dilute module (10 steps to the
// millimetre) X runs from -100 to 1000 (500 while the slider is open), Y
// has its near limit above and its far one below (-200 to 300), SD X runs
// from -1 to 10 mm, SD Y from anywhere to 5 mm; the second device has no X
// and two limits above for Y, the tighter one bounding it.
const char *const kOtherConfiguration =
    "[DeviceType]\r\nItem1=\"Wide\",1,\"XY6\"\r\nItem2=\"Narrow\",0,\"Y3\"\r\n"
    "SDXYEncoderStatus=1\r\nSDXYEncoderMMStepFactorOn=10\r\nSDXYEncoderMMStepFactorOff=80\r\n"
    "[Device_Type1_Cage1]\r\n"
    "Axis1=\"X\",0.01,50,8000,6000,0,0,0,1,-1,1,-1,1,-1,0\r\n"
    "Axis2=\"Y\",0.01,50,8000,6000,0,0,0,1,-1,1,-1,1,-1,0\r\n"
    "Axis3=\"Z\",0.005,50,6000,4000,100,-32000,-30000,1,-1,1,-1,1,-1,0\r\n"
    "[Device_Type1_Cage2]\r\n"
    "Axis1=\"X\",0.01,50,8000,6000,-100,1000,500,1,-1,1,-1,1,-1,0\r\n"
    "Axis2=\"Y\",0.01,50,8000,6000,300,-200,0,1,-1,1,-1,1,-1,0\r\n"
    "Axis3=\"SDX\",1,20,3000,2000,-1,10,22000,-1,1,-1,1,-1,1,5\r\n"
    "Axis4=\"SDY\",1,20,3000,2000,0,5,8600,-1,1,-1,1,-1,1,5\r\n"
    "[Device_Type2_Cage1]\r\n"
    "Axis1=\"Y\",0.01,50,8000,6000,100,300,0,1,-1,1,-1,1,-1,0\r\n";

TEST_F(InstrumentTest, AnotherConfigurationsTravelByTheProgramsRule) {
  QString error;
  // The result is empty when the text is refused, so it is checked before it is dereferenced
  // further down.
  const auto table = pellionsim::TravelTable::Parse(QString::fromLatin1(kOtherConfiguration), &error);
  ASSERT_TRUE(table) << error.toStdString();
  // Counting the axis name as field 0, fields 5 and 6 are the limits and field 7 replaces the
  // upper limit of X while the slider is open. SD limits are in millimetres: the encoder status is
  // 1, so the factor 10 applies and not 80, and 10 mm give 100 steps. That is why 100 is taken and
  // 101 refused. Opening the slider leaves the lower limit alone, so X still stops at -100.
  struct Case {
    const char *stage, *mech, *slider, *command, *reply;
  } cases[] = {
      // Limits of 0 bound nothing.
      {"XY6", "96/384", "CLOSED", "MOVE Y 2000", "OK"},
      {"XY6", "96/384", "CLOSED", "MOVE Y -2000", "OK"},
      {"XY6", "96/384", "CLOSED", "MOVE X -5000", "OK"},
      {"XY6", "96/384", "OPEN", "MOVE X 99999", "OK"},
      {"XY6", "SD", "CLOSED", "MOVE SD_Y -99999", "OK"},
      // Each limit holds its target, and one step beyond it is refused.
      {"XY6", "SD", "CLOSED", "MOVE X -100", "OK"},
      {"XY6", "SD", "CLOSED", "MOVE X -101", "COMMAND_IGNORED"},
      {"XY6", "SD", "CLOSED", "MOVE X 1000", "OK"},
      {"XY6", "SD", "CLOSED", "MOVE X 1001", "COMMAND_IGNORED"},
      {"XY6", "SD", "OPEN", "MOVE X 500", "OK"},
      {"XY6", "SD", "OPEN", "MOVE X 501", "COMMAND_IGNORED"},
      {"XY6", "SD", "OPEN", "MOVE X -101", "COMMAND_IGNORED"},
      {"XY6", "SD", "CLOSED", "MOVE Y 300", "OK"},
      {"XY6", "SD", "CLOSED", "MOVE Y 301", "COMMAND_IGNORED"},
      {"XY6", "SD", "CLOSED", "MOVE Y -200", "OK"},
      {"XY6", "SD", "CLOSED", "MOVE Y -201", "COMMAND_IGNORED"},
      {"XY6", "SD", "CLOSED", "MOVE SD_X -10", "OK"},
      {"XY6", "SD", "CLOSED", "MOVE SD_X -11", "COMMAND_IGNORED"},
      {"XY6", "SD", "CLOSED", "MOVE SD_X 100", "OK"},
      {"XY6", "SD", "CLOSED", "MOVE SD_X 101", "COMMAND_IGNORED"},
      {"XY6", "SD", "CLOSED", "MOVE SD_Y 50", "OK"},
      {"XY6", "SD", "CLOSED", "MOVE SD_Y 51", "COMMAND_IGNORED"},
      {"Y3", "96/384", "CLOSED", "MOVE Y 100", "OK"},
      {"Y3", "96/384", "CLOSED", "MOVE Y 101", "COMMAND_IGNORED"},
      {"Y3", "96/384", "CLOSED", "MOVE Y -99999", "OK"},
      // Axes the device and module have no line for are not there.
      {"XY6", "96/384", "CLOSED", "MOVE SD_X 0", "COMMAND_IGNORED"},
      {"XY6", "96/384", "CLOSED", "MOVE S 100", "COMMAND_IGNORED"},
      {"XY6", "96/384", "CLOSED", "MOVE Z -100", "OK"},
      {"Y3", "96/384", "CLOSED", "MOVE X 0", "COMMAND_IGNORED"},
      {"Y3", "96/384", "CLOSED", "MOVE SLIDER_OPEN", "COMMAND_IGNORED"},
      // Nor does a section the configuration lacks say anything against an axis.
      {"Y3", "SD", "CLOSED", "MOVE X 0", "OK"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.stage) + " " + c.mech + " " + c.slider + " " + c.command);
    InstrumentSettings settings;
    // Replaces the shipped travel that the settings hold by default.
    settings.travel = *table;
    settings.stage = QString::fromLatin1(c.stage);
    settings.mech = QString::fromLatin1(c.mech);
    settings.slider = QString::fromLatin1(c.slider);
    Instrument instrument = Make(settings);
    EXPECT_EQ(One(instrument, QString::fromLatin1(c.command)), c.reply);
  }
}

// The slider opened by a motion still under way counts for the move queued
// behind it; a scenario's axis limits and absent axes hold as well.
TEST_F(InstrumentTest, TheSliderAsTheMoveStartsAndTheScenariosAxesCount) {
  const auto table = pellionsim::TravelTable::Parse(QString::fromLatin1(kOtherConfiguration), nullptr);
  ASSERT_TRUE(table);
  InstrumentSettings settings;
  settings.travel = *table;
  settings.mech = QStringLiteral("SD");
  settings.motionTimeMs = 100;
  // Tighter than the configuration's 300 for Y, so 251 is refused here although the table alone
  // would take it.
  settings.axes[QStringLiteral("Y")].maximum = 250;
  // The configuration has a line for this axis with the serial-dilute module, but the scenario's
  // word that it is absent counts.
  settings.axes[QStringLiteral("SD_Y")].installed = false;
  Instrument instrument = Make(settings);
  EXPECT_EQ(One(instrument, "MOVE X 1000"), "OK");
  EXPECT_EQ(One(instrument, "MOVE SLIDER_OPEN"), "OK");
  // The clock still stands at 0. The first move fills 0 to 100 ms and the slider opens from 100 to
  // 200 ms, so this move would start with the slider open. The limit is then 500, and the target
  // that was taken two commands earlier is refused. A check against the slider's present state
  // would let it through.
  EXPECT_EQ(One(instrument, "MOVE X 1000"), "COMMAND_IGNORED");
  EXPECT_EQ(One(instrument, "MOVE Y 251"), "COMMAND_IGNORED");
  EXPECT_EQ(One(instrument, "MOVE SD_Y 0"), "COMMAND_IGNORED");
}

// A limit that no motor position can hold describes no instrument: the
// configuration is refused as it is read, naming where the limit stands.
TEST_F(InstrumentTest, ALimitBeyondAMotorPositionIsRefusedAsTheConfigurationIsRead) {
  // Each row is one axis line put after the same head, with the start of the message it must
  // cause. The value -2147483649 is one below the lowest 32-bit number. For the serial-dilute axes
  // the product with the step factor has to fit, so a limit that is small enough in millimetres
  // can still be refused, and the message then names the factor first.
  struct Case {
    const char *line;
    const char *named;
  } cases[] = {
      {"Axis1=\"X\",0.01,50,8000,6000,1e30,1000,500,1,-1,1,-1,1,-1,0",
       "[Device_Type1_Cage2] Axis1 (X): the travel limit '1e30' (field 5)"},
      {"Axis1=\"Y\",0.01,50,8000,6000,-100,99999999999999999999,500,1,-1,1,-1,1,-1,0",
       "[Device_Type1_Cage2] Axis1 (Y): the travel limit '99999999999999999999' (field 6)"},
      {"Axis1=\"X\",0.01,50,8000,6000,-100,1000,-2147483649,1,-1,1,-1,1,-1,0",
       "[Device_Type1_Cage2] Axis1 (X): the travel limit '-2147483649' (field 7)"},
      // 300000000 mm are 3e9 steps at 10 steps a millimetre.
      {"Axis1=\"SDX\",1,20,3000,2000,-1,300000000,22000,-1,1,-1,1,-1,1,5",
       "[DeviceType] SDXYEncoderMMStepFactorOn: the step factor '10' makes the travel limit '300000000' (field 6) of "
       "[Device_Type1_Cage2] Axis1 (SDX)"},
      {"Axis1=\"SDY\",1,20,3000,2000,far,5,8600,-1,1,-1,1,-1,1,5",
       "[Device_Type1_Cage2] Axis1 (SDY): the travel limit 'far' (field 5)"},
  };
  const QString head = QStringLiteral("[DeviceType]\r\nItem1=\"Wide\",1,\"XY6\"\r\nSDXYEncoderStatus=1\r\n"
                                      "SDXYEncoderMMStepFactorOn=10\r\n[Device_Type1_Cage2]\r\n");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    QString error;
    EXPECT_FALSE(pellionsim::TravelTable::Parse(head + QString::fromLatin1(c.line) + QStringLiteral("\r\n"), &error));
    // Compares the place and the value at fault; the wording that follows them is checked in full
    // by the configuration table case further down.
    EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.named))) << error.toStdString();
  }
  // The widest limits a motor position holds read, and so does a file
  // without axis lines, which bounds nothing.
  const auto widest = pellionsim::TravelTable::Parse(
      head + QStringLiteral("Axis1=\"X\",0.01,50,8000,6000,-2147483648,2147483647,0,1,-1,1,-1,1,-1,0\r\n"), nullptr);
  ASSERT_TRUE(widest);
  // The largest 32-bit number is itself a permitted target, so a comparison that added 1 to the
  // limit would overflow here.
  EXPECT_TRUE(widest->Of("XY6", "SD", "X", false)->Allows(2147483647));
  // A text without axis lines is read successfully and gives an empty table, which is different
  // from the empty result of a refusal.
  const auto none = pellionsim::TravelTable::Parse(QStringLiteral("[Position_1]\r\n"), nullptr);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->Empty());
  EXPECT_FALSE(pellionsim::TravelTable::Shipped().Empty());
}

// Configurations as the program reads their axis lines: each line from an
// empty record, so a field it lacks (or leaves empty) is 0 and bounds
// nothing; the keys Axis1, Axis2, ... up to the first that is not there; the
// axis named exactly; a later line of an axis in place of the earlier one.
// A written limit that gives no number of steps, in any section, stops the
// start, naming the line and the value at fault. The rows give the text
// after "[DeviceType]" (device 1 the XY6, the encoders off), and the moves
// the instrument with the 96/384 module then takes and refuses.
struct Move {
  const char *command, *reply;
};

TEST_F(InstrumentTest, AConfigurationTableStartedOrRefused) {
  // The text ends inside the [DeviceType] section, so a row that begins with a key and no section
  // header adds to that section. The last row sets its step factor in this way.
  const QString device = QStringLiteral("[DeviceType]\r\nItem1=\"Pellion XY6\",1,\"XY6\"\r\nSDXYEncoderStatus=0\r\n");
  // A row either names the refusal or lists moves. In the row about lines that are not read, the
  // value 1e30 does no harm: one line names the axis in small letters, and the other is Axis4 with
  // no Axis3 before it. In the row about letter case, axis1 counts and the later AXIS1 with its
  // limits -1 and 1 is passed over, so X still reaches 34000.
  struct Case {
    const char *name;
    const char *ini;
    const char *refusal; // nullptr: the simulator starts
    // Played in order on one instrument, so a slider opened by one move changes the limit for
    // those after it.
    std::vector<Move> moves;
  } cases[] = {
      {"a line without its field 7 keeps both limits of fields 5 and 6",
       "[Device_Type1_Cage1]\r\nAxis1=\"X\",0.01,50,8000,6000,-1350,34000\r\n",
       nullptr,
       {{"MOVE X 34000", "OK"},
        {"MOVE X 34001", "COMMAND_IGNORED"},
        {"MOVE X -1350", "OK"},
        {"MOVE X -1351", "COMMAND_IGNORED"},
        // With the slider open field 7, 0, bounds nothing above.
        {"MOVE SLIDER_OPEN", "OK"},
        {"MOVE X 99999", "OK"},
        {"MOVE X -1351", "COMMAND_IGNORED"}}},
      {"a line that ends at field 5 bounds only from there",
       "[Device_Type1_Cage1]\r\nAxis1=\"X\",0.01,50,8000,6000,-1350\r\nAxis2=\"Z\",0.005\r\n",
       nullptr,
       {{"MOVE X 99999", "OK"}, {"MOVE X -1351", "COMMAND_IGNORED"}, {"MOVE Z -99999", "OK"}}},
      {"an empty field bounds nothing",
       "[Device_Type1_Cage1]\r\nAxis1=\"X\",0.01,50,8000,6000, ,34000,33300,1,-1,1,-1,1,-1,0\r\n",
       nullptr,
       {{"MOVE X -99999", "OK"}, {"MOVE X 34001", "COMMAND_IGNORED"}}},
      {"a later line of an axis takes the place of the earlier one",
       "[Device_Type1_Cage1]\r\nAxis1=\"X\",0.01,50,8000,6000,-1350,34000\r\nAxis2=X,0.01,50,8000,6000,-10,1000\r\n",
       nullptr,
       {{"MOVE X 1000", "OK"}, {"MOVE X 1001", "COMMAND_IGNORED"}, {"MOVE X -11", "COMMAND_IGNORED"}}},
      {"lines the program does not read: after a gap, a name in small letters",
       "[Device_Type1_Cage1]\r\nAxis1=\"X\",0.01,50,8000,6000,-1350,34000\r\nAxis2=\"x\",0.01,50,8000,6000,1e30\r\n"
       "Axis4=\"Y\",0.01,50,8000,6000,1e30\r\n",
       nullptr,
       {{"MOVE X 34001", "COMMAND_IGNORED"}, {"MOVE Y 0", "COMMAND_IGNORED"}}},
      {"section and key names in any letter case, the first of a name counting",
       "[DEVICE_TYPE1_CAGE1]\r\naxis1=\"X\",0.01,50,8000,6000,-1350,34000\r\nAXIS1=\"X\",0.01,50,8000,6000,-1,1\r\n"
       "[device_type1_cage1]\r\nAxis2=\"Y\",0.01,50,8000,6000,-100,26000\r\n",
       nullptr,
       {{"MOVE X 34000", "OK"}, {"MOVE Y 26001", "COMMAND_IGNORED"}}},
      {"a limit no motor position holds in the fitted section",
       "[Device_Type1_Cage1]\r\nAxis1=\"X\",0.01,50,8000,6000,-1350,34000,1e30\r\n",
       "[Device_Type1_Cage1] Axis1 (X): the travel limit '1e30' (field 7) is no number of steps a motor position "
       "can hold",
       {}},
      {"and in the section of a device the file does not list",
       "[Device_Type7_Cage1]\r\nAxis1=\"X\",0.01,50,8000,6000,1e30,34000\r\n",
       "[Device_Type7_Cage1] Axis1 (X): the travel limit '1e30' (field 5) is no number of steps a motor position "
       "can hold",
       {}},
      {"and of a module it does not list",
       "[Device_Type1_Cage1]\r\nAxis1=\"X\",0.01,50,8000,6000,-1350,34000\r\n"
       "[Device_Type1_Cage9]\r\nAxis1=\"Y\",0.01,50,8000,6000,-100,26000\r\nAxis2=\"S\",0.002,20,4000,2500,-50,"
       "1e30\r\n",
       "[Device_Type1_Cage9] Axis2 (S): the travel limit '1e30' (field 6) is no number of steps a motor position "
       "can hold",
       {}},
      {"a limit that is no number",
       "[Device_Type1_Cage1]\r\nAxis1=\"Z\",0.005,50,6000,4000,top,-32000\r\n",
       "[Device_Type1_Cage1] Axis1 (Z): the travel limit 'top' (field 5) is no number of steps a motor position "
       "can hold",
       {}},
      {"a step factor that makes a serial-dilute limit no number of steps",
       "SDXYEncoderMMStepFactorOff=1e308\r\n[Device_Type1_Cage2]\r\nAxis1=\"SDX\",1,20,3000,2000,-1,390,22000\r\n",
       "[DeviceType] SDXYEncoderMMStepFactorOff: the step factor '1e308' makes the travel limit '-1' (field 5) of "
       "[Device_Type1_Cage2] Axis1 (SDX) no number of steps a motor position can hold",
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QString error;
    const auto table = pellionsim::TravelTable::Parse(device + QString::fromLatin1(c.ini), &error);
    if (c.refusal) {
      EXPECT_FALSE(table);
      // The whole message is compared. In the step factor row -1 times 1e308 is already out of
      // range, so field 5 is named and the 390 in field 6 is not reached.
      EXPECT_EQ(error.toStdString(), c.refusal);
      // A refused text leaves no table to build an instrument from.
      continue;
    }
    ASSERT_TRUE(table) << error.toStdString();
    // Stage and mechanism keep their defaults, XY6 and 96/384, which select the section
    // [Device_Type1_Cage1].
    InstrumentSettings settings;
    settings.travel = *table;
    Instrument instrument = Make(settings);
    for (const Move &m : c.moves)
      EXPECT_EQ(One(instrument, QString::fromLatin1(m.command)), m.reply) << m.command;
  }
}

// The release positions of Z and S come from the configuration the
// instrument keeps: a module whose clamp positions lie beyond S's travel
// (field 5 below it, field 8 above it; the head clamp's release field 5 and
// a hundred steps for field 13, -1), whose tip magazine's release height
// (field 10) lies above Z's, and its own cage-release heights.
TEST_F(InstrumentTest, ReleasePositionsOfTheConfiguration) {
  // Counting the module's name as field 0, its line gives -3000 in field 5, 31000 in field 8 and
  // 150 in field 10. The second release position of S is -3000 with a hundred steps taken in the
  // direction of field 13, -1, which makes -3100.
  const auto table = pellionsim::TravelTable::Parse(
      QStringLiteral("[DeviceType]\r\nItem1=\"Pellion XY6\",1,\"XY6\"\r\n"
                     "[CageType]\r\nCageReleaseBarHeight=5000\r\nCageReleaseHeight=4500\r\n"
                     "Item1=\"96/384 Channel Pipetting Module\",MICROTITER,0,0,1,-3000,0,2400,31000,50,150\r\n"
                     "[Device_Type1_Cage1]\r\n"
                     "Axis1=\"Z\",0.005,50,6000,4000,100,-32000,-30000,1,-1,1,-1,1,-1,0\r\n"
                     "Axis2=\"S\",0.002,20,4000,2500,-50,30000,28500,1,-1,1,-1,1,-1,0\r\n"),
      nullptr);
  ASSERT_TRUE(table);
  InstrumentSettings settings;
  settings.travel = *table;
  Instrument instrument = Make(settings);
  // The points are exact and belong to their own axis: S takes -3000 and -3100 but not -3001, and
  // 31000 is good for S and refused for Z. The shipped height 4200 is refused as well, because
  // this configuration gives 5000 and 4500 in its place.
  const Move moves[] = {{"MOVE Z 5000", "OK"},
                        {"MOVE Z 4500", "OK"},
                        // the tip magazine's release height (field 10)
                        {"MOVE Z 150", "OK"},
                        {"MOVE Z 151", "COMMAND_IGNORED"},
                        {"MOVE Z 4200", "COMMAND_IGNORED"},
                        {"MOVE S -3000", "OK"},
                        {"MOVE S -3100", "OK"},
                        {"MOVE S 31000", "OK"},
                        {"MOVE S -3001", "COMMAND_IGNORED"},
                        {"MOVE S 30001", "COMMAND_IGNORED"},
                        {"MOVE Z 31000", "COMMAND_IGNORED"}};
  for (const Move &m : moves)
    EXPECT_EQ(One(instrument, QString::fromLatin1(m.command)), m.reply) << m.command;
}

TEST_F(InstrumentTest, DoorPauseHoldsTheMotionUntilResume) {
  InstrumentSettings settings;
  settings.motionTimeMs = 100;
  Instrument instrument = Make(settings);
  now = 1000;
  EXPECT_EQ(One(instrument, "MOVE Z -500"), "OK");
  now = 1050; // half way
  // The pause is sent along with a status query, so it strikes a motion already under way. The
  // move began at 1000 and would end at 1100, so 50 ms of it are left.
  instrument.Execute(QStringLiteral("STATUS MOTION"), Pause(PauseKind::Door));
  // Long after the motion would have ended, Z has still not moved, because paused time does not
  // count towards it.
  now = 5000;
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=PAUSED_DOOR");
  EXPECT_EQ(One(instrument, "POS Z"), "Z_AXIS_POSITION=0");
  // The door reads open once (the program's check), then closed again.
  EXPECT_EQ(One(instrument, "STATUS SHIELD"), "SAFETY_SHIELD=CLOSED");
  EXPECT_EQ(One(instrument, "STATUS DOOR"), "DOOR_SENSOR=OPEN");
  EXPECT_EQ(One(instrument, "STATUS DOOR"), "DOOR_SENSOR=CLOSED");
  // The door reading closed again does not take up the motion; that needs RESUME.
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=PAUSED_DOOR");
  EXPECT_EQ(One(instrument, "RESUME"), "OK");
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=BUSY");
  // The clock went on from 5000 with 50 ms to go, so the move ends at 5050 and 5049 is still too
  // early.
  now = 5049;
  EXPECT_EQ(One(instrument, "POS Z"), "Z_AXIS_POSITION=0");
  now = 5050; // the other half
  EXPECT_EQ(One(instrument, "POS Z"), "Z_AXIS_POSITION=-500");
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=WORKING");
}

TEST_F(InstrumentTest, PauseKindsReportTheirWordsAndSensors) {
  // The slider kinds answer STATUS MOTION with a word that begins with SLIDER= and leave both
  // sensors closed. With Both, reading the door once does not use up the open reading of the
  // shield.
  struct Case {
    PauseKind kind;
    const char *word;
    const char *door;
    const char *shield;
  } const cases[] = {
      {PauseKind::Door, "MOTION=PAUSED_DOOR", "DOOR_SENSOR=OPEN", "SAFETY_SHIELD=CLOSED"},
      {PauseKind::Cover, "MOTION=PAUSED_COVER", "DOOR_SENSOR=CLOSED", "SAFETY_SHIELD=OPEN"},
      {PauseKind::Both, "MOTION=PAUSED_COVER_DOOR", "DOOR_SENSOR=OPEN", "SAFETY_SHIELD=OPEN"},
      {PauseKind::SliderOpen, "SLIDER=PAUSED_OPEN", "DOOR_SENSOR=CLOSED", "SAFETY_SHIELD=CLOSED"},
      {PauseKind::SliderClosed, "SLIDER=PAUSED_CLOSED", "DOOR_SENSOR=CLOSED", "SAFETY_SHIELD=CLOSED"},
  };
  for (const auto &c : cases) {
    Instrument instrument = Make();
    // The command is still answered with OK. The pause takes hold even though the default motion
    // takes no time.
    EXPECT_EQ(One(instrument, "MOVE Y 10", Pause(c.kind)), "OK");
    EXPECT_EQ(One(instrument, "STATUS MOTION"), c.word);
    EXPECT_EQ(One(instrument, "STATUS DOOR"), c.door) << c.word;
    EXPECT_EQ(One(instrument, "STATUS SHIELD"), c.shield) << c.word;
  }
}

TEST_F(InstrumentTest, PauseOptionsChangeWordReplyAndHowLongTheDoorStaysOpen) {
  Instrument::Options options = Pause(PauseKind::Door);
  // Changes the word alone: the kind is still Door, so it is the door that reads open although the
  // word speaks of the cover.
  options.pause->state = QStringLiteral("MOTION=PAUSED_COVER");
  // Makes the pause word the reply to the command, in place of OK.
  options.pause->immediate = true;
  // Keeps the door open by time and not by the number of readings, so three readings at time 0
  // find it open and the one at 500 ms finds it closed.
  options.pause->forMs = 500;
  Instrument instrument = Make();
  EXPECT_EQ(One(instrument, "MOVE Z -10", options), "MOTION=PAUSED_COVER");
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=PAUSED_COVER");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(One(instrument, "STATUS DOOR"), "DOOR_SENSOR=OPEN");
  now = 500;
  EXPECT_EQ(One(instrument, "STATUS DOOR"), "DOOR_SENSOR=CLOSED");

  Instrument::Options reads = Pause(PauseKind::Cover);
  // Two queries of the shield find it open and the third finds it closed, where the default is
  // one.
  reads.pause->reads = 2;
  Instrument counted = Make();
  counted.Execute(QStringLiteral("MOVE Z -10"), reads);
  EXPECT_EQ(One(counted, "STATUS SHIELD"), "SAFETY_SHIELD=OPEN");
  EXPECT_EQ(One(counted, "STATUS ALL").isEmpty(), false); // a full report does not use up a read
  EXPECT_EQ(One(counted, "STATUS SHIELD"), "SAFETY_SHIELD=OPEN");
  EXPECT_EQ(One(counted, "STATUS SHIELD"), "SAFETY_SHIELD=CLOSED");
}

TEST_F(InstrumentTest, ZCollisionAbandonsTheMotionAndRecoversAfterResume) {
  InstrumentSettings settings;
  settings.motionTimeMs = 100;
  settings.recoveryTimeMs = 300;
  Instrument instrument = Make(settings);
  EXPECT_EQ(One(instrument, "MOVE Z -800", Collision(CollisionKind::Z)), "OK");
  now = 1000;
  // The collision is seen in the status and not in the reply to the move. It stays until RESUME,
  // however much time passes.
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=Z_COLLISION");
  EXPECT_EQ(One(instrument, "RESUME"), "OK");
  // Recovery starts with RESUME, at 1000, and lasts the 300 ms set above, so it still shows at
  // 1299 and is over at 1300.
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=Z_COLLISION_RECOVERY");
  now = 1299;
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=Z_COLLISION_RECOVERY");
  now = 1300;
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=WORKING");
  // The move to -800 is dropped and not taken up again after the recovery, unlike one held by a
  // pause.
  EXPECT_EQ(One(instrument, "POS Z"), "Z_AXIS_POSITION=0");
}

TEST_F(InstrumentTest, SdCollisionIsReadyRightAfterResumeAndCanBeTheReplyItself) {
  Instrument::Options options = Collision(CollisionKind::SD);
  options.collision->immediate = true;
  InstrumentSettings settings;
  // Set so that the case shows it has no effect here: the clock does not move after RESUME, and
  // the instrument is ready at once. A Z collision would go through this time first.
  settings.recoveryTimeMs = 300;
  Instrument instrument = Make(settings);
  // The default module has no SD_X axis and a plain move of it would be refused, so the collision
  // reply comes ahead of that check.
  EXPECT_EQ(One(instrument, "MOVE SD_X 40", options), "MOTION=SD_COLLISION");
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=SD_COLLISION");
  EXPECT_EQ(One(instrument, "RESUME"), "OK");
  EXPECT_EQ(One(instrument, "STATUS MOTION"), "MOTION=WORKING");
  EXPECT_EQ(One(instrument, "POS SD_X"), "SERIAL_DILUTE_X_AXIS_POSITION=0");
}

TEST_F(InstrumentTest, CalibrationMemorySetsErasesAndSaves) {
  InstrumentSettings settings;
  settings.calibration.insert(QStringLiteral("DELTA_Z"), QStringLiteral("-12"));
  settings.calibration.insert(QStringLiteral("VOL_300_1"), QStringLiteral("100000"));
  settings.calibration.insert(QStringLiteral("VOL_300_2"), QStringLiteral("99000"));
  settings.calibration.insert(QStringLiteral("VOL_3000_1"), QStringLiteral("5"));
  Instrument instrument = Make(settings);
  EXPECT_EQ(One(instrument, "GET_CALIBRATION Delta_Z"), "DELTA_Z=-12");
  EXPECT_EQ(One(instrument, "SET_CALIBRATION STAGE1_X 1520.5"), "OK");
  EXPECT_EQ(One(instrument, "GET_CALIBRATION STAGE1_X"), "STAGE1_X=1520.5");
  // VOL_300 names a table whose entries carry a number after an underscore. Erasing it removes
  // VOL_300_1, and VOL_3000_1 stays although its name begins with the same letters, so the
  // underscore has to be part of the match.
  EXPECT_EQ(One(instrument, "SET_CALIBRATION VOL_300 ERASE"), "OK");
  EXPECT_EQ(One(instrument, "GET_CALIBRATION VOL_300_1"), "SYNTAX_ERROR");
  EXPECT_EQ(One(instrument, "GET_CALIBRATION VOL_3000_1"), "VOL_3000_1=5"); // another table
  // SET_CALIBRATION changes the working values that GET_CALIBRATION reads. The saved copy stays as
  // it was until SAVE.
  EXPECT_FALSE(instrument.SavedCalibration().contains(QStringLiteral("STAGE1_X")));
  EXPECT_EQ(One(instrument, "SET_CALIBRATION SAVE"), "OK");
  EXPECT_EQ(instrument.SavedCalibration().value(QStringLiteral("STAGE1_X")), "1520.5");
  // A name without a value is malformed and does not count as erasing the entry.
  EXPECT_EQ(One(instrument, "SET_CALIBRATION STAGE1_X"), "SYNTAX_ERROR");
}

TEST_F(InstrumentTest, RfidReplies) {
  // An empty model reads like a tag that cannot be read. Turning the fast read off makes just the
  // MODEL query unknown. A record replaces the long reply as a whole, while the MODEL query keeps
  // its own value: the record with H384 still reads H96. Setting the model changes both replies.
  struct Case {
    const char *name;
    const char *value;
    const char *modelRead;
    const char *longRead;
  } const cases[] = {
      {"rfid", "OFF", "TAG_ID_FAILURE", "TAG_ID_FAILURE"},
      {"rfid_model", "", "TAG_ID_FAILURE", "TAG_ID_FAILURE"},
      {"rfid_fast_read", "no", "SYNTAX_ERROR", "00000001,LOT0001,H96,20240101,0"},
      {"rfid_record", "7,L,H384,2023,9", "MODEL=H96", "7,L,H384,2023,9"},
      {"rfid_model", "SD8", "MODEL=SD8", "00000001,LOT0001,SD8,20240101,0"},
  };
  for (const auto &c : cases) {
    // A new instrument for each row, so one row's setting does not carry over to the next.
    Instrument instrument = Make();
    QString why;
    ASSERT_TRUE(instrument.Apply(QString::fromLatin1(c.name), QString::fromLatin1(c.value), &why)) << qPrintable(why);
    EXPECT_EQ(One(instrument, "RFID READ_PERSISTENT MODEL"), c.modelRead) << c.name << " " << c.value;
    EXPECT_EQ(One(instrument, "RFID READ_PERSISTENT"), c.longRead) << c.name << " " << c.value;
  }
  Instrument instrument = Make();
  // Switching the reader off by command makes the tag unreadable, and switching it on again brings
  // the same tag back.
  EXPECT_EQ(One(instrument, "RFID OFF"), "OK");
  EXPECT_EQ(One(instrument, "STATUS RFID"), "RFID=OFF");
  EXPECT_EQ(One(instrument, "RFID READ_PERSISTENT MODEL"), "TAG_ID_FAILURE");
  EXPECT_EQ(One(instrument, "RFID ON"), "OK");
  EXPECT_EQ(One(instrument, "RFID READ_PERSISTENT MODEL"), "MODEL=H96");
}

TEST_F(InstrumentTest, PumpsAndCollisionDetectionSwitch) {
  Instrument instrument = Make();
  EXPECT_EQ(One(instrument, "SET_SPEED PUMP_2 3"), "OK");
  EXPECT_EQ(One(instrument, "SET_DIR PUMP_2 REVERSE"), "OK");
  EXPECT_EQ(One(instrument, "START PUMP_2"), "OK");
  // A started pump reads CRUISING and the others stay stopped. The reversed direction does not
  // show in this reading.
  EXPECT_EQ(One(instrument, "STATUS PUMP_2"), "PUMP_2=CRUISING");
  EXPECT_EQ(One(instrument, "STATUS PUMP_1"), "PUMP_1=STOPPED");
  EXPECT_EQ(One(instrument, "STOP PUMP_2"), "OK");
  EXPECT_EQ(One(instrument, "STATUS PUMP_2"), "PUMP_2=STOPPED");

  EXPECT_EQ(One(instrument, "SD_COLLISION ON"), "OK");
  EXPECT_EQ(One(instrument, "STATUS SD_COLLISION"), "ON");
  // The command that switches Z collision detection starts with OB_, while the query for it does
  // not.
  EXPECT_EQ(One(instrument, "OB_Z_COLLISION ON"), "OK");
  EXPECT_EQ(One(instrument, "STATUS Z_COLLISION"), "ON");
  EXPECT_EQ(One(instrument, "OB_Z_COLLISION MAYBE"), "SYNTAX_ERROR");

  InstrumentSettings old;
  // With this value both the query and the switch answer as unknown commands do, which is how a
  // program can tell that the firmware lacks the function.
  old.sdCollision = QStringLiteral("UNSUPPORTED");
  Instrument oldFirmware = Make(old);
  EXPECT_EQ(One(oldFirmware, "STATUS SD_COLLISION"), "SYNTAX_ERROR");
  EXPECT_EQ(One(oldFirmware, "SD_COLLISION ON"), "SYNTAX_ERROR");
}

TEST_F(InstrumentTest, AllStatusListsEveryReading) {
  InstrumentSettings settings;
  // The report holds one line for each pump, so two pumps give PUMP_1 and PUMP_2. The lists must
  // match in order as well, and the readings of the modules and of collision detection are not
  // part of the report.
  settings.pumpCount = 2;
  Instrument instrument = Make(settings);
  EXPECT_EQ(instrument.Execute(QStringLiteral("STATUS ALL")),
            QStringList({"MODE=REMOTE", "MOTION=WORKING", "DOOR_SENSOR=CLOSED", "SAFETY_SHIELD=CLOSED", "CAGE=UP",
                         "SLIDER=CLOSED", "PIPETTE=CLOSED", "MAGAZINE=CLOSED", "PUMPS=CLOSED", "PUMP_1=STOPPED",
                         "PUMP_2=STOPPED", "WASH_STATION=OPEN", "RESERVOIR=OPEN", "RFID=ON"}));
}

TEST_F(InstrumentTest, SetChangesTheLiveState) {
  Instrument instrument = Make();
  QString why;
  // Apply works on a running instrument, whereas changes to an InstrumentSettings count only for
  // instruments made afterwards.
  ASSERT_TRUE(instrument.Apply(QStringLiteral("cage"), QStringLiteral("DOWN"), &why));
  EXPECT_EQ(One(instrument, "STATUS CAGE"), "CAGE=DOWN");
  // The default of three pumps would make PUMP_4 a syntax error, so the answer shows that the new
  // count is in force.
  ASSERT_TRUE(instrument.Apply(QStringLiteral("pump_count"), QStringLiteral("4"), &why));
  EXPECT_EQ(One(instrument, "STATUS PUMP_4"), "PUMP_4=STOPPED");
  // An unknown name is refused, and the explanation repeats it.
  EXPECT_FALSE(instrument.Apply(QStringLiteral("colour"), QStringLiteral("red"), &why));
  EXPECT_TRUE(why.contains(QStringLiteral("colour")));
}

} // namespace

namespace {

TEST_F(InstrumentTest, AReservoirFillsOnlyWhileItsPumpRunsForward) {
  InstrumentSettings settings;
  QString error;
  ASSERT_TRUE(pellionsim::ApplySetting(settings, "reservoir", "CLOSED", &error));
  // The number of queries that still find the reservoir unfilled while its pump runs forward.
  // CLOSED stands for not yet full and OPEN for full.
  ASSERT_TRUE(pellionsim::ApplySetting(settings, "reservoir_fill_reads", "3", &error));
  Instrument instrument = Make(settings);
  EXPECT_EQ(One(instrument, "STATUS RESERVOIR"), "RESERVOIR=CLOSED") << "a stopped pump fills nothing";
  instrument.Execute("SET_DIR PUMP_3 REVERSE");
  instrument.Execute("START PUMP_3");
  EXPECT_EQ(One(instrument, "STATUS RESERVOIR"), "RESERVOIR=CLOSED") << "nor does a reversed one";
  instrument.Execute("STOP PUMP_3");
  // The direction is set back while the pump is stopped, so the filling starts with the next
  // START.
  instrument.Execute("SET_DIR PUMP_3 FORWARD");
  instrument.Execute("START PUMP_3");
  // Three CLOSED readings in a row also prove that the two earlier ones, with the pump stopped and
  // reversed, were not counted; otherwise OPEN would come sooner.
  QStringList readings;
  for (int i = 0; i < 3; ++i)
    readings << One(instrument, "STATUS RESERVOIR");
  EXPECT_EQ(readings, QStringList({"RESERVOIR=CLOSED", "RESERVOIR=CLOSED", "RESERVOIR=CLOSED"}));
  // This is the fourth reading, the first to find the reservoir full. The text has to match a
  // whole line of the report.
  EXPECT_TRUE(instrument.Execute("STATUS ALL").contains("RESERVOIR=OPEN")) << "STATUS ALL reads it too";
  instrument.Execute("STOP PUMP_3");
  EXPECT_EQ(One(instrument, "STATUS RESERVOIR"), "RESERVOIR=OPEN") << "full stays full";
}

TEST_F(InstrumentTest, AWashStationOverflowsWhileFilledAndNotEmptied) {
  InstrumentSettings settings;
  QString error;
  // Turns on the overflow. PUMP_2 running forward fills the station, PUMP_1 in reverse empties it,
  // and CLOSED means that it overflows.
  ASSERT_TRUE(pellionsim::ApplySetting(settings, "wash_overflow", "yes", &error));
  Instrument instrument = Make(settings);
  EXPECT_EQ(One(instrument, "STATUS WASH_STATION"), "WASH_STATION=OPEN");
  instrument.Execute("SET_DIR PUMP_2 FORWARD");
  instrument.Execute("START PUMP_2");
  EXPECT_EQ(One(instrument, "STATUS WASH_STATION"), "WASH_STATION=CLOSED");
  instrument.Execute("SET_DIR PUMP_1 REVERSE");
  instrument.Execute("START PUMP_1");
  EXPECT_EQ(One(instrument, "STATUS WASH_STATION"), "WASH_STATION=OPEN") << "emptied as it fills";
  instrument.Execute("STOP PUMP_1");
  // The reading follows the pumps as they run now: it goes back to CLOSED when the emptying stops
  // and to OPEN when the filling stops. The reservoir differs, as it stays full once it is.
  EXPECT_EQ(One(instrument, "STATUS WASH_STATION"), "WASH_STATION=CLOSED");
  instrument.Execute("STOP PUMP_2");
  EXPECT_EQ(One(instrument, "STATUS WASH_STATION"), "WASH_STATION=OPEN");
  // A value that is neither yes nor no is refused. The instrument above has its own settings, so
  // this call does not touch it.
  EXPECT_FALSE(pellionsim::ApplySetting(settings, "wash_overflow", "maybe", &error));
}

} // namespace
