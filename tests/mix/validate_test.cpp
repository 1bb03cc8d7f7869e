// Checks of a Mix command against the head, tips and plate its registers name.

#include "cmdfields.h"
#include "fields.h"
#include "mix/frmcmd.h"
#include "mix/mix.h"
#include "mixtestsupport.h"

#include <gtest/gtest.h>

namespace {

using mixtest::AddEntry;

const QString kKey = QStringLiteral("MIX.3.1");
// Each message ends in its own line break, so the two join into one expected FailText, head before
// tips, with nothing between them.
const QString kHead = "No pipette head installed prior to mix either via Collect Pipetting Head or Main Sequence "
                      "commands.\r\n";
const QString kTips = "No tips collected prior to mix either via Tip Collect or Main Sequence commands.\r\n";

// googletest builds a new fixture for each test, so `form`, `list` and `count` start afresh and
// SetUp installs the instrument again.
class MixValidate : public ::testing::Test {
protected:
  void SetUp() override {
    mixtest::InstallInstrument();
    form = std::make_unique<mix::frmCmd>();
    form->Load();
  }
  // An entry with head, tips and `plate` and no blow-out, then `fields`.
  std::shared_ptr<Fields> entry(std::initializer_list<std::pair<const char *, QVariant>> fields,
                                const char *plate = "1") {
    // The counter is appended to kKey, so the first entry is MIX.3.11 and the second MIX.3.12;
    // neither meets the bare MIX.3.1 of the test without registers.
    auto e = AddEntry(list, kKey + QString::number(++count),
                      {{"VALIDATE:Register1", QVariant::fromValue(qint16(1))},
                       {"VALIDATE:Register2", QVariant::fromValue(qint16(1))},
                       {"VALIDATE:Register4", QVariant::fromValue(qint16(QString::fromLatin1(plate).toShort()))},
                       {"chkBlowOut", false}});
    // Applied last, so a case can override the defaults above, as the blow-out test does with
    // chkBlowOut.
    for (const auto &[name, value] : fields)
      e->SetValue(QString::fromLatin1(name), value);
    return e;
  }

  std::unique_ptr<mix::frmCmd> form;
  CmdFields list;
  int count = 0;
};

TEST_F(MixValidate, WithoutHeadAndTipsOnlyThoseAreReportedAndAutoCorrectDoesNotMakeItValid) {
  // This entry gets no registers of its own; the exact comparison below also shows that no range
  // message follows the two missing-item messages.
  auto e = AddEntry(list, kKey);
  EXPECT_FALSE(form->ValidateFields(*e, true));
  EXPECT_EQ(e->FailText, kHead + kTips);
  EXPECT_FALSE(e->Valid);
}

TEST_F(MixValidate, RangesAndHeights) {
  struct Case {
    const char *name;
    // The list's backing array lives as long as `cases` only because the array is
    // brace-initialised in place; Cases gathered in a vector would be left with dangling lists.
    std::initializer_list<std::pair<const char *, QVariant>> fields;
    const char *plate;
    QString fail;
  };
  // An empty `fail` means the entry must pass. The volumes sit one step outside the limits: 4 and
  // 101 against 5 - 100.
  const Case cases[] = {
      {"the worked example passes", {}, "1", ""},
      {"too many cycles", {{"txtMixCycles", 11.0}}, "1", "Cycles too high (1 - 10)\r\n"},
      {"no cycles", {{"txtMixCycles", 0.0}}, "1", "Cycles too low (1 - 10)\r\n"},
      {"volume under the tips' minimum", {{"txtMixVolume", 4.0}}, "1", "Mix Volume (uL) too low (5 - 100)\r\n"},
      {"volume over the tips' maximum", {{"txtMixVolume", 101.0}}, "1", "Mix Volume (uL) too high (5 - 100)\r\n"},
      {"blow-out off is not checked", {{"txtBlowOut", 600.0}}, "1", ""},
      {"well top is never checked", {{"cboAspirateHeight", 1}, {"cboDispenseHeight", 1}}, "3", ""},
      {"as deep as the tip is long", {{"cboAspirateHeight", 2}, {"cboDispenseHeight", 4}}, "3", ""},
      {"0.1 mm deeper",
       {{"cboAspirateHeight", 3}, {"cboDispenseHeight", 3}},
       "3",
       "Aspirate: Aspirate height is deeper than the tip length\r\n"
       "Dispense: Aspirate height is deeper than the tip length\r\n"},
  };
  for (const Case &c : cases) {
    auto e = entry(c.fields, c.plate);
    EXPECT_EQ(form->ValidateFields(*e, false), c.fail.isEmpty()) << c.name;
    EXPECT_EQ(e->FailText, c.fail) << c.name;
    EXPECT_EQ(e->Valid, c.fail.isEmpty()) << c.name;
  }
  // Cycles are not auto corrected: even with the flag true, 11 stays 11.
  auto kept = entry({{"txtMixCycles", 11.0}});
  form->ValidateFields(*kept, true);
  EXPECT_EQ(kept->Value("txtMixCycles").toDouble(), 11.0);
}

TEST_F(MixValidate, BlowOutVolumeIsCorrectedAndOnlyThatCountsAsValid) {
  // The form is already loaded here, so the expected limit of 50 holds only if validation reads
  // the head's record afresh.
  mixtest::SetIni("HeadType", "Item1",
                  "\"96 Channel Head\",MICROTITER,1,200,50,96,4,0,0,0,0,0,100,0,0,0,96_CH,0,\"\",-1,0");
  auto e = entry({{"chkBlowOut", true}, {"txtBlowOut", 60.0}});
  // The return value and Valid part ways: 60 is cut to 50 even with the flag false, the call still
  // returns false to report it, yet Valid is true.
  EXPECT_FALSE(form->ValidateFields(*e, false));
  EXPECT_EQ(e->FailText, "Blow Out Volume (uL) too high (5 - 50) auto corrected to maximum\r\n\r\n");
  EXPECT_EQ(e->Value("txtBlowOut").toDouble(), 50.0);
  EXPECT_TRUE(e->Valid);

  // With another fault as well the command stays invalid.
  auto both = entry({{"chkBlowOut", true}, {"txtBlowOut", 60.0}, {"txtMixCycles", 11.0}});
  // The blow-out is still cut to 50, but the 11 cycles remain out of range, so Valid is false.
  EXPECT_FALSE(form->ValidateFields(*both, true));
  EXPECT_FALSE(both->Valid);
  EXPECT_EQ(both->Value("txtBlowOut").toDouble(), 50.0);
}

} // namespace
