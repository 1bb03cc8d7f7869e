// Pellion Setup's round trips on the shipped configurations, driven as the
// operator drives the page (its buttons, the file dialog answered through
// the dialogs seam): a backup saved to a file and loaded back, and every
// calibration value loaded from the default simulated instrument, each
// leave Pellion.ini as it was, byte for byte.

#include "wizardonsim.h"

#include "setup/frmaddin.h"

#include <QPushButton>

#include <functional>
#include <memory>
#include <string_view>

using namespace addintest;

namespace {

using setup::CalibrateDeviceForm;
using setup::PellionSetupForm;

// One shipped configuration with one build of the tool.
struct Shipped {
  const char *configuration; // file name in resources/
  const char *build;
  std::function<std::shared_ptr<setup::frmAddIn>()> make;
};

void PrintTo(const Shipped &s, std::ostream *out) { *out << s.configuration << " with " << s.build; }

template <class Form> std::shared_ptr<setup::frmAddIn> Make() { return std::make_shared<Form>(); }

// Each configuration with the build its Add-Ins menu lists, and with the
// other build too: both read and write the same file.
const Shipped kShipped[] = {
    {"Pellion.ini.new", "PellionSetup", Make<PellionSetupForm>},
    {"Pellion.ini.new", "CalibrateDevice", Make<CalibrateDeviceForm>},
    {"Pellion-calibration.ini.new", "CalibrateDevice", Make<CalibrateDeviceForm>},
    {"Pellion-calibration.ini.new", "PellionSetup", Make<PellionSetupForm>},
};

// The lines where a text differs from the expected one, each as both.
::testing::AssertionResult SameBytes(const QByteArray &expected, const QByteArray &actual) {
  if (expected == actual)
    return ::testing::AssertionSuccess();
  const QList<QByteArray> a = expected.split('\n');
  const QList<QByteArray> b = actual.split('\n');
  auto failure = ::testing::AssertionFailure();
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
    if (a.value(i) != b.value(i))
      failure << "\nline " << i + 1 << ": expected \"" << a.value(i).trimmed().toStdString() << "\"\n"
              << std::string(QString::number(i + 1).size() + 7, ' ') << "got \"" << b.value(i).trimmed().toStdString()
              << '"';
  return failure;
}

class ShippedBackup : public ::testing::TestWithParam<Shipped> {
protected:
  void TearDown() override {
    if (form)
      form->setFormParent(nullptr);
    form.reset();
  }
  RecordingHost host;
  std::shared_ptr<setup::frmAddIn> form;
};

TEST_P(ShippedBackup, SaveToFileThenLoadFromFileKeepsEveryByte) {
  const QByteArray shipped = testsupport::ReadFile(testsupport::Resource(GetParam().configuration));
  ASSERT_FALSE(shipped.isEmpty());
  WriteIni(shipped);
  form = GetParam().make();
  form->setFormParent(&host);
  form->LoadDefaults();
  // Opening the page stores what it shows: the same values.
  ASSERT_TRUE(SameBytes(shipped, testsupport::ReadFile(IniPath())));

  const QString backup = testsupport::DataDir() + QStringLiteral("/backups/calibration.bak");
  QDir().mkpath(testsupport::DataDir() + QStringLiteral("/backups"));
  testsupport::Dialogs().QueueFileName(backup);
  form->cmdButton(4)->click();
  ASSERT_TRUE(testsupport::Dialogs().Questions().value(1).prompt.startsWith("Your calibration data has been exported"));

  testsupport::Dialogs().Clear();
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
  testsupport::Dialogs().QueueFileName(backup);
  form->cmdButton(3)->click();
  // The value list holds no stage numbers: every position that has one
  // keeps it, the six stages and two tip racks of the first device and the
  // three stages of the second.
  const QString kept = std::string_view(GetParam().build) == "PellionSetup"
                           ? QStringLiteral("The backup holds no stage numbers: 11 positions kept their stage "
                                            "numbers from the current configuration.")
                           : QString();
  EXPECT_EQ(testsupport::Dialogs().Questions().last().prompt,
            "Your calibration data has been imported from:\r\n\r\n" + backup + "\r\n\r\n" + kept);
  EXPECT_TRUE(SameBytes(shipped, testsupport::ReadFile(IniPath())));
}

INSTANTIATE_TEST_SUITE_P(Configurations, ShippedBackup, ::testing::ValuesIn(kShipped));

// The same on the real driver and the default simulated instrument.
class ShippedDownload : public SimDriverTest, public ::testing::WithParamInterface<Shipped> {
protected:
  void TearDown() override {
    if (form)
      form->setFormParent(nullptr);
    form.reset();
    SimDriverTest::TearDown();
  }
  RecordingHost host;
  std::shared_ptr<setup::frmAddIn> form;
};

TEST_P(ShippedDownload, LoadFromPellionKeepsEveryByte) {
  const QByteArray shipped = testsupport::ReadFile(testsupport::Resource(GetParam().configuration));
  UseSettingsText(shipped);
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  ConnectDriver(sim.LinkPath(), 1);
  form = GetParam().make();
  form->setFormParent(&host);
  form->setObjectParent(driver);
  form->LoadDefaults();
  // The driver learns the instrument when its port opens; the default
  // instrument is the one the file describes.
  driver->MachineControl()->setPortOpen(true);
  ASSERT_TRUE(SameBytes(shipped, testsupport::ReadFile(ini)));

  form->cmdButton(1)->click();
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1u);
  EXPECT_EQ(testsupport::Dialogs().Questions()[0].title, "Download Calibration Data from Pellion");
  EXPECT_EQ(host.Status.last(), "");
  EXPECT_TRUE(sim.ReceivedLines().contains("GET_CALIBRATION NEST12_SD_Y"));
  EXPECT_TRUE(SameBytes(shipped, testsupport::ReadFile(ini)));
}

// Everything the file holds sent to the instrument, then asked back.
TEST_P(ShippedDownload, SaveToPellionThenLoadFromPellionKeepsEveryByte) {
  const QByteArray shipped = testsupport::ReadFile(testsupport::Resource(GetParam().configuration));
  UseSettingsText(shipped);
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  ConnectDriver(sim.LinkPath(), 1);
  form = GetParam().make();
  form->setFormParent(&host);
  form->setObjectParent(driver);
  form->LoadDefaults();
  form->cmdButton(0)->click();
  ASSERT_TRUE(sim.ReceivedLines().contains("SET_CALIBRATION SAVE"));
  form->cmdButton(1)->click();
  EXPECT_EQ(host.Status.last(), "");
  EXPECT_TRUE(SameBytes(shipped, testsupport::ReadFile(ini)));
}

INSTANTIATE_TEST_SUITE_P(Configurations, ShippedDownload, ::testing::ValuesIn(kShipped));

} // namespace
