// Validation of an Aspirate command against the head (1 to 1000 uL), the tips
// (5 to 200 uL, 20 mm long; tip 2 only 8 mm) and the plate (6.4 mm wide,
// 10.5 deep, aspirate depth 9, dispense depth 5) of the fixture instrument.

#include "aspirate/aspirate.h"
#include "aspirate/frmcmd.h"
#include "aspiratetestsupport.h"
#include "cmdfields.h"
#include "fields.h"

#include <gtest/gtest.h>

namespace {

// Passes single command records to the page's ValidateFields and compares the resulting messages
// word for word. The check helper builds a record, gives it a head, a tip and a plate, validates
// it without auto-correct and returns the fail text, which is empty for a valid command. Messages
// are appended one after another, each ending in a line break, so a test also fixes their order
// and shows that no other rule complained. Limits are tried at the boundary and just beyond it.
const QString kCombined =
    "The combined volume (aspirate volume, pre and post air gaps and overstroke volumes) must be ";

class AspirateValidate : public ::testing::Test {
protected:
  void SetUp() override {
    aspiratetest::InstallInstrument();
    form = std::make_unique<aspirate::frmCmd>();
    form->Load();
  }
  // FailText of a command with head 1, tip `tip` and plate `plate`.
  QString check(std::initializer_list<std::pair<const char *, QVariant>> fields, const QString &tip = "1",
                const QString &plate = "1") {
    // A new document for each call keeps the fields of one check out of the next.
    CmdFields doc;
    auto record = aspiratetest::AddEntry(doc, "ASPIRATE.3", fields);
    record->SetValue("VALIDATE:Register1", "1");
    record->SetValue("VALIDATE:Register2", tip);
    record->SetValue("VALIDATE:Register4", plate);
    // The returned flag, the record's Valid and an empty fail text must tell the same story. This
    // is tested on every call, so the tests themselves need to compare just the text.
    const bool result = form->ValidateFields(*record, false);
    EXPECT_EQ(result, record->FailText.isEmpty());
    EXPECT_EQ(record->Valid, result);
    return record->FailText;
  }
  std::unique_ptr<aspirate::frmCmd> form;
};

TEST_F(AspirateValidate, NoHeadNoTipsIsNeverValid) {
  for (const bool autoCorrect : {false, true}) {
    CmdFields doc;
    // Built without check, which would fill in the head and tip. The offset of 9 mm and the volume
    // of 5000 would break their limits, yet only the two missing items are reported: without head
    // and tips there is nothing to measure them against.
    auto record = aspiratetest::AddEntry(
        doc, "ASPIRATE.3",
        {{"chkPositionOffset", true}, {"optSpecificOffset", true}, {"txtXAxisOffset", 9.0}, {"txtVolume", 5000.0}});
    EXPECT_FALSE(form->ValidateFields(*record, autoCorrect));
    EXPECT_FALSE(record->Valid) << "auto-correct mends none of these fields";
    EXPECT_EQ(record->FailText,
              "No pipette head installed prior to aspirate either via Collect Pipetting Head or Main Sequence "
              "commands.\r\n"
              "No tips collected prior to aspirate either via Tip Collect or Main Sequence commands.\r\n");
  }
}

TEST_F(AspirateValidate, CombinedVolumeLimits) {
  // The narrower range of head and tip applies, here the tip's 5 to 200. The upper limit itself is
  // allowed.
  EXPECT_EQ(check({{"txtVolume", 200.0}}), "");
  EXPECT_EQ(check({{"txtVolume", 200.5}}), kCombined + "less than 200uL\r\n");
  EXPECT_EQ(check({{"txtVolume", 4.9}}), kCombined + "greater than 5uL\r\n");
  // The active gaps are added: 180 + 10 + 10.5 = 200.5, just over the limit.
  EXPECT_EQ(check({{"txtVolume", 180.0},
                   {"chkPreAirGap", true},
                   {"txtPreAirGap", 10.0},
                   {"chkPostAirGap", true},
                   {"txtPostAirGap", 10.5}}),
            kCombined + "less than 200uL\r\n");
  // An overstroke of 5 with 3 returned adds 2, so 198 comes to exactly 200; the next case reaches
  // 201.
  EXPECT_EQ(
      check({{"txtVolume", 198.0}, {"chkOverstroke", true}, {"txtOverstroke", 5.0}, {"txtOverstrokeReturn", 3.0}}), "")
      << "the overstroke counts by what it keeps";
  EXPECT_EQ(
      check({{"txtVolume", 199.0}, {"chkOverstroke", true}, {"txtOverstroke", 5.0}, {"txtOverstrokeReturn", 3.0}}),
      kCombined + "less than 200uL\r\n");
  EXPECT_EQ(check({{"txtVolume", 200.0}, {"chkPreAirGap", false}, {"txtPreAirGap", 50.0}}), "")
      << "a gap that is off does not count";
}

TEST_F(AspirateValidate, OverstrokeReturnAndDwell) {
  const QString overstroke = "Overstroke return value cannot be more than the overstroke value\r\n";
  EXPECT_EQ(check({{"chkOverstroke", true}, {"txtOverstroke", 5.0}, {"txtOverstrokeReturn", 6.0}}), overstroke);
  // The same values pass once the box is off, so the fields of an inactive option may hold
  // anything here.
  EXPECT_EQ(check({{"chkOverstroke", false}, {"txtOverstroke", 5.0}, {"txtOverstrokeReturn", 6.0}}), "");
  EXPECT_EQ(check({{"chkDwellTime", true}, {"txtDwellTime", 0.05}}),
            "Dwell time duration (seconds) too low (0.1 - 10)\r\n");
  // The upper end of the range is included.
  EXPECT_EQ(check({{"chkDwellTime", true}, {"txtDwellTime", 10.0}}), "");
  EXPECT_EQ(check({{"chkDwellTime", true}, {"txtDwellTime", 10.5}}),
            "Dwell time duration (seconds) too high (0.1 - 10)\r\n");
  EXPECT_EQ(check({{"chkDwellTime", false}, {"txtDwellTime", 0.05}}), "");
}

TEST_F(AspirateValidate, SpecificOffsets) {
  const auto offset = [&](double x, double y) {
    return check({{"chkPositionOffset", true},
                  {"optSpecificOffset", true},
                  {"optPredefinedOffset", false},
                  {"txtXAxisOffset", x},
                  {"txtYAxisOffset", y}});
  };
  // Half of the 6.4 mm well is 3.2, which is still allowed. The same half width serves for both
  // axes.
  EXPECT_EQ(offset(3.2, 3.2), "");
  EXPECT_EQ(offset(3.3, 0), "X axis offset value cannot be greater than half the well width (3.20mm)\r\n");
  // Each axis adds its own message, X before Y, and a negative value is reported as such and not
  // measured against the width.
  EXPECT_EQ(offset(-1, 3.3), "X axis offset value cannot be less than zero\r\n"
                             "Y axis offset value cannot be greater than half the well width (3.20mm)\r\n");
  EXPECT_EQ(offset(0, -0.5), "Y axis offset value cannot be less than zero\r\n");
  EXPECT_EQ(check({{"chkPositionOffset", false}, {"optSpecificOffset", true}, {"txtXAxisOffset", 9.0}}), "");
}

TEST_F(AspirateValidate, SpecificHeights) {
  const auto height = [&](const char *direction, double z) {
    // Both radio values are given, because a record does not enforce that one excludes the other
    // as the buttons on the page do.
    return check({{"optPredefinedHeight", false},
                  {"optSpecificHeight", true},
                  {"cboZAxisOffset", direction},
                  {"txtZAxisOffset", z}});
  };
  EXPECT_EQ(height("Above", 10), "");
  EXPECT_EQ(height("Above", 10.5), "Z axis offset value cannot be greater than 10mm\r\n");
  EXPECT_EQ(height("Above", -1), "Z axis offset value cannot be less than zero\r\n");
  EXPECT_EQ(height("Below", 10.5), "") << "never the 10 mm limit below the top";
  EXPECT_EQ(height("Below", 11), "Z axis offset value cannot be greater than the well depth (10.5mm)\r\n");
  // 21 mm exceeds both the well depth of 10.5 and the tip length of 20, so both messages appear.
  // At 11 only the depth is exceeded.
  EXPECT_EQ(height("Below", 21),
            "Z axis offset value cannot be greater than the well depth (10.5mm)\r\n"
            "Z axis offset value cannot be greater than the length of the selected tip (20mm)\r\n");
  EXPECT_EQ(height("below", 50), "") << "the direction is compared with its case";
}

TEST_F(AspirateValidate, DepthsAgainstShortTips) {
  // Tip 2 is 8 mm long. The well bottom at 10.5 and the aspirate depth at 9 lie beyond it, the
  // dispense depth at 5 does not.
  EXPECT_EQ(check({{"cboAspirateHeight", 2}}, "2"), "Well bottom is deeper than the tip length\r\n");
  EXPECT_EQ(check({{"cboAspirateHeight", 3}}, "2"), "Aspirate depth is deeper than the tip length\r\n");
  EXPECT_EQ(check({{"cboAspirateHeight", 4}}, "2"), "") << "the dispense depth of 5 mm is reached";
  EXPECT_EQ(check({{"cboAspirateHeight", 2}}, "1"), "");
  // Height position 1 raises no depth message, which leaves the tip touch rule to be seen alone.
  EXPECT_EQ(check({{"cboAspirateHeight", 1}, {"chkTipTouch", true}, {"cboTipTouch", 9}}, "2"),
            "The specified tips are too short to tip touch to the well bottom for the specified vessel type\r\n");
  EXPECT_EQ(check({{"cboAspirateHeight", 1}, {"chkTipTouch", true}, {"cboTipTouch", 5}}, "2"), "");
  // The bottom position is still stored, but the specific height is chosen, so the list value is
  // not checked.
  EXPECT_EQ(check({{"cboAspirateHeight", 2}, {"optPredefinedHeight", false}, {"optSpecificHeight", true}}, "2"), "");
}

TEST_F(AspirateValidate, NoPlateSkipsThePlateChecks) {
  // With a plate, the bottom position, the bottom tip touch and the 9 mm offset would all be
  // refused for this tip. Plate 0 gives no dimensions to compare with, so the command passes.
  EXPECT_EQ(check({{"cboAspirateHeight", 2},
                   {"chkTipTouch", true},
                   {"cboTipTouch", 9},
                   {"chkPositionOffset", true},
                   {"optSpecificOffset", true},
                   {"txtXAxisOffset", 9.0}},
                  "2", "0"),
            "");
}

} // namespace
