/*
 * Checks which HOME and MOVE lines a home command sends, what it leaves in the query record, and
 * how its form and component load. Execute gets the instrument's axes and head through a HomeSetup
 * made from the current records, so the settings have to be written before LoadedSetup is called.
 * The form tests follow a record from its creation through showing and editing to the copy in the
 * run list.
 */
#include "cmdconnect.h"
#include "cmdfields.h"
#include "componentfactory.h"
#include "currentrecords.h"
#include "fields.h"
#include "home/frmcmd.h"
#include "home/home.h"
#include "icmd.h"
#include "testsupport.h"
#include "utilitytestsupport.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using utiltest::AddEntry;
using utiltest::AddQuery;

// Reads the settings that are in place at the time of the call, so WriteInstrument must come
// first.
home::HomeSetup LoadedSetup() {
  CurrentRecords records;
  LoadCurrentRecords(records);
  return home::SetupFrom(records);
}

TEST(HomeExecute, TheExampleLocksTheStageHomesAllAndMovesTheSyringeToReady) {
  utiltest::WriteInstrument();
  CmdFields runList;
  const auto query = AddQuery(runList);
  AddEntry(runList, "Home.2.1", {{"chkAll", true}});

  // The order matters: the stage is moved and homed first, then everything is homed, and only then
  // does the syringe go to its ready position, which homing would otherwise undo.
  EXPECT_EQ(home::Execute(runList, "Home.2.1", LoadedSetup()), "MOVE Y 1500\r\nHOME Y\r\nHOME ALL\r\nMOVE S 255\r\n");
  EXPECT_EQ(query->Value("HIDDEN:LowerStageLocked"), QVariant(true));
  // The query record from AddQuery starts with a volume of 7, so this 0 was written by the pass.
  EXPECT_EQ(query->Value("HIDDEN:Volume"), QVariant::fromValue(qint16(0)));
  EXPECT_EQ(query->Value("HIDDEN:Position"), QVariant::fromValue(qint16(0)));
}

TEST(HomeExecute, MainPassTable) {
  struct Case {
    const char *name;
    bool locked;
    bool xAxis;
    bool head;
    std::initializer_list<std::pair<const char *, QVariant>> fields;
    QString text;
  };
  // The Y move and home in front appear when the stage is not yet locked, whatever is ticked, so a
  // ticked Y box homes Y a second time. The syringe's move to 255 needs a head, and X needs the X
  // axis flag. The row "boxes in order" stores its fields in reverse to show that the output order
  // is fixed. A text "True" counts as ticked, and a missing chkAll as not ticked.
  const Case cases[] = {
      {"all without a head", true, true, false, {{"chkAll", true}}, "HOME ALL\r\n"},
      {"nothing ticked, stage free", false, true, true, {{"chkAll", false}}, "MOVE Y 1500\r\nHOME Y\r\n"},
      {"Y twice", false, true, true, {{"chkAll", false}, {"chkYAxis", true}}, "MOVE Y 1500\r\nHOME Y\r\nHOME Y\r\n"},
      {"syringe then ready", true, true, true, {{"chkSyringe", true}}, "HOME S\r\nMOVE S 255\r\n"},
      {"syringe without head", true, true, false, {{"chkSyringe", true}}, "HOME S\r\n"},
      {"X without the flag", true, false, true, {{"chkXAxis", true}}, ""},
      {"X with the flag", true, true, true, {{"chkXAxis", true}}, "HOME X\r\n"},
      {"boxes in order",
       true,
       true,
       true,
       {{"chkSDYAxis", true}, {"chkSDXAxis", true}, {"chkZAxis", true}, {"chkYAxis", true}, {"chkXAxis", true}},
       "HOME X\r\nHOME Y\r\nHOME Z\r\nHOME SD_X\r\nHOME SD_Y\r\n"},
      {"all ignores the boxes", true, true, false, {{"chkAll", true}, {"chkZAxis", true}}, "HOME ALL\r\n"},
      {"missing all counts False", true, true, false, {{"chkSDXAxis", "True"}}, "HOME SD_X\r\n"},
  };
  for (const Case &c : cases) {
    utiltest::WriteInstrument(c.xAxis, c.head);
    CmdFields runList;
    const auto query = AddQuery(runList);
    query->SetValue("HIDDEN:LowerStageLocked", c.locked);
    AddEntry(runList, "Home.3.1", c.fields);
    EXPECT_EQ(home::Execute(runList, "Home.3.1", LoadedSetup()), c.text) << c.name;
    // The flag ends up true both when this pass locked the stage and when it was locked before.
    EXPECT_EQ(query->Value("HIDDEN:LowerStageLocked"), QVariant(true)) << c.name;
  }
}

TEST(HomeExecute, QueryAndPostQueryPassesSendNothingAndClearTheirFlag) {
  utiltest::WriteInstrument();
  // One flag is set per round and the other starts out false, so both must read false after the
  // call.
  for (const bool getQuery : {true, false}) {
    CmdFields runList;
    const auto query = AddQuery(runList, getQuery, !getQuery);
    AddEntry(runList, "Home.2.1", {{"chkAll", true}});
    EXPECT_EQ(home::Execute(runList, "Home.2.1", LoadedSetup()), "");
    EXPECT_EQ(query->Value("HIDDEN:GetQuery"), QVariant(false));
    EXPECT_EQ(query->Value("HIDDEN:PostQuery"), QVariant(false));
    EXPECT_EQ(query->Value("HIDDEN:Position"), QVariant::fromValue(qint16(0)));
    EXPECT_EQ(query->Value("HIDDEN:Volume"), QVariant::fromValue(qint16(7))) << "nothing else changes";
    EXPECT_EQ(query->Value("HIDDEN:LowerStageLocked"), QVariant(false));
  }
}

TEST(HomeExecute, ReadyPositionRoundsHalvesAwayFromZero) {
  // The inputs give exactly 2.5, and -2.5 with the negative factor. Rounding halves to even would
  // give 2 and -2 instead of 3 and -3.
  home::HomeSetup setup;
  setup.HeadA = 1;
  setup.HeadB = 2.5;
  setup.SAxisFactor = 1;
  EXPECT_EQ(home::ReadyPosition(setup), 3);
  setup.SAxisFactor = -1;
  EXPECT_EQ(home::ReadyPosition(setup), -3);
}

// Loads the form on an instrument without an X axis, which the test of the disabled X box depends
// on. The settings are written before Load because the form takes them from there.
class HomeForm : public ::testing::Test {
protected:
  void SetUp() override {
    utiltest::WriteInstrument(false);
    form = std::make_unique<home::frmCmd>();
    form->Load();
  }
  QCheckBox *box(const char *name) { return form->Frame()->findChild<QCheckBox *>(name); }
  std::unique_ptr<home::frmCmd> form;
};

TEST_F(HomeForm, ANewCommandHasAllTickedAndSetsRegisterSeven) {
  CmdFields doc;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "Home.3");
  QStringList keys;
  for (const auto &field : *record)
    keys << field->Key;
  // Besides the boxes a new command carries two VALIDATE fields, which set register 7 to 0 and
  // mark it locked.
  EXPECT_EQ(keys, QStringList({"chkAll", "chkXAxis", "chkYAxis", "chkZAxis", "chkSyringe", "chkSDXAxis", "chkSDYAxis",
                               "VALIDATE:Register7", "VALIDATE:Register7Locked"}));
  EXPECT_EQ(record->Value("chkAll"), QVariant(true));
  EXPECT_EQ(record->Value("VALIDATE:Register7"), QVariant::fromValue(qint16(0)));
  EXPECT_EQ(record->Value("VALIDATE:Register7Locked"), QVariant(true));
  EXPECT_EQ(record->Text, "Home Axes ");
  EXPECT_EQ(form->HelpContextID(), 9005);
}

TEST_F(HomeForm, ShowingAStoredCommandEnablesTheBoxesAndLeavesItUnchanged) {
  CmdFields doc;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "Home.3");
  record->SetValue("chkAll", false);
  record->SetValue("chkZAxis", true);
  // Set to true on purpose: GetFields has to clear the mark, not just refrain from setting it.
  record->Changed = true;
  form->GetFields(doc, "Home.3");
  EXPECT_FALSE(record->Changed);
  EXPECT_FALSE(box("chkAll")->isChecked());
  EXPECT_TRUE(box("chkZAxis")->isChecked());
  EXPECT_TRUE(box("chkYAxis")->isEnabled());
  EXPECT_FALSE(box("chkXAxis")->isEnabled()) << "the device has no X axis";

  // Every box marks the shown command changed, the syringe's too.
  for (const char *name : {"chkYAxis", "chkSyringe", "chkAll"}) {
    // Cleared before each click so that the mark can only come from this box. Clicks do nothing on
    // a disabled box, so this also relies on chkAll being cleared first.
    record->Changed = false;
    box(name)->click();
    EXPECT_TRUE(record->Changed) << name;
  }
  form->SetFields(doc, "Home.3");
  EXPECT_EQ(record->Value("chkAll"), QVariant(true));
  EXPECT_EQ(record->Value("chkSyringe"), QVariant(true));
}

TEST_F(HomeForm, RunListEntriesCopyTheEditedCommand) {
  CmdFields doc;
  CmdFields runList;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "Home.3");
  record->SetValue("chkAll", false);
  record->SetValue("chkZAxis", true);
  // The counter is raised before it is used, so 11 gives the keys 12 and 13.
  runList.setNextKey(11);
  bool reset = false;
  const auto first = form->AddToList(nullptr, doc, runList, "Home.3", reset);
  const auto second = form->AddToList(nullptr, doc, runList, "Home.3", reset);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Key, "Home.3.12");
  EXPECT_EQ(second->Key, "Home.3.13");
  // A new command has chkAll ticked, so false shows that the entry was copied from the edited
  // record and not from the defaults.
  EXPECT_EQ(second->Value("chkAll"), QVariant(false));
  EXPECT_EQ(second->Value("chkZAxis"), QVariant(true));
}

TEST(HomeModule, LoadsThroughTheComponentFactoryAndHidesSerialDiluteRowsWhenExcluded) {
  utiltest::WriteInstrument(true, true, "[Objects]\r\n");
  // KVXExcluded=0 in the fixture: rows shown.
  auto component = ComponentFactory::Create("OBPHome.Connect");
  // The cast gives null if the component does not implement ICmd, and the check below stops the
  // test before it is used.
  auto cmd = std::dynamic_pointer_cast<ICmd>(component);
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->Key(), "Home");
  auto *sdx = cmd->Form()->Frame()->findChild<QCheckBox *>("chkSDXAxis");
  ASSERT_TRUE(sdx);
  // isHidden tells whether the widget itself was hidden. isVisible would be false here in any
  // case, since the form is not on screen.
  EXPECT_FALSE(sdx->isHidden());
}

} // namespace

namespace {
TEST(HomeFormLoad, SerialDiluteRowsAreHiddenUnlessTheExclusionIsOff) {
  for (const auto &[setting, hidden] : {std::pair{"1", true}, std::pair{"0", false}}) {
    // Writes the file afresh in each round, because the replacement below needs to find
    // KVXExcluded=0 and the first round has turned it into 1.
    utiltest::WriteInstrument();
    QString ini = QString::fromLatin1(testsupport::ReadFile(testsupport::DataDir() + "/Pellion.ini"));
    ini.replace("KVXExcluded=0", QString("KVXExcluded=") + setting);
    testsupport::WriteFile(testsupport::DataDir() + "/Pellion.ini", ini.toLatin1());
    home::frmCmd form;
    form.Load();
    for (const char *name : {"chkSDXAxis", "chkSDYAxis", "lblField_4", "lblField_5"})
      EXPECT_EQ(form.Frame()->findChild<QWidget *>(name)->isHidden(), hidden) << setting << " " << name;
    // A row outside the serial dilute group stays shown with either setting.
    EXPECT_FALSE(form.Frame()->findChild<QWidget *>("chkZAxis")->isHidden());
  }
}
} // namespace
