// Validation of a Dispense command against the head (1 to 1000 uL, blow-out
// limit 100), the tips (5 to 200 uL, 20 mm long; tip 2 only 8 mm) and the
// plate (6.4 mm wide, 10.5 deep, dispense depth 5) of the Aspirate tests'
// instrument, and its run-list entry.

#include "cmdfields.h"
#include "dispense/frmcmd.h"
#include "dispensetestsupport.h"
#include "fields.h"

#include <gtest/gtest.h>

namespace {

using Values = std::initializer_list<std::pair<const char *, QVariant>>;

// Tests go through validate or check, which add a fresh entry to doc, validate it with form, and
// leave the entry in record and the return value in result. A test can therefore look at corrected
// values and the Valid flag after either call.
class DispenseValidate : public ::testing::Test {
protected:
  // Settings are written before the form loads. The head record is replaced after
  // InstallInstrument, so it must stay second or the head limits the tests expect would be lost.
  // Where tip and head ranges differ, the narrower end counts: minimum 5 from the tip (the head
  // allows 1), maximum 200 from the tip for a volume but 100 from the head for a blow-out.
  void SetUp() override {
    aspiratetest::InstallInstrument();
    aspiratetest::SetIni("HeadType", "Item1",
                         "\"96 Channel Head\",MICROTITER,1,1000,100,96,4,0,0,0,0,0,300,0,0,0,96_CH,0,\"\",0,0");
    form = std::make_unique<dispense::frmCmd>();
    form->Load();
  }
  // The command with head 1, tip `tip` and plate `plate`, validated.
  std::shared_ptr<Fields> validate(Values fields, const QString &tip = "1", const QString &plate = "1") {
    // Counting n up gives each call its own key (DISPENSE.1, DISPENSE.2 and so on), because
    // entries of earlier calls stay in doc.
    record = dispensetest::AddEntry(doc, QString("DISPENSE.%1").arg(++n), fields);
    // The three registers stand for what earlier commands would have left installed: head, tips
    // and plate, as item numbers of the settings. "0" means none.
    record->SetValue("VALIDATE:Register1", "1");
    record->SetValue("VALIDATE:Register2", tip);
    record->SetValue("VALIDATE:Register4", plate);
    // The blow-out volume is corrected even though false is passed here, so a test cannot rely on
    // this argument to keep an entry unchanged.
    result = form->ValidateFields(*record, false);
    // The return value is true only for an empty FailText. A correction also leaves a text, so a
    // corrected command returns false although it is valid.
    EXPECT_EQ(result, record->FailText.isEmpty());
    return record;
  }
  // Adds the rule that Valid equals the return value. That does not hold after a correction, so
  // the blow-out test calls validate directly.
  QString check(Values fields, const QString &tip = "1", const QString &plate = "1") {
    validate(fields, tip, plate);
    EXPECT_EQ(record->Valid, result);
    return record->FailText;
  }

  std::unique_ptr<dispense::frmCmd> form;
  CmdFields doc;
  // Entry of the latest validate call; the next call replaces it.
  std::shared_ptr<Fields> record;
  bool result = false;
  int n = 0;
};

// Registers are left unset here. Only the head and the tips are reported: the missing plate gets
// no line, and the 9 mm offset goes unreported because there is no well width to compare it with.
// Both settings of autoCorrect must give the same outcome.
TEST_F(DispenseValidate, NoHeadNoTipsNoPlate) {
  for (const bool autoCorrect : {false, true}) {
    CmdFields list;
    auto entry = dispensetest::AddEntry(list, "DISPENSE.3",
                                        {{"optDispenseAll", false},
                                         {"optBlowOut", true},
                                         {"txtBlowOut", 5000.0},
                                         {"chkPositionOffset", true},
                                         {"optSpecificOffset", true},
                                         {"txtXAxisOffset", 9.0}});
    EXPECT_FALSE(form->ValidateFields(*entry, autoCorrect));
    EXPECT_FALSE(entry->Valid) << "a command that still fails is never valid";
    EXPECT_EQ(entry->FailText,
              "No pipette head installed prior to dispense either via Collect Pipetting Head or Main Sequence "
              "commands.\r\n"
              "No tips collected prior to dispense either via Tip Collect or Main Sequence commands.\r\n");
    EXPECT_EQ(entry->Value("txtBlowOut").toDouble(), 5000.0) << "no correction without head and tips";
  }
}

// The upper limit itself, 200, is accepted. A volume of 250 is refused and left as entered, unlike
// a blow-out volume, which is changed to the nearest limit.
TEST_F(DispenseValidate, VolumeLimits) {
  EXPECT_EQ(check({{"optDispenseAll", false}, {"optVolume", true}, {"txtVolume", 200.0}}), "");
  EXPECT_TRUE(record->Valid);
  EXPECT_EQ(check({{"optDispenseAll", false}, {"optVolume", true}, {"txtVolume", 250.0}}),
            "Specific volume (ul) too high (5 - 200)\r\n");
  EXPECT_EQ(record->Value("txtVolume").toDouble(), 250.0);
  EXPECT_EQ(check({{"txtVolume", 250.0}}), "") << "only a specific volume is checked";
}

TEST_F(DispenseValidate, TheBlowOutVolumeIsCorrected) {
  struct Case {
    double volume;
    QString text;
    double corrected;
  };
  const Case cases[] = {
      {150, "Blowout volume (ul) too high (5 - 100) auto corrected to maximum\r\n\r\n", 100},
      {2, "Blowout volume (ul) too low (5 - 100) auto corrected to minimum\r\n\r\n", 5},
      {50, "", 50},
  };
  for (const Case &c : cases) {
    // With limits 5 and 100, 150 becomes 100 and 2 becomes 5, while 50 stays and gives no text.
    // The corrected entries are valid, yet result is false because the text still has to reach the
    // operator.
    validate({{"optDispenseAll", false}, {"optBlowOut", true}, {"txtBlowOut", c.volume}});
    EXPECT_EQ(record->FailText, c.text) << c.volume;
    EXPECT_EQ(record->Value("txtBlowOut").toDouble(), c.corrected) << c.volume;
    EXPECT_TRUE(record->Valid) << c.volume;
    EXPECT_EQ(result, c.text.isEmpty()) << c.volume;
  }
  // Corrected, but something else still fails: not valid.
  validate({{"optDispenseAll", false},
            {"optBlowOut", true},
            {"txtBlowOut", 150.0},
            {"chkDwellTime", true},
            {"txtDwellTime", 20.0}});
  // The blow-out of 150 could be corrected, but a dwell time of 20 s is above the maximum of 10
  // and is not, so the entry as a whole stays invalid.
  EXPECT_FALSE(record->Valid);
  EXPECT_FALSE(result);
}

TEST_F(DispenseValidate, DwellTime) {
  const QString low = "Dwell time duration (seconds) too low (0.1 - 10)\r\n";
  EXPECT_EQ(check({{"chkDwellTime", true}, {"txtDwellTime", 0.05}}), low);
  EXPECT_EQ(check({{"chkDwellTime", true}, {"txtDwellTime", 0.1}}), low) << "single 0.1 is above double 0.1";
  EXPECT_EQ(check({{"chkDwellTime", true}, {"txtDwellTime", 0.11}}), "");
  EXPECT_EQ(check({{"chkDwellTime", true}, {"txtDwellTime", 10.0}}), "");
  EXPECT_EQ(check({{"chkDwellTime", false}, {"txtDwellTime", 0.05}}), "");
}

// Limits are inclusive: half of the 6.4 mm well is 3.2, so 3.2 passes and 3.3 fails. Above the
// well the limit is a fixed 10 mm. Below, an offset is held against both well depth and tip
// length, so 12 mm with the 8 mm tip gives two lines, depth first. The well bottom at 10.5 mm is
// also out of reach for that tip.
TEST_F(DispenseValidate, OffsetsAndHeights) {
  struct Case {
    const char *name;
    Values fields;
    QString tip;
    QString text;
  };
  const Case cases[] = {
      {"X 3.3",
       {{"chkPositionOffset", true}, {"optSpecificOffset", true}, {"txtXAxisOffset", 3.3}},
       "1",
       "X axis offset value cannot be greater than half the well width (3.20mm)\r\n"},
      {"X 3.2, Y 3.3",
       {{"chkPositionOffset", true}, {"optSpecificOffset", true}, {"txtXAxisOffset", 3.2}, {"txtYAxisOffset", 3.3}},
       "1",
       "Y axis offset value cannot be greater than half the well width (3.20mm)\r\n"},
      {"offset unchecked", {{"optSpecificOffset", true}, {"txtXAxisOffset", 9.0}}, "1", ""},
      {"above 10", {{"optPredefinedHeight", false}, {"optSpecificHeight", true}, {"txtZAxisOffset", 10.0}}, "1", ""},
      {"above 10.5",
       {{"optPredefinedHeight", false}, {"optSpecificHeight", true}, {"txtZAxisOffset", 10.5}},
       "1",
       "Z axis offset value cannot be greater than 10mm\r\n"},
      {"below 12, short tip",
       {{"optPredefinedHeight", false},
        {"optSpecificHeight", true},
        {"cboZAxisOffset", "Below"},
        {"txtZAxisOffset", 12.0}},
       "2",
       "Z axis offset value cannot be greater than the well depth (10.5mm)\r\n"
       "Z axis offset value cannot be greater than the length of the selected tip (8mm)\r\n"},
      {"well bottom, short tip", {{"cboDispenseHeight", 2}}, "2", "Well bottom is deeper than the tip length\r\n"},
      {"well top, short tip", {{"cboDispenseHeight", 1}}, "2", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(check(c.fields, c.tip), c.text) << c.name;

  // Rewrites plate 1 so that dispense height 4 lies deeper than before: still within reach of the
  // 20 mm tip, but not of a 10 mm one.
  aspiratetest::SetIni("PlateType", "Item1",
                       "\"Round Plate\",MICROTITER,8,12,14,6.4,9,9,14.38,11.24,ROUND,10.5,9,12,0,-1,0,0,0,0,0,-1,-1,-1,"
                       "-1,-1,-1,-1,5");
  EXPECT_EQ(check({{"cboDispenseHeight", 4}}, "1"), "");
  // Shortens tip 1 to 10 mm after the form was loaded. The next check must already fail, so
  // validation has to work from the current settings and not from values kept since Load.
  aspiratetest::SetIni("TipType", "Item1", "\"200ul Tip\",MICROTITER,5,200,0,1,0,0,0,0,5,8,-1,0,0,0,0,0,\"\",10");
  EXPECT_EQ(check({{"cboDispenseHeight", 4}}, "1"), "Dispense height is deeper than the tip length\r\n");
  EXPECT_EQ(check({{"cboDispenseHeight", 3}}, "1"), "") << "aspirate depth 9 fits the 10 mm tip";
  EXPECT_EQ(
      check(
          {{"chkPositionOffset", true}, {"optSpecificOffset", true}, {"txtXAxisOffset", 9.0}, {"cboDispenseHeight", 4}},
          "1", "0"),
      "")
      << "no plate: no offset or height check";
}

// Choice 9 touches at the well bottom, 10.5 mm down: the 8 mm tip cannot reach it, the 20 mm tip
// can. Choice 1 passes even with the short tip.
TEST_F(DispenseValidate, DryTipTouch) {
  const QString tooShort =
      "The specified tips are too short to tip touch to the well bottom for the specified vessel type\r\n";
  EXPECT_EQ(check({{"chkTipTouch", true}, {"cboTipTouch", 9}}, "2"), tooShort);
  EXPECT_EQ(check({{"chkTipTouch", true}, {"cboTipTouch", 9}}, "1"), "");
  EXPECT_EQ(check({{"chkTipTouch", true}, {"cboTipTouch", 1}}, "2"), "");
  EXPECT_EQ(check({{"chkTipTouch", true}, {"cboTipTouch", 9}}, "2", "0"), "") << "no plate never fails";
  // No tips: the tip length is 0, so any well with a depth fails.
  EXPECT_EQ(check({{"chkTipTouch", true}, {"cboTipTouch", 9}}, "0", "1"),
            "No tips collected prior to dispense either via Tip Collect or Main Sequence commands.\r\n" + tooShort);
}

TEST_F(DispenseValidate, TheRunListEntryIsACopyOfTheCommand) {
  CmdFields document;
  auto command = dispensetest::AddEntry(document, "DISPENSE.3",
                                        {{"optDispenseAll", false}, {"optVolume", true}, {"txtVolume", 12.5}});
  command->Text = "Dispense 12.5ul";
  command->Valid = true;
  command->Selected = true;
  CmdFields runList;
  // The counter is advanced before use, so 6 gives the key ending in .7, appended to the command's
  // own key.
  runList.setNextKey(6);
  bool reset = false;
  const auto entry = form->AddToList(nullptr, document, runList, "DISPENSE.3", reset);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->Key, "DISPENSE.3.7");
  EXPECT_EQ(entry->ParentKey, "");
  EXPECT_EQ(entry->Text, "Dispense 12.5ul");
  EXPECT_TRUE(entry->Valid);
  EXPECT_EQ(entry->Value("txtVolume").toDouble(), 12.5);
  EXPECT_EQ(entry->Value("optVolume"), QVariant(true));
  // Counts the whole field set, so a field lost or added in copying shows up even if it is not
  // compared above.
  EXPECT_EQ(entry->Count(), 25);
}

} // namespace
