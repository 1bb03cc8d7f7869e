// The labware library editor: entries shown, made, saved and deleted through
// the page, the changed flag, and the head list of the excluded modules.

#include "addinhelpers.h"
#include "labwareeditor/frmaddin.h"
#include "labwareeditor/labwareeditor.h"
#include "recordinghost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace addintest;
using labwareeditor::frmAddIn;

namespace {

// Combo box indexes in the tests count from 0 while these keys count from 1, so index 1 means
// RESERVOIR in the labware list and SQUARE in the shape list.
const QByteArray kLists = "[VesselType]\n"
                          "Item1=\"Plate\",PLATE\n"
                          "Item2=\"Reservoir\",RESERVOIR\n"
                          "Item3=\"Tip Rack\",TIPRACK\n"
                          "[WellShape]\n"
                          "Item1=\"Round\",ROUND\n"
                          "Item2=\"Square\",SQUARE\n";

// A full entry has thirty comma-separated fields. Counted from 0, fields 15 to 20 are the head
// flags, 21 to 26 the stage flags and 28 the travel height. The key number is part of each
// constant, so a test picks its gaps by leaving entries out.
const QByteArray kFlat =
    "Item1=\"96 Flat\",PLATE,8,12,14.22,6.96,9,9,14.38,11.24,ROUND,10.67,0.5,2,1,1,0,1,1,1,1,1,1,1,1,1,1,1,5,0\n";
const QByteArray kReservoir =
    "Item2=\"Trough\",RESERVOIR,1,1,31.4,123,0,0,63.9,42.8,SQUARE,27,2,10,1,1,1,1,1,1,1,1,1,1,1,1,1,1,5,0\n";
const QByteArray kRack =
    "Item3=\"Rack\",TIPRACK,8,12,64,5.5,9,9,14.38,11.24,ROUND,0,0,0,0,1,0,0,1,1,1,1,1,1,1,1,1,1,10,7.5\n";

// Member order matters: the ini file is set up before the form is built, and the form is destroyed
// before the host whose address it was given. The host is attached before LoadDefaults fills the
// page, so flag and status changes have somewhere to go.
struct Page {
  IniFile file;
  RecordingHost host;
  frmAddIn form;
  explicit Page(const QByteArray &ini) : file(ini) {
    form.setFormParent(&host);
    form.LoadDefaults();
  }
  QLineEdit *box(const char *name) { return Control<QLineEdit>(&form, name); }
  QComboBox *combo(const char *name) { return Control<QComboBox>(&form, name); }
  QListWidget *list(const char *name) { return Control<QListWidget>(&form, name); }
  // Key clicks insert at the cursor, so the old text is cleared first to make this a replacement.
  void type(const char *name, const QString &text) {
    box(name)->clear();
    QTest::keyClicks(box(name), text);
  }
  void tick(const char *listName, int item, bool on = true) {
    list(listName)->item(item)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  // The number is the form's button index: 0 Save, 1 Cancel, 5 Delete, 7 New, 9 Load.
  void click(int button) { form.cmdButton(button)->click(); }
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
  // emitted by hand. This also makes choosing the entry already shown count as a choice.
  void choosePlate(int index) {
    combo("cboPlate")->setCurrentIndex(index);
    emit combo("cboPlate")->activated(index);
  }
  QStringList plates() {
    QStringList names;
    for (int i = 0; i < combo("cboPlate")->count(); ++i)
      names << combo("cboPlate")->itemText(i);
    return names;
  }
  // The result is in list order, which differs from field order for the heads: list item 2 is
  // field 18 and item 3 is field 17.
  QList<bool> ticks(const char *listName) {
    QList<bool> on;
    for (int i = 0; i < list(listName)->count(); ++i)
      on << (list(listName)->item(i)->checkState() == Qt::Checked);
    return on;
  }
};

// The ini holds Item1 and Item3, so the gap at Item2 must be filled rather than Item4 added, and
// the list then shows the new entry between the two others.
TEST(LabwareEditor, ANewEntryTakesTheFreeNumberWithTheFieldsAsTyped) {
  Page page("[Modules]\nKVXExcluded=0\n" + kLists + "[PlateType]\n" + kFlat + kRack);
  EXPECT_EQ(page.plates(), QStringList({"96 Flat", "Rack"}));
  page.click(7); // New
  // The form itself is never shown, so isVisible would be false for every child; isVisibleTo asks
  // only about hiding below the form.
  EXPECT_TRUE(Control<QWidget>(&page.form, "fraNewVessel")->isVisibleTo(&page.form));
  EXPECT_FALSE(Control<QWidget>(&page.form, "fraSelect")->isVisibleTo(&page.form));
  EXPECT_EQ(page.box("txtRowCount")->text(), "");
  EXPECT_EQ(page.box("txtTravelHeight")->text(), "5"); // kept from the entry shown before
  EXPECT_EQ(page.ticks("lstHeadUsage"), QList<bool>({false, false, false, false, false, false}));

  // A comma would split the stored field and quotes would end it, so the box turns the comma into
  // a slash and drops the quotes before anything is saved. Typing without clearing also relies on
  // New having emptied the caption.
  QTest::keyClicks(page.box("txtVesselCaption"), "Deep, \"2 mL\"");
  page.combo("cboVessel")->setCurrentIndex(1);
  page.type("txtRowCount", "8");
  page.type("txtColumnCount", "12");
  page.type("txtPlateHeight", "41.3");
  page.type("txtTravelHeight", "6.25");
  page.type("txtWellWidth", "8");
  page.type("txtSpacingX", "9");
  page.type("txtSpacingY", "9");
  page.type("txtOffsetX", "14.38");
  page.type("txtOffsetY", "11.24");
  page.combo("cboWellShape")->setCurrentIndex(1);
  page.type("txtWellDepth", "39.3");
  page.type("txtWellAspirate", "0.5");
  page.type("txtWellDispense", "2");
  page.tick("lstHeadUsage", 0);
  page.tick("lstHeadUsage", 2); // small 1 channel, the 1250 uL head (item 3) not
  page.tick("lstStageUsage", 0);
  page.tick("lstStageUsage", 4);
  EXPECT_EQ(page.box("txtVesselCaption")->text(), "Deep/ 2 mL");
  page.click(0); // Save

  // Head items 0 and 2 become fields 15 and 18, and stage items 0 and 4 become fields 21 and 25;
  // the other flags in those two groups are 0.
  EXPECT_EQ(
      Value("PlateType", "Item2"),
      "\"Deep/ 2 mL\",RESERVOIR,8,12,41.3,8,9,9,14.38,11.24,SQUARE,39.3,0.5,2,1,1,0,0,1,0,0,1,0,0,0,1,0,1,6.25,0");
  // Neither offset was in the starting ini, yet both are there as 0 after the save.
  EXPECT_EQ(Value("PlateType", "SBSA1Xmm"), "0");
  EXPECT_EQ(Value("PlateType", "SBSA1Ymm"), "0");
  EXPECT_EQ(page.plates(), QStringList({"96 Flat", "Deep/ 2 mL", "Rack"}));
  EXPECT_EQ(page.combo("cboPlate")->currentText(), "Deep/ 2 mL");
  EXPECT_FALSE(Control<QWidget>(&page.form, "fraNewVessel")->isVisibleTo(&page.form));
  EXPECT_TRUE(Control<QWidget>(&page.form, "fraSelect")->isVisibleTo(&page.form));
  EXPECT_FALSE(page.host.changed);
  EXPECT_EQ(page.host.Status.last(), "");
}

// 6.5 giving 6 rules out rounding half up, and 9.5 giving 10 rules out truncation. 70000 does not
// fit a qint16, so the stored 8 stays. Leading digits are enough for a number, but text without
// any gives 0, not the stored count.
TEST(LabwareEditor, CountsAreRoundedHalfToEvenAndOutOfRangeKeepsTheStoredCount) {
  PlateTypeRecord read;
  read.Rows = 8;
  for (const auto &[typed, rows] : std::vector<std::pair<QString, qint16>>{
           {"6.5", 6}, {"7.5", 8}, {"8.5", 8}, {"9.5", 10}, {"70000", 8}, {" 12 wells", 12}, {"none", 0}}) {
    labwareeditor::PlatePage page;
    page.RowCount = typed;
    EXPECT_EQ(labwareeditor::RecordFromPage(page, read).Rows, rows) << typed.toStdString();
  }
}

// Twenty-one fields end with the last head flag, so the heads are read as stored while stages,
// availability and travel height start empty. Saving appends nine zeros to reach thirty.
TEST(LabwareEditor, AnEntryOfTwentyOneFieldsOpensClearedAndIsSavedWithThirty) {
  Page page("[Modules]\nKVXExcluded=0\n" + kLists + "[PlateType]\nSBSA1Xmm=14.38\nSBSA1Ymm=11.24\n" +
            "Item1=\"Short\",PLATE,8,12,14.5,6.5,9,9,14.38,11.24,ROUND,10.5,0.5,2,1,1,0,1,1,1,1\n");
  EXPECT_EQ(page.box("txtVesselCaption")->text(), "Short");
  EXPECT_EQ(page.box("txtPlateHeight")->text(), "14.5");
  EXPECT_EQ(page.ticks("lstStageUsage"), QList<bool>({false, false, false, false, false, false}));
  EXPECT_EQ(page.ticks("lstHeadUsage"), QList<bool>({true, false, true, true, true, true}));
  EXPECT_FALSE(Control<QCheckBox>(&page.form, "chkAvailable")->isChecked());
  EXPECT_EQ(page.box("txtTravelHeight")->text(), "0");
  page.click(0);
  EXPECT_EQ(Value("PlateType", "Item1"),
            "\"Short\",PLATE,8,12,14.5,6.5,9,9,14.38,11.24,ROUND,10.5,0.5,2,1,1,0,1,1,1,1,0,0,0,0,0,0,0,0,0");
  // An offset already in the section survives the save.
  EXPECT_EQ(Value("PlateType", "SBSA1Xmm"), "14.38");
}

TEST(LabwareEditor, DeleteAsksAndMovesTheLaterEntriesDown) {
  Page page(kLists + "[PlateType]\n" + kFlat + kReservoir + kRack);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  page.click(5);
  EXPECT_EQ(Value("PlateType", "Item1").left(9), "\"96 Flat\"");
  EXPECT_EQ(page.plates().size(), 3);

  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
  // Set by hand so that the false expected at the end shows that the delete cleared it.
  page.host.changed = true;
  page.click(5);
  const auto &questions = testsupport::Dialogs().Questions();
  ASSERT_EQ(questions.size(), 2);
  EXPECT_EQ(questions[1].prompt, "Delete : 96 Flat ?");
  EXPECT_EQ(questions[1].title, "Delete plate type");
  EXPECT_EQ(msgbox::Buttons(questions[1].style), msgbox::YesNo);
  EXPECT_EQ(msgbox::DefaultButton(questions[1].style), 0);
  // mid(6) cuts off the "Item2=" prefix and trimmed removes the line end, leaving the bare value
  // that should now sit one number lower.
  EXPECT_EQ(Value("PlateType", "Item1"), QString(kReservoir.mid(6).trimmed()));
  EXPECT_EQ(Value("PlateType", "Item2"), QString(kRack.mid(6).trimmed()));
  // The last number is left with an empty value after the shift.
  EXPECT_EQ(Value("PlateType", "Item3"), "");
  EXPECT_EQ(page.plates(), QStringList({"Trough", "Rack"}));
  EXPECT_EQ(page.box("txtVesselCaption")->text(), "Trough");
  EXPECT_FALSE(page.host.changed);
}

// An entry can hold flags for heads the list does not offer. Saving must carry those over from the
// stored record, or editing one visible head would wipe the hidden ones.
TEST(LabwareEditor, WithTheExcludedModulesLeftOutTheOtherHeadFlagsAreKept) {
  // KVXExcluded absent counts as set.
  Page page(kLists + "[PlateType]\n" + kRack);
  EXPECT_EQ(page.list("lstHeadUsage")->count(), 2);
  EXPECT_EQ(page.list("lstHeadUsage")->item(1)->text(), "384 channel");
  page.tick("lstHeadUsage", 0, false);
  page.tick("lstHeadUsage", 1, true);
  page.click(0);
  // 96 and 384 as ticked; 1250 uL, small, 8 and 12 as stored.
  EXPECT_EQ(Value("PlateType", "Item3").section(',', 15, 20), "0,1,0,1,1,1");

  // This page starts from the original rack entry again, so the ticks saved above play no part.
  Page offered("[Modules]\nKVXExcluded=0\n" + kLists + "[PlateType]\n" + kRack);
  EXPECT_EQ(offered.list("lstHeadUsage")->count(), 6);
  EXPECT_EQ(offered.list("lstHeadUsage")->item(2)->text(), "1 ch (12.5/30/125/300 uL)");
  EXPECT_EQ(offered.list("lstHeadUsage")->item(3)->text(), "1 ch (1250 uL)");
  // Field 17 (1250 uL) is 0 and field 18 (small) 1: list items 3 and 2.
  EXPECT_EQ(offered.ticks("lstHeadUsage"), QList<bool>({true, false, true, false, true, true}));
}

TEST(LabwareEditor, TheChangedFlagFollowsTheOperatorsEdits) {
  Page page("[Modules]\nKVXExcluded=0\n" + kLists + "[PlateType]\n" + kFlat + kReservoir);
  EXPECT_FALSE(page.host.changed);
  // Each edit must differ from what Trough stores, because setting a widget to its present value
  // emits no change: Trough has labware index 1, shape index 1 and all its stage and head flags
  // set.
  const std::vector<std::pair<const char *, std::function<void()>>> edits = {
      {"typing", [&] { QTest::keyClicks(page.box("txtWellDepth"), "1"); }},
      {"labware type", [&] { page.combo("cboVessel")->setCurrentIndex(2); }},
      {"well shape", [&] { page.combo("cboWellShape")->setCurrentIndex(0); }},
      {"increments", [&] { Control<QCheckBox>(&page.form, "chkAllowIncrements")->click(); }},
      {"stage usage", [&] { page.tick("lstStageUsage", 3, false); }},
      {"head usage", [&] { page.tick("lstHeadUsage", 5, false); }},
      {"available", [&] { Control<QCheckBox>(&page.form, "chkAvailable")->click(); }},
  };
  for (const auto &[what, edit] : edits) {
    // Choosing the entry again also undoes the previous edit, so each case starts from the stored
    // values.
    page.choosePlate(1); // a click in the list clears it
    EXPECT_FALSE(page.host.changed) << what;
    edit();
    EXPECT_TRUE(page.host.changed) << what;
  }
  page.choosePlate(0);
  page.click(7); // New
  EXPECT_TRUE(page.host.changed);
  page.click(1); // Cancel shows the chosen entry again
  EXPECT_FALSE(page.host.changed);
  EXPECT_EQ(page.box("txtVesselCaption")->text(), "96 Flat");
  page.click(7);
  // New has already raised the flag, so it is lowered here to show that Load raises it by itself.
  page.host.changed = false;
  page.combo("cboPlateSimilar")->setCurrentIndex(1);
  page.click(9); // Load
  EXPECT_TRUE(page.host.changed);
  EXPECT_EQ(page.box("txtVesselCaption")->text(), "Trough");
  // Load copies the fields but the page is still making a new entry, so the save takes free number
  // 3 and leaves the original Trough at 2, even though the captions are equal.
  page.click(0);
  EXPECT_FALSE(page.host.changed);
  EXPECT_EQ(Value("PlateType", "Item3").left(8), "\"Trough\"");
}

// The page must not run ahead of the file: when the write fails, the list keeps the old names, the
// typed caption stays in its box and the flag stays up, so the operator can try again.
TEST(LabwareEditor, AFailedSaveIsReportedAndChangesNothingOnThePage) {
  Page page(kLists + "[PlateType]\n" + kFlat + kReservoir);
  page.type("txtVesselCaption", "Renamed");
  BlockWrites();
  page.click(0);
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  EXPECT_TRUE(testsupport::Dialogs().Questions()[0].prompt.startsWith("The labware library could not be saved: "));
  EXPECT_TRUE(page.host.changed);
  EXPECT_EQ(page.plates(), QStringList({"96 Flat", "Trough"}));
  EXPECT_EQ(page.box("txtVesselCaption")->text(), "Renamed");

  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
  page.click(5);
  // One report from the failed save, then the delete question and the report that the delete
  // failed too.
  EXPECT_EQ(testsupport::Dialogs().Questions().size(), 3);
  EXPECT_EQ(page.plates(), QStringList({"96 Flat", "Trough"}));
}

} // namespace
