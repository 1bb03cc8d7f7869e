// The syringe tool on a recording link: its shell, the pages, the buttons
// each action leaves enabled, the lists, the S moves and the save.

#include "sfixture.h"

#include "../addins/wizardonsim.h"

#include "addinshell.h"

#include <QGroupBox>
#include <QLabel>

#include <gtest/gtest.h>

using namespace stest;
using calibrates::EnableRow;
using calibration::TeachPage;

namespace {

// Asks isVisibleTo rather than isVisible, so a page counts as shown even while the form itself has
// not been put on the screen. The result of findChild is dereferenced at once, so the name must
// belong to an existing group box.
bool Shown(calibrates::frmAddIn &form, const char *page) {
  return form.Frame()->findChild<QGroupBox *>(page)->isVisibleTo(form.Frame());
}

TEST_F(SToolTest, ShellOfTheTool) {
  EXPECT_EQ(form->windowTitle(), "Calibrate Syringe Axis");
  EXPECT_EQ(Control<QLabel>("lblTitle")->text(), "Calibrate Syringe Axis");
  EXPECT_EQ(form->HelpContextID(), 9014);
  EXPECT_TRUE(form->ShowStatusBar());
  EXPECT_TRUE(form->ShowButtons());
  EXPECT_EQ(form->Page(), TeachPage::Initial);
  EXPECT_TRUE(Shown(*form, "fraInitial"));
  for (const char *page : {"fraWarning", "fraEject", "fraDoEject", "fraEjectDone", "fraMove", "fraTest"})
    EXPECT_FALSE(Shown(*form, page)) << page;
  // Enabled at load: 0, 1, 5, 7, 8, 10, 11, 14, 16; not 2, 3, 4, 6, 9, 12, 13.
  for (int index : {0, 1, 5, 7, 8, 10, 11, 14, 16})
    EXPECT_TRUE(form->Button(index)->isEnabled()) << index;
  for (int index : {2, 3, 4, 6, 9, 12, 13})
    EXPECT_FALSE(form->Button(index)->isEnabled()) << index;
  EXPECT_EQ(form->Button(15), nullptr);
  // Taking the driver away makes the form close the port. The next check reads the first entry of
  // the link's call record, so no other recorded call may come before it.
  form->setObjectParent(nullptr);
  EXPECT_EQ(Link().Calls.value(0), "PortOpen(False)");
}

// Runs without the SToolTest fixture: there is no ini file, host or link set up here, and the
// caption has to come from the connect object alone.
TEST(SToolShell, CaptionBeforeTheFormIsShown) {
  AddInConnect<calibrates::frmAddIn> connect;
  EXPECT_EQ(connect.Caption(), "Calibrate Syringe Axis");
}

// Even with item 3, the teach tool, already entered as installed, Continue leads to the warning
// page and sends nothing but REV. The two check boxes exclude each other, and ticking either one
// enables button 9.
TEST_F(SToolTest, ContinueAlwaysAsksAboutTheTeachTool) {
  SetIni("HeadType", "Installed", "3"); // the teach tool is already fitted
  form->cmdButton_Click(10);
  EXPECT_EQ(Link().Take(), QStringList({"REV"}));
  EXPECT_EQ(form->Page(), TeachPage::Warning);
  EXPECT_TRUE(Shown(*form, "fraWarning"));
  EXPECT_FALSE(form->Button(9)->isEnabled());
  Control<QCheckBox>("chkToolInstalled")->click();
  EXPECT_TRUE(form->Button(9)->isEnabled());
  Control<QCheckBox>("chkToolUninstalled")->click();
  EXPECT_FALSE(Control<QCheckBox>("chkToolInstalled")->isChecked());
  EXPECT_TRUE(form->Button(9)->isEnabled());
}

// Answering that the tool is installed writes the teach tool's item number, 3, as the head and 0
// as the tip, since the tool carries none. This is bookkeeping in the ini file and sends no line
// to the instrument.
TEST_F(SToolTest, InstalledShowsTheCalibrationPagesWithTheTeachTool) {
  OpenCalibrationPages();
  EXPECT_TRUE(Shown(*form, "fraMove"));
  EXPECT_TRUE(Shown(*form, "fraTest"));
  EXPECT_FALSE(Shown(*form, "fraWarning"));
  EXPECT_EQ(Value("HeadType", "Installed"), "3");
  EXPECT_EQ(Value("TipType", "Installed"), "0");
  EXPECT_TRUE(Link().Sent.isEmpty());
}

// Once Item3 is replaced, no teach tool is found among the heads, so neither Installed key is
// written: the head stays at 1 and the tip at 2. The missing entry does not hold the user back,
// and both calibration pages still open.
TEST_F(SToolTest, InstalledWithoutATeachToolLeavesTheFileAndStillShowsThePages) {
  SetIni("HeadType", "Item3", "\"Other Tool\",CALIBRATE,0,0,0,1,0,0,0,0,3100,0,1000,0,0,0,1_CH_LONG");
  SetIni("TipType", "Installed", "2");
  OpenCalibrationPages();
  EXPECT_EQ(Value("HeadType", "Installed"), "1");
  EXPECT_EQ(Value("TipType", "Installed"), "2");
  EXPECT_TRUE(Shown(*form, "fraMove"));
  EXPECT_TRUE(Shown(*form, "fraTest"));
}

TEST_F(SToolTest, TheEjectPagesNameTheStageOfTheDevice) {
  // The slider flag is the second field of the device's Item1 line. It decides which stage the
  // texts name: 0 gives position 2, 1 gives position 6.
  const struct {
    const char *slider;
    const char *stage;
  } cases[] = {{"0", "STAGE POSITION 2"}, {"1", "STAGE POSITION 6"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stage);
    SetIni("DeviceType", "Item1", QString("\"Test Device\",%1,\"XY\"").arg(c.slider));
    // A new form for each case starts again at the first page with the changed device line. It has
    // to be given its host and driver again, because the old form took its connections with it.
    form = std::make_unique<calibrates::frmAddIn>();
    form->setFormParent(&host);
    form->setObjectParent(driver);
    form->cmdButton_Click(10);
    Control<QCheckBox>("chkToolUninstalled")->click();
    form->Button(9)->click();
    ASSERT_EQ(form->Page(), TeachPage::Eject);
    const QString stage = c.stage;
    EXPECT_EQ(Control<QLabel>("lblContinue_0")->text(),
              "The pipette head that is currently installed in the pipette module will be ejected to " + stage + ".");
    EXPECT_EQ(Control<QLabel>("lblContinue_1")->text(),
              "Please confirm that " + stage + " is empty and click 'Continue' to eject the pipette head.");
    EXPECT_EQ(Control<QCheckBox>("chkStageEmpty")->text(), stage + " is empty");
    // Button 4 starts the ejection and stays disabled until the user has confirmed that the stage
    // is empty.
    EXPECT_FALSE(form->Button(4)->isEnabled());
    Control<QCheckBox>("chkStageEmpty")->click();
    EXPECT_TRUE(form->Button(4)->isEnabled());
    // Empties the record, so that the first line read after the click belongs to the ejection and
    // not to the earlier REV.
    Link().Take();
    form->Button(4)->click();
    EXPECT_EQ(Control<QLabel>("lblEjecting")->text(), "Ejecting the pipette head to " + stage + "...");
    EXPECT_EQ(form->Page(), TeachPage::EjectDone);
    EXPECT_EQ(Link().Take().value(0), "HOME ALL");
    // The host gets one more status entry after the action's text, so the text is looked for in
    // the last place but one.
    EXPECT_EQ(host.Status.value(host.Status.size() - 2), "Ejecting Pipette Head");
    // Going on from the finished ejection returns to the warning page with its box unticked. The
    // answer given before the ejection does not carry over, and button 9 waits for a new one.
    form->Button(11)->click();
    EXPECT_EQ(form->Page(), TeachPage::Warning);
    EXPECT_FALSE(Control<QCheckBox>("chkToolUninstalled")->isChecked());
    EXPECT_FALSE(form->Button(9)->isEnabled());
  }
}

TEST_F(SToolTest, TheStopOfTheEjectPageStopsLikeTheOtherStop) {
  for (int stop : {1, 16}) {
    SCOPED_TRACE(stop);
    // Cleared before each press, because the stop of the previous round would otherwise still be
    // set and the second button would pass without doing anything.
    Link().setAbort(false);
    form->cmdButton_Click(stop);
    EXPECT_TRUE(Link().Abort());
  }
  // An index the tool lacks only clears the stop.
  form->cmdButton_Click(15);
  // The loop above left the stop set by button 16, so a false value here shows that the press of
  // index 15 cleared it.
  EXPECT_FALSE(Link().Abort());
  EXPECT_TRUE(Link().Sent.isEmpty());
}

TEST_F(SToolTest, FillTypeListsFillsTheTestPage) {
  OpenCalibrationPages();
  // The teach tool came with no tip; the lists choose the installed items.
  SetIni("TipType", "Installed", "2");
  // The pages were filled when they opened, before the tip was changed, so the lists must be
  // filled again to pick up tip 2.
  form->FillTypeLists();
  // The items are the numbers of the ItemN keys, kept as each entry's data. They differ from the
  // list index: the second head in the list is Item5. The step list carries no such data, so toInt
  // gives 0 for both of its entries.
  const struct {
    const char *list;
    QStringList entries;
    QList<int> items;
    const char *chosen;
  } lists[] = {
      {"cboNestType", {"Head Nest 1/8 Channel", "Head Nest 12 Channel"}, {1, 2}, "Head Nest 12 Channel"},
      // The installed teach tool is no serial-dilute head: the first is chosen.
      {"cboHeadType", {"12 Channel Head 30 uL", "1 Channel Head 300 uL"}, {1, 5}, "12 Channel Head 30 uL"},
      {"cboPosition", {"Tip Rack Stage 1", "Tip Rack Stage 2"}, {2, 4}, "Tip Rack Stage 1"},
      {"cboTipRack", {"300 uL Tip Rack"}, {2}, "300 uL Tip Rack"},
      {"cboTipType", {"300 uL Tips", "30 uL Tips"}, {1, 2}, "30 uL Tips"},
      {"cboCollectStep", {"0.1 mm", "1 mm"}, {0, 0}, "0.1 mm"},
  };
  for (const auto &l : lists) {
    SCOPED_TRACE(l.list);
    QComboBox *list = List(l.list);
    QStringList entries;
    QList<int> items;
    for (int i = 0; i < list->count(); ++i) {
      entries << list->itemText(i);
      items << list->itemData(i).toInt();
    }
    EXPECT_EQ(entries, l.entries);
    EXPECT_EQ(items, l.items);
    EXPECT_EQ(list->currentText(), l.chosen);
  }
  // The first serial-dilute head's reference, 1000, with the teach tool's
  // 2.5 mm offset taken downwards.
  EXPECT_EQ(Box()->text(), "750");
  // Filling the lists sets their current entries and the S box from code. This must not count as
  // an edit by the user, or the host would find something to save on a page nobody has touched.
  EXPECT_FALSE(host.changed);
  EXPECT_FALSE(form->Homed());
  EXPECT_FALSE(form->PrerequisitesShown());
}

// Items 1 and 5 are the two serial-dilute heads of the fixture. With both turned into microtiter
// heads the head list is empty, there is no reference to work out a position from, and the text
// typed before the pages opened has to survive.
TEST_F(SToolTest, WithoutASerialDiluteHeadTheBoxKeepsItsText) {
  SetIni("HeadType", "Item1", "\"X\",MICROTITER,0,30,0,12");
  SetIni("HeadType", "Item5", "\"Y\",MICROTITER,0,30,0,1");
  Box()->setText("4321");
  OpenCalibrationPages();
  EXPECT_EQ(Box()->text(), "4321");
  EXPECT_EQ(List("cboHeadType")->count(), 0);
}

TEST_F(SToolTest, AnotherChoiceInAnyListAsksForHomingAgain) {
  OpenCalibrationPages();
  for (const char *name : {"cboNestType", "cboHeadType", "cboPosition", "cboTipRack", "cboTipType"}) {
    SCOPED_TRACE(name);
    // Homing comes first in every round, since the previous round's choice has just cleared it.
    // Adding an entry to a filled combo box leaves its current index alone, so it is the
    // setCurrentIndex below that drops the homing.
    form->cmdButton_Click(5);
    ASSERT_TRUE(form->Homed());
    QComboBox *list = List(name);
    list->addItem("another"); // a list of one entry has no other choice
    list->setCurrentIndex(list->count() - 1);
    EXPECT_FALSE(form->Homed());
    EXPECT_FALSE(form->AtRack());
    EXPECT_FALSE(form->PrerequisitesShown());
  }
}

TEST_F(SToolTest, EveryActionLeavesItsButtons) {
  OpenCalibrationPages();
  constexpr bool T = true, F = false;
  // The actions run one after another on the same form, so each row must hold whatever row came
  // before it. Eject Teach Tool, index 14, stands last because it leaves the calibration pages,
  // which the checks after the loop rely on.
  const struct {
    int index;
    EnableRow row;
  } actions[] = {
      {0, {T, T, T, F, F, F, F, T, T}},  {7, {T, T, T, F, F, F, F, T, T}}, {8, {T, T, T, F, F, F, F, T, T}},
      {6, {T, T, T, F, F, F, F, T, T}},  {5, {T, T, T, F, F, F, F, F, F}}, {13, {F, T, T, F, T, F, T, F, F}},
      {3, {F, T, T, F, F, T, F, F, F}},  {2, {F, T, T, F, T, F, T, F, F}}, {12, {F, T, T, T, F, F, F, F, F}},
      {14, {F, T, T, T, F, F, F, F, F}},
  };
  for (const auto &a : actions) {
    SCOPED_TRACE(a.index);
    form->cmdButton_Click(a.index);
    EXPECT_EQ(Enabled(), a.row);
  }
  // Eject Teach Tool leads back to the warning page.
  EXPECT_EQ(form->Page(), TeachPage::Warning);
  EXPECT_FALSE(Shown(*form, "fraMove"));
  EXPECT_FALSE(Shown(*form, "fraTest"));
  EXPECT_TRUE(Shown(*form, "fraWarning"));
}

TEST_F(SToolTest, StartGivesTheInstructionsAndMovesToTheCalibrationLocation) {
  OpenCalibrationPages();
  // A value unlike the expected one shows that Start does not move S to what the box holds: it
  // works out 750 again from the chosen head and overwrites the 123.
  Box()->setText("123");
  form->cmdButton_Click(0);
  ASSERT_EQ(Asked().size(), 1);
  EXPECT_EQ(Asked()[0].title, "Calibrate S Axis Reference Point");
  EXPECT_EQ(Asked()[0].prompt, "To determine the S Axis reference point, click the Up and Down buttons\r\n"
                               "to move the upper part of the teach tool until the lower edge\r\n"
                               "completely covers the silver indication ring beneath it.");
  EXPECT_EQ(Asked()[0].style, msgbox::OKOnly);
  // Homed first, once; no slider: no question about it.
  EXPECT_EQ(Link().Take(), QStringList({"HOME ALL", "MOVE SD_Y 150", "MOVE SD_X 1501", "MOVE Z -16000", "MOVE S 750"}));
  EXPECT_EQ(Box()->text(), "750");
  EXPECT_TRUE(form->Homed());
  EXPECT_EQ(host.Status, QStringList({"Home all", "Homing all axes", "", "Moving to calibration location", ""}));
  // The form is homed by now, so a second Start begins directly with the SD_Y move and sends no
  // HOME ALL.
  form->cmdButton_Click(0);
  EXPECT_EQ(Link().Take().value(0), "MOVE SD_Y 150");
}

TEST_F(SToolTest, TheCalibrationLocationWithTheSlider) {
  SetIni("DeviceType", "Item1", "\"Test Device\",1,\"XY\"");
  OpenCalibrationPages();
  for (const char *reply : {"SLIDER=CLOSED", "SLIDER=OPEN"}) {
    SCOPED_TRACE(reply);
    Link().Reply = reply;
    form->cmdButton_Click(0);
    // The slider is asked for its state on every press and X goes to 250 either way. The opening
    // move is added just for the reply CLOSED, as an open slider needs no command.
    QStringList expected = {"STATUS SLIDER", "MOVE X 250"};
    if (QString(reply).contains("CLOSED"))
      expected << "MOVE SLIDER_OPEN";
    expected << "MOVE SD_Y 150"
             << "MOVE SD_X 1501"
             << "MOVE Z -16000"
             << "MOVE S 750";
    QStringList sent = Link().Take();
    // The first press homes and the second does not. Dropping that line lets one expected list
    // serve both replies.
    sent.removeAll("HOME ALL");
    EXPECT_EQ(sent, expected);
  }
}

TEST_F(SToolTest, TheArrowsStepTheSAxis) {
  // Gives the S axis a step of 0.05 mm, so the 1 mm chosen below is 1 / 0.05 = 20 steps: button 7
  // goes from 1200 to 1180 and button 8 back to 1200. The box follows each move that succeeded and
  // is the start of the next.
  SetIni("Device_Type1_Cage2", "Axis4", "\"S\",0.05,20,4000,2500,-50,32000,30500,1,1,1,1,-1,1,0");
  OpenCalibrationPages();
  Box()->setText("1200");
  List("cboCollectStep")->setCurrentIndex(1); // 1 mm
  form->Button(7)->click();
  EXPECT_EQ(Link().Take(), QStringList({"MOVE S 1180"}));
  EXPECT_EQ(Box()->text(), "1180");
  EXPECT_EQ(host.Status.mid(host.Status.size() - 2), QStringList({"Moving S Axis", ""}));
  form->Button(8)->click();
  EXPECT_EQ(Link().Take(), QStringList({"MOVE S 1200"}));
  EXPECT_EQ(Box()->text(), "1200");
}

TEST_F(SToolTest, AnSMoveThatCannotOrDidNotHappenLeavesTheBox) {
  OpenCalibrationPages();
  List("cboCollectStep")->setCurrentIndex(1);
  // In the first two cases the move is turned down before anything is sent. At 31950 the 1 mm
  // step, 100 steps at the fixture's 0.01 mm, would pass the far limit, and text that is no number
  // ends in the same message. In the third case one line goes out and is refused, so the status
  // keeps the action's text instead of being emptied.
  const struct {
    const char *name;
    const char *box;
    bool refused;
    const char *status;
  } cases[] = {
      {"past the far limit", "31950", false, "Movement beyond maximum allowed for this axis"},
      {"not a number", "-", false, "Movement beyond maximum allowed for this axis"},
      {"refused by the instrument", "1000", true, "Moving S Axis"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Box()->setText(c.box);
    Link().Succeeds = !c.refused;
    form->Button(7)->click();
    EXPECT_EQ(Link().Take().size(), c.refused ? 1 : 0);
    EXPECT_EQ(Box()->text(), c.box);
    EXPECT_EQ(Status(), c.status);
  }
}

class SToolSaveTest : public SToolTest {
protected:
  void SetUp() override {
    SToolTest::SetUp();
    OpenCalibrationPages();
    // Has to follow the opening of the pages, which writes 750 into the box.
    Box()->setText("10000");
  }
  // The lines a complete upload sends, in order, for the two serial-dilute heads. The origin is
  // the box value with the teach tool's 250 steps put back: 10000 + 250 = 10250. The 12-channel
  // head's -400 is its 4 mm stroke at 0.01 mm a step, towards the blowing-out side. SAVE comes
  // last, after all values have been taken.
  QStringList Upload() {
    return {"SET_CALIBRATION TipEject_12Ch_30_S -400", "SET_CALIBRATION AspirateOrigin_12Ch_30_S 10250",
            "SET_CALIBRATION TipEject_1Ch_300_S -300", "SET_CALIBRATION AspirateOrigin_1Ch_300_S 10250",
            "SET_CALIBRATION SAVE"};
  }
};

TEST_F(SToolSaveTest, SaveVerifiesThenStoresAndSends) {
  host.changed = true;
  form->cmdButton_Click(6);
  ASSERT_EQ(Asked().size(), 2);
  EXPECT_EQ(Asked()[0].title, "Calibrate Syringe Axis");
  EXPECT_EQ(Asked()[0].prompt, "Please visually check the teach tool calibration position to ensure that\r\n"
                               "the lower edge of the upper part of the teach tool \r\n"
                               "completely covers the silver indication ring beneath it.\r\n\r\n"
                               "Is the calibration position correct?");
  EXPECT_EQ(Asked()[0].style, msgbox::YesNo);
  EXPECT_EQ(Asked()[1].title, "Save S Axis Positions");
  EXPECT_EQ(Asked()[1].prompt, "The current S Axis value will be saved and used as the initial \r\n"
                               "position for all 1, 8 and 12 channel pipetting heads.\r\n\r\n"
                               "This information will be stored on this computer and will\r\n"
                               "also be transferred into the Pellion's memory.\r\n\r\n"
                               "Click [OK] to save these values.");
  EXPECT_EQ(Asked()[1].style, msgbox::OKCancel + msgbox::Exclamation);
  // S is homed and sent to the box value for the visual check, ahead of the upload. These two
  // lines belong to the button's path; calling SaveSAxisPosition directly sends neither.
  EXPECT_EQ(Link().Take(), QStringList({"HOME S", "MOVE S 10000"}) + Upload());
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedS"), "1");
  // Field 12, counted from 0, is the head's reference in its item line. It must equal the origin
  // sent to the instrument, so that the file and the instrument's memory agree.
  EXPECT_EQ(Value("HeadType", "Item1").split(',').value(12), "10250");
  EXPECT_EQ(host.Status.mid(host.Status.size() - 3),
            QStringList({"Saving values...", "Updating the Pellion's memory...", ""}));
  EXPECT_FALSE(host.changed);
}

// The check position is taken up before the answer counts, so HOME S and the move are sent even
// for No. After that the file stays byte for byte the same, and the buttons are left as Start
// leaves them.
TEST_F(SToolSaveTest, SaveAnsweredNoGivesTheInstructionsAgain) {
  const QByteArray before = testsupport::ReadFile(IniPath());
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  form->cmdButton_Click(6);
  ASSERT_EQ(Asked().size(), 2);
  EXPECT_EQ(Asked()[1].title, "Calibrate S Axis Reference Point");
  EXPECT_EQ(Link().Take(), QStringList({"HOME S", "MOVE S 10000"}));
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
  constexpr bool T = true, F = false;
  EXPECT_EQ(Enabled(), EnableRow({T, T, T, F, F, F, F, T, T}));
}

TEST_F(SToolSaveTest, CancelAndUploadOff) {
  const QByteArray before = testsupport::ReadFile(IniPath());
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  // Called directly, the save skips the visual check and asks just the OK/Cancel question, which
  // is why a single queued answer is enough.
  form->SaveSAxisPosition();
  EXPECT_EQ(testsupport::ReadFile(IniPath()), before);
  EXPECT_TRUE(Link().Sent.isEmpty());
  EXPECT_TRUE(host.Status.isEmpty());

  SetIni("DeviceType", "UploadCalibrationData", "0");
  // Filling the lists again also resets the box to the position worked out from the head, so the
  // 10000 must be entered once more before the save.
  form->FillTypeLists();
  Box()->setText("10000");
  form->SaveSAxisPosition();
  EXPECT_TRUE(Link().Sent.isEmpty());
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedS"), "1");
  EXPECT_EQ(Value("HeadType", "Item1").split(',').value(12), "10250");
  EXPECT_EQ(Status(), "");
}

TEST_F(SToolSaveTest, AnUploadThatStopsIsNotCompleted) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "Stop" : "refused line");
    // Set again in each round: a completed save would clear the mark, and the check at the end is
    // that a broken-off upload leaves it set.
    host.changed = true;
    // The hook runs while the 12-channel origin is being sent. A refusal ends the upload at that
    // very line. A Stop pressed there still lets that line through, and the next one,
    // TipEject_1Ch_300_S, is the first that is not sent.
    Link().BeforeSend = [this, stop](const QString &line) {
      if (line.startsWith("SET_CALIBRATION AspirateOrigin_12Ch")) {
        if (stop)
          form->cmdButton_Click(16);
        else
          Link().Succeeds = false;
      }
    };
    form->SaveSAxisPosition();
    // The hook and the link's answer outlast the save, so both are put back before the next round.
    Link().BeforeSend = nullptr;
    Link().Succeeds = true;
    EXPECT_FALSE(Link().Take().contains("SET_CALIBRATION SAVE"));
    // The status names where the upload stopped: the refused line, or the
    // first one the Stop passed over.
    EXPECT_TRUE(Status().startsWith("Upload to Pellion not completed: SET_CALIBRATION ")) << Status().toStdString();
    EXPECT_EQ(Status().contains("AspirateOrigin_12Ch"), !stop) << Status().toStdString();
    EXPECT_EQ(Status().contains(" was not sent "), stop) << Status().toStdString();
    EXPECT_TRUE(host.changed);
    EXPECT_EQ(Value("DeviceType", "AxisCalibratedS"), "1"); // the values stay written
  }
}

// The host's OK saves what is not saved yet: after a completed save it only
// closes; a jog of S after it or an upload that stopped leave something to
// save, and OK asks again.
TEST_F(SToolSaveTest, OKAfterACompletedSaveDoesNotAskAgain) {
  // The shared check gets the complete save, the title of the question that OK may ask, and the
  // named actions that each leave something unsaved.
  calibrationfixture::ExpectOKSavesOnlyWhatIsUnsaved(
      *form, host, Link(), [this] { form->cmdButton_Click(6); }, "Save S Axis Positions",
      {{"a jog", [this] { form->Button(7)->click(); }}, {"an upload that stopped", [this] {
                                                           // Refuses the 12-channel origin line during a press
                                                           // of Save, so the values are written to the file
                                                           // while the upload stays incomplete.
                                                           calibrationfixture::WithRefusedLine(
                                                               Link(), "SET_CALIBRATION AspirateOrigin_12Ch",
                                                               [this] { form->cmdButton_Click(6); });
                                                         }}});
}

// The tool teaches with the teach tool of the 1/8/12 channel module: with
// the 96/384 module fitted, Continue says which module to fit and with which
// tool, nothing moves and the first page stays.
TEST_F(SToolTest, OnAMicrotiterModuleContinueNamesTheModuleToFit) {
  // Module 1 of the ini file is the 96/384 channel one, as the expected message names it.
  SetIni("CageType", "Installed", "1");
  form->cmdButton_Click(10);
  EXPECT_EQ(form->Page(), TeachPage::Initial);
  ASSERT_EQ(Asked().size(), 1);
  EXPECT_EQ(Asked()[0].title, "Incorrect Pipetting Module Installed");
  EXPECT_EQ(Asked()[0].prompt.toStdString(),
            "Please install the 1/8/12 Channel Pipetting Module\r\n\r\nThe installed module is the 96/384 Channel "
            "Pipetting Module. Fit the module with \"Change Pipetting Module\" in the Add-Ins menu, then try again.");
  // The mask keeps the low byte, which holds the button set and the icon, so further style flags
  // above it do not matter here.
  EXPECT_EQ(Asked()[0].style & 0xFF, msgbox::OKOnly + msgbox::Information);
  EXPECT_TRUE(Shown(*form, "fraInitial"));
  EXPECT_FALSE(Shown(*form, "fraWarning"));
  // Refused before the page loaded anything: the test page's lists are empty.
  EXPECT_EQ(List("cboHeadType")->count(), 0);
  // Only the question of the version went out, and the installed head is
  // as it was.
  EXPECT_EQ(Link().Take(), QStringList({"REV"}));
  EXPECT_EQ(Value("HeadType", "Installed"), "1");
}

TEST_F(SToolSaveTest, NothingMovesWhileARunExecutes) {
  addintest::BusyHost running;
  form->setFormParent(&running);
  // On an idle host each of these buttons sends lines, the Save button included with its homing of
  // S. With a run executing, not one may reach the link.
  for (int index : {0, 5, 6, 7, 8, 2, 3, 12, 13, 14})
    form->cmdButton_Click(index);
  EXPECT_TRUE(Link().Sent.isEmpty());
  // The host's own save stores the values but sends nothing.
  form->SaveSAxisPosition();
  EXPECT_TRUE(Link().Sent.isEmpty());
  EXPECT_EQ(Value("DeviceType", "AxisCalibratedS"), "1");
  // The values are in the file, but the status must say that the instrument does not have them yet
  // and why.
  EXPECT_EQ(running.Status.last(), "Upload to Pellion not completed: a run is executing");
}

} // namespace
