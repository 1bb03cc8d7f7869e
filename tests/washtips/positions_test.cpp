// The motor positions of a wash as pure functions of the records, the
// fields and the head's start position: each rounding where its formula
// puts it, and the edge cases of the half-pitch, the A1 correction and the
// dip height's 16-bit product.

#include "washtips/washrun.h"

#include <gtest/gtest.h>

namespace {

using washtips::ComputePositions;
using washtips::WashFields;
using washtips::WashSetup;

AxisRecord Axis(const char *name, float step, qint16 positive, qint16 negative) {
  AxisRecord a;
  a.Loaded = true;
  a.Name = QString::fromLatin1(name);
  a.StepSize = step;
  a.SignX1 = a.SignY1 = a.SignZ1 = positive;
  a.SignX2 = a.SignY2 = a.SignZ2 = negative;
  return a;
}

// Steps of 0.5 mm everywhere (exact in binary, so halves stay halves), Z up
// -1 and down 1, X and Y positive 1 and negative -1, the stage surface at Z
// 100, a head ready at 140 (10 uL x 4 + 100).
WashSetup Base() {
  WashSetup s;
  CurrentRecords &r = s.Here.Records;
  r.Device.HasXAxis = true;
  r.AxisX = Axis("X", 0.5f, 1, -1);
  r.AxisY = Axis("Y", 0.5f, 1, -1);
  r.AxisZ = Axis("Z", 0.5f, -1, 1);
  r.AxisS = Axis("S", 0.002f, 1, -1);
  r.Head.SStartVolume = 10;
  r.Head.VolumeFactor = 4;
  r.Head.SStartBase = 100;
  r.Tip.Field4 = 15;
  r.Tip.Field5 = 1;
  s.Here.ZRef = 100;
  s.Here.Plate.PlateHeight = 10;
  s.Here.Plate.TravelHeight = 2;
  s.HasLocation = true;
  s.Location.Name = QStringLiteral("RESERVOIR");
  s.Location.X = 3000;
  s.Location.Y = 4000;
  s.Aspirate.Name = QStringLiteral("STAGE1");
  s.Aspirate.X = 5000;
  s.Aspirate.Y = 6000;
  s.Vessel.Caption = QStringLiteral("Trough");
  s.Vessel.Rows = 1;
  s.Vessel.Columns = 1;
  s.DispenseMM = 5;
  return s;
}

TEST(WashTipsPositions, HeightsOverTheStation) {
  WashSetup s = Base();
  // (10 + 0.25) x -1 / 0.5 = -20.5: the dispense height rounds 79.5 away
  // from zero, the blow-out height adds R(-20.5) = -21 to the reference.
  s.DispenseMM = 0.25;
  s.Here.Records.Tip.Field11 = -3;
  const auto p = ComputePositions(s, WashFields{}, 0, 0);
  EXPECT_EQ(p.Dispense, 80);
  EXPECT_EQ(p.BlowOutZ, 79);
  EXPECT_EQ(p.Safe, 100 - 24);    // R(100 + 12 x -1 / 0.5)
  EXPECT_EQ(p.Dip, 100 + 10);     // R(100 + (10 x -1 + 15 x 1) / 0.5)
  EXPECT_EQ(p.Gap, 100 - 20 - 3); // 100 + R(-20 + 1 x -3), the term in steps
}

TEST(WashTipsPositions, TheDipHeightsProductIsSixteenBits) {
  struct Case {
    qint16 depth;
    qint16 down;
    std::optional<qint32> dip;
  };
  const Case cases[] = {
      {15, 1, 110},
      {16383, 2, 100 + (-10 + 32766) * 2},
      {16384, 2, std::nullopt}, // 32768 does not fit
      {-16384, 2, 100 + (-10 - 32768) * 2},
      {-16385, 2, std::nullopt},
  };
  for (const Case &c : cases) {
    WashSetup s = Base();
    s.Here.Records.Tip.Field4 = c.depth;
    s.Here.Records.AxisZ.SignZ2 = c.down;
    EXPECT_EQ(ComputePositions(s, WashFields{}, 0, 0).Dip, c.dip) << c.depth << " x " << c.down;
  }
}

TEST(WashTipsPositions, GapXRoundsHalvesToEvenTouchStartXAwayFromZero) {
  struct Case {
    double spacing;
    qint32 gapX, touchStartX;
  };
  // Half the spacing over 0.5 mm steps: 2.5, 3.5, -2.5 steps.
  const Case cases[] = {{2.5, 1002, 1003}, {3.5, 1004, 1004}, {-2.5, 998, 997}};
  for (const Case &c : cases) {
    WashSetup s = Base();
    s.Here.Plate.SpacingX = c.spacing;
    s.Here.Plate.SpacingY = c.spacing;
    const auto p = ComputePositions(s, WashFields{}, 1000, 2000);
    EXPECT_EQ(p.GapX, c.gapX) << c.spacing;
    EXPECT_EQ(p.TouchStartX, c.touchStartX) << c.spacing;
    EXPECT_EQ(p.GapY, c.gapX + 1000) << c.spacing;
  }
}

TEST(WashTipsPositions, TouchGoesByTheRadiiOverTheSquareRootOfTwo) {
  WashSetup s = Base();
  s.Here.Plate.WellWidth = 8;
  s.Here.Plate.Field29 = 2;
  // (4 + 1 + 0.5) / sqrt 2 = 3.889 mm = 7.78 steps
  const auto p = ComputePositions(s, WashFields{}, 1000, 2000);
  EXPECT_EQ(p.TouchX, 1008);
  EXPECT_EQ(p.TouchY, 2008);
}

TEST(WashTipsPositions, HalfPitchOnlyFor384WellsAndTipsOfOneRowOrAWholePlate) {
  struct Case {
    qint16 rows, columns, field22;
    qint32 wellX, wellY;
  };
  // A pitch of 4.5 mm: half is 2.25 mm = 4.5 steps, through the negative
  // factor -1 and R: -5.
  const Case cases[] = {
      {16, 24, 1, 4995, 5995},   {16, 24, 8, 4995, 5995},
      {16, 24, 12, 4995, 5995},  {16, 24, 96, 4995, 5995},
      {16, 24, 16, 5000, 6000},  {16, 24, 24, 5000, 6000},
      {16, 24, 384, 5000, 6000}, {16, 24, 2, 5000, 6000},
      {8, 12, 96, 5000, 6000},   {8, 12, 1, 5000, 6000},
      {1, 1, 96, 5000, 6000},    {300, 300, 96, 5000, 6000}, // 90000 wells does not fit 16 bits
  };
  for (const Case &c : cases) {
    WashSetup s = Base();
    s.Vessel.Rows = c.rows;
    s.Vessel.Columns = c.columns;
    s.Vessel.SpacingX = 4.5;
    s.Vessel.SpacingY = 4.5;
    s.RegisterTipField22 = c.field22;
    const auto p = ComputePositions(s, WashFields{}, 0, 0);
    EXPECT_EQ(p.WellX, c.wellX) << c.rows << "x" << c.columns << " tips " << c.field22;
    EXPECT_EQ(p.WellY, c.wellY) << c.rows << "x" << c.columns << " tips " << c.field22;
  }
}

TEST(WashTipsPositions, TheA1CorrectionTakesTheNegativeFactorOnTheAbsoluteDistance) {
  struct Case {
    double offset, standard;
    qint16 positive, negative;
    qint32 fillX;
  };
  const Case cases[] = {
      {15.5, 14, 1, -1, 3003},  // 1.5 mm right: R(1.5 x 1 / 0.5)
      {12.5, 14, 1, -1, 2997},  // 1.5 mm left: R(|-1.5| x -1 / 0.5)
      {12.5, 14, 1, 1, 3003},   // a negative factor of +1 moves the other way
      {14.25, 14, 1, -1, 3001}, // 0.5 steps away from zero
      {13.75, 14, 1, -1, 2999}, // |-0.25| x -1 / 0.5 = -0.5 steps: -1
  };
  for (const Case &c : cases) {
    WashSetup s = Base();
    s.Vessel.OffsetX = c.offset;
    s.Vessel.SBSA1Xmm = c.standard;
    s.Vessel.OffsetY = c.offset;
    s.Vessel.SBSA1Ymm = c.standard;
    s.Here.Records.AxisX.SignX1 = c.positive;
    s.Here.Records.AxisX.SignX2 = c.negative;
    s.Here.Records.AxisY.SignY1 = c.positive;
    s.Here.Records.AxisY.SignY2 = c.negative;
    const auto p = ComputePositions(s, WashFields{}, 0, 0);
    EXPECT_EQ(p.FillX, c.fillX) << c.offset;
    EXPECT_EQ(p.FillY, c.fillX + 1000) << c.offset;
    EXPECT_EQ(p.WellX, c.fillX + 2000) << "the well is on stage 1, with the same correction";
  }
}

TEST(WashTipsPositions, AspirateHeightInTheVessel) {
  WashSetup s = Base();
  s.Vessel.PlateHeight = 40;
  s.Vessel.WellDepth = 30;
  s.Vessel.WellAspirate = 25;
  s.Vessel.WellDispense = 10;
  struct Case {
    bool predefined;
    const char *text;
    double offset;
    std::optional<qint32> z;
  };
  const Case cases[] = {
      {true, "WELL BOTTOM", 0, 100 - 20},                       // 100 + R((-40 + 30) / 0.5)
      {true, "ASPIRATE HEIGHT", 0, 100 - 30},                   // (-40 + 25) / 0.5
      {true, "DISPENSE HEIGHT", 0, 100 - 60}, {true, "", 0, 0}, // a text that names no height
      {false, "", 10, 100 - 80 + 20},                           // R(-80 + 100 + 10 / 0.5)
  };
  for (const Case &c : cases) {
    WashFields f;
    f.Predefined = c.predefined;
    f.HeightText = QString::fromLatin1(c.text);
    f.ZOffset = c.offset;
    EXPECT_EQ(ComputePositions(s, f, 0, 0).AspirateZ, c.z) << c.text << c.offset;
  }
}

TEST(WashTipsPositions, SyringePositionsFromTheDefaultVolumeFactor) {
  WashSetup s = Base();
  WashFields f;
  f.Volume = 50;
  f.PreAirGap = 5;
  f.BlowOut = 10;
  auto p = ComputePositions(s, f, 0, 0);
  EXPECT_EQ(p.Ready, 140);
  EXPECT_EQ(p.PreAirGapS, 160);
  EXPECT_EQ(p.Draw, 340) << "the pre-air gap counts only when it is on";
  EXPECT_EQ(p.BlowOutS, 100);
  f.PreAirGapOn = true;
  EXPECT_EQ(ComputePositions(s, f, 0, 0).Draw, 360);

  // The ready base is rounded once; the blow-out rounds the reserve first.
  s.Here.Records.Head.SStartVolume = 0.625; // 2.5 steps
  s.Here.Records.Head.SStartBase = -3;
  f.BlowOut = 0;
  p = ComputePositions(s, f, 0, 0);
  EXPECT_EQ(p.Ready, -1);   // R(2.5 - 3) = R(-0.5)
  EXPECT_EQ(p.BlowOutS, 0); // R(-3 + R(2.5)) = R(0)
}

TEST(WashTipsPositions, WhatCannotBeComputedStaysEmpty) {
  WashSetup s = Base();
  s.Here.Records.AxisX.StepSize = 0;
  s.Here.ZRef.reset();
  const auto p = ComputePositions(s, WashFields{}, 0, 0);
  EXPECT_FALSE(p.Dispense || p.Safe || p.BlowOutZ || p.Dip || p.Gap || p.AspirateZ);
  EXPECT_FALSE(p.GapX || p.TouchStartX || p.TouchX || p.WellX || p.FillX);
  EXPECT_TRUE(p.GapY && p.WellY && p.Ready);

  WashSetup far = Base();
  const auto q = ComputePositions(far, WashFields{}, 2147483647, 0);
  EXPECT_EQ(q.GapX, 2147483647) << "a gap of 0 steps";
  far.Here.Plate.SpacingX = 1;
  EXPECT_FALSE(ComputePositions(far, WashFields{}, 2147483647, 0).GapX) << "a 32-bit sum that overflows";
}

} // namespace
