// The settings page with a recording link: the frames, the connection
// settings and their file keys, the changed mark, the position list and
// the values a position shows, the link test's handling of the port and keys.

#include "confighelpers.h"
#include "hostrunstate.h"

#include "serialport.h"

#include <QApplication>
#include <QFile>
#include <QSerialPortInfo>
#include <QTabWidget>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// Adds nothing to ConfigTest but a suite name of its own. A test calls Open to get the form and
// LoadDefaults to fill it from the ini file; the recorder and the host of the base class then show
// what the form did.
class PageTest : public ConfigTest {};

struct LayoutCase {
  const char *name;
  // No value means that the key is taken out of the file, a case of its own beside a stored 0 or
  // 1.
  std::optional<QString> kvxExcluded;
  bool sdShown;
};

// PageTest already brings in the test base class, so the parameter comes through
// WithParamInterface; TestWithParam would bring that base in a second time.
class KvxLayout : public PageTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(KvxLayout, SerialDilutionFrameHiddenAndTheOthersCentredWhenExcluded) {
  // The file is prepared before Open, so that the form starts from the setting under test.
  if (GetParam().kvxExcluded)
    Set(QStringLiteral("Modules"), QStringLiteral("KVXExcluded"), *GetParam().kvxExcluded);
  else
    Remove(QStringLiteral("KVXExcluded"));
  Open();
  // The positions measured below mean something only once the page with the frames is the current
  // tab, the form is shown and the pending layout events have run.
  Control<QTabWidget>(QStringLiteral("tabField"))->setCurrentIndex(1);
  form->show();
  QApplication::processEvents();

  auto *stage = Control<QGroupBox>(QStringLiteral("fraStage"));
  auto *sd = Control<QGroupBox>(QStringLiteral("fraSD"));
  auto *z = Control<QGroupBox>(QStringLiteral("fraZAxis"));
  // isHidden asks for the frame's own state; isVisible would also be false whenever a parent is
  // not on screen.
  EXPECT_EQ(!sd->isHidden(), GetParam().sdShown);
  // Guards against measuring frames that have not been laid out yet.
  EXPECT_GT(stage->width(), 0);
  EXPECT_EQ(form->HideSerialDilution(), !GetParam().sdShown);
  const int page = stage->parentWidget()->width();
  const int leftGap = stage->geometry().left();
  // QRect::right() is the last column inside the rectangle, hence the 1: on a page 400 wide with
  // the frame's right edge at 389, the gap is 400 - 1 - 389 = 10, the same count as left() gives
  // on the other side.
  const int rightGap = page - 1 - z->geometry().right();
  // The tolerance leaves room for whole-pixel rounding, such as an odd remainder split into two
  // gaps.
  EXPECT_NEAR(leftGap, rightGap, 2);
  if (GetParam().sdShown) {
    EXPECT_LT(stage->geometry().right(), sd->geometry().left());
    EXPECT_LT(sd->geometry().right(), z->geometry().left());
  }
}

// The case name becomes the end of the test's name, so it must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Page, KvxLayout,
                         ::testing::Values(LayoutCase{"Excluded", QStringLiteral("1"), false},
                                           LayoutCase{"Absent", std::nullopt, false},
                                           LayoutCase{"Included", QStringLiteral("0"), true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PageTest, StoredPortLogSelectsItsItemAndSaveWritesUpperCase) {
  struct Case {
    std::optional<QString> stored;
    QString shown;
  };
  // Letter case does not matter and PARTIALLY still selects Partial, while OFF matches no item and
  // falls back to Full. A missing key is a different case from an unknown word: it gives Partial.
  const Case cases[] = {{QStringLiteral("partial"), "Partial"},
                        {QStringLiteral("Partial"), "Partial"},
                        {QStringLiteral("NONE"), "None"},
                        {QStringLiteral("FULL"), "Full"},
                        {QStringLiteral("OFF"), "Full"},
                        {QStringLiteral("PARTIALLY"), "Partial"},
                        {std::nullopt, "Partial"}};
  // One form serves all cases, so each of them relies on LoadDefaults reading the file again.
  Open();
  for (const Case &c : cases) {
    if (c.stored)
      Set(QStringLiteral("Settings_Communication"), QStringLiteral("PortLog"), *c.stored);
    else
      Remove(QStringLiteral("PortLog"));
    form->LoadDefaults();
    EXPECT_EQ(Control<QComboBox>(QStringLiteral("cboLogging"))->currentText(), c.shown)
        << qPrintable(c.stored.value_or(QStringLiteral("absent")));
  }

  auto *logging = Control<QComboBox>(QStringLiteral("cboLogging"));
  // The order matters: the last case above leaves Partial shown, so Full, Partial and None are
  // each a real change. Choosing the item already shown would emit no change signal.
  for (const QString &item : {QStringLiteral("Full"), QStringLiteral("Partial"), QStringLiteral("None")}) {
    logging->setCurrentText(item);
    form->SaveChanges();
    EXPECT_EQ(Comms(QStringLiteral("PortLog")), item.toUpper());
    // The link knows only on and off, so Full and Partial both switch its logging on.
    EXPECT_EQ(recorder->link->Logging.last(), item != QStringLiteral("None"));
  }
}

TEST_F(PageTest, PortBoxKeepsOneTo256AndHandsTheNumberToTheLink) {
  struct Case {
    QString typed, shown;
    qint16 port;
  };
  // A number outside the range becomes 1 on either side, so 257 does not stop at 256. An empty box
  // stays empty and hands over port 0, and 2.5 stays as typed while the link gets 2.
  const Case cases[] = {{"0", "1", 1},    {"257", "1", 1}, {"256", "256", 256}, {"", "", 0},
                        {"12", "12", 12}, {"-3", "1", 1},  {"abc", "1", 1},     {"2.5", "2.5", 2}};
  Open();
  form->LoadDefaults();
  auto *box = Box(QStringLiteral("txtComPort"));
  for (const Case &c : cases) {
    // The correction happens within setText, with no focus change or event loop needed. Each typed
    // text differs from what the case before left in the box, so the box always sees a change.
    box->setText(c.typed);
    EXPECT_EQ(box->text(), c.shown) << qPrintable(c.typed);
    EXPECT_EQ(recorder->link->Ports.last(), c.port) << qPrintable(c.typed);
  }
}

// A pseudo-terminal standing in for a serial device; closed with the object.
class Pty {
public:
  // The other end of the terminal can be opened only after grantpt and unlockpt. If a step fails,
  // path_ stays empty, which the test asserts against. The name is copied at once because ptsname
  // may reuse its buffer for the next terminal. O_NOCTTY keeps the terminal from becoming the
  // controlling one of the test process.
  Pty() {
    fd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd_ >= 0 && ::grantpt(fd_) == 0 && ::unlockpt(fd_) == 0)
      path_ = QString::fromLocal8Bit(::ptsname(fd_));
  }
  ~Pty() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  QString Path() const { return path_; }

private:
  // Stays negative when no terminal could be opened, and then the destructor closes nothing.
  int fd_ = -1;
  QString path_;
};

TEST_F(PageTest, PortDeviceShowsWhatTheNumberUsesAndAPickedOneIsStored) {
  Pty first;
  Pty second;
  ASSERT_FALSE(first.Path().isEmpty());
  ASSERT_FALSE(second.Path().isEmpty());
  const QString orbelleIni = AppDataFile(QStringLiteral("Orbelle.ini"));
  // The device of a port number is stored in Orbelle.ini under its COM name, apart from the ini
  // file that holds the number itself.
  IniHelper().WriteValue(QStringLiteral("Ports"), QStringLiteral("COM3"), orbelleIni, first.Path());
  Set(QStringLiteral("Settings_Communication"), QStringLiteral("ComPort"), QStringLiteral("3"));
  Open();
  form->LoadDefaults();
  auto *device = Control<QComboBox>(QStringLiteral("cboPortDevice"));
  EXPECT_EQ(device->currentText(), first.Path());
  EXPECT_FALSE(host.Changed()) << "showing the device is no change";
  // Every serial device of the system is offered.
  QStringList offered;
  // The path is taken from the item data, since the visible text of an item need not be the bare
  // path.
  for (int i = 0; i < device->count(); ++i)
    offered << device->itemData(i).toString();
  for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
    EXPECT_TRUE(offered.contains(info.systemLocation())) << qPrintable(info.systemLocation());

  // Another number shows its own device.
  Box(QStringLiteral("txtComPort"))->setText(QStringLiteral("4"));
  // COM4 has no entry yet, so the number falls back to a serial device counted from zero: 4 gives
  // ttyS3.
  EXPECT_EQ(device->currentText(), "/dev/ttyS3");
  // The user picks the other terminal for it: saved as COM4, COM3 kept.
  device->setEditText(second.Path());
  EXPECT_TRUE(host.Changed());
  form->SaveChanges();
  // Without clearing, the reads below could be answered from memory instead of from the saved
  // file.
  IniHelper::ClearCache();
  EXPECT_EQ(IniHelper().ReadValue("Ports", "COM4", orbelleIni, QString()), second.Path());
  EXPECT_EQ(IniHelper().ReadValue("Ports", "COM3", orbelleIni, QString()), first.Path());
  EXPECT_EQ(Comms(QStringLiteral("ComPort")), "4");
  // The port opens on it.
  SerialPort port;
  // A new SerialPort knows nothing of the form, so it can reach the second terminal only through
  // the stored COM4 entry.
  ASSERT_TRUE(port.setCommPort(4));
  EXPECT_TRUE(port.setPortOpen(true)) << qPrintable(port.ErrorText());
  EXPECT_EQ(port.DeviceName(), second.Path());
  port.setPortOpen(false);

  // Saving again without a new choice writes nothing more.
  const QByteArray before = testsupport::ReadFile(orbelleIni);
  form->LoadDefaults();
  EXPECT_EQ(device->currentText(), second.Path());
  form->SaveChanges();
  EXPECT_EQ(testsupport::ReadFile(orbelleIni), before);
}

TEST_F(PageTest, UpDownControlsStepWithinTheirRanges) {
  Open();
  form->LoadDefaults();
  auto *up = Control<QAbstractButton>(QStringLiteral("UpDownComPortUp"));
  auto *down = Control<QAbstractButton>(QStringLiteral("UpDownComPortDown"));
  // One step short of the limit and two clicks: the first reaches 256 and the second must stay
  // there. The lower end is tried the same way from 2.
  Box(QStringLiteral("txtComPort"))->setText(QStringLiteral("255"));
  up->click();
  up->click();
  EXPECT_EQ(Text(QStringLiteral("txtComPort")), "256");
  Box(QStringLiteral("txtComPort"))->setText(QStringLiteral("2"));
  down->click();
  down->click();
  EXPECT_EQ(Text(QStringLiteral("txtComPort")), "1");

  // A step is 25, so 4990 would go to 5015 and is held at 5000; one step down from there gives
  // 4975.
  Box(QStringLiteral("txtTimeout"))->setText(QStringLiteral("4990"));
  Control<QAbstractButton>(QStringLiteral("UpDownTimeoutUp"))->click();
  EXPECT_EQ(Text(QStringLiteral("txtTimeout")), "5000");
  Control<QAbstractButton>(QStringLiteral("UpDownTimeoutDown"))->click();
  EXPECT_EQ(Text(QStringLiteral("txtTimeout")), "4975");
}

TEST_F(PageTest, LoadingLeavesTheHostUnchangedAndEditsMarkIt) {
  Open();
  // Set by hand first, so the check proves that loading clears the mark rather than merely not
  // setting it, although it fills the same boxes that mark a change when edited.
  host.changed = true;
  form->LoadDefaults();
  EXPECT_FALSE(host.changed);
  EXPECT_FALSE(form->CommsChanged());
  EXPECT_FALSE(form->PositionsChanged());
  EXPECT_EQ(Text(QStringLiteral("txtComPort")), "7");
  EXPECT_EQ(Text(QStringLiteral("txtTimeout")), "2");
  EXPECT_EQ(Control<QLabel>(QStringLiteral("lblModule"))->text(), "Pellion XY6 96/384 cage");
  EXPECT_EQ(Control<QLabel>(QStringLiteral("lblVersion"))->text(), "0.0.0");
  EXPECT_EQ(Text(QStringLiteral("txtChannelCount")), "96");

  Box(QStringLiteral("txtTimeout"))->setText(QStringLiteral("50"));
  EXPECT_TRUE(host.changed);
  EXPECT_TRUE(form->CommsChanged());
  // Saving clears both marks, the host's and the form's own.
  form->SaveChanges();
  EXPECT_FALSE(host.changed);
  EXPECT_EQ(Comms(QStringLiteral("Timeout")), "50");
  EXPECT_FALSE(form->CommsChanged());
}

TEST_F(PageTest, SaveWithNothingPendingWritesNothingAndClearsTheMark) {
  Open();
  form->LoadDefaults();
  // The whole file is compared, so even rewriting a key with an equal value in another form would
  // show.
  const QByteArray before = testsupport::ReadFile(ini);
  host.changed = true;
  form->SaveChanges();
  EXPECT_FALSE(host.changed);
  EXPECT_EQ(testsupport::ReadFile(ini), before);
}

TEST_F(PageTest, ClearAsksTheDriverToDeleteThePortLog) {
  Open();
  form->LoadDefaults();
  Click(3);
  EXPECT_EQ(recorder->Logged, QStringList{QStringLiteral("KILL")});
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
  // DisableClose must be switched on and then off again, exactly once each.
  EXPECT_EQ(host.DisableClose, (QList<bool>{true, false}));
}

TEST_F(PageTest, PositionListStopsAtTheFirstEmptyCaption) {
  struct Case {
    QString kvx;
    QStringList listed;
  };
  const Case cases[] = {
      {"0", {"Stage 1", "Tip rack", "Tip eject", "Stage 2"}},
      {"1", {"Stage 1", "Stage 2"}},
  };
  // With the tip positions left out, Stage 2 moves from index 3 to index 1, so an index in the
  // list is not the number of the position in the file.
  for (const Case &c : cases) {
    Set(QStringLiteral("Modules"), QStringLiteral("KVXExcluded"), c.kvx);
    Open();
    form->LoadDefaults();
    auto *combo = Control<QComboBox>(QStringLiteral("cboPosn"));
    QStringList listed;
    for (int i = 0; i < combo->count(); ++i)
      listed << combo->itemText(i);
    EXPECT_EQ(listed, c.listed) << qPrintable(c.kvx);
    EXPECT_EQ(combo->currentIndex(), 0);
    // The values belong to the first position and appear without a choice by the user. 2000 steps
    // shown as 25.0 mm means 0.0125 mm a step.
    EXPECT_EQ(Text(QStringLiteral("txtXCurrentStep")), "1000 steps");
    EXPECT_EQ(Text(QStringLiteral("txtYCurrentStep")), "2000 steps");
    EXPECT_EQ(Text(QStringLiteral("txtYCurrentMM")), "25.0 mm");
  }
}

TEST_F(PageTest, SerialDilutionBoxesShowThePairOfTheHeadsChannels) {
  struct Case {
    QString cage, head;
    QString sdx, sdy;
  };
  const Case cases[] = {
      {"2", "2", "81 steps", "82 steps"}, // 8 channels
      {"1", "2", "", ""},                 // not a serial-dilute module
  };
  for (const Case &c : cases) {
    Set(QStringLiteral("CageType"), QStringLiteral("Installed"), c.cage);
    Set(QStringLiteral("HeadType"), QStringLiteral("Installed"), c.head);
    Open();
    form->LoadDefaults();
    EXPECT_EQ(Text(QStringLiteral("txtChannelCount")), "8");
    EXPECT_EQ(Text(QStringLiteral("txtSDXCurrentStep")), c.sdx) << qPrintable(c.cage);
    EXPECT_EQ(Text(QStringLiteral("txtSDYCurrentStep")), c.sdy) << qPrintable(c.cage);
  }
  // Another channel count leaves the boxes as they are.
  Set(QStringLiteral("CageType"), QStringLiteral("Installed"), QStringLiteral("2"));
  Open();
  form->LoadDefaults();
  Box(QStringLiteral("txtChannelCount"))->setText(QStringLiteral("1"));
  // Going to another position and back makes the form fill the boxes for the new channel count;
  // setting index 0 again while it is current would emit no signal.
  Control<QComboBox>(QStringLiteral("cboPosn"))->setCurrentIndex(1);
  Control<QComboBox>(QStringLiteral("cboPosn"))->setCurrentIndex(0);
  EXPECT_EQ(Text(QStringLiteral("txtSDXCurrentStep")), "11 steps");
  Box(QStringLiteral("txtChannelCount"))->setText(QStringLiteral("96"));
  Control<QComboBox>(QStringLiteral("cboPosn"))->setCurrentIndex(1);
  // Position 1 is chosen now, yet the box still holds the value of position 0 for one channel, as
  // 96 channels have no pair to show.
  EXPECT_EQ(Text(QStringLiteral("txtSDXCurrentStep")), "11 steps");
}

TEST_F(PageTest, AfterLoadingOnlyMoveToPositionIsEnabled) {
  Open();
  form->LoadDefaults();
  EXPECT_TRUE(Button(2)->isEnabled());
  // Buttons 6 to 15 are the jog arrows, which stay locked until a move to a position has been
  // made.
  for (int index : {1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
    EXPECT_FALSE(Button(index)->isEnabled()) << index;
  for (int index : {0, 3, 4, 16})
    EXPECT_TRUE(Button(index)->isEnabled()) << index;
  EXPECT_FALSE(form->Homed());
}

TEST_F(PageTest, LinkTestPutsTheStoredTextsBackAndClosesThePort) {
  // A fraction shows that the stored text itself is put back and not a rounded number.
  Set(QStringLiteral("Settings_Communication"), QStringLiteral("Timeout"), QStringLiteral("2.5"));
  Open();
  form->LoadDefaults();
  Box(QStringLiteral("txtComPort"))->setText(QStringLiteral("9"));
  Box(QStringLiteral("txtTimeout"))->setText(QStringLiteral("300"));
  Control<QComboBox>(QStringLiteral("cboLogging"))->setCurrentText(QStringLiteral("None"));
  // Drops what opening and loading recorded, so the list below starts with the link test.
  recorder->link->Opens.clear();
  Click(0);

  EXPECT_EQ(recorder->link->Sent, QStringList{QStringLiteral("STATUS MODE")});
  EXPECT_EQ(recorder->link->TimeOut, 300.0f);
  EXPECT_FALSE(recorder->link->Logging.last());
  ASSERT_GE(recorder->link->Opens.size(), 3);
  // The port is closed before it is opened, so that the typed number takes effect on a port that
  // is not in use.
  EXPECT_EQ(recorder->link->Opens.mid(0, 2), (QList<bool>{false, true}));
  EXPECT_FALSE(recorder->link->Opens.last());
  EXPECT_EQ(Comms(QStringLiteral("ComPort")), "7");
  EXPECT_EQ(Comms(QStringLiteral("Timeout")), "2.5");
  EXPECT_EQ(Comms(QStringLiteral("PortLog")), "PARTIAL");
  EXPECT_EQ(host.Status.first(), "Testing device connection");
  EXPECT_EQ(host.Status.last(), "Device connection OK");
  // Not saved, but the host shows the page as changed.
  EXPECT_TRUE(host.changed);
  EXPECT_TRUE(form->CommsChanged());
}

// Keys that were absent exist after the test with their default values, also when the connection
// fails.
TEST_F(PageTest, LinkTestWithoutStoredKeysLeavesTheirDefaults) {
  for (const QString &key : {QStringLiteral("ComPort"), QStringLiteral("Timeout"), QStringLiteral("PortLog")})
    Remove(key);
  Open();
  form->LoadDefaults();
  recorder->link->Succeeds = false;
  Click(0);
  EXPECT_EQ(Comms(QStringLiteral("ComPort")), "1");
  EXPECT_EQ(Comms(QStringLiteral("Timeout")), "25");
  EXPECT_EQ(Comms(QStringLiteral("PortLog")), "PARTIAL");
  EXPECT_EQ(host.Status.last(), "Unable to connect to Pellion");
}

TEST_F(PageTest, ForgettingTheDriverClosesThePort) {
  Open();
  recorder->link->Opens.clear();
  form->setObjectParent(nullptr);
  // Exactly one close and no reopening.
  EXPECT_EQ(recorder->link->Opens, QList<bool>{false});
  Click(3); // no driver left: nothing happens
  EXPECT_TRUE(recorder->Logged.isEmpty());
}

} // namespace

namespace {

// A host window that reports a run executing.
class RunningHost final : public QWidget, public IHostWindow, public IRunStateHost {
public:
  // Changes are neither kept nor reported, since the test looks only at the messages and the link.
  bool Changed() const override { return false; }
  void setChanged(bool) override {}
  void SetStatusText(const QString &text) override { Status << text; }
  bool RunExecuting() const override { return true; }
  QStringList Status;
};

TEST_F(PageTest, DuringARunThePageSendsNothing) {
  Open();
  RunningHost running;
  running.setWindowTitle("Options");
  form->setFormParent(&running);
  form->LoadDefaults(); // opened during the run: told at once
  for (int index : {0, 1, 2, 4, 5})
    Click(index);
  EXPECT_TRUE(recorder->link->Sent.isEmpty()) << qPrintable(recorder->link->Sent.join(u'|'));
  // The record is not cleared beforehand, so not even a close may have reached the link since
  // Open.
  EXPECT_TRUE(recorder->link->Opens.isEmpty());
  const auto &questions = testsupport::Dialogs().Questions();
  // One message from LoadDefaults and one for each of the five clicks.
  ASSERT_EQ(questions.size(), 6);
  for (const auto &question : questions) {
    EXPECT_EQ(question.prompt, "This tool cannot be used while a run is executing.");
    // The title is taken from the host window, not from the form.
    EXPECT_EQ(question.title, "Options");
  }
  EXPECT_EQ(running.Status.last(), "This tool cannot be used while a run is executing.");
}

} // namespace
