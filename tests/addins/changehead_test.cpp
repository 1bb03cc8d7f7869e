// The head and tip change wizard on the real driver and pellion-sim: the
// lines of every click (recorded in front of the link; the driver's own
// discovery lines are not the wizard's), the message, its colour, the
// Start/Next caption and the status panel after each click.

#include "wizardonsim.h"

#include "changehead/frmaddin.h"
#include "driverdoubles.h"
#include "hostrunstate.h"
#include "hosts/frmaddin.h"
#include "hosts/hostshell.h"
#include "recordinghost.h"
#include "simdriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace addintest;
using changehead::frmAddIn;

namespace {

// Stop and a failed connection both end in this text, so a test that must tell them apart also
// looks at the status panel: "Aborted" after Stop, "Connection error" without an instrument.
const QString kAborted = "Head and tip change aborted.\r\n\r\nClick the 'Start' button to restart the process.";

class ChangeHeadTest : public WizardOnSimTest<frmAddIn> {
protected:
  // Runs before a test calls Open, so a test that needs other switches sets them again between the
  // two. With the tips sensor on, a check of the magazine can see whether it is there. With RFID
  // off, a head counts as changed once the pipette sensor closes, whatever its tag says.
  void SetUp() override {
    UseShippedSettings();
    Set("DeviceType", "SensorEnableTipsInstalled", "1");
    Set("DeviceType", "SensorEnableRFID", "0");
  }
  // Picks a head as the operator would. Qt's setCurrentIndex does not emit activated, which is
  // reserved for the user's own choice, so the signal is sent by hand after it. A failed ASSERT_GE
  // returns from this helper but not from the test that called it.
  void ChooseHead(const QString &caption) {
    auto *combo = Control<QComboBox>(form.get(), "cboHeadType");
    const int at = combo->findText(caption);
    ASSERT_GE(at, 0) << qPrintable(caption);
    combo->setCurrentIndex(at);
    emit combo->activated(at);
  }
};

TEST(ChangeHeadNumbers, SpeedsAndPositionsAreWholeNumbers) {
  // The speed is the percentage of the base speed, rounded to a whole number: 50 % of 4000 is
  // 2000.
  EXPECT_EQ(changehead::SlowSpeed(50, 4000), 2000);
  EXPECT_EQ(changehead::SlowSpeed(33, 1001), 330); // 330.33
  // Rounding half to even would give 22 here, so this case pins the direction in which halves go.
  EXPECT_EQ(changehead::SlowSpeed(50, 45), 23);    // 22.5, away from zero
  // The first argument counts hundreds of steps and is added to the clamp approach: 1 * 100 + 1800
  // = 1900. The next line gives 400 * 100 + 1800 = 41800, which a signed 16-bit result could not
  // hold.
  EXPECT_EQ(changehead::HeadReleasePosition(1, 1800), 1900);
  EXPECT_EQ(changehead::HeadReleasePosition(400, 1800), 41800); // beyond 16 bits
  EXPECT_EQ(changehead::HeadReleasePosition(-327, 0), -32700);
  HeadTypeRecord head;
  head.VolumeFactor = 500;
  head.SStartVolume = 2.5;
  head.SStartBase = 1000;
  // Start volume times volume factor, plus the base: 2.5 * 500 + 1000 = 2250. The second argument
  // multiplies the volume part, as the next case shows with 1 * 0.5 * 3 = 1.5, rounded to 2.
  EXPECT_EQ(changehead::SyringeResetPosition(head, 1), 2250);
  head.VolumeFactor = 0.5;
  head.SStartVolume = 1;
  head.SStartBase = 0;
  EXPECT_EQ(changehead::SyringeResetPosition(head, 3), 2); // 1.5
}

// As shipped the head clamp opens at 1700: the clamp approach 1800 and the S
// axis's field 13 (-1) hundreds of steps.
TEST_F(ChangeHeadTest, AFullChangeOfHeadAndMagazine) {
  // Each rule changes a simulated sensor when the named command arrives for the given time. The
  // counts matter for S 2400, the magazine's release position: the wizard goes there once to let
  // the old magazine out and once more to take the new one.
  Open("on \"MOVE S 2400\" #1 set magazine OPEN\n"     // the operator takes the magazine out
       "on \"MOVE S 1700\" #1 set pipette OPEN\n"      // ... and the head
       "on \"MOVE S 0\" #1 set pipette CLOSED\n"       // puts the new head in
       "on \"MOVE S 2400\" #2 set magazine CLOSED\n"); // and the new magazine
  EXPECT_EQ(Control<QLineEdit>(form.get(), "txtCurrentHeadType")->text(), "96 Channel Head 300 uL");
  EXPECT_EQ(Control<QComboBox>(form.get(), "cboHeadType")->currentText(), "96 Channel Head 300 uL");
  ChooseHead("384 Channel Head 30 uL");
  // Choosing the head has already moved the tip list on to a type that fits its 384 channels; the
  // test never touches that list.
  EXPECT_EQ(Control<QComboBox>(form.get(), "cboTipType")->currentText(), "30 uL Tips (384 Channel)");
  EXPECT_EQ(form->MessageText(), "Click the 'Start' button to begin. You can stop the process at any time by "
                                 "clicking the 'Stop' button.    ");

  // The order in which the magazine is released: Z to the module's release height, S at full speed
  // as far as the approach at 1800, then the last stretch to 2400 at the slowed speed, 50 % of
  // 4000. The same five lines come again when the new magazine is asked for.
  const QString release[] = {"MOVE Z -3200", "SET_SPEED S 4000", "MOVE S 1800", "SET_SPEED S 2000", "MOVE S 2400"};
  // What the first click sends before the release: it clears a pending abort, homes the axes,
  // opens the slider, and asks which module is fitted and whether a magazine is in place.
  QStringList start = {"RESUME",        "SET_SPEED S 4000", "HOME ALL",       "MOVE SLIDER_OPEN",
                       "STATUS 96_384", "STATUS SD",        "STATUS MAGAZINE"};
  for (const QString &line : release)
    start << line;
  EXPECT_EQ(Click(), start);
  EXPECT_EQ(form->MessageText(), "Remove the tip magazine. Click the 'Next' button when you have done this.");
  EXPECT_FALSE(form->MessageRed());
  EXPECT_EQ(Caption(), "Next");
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(form->WizardStep(), 2);

  // The magazine is found gone, so the click runs on into releasing the head without waiting for
  // another Next; the second RESUME marks that passage. This is why the step goes from 2 to 4. S
  // stops at 1800 first and then moves to 1700, where the head comes free.
  EXPECT_EQ(Click(), QStringList({"RESUME", "STATUS MAGAZINE", "RESUME", "MOVE Z 0", "SET_SPEED S 4000", "MOVE S 1800",
                                  "MOVE S 1700"}));
  EXPECT_EQ(form->MessageText(), "Remove the current pipette head. Click the 'Next' button when you have done this.");
  EXPECT_EQ(form->WizardStep(), 4);

  // The head must be seen to be out before S moves to 0, the position at which the new one is
  // inserted.
  EXPECT_EQ(Click(), QStringList({"RESUME", "STATUS PIPETTE", "MOVE S 0"}));
  EXPECT_EQ(form->MessageText(),
            "Insert a 384 Channel Head 30 uL head. Click the 'Next' button when you have done this.");
  EXPECT_EQ(form->WizardStep(), 5);

  // S 2600 clamps the new head once the sensor has seen it. The same click then goes on to the
  // magazine and opens its release for the new tips.
  QStringList clamp = {"RESUME", "STATUS PIPETTE", "MOVE S 2600", "RESUME", "STATUS MAGAZINE"};
  for (const QString &line : release)
    clamp << line;
  EXPECT_EQ(Click(), clamp);
  EXPECT_EQ(form->MessageText(),
            "Insert a 30 uL Tips (384 Channel) tip magazine. Click the 'Next' button when you have done this.");
  EXPECT_EQ(form->WizardStep(), 6);
  EXPECT_EQ(Value("HeadType", "Installed"), "0"); // the driver saw no head while it was out

  // With the new magazine seen, the axes are homed and S goes to the reset position of the head
  // now fitted: 2000 for this one, where the 96 channel head ends at 1800 in the tests below.
  EXPECT_EQ(Click(),
            QStringList({"RESUME", "STATUS MAGAZINE", "RESUME", "SET_SPEED S 4000", "HOME ALL", "MOVE S 2000"}));
  EXPECT_EQ(form->MessageText(), "Change complete: 384 Channel Head 30 uL / 30 uL Tips (384 Channel)");
  EXPECT_FALSE(form->MessageRed());
  EXPECT_EQ(Caption(), "Start");
  EXPECT_TRUE(form->StartButton()->isEnabled());
  EXPECT_EQ(Status(), "");
  // Installed holds the number of the list entry, not a caption: 2 is the 384 channel head, and
  // the tip type has its own numbering.
  EXPECT_EQ(Value("HeadType", "Installed"), "2");
  EXPECT_EQ(Value("TipType", "Installed"), "2");
  EXPECT_EQ(Control<QLineEdit>(form.get(), "txtCurrentTipType")->text(), "30 uL Tips (384 Channel)");
  // One pair for each of the five clicks: the host is told not to close when a click begins and is
  // released when it ends, so nothing stays locked while the operator works at the instrument.
  EXPECT_EQ(host.DisableClose, QList<bool>({true, false, true, false, true, false, true, false, true, false}));
}

// The tip magazine's release height (the module's last field) set above
// Z's near limit of 100: the instrument takes it, as it takes every release
// position, and the change goes on to its second step.
TEST_F(ChangeHeadTest, AMagazineReleaseHeightAboveZsTravelIsTaken) {
  // Apart from the height of 150 at the end, the fifth field matters here: it is 1, which lets the
  // module's heads and tips be changed. With 0 the page is disabled, as a later test shows.
  Set("CageType", "Item1", "\"96/384 Channel Pipetting Module\",MICROTITER,0,0,1,1800,0,2400,2600,50,150");
  Open("on \"MOVE S 2400\" #1 set magazine OPEN\n");
  ChooseHead("384 Channel Head 30 uL");
  const QStringList lines = Click();
  EXPECT_TRUE(lines.contains("MOVE Z 150")) << lines.join(u'\n').toStdString();
  EXPECT_EQ(form->MessageText(), "Remove the tip magazine. Click the 'Next' button when you have done this.");
  EXPECT_EQ(form->WizardStep(), 2);
}

// Each click talks with the instrument afresh: an Abort left set between two
// clicks (as the end of a run leaves it) stops nothing of the next one.
TEST_F(ChangeHeadTest, ANextAfterTheLinkWasLeftAbortedStillTalks) {
  Open("on \"MOVE S 2400\" #1 set magazine OPEN\n");
  Click();
  ASSERT_EQ(form->WizardStep(), 2);
  // Set directly on the link, between two clicks, because no click of the wizard would leave it
  // this way at step 2.
  driver->MachineControl()->setAbort(true);
  const QStringList next = Click();
  ASSERT_GE(next.size(), 2);
  EXPECT_EQ(next.mid(0, 2), QStringList({"RESUME", "STATUS MAGAZINE"}));
  // Counted at the simulator, not at the recorder in front of the link: a line noted there need
  // not have reached the instrument. The first click accounts for one query and the second must
  // add another.
  EXPECT_GE(sim.ReceivedLines().count("STATUS MAGAZINE"), 2) << "the second click asked the instrument nothing";
  EXPECT_NE(Status(), "Connection error");
  EXPECT_GT(form->WizardStep(), 2);
}

TEST_F(ChangeHeadTest, ASerialDiluteModuleIsRefusedAndNoModuleAsksAgain) {
  // A closed contact means that the module is fitted. The first click therefore finds the serial
  // dilute module, and from the second query on neither module is there, so one script serves both
  // refusals.
  Open("on \"STATUS SD\" #1 set module_sd CLOSED\n"
       "on \"STATUS SD\" #2+ set module_sd OPEN\n"
       "on \"STATUS 96_384\" #2 set module_96_384 OPEN\n");
  Click();
  EXPECT_EQ(form->MessageText(), "The current pipetting module type does not allow for heads or tips to be changed "
                                 "via this Add-in module.");
  EXPECT_TRUE(form->MessageRed());
  // The refusal leaves the link aborted and Start disabled, so the operator has to press Stop
  // before the wizard can be used again. The RESUME at the head of the next click then clears the
  // abort.
  EXPECT_TRUE(recorder->link->Abort());
  EXPECT_FALSE(form->StartButton()->isEnabled());

  form->StopButton()->click();
  EXPECT_EQ(Status(), "Aborted");
  EXPECT_EQ(form->MessageText(), kAborted);
  EXPECT_TRUE(form->StartButton()->isEnabled());
  EXPECT_EQ(Click(),
            QStringList({"RESUME", "SET_SPEED S 4000", "HOME ALL", "MOVE SLIDER_OPEN", "STATUS 96_384", "STATUS SD"}));
  EXPECT_EQ(form->MessageText().left(62), "The device reports that there is not a pipetting module instal");
  EXPECT_TRUE(form->MessageRed());
  // The step stays at 1 although the button reads "Next": another click repeats the search for a
  // module from the beginning, as the enabled button allows.
  EXPECT_EQ(form->WizardStep(), 1);
  EXPECT_EQ(Caption(), "Next");
  EXPECT_TRUE(form->StartButton()->isEnabled());
}

TEST_F(ChangeHeadTest, WithoutAnInstrumentTheConnectionErrorIsShown) {
  // A null script means that no simulator is started, whereas an empty string starts one without
  // rules. The tests that look at the lists and the page alone use null too, since they send
  // nothing.
  Open(nullptr);
  EXPECT_EQ(Click(), QStringList());
  ASSERT_FALSE(testsupport::Dialogs().Questions().isEmpty());
  const auto &box = testsupport::Dialogs().Questions().last();
  EXPECT_EQ(box.title, "Connection error");
  EXPECT_EQ(box.prompt, "Unable to establish connection with the device.\r\n\r\nPlease ensure that the device is "
                        "connected to this computer, \r\nswitched on and in 'Remote Mode'.");
  // The style also carries the choice of buttons, so the icon is taken out of it before the
  // comparison.
  EXPECT_EQ(msgbox::Icon(box.style), msgbox::Exclamation);
  EXPECT_EQ(Status(), "Connection error");
  EXPECT_EQ(form->MessageText(), kAborted);
  EXPECT_EQ(form->WizardStep(), 1);
  EXPECT_EQ(Caption(), "Start");
}

TEST_F(ChangeHeadTest, StopWhileAReplyIsDelayedAbortsAndTheHostWaitsForTheClick) {
  Open("on \"HOME ALL\" delay 1500\n");
  // The hook runs before the line goes out, so it merely starts a timer. Its 200 ms end well
  // inside the 1500 ms delay of the reply, which puts the click on Stop in the middle of the wait.
  recorder->link->BeforeSend = [this](const QString &line) {
    if (line == "HOME ALL")
      QTimer::singleShot(200, form.get(), [this] {
        EXPECT_EQ(host.DisableClose, QList<bool>({true})); // the host refuses to close meanwhile
        form->StopButton()->click();
      });
  };
  Click();
  EXPECT_EQ(Status(), "Aborted");
  EXPECT_EQ(form->MessageText(), kAborted);
  EXPECT_TRUE(form->StartButton()->isEnabled());
  EXPECT_EQ(form->WizardStep(), 1);
  // The release is recorded even though the click ended by Stop; otherwise the host would stay
  // locked after an abort.
  EXPECT_EQ(host.DisableClose, QList<bool>({true, false}));
}

// In the add-in window: a close asked for while a click waits on the
// instrument is refused, and the window closes once the click is over.
TEST_F(ChangeHeadTest, TheAddInWindowStaysOpenDuringAClickAndClosesAfter) {
  Open("on \"HOME ALL\" delay 1500\n");
  HostShell shell;
  QPointer<FrmAddIn> window = new FrmAddIn(&shell, recorder);
  // Replaces the form that Open made, so that Click and the other helpers of the fixture work on
  // the one shown in the window.
  form = std::make_shared<frmAddIn>();
  window->setAddInForm(form);
  int refusals = 0;
  // Capturing by reference is sound because the timer fires while Click below is still waiting,
  // with all these locals alive. The window is the timer's context object, so the callback would
  // be dropped if the window were destroyed first.
  recorder->link->BeforeSend = [&](const QString &line) {
    if (line == "HOME ALL")
      QTimer::singleShot(200, window, [&] {
        // Both conditions are needed: the close must be turned down and the window must still be
        // on screen.
        if (!window->close() && window->isVisible())
          ++refusals;
        form->StopButton()->click();
      });
  };
  Click();
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(form->MessageText(), kAborted);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->close());
  // A window that deletes itself on closing does so through a deferred event, which has to be
  // delivered by hand here. The test accepts either outcome, a deleted window or a hidden one, and
  // the QPointer tells which it was.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (window) {
    EXPECT_FALSE(window->isVisible());
  }
  // Does nothing if the window is already gone. Otherwise it is deleted here, before the shell it
  // was given goes out of scope.
  delete window.data();
}

TEST_F(ChangeHeadTest, AHeadWithoutMagazineGoesStraightToTheHeadAndUntickedBoxesKeepTheirTypes) {
  // The installed head carries no tip magazine.
  Set("HeadType", "Item1",
      "\"96 Channel Head 300 uL\",MICROTITER,5,300,10,96,80,0,0,0,0,0,1000,3,0,0,96_CH,0,\"H96\",0,0");
  Open("on \"MOVE S 1700\" #1 set pipette OPEN\non \"MOVE S 0\" #1 set pipette CLOSED\n");
  Control<QCheckBox>(form.get(), "chkChangeTips")->setChecked(false);
  // Compared with the full change, STATUS MAGAZINE and the five release lines are missing: after
  // the module check the click goes straight on to freeing the head and stops at step 4.
  EXPECT_EQ(Click(),
            QStringList({"RESUME", "SET_SPEED S 4000", "HOME ALL", "MOVE SLIDER_OPEN", "STATUS 96_384", "STATUS SD",
                         "RESUME", "MOVE Z 0", "SET_SPEED S 4000", "MOVE S 1800", "MOVE S 1700"}));
  EXPECT_EQ(form->WizardStep(), 4);
  Set("TipType", "Installed", "5"); // whatever the driver found stays
  Click();
  // The same head again, it has no magazine: from the clamp on to the end.
  EXPECT_EQ(Click(), QStringList({"RESUME", "STATUS PIPETTE", "MOVE S 2600", "RESUME", "SET_SPEED S 4000", "HOME ALL",
                                  "MOVE S 1800"}));
  EXPECT_EQ(Value("HeadType", "Installed"), "1");
  // The 5 written halfway through is still there, because the box for the tips was not ticked; the
  // head's number is recorded.
  EXPECT_EQ(Value("TipType", "Installed"), "5");
}

TEST_F(ChangeHeadTest, DuringARunNothingStarts) {
  Open("");
  BusyHost busy;
  // The busy host must be in place before the click, which asks it whether a run is going on. The
  // refusal appears both in a dialog and in the host's status, and no line reaches the instrument.
  form->setFormParent(&busy);
  EXPECT_EQ(Click(), QStringList());
  ASSERT_FALSE(testsupport::Dialogs().Questions().isEmpty());
  EXPECT_EQ(testsupport::Dialogs().Questions().last().prompt, "This tool cannot be used while a run is executing.");
  EXPECT_EQ(busy.Status, QStringList({"This tool cannot be used while a run is executing."}));
}

TEST_F(ChangeHeadTest, TheListsOfferFittingHeadsAndTips) {
  // Added before Open, so that the form finds both entries when it fills its lists. The sixth
  // field is the number of channels, and 48 is chosen because none of the tip types fits it.
  Set("HeadType", "Item16", "\"Any Head Tool\",CALIBRATE,0,0,0,96,0,0,0,0,0,0,1000,0,0,0,NONE,1,\"PTA\",0,0");
  Set("HeadType", "Item17", "\"Odd Head\",MICROTITER,0,0,0,48,0,0,0,0,0,0,1000,0,0,0,48_CH,1,\"H48\",0,0");
  Open(nullptr);
  auto *heads = Control<QComboBox>(form.get(), "cboHeadType");
  QStringList offered;
  for (int i = 0; i < heads->count(); ++i)
    offered << heads->itemText(i);
  // Microtiter heads, and of the teach tools only those named "NONE": the
  // shipped 96/384 teach tool, not the single-channel one.
  EXPECT_EQ(offered, QStringList({"96 Channel Head 300 uL", "384 Channel Head 30 uL", "96/384 Channel Teach Tool",
                                  "Any Head Tool", "Odd Head"}));
  auto *tips = Control<QComboBox>(form.get(), "cboTipType");
  auto *changeTips = Control<QCheckBox>(form.get(), "chkChangeTips");
  ChooseHead("384 Channel Head 30 uL");
  EXPECT_EQ(tips->count(), 1);
  EXPECT_EQ(form->NewTip().Caption, "30 uL Tips (384 Channel)");
  ChooseHead("Odd Head"); // no tip type fits 48 channels
  EXPECT_EQ(tips->count(), 0);
  // With no tips to offer, the form clears the box itself. The next choice of a head with fitting
  // tips ticks it again, so the state does not linger from one head to another.
  EXPECT_FALSE(changeTips->isChecked());
  EXPECT_FALSE(tips->isEnabled());
  ChooseHead("96 Channel Head 300 uL");
  EXPECT_TRUE(changeTips->isChecked());
  EXPECT_TRUE(tips->isEnabled());
  EXPECT_EQ(tips->currentText(), "300 uL Tips (96 Channel)");
  Control<QCheckBox>(form.get(), "chkChangeHead")->setChecked(false);
  EXPECT_FALSE(heads->isEnabled());
}

TEST_F(ChangeHeadTest, AModuleThatAllowsNoChangesDisablesThePage) {
  Set("CageType", "Item1", "\"96/384 Channel Pipetting Module\",MICROTITER,0,0,0,1800,0,2400,2600,50,-3200");
  Open(nullptr);
  EXPECT_EQ(form->MessageText(), "The current pipetting module type does not allow for heads or tips to be changed "
                                 "via this Add-in module.");
  EXPECT_FALSE(form->StartButton()->isEnabled());
  // Stop is disabled as well, unlike the refusal during a click, where Stop is the way out: here
  // nothing was started that could be stopped.
  EXPECT_FALSE(form->StopButton()->isEnabled());
  EXPECT_FALSE(Control<QCheckBox>(form.get(), "chkChangeHead")->isChecked());
  EXPECT_FALSE(Control<QComboBox>(form.get(), "cboTipType")->isEnabled());
}

TEST_F(ChangeHeadTest, WithoutChangeHeadTheMagazineStepFollowsAndOnlyTheTipsAreRecorded) {
  Open("on \"MOVE S 2400\" #1 set magazine OPEN\n");
  Control<QCheckBox>(form.get(), "chkChangeHead")->setChecked(false);
  Click();
  // Without a head to change, the click passes from the removed magazine directly to inserting the
  // new one. It queries the sensor again and repeats the whole release, although S already stands
  // at 2400.
  EXPECT_EQ(Click(), QStringList({"RESUME", "STATUS MAGAZINE", "RESUME", "STATUS MAGAZINE", "MOVE Z -3200",
                                  "SET_SPEED S 4000", "MOVE S 1800", "SET_SPEED S 2000", "MOVE S 2400"}));
  EXPECT_EQ(form->MessageText(),
            "Insert a 300 uL Tips (96 Channel) tip magazine. Click the 'Next' button when you have done this.");
  EXPECT_EQ(form->WizardStep(), 6);
  // Both numbers are set to values the wizard would not write, so the end of the test shows which
  // one it touched: the head's 2 stays and the tips' 7 becomes 1.
  Set("HeadType", "Installed", "2"); // not ours to change
  Set("TipType", "Installed", "7");
  Set("DeviceType", "SensorEnableTipsInstalled", "0"); // the next check cannot see the magazine
  // With the sensor switched off the wizard cannot confirm the magazine, so it opens the release
  // again and waits at step 7 for one more Next. The script never closes the magazine contact, and
  // the change still completes.
  EXPECT_EQ(Click(), QStringList({"RESUME", "STATUS MAGAZINE", "MOVE Z -3200", "SET_SPEED S 4000", "MOVE S 1800",
                                  "SET_SPEED S 2000", "MOVE S 2400"}));
  EXPECT_EQ(form->WizardStep(), 7);
  EXPECT_EQ(Click(), QStringList({"RESUME", "SET_SPEED S 4000", "HOME ALL", "MOVE S 1800"}));
  EXPECT_EQ(Value("HeadType", "Installed"), "2");
  EXPECT_EQ(Value("TipType", "Installed"), "1");
}

TEST_F(ChangeHeadTest, ATagNamingAnotherHeadOpensTheClampAgain) {
  Set("DeviceType", "SensorEnableRFID", "1");
  // The rules move only the contacts and leave the tag alone, so the simulator goes on reporting
  // the 96 channel head after the supposed change.
  Open("on \"MOVE S 2400\" #1 set magazine OPEN\n"
       "on \"MOVE S 1700\" #1 set pipette OPEN\n"
       "on \"MOVE S 0\" #1 set pipette CLOSED\n");
  ChooseHead("384 Channel Head 30 uL");
  Click();
  Click();
  Click();
  // The head is clamped at 2600 first and its tag compared after that. As it names another head, S
  // returns at full speed to 1700 and the wizard falls back to step 3, from which the next click
  // asks for the head again.
  EXPECT_EQ(Click(), QStringList({"RESUME", "STATUS PIPETTE", "MOVE S 2600", "SET_SPEED S 4000", "MOVE S 1700"}));
  EXPECT_EQ(form->MessageText(),
            "You have not installed a 384 Channel Head 30 uL head. Please click the 'Next' button to continue.");
  EXPECT_TRUE(form->MessageRed());
  EXPECT_EQ(form->WizardStep(), 3);
  EXPECT_EQ(Value("HeadType", "Installed"), "1"); // the driver's reading of the tag
}

// The same script as in the test before, also with RFID on, but the tag is not compared for a
// teach tool: any head will do, and the tool itself takes the place of the magazine. The fourth
// click therefore goes on to the release and not back to the head.
TEST_F(ChangeHeadTest, ATeachToolAsksForAnyHeadAndIsNotCheckedByItsTag) {
  Set("DeviceType", "SensorEnableRFID", "1");
  Set("HeadType", "Item16", "\"Any Head Tool\",CALIBRATE,0,0,0,96,0,0,0,0,0,0,1000,0,0,0,NONE,1,\"PTA\",0,0");
  Open("on \"MOVE S 2400\" #1 set magazine OPEN\n"
       "on \"MOVE S 1700\" #1 set pipette OPEN\n"
       "on \"MOVE S 0\" #1 set pipette CLOSED\n");
  ChooseHead("Any Head Tool");
  Click();
  Click();
  Click();
  EXPECT_EQ(form->MessageText(),
            "Insert any 96 or 384 channel pipette head. Click the 'Next' button when you have done this.");
  EXPECT_EQ(Click(),
            QStringList({"RESUME", "STATUS PIPETTE", "MOVE S 2600", "RESUME", "STATUS MAGAZINE", "MOVE Z -3200",
                         "SET_SPEED S 4000", "MOVE S 1800", "SET_SPEED S 2000", "MOVE S 2400"}));
  EXPECT_EQ(form->MessageText(), "Insert the Any Head Tool. Click the 'Next' button when you have done this.");
  EXPECT_FALSE(form->MessageRed());
}

TEST_F(ChangeHeadTest, TheShippedSlowingPercentagesGiveSpeedsTheInstrumentTakes) {
  // The simulated S motor runs from 10 to 4000 steps a second.
  Open("axis S minspeed 10 maxspeed 4000\n");
  const auto link = driver->MachineControl();
  // No click of the wizard opens the port in this test, so it is opened by hand.
  link->setPortOpen(true);
  const auto accepted = [&](qint32 speed) {
    QString reply;
    link->SendCommand(QString("SET_SPEED S %1").arg(speed), &reply, false);
    return reply == "OK";
  };
  // Shows first that the simulator does refuse a speed out of range, 400 % of 4000; without this
  // the acceptances below would prove nothing.
  ASSERT_FALSE(accepted(16000)); // what a slowing of 400 % asked for
  // Read from the shipped file itself, not from the settings the fixture has changed.
  const QString file = testsupport::Resource("Pellion.ini.new");
  const IniHelper ini;
  int speeds = 0;
  for (int cage = 1; cage <= 2; ++cage) {
    const QStringList fields = ini.ReadValue("CageType", QString("Item%1").arg(cage), file, "").split(',');
    const qint32 percent = fields.value(9).toInt();
    EXPECT_GT(percent, 0);
    EXPECT_LT(percent, 100) << cage;
    for (int device = 1; device <= 2; ++device) {
      const QString section = QString("Device_Type%1_Cage%2").arg(device).arg(cage);
      for (int n = 1;; ++n) {
        const QStringList axis = ini.ReadValue(section, QString("Axis%1").arg(n), file, "").split(',');
        // Axis entries are numbered without gaps, so the first one that is missing ends the loop:
        // the empty default gives an empty first field.
        if (axis.value(0).isEmpty())
          break;
        // The value is split as raw text, so the quotation marks are still part of the name.
        if (axis.value(0) != "\"S\"")
          continue;
        // The wizard slows the S speed, the tip commands the S lowest speed.
        for (const int base : {axis.value(3).toInt(), axis.value(2).toInt()}) {
          EXPECT_TRUE(accepted(changehead::SlowSpeed(percent, base))) << qPrintable(section) << " " << base;
          ++speeds;
        }
      }
    }
  }
  // Two modules, two devices, one S axis each and two base speeds make 8. The count keeps the test
  // from passing when a section is not found and the loops check nothing.
  EXPECT_EQ(speeds, 8);
}

} // namespace

namespace {

// pellion-sim playing the operator, on the shipped switches (RFID on): the
// change is walked to its end, twice in a row, choosing the head the
// operator has on the bench; nothing is asked again on the way.
class ChangeHeadWithOperatorTest : public ChangeHeadTest {
protected:
  // Clicks until the change reports its end, at most 12 times, so a wizard that keeps asking fails
  // the test and does not hang it. A red message on the way is a failure too, as the operator is
  // expected to have done each thing asked.
  void Walk(const QString &head, const QString &complete) {
    ChooseHead(head);
    int clicks = 0;
    do {
      Click();
      EXPECT_FALSE(form->MessageRed()) << form->MessageText().toStdString();
    } while (++clicks < 12 && !form->MessageText().startsWith("Change complete"));
    EXPECT_EQ(form->MessageText(), complete);
    EXPECT_EQ(Caption(), "Start");
    EXPECT_EQ(Control<QLineEdit>(form.get(), "txtCurrentHeadType")->text(), head);
  }
  // The arguments and switches have to be set before Open. The second walk uses the same form and
  // simulator, so it also shows that a finished change leaves the wizard ready for the next.
  void WalkTwice() {
    sim.SetExtraArguments({"--operator"});
    Set("DeviceType", "SensorEnableRFID", "1");
    Open("");
    Walk("384 Channel Head 30 uL", "Change complete: 384 Channel Head 30 uL / 30 uL Tips (384 Channel)");
    EXPECT_EQ(Value("HeadType", "Installed"), "2");
    EXPECT_EQ(Value("TipType", "Installed"), "2");
    Walk("96 Channel Head 300 uL", "Change complete: 96 Channel Head 300 uL / 300 uL Tips (96 Channel)");
    EXPECT_EQ(Value("HeadType", "Installed"), "1");
    EXPECT_EQ(Value("TipType", "Installed"), "1");
  }
};

TEST_F(ChangeHeadWithOperatorTest, WithTheTipSensorTheChangeIsWalkedToTheEndTwice) { WalkTwice(); }

TEST_F(ChangeHeadWithOperatorTest, AsShippedTheChangeIsWalkedToTheEndTwice) {
  // Set before the walk, which leaves this switch as it finds it.
  Set("DeviceType", "SensorEnableTipsInstalled", "0");
  WalkTwice();
}

// The operator keeps the head the tag check finds wrong: it is taken off
// again and the next one from the bench goes in.
TEST_F(ChangeHeadWithOperatorTest, AHeadTheOperatorDidNotHaveFirstIsFetchedAfterTheTagCheck) {
  // The bench hands out the 384 channel head first while the 96 channel one is wanted, so the
  // first head put in fails the tag check. The limit of 16 clicks leaves room for the second
  // round.
  sim.SetExtraArguments({"--operator", "--operator-heads", "H384,H96"});
  Set("DeviceType", "SensorEnableRFID", "1");
  Open("");
  ChooseHead("96 Channel Head 300 uL");
  int clicks = 0;
  QStringList messages;
  do {
    Click();
    messages << form->MessageText();
  } while (++clicks < 16 && !form->MessageText().startsWith("Change complete"));
  // Looked up among all the messages, since the refusal appears partway through and is replaced by
  // the following click.
  EXPECT_TRUE(messages.contains(
      "You have not installed a 96 Channel Head 300 uL head. Please click the 'Next' button to continue."))
      << messages.join('\n').toStdString();
  EXPECT_EQ(form->MessageText(), "Change complete: 96 Channel Head 300 uL / 300 uL Tips (96 Channel)");
  EXPECT_EQ(Value("HeadType", "Installed"), "1");
}

// Without the operator's help each check that finds the old state says what
// it found before asking again.
TEST_F(ChangeHeadTest, ACheckThatFindsTheOldStateSaysWhatItFound) {
  // A check that finds the old state repeats its move, and the counts rely on it. For S 2400, the
  // first two visits belong to taking the magazine out and the next two to putting the new one in,
  // so the new one arrives at the fourth.
  Open("on \"MOVE S 2400\" #2 set magazine OPEN\n"     // the magazine out at the second request
       "on \"MOVE S 1700\" #2 set pipette OPEN\n"      // the head too
       "on \"MOVE S 0\" #2 set pipette CLOSED\n"       // the new head in at the second
       "on \"MOVE S 2400\" #4 set magazine CLOSED\n"); // and the new magazine
  ChooseHead("384 Channel Head 30 uL");
  // One row for each click: a plain request, then the same request in red with the finding in
  // front of it. The step does not advance on a red row, and the finished change goes back to step
  // 1.
  const struct {
    const char *message;
    bool red;
    qint16 step;
  } clicks[] = {
      {"Remove the tip magazine. Click the 'Next' button when you have done this.", false, 2},
      {"A tip magazine is still installed. Remove the tip magazine. Click the 'Next' button when you have done this.",
       true, 2},
      {"Remove the current pipette head. Click the 'Next' button when you have done this.", false, 4},
      {"A pipette head is still installed. Remove the current pipette head. Click the 'Next' button when you have "
       "done this.",
       true, 4},
      {"Insert a 384 Channel Head 30 uL head. Click the 'Next' button when you have done this.", false, 5},
      {"No pipette head was found. Insert a 384 Channel Head 30 uL head. Click the 'Next' button when you have done "
       "this.",
       true, 5},
      {"Insert a 30 uL Tips (384 Channel) tip magazine. Click the 'Next' button when you have done this.", false, 6},
      {"No tip magazine was found. Insert a 30 uL Tips (384 Channel) tip magazine. Click the 'Next' button when you "
       "have done this.",
       true, 6},
      {"Change complete: 384 Channel Head 30 uL / 30 uL Tips (384 Channel)", false, 1},
  };
  for (const auto &click : clicks) {
    SCOPED_TRACE(click.message);
    Click();
    EXPECT_EQ(form->MessageText(), click.message);
    EXPECT_EQ(form->MessageRed(), click.red);
    EXPECT_EQ(form->WizardStep(), click.step);
  }
}

} // namespace
