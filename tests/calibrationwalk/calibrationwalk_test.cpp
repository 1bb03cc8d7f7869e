// The calibration edition walked as a calibration engineer walks it, on a
// virtual screen, from a data folder readied as ./run.sh readies it, with
// pellion-sim playing the operator: each calibration tool opened from the
// Add-Ins menu and taken to a completed save, the values checked in
// Pellion.ini and in the simulated instrument's calibration memory. Stage X
// and Y and Z go on the 96/384 module that the shipped configuration has
// fitted; the serial-dilute and nest tools first refuse that module, then
// the 1/8/12 module is fitted with "Change Pipetting Module" and Z, serial
// dilute, nest and syringe are taught with its teach tool.
// Where the teach tool touches is what the simulator's operator knows
// (tools/instrument-sim/README.md); the state file says when it does.
//
// A picture of each page is kept in the build folder (calibrationwalk/).
// The test starts itself again on a virtual screen of its own (the screen
// part runs in that second process, on the X11 platform), and skips without Xvfb.

#include "firstrun/firstrunhelpers.h"
#include "hosts/frmaddin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const char kOnScreen[] = "ORBELLE_TEST_ON_SCREEN";

void Settle(int ms = 30) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QTest::qWait(ms);
}

QString StatePath() { return testsupport::DataDir() + QStringLiteral("/pellion-sim.state"); }

// A value of the data folder's Pellion.ini as the program left it.
QString Ini(const QString &section, const QString &key) {
  IniHelper::ClearCache();
  return IniHelper().ReadValue(section, key, testsupport::DataDir() + QStringLiteral("/Pellion.ini"),
                               QStringLiteral("<missing>"));
}

// A value of the simulator's state file ("Positions/Z", "Operator/TOUCHING").
QString SimState(const QString &key) {
  const QSettings state(StatePath(), QSettings::IniFormat);
  return state.value(key, QStringLiteral("<missing>")).toString();
}

// pellion-sim with its default instrument and the operator at it, on the
// link that prepare-data.sh named for port 1, as ./run.sh starts it.
class OperatorSimulator : public firstrun::DefaultSimulator {
public:
  ::testing::AssertionResult Start() { return DefaultSimulator::Start({QStringLiteral("--operator")}); }
};

// The pictures of the walk, numbered in the order they were taken.
class Camera {
public:
  explicit Camera(const QString &folder) : folder_(folder) {
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
  }
  void Shoot(const QString &what) {
    Settle(150);
    QString name = what;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QString path = QStringLiteral("%1/%2-%3.png").arg(folder_).arg(++count_, 2, 10, QLatin1Char('0')).arg(name);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path)) << "no picture of " << qPrintable(what);
  }

private:
  QString folder_;
  int count_ = 0;
};

// One add-in tool, opened from the Add-Ins menu by its caption and closed
// again at the end of the scope; its controls found by name and used with
// the mouse.
class Tool {
public:
  Tool(frmMain &main, Camera &camera, const QString &caption) : camera_(camera), caption_(caption) {
    for (int n = 1; n <= 10 && !window_; ++n) {
      QAction *entry = main.Menu(QStringLiteral("mnuAddInOption_%1").arg(n));
      if (!entry || !entry->isVisible() || entry->text().remove(u'&') != caption)
        continue;
      entry->trigger();
      Settle();
      QMdiSubWindow *sub = main.mdiArea()->activeSubWindow();
      window_ = sub ? qobject_cast<FrmAddIn *>(sub->widget()) : nullptr;
    }
    EXPECT_TRUE(window_) << qPrintable(caption) << " did not open from the Add-Ins menu";
    if (window_)
      Shoot(QStringLiteral("opened"));
  }
  ~Tool() {
    QPointer<QWidget> alive(window_.data());
    if (window_)
      if (auto *sub = qobject_cast<QMdiSubWindow *>(window_->parentWidget()))
        sub->close();
    Settle();
    EXPECT_FALSE(alive) << qPrintable(caption_) << " did not close";
  }
  bool Opened() const { return window_; }

  template <class T> T *Find(const QString &name) const {
    T *control = window_ && window_->EmbeddedFrame() ? window_->EmbeddedFrame()->findChild<T *>(name) : nullptr;
    EXPECT_TRUE(control) << qPrintable(caption_ + QStringLiteral(": no ") + name);
    return control;
  }
  bool Shown(const QString &name) const {
    const QWidget *control = Find<QWidget>(name);
    return control && control->isVisible();
  }
  // A click on button `index` of the tool's button array, as the mouse
  // gives it: the button must be in sight and enabled.
  bool Click(int index) { return ClickOn(Find<QAbstractButton>(QStringLiteral("cmdButton_%1").arg(index))); }
  bool Click(int index, int times) {
    for (int i = 0; i < times; ++i)
      if (!Click(index))
        return false;
    return true;
  }
  bool Tick(const QString &box) { return ClickOn(Find<QCheckBox>(box)); }
  void Choose(const QString &list, const QString &entry) {
    if (auto *box = Find<QComboBox>(list)) {
      const int at = box->findText(entry);
      EXPECT_GE(at, 0) << qPrintable(list + QStringLiteral(" has no ") + entry);
      box->setCurrentIndex(at);
      Settle();
    }
  }
  QString Text(const QString &box) const {
    const QLineEdit *line = Find<QLineEdit>(box);
    return line ? line->text() : QString();
  }
  QString Current(const QString &list) const {
    const QComboBox *box = Find<QComboBox>(list);
    return box ? box->currentText() : QString();
  }
  // Whether a label of the tool begins with `text`.
  bool Says(const QString &text) const {
    const auto labels = window_->EmbeddedFrame()->findChildren<QLabel *>();
    return std::any_of(labels.cbegin(), labels.cend(),
                       [&text](const QLabel *label) { return label->isVisible() && label->text().startsWith(text); });
  }
  void Shoot(const QString &what) { camera_.Shoot(caption_ + u' ' + what); }

private:
  bool ClickOn(QAbstractButton *button) {
    if (!button)
      return false;
    EXPECT_TRUE(button->isVisible()) << qPrintable(caption_ + QStringLiteral(": ") + button->objectName());
    EXPECT_TRUE(button->isEnabled()) << qPrintable(caption_ + QStringLiteral(": ") + button->objectName());
    if (!button->isVisible() || !button->isEnabled())
      return false;
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
    return true;
  }

  Camera &camera_;
  QString caption_;
  QPointer<FrmAddIn> window_;
};

// The questions the program asked since `from`, titled `title`.
QStringList Asked(qsizetype from, const QString &title) {
  QStringList prompts;
  const auto &questions = testsupport::Dialogs().Questions();
  for (qsizetype i = from; i < questions.size(); ++i)
    if (questions[i].title == title)
      prompts << questions[i].prompt;
  return prompts;
}

qsizetype AskedSoFar() { return testsupport::Dialogs().Questions().size(); }

// The six serial-dilute values of a stored location (fields 5 to 10).
QString SerialDilutePairs(const QString &section, const QString &item) {
  return Ini(section, item).split(u',').mid(5, 6).join(u',');
}

// --- The tools ---

// The simulated stage stands where the configuration says: Move to
// Position, each arrow once at 0.1 mm (10 steps) and back, a look with Z
// lowered 10 mm, and the save stores the locations as they are and sends
// them to the instrument. A growing X count moves the stage to the left, a
// growing Y count to the back (tools/instrument-sim/README.md).
void WalkStageXY(frmMain &main, Camera &camera) {
  Tool tool(main, camera, QStringLiteral("Calibrate Stage X and Y Locations"));
  ASSERT_TRUE(tool.Opened());
  const QString stage2 = Ini(QStringLiteral("Position_1"), QStringLiteral("Item2"));
  ASSERT_TRUE(tool.Click(8));
  ASSERT_TRUE(tool.Shown(QStringLiteral("fraStage")));
  EXPECT_EQ(tool.Current(QStringLiteral("cboPosn")), QStringLiteral("Stage 2"));
  ASSERT_TRUE(tool.Click(2)); // Move to Position
  EXPECT_EQ(SimState(QStringLiteral("Positions/X")), QStringLiteral("2000"));
  EXPECT_EQ(SimState(QStringLiteral("Positions/Y")), QStringLiteral("12500"));
  EXPECT_EQ(tool.Text(QStringLiteral("txtXCurrentStep")), QStringLiteral("2000 steps"));
  const struct {
    int arrow;
    const char *axis, *at;
  } arrows[] = {{13, "X", "2010"}, {14, "X", "2000"}, {12, "Y", "12510"}, {15, "Y", "12500"}};
  for (const auto &a : arrows) {
    ASSERT_TRUE(tool.Click(a.arrow));
    EXPECT_EQ(SimState(QStringLiteral("Positions/") + a.axis), QString::fromLatin1(a.at)) << "arrow " << a.arrow;
  }
  EXPECT_EQ(tool.Text(QStringLiteral("txtXCurrentStep")), QStringLiteral("2000 steps"));
  EXPECT_EQ(tool.Text(QStringLiteral("txtYCurrentStep")), QStringLiteral("12500 steps"));
  tool.Choose(QStringLiteral("cboZStep"), QStringLiteral("10 mm"));
  ASSERT_TRUE(tool.Click(9));
  EXPECT_EQ(SimState(QStringLiteral("Positions/Z")), QStringLiteral("-2000"));
  tool.Shoot(QStringLiteral("over stage 2"));
  EXPECT_EQ(SimState(QStringLiteral("SavedCalibration/STAGE2_X")), QStringLiteral("<missing>"));
  const qsizetype asked = AskedSoFar();
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  ASSERT_TRUE(tool.Click(4));
  tool.Shoot(QStringLiteral("saved"));
  EXPECT_EQ(Asked(asked, QStringLiteral("Save X and Y Axis Positions")).size(), 1);
  EXPECT_EQ(Ini(QStringLiteral("Position_1"), QStringLiteral("Item2")), stage2);
  EXPECT_EQ(Ini(QStringLiteral("DeviceType"), QStringLiteral("AxisCalibratedXY")), QStringLiteral("1"));
  EXPECT_EQ(SimState(QStringLiteral("SavedCalibration/STAGE2_X")), QStringLiteral("2000"));
  EXPECT_EQ(SimState(QStringLiteral("SavedCalibration/STAGE6_Y")), QStringLiteral("12500"));
}

// The Z calibration: down onto the plate at stage 2 with the arrows, once
// at 100 mm, `tens` times at 10 mm and `ones` times at 1 mm; the save
// stores the 1.5 mm the simulated plate stands lower than configured.
void WalkZ(frmMain &main, Camera &camera, int tens, int ones, const QString &touch, const QString &head) {
  Tool tool(main, camera, QStringLiteral("Calibrate Z Axis"));
  ASSERT_TRUE(tool.Opened());
  ASSERT_TRUE(tool.Tick(QStringLiteral("chkToolInstalled")));
  ASSERT_TRUE(tool.Click(8));
  ASSERT_TRUE(tool.Shown(QStringLiteral("fraZAxis")));
  tool.Shoot(QStringLiteral("page"));
  ASSERT_TRUE(tool.Click(2)); // Move to Position
  EXPECT_EQ(Ini(QStringLiteral("HeadType"), QStringLiteral("Installed")), head) << "the module's teach tool";
  // The toolbar names it at once, with the tool still open.
  const QString teachTool =
      Ini(QStringLiteral("HeadType"), QStringLiteral("Item") + head).section(u',', 0, 0).remove(u'"');
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return main.txtPipettor()->text().startsWith(teachTool + QStringLiteral(" / ")); }, 5000));
  EXPECT_TRUE(main.txtPipettor()->text().startsWith(teachTool + QStringLiteral(" / ")))
      << qPrintable(main.txtPipettor()->text());
  EXPECT_EQ(SimState(QStringLiteral("Positions/X")), QStringLiteral("2000"));
  EXPECT_EQ(SimState(QStringLiteral("Positions/Z")), QStringLiteral("0"));
  const qsizetype asked = AskedSoFar();
  for (const auto &[step, times] : {std::pair{QStringLiteral("100 mm"), 1}, std::pair{QStringLiteral("10 mm"), tens},
                                    std::pair{QStringLiteral("1 mm"), ones}}) {
    tool.Choose(QStringLiteral("cboZStep"), step);
    ASSERT_TRUE(tool.Click(9, times));
  }
  EXPECT_EQ(tool.Text(QStringLiteral("txtZCurrentStep")), touch + QStringLiteral(" steps"));
  EXPECT_EQ(SimState(QStringLiteral("Positions/Z")), touch);
  EXPECT_EQ(SimState(QStringLiteral("Operator/TOUCHING")), QStringLiteral("PLATE"));
  // Up 1 mm (200 steps) lifts the teach tool off the plate; down puts it back.
  ASSERT_TRUE(tool.Click(6));
  EXPECT_EQ(SimState(QStringLiteral("Positions/Z")), QString::number(touch.toInt() + 200));
  EXPECT_EQ(SimState(QStringLiteral("Operator/TOUCHING")), QString());
  ASSERT_TRUE(tool.Click(9));
  EXPECT_EQ(SimState(QStringLiteral("Operator/TOUCHING")), QStringLiteral("PLATE"));
  EXPECT_EQ(AskedSoFar(), asked) << "a jog on the way down was refused";
  tool.Shoot(QStringLiteral("on the plate"));
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  ASSERT_TRUE(tool.Click(4));
  tool.Shoot(QStringLiteral("saved"));
  EXPECT_TRUE(Asked(asked, QStringLiteral("Calibrate Z axis")).isEmpty()) << "outside the tolerance";
  EXPECT_EQ(Ini(QStringLiteral("Z_Calibration"), QStringLiteral("DeltaZ")), QStringLiteral("300"));
  EXPECT_EQ(Ini(QStringLiteral("DeviceType"), QStringLiteral("AxisCalibratedZ")), QStringLiteral("1"));
  EXPECT_EQ(SimState(QStringLiteral("SavedCalibration/DELTA_Z")), QStringLiteral("300"));
}

void WalkSyringe(frmMain &main, Camera &camera) {
  Tool tool(main, camera, QStringLiteral("Calibrate Syringe Axis"));
  ASSERT_TRUE(tool.Opened());
  ASSERT_TRUE(tool.Click(10));
  ASSERT_TRUE(tool.Tick(QStringLiteral("chkToolInstalled")));
  ASSERT_TRUE(tool.Click(9));
  tool.Shoot(QStringLiteral("page"));
  ASSERT_TRUE(tool.Click(0)); // to the calibration location, the instructions answered OK
  EXPECT_EQ(SimState(QStringLiteral("Positions/Z")), QStringLiteral("-16000"));
  // The shipped serial-dilute heads' origin is 4000; the teach point lies
  // the teach tool's 3.5 mm (1750 steps) below it, on the blowing-out side.
  EXPECT_EQ(tool.Text(QStringLiteral("txtCurrentCollect")), QStringLiteral("2250"));
  EXPECT_EQ(SimState(QStringLiteral("Positions/S")), QStringLiteral("2250"));
  // At 0.1 mm (50 steps): down once, then up three times; up draws, so the
  // count grows.
  ASSERT_TRUE(tool.Click(8));
  EXPECT_EQ(SimState(QStringLiteral("Positions/S")), QStringLiteral("2200"));
  ASSERT_TRUE(tool.Click(7, 3));
  EXPECT_EQ(SimState(QStringLiteral("Positions/S")), QStringLiteral("2350"));
  EXPECT_EQ(tool.Text(QStringLiteral("txtCurrentCollect")), QStringLiteral("2350"));
  tool.Shoot(QStringLiteral("taught"));
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  ASSERT_TRUE(tool.Click(6));
  tool.Shoot(QStringLiteral("saved"));
  EXPECT_EQ(Ini(QStringLiteral("DeviceType"), QStringLiteral("AxisCalibratedS")), QStringLiteral("1"));
  // Taught 100 steps up from the shown point: every origin 100 further.
  EXPECT_EQ(Ini(QStringLiteral("HeadType"), QStringLiteral("Item12")).split(u',').value(12), QStringLiteral("4100"));
  EXPECT_EQ(Ini(QStringLiteral("HeadType"), QStringLiteral("Item14")).split(u',').value(12), QStringLiteral("4100"));
  EXPECT_EQ(SimState(QStringLiteral("SavedCalibration/ASPIRATEORIGIN_12CH_30_S")), QStringLiteral("4100"));

  // The test page with the 1250 uL head: the teach tool parked, the head
  // taken from its nest, a tip collected at the head's new reference 4100
  // and ejected by its 4 mm stroke (2000 steps) beyond it, on the
  // blowing-out side: 2100. The box keeps the teach tool's point, 4100 less
  // 1750.
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  ASSERT_TRUE(tool.Click(14));
  tool.Shoot(QStringLiteral("teach tool parked"));
  if (QCheckBox *fitted = tool.Find<QCheckBox>(QStringLiteral("chkToolInstalled")); fitted && !fitted->isChecked())
    ASSERT_TRUE(tool.Tick(QStringLiteral("chkToolInstalled")));
  ASSERT_TRUE(tool.Click(9));
  tool.Choose(QStringLiteral("cboHeadType"), QStringLiteral("1 Channel Head 1250 uL"));
  ASSERT_TRUE(tool.Click(13));
  EXPECT_EQ(Ini(QStringLiteral("HeadType"), QStringLiteral("Installed")), QStringLiteral("3"));
  ASSERT_TRUE(tool.Click(3));
  EXPECT_EQ(SimState(QStringLiteral("Positions/S")), QStringLiteral("4100"));
  EXPECT_EQ(tool.Text(QStringLiteral("txtCurrentCollect")), QStringLiteral("2350"));
  tool.Shoot(QStringLiteral("tip collected at the reference"));
  ASSERT_TRUE(tool.Click(2));
  EXPECT_EQ(SimState(QStringLiteral("Positions/S")), QStringLiteral("2100"));
  EXPECT_EQ(tool.Text(QStringLiteral("txtCurrentCollect")), QStringLiteral("2350"));
  tool.Shoot(QStringLiteral("tip ejected beyond the reference"));
}

// A tool that teaches with the 1/8/12 module's teach tool, on the 96/384
// module: Continue names the module and the tool that fits it, and the
// first page stays.
void WalkRefusal(frmMain &main, Camera &camera, const QString &caption, int continueIndex) {
  Tool tool(main, camera, caption);
  ASSERT_TRUE(tool.Opened());
  const qsizetype asked = AskedSoFar();
  ASSERT_TRUE(tool.Click(continueIndex));
  const QStringList told = Asked(asked, QStringLiteral("Incorrect Pipetting Module Installed"));
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told[0].toStdString(),
            "Please install the 1/8/12 Channel Pipetting Module\r\n\r\nThe installed module is the 96/384 Channel "
            "Pipetting Module. Fit the module with \"Change Pipetting Module\" in the Add-Ins menu, then try again.");
  EXPECT_TRUE(tool.Shown(QStringLiteral("fraInitial")));
  EXPECT_FALSE(tool.Shown(QStringLiteral("fraStage")));
  tool.Shoot(QStringLiteral("refused"));
}

void WalkChangeModule(frmMain &main, Camera &camera) {
  Tool tool(main, camera, QStringLiteral("Change Pipetting Module"));
  ASSERT_TRUE(tool.Opened());
  ASSERT_TRUE(tool.Tick(QStringLiteral("chkToolInstalled")));
  ASSERT_TRUE(tool.Click(8));
  const QString done =
      QStringLiteral("Pipettor Module change complete, new module is '1/8/12 Channel Pipetting Module'");
  for (int step = 0; step < 10 && !tool.Says(done); ++step) {
    ASSERT_TRUE(tool.Click(1)); // Start, then Next
    tool.Shoot(QStringLiteral("step"));
  }
  EXPECT_TRUE(tool.Says(done));
  EXPECT_EQ(Ini(QStringLiteral("CageType"), QStringLiteral("Installed")), QStringLiteral("2"));
  // The new module came bare: the toolbar says so while the wizard is still
  // open.
  EXPECT_TRUE(QTest::qWaitFor(
      [&main] { return main.txtPipettor()->text().startsWith(QLatin1String("No pipette head")); }, 5000));
  EXPECT_EQ(main.txtPipettor()->text(), QStringLiteral("No pipette head installed / No tips installed"));
}

// To the calibration page of a teach-tool tool: straight there when the
// teach tool is the installed head, else through the page that asks.
void OpenTeachToolPage(Tool &tool, int initialContinue, int warningContinue) {
  ASSERT_TRUE(tool.Click(initialContinue));
  if (tool.Shown(QStringLiteral("chkToolInstalled"))) {
    tool.Shoot(QStringLiteral("asks for the teach tool"));
    ASSERT_TRUE(tool.Tick(QStringLiteral("chkToolInstalled")));
    ASSERT_TRUE(tool.Click(warningContinue));
  }
  ASSERT_TRUE(tool.Shown(QStringLiteral("fraStage")));
}

// Move to Position, then at 1 mm (80 steps) once left and once down (to the
// front), each watched on the simulator (a growing SD X count goes right, a
// growing SD Y count to the front), then `rights` + 1 times right and `ups`
// + 1 times up onto the reference point the simulated operator sees touched.
void TeachSerialDilute(Tool &tool, const QString &fromX, const QString &fromY, int rights, int ups,
                       const QString &touch) {
  ASSERT_TRUE(tool.Click(2));
  EXPECT_EQ(SimState(QStringLiteral("Positions/SD_X")), fromX);
  EXPECT_EQ(SimState(QStringLiteral("Positions/SD_Y")), fromY);
  EXPECT_EQ(tool.Text(QStringLiteral("txtSDXCurrentStep")), fromX + QStringLiteral(" steps"));
  tool.Choose(QStringLiteral("cboSDXYStep"), QStringLiteral("1 mm"));
  EXPECT_EQ(SimState(QStringLiteral("Operator/TOUCHING")), QString());
  ASSERT_TRUE(tool.Click(13));
  EXPECT_EQ(SimState(QStringLiteral("Positions/SD_X")), QString::number(fromX.toInt() - 80));
  ASSERT_TRUE(tool.Click(15));
  EXPECT_EQ(SimState(QStringLiteral("Positions/SD_Y")), QString::number(fromY.toInt() + 80));
  ASSERT_TRUE(tool.Click(14, rights + 1));
  EXPECT_EQ(SimState(QStringLiteral("Positions/SD_X")), QString::number(fromX.toInt() + 80 * rights));
  ASSERT_TRUE(tool.Click(12, ups + 1));
  EXPECT_EQ(SimState(QStringLiteral("Positions/SD_Y")), QString::number(fromY.toInt() - 80 * ups));
  EXPECT_EQ(SimState(QStringLiteral("Operator/TOUCHING")), touch);
  tool.Shoot(QStringLiteral("on the reference point"));
}

void WalkSerialDilute(frmMain &main, Camera &camera) {
  Tool tool(main, camera, QStringLiteral("Calibrate Serial Dilute Locations"));
  ASSERT_TRUE(tool.Opened());
  ASSERT_NO_FATAL_FAILURE(OpenTeachToolPage(tool, 8, 0));
  EXPECT_EQ(tool.Current(QStringLiteral("cboPosn")), QStringLiteral("Stage 2"));
  tool.Shoot(QStringLiteral("page"));
  // Nothing taught yet: Save says so and stores nothing.
  const QString before = Ini(QStringLiteral("Position_1"), QStringLiteral("Item2"));
  qsizetype asked = AskedSoFar();
  ASSERT_TRUE(tool.Click(4));
  EXPECT_EQ(Asked(asked, QStringLiteral("Calibrate Serial Dilute Locations")).value(0).section(u'\r', 0, 0),
            QStringLiteral("Nothing was taught, so there is nothing to save."));
  EXPECT_EQ(Ini(QStringLiteral("Position_1"), QStringLiteral("Item2")), before);

  ASSERT_NO_FATAL_FAILURE(
      TeachSerialDilute(tool, QStringLiteral("1600"), QStringLiteral("8800"), 2, 1, QStringLiteral("STAGE2")));
  asked = AskedSoFar();
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  ASSERT_TRUE(tool.Click(4));
  tool.Shoot(QStringLiteral("saved"));
  EXPECT_EQ(Asked(asked, QStringLiteral("Save Serial Dilute X and Y Axis Positions")).size(), 1);
  // 2 mm to the right, 1 mm to the back: stage 2's 20, 110 mm become 22, 109.
  EXPECT_EQ(SerialDilutePairs(QStringLiteral("Position_1"), QStringLiteral("Item2")),
            QStringLiteral("22,109,22,118,22,109"));
  EXPECT_EQ(SerialDilutePairs(QStringLiteral("Position_1"), QStringLiteral("Item1")),
            QStringLiteral("22,14,22,23,22,14"));
  EXPECT_EQ(Ini(QStringLiteral("DeviceType"), QStringLiteral("AxisCalibratedSDXY")), QStringLiteral("1"));
  EXPECT_EQ(SimState(QStringLiteral("SavedCalibration/WELL_A1_SD_X")), QStringLiteral("1760"));
  EXPECT_EQ(SimState(QStringLiteral("SavedCalibration/WELL_A1_SD_Y")), QStringLiteral("1120"));
}

void WalkNest(frmMain &main, Camera &camera) {
  {
    // The operator who has no teach tool fitted is asked to clear a stage
    // for the head: a page of fewer lines than the question before it, so
    // the window has no reason to grow (it grew by rows of empty space when
    // its wrapped lines were measured at a narrow guess of their width).
    Tool tool(main, camera, QStringLiteral("Calibrate Pipette Head Nest Locations"));
    ASSERT_TRUE(tool.Opened());
    ASSERT_TRUE(tool.Click(10));
    ASSERT_TRUE(tool.Shown(QStringLiteral("chkToolUninstalled")));
    const QWidget *asking = tool.Find<QWidget>(QStringLiteral("fraWarning"));
    ASSERT_TRUE(asking && asking->parentWidget());
    const int askingHeight = asking->parentWidget()->height();
    ASSERT_TRUE(tool.Tick(QStringLiteral("chkToolUninstalled")));
    ASSERT_TRUE(tool.Click(3));
    ASSERT_TRUE(tool.Shown(QStringLiteral("fraEject")));
    tool.Shoot(QStringLiteral("asks for an empty stage"));
    EXPECT_EQ(asking->parentWidget()->height(), askingHeight);
  }
  Tool tool(main, camera, QStringLiteral("Calibrate Pipette Head Nest Locations"));
  ASSERT_TRUE(tool.Opened());
  ASSERT_NO_FATAL_FAILURE(OpenTeachToolPage(tool, 10, 3));
  EXPECT_EQ(tool.Current(QStringLiteral("cboNestType")), QStringLiteral("Head Nest 1/8 Channel"));
  tool.Shoot(QStringLiteral("page"));
  // The serial-dilute save has moved the nests with every location (143,
  // 105 mm became 145, 104); the nest holder itself stands 1 mm further right and
  // 1 mm further back.
  ASSERT_NO_FATAL_FAILURE(
      TeachSerialDilute(tool, QStringLiteral("11600"), QStringLiteral("8320"), 1, 1, QStringLiteral("NEST8")));
  const qsizetype asked = AskedSoFar();
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
  ASSERT_TRUE(tool.Click(4));
  tool.Shoot(QStringLiteral("saved"));
  EXPECT_EQ(Asked(asked, QStringLiteral("Save Nest X and Y Positions")).size(), 1);
  EXPECT_EQ(SerialDilutePairs(QStringLiteral("Position_1"), QStringLiteral("Item10")),
            QStringLiteral("146,103,146,103,146,103"));
  EXPECT_EQ(SerialDilutePairs(QStringLiteral("Position_1"), QStringLiteral("Item11")),
            QStringLiteral("153,103,153,103,153,103"));
  EXPECT_EQ(Ini(QStringLiteral("DeviceType"), QStringLiteral("AxisCalibratedSDNest")), QStringLiteral("1"));
  EXPECT_EQ(SimState(QStringLiteral("SavedCalibration/NEST8_SD_X")), QStringLiteral("11680"));
  EXPECT_EQ(SimState(QStringLiteral("SavedCalibration/NEST8_SD_Y")), QStringLiteral("8240"));
  EXPECT_EQ(SimState(QStringLiteral("SavedCalibration/NEST12_SD_X")), QStringLiteral("12240"));
  // The slots inside the nests are back at their factory values.
  EXPECT_TRUE(Ini(QStringLiteral("NestType"), QStringLiteral("Item1"))
                  .startsWith(QStringLiteral("\"Head Nest 1/8 Channel\",NEST8,\"Slot 1\",1_CH_SHORT,1,13,10,")))
      << Ini(QStringLiteral("NestType"), QStringLiteral("Item1")).toStdString();
}

void WalkOnScreen() {
  Camera camera(QStringLiteral(ORBELLE_BINARY_DIR "/calibrationwalk"));
  ASSERT_TRUE(firstrun::PrepareDataFolder(QStringLiteral("calibration")));
  IniHelper::ClearCache();
  OperatorSimulator sim;
  ASSERT_TRUE(sim.Start());
  testsupport::Dialogs().Clear();

  std::unique_ptr<Application> app = firstrun::StartProgram({});
  frmMain &main = app->Main();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  camera.Shoot(QStringLiteral("start"));

  // On the shipped 96/384 module.
  WalkStageXY(main, camera);
  WalkZ(main, camera, 3, 7, QStringLiteral("-27400"), QStringLiteral("15"));
  WalkRefusal(main, camera, QStringLiteral("Calibrate Serial Dilute Locations"), 8);
  WalkRefusal(main, camera, QStringLiteral("Calibrate Pipette Head Nest Locations"), 10);

  // The 1/8/12 module fitted from the same menu, and its teach tool taught,
  // in the order the help pages give.
  WalkChangeModule(main, camera);
  WalkZ(main, camera, 4, 5, QStringLiteral("-29000"), QStringLiteral("14"));
  WalkSerialDilute(main, camera);
  WalkNest(main, camera);
  WalkSyringe(main, camera);

  camera.Shoot(QStringLiteral("end"));
  firstrun::CloseProgram(app);
  sim.Stop();
}

TEST(CalibrationWalk, EveryCalibrationToolSavesOnTheSimulator) {
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    WalkOnScreen();
    return;
  }
  if (testsupport::VirtualScreen().isEmpty())
    GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh installs it): the tools were not walked";
  EXPECT_TRUE(firstrun::PassesOnScreen(kOnScreen, QStringLiteral("1280x900x24"), 600000));
}

} // namespace
