// The model of the instrument that validation walks a run against: the
// travel of every axis by the one rule (a negative limit bounds from below,
// a positive one from above, 0 bounds nothing; X's far limit's alternative
// while the slider is open), Z and S beyond it only at the module's release
// positions, how far beyond in millimetres, the axes the configuration
// gives the device and fitted module, and the answers a run's questions get.

#include "fields.h"
#include "instrumentmodel.h"
#include "testsupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <span>

namespace {

AxisRecord Axis(qint32 nearLimit, qint32 farLimit, qint32 farOpen = 0, float stepMm = 0.01f) {
  AxisRecord axis;
  axis.Loaded = true;
  axis.StepSize = stepMm;
  axis.DefaultSpeed = 1000;
  axis.TravelLimitA = nearLimit;
  axis.TravelLimitB = farLimit;
  axis.TravelLimitBAlt = farOpen;
  return axis;
}

// The axis lines of the section for the device (with or without its X
// axis) and module (the 1/8/12 one brings SD X and SD Y).
CurrentRecords Instrument(bool xAxis, const QString &module) {
  CurrentRecords records;
  records.Device.HasXAxis = xAxis;
  records.Cage.Kind = module;
  if (xAxis)
    records.AxisX = Axis(-100, 34000, 36000);
  records.AxisY = Axis(0, 0);
  records.AxisZ = Axis(0, -20000);
  records.AxisS = Axis(0, 9000);
  if (module == QLatin1String("SERIALDILUTE")) {
    records.AxisSDX = Axis(-400, 31200);
    records.AxisSDY = Axis(-400, 18400);
  }
  return records;
}

struct Line {
  const char *line;
  const char *refusal; // nullptr: accepted
};

// Sends each line to the model in turn: accepted, or refused with the
// reason given (and naming the very line, with `namesLine`).
void ExpectLines(InstrumentModel &model, std::span<const Line> lines, bool namesLine) {
  for (const Line &l : lines) {
    QString reply;
    const auto refusal = model.Accept(QString::fromLatin1(l.line), reply);
    if (!l.refusal) {
      EXPECT_FALSE(refusal) << l.line << ": " << (refusal ? refusal->Reason.toStdString() : "");
      continue;
    }
    ASSERT_TRUE(refusal) << l.line;
    if (namesLine)
      EXPECT_EQ(refusal->Line.toStdString(), l.line);
    EXPECT_EQ(refusal->Reason.toStdString(), l.refusal);
  }
}

TEST(InstrumentModel, RefusesWhatTheInstrumentRefuses) {
  const struct {
    const char *name;
    bool xAxis;
    const char *module;
    std::vector<Line> lines;
  } cases[] = {
      {"deck travel on the 96/384 module",
       true,
       "MICROTITER",
       {{"MOVE X 34000", nullptr},
        // One step of 0.01 mm beyond.
        {"MOVE X 34001", "Movement beyond maximum allowed for this axis (X 34001, limit 34000): 0.01 mm too far"},
        {"MOVE X -100", nullptr},
        {"MOVE X -101", "Movement beyond maximum allowed for this axis (X -101, limit -100): 0.01 mm too far"},
        // Limits of 0 bound nothing: Z has no near limit, S no far one.
        {"MOVE Y 2000", nullptr},
        {"MOVE Y -2000", nullptr},
        {"MOVE Z 99999", nullptr},
        {"MOVE S -5", nullptr},
        {"MOVE SD_X 100", "the instrument has no SD_X axis with the 96/384 module fitted"}}},
      {"the slider opens the far limit's alternative",
       true,
       "MICROTITER",
       {{"MOVE SLIDER_OPEN", nullptr},
        {"MOVE X 36000", nullptr},
        {"MOVE X 36001",
         "Movement beyond maximum allowed for this axis (X 36001, limit 36000, slider open): 0.01 mm too far"},
        {"HOME ALL", nullptr},
        {"MOVE X 34001", "Movement beyond maximum allowed for this axis (X 34001, limit 34000): 0.01 mm too far"}}},
      {"the 1/8/12 module's axes",
       true,
       "SERIALDILUTE",
       {{"MOVE SD_X 31200", nullptr},
        // 82 steps of 0.01 mm.
        {"MOVE SD_X 31282", "Movement beyond maximum allowed for this axis (SD_X 31282, limit 31200): 0.82 mm too far"},
        {"MOVE SD_Y -401", "Movement beyond maximum allowed for this axis (SD_Y -401, limit -400): 0.01 mm too far"},
        {"POS SD_Y", nullptr}}},
      {"a stage without an X axis",
       false,
       "SERIALDILUTE",
       {{"MOVE X 10", "the instrument has no X axis with the SD module fitted"},
        {"MOVE SLIDER_OPEN", "the instrument has no X axis with the SD module fitted"},
        {"MOVE Y 12500", nullptr}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    InstrumentModel model(Instrument(c.xAxis, QString::fromLatin1(c.module)));
    ExpectLines(model, c.lines, true);
  }
}

// Z and S as the shipped 96/384 module has them (Z from -32000 to 100 at
// 0.005 mm a step, S from -50 to 30000 at 0.002 mm a step, S's field 13 -1),
// with a module whose clamp positions lie beyond S's travel on both sides.
CurrentRecords ReleasingModule() {
  CurrentRecords records = Instrument(true, QStringLiteral("MICROTITER"));
  records.AxisZ = Axis(100, -32000, -30000, 0.005f);
  records.AxisS = Axis(-50, 30000, 28500, 0.002f);
  records.AxisS.SignZ2 = -1;
  records.Cage.CageReleaseBarHeight = 4200;
  records.Cage.CageReleaseHeight = 3800;
  records.Cage.ClampApproachS = -3000;
  records.Cage.ClampReleaseS = 2400;
  records.Cage.HeadClampS = 31000;
  return records;
}

TEST(InstrumentModel, ZAndSKeepTheirTravelButAtTheModulesReleasePositions) {
  InstrumentModel model(ReleasingModule());
  const Line lines[] = {
      {"MOVE Z 100", nullptr},
      {"MOVE Z -32000", nullptr},
      // The cage-release heights, above Z's travel.
      {"MOVE Z 4200", nullptr},
      {"MOVE Z 3800", nullptr},
      {"MOVE Z 101", "Movement beyond maximum allowed for this axis (Z 101, limit 100): 0.005 mm too far"},
      {"MOVE Z 4201", "Movement beyond maximum allowed for this axis (Z 4201, limit 100): 20.505 mm too far"},
      // 67999 steps of 0.005 mm.
      {"MOVE Z -99999", "Movement beyond maximum allowed for this axis (Z -99999, limit -32000): 339.995 mm too far"},
      {"MOVE S 30000", nullptr},
      {"MOVE S -50", nullptr},
      // The clamp positions: field 5 below S's travel, field 8 above it, and
      // the head clamp's release a hundred steps on by field 13.
      {"MOVE S -3000", nullptr},
      {"MOVE S 31000", nullptr},
      {"MOVE S -3100", nullptr},
      {"MOVE S -2999", "Movement beyond maximum allowed for this axis (S -2999, limit -50): 5.898 mm too far"},
      {"MOVE S -2900", "Movement beyond maximum allowed for this axis (S -2900, limit -50): 5.7 mm too far"},
      // A 50 uL draw at 80 steps a microlitre past a plunger at 29800.
      {"MOVE S 33800", "Movement beyond maximum allowed for this axis (S 33800, limit 30000): 7.6 mm too far"},
      {"MOVE S 99999", "Movement beyond maximum allowed for this axis (S 99999, limit 30000): 139.998 mm too far"},
      // A release position of S is none of Z's.
      {"MOVE Z 31000", "Movement beyond maximum allowed for this axis (Z 31000, limit 100): 154.5 mm too far"},
  };
  ExpectLines(model, lines, false);
}

// A release position is taken only from the lines of the commands that
// send it by design: the tip magazine's release height and clamp strokes
// from Tip Collect and Tip Eject; the module change's heights and the head
// clamp's positions from none (only their tools send them, and a tool never
// runs in a sequence), nor from the run's start.
TEST(InstrumentModel, AReleasePositionOnlyOnTheLinesOfItsSenders) {
  CurrentRecords records = ReleasingModule();
  records.Cage.ClampZ = 150; // above Z's near limit of 100
  const struct {
    const char *entry; // the run-list entry sending the line
    const char *line;
    bool accepted;
  } cases[] = {
      {"TIPCOLLECT.1", "MOVE Z 150", true},
      {"TIPEJECT.2.1", "MOVE Z 150", true},
      {"MOVE.1", "MOVE Z 150", false},
      {"HEADCOLLECT.1", "MOVE Z 150", false},
      {"tipcollect.3", "MOVE S -3000", true},
      {"TIPEJECT.1", "MOVE S 2400", true},
      {"ASPIRATE.1", "MOVE S -3000", false},
      {"TIPCOLLECT.1", "MOVE S 31000", false},
      {"HEADEJECT.1", "MOVE S 31000", false},
      {"HEADCOLLECT.1", "MOVE S -3100", false},
      {"MOVE.1", "MOVE Z 4200", false},
      {"TIPCOLLECT.1", "MOVE Z 3800", false},
      {"", "MOVE Z 4200", false},
  };
  for (const auto &c : cases) {
    InstrumentModel model(records);
    const Fields runState;
    model.StartCommand(QString::fromLatin1(c.entry), runState);
    QString reply;
    const auto refusal = model.Accept(QString::fromLatin1(c.line), reply);
    EXPECT_EQ(!refusal, c.accepted) << c.entry << ": " << c.line;
    if (refusal)
      EXPECT_TRUE(refusal->Reason.startsWith(QStringLiteral("Movement beyond maximum allowed"))) << c.line;
  }
}

// What validation names of a travel refusal: the axis and the millimetres
// beyond its limit, from the axis's step size (the serial-dilute one scaled
// by the step factor as the reader keeps it); nothing of either for a
// refusal of another kind, nor millimetres for an axis without a step size.
TEST(InstrumentModel, ATravelRefusalCarriesItsAxisAndTheMillimetresTooFar) {
  CurrentRecords records = Instrument(true, QStringLiteral("SERIALDILUTE"));
  records.AxisSDX = Axis(-80, 31200, 0, 0.0125f);
  records.AxisY = Axis(-100, 26000, 0, 0);
  InstrumentModel model(records);
  const struct {
    const char *line;
    const char *axis;
    std::optional<double> mm;
  } cases[] = {
      // The 20 mm offset of a Move to X 32952 + 2000 steps: 952 steps of 0.01 mm.
      {"MOVE X 34952", "X", 9.52},
      // 80 steps of 0.0125 mm: 1 mm.
      {"MOVE SD_X 31280", "SD_X", 1.0},
      {"MOVE Y 26001", "Y", std::nullopt},
      {"MOVE X 1.5", "", std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    QString reply;
    const auto refusal = model.Accept(QString::fromLatin1(c.line), reply);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->Axis.toStdString(), c.axis);
    EXPECT_EQ(refusal->ExcessMm.has_value(), c.mm.has_value());
    if (c.mm && refusal->ExcessMm) {
      EXPECT_DOUBLE_EQ(*refusal->ExcessMm, *c.mm);
    }
  }
  QString reply;
  const auto y = model.Accept(QStringLiteral("MOVE Y 26001"), reply);
  ASSERT_TRUE(y);
  EXPECT_EQ(y->Reason.toStdString(), "Movement beyond maximum allowed for this axis (Y 26001, limit 26000)");
}

// The home sensor seek of the serial-dilute heads lies behind S's home:
// 1.5 mm over the 0.002 mm step of the serial-dilute module's S axis, 750
// steps, the way field 13 (-1) sends it. The configuration names it in
// millimetres, the instrument settings file is where the model finds it.
TEST(InstrumentModel, TheHomeSensorSeekLiesBeyondSsTravelByDesign) {
  const QString file = QDir(testsupport::DataDir()).filePath(QStringLiteral("Pellion.ini"));
  ASSERT_FALSE(testsupport::DataDir().isEmpty());
  IniHelper ini;
  ASSERT_TRUE(ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("SDHomeSensorSeekOffsetMM"), file,
                             QStringLiteral("1.5")));
  ASSERT_TRUE(ini.WriteValue(QStringLiteral("Device_Type1_Cage2"), QStringLiteral("Axis1"), file,
                             QStringLiteral("\"S\",0.002,20,4000,2500,-50,32000,30500,1,-1,1,-1,1,-1,0")));
  CurrentRecords records = ReleasingModule();
  records.Device.Key = QStringLiteral("1");
  InstrumentModel model(records);
  QString reply;
  EXPECT_FALSE(model.Accept(QStringLiteral("MOVE S -750"), reply));
  const auto beyond = model.Accept(QStringLiteral("MOVE S -751"), reply);
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->Reason.toStdString(),
            "Movement beyond maximum allowed for this axis (S -751, limit -50): 1.402 mm too far");
  // Without the key no seek is named.
  ASSERT_TRUE(ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("SDHomeSensorSeekOffsetMM"), file, QString()));
  InstrumentModel without(records);
  EXPECT_TRUE(without.Accept(QStringLiteral("MOVE S -750"), reply));
}

TEST(InstrumentModel, AConfigurationWithoutTheSectionSaysNothingAgainstAnAxis) {
  CurrentRecords records;
  records.Cage.Kind = QStringLiteral("MICROTITER");
  InstrumentModel model(records);
  QString reply;
  for (const char *line : {"MOVE X 99999", "MOVE SD_X -5", "MOVE SLIDER_OPEN", "SET_SPEED S 100"})
    EXPECT_FALSE(model.Accept(QString::fromLatin1(line), reply)) << line;
}

TEST(InstrumentModel, KeepsWhereTheAxesStandAndAnswersQuestions) {
  InstrumentModel model(Instrument(true, QStringLiteral("MICROTITER")));
  QString reply;
  // A refused move leaves the axis where it stood.
  EXPECT_FALSE(model.Accept(QStringLiteral("MOVE X 2000"), reply));
  EXPECT_TRUE(model.Accept(QStringLiteral("MOVE X 40000"), reply));
  EXPECT_EQ(model.Position(QStringLiteral("X")), 2000);
  const struct {
    const char *line;
    const char *reply;
  } answers[] = {{"POS X", "X_AXIS_POSITION=2000"},
                 {"STATUS SLIDER", "SLIDER=CLOSED"},
                 {"SET_SPEED S 700", "OK"},
                 {"STATUS SPEED S", "S_SPEED=700"},
                 {"START PUMP_2", "OK"},
                 {"STATUS PUMP_2", "PUMP_2=CRUISING"},
                 {"STATUS 96_384", "96_384=CLOSED"},
                 {"STATUS SD", "SD=OPEN"},
                 {"STATUS WASH_STATION", "WASH_STATION=OPEN"}};
  for (const auto &a : answers) {
    EXPECT_FALSE(model.Accept(QString::fromLatin1(a.line), reply)) << a.line;
    EXPECT_EQ(reply.toStdString(), a.reply) << a.line;
  }
}

} // namespace
