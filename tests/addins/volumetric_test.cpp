// The volumetric calculation tool: the factor arithmetic, the limits, the
// list of liquids and the entries added, edited and deleted through the page.

#include "addinhelpers.h"
#include "recordinghost.h"
#include "volumetric/frmaddin.h"
#include "volumetric/volumetric.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace addintest;
using volumetric::frmAddIn;

namespace {

// The fields after the name are the lowest and highest temperature, the volume, the factor and the
// motor steps factor. Default=5 names the Serum entry, which the deletion test relies on.
const QByteArray kFive = "[Volumetric]\n"
                         "Default=5\n"
                         "MaxFactor=2\n"
                         "MaxVolume=1000\n"
                         "Item1=\"Water @ 20 - 25 Celsius\",20,25,100,1,1\n"
                         "Item2=\"DMSO @ 20 - 25 Celsius\",20,25,100,1.012,1.008\n"
                         "Item3=\"Ethanol @ 20 - 25 Celsius\",20,25,100,1.035,1.03\n"
                         "Item4=\"Glycerol @ 20 - 25 Celsius\",20,25,100,0.982,0.985\n"
                         "Item5=\"Serum @ 4 - 8 Celsius\",4,8,50,1.02,1.015\n";

// 2.5 and 0.125 are exact in binary, and rounding halves to even would give 2 and 0.12. 1.0025 and
// 9.995 are not exact, yet must round as the decimals they are written as. A negative value that
// rounds to zero loses its sign.
TEST(Volumetric, HalvesAreRoundedAwayFromZero) {
  const struct {
    double value;
    int decimals;
    const char *text;
  } cases[] = {{9.966666, 2, "9.97"}, {1.0025, 3, "1.003"}, {2.5, 0, "3"},   {-2.5, 0, "-3"},
               {0.125, 2, "0.13"},    {9.995, 2, "10.00"},  {0, 3, "0.000"}, {-0.001, 2, "0.00"}};
  for (const auto &c : cases)
    EXPECT_EQ(volumetric::FixedText(c.value, c.decimals), c.text) << c.value;
}

// Weights of zero or less are left out of the average. The volume is the average times the factor,
// and the steps factor is the nominal volume divided by that volume as rounded to two decimals. In
// the last case 10.10 * 1.012 = 10.2212 is shown as 10.22, and 100 / 10.22 gives 9.785, where the
// unrounded volume would give 9.784. A factor of 0 makes the volume 0, and the steps factor is
// then 1.000 instead of a division by zero.
TEST(Volumetric, TheMotorStepsFactorComesFromTheWeightsAboveZero) {
  const struct {
    std::array<double, 5> weights;
    double factor, volume;
    const char *weight, *volume_, *stepFactor;
  } cases[] = {{{9.8, 10.1, 10.0, 0, 0}, 1, 10, "9.97", "9.97", "1.003"},
               {{0, 9.5, 0, 0, 0}, 1, 10, "9.50", "9.50", "1.053"},
               {{10, 0, 0, 0, 0}, 0, 10, "10.00", "0.00", "1.000"},
               {{10, 10.2, 0, -3, 0}, 1.012, 100, "10.10", "10.22", "9.785"}};
  for (const auto &c : cases) {
    const auto a = volumetric::CalculateFactors(c.weights, c.factor, c.volume);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Weight, c.weight);
    EXPECT_EQ(a->Volume, c.volume_);
    EXPECT_EQ(a->StepFactor, c.stepFactor);
  }
  // Without a weight above zero there is no average, so the result is empty.
  EXPECT_FALSE(volumetric::CalculateFactors({0, 0, -1, 0, 0}, 1, 10));
  EXPECT_EQ(volumetric::SampleVolume(9.8, 1.012), "9.92");
}

// The sign is dropped first and the limit applied after, so -1.5 against 1.2 gives 1.2. An empty
// or unreadable limit means no limit, but a stored 0 is a real one and turns 3 into 0. Text after
// the number is ignored, and text without a number counts as 0.
TEST(Volumetric, ABoxLeftIsItsSizeAtMostTheLimitAndAMissingLimitIsNone) {
  const struct {
    const char *typed, *stored, *text;
  } cases[] = {{"-1.5", "2", "1.5"},  {"-1.5", "1.2", "1.2"}, {"1.4", "", "1.4"}, {"250", "abc", "250"},
               {"250", "100", "100"}, {"x", "2", "0"},        {"3", "0", "0"},    {"1.25 uL", "5", "1.25"}};
  for (const auto &c : cases)
    EXPECT_EQ(volumetric::ClampedText(c.typed, volumetric::UpperLimit(c.stored)), c.text)
        << c.typed << " / " << c.stored;
}

// Deleting an entry below the default lowers the default by one, and deleting the default itself
// gives 1. No value means that the stored default is left as it is, as when the deleted entry lies
// above it or no default is stored.
TEST(Volumetric, TheDefaultFollowsItsEntry) {
  const struct {
    const char *stored;
    qint16 deleted;
    std::optional<QString> after;
  } cases[] = {{"5", 2, "4"}, {"5", 5, "1"}, {"2", 3, std::nullopt}, {"", 1, std::nullopt}, {"1", 1, "1"}};
  for (const auto &c : cases)
    EXPECT_EQ(volumetric::DefaultAfterDelete(c.stored, c.deleted), c.after) << c.stored << " " << c.deleted;
}

// The order of the members matters: the ini file is in place before the form is built, and the
// form is destroyed before the host it points to.
struct Page {
  IniFile file;
  RecordingHost host;
  frmAddIn form;
  explicit Page(const QByteArray &ini) : file(ini) {
    form.setFormParent(&host);
    form.LoadDefaults();
    form.Frame()->show();
  }
  QTableWidget *list() { return Control<QTableWidget>(&form, "grdDetail"); }
  QTableWidget *samples() { return Control<QTableWidget>(&form, "grdSample"); }
  QLineEdit *box(const char *name) { return Control<QLineEdit>(&form, name); }
  // Button 0 adds an entry, 1 deletes the selected one and 4 saves the one being edited.
  QPushButton *button(int index) { return form.cmdButton(index); }
  void click(int index) { button(index)->click(); }
  // Rows count from 1 here and in the form's click methods, but from 0 in the table. The cells are
  // name, temperature range, steps factor and entry number.
  QStringList row(int r) {
    QStringList cells;
    for (int c = 0; c < 4; ++c)
      cells << (list()->item(r - 1, c) ? list()->item(r - 1, c)->text() : QString());
    return cells;
  }
  // Sent key by key, so that what the page does to single characters takes effect.
  void type(const char *name, const QString &text) {
    box(name)->clear();
    QTest::keyClicks(box(name), text);
  }
  // Types a weight into sample row `r` and presses Enter.
  void weigh(int r, const QString &weight) {
    // Column 1 holds the weights; the click opens the txtEdit box for that cell. Return commits
    // the weight and moves the box to the next row.
    form.SampleCellClicked(r, 1);
    QLineEdit *edit = box("txtEdit");
    ASSERT_TRUE(edit->isVisibleTo(&form));
    QTest::keyClicks(edit, weight);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  QString sample(int r, int c) { return samples()->item(r - 1, c)->text(); }
};

// Item6 has no temperatures and gets no row, so the sixth row shows Item7. Its last cell is 7, the
// number in the file, which can therefore differ from the row. The factor shown is the record's
// last field: 1.015 for Serum, not 1.02.
TEST(Volumetric, TheListShowsNameRangeAndFactor) {
  Page page(kFive + "Item6=\"No temperature\",,,10,1,1\nItem7=\"Plain\",1,2,3,4,5.5\n");
  EXPECT_EQ(page.list()->rowCount(), 6);
  EXPECT_EQ(page.row(1), QStringList({"Water", "20°C - 25°C", "1", "1"}));
  EXPECT_EQ(page.row(5), QStringList({"Serum", "4°C - 8°C", "1.015", "5"}));
  EXPECT_EQ(page.row(6), QStringList({"Plain", "1°C - 2°C", "5.5", "7"}));
  EXPECT_EQ(page.list()->horizontalHeaderItem(0)->text(), "Liquid Type");
  EXPECT_FALSE(page.button(1)->isEnabled());
  EXPECT_FALSE(page.button(2)->isEnabled());
  page.form.DetailRowClicked(2);
  EXPECT_TRUE(page.button(1)->isEnabled());
  page.form.DetailRowClicked(1); // the first liquid is neither edited nor deleted here
  EXPECT_FALSE(page.button(2)->isEnabled());
  page.form.DetailRowDoubleClicked(1);
  EXPECT_FALSE(page.form.EditPanelShown());
}

TEST(Volumetric, AnEntryIsEditedFromItsWeightsAndSaved) {
  Page page(kFive);
  page.form.DetailRowDoubleClicked(2);
  ASSERT_TRUE(page.form.EditPanelShown());
  EXPECT_EQ(page.form.CurrentItem(), 2);
  EXPECT_EQ(page.box("txtLiquidType")->text(), "DMSO");
  EXPECT_EQ(page.form.StepFactorText(), "1.008");
  // Rows 1 to 5 take the weights and row 6 shows their average.
  EXPECT_EQ(page.sample(6, 0), "Average");
  EXPECT_EQ(page.samples()->horizontalHeaderItem(1)->text(), "Weight (mg)");

  // A comma would split the name into two fields of the record, so it is turned into a slash. In a
  // number box it is dropped, which makes 18,5 into 185.
  page.type("txtLiquidType", "A,B");
  EXPECT_EQ(page.box("txtLiquidType")->text(), "A/B");
  page.type("txtTempMin", "18,5");
  EXPECT_EQ(page.box("txtTempMin")->text(), "185");
  page.type("txtTempMin", "18");
  page.type("txtVolume", "10");
  page.type("txtFactor", "1");
  // Cleared after the typing above, so the check below shows that weighing alone marks the host.
  page.host.changed = false;
  page.weigh(1, "9.8");
  EXPECT_EQ(page.form.EditRow(), 2); // Enter opened the next weight
  page.weigh(2, "10.1");
  page.weigh(3, "10.0");
  EXPECT_EQ(page.sample(3, 1), "10");
  EXPECT_EQ(page.sample(2, 2), "10.10");
  // 29.9 / 3 is 9.97 rounded; with a factor of 1 the volume is the same, and 10 / 9.97 gives the
  // steps factor 1.003.
  EXPECT_EQ(page.sample(6, 1), "9.97");
  EXPECT_EQ(page.sample(6, 2), "9.97");
  EXPECT_EQ(page.form.StepFactorText(), "1.003");
  EXPECT_TRUE(page.host.changed);
  ASSERT_TRUE(page.button(4)->isEnabled());
  page.click(4);
  // The stored name is put together again from the name box and both temperatures. The highest
  // temperature was not touched and stays 25.
  EXPECT_EQ(Value("Volumetric", "Item2"), "\"A/B @ 18 - 25 Celsius\",18,25,10,1,1.003");
  EXPECT_EQ(page.row(2), QStringList({"A/B", "18°C - 25°C", "1.003", "2"}));
  EXPECT_FALSE(page.form.EditPanelShown());
  // Saving closes the panel, selects the first entry and clears the host's change mark.
  EXPECT_EQ(page.form.CurrentItem(), 1);
  EXPECT_FALSE(page.host.changed);
}

TEST(Volumetric, SaveNeedsAMinimumTemperatureAndACommittedWeight) {
  // With Item5 cut off, the first free number for the new entry is 5.
  Page page(kFive.left(kFive.indexOf("Item5")));
  page.click(0); // Add
  EXPECT_EQ(page.form.CurrentItem(), 5);
  EXPECT_EQ(page.box("txtLiquidType")->text(), "");
  page.type("txtLiquidType", "Buffer");
  page.type("txtTempMin", "20");
  page.type("txtTempMax", "25");
  page.type("txtVolume", "10");
  page.type("txtFactor", "1");
  EXPECT_FALSE(page.button(4)->isEnabled()); // no weight yet
  page.weigh(1, "9.5");
  EXPECT_EQ(page.form.StepFactorText(), "1.053");
  EXPECT_TRUE(page.button(4)->isEnabled());
  // A lowest temperature of 0 counts as not filled in, even with a weight committed.
  page.type("txtTempMin", "0");
  EXPECT_FALSE(page.button(4)->isEnabled());
  page.type("txtTempMin", "4");
  page.type("txtLiquidType", "");
  EXPECT_TRUE(page.button(4)->isEnabled()); // the name may be empty
  page.type("txtLiquidType", "Buffer");
  page.click(4);
  EXPECT_EQ(Value("Volumetric", "Item5"), "\"Buffer @ 4 - 25 Celsius\",4,25,10,1,1.053");
  EXPECT_EQ(page.list()->rowCount(), 5);
  EXPECT_EQ(page.row(5), QStringList({"Buffer", "4°C - 25°C", "1.053", "5"}));
}

// Typing alone does not limit a value; FactorLeft and VolumeLeft do it when the box is left. With
// MaxFactor=2 the typed 2.4 becomes 2, and without the key it stays 2.4. The minus sign goes in
// both cases.
TEST(Volumetric, TheLimitsApplyWhenABoxIsLeftAndOnlyWhenTheyAreSet) {
  for (const bool limited : {true, false}) {
    SCOPED_TRACE(limited);
    QByteArray ini = kFive;
    if (!limited)
      ini.replace("MaxFactor=2\nMaxVolume=1000\n", "");
    Page page(ini);
    page.form.DetailRowDoubleClicked(3);
    page.type("txtFactor", "-1.5");
    page.form.FactorLeft();
    EXPECT_EQ(page.box("txtFactor")->text(), "1.5");
    page.type("txtFactor", "2.4");
    page.form.FactorLeft();
    EXPECT_EQ(page.box("txtFactor")->text(), limited ? "2" : "2.4");
    page.type("txtVolume", "1250");
    page.form.VolumeLeft();
    EXPECT_EQ(page.box("txtVolume")->text(), limited ? "1000" : "1250");
    // No weight was entered here: a stored entry can be saved without weighing again.
    EXPECT_TRUE(page.button(4)->isEnabled());
  }
}

TEST(Volumetric, DeletingAnEntryMovesTheLaterOnesAndTheDefaultDown) {
  Page page(kFive);
  page.form.DetailRowClicked(2);
  // Answering No leaves the row selected, so the second click asks about the same entry.
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  page.click(1);
  EXPECT_EQ(page.list()->rowCount(), 5);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
  page.click(1);
  const auto &questions = testsupport::Dialogs().Questions();
  ASSERT_EQ(questions.size(), 2);
  EXPECT_EQ(questions[1].prompt, "Delete DMSO 20°C - 25°C ?");
  EXPECT_EQ(questions[1].title, "Delete volumetric entry");
  EXPECT_EQ(msgbox::Buttons(questions[1].style), msgbox::YesNo);
  EXPECT_EQ(msgbox::DefaultButton(questions[1].style), 1); // No
  EXPECT_EQ(Value("Volumetric", "Item2").left(10), "\"Ethanol @");
  EXPECT_EQ(Value("Volumetric", "Item4").left(8), "\"Serum @");
  // The last number keeps its key with an empty value, as RemoveIniListItem leaves it.
  EXPECT_EQ(Value("Volumetric", "Item5"), "");
  // Entry 2 lay below the default 5, so the default moves to 4 and still names Serum.
  EXPECT_EQ(Value("Volumetric", "Default"), "4");
  EXPECT_EQ(page.list()->rowCount(), 4);
  EXPECT_EQ(page.row(2), QStringList({"Ethanol", "20°C - 25°C", "1.03", "2"}));
  EXPECT_EQ(page.row(4), QStringList({"Serum", "4°C - 8°C", "1.015", "4"}));

  // Deleting the default entry makes the first one the default.
  page.form.DetailRowClicked(4);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
  page.click(1);
  EXPECT_EQ(Value("Volumetric", "Default"), "1");
  EXPECT_EQ(page.list()->rowCount(), 3);
}

TEST(Volumetric, AFailedSaveKeepsTheEntryBeingEdited) {
  Page page(kFive);
  page.form.DetailRowDoubleClicked(2);
  page.type("txtTempMin", "19");
  // Only blocked now, since the page needs its ini file to fill the list first.
  BlockWrites();
  page.click(4);
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  EXPECT_TRUE(testsupport::Dialogs().Questions()[0].prompt.startsWith("The volumetric table could not be saved: "));
  EXPECT_TRUE(page.form.EditPanelShown());
  // The list still shows 20, as in the file, while the typed 19 waits in the open panel for
  // another try.
  EXPECT_EQ(page.row(2), QStringList({"DMSO", "20°C - 25°C", "1.008", "2"}));
}

// Were a shipped entry above a limit, opening it and leaving the box would lower its value. Fields
// 3 and 4, counted from 0, are the volume and the factor; the steps factor after them has no limit
// here.
TEST(Volumetric, TheShippedTableHasBothLimitsAboveEveryEntry) {
  const QString file = testsupport::Resource("Pellion.ini.new");
  const IniHelper ini;
  const auto maxFactor = volumetric::UpperLimit(ini.ReadValue("Volumetric", "MaxFactor", file, ""));
  const auto maxVolume = volumetric::UpperLimit(ini.ReadValue("Volumetric", "MaxVolume", file, ""));
  ASSERT_TRUE(maxFactor);
  ASSERT_TRUE(maxVolume);
  int entries = 0;
  for (int n = 1;; ++n) {
    const QString value = ini.ReadValue("Volumetric", QString("Item%1").arg(n), file, "");
    if (value.isEmpty())
      break;
    ++entries;
    // This also splits at commas inside the quotes, so the check relies on names without a comma.
    const QStringList fields = value.split(',');
    EXPECT_LE(fields.value(3).toDouble(), *maxVolume) << n;
    EXPECT_LE(fields.value(4).toDouble(), *maxFactor) << n;
  }
  // Without this, a table with no entries would pass, as the loop would compare nothing.
  EXPECT_GT(entries, 0);
}

} // namespace
