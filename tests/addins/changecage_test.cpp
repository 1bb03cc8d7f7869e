// The pipetting module change wizard on the real driver and pellion-sim: the
// lines of every click (recorded in front of the link), the message, its
// colour, the Start/Next caption and the status panel after each click.
// The operator's part (unplugging, the release bar, the swap, plugging in)
// is played by scenario rules on the wizard's own lines.

#include "wizardonsim.h"

#include "changecage/frmaddin.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace addintest;
using changecage::frmAddIn;

namespace {

// The tests compare message texts character for character, so the line breaks and the trailing
// blanks here count as part of the expected value.
const QString kReady = "Click the 'Start' button to begin the Pipettng Module change process. You can stop the "
                       "process at any time by clicking the 'Stop' button.    ";
const QString kAborted =
    "Pipetting Module change aborted.\r\n\r\nClick the 'Start' button to restart the change process.";
const QString kUnplug96 = "Disconnect the pipetting module cable which can be found at the BACK RIGHT of the "
                          "currently installed module. Click the 'Next' button when you have done this.";
const QString kUnplugSD = "Disconnect the pipetting module cable which can be found at the BACK LEFT of the "
                          "currently installed module. Click the 'Next' button when you have done this.";
const QString kBarDown =
    "You MUST now move the pipetting module release bar DOWN. Click the 'Next' button to when you have done this.";
const QString kSwap = "Remove the current pipetting module and replace it with another one. Click the 'Next' "
                      "button when you have done this.";
const QString kBarUp =
    "You MUST now move the pipetting module release bar UP. Click the 'Next' button to when you have done this.";
const QString kRefuseBoth = "Please use the Change Pipette Head and Tips Add-In \r\nto remove the pipette head\r\n and "
                            "the Fenrix tip magazine\r\nbefore you continue";
const QString kRefuseMagazine =
    "Please use the Change Pipette Head and Tips Add-In \r\nto remove the Fenrix tip magazine\r\nbefore you continue";
const QString kRefuseTag = "Please remove the pipette head before you continue";

// A line as the wizard sends it: after the motion system's state.
QStringList Sent(const QString &line) { return {"STATUS MOTION", line}; }
// Puts a motion query before each line separately, not once before the batch: REV and STATUS
// PIPETTE become STATUS MOTION, REV, STATUS MOTION, STATUS PIPETTE.
QStringList Sent(const QStringList &lines) {
  QStringList all;
  for (const QString &line : lines)
    all << Sent(line);
  return all;
}
// The door and cover check that begins every step.
const QStringList kDoorCheck = Sent(QStringList{"STATUS DOOR", "STATUS SHIELD"});
// Gives the full expected recording of one step that got past the door check. Step({"MOVE Z
// 4200"}) is six lines: STATUS DOOR, STATUS SHIELD and the move, each with its own STATUS MOTION
// in front.
QStringList Step(const QStringList &lines) { return kDoorCheck + Sent(lines); }

// The head and tip sensors of a 96/384 module on, the RFID switch as shipped (on).
class ChangeCageTest : public WizardOnSimTest<frmAddIn> {
protected:
  // Runs before every test, and some tests also call it themselves to start over with another
  // instrument. It therefore has to bring the settings back to the same starting point however
  // often it is called.
  void SetUp() override {
    UseShippedSettings();
    Set("DeviceType", "SensorEnableTipsInstalled", "1");
  }
  QFrame *Initial() { return Control<QFrame>(form.get(), "fraInitial"); }
  QPushButton *ContinueButton() { return Control<QPushButton>(form.get(), "cmdButton_8"); }
  // Ticks the box and presses Continue; the lines it sent.
  QStringList Continue() {
    // The box has to be ticked first, because the button is disabled until then and Qt ignores
    // click() on a disabled button. On a repeated call the box is already ticked and only the
    // click matters.
    Control<QCheckBox>(form.get(), "chkToolInstalled")->setChecked(true);
    ContinueButton()->click();
    return recorder->link->Take();
  }
  // Where the operator has done each part at once.
  static constexpr const char *kWilling = "set pipette OPEN\n"
                                          "set magazine OPEN\n"
                                          "on \"HOME ALL\" #1 set module_96_384 OPEN\n"
                                          "on \"MOVE Z 4200\" #1 set cage DOWN\n"
                                          "on \"MOVE Z 4200\" #2 set cage UP\n";
  // The step is the one the next click will run, not the one just done: after the first successful
  // click it is 2. A request repeated in red keeps its step, and an abort or a finished change
  // goes back to 1.
  void ExpectMessage(const QString &text, bool red, qint16 step) {
    EXPECT_EQ(form->MessageText(), text);
    EXPECT_EQ(form->MessageRed(), red);
    EXPECT_EQ(form->WizardStep(), step);
  }
};

TEST(ChangeCageMessages, TheCableRequestsNameBothPositionsUnlessExcluded) {
  EXPECT_EQ(changecage::PlugMessage(true), "Connect the pipetting module cable which can be found at the BACK RIGHT "
                                           "(96/384 pipetting module) of the module. Click the 'Next' button when "
                                           "you have done this.");
  EXPECT_EQ(changecage::PlugMessage(false),
            "Connect the pipetting module cable which can be found at the BACK RIGHT (96/384 pipetting module) or "
            "BACK LEFT (1/8/12 channel pipetting module) of the module. Click the 'Next' button when you have done "
            "this.");
  EXPECT_EQ(changecage::PlugAgainMessage(true),
            "Connect the pipetting module cable which can be found at the BACK LEFT (1/8/12 channel pipetting "
            "module) of the currently installed module. Click the 'Next' button when you have done this.");
  EXPECT_EQ(changecage::PlugAgainMessage(false),
            "Connect the pipetting module cable which can be found at the BACK LEFT (1/8/12 channel pipetting "
            "module) or BACK RIGHT (96/384 pipetting module) of the currently installed module. Click the 'Next' "
            "button when you have done this.");
  // The first flag stands for the pipette head, the second for the tip magazine. With neither set
  // the text is empty, which the precondition table below uses to mean that no dialog appears.
  EXPECT_EQ(changecage::RefusalText(true, true), kRefuseBoth);
  EXPECT_EQ(changecage::RefusalText(false, true), kRefuseMagazine);
  EXPECT_EQ(changecage::RefusalText(true, false),
            "Please use the Change Pipette Head and Tips Add-In \r\nto remove the pipette head\r\nbefore you continue");
  EXPECT_EQ(changecage::RefusalText(false, false), "");
}

TEST_F(ChangeCageTest, ThePreconditionsPanelLiesOverThePageUntilConfirmed) {
  // With a null scenario no instrument answers, so everything checked here comes from the form and
  // the settings alone.
  Open(nullptr);
  EXPECT_EQ(form->windowTitle(), "Change Pipetting Module");
  EXPECT_EQ(form->HelpContextID(), 3102);
  EXPECT_FALSE(form->ShowButtons());
  EXPECT_EQ(Control<QLabel>(form.get(), "lblTitle")->text(), "Change Pipetting Module");
  auto *box = Control<QCheckBox>(form.get(), "chkToolInstalled");
  // "&&" is how a caption shows one "&".
  EXPECT_EQ(box->text(), "Pipette Head && Tips are NOT installed, all stage locations are empty");
  EXPECT_EQ(Control<QLabel>(form.get(), "Label6")->text(), "4. Ensure all stage locations are EMPTY");
  // The name comes from the configured list through the installed entry, which is 1 in the shipped
  // settings. The instrument has not been asked at this point.
  EXPECT_EQ(Control<QLineEdit>(form.get(), "txtCurrentType")->text(), "96/384 Channel Pipetting Module");
  EXPECT_EQ(form->MessageText(), kReady);
  EXPECT_FALSE(Initial()->isHidden());
  EXPECT_FALSE(ContinueButton()->isEnabled());
  box->setChecked(true);
  EXPECT_TRUE(ContinueButton()->isEnabled());
  box->setChecked(false);
  EXPECT_FALSE(ContinueButton()->isEnabled());
}

TEST_F(ChangeCageTest, ASilentInstrumentLeavesThePanelAndSaysConnectionError) {
  Open(nullptr);
  // The motion query goes out first and gets no answer, so the REV that would follow it is not
  // sent.
  EXPECT_EQ(Continue(), QStringList({"STATUS MOTION"}));
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
  EXPECT_EQ(Status(), "Connection error");
  EXPECT_FALSE(Initial()->isHidden());
  // Closing is blocked when the click starts and released when it ends. The release has to happen
  // on the failure path too, or the window would stay locked after a connection error.
  EXPECT_EQ(host.DisableClose, QList<bool>({true, false}));
}

// Runs the Continue click against a table of instruments. With the default module the head and
// magazine sensors are queried; with mech SD the RFID tag is read instead, and a model name in it
// counts as a fitted head.
TEST_F(ChangeCageTest, ThePreconditionsAreAskedOfTheInstrument) {
  const QStringList microtiter = Sent(QStringList{"REV", "STATUS PIPETTE", "STATUS MAGAZINE"});
  const QStringList tagRead = Sent(QStringList{"REV", "RFID READ_PERSISTENT"});
  // A SYNTAX_ERROR answer causes one more read, so REV and two reads are expected, each after its
  // motion query. The failed read and the empty tag below do not cause a second read.
  const QStringList tagReadTwice = tagRead + Sent("RFID READ_PERSISTENT");
  const struct {
    const char *what;
    const char *scenario;
    QStringList lines;
    QString refusal; // empty: the check passes
  } cases[] = {
      {"head and magazine", "", microtiter, kRefuseBoth},
      {"magazine only", "set pipette OPEN\n", microtiter, kRefuseMagazine},
      {"neither", "set pipette OPEN\nset magazine OPEN\n", microtiter, ""},
      {"a tag after the first read's =", "set mech SD\non \"RFID READ_PERSISTENT\" reply MODEL=SD8\n", tagRead,
       kRefuseTag},
      {"a five-field tag read again",
       "set mech SD\nset rfid_model SD8\non \"RFID READ_PERSISTENT\" #1 reply SYNTAX_ERROR\n", tagReadTwice,
       kRefuseTag},
      {"a second read that is no record",
       "set mech SD\non \"RFID READ_PERSISTENT\" #1 reply SYNTAX_ERROR\non \"RFID READ_PERSISTENT\" #2 reply A,B\n",
       tagReadTwice, ""},
      {"a failed read", "set mech SD\nset rfid_model \"\"\n", tagRead, ""},
      {"an empty tag", "set mech SD\non \"RFID READ_PERSISTENT\" reply MODEL=\n", tagRead, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // GoogleTest has already run SetUp once before the body and runs TearDown once more after it,
    // so both must stand being called twice in a row.
    SetUp();
    // The recorded dialogs and the host's status texts are carried over between cases, so they are
    // emptied here for the counts below to belong to this case only.
    testsupport::Dialogs().Clear();
    host.Status.clear();
    Open(c.scenario);
    EXPECT_EQ(Continue(), c.lines);
    const auto &asked = testsupport::Dialogs().Questions();
    if (c.refusal.isEmpty()) {
      EXPECT_TRUE(asked.isEmpty());
      EXPECT_TRUE(Initial()->isHidden());
    } else {
      // ASSERT rather than EXPECT, because the next lines index the first question and must not
      // run on an empty list.
      ASSERT_EQ(asked.size(), 1);
      EXPECT_EQ(asked[0].title, "Unable to continue");
      EXPECT_EQ(asked[0].prompt, c.refusal);
      EXPECT_EQ(msgbox::Icon(asked[0].style), msgbox::Exclamation);
      EXPECT_FALSE(Initial()->isHidden());
    }
    // The progress text is shown and then cleared whether the check passes or refuses.
    EXPECT_EQ(host.Status, QStringList({"Retrieving configuration settings from Pellion", ""}));
    TearDown();
  }
}

TEST_F(ChangeCageTest, AFullChangeFromA96384ModuleToASerialDiluteOne) {
  // The rules fire on the wizard's own moves. HOME ALL opens the 96/384 contact for the cable
  // check of click 2, the first MOVE Z 4200 lowers the bar for click 3 and the second raises it
  // for click 5. MOVE Z 3800 changes the reported module, and MOVE Z 0 closes the serial-dilute
  // contact that click 6 looks for.
  Open((std::string(kWilling) + "on \"MOVE Z 3800\" #1 set mech SD\n"        // the operator swaps the module
                                "on \"MOVE Z 0\" #1 set module_sd CLOSED\n") // and plugs in its cable
           .c_str());
  EXPECT_EQ(Continue(), Sent(QStringList{"REV", "STATUS PIPETTE", "STATUS MAGAZINE"}));
  EXPECT_TRUE(Initial()->isHidden());
  EXPECT_EQ(Status(), "");
  // Whatever was recorded before, the new module comes without head and tips.
  Set("HeadType", "Installed", "1");
  Set("TipType", "Installed", "1");

  // The STATUS_MECH answer decides which cable the operator is asked to unplug, so it has to come
  // before the message.
  EXPECT_EQ(Click(), Step({"HOME ALL", "STATUS_MECH"}));
  ExpectMessage(kUnplug96, false, 2);
  EXPECT_EQ(Caption(), "Next");
  EXPECT_TRUE(form->StartButton()->isEnabled());

  // Both cable contacts are queried before anything else is sent. Only when neither reports a
  // cable do RFID OFF and the moves follow; otherwise the click ends after the two queries, as the
  // red-message test shows.
  EXPECT_EQ(Click(), Step({"STATUS 96_384", "STATUS SD", "RFID OFF", "MOVE SLIDER_OPEN", "MOVE Z 4200"}));
  ExpectMessage(kBarDown, false, 3);
  // The bar position is checked before Z moves on to 3800. While the bar is still up, STATUS CAGE
  // is the last line of the click.
  EXPECT_EQ(Click(), Step({"STATUS CAGE", "MOVE Z 3800"}));
  ExpectMessage(kSwap, false, 4);
  // Apart from the door check this click only moves: the instrument is not asked whether the swap
  // took place.
  EXPECT_EQ(Click(), Step({"MOVE Z 4200"}));
  ExpectMessage(kBarUp, false, 5);
  EXPECT_EQ(Click(), Step({"STATUS CAGE", "MOVE Z 0", "MOVE SLIDER_CLOSED"}));
  ExpectMessage(changecage::PlugMessage(true), false, 6); // the shipped exclusion switch is set
  // The old entry stays recorded through the swap. The settings change only in the last step, once
  // a connected cable shows which module is there.
  EXPECT_EQ(Value("CageType", "Installed"), "1");

  // The closed contact identifies the new module. RFID, switched off in step 2, is switched on
  // again before the final homing.
  EXPECT_EQ(Click(), Step({"STATUS 96_384", "STATUS SD", "RFID ON", "HOME ALL"}));
  ExpectMessage("Pipettor Module change complete, new module is '1/8/12 Channel Pipetting Module'", false, 1);
  EXPECT_EQ(Caption(), "Start");
  EXPECT_TRUE(form->StartButton()->isEnabled());
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(Value("CageType", "Installed"), "2");
  // Both values were set to 1 after the preconditions passed, so the zeros here must have been
  // written by the wizard.
  EXPECT_EQ(Value("HeadType", "Installed"), "0");
  EXPECT_EQ(Value("TipType", "Installed"), "0");
  EXPECT_EQ(Control<QLineEdit>(form.get(), "txtCurrentType")->text(), "1/8/12 Channel Pipetting Module");
  EXPECT_EQ(form->InstalledCage().Kind, "SERIALDILUTE");
  QList<bool> guard;
  // Seven button presses are counted: Continue and the six Start/Next clicks. Each one blocks
  // closing and releases it again, which gives fourteen entries.
  for (int click = 0; click < 7; ++click)
    guard << true << false;
  EXPECT_EQ(host.DisableClose, guard);
}

TEST_F(ChangeCageTest, StepOneDependsOnTheModuleTheInstrumentReports) {
  // No module: nothing to unplug, the cable check follows in the same click.
  Open("set mech \"NO HEAD\"\nset pipette OPEN\nset magazine OPEN\n");
  Continue();
  // Two complete steps in one click, so the door and cover are queried a second time before the
  // cable check. The wizard lands on step 3 without stopping at 2.
  EXPECT_EQ(Click(), Step({"HOME ALL", "STATUS_MECH"}) +
                         Step({"STATUS 96_384", "STATUS SD", "RFID OFF", "MOVE SLIDER_OPEN", "MOVE Z 4200"}));
  ExpectMessage(kBarDown, false, 3);
  // Ends this instrument before the next one is set up; the last section leaves its TearDown to
  // GoogleTest.
  TearDown();

  // A serial-dilute module is moved out of the way and unplugged at the back left.
  SetUp();
  // The empty model makes the tag read fail, which the precondition check accepts. A readable
  // model name would be refused and the panel would stay over the page.
  Open("set mech SD\nset rfid_model \"\"\n");
  Continue();
  // The extra SD_Y move belongs to this module kind only; the other answers tried in this test end
  // with STATUS_MECH.
  EXPECT_EQ(Click(), Step({"HOME ALL", "STATUS_MECH", "MOVE SD_Y -400"}));
  ExpectMessage(kUnplugSD, false, 2);
  // Its cable is still in.
  EXPECT_EQ(Click(), Step({"STATUS 96_384", "STATUS SD"}));
  ExpectMessage("The pipetting module cable is still connected. " + kUnplugSD, true, 2);
  TearDown();

  // Any other answer asks nothing new; the cable check comes next.
  SetUp();
  Open("set mech ODD\nset pipette OPEN\nset magazine OPEN\n");
  Continue();
  EXPECT_EQ(Click(), Step({"HOME ALL", "STATUS_MECH"}));
  // The progress text of the homing stays in place because no request replaces it, yet the step
  // still advances to 2.
  ExpectMessage("Homing all axes", false, 2);
}

TEST_F(ChangeCageTest, WithoutSliderTheSliderIsLeftAlone) {
  Open((std::string(kWilling) + "set stage Y3\n").c_str());
  Continue();
  Click();
  // Compared with the full change, both RFID OFF and MOVE SLIDER_OPEN drop out here, while the
  // cable check and the Z move stay.
  EXPECT_EQ(Click(), Step({"STATUS 96_384", "STATUS SD", "MOVE Z 4200"}));
  Click();
  Click();
  // Clicks 3 and 4 above were the bar check and the swap. This is step 5, which ends after the Z
  // move because no slider has to be closed.
  EXPECT_EQ(Click(), Step({"STATUS CAGE", "MOVE Z 0"}));
  ExpectMessage(changecage::PlugMessage(true), false, 6);
}

// The scenario counts queries over the whole test, so an added or removed click shifts which rule
// fires. STATUS 96_384 is asked in clicks 2, 3, 9 and 10, and STATUS CAGE in clicks 4, 5, 7 and 8.
// The first query of each pair finds the work undone and the second finds it done.
TEST_F(ChangeCageTest, WhatTheOperatorHasNotDoneIsAskedAgainInRed) {
  // With the exclusion switched off, the plug-in requests name both cable positions, unlike in the
  // full change with the shipped setting.
  Set("Modules", "KVXExcluded", "0");
  Open("set pipette OPEN\nset magazine OPEN\n"
       "on \"STATUS 96_384\" #2 set module_96_384 OPEN\n" // unplugged at the second request
       "on \"STATUS CAGE\" #2 set cage DOWN\n"            // the bar down at the second
       "on \"STATUS CAGE\" #4 set cage UP\n"              // and up at the second
       "on \"STATUS 96_384\" #4 set module_96_384 CLOSED\n");
  Continue();
  Click();
  // The first cable query still finds the contact closed, so neither RFID OFF nor a move is sent
  // and the step stays at 2.
  EXPECT_EQ(Click(), Step({"STATUS 96_384", "STATUS SD"}));
  // What the check still found comes first.
  ExpectMessage("The pipetting module cable is still connected. " + kUnplug96, true, 2);
  EXPECT_TRUE(form->StartButton()->isEnabled());
  EXPECT_EQ(Caption(), "Next");
  Click();
  EXPECT_EQ(Click(), Step({"STATUS CAGE"}));
  ExpectMessage("The release bar is still UP. " + kBarDown, true, 3);
  // The second bar query finds it down and moves on to the swap; the next click confirms the swap.
  // The third query, below, then finds the bar still down where it should now be up.
  Click();
  Click();
  EXPECT_EQ(Click(), Step({"STATUS CAGE"}));
  ExpectMessage("The release bar is still DOWN. " + kBarUp, true, 5);
  Click();
  ExpectMessage(changecage::PlugMessage(false), false, 6);
  // The third query of the 96/384 contact, open since the second one. No cable on either contact
  // means the new module is unknown, so step 6 is repeated.
  EXPECT_EQ(Click(), Step({"STATUS 96_384", "STATUS SD"}));
  ExpectMessage("No pipetting module cable is connected. " + changecage::PlugAgainMessage(false), true, 6);
  // A 96/384 module again: the first entry of its kind.
  Set("CageType", "Installed", "2");
  Click();
  ExpectMessage("Pipettor Module change complete, new module is '96/384 Channel Pipetting Module'", false, 1);
  // The entry was set to 2 just before the click, so a 1 here proves that the wizard wrote it and
  // did not merely leave the shipped value.
  EXPECT_EQ(Value("CageType", "Installed"), "1");
}

TEST_F(ChangeCageTest, AKindThatIsNotConfiguredIsNotRecorded) {
  // An empty item ends the list, so the serial-dilute entry placed at Item3 is not found although
  // its kind matches.
  Set("CageType", "Item2", ""); // the list ends before the serial-dilute entry
  Set("CageType", "Item3", "\"Spare SD Module\",SERIALDILUTE,1,0,0,1500,0,2100,2300,50,-2800");
  Open(
      (std::string(kWilling) + "on \"MOVE Z 3800\" #1 set mech SD\non \"MOVE Z 0\" #1 set module_sd CLOSED\n").c_str());
  Continue();
  // Five clicks lead to step 6, where the connected serial-dilute cable is identified.
  for (int click = 0; click < 5; ++click)
    Click();
  // A cable is found but no configured entry matches its kind, so the click ends before RFID ON
  // and HOME ALL and the recorded module stays as it was.
  EXPECT_EQ(Click(), Step({"STATUS 96_384", "STATUS SD"}));
  ExpectMessage("No pipetting module of type SERIALDILUTE is configured.", true, 6);
  EXPECT_TRUE(form->StartButton()->isEnabled());
  EXPECT_EQ(Value("CageType", "Installed"), "1");
  EXPECT_EQ(Control<QLineEdit>(form.get(), "txtCurrentType")->text(), "96/384 Channel Pipetting Module");
}

TEST_F(ChangeCageTest, AnOpenDoorOrCoverIsReportedBeforeTheStep) {
  const QString ensure = "\r\n\r\nPLEASE ENSURE THAT THE DOOR AND SAFETY COVER ARE CLOSED.\r\n\r\nClick [OK] to "
                         "continue, click [Cancel] to abort.";
  const struct {
    const char *scenario;
    int answer;
    QString problem;
  } cases[] = {
      {"set door OPEN\non \"STATUS DOOR\" #2 set door CLOSED\n", msgbox::OK, "Error: Door is open"},
      {"set door OPEN\n", msgbox::Cancel, "Error: Door is open"},
      {"set shield OPEN\n", msgbox::Cancel, "Error: Safety cover is open"},
      {"set door OPEN\nset shield OPEN\n", msgbox::Cancel, "Error: Safety cover and door are open"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.scenario);
    SetUp();
    // The precondition check does not query the door or the cover, so Continue succeeds even with
    // one of them open. The first Start click is where it shows.
    Open((std::string("set pipette OPEN\nset magazine OPEN\n") + c.scenario).c_str());
    Continue();
    testsupport::Dialogs().Clear();
    // The answer must be queued before the click, since the dialog is opened and answered while
    // the click is still being handled.
    testsupport::Dialogs().QueueMsgBoxResult(c.answer);
    const QStringList lines = Click();
    const auto &asked = testsupport::Dialogs().Questions();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].prompt, c.problem + ensure);
    EXPECT_EQ(asked[0].title, "Pellion Error");
    EXPECT_EQ(msgbox::Buttons(asked[0].style), msgbox::OKCancel);
    if (c.answer == msgbox::OK) {
      // Asked again and found closed: the step runs.
      EXPECT_EQ(lines, kDoorCheck + Step({"HOME ALL", "STATUS_MECH"}));
      ExpectMessage(kUnplug96, false, 2);
    } else {
      // Both queries go out even when the door is already known to be open, which is how one
      // prompt can name both. After Cancel no line of the step itself follows.
      EXPECT_EQ(lines, kDoorCheck);
      ExpectMessage(kAborted, false, 1);
      EXPECT_EQ(Caption(), "Start");
      EXPECT_TRUE(form->StartButton()->isEnabled());
    }
    TearDown();
  }
}

// In this scenario the second MOVE Z 4200 is the repeat of the paused one, not the later move of
// step 4. The bar therefore goes down on the repeat, and the check of the next click passes.
TEST_F(ChangeCageTest, AMovePausedByTheDoorIsSentAgainAndARefusedMoveAborts) {
  Open("set pipette OPEN\nset magazine OPEN\nset module_96_384 OPEN\n"
       "on \"MOVE Z 4200\" #1 pause door\n"
       "on \"MOVE Z 4200\" #2 set cage DOWN\n"
       "on \"MOVE Z 3800\" ignored\n");
  Continue();
  Click();
  testsupport::Dialogs().Clear();
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  // After OK only the interrupted move is sent again, with its motion query. The cable check, RFID
  // OFF and the slider move are not repeated, and neither are the door and cover queries.
  EXPECT_EQ(Click(),
            Step({"STATUS 96_384", "STATUS SD", "RFID OFF", "MOVE SLIDER_OPEN", "MOVE Z 4200"}) + Sent("MOVE Z 4200"));
  ExpectMessage(kBarDown, false, 3);
  // The first 19 characters are exactly "Error: Door is open"; the rest of the prompt is not
  // compared. value(0) gives an empty string if there was no prompt, so the check fails without
  // reading past the list.
  EXPECT_EQ(testsupport::Prompts().value(0).left(19), "Error: Door is open");

  EXPECT_EQ(Click(), Step({"STATUS CAGE", "MOVE Z 3800"}));
  // The ignored move sets the abort flag on the link and returns the wizard to step 1, with the
  // same message as a cancelled door prompt.
  EXPECT_TRUE(recorder->link->Abort());
  ExpectMessage(kAborted, false, 1);
  EXPECT_EQ(Caption(), "Start");
}

TEST_F(ChangeCageTest, StopBetweenStepsStartsTheChangeAgain) {
  Open(kWilling);
  Continue();
  Click();
  Click();
  // Two clicks have brought the wizard to step 3, and no step is running when Stop is pressed.
  form->StopButton()->click();
  EXPECT_TRUE(recorder->link->Abort());
  EXPECT_EQ(Status(), "Aborted");
  ExpectMessage(kAborted, false, 1);
  EXPECT_EQ(Caption(), "Start");
  // The abort left on the link does not hold back the next Start: the change begins again with
  // homing and the module query instead of resuming at step 3.
  EXPECT_EQ(Click(), Step({"HOME ALL", "STATUS_MECH"}));
  ExpectMessage(kUnplug96, false, 2);
}

TEST_F(ChangeCageTest, DuringARunNothingIsSent) {
  Open("set pipette OPEN\nset magazine OPEN\n");
  Continue();
  BusyHost busy;
  // The busy host is put in only after the preconditions have passed, so the refusal below comes
  // from the run and not from the panel.
  form->setFormParent(&busy);
  // Not even the motion query goes out, so the run check comes before any traffic on the link.
  EXPECT_EQ(Click(), QStringList());
  EXPECT_EQ(Continue(), QStringList());
  // One prompt for the Start click and one for Continue: both buttons make the check.
  EXPECT_EQ(testsupport::Prompts().filter("This tool cannot be used while a run is executing.").size(), 2);
  EXPECT_EQ(form->WizardStep(), 1);
}

} // namespace

namespace {

// pellion-sim playing the operator, from its default instrument (a 96/384
// module with a head and a tip magazine): the operator takes them off for
// the preconditions, and each change is walked to its end, twice in a row.
TEST_F(ChangeCageTest, OnTheSimulatorPlayingTheOperatorTheChangeIsWalkedToTheEndTwice) {
  // The operator's part comes from this simulator argument here, not from scenario rules tied to
  // the wizard's lines.
  sim.SetExtraArguments({"--operator"});
  Open("");
  Continue();
  EXPECT_TRUE(Initial()->isHidden());
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
  const struct {
    const char *module, *installed;
  } changes[] = {{"1/8/12 Channel Pipetting Module", "2"}, {"96/384 Channel Pipetting Module", "1"}};
  // The form and simulator stay open between the two changes, so the second one starts from the
  // serial-dilute module that the first one left installed.
  for (const auto &change : changes) {
    SCOPED_TRACE(change.module);
    int clicks = 0;
    // The click has to come before the test of the message, because at the start of the second
    // change the completion text of the first is still showing. The limit of 10 ends the loop if a
    // change gets stuck.
    do {
      Click();
      EXPECT_FALSE(form->MessageRed()) << form->MessageText().toStdString();
    } while (++clicks < 10 && !form->MessageText().startsWith("Pipettor Module change complete"));
    // Six clicks is one per step, so no request had to be repeated and no step was skipped.
    EXPECT_EQ(clicks, 6);
    ExpectMessage(QString("Pipettor Module change complete, new module is '") + change.module + "'", false, 1);
    EXPECT_EQ(Value("CageType", "Installed"), change.installed);
  }
}

} // namespace
