// The model of the instrument that validation walks a run against: the
// travel of the deck axes by the one rule (a negative limit bounds from
// below, a positive one from above, 0 bounds nothing; the far limit's
// alternative while the slider is open), the axes the configuration gives
// the device and fitted module, and the answers a run's questions get.

#include "instrumentmodel.h"

#include <gtest/gtest.h>

namespace {

AxisRecord Axis(qint32 nearLimit, qint32 farLimit, qint32 farOpen = 0) {
  AxisRecord axis;
  axis.Loaded = true;
  axis.StepSize = 0.01f;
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
        {"MOVE X 34001", "Movement beyond maximum allowed for this axis (X 34001, limit 34000)"},
        {"MOVE X -100", nullptr},
        {"MOVE X -101", "Movement beyond maximum allowed for this axis (X -101, limit -100)"},
        // Limits of 0 bound nothing.
        {"MOVE Y 2000", nullptr},
        {"MOVE Y -2000", nullptr},
        // Z and S keep no configured travel.
        {"MOVE Z 99999", nullptr},
        {"MOVE S -5", nullptr},
        {"MOVE SD_X 100", "the instrument has no SD_X axis with the 96/384 module fitted"}}},
      {"the slider opens the far limit's alternative",
       true,
       "MICROTITER",
       {{"MOVE SLIDER_OPEN", nullptr},
        {"MOVE X 36000", nullptr},
        {"MOVE X 36001", "Movement beyond maximum allowed for this axis (X 36001, limit 36000, slider open)"},
        {"HOME ALL", nullptr},
        {"MOVE X 34001", "Movement beyond maximum allowed for this axis (X 34001, limit 34000)"}}},
      {"the 1/8/12 module's axes",
       true,
       "SERIALDILUTE",
       {{"MOVE SD_X 31200", nullptr},
        {"MOVE SD_X 31282", "Movement beyond maximum allowed for this axis (SD_X 31282, limit 31200)"},
        {"MOVE SD_Y -401", "Movement beyond maximum allowed for this axis (SD_Y -401, limit -400)"},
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
    for (const Line &l : c.lines) {
      QString reply;
      const auto refusal = model.Accept(QString::fromLatin1(l.line), reply);
      if (!l.refusal) {
        EXPECT_FALSE(refusal) << l.line << ": " << (refusal ? refusal->Reason.toStdString() : "");
        continue;
      }
      ASSERT_TRUE(refusal) << l.line;
      EXPECT_EQ(refusal->Line.toStdString(), l.line);
      EXPECT_EQ(refusal->Reason.toStdString(), l.refusal);
    }
  }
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
