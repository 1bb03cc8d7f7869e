// The shipped configurations describe one instrument that every
// calibration tool can work on: each stored location lies within the travel
// of the stage and serial-dilute axes, the Z calibration's touch height of
// each module's teach tool lies within the Z travel with the whole
// tolerance to spare on either side, and the teach tool's put-down in each
// head nest stays within the Z travel.

#include "conversions.h"
#include "currentrecords.h"
#include "inihelper.h"
#include "nest.h"
#include "recordreaders.h"
#include "testsupport.h"
#include "zaxis.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const char *const kShipped[] = {"Pellion.ini.new", "Pellion-calibration.ini.new"};

QString IniPath() { return testsupport::DataDir() + QStringLiteral("/Pellion.ini"); }

// The shipped file as the data folder's Pellion.ini, with module `cage`.
CurrentRecords Shipped(const char *name, const QString &cage) {
  QFile::remove(IniPath());
  EXPECT_TRUE(QFile::copy(testsupport::Resource(QString::fromLatin1(name)), IniPath()));
  QFile::setPermissions(IniPath(), QFile::ReadOwner | QFile::WriteOwner);
  IniHelper::ClearCache();
  IniHelper().WriteValue(QStringLiteral("CageType"), QStringLiteral("Installed"), IniPath(), cage);
  IniHelper::ClearCache();
  CurrentRecords records;
  LoadCurrentRecords(records);
  records.ZCalibration = ReadZCalibration(records, QString());
  return records;
}

// Whether `target` lies within an axis's travel: from its near limit
// (TravelLimitA, on the side of 0) to its far one (TravelLimitB, or
// TravelLimitBAlt where the slider is open).
bool WithinTravel(const AxisRecord &axis, qint64 target, bool alternate = false) {
  const qint64 a = axis.TravelLimitA;
  const qint64 b = alternate ? axis.TravelLimitBAlt : axis.TravelLimitB;
  return target >= std::min(a, b) && target <= std::max(a, b);
}

TEST(ShippedGeometry, EveryLocationLiesWithinTheStageAndSerialDiluteTravel) {
  for (const char *name : kShipped) {
    SCOPED_TRACE(name);
    CurrentRecords records = Shipped(name, QStringLiteral("2"));
    ASSERT_TRUE(records.AxisSDX.Loaded && records.AxisSDY.Loaded);
    int locations = 0;
    for (int n = 1;; ++n) {
      const PositionRecord p = ReadStagePosition(records, QString::number(n), QString(), QString());
      if (p.Name.isEmpty())
        break;
      ++locations;
      SCOPED_TRACE(p.Name.toStdString());
      EXPECT_TRUE(WithinTravel(records.AxisX, p.X, p.LowerStage)) << p.X;
      EXPECT_TRUE(WithinTravel(records.AxisY, p.Y)) << p.Y;
      for (const qint32 x : {p.Field5, p.Field7, p.Field9})
        EXPECT_TRUE(WithinTravel(records.AxisSDX, x)) << x;
      for (const qint32 y : {p.Field6, p.Field8, p.Field10})
        EXPECT_TRUE(WithinTravel(records.AxisSDY, y)) << y;
    }
    EXPECT_EQ(locations, 14);
  }
}

// Where the teach tool of each module meets the calibration plate at a
// Delta Z of 0, and the tolerance around it, inside the Z travel.
TEST(ShippedGeometry, TheZCalibrationsTouchHeightLeavesTheToleranceEitherSide) {
  for (const char *name : kShipped)
    for (const char *cage : {"1", "2"}) {
      SCOPED_TRACE(std::string(name) + " module " + cage);
      CurrentRecords records = Shipped(name, QString::fromLatin1(cage));
      const ZCalibrationRecord &z = records.ZCalibration;
      const double step = records.AxisZ.StepSize;
      ASSERT_GT(step, 0);
      const double teachTool =
          records.Cage.Kind == QLatin1String("MICROTITER") ? z.HeadDepth_TeachTool_96_384 : z.HeadDepth_TeachTool_1Ch;
      const qint64 touch =
          -*conv::StepRound((z.MountHeight - teachTool - z.StageHeightLower - z.CalibrationPlateDepth) / step);
      EXPECT_EQ(calibratez::MeasuredDeltaZ(QString::number(touch) + QStringLiteral(" steps"), z, records.Cage.Kind,
                                           records.AxisZ.StepSize),
                0);
      // Z counts down from its top at 0.
      EXPECT_LE(touch + qint64(z.DeltaZTolerance), 0) << touch;
      EXPECT_TRUE(WithinTravel(records.AxisZ, touch - qint64(z.DeltaZTolerance))) << touch;
      EXPECT_TRUE(WithinTravel(records.AxisZ, touch)) << touch;
    }
}

TEST(ShippedGeometry, TheTeachToolsPutDownInEachNestStaysWithinTheZTravel) {
  const QRegularExpression moveZ(QStringLiteral("^MOVE Z (-?\\d+)$"));
  for (const char *name : kShipped) {
    CurrentRecords records = Shipped(name, QStringLiteral("2"));
    const std::optional<HeadTypeRecord> tool = calibratenest::TeachTool(records);
    ASSERT_TRUE(tool);
    for (const char *nest : {"1", "2"}) {
      SCOPED_TRACE(std::string(name) + " nest " + nest);
      const calibratenest::ChosenNest chosen = calibratenest::ReadChosenNest(records, QString::fromLatin1(nest));
      ASSERT_FALSE(chosen.Position.Name.isEmpty());
      const std::optional<QString> text = calibratenest::EjectTeachToolText(records, chosen, *tool);
      ASSERT_TRUE(text);
      int zMoves = 0;
      for (const QString &line : text->split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (const QRegularExpressionMatch m = moveZ.match(line); m.hasMatch()) {
          ++zMoves;
          EXPECT_TRUE(WithinTravel(records.AxisZ, m.captured(1).toLongLong())) << line.toStdString();
        }
      EXPECT_EQ(zMoves, 3);
    }
  }
}

} // namespace
