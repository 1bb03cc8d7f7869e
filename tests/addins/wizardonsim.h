#pragma once
// The change wizards on the real driver and pellion-sim: every line a
// wizard sends is recorded in front of the link (the driver's own lines,
// such as its discovery when the link opens, are not the wizard's), its
// questions go to the real driver, and the page is hosted by a window that
// records its status panel and close guard.

#include "addinhelpers.h"

#include "driverdoubles.h"
#include "hostrunstate.h"
#include "messagerouter.h"
#include "recordinghost.h"
#include "simdriver.h"

#include <QPushButton>

#include <memory>

namespace addintest {

// The recording driver that asks its questions through the real one.
class RoutingDriver final : public RecordingDriver, public MessageRouter {
public:
  qint16 ShowMessageDialogue(const QString &prompt, qint16 buttons, const QString &title, qint16 extraStyle,
                             AnswerInLog answer) override {
    return real->ShowMessageDialogue(prompt, buttons, title, extraStyle, answer);
  }
  std::shared_ptr<pellion::Connect> real;
};

// A host window while a run executes: it records its status panel.
struct BusyHost final : public QWidget, public IHostWindow, public IRunStateHost {
  bool Changed() const override { return false; }
  void setChanged(bool) override {}
  void SetStatusText(const QString &text) override { Status << text; }
  bool RunExecuting() const override { return true; }
  QStringList Status;
};

// A wizard page of type Form on the driver.
template <class Form> class WizardOnSimTest : public SimDriverTest {
protected:
  void TearDown() override {
    form.reset();
    recorder->real.reset();
    SimDriverTest::TearDown();
  }
  // The shipped Pellion.ini with short time-outs.
  void UseShippedSettings() {
    UseSettingsText(testsupport::ReadFile(testsupport::Resource("Pellion.ini.new")));
    Set("Settings_Communication", "Timeout", "2");
  }
  // The page on the real driver; the port points at the simulator (or at
  // nothing when `scenario` is null).
  void Open(const char *scenario) {
    QString linkPath = testsupport::DataDir() + "/no-such-port";
    if (scenario) {
      ASSERT_NO_FATAL_FAILURE(StartSimulator(scenario));
      linkPath = sim.LinkPath();
    }
    ConnectDriver(linkPath, 1);
    recorder->real = driver;
    recorder->link = std::make_shared<RecordingLink>(driver->MachineControl());
    form = std::make_shared<Form>();
    form->setFormParent(&host);
    form->setObjectParent(recorder);
    form->LoadDefaults();
  }
  // A Start/Next click and the lines it sent.
  QStringList Click() {
    form->StartButton()->click();
    return recorder->link->Take();
  }
  QString Status() const { return host.Status.isEmpty() ? QString() : host.Status.last(); }
  QString Caption() const { return form->StartButton()->text(); }

  std::shared_ptr<RoutingDriver> recorder = std::make_shared<RoutingDriver>();
  RecordingHost host;
  std::shared_ptr<Form> form;
};

} // namespace addintest
