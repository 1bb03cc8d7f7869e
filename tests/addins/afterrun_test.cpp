// The tools after a run, on the real driver, the real run page and
// pellion-sim: whether the run completed, was stopped by the operator or
// ended on a fault of the instrument, it leaves the link's Abort set (its
// closing steps set it). A tool's talk with the instrument is its own: its
// first line reaches the instrument and is answered. The upload of Pellion
// Setup, the way out of a calibration the run refused, sends every line and
// ends with the instrument's save.

#include "../run/runtesthelpers.h"

#include "componentfactory.h"
#include "currentrecords.h"
#include "driverdoubles.h"
#include "iaddin.h"
#include "iconfig.h"
#include "messagerouter.h"
#include "setup/setup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

enum class Ending { Completed, Stopped, Fault };

const char *NameOf(Ending ending) {
  switch (ending) {
  case Ending::Completed: return "Completed";
  case Ending::Stopped: return "Stopped";
  case Ending::Fault: return "Fault";
  }
  return "";
}

// A tool's first talk with the instrument, as the operator starts it.
struct Talk {
  const char *name;
  const char *module;
  // Clicks and ticks that come before the button and send nothing.
  std::function<void(QWidget *page)> prepare;
  int button;
  // The boxes the talk asks, answered in order.
  QList<int> answers;
  // The tool's first line (the start of it, for a line that carries a value).
  const char *firstLine;
  // A Save To Pellion: the whole calibration text goes, ending with the save.
  bool upload = false;
};

void PrintTo(const Talk &talk, std::ostream *os) { *os << talk.name; }
void PrintTo(Ending ending, std::ostream *os) { *os << NameOf(ending); }

QAbstractButton *ButtonOf(QWidget *page, int index) {
  return page->findChild<QAbstractButton *>(QStringLiteral("cmdButton_%1").arg(index));
}
void Click(QWidget *page, int index) {
  QAbstractButton *button = ButtonOf(page, index);
  ASSERT_TRUE(button) << "no button " << index;
  ASSERT_TRUE(button->isEnabled()) << "button " << index << " is not enabled";
  button->click();
}
void Tick(QWidget *page, const char *box) {
  auto *check = page->findChild<QCheckBox *>(QString::fromLatin1(box));
  ASSERT_TRUE(check) << box;
  check->setChecked(true);
}

// The driver as a tool sees it: the lines the tool sends are recorded in
// front of the real link, with whether each was taken.
class ToolDriver final : public RecordingDriver, public MessageRouter {
public:
  qint16 ShowMessageDialogue(const QString &prompt, qint16 buttons, const QString &title, qint16 extraStyle,
                             AnswerInLog answer) override {
    return real->ShowMessageDialogue(prompt, buttons, title, extraStyle, answer);
  }
  std::shared_ptr<pellion::Connect> real;
};

class ToolAfterRun : public RunTest, public ::testing::WithParamInterface<std::tuple<Talk, Ending>> {
protected:
  void SetUp() override {
    qputenv("ORBELLE_PLUGIN_PATH", testsupport::PluginDir().toUtf8());
    RunTest::SetUp();
  }
  void TearDown() override {
    if (page && release)
      release();
    addIn.reset();
    config.reset();
    tool->real.reset();
    RunTest::TearDown();
  }

  // The run, ended as `ending` says; the scenario refuses the run's second
  // move for a fault.
  void Run(Ending ending) {
    ASSERT_NO_FATAL_FAILURE(Start(ending == Ending::Fault ? QStringLiteral("on \"MOVE X 2\" ignored\n") : QString()));
    AddMainSequence();
    AddCommand(QStringLiteral("TESTCMD.2"), {{"T:Main", QStringLiteral("MOVE X 1\r\nINTERNAL_PAUSE,1\r\nMOVE X 2")}});
    QTimer stopper;
    bool stopped = false;
    if (ending == Ending::Stopped) {
      // The operator's Stop while the run pauses, and Cancel at its question.
      QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (stopped || !sim.ReceivedLines().contains(QStringLiteral("MOVE X 1")))
          return;
        stopped = true;
        testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
        form->PauseRun();
      });
      stopper.start(10);
    }
    form->StartRun();
    stopper.stop();
    const QString said = host.Status.value(host.Status.size() - 1);
    switch (ending) {
    case Ending::Completed: ASSERT_EQ(said, "Run completed, ready") << qPrintable(Prompts().join(u'|')); break;
    case Ending::Stopped:
      ASSERT_TRUE(stopped);
      ASSERT_EQ(said, "Run aborted");
      break;
    case Ending::Fault:
      ASSERT_TRUE(sim.ReceivedLines().contains(QStringLiteral("MOVE X 2")));
      ASSERT_NE(said, "Run completed, ready");
      break;
    }
    // What every ending leaves behind.
    ASSERT_TRUE(driver->MachineControl()->Abort()) << "the run left the link's Abort clear";
    testsupport::Dialogs().Clear();
    heard = sim.ReceivedLines().size();
    // The tools work on the shipped settings, the link as the run left it.
    UseSettingsText(testsupport::ReadFile(testsupport::Resource("Pellion.ini.new")));
    Set("Settings_Communication", "ComPort", "7");
  }

  // The tool of `talk`'s module on the driver, in a host of its own.
  void Open(const Talk &talk) {
    tool->real = driver;
    tool->link = std::make_shared<RecordingLink>(driver->MachineControl());
    const QString identifier = QString::fromLatin1(talk.module) + QStringLiteral(".Connect");
    if (QString::fromLatin1(talk.module) == u"OBPConfig") {
      config = ComponentFactory::CreateAs<IConfig>(identifier);
      ASSERT_TRUE(config) << talk.module;
      const std::shared_ptr<IConfigForm> form = config->Form();
      ASSERT_TRUE(form);
      form->setFormParent(&toolHost);
      form->setObjectParent(tool);
      form->LoadDefaults();
      page = form->Frame();
      release = [form] {
        form->setFormParent(nullptr);
        form->setObjectParent(nullptr);
      };
      return;
    }
    addIn = ComponentFactory::CreateAs<IAddIn>(identifier);
    ASSERT_TRUE(addIn) << talk.module;
    const std::shared_ptr<IAddInForm> form = addIn->Form();
    ASSERT_TRUE(form);
    form->setObjectParent(tool);
    form->setFormParent(&toolHost);
    form->LoadDefaults();
    page = form->Frame();
    release = [form] {
      form->setFormParent(nullptr);
      form->setObjectParent(nullptr);
    };
  }

  // The Save To Pellion text of the build, line by line.
  QStringList UploadLines(const char *module) const {
    CurrentRecords records;
    LoadCurrentRecords(records);
    const setup::Build build =
        QString::fromLatin1(module) == u"OBPPellionSetup" ? setup::PellionSetupBuild() : setup::CalibrateDeviceBuild();
    return setup::UploadText(records, build).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  }

  std::shared_ptr<ToolDriver> tool = std::make_shared<ToolDriver>();
  RecordingHost toolHost;
  std::shared_ptr<IAddIn> addIn;
  std::shared_ptr<IConfig> config;
  QWidget *page = nullptr;
  std::function<void()> release;
  qsizetype heard = 0;
};

TEST_P(ToolAfterRun, TheToolsFirstLineReachesTheInstrument) {
  const auto &[talk, ending] = GetParam();
  ASSERT_NO_FATAL_FAILURE(Run(ending));
  ASSERT_NO_FATAL_FAILURE(Open(talk));
  ASSERT_TRUE(page);
  if (talk.prepare) {
    ASSERT_NO_FATAL_FAILURE(talk.prepare(page));
  }
  const QStringList expected = talk.upload ? UploadLines(talk.module) : QStringList();
  for (const int answer : talk.answers)
    testsupport::Dialogs().QueueMsgBoxResult(answer);
  ASSERT_NO_FATAL_FAILURE(Click(page, talk.button));

  const QStringList sent = tool->link->Sent;
  ASSERT_FALSE(sent.isEmpty()) << "the tool sent nothing; status: " << qPrintable(toolHost.Status.join(u'|'));
  EXPECT_TRUE(tool->link->Taken.value(0)) << "the instrument did not take " << qPrintable(sent.first())
                                          << "; status: " << qPrintable(toolHost.Status.join(u'|'));
  // The first of the tool's lines that goes over the line (a RESUME outside
  // a pause is the driver's own business) reached the instrument and was
  // answered.
  const auto wire = std::find_if(sent.cbegin(), sent.cend(), [&talk](const QString &line) {
    return line.startsWith(QString::fromLatin1(talk.firstLine));
  });
  const qsizetype first = wire == sent.cend() ? -1 : wire - sent.cbegin();
  ASSERT_GE(first, 0) << qPrintable(sent.join(u'|'));
  EXPECT_TRUE(tool->link->Taken.value(first)) << qPrintable(sent.at(first));
  EXPECT_TRUE(sim.ReceivedLines().mid(heard).contains(sent.at(first)))
      << qPrintable(sent.join(u'|')) << "\nreceived: " << qPrintable(sim.ReceivedLines().mid(heard).join(u'|'));
  if (talk.upload) {
    EXPECT_EQ(sent, expected);
    EXPECT_FALSE(tool->link->Taken.contains(false));
    // The instrument got every line of the text, in order, the save last.
    const QStringList heardUpload = sim.ReceivedLines().mid(heard).filter(QRegularExpression("^SET_CALIBRATION "));
    EXPECT_EQ(heardUpload, expected);
    EXPECT_EQ(heardUpload.value(heardUpload.size() - 1), QStringLiteral("SET_CALIBRATION SAVE"));
    QSettings state(sim.StatePath(), QSettings::IniFormat);
    EXPECT_EQ(state.value(QStringLiteral("SavedCalibration/STAGE1_X")).toString(), expected.first().section(u' ', 2));
    EXPECT_EQ(toolHost.Status.last(), QString());
  }
}

const Talk kTalks[] = {
    {"SetupQuery", "OBPCalibrateDevice", {}, 2, {}, "STATUS_STAGE"},
    {"SetupUpload", "OBPCalibrateDevice", {}, 0, {msgbox::OK}, "SET_CALIBRATION STAGE1_X ", true},
    {"SetupDownload", "OBPCalibrateDevice", {}, 1, {msgbox::OK}, "GET_CALIBRATION STAGE1_X"},
    {"OlderSetupUpload", "OBPPellionSetup", {}, 0, {msgbox::OK}, "SET_CALIBRATION STAGE1_X ", true},
    {"Calibration",
     "OBPCalibrate",
     [](QWidget *page) {
       Click(page, 1);
       Tick(page, "chkContinueXY");
     },
     24,
     {},
     "STATUS MODE"},
    {"StageXY", "OBPCalibrateXY", {}, 8, {}, "REV"},
    {"ZAxis", "OBPCalibrateZ", [](QWidget *page) { Tick(page, "chkToolInstalled"); }, 8, {}, "REV"},
    {"SyringeAxis", "OBPCalibrateS", {}, 10, {}, "REV"},
    {"SerialDiluteXY", "OBPCalibrateSDXY", {}, 8, {}, "REV"},
    {"HeadNest", "OBPCalibrateNest", {}, 10, {}, "REV"},
    {"ChangeModule", "OBPChangeCage", [](QWidget *page) { Tick(page, "chkToolInstalled"); }, 8, {}, "STATUS MOTION"},
    {"ChangeHead", "OBPChangeHead", {}, 1, {}, "SET_SPEED S "},
    {"OptionsConnectionTest", "OBPConfig", {}, 0, {}, "STATUS MODE"},
};

INSTANTIATE_TEST_SUITE_P(Tools, ToolAfterRun,
                         ::testing::Combine(::testing::ValuesIn(kTalks),
                                            ::testing::Values(Ending::Completed, Ending::Stopped, Ending::Fault)),
                         [](const ::testing::TestParamInfo<std::tuple<Talk, Ending>> &info) {
                           return std::string(std::get<0>(info.param).name) + "After" + NameOf(std::get<1>(info.param));
                         });

} // namespace
