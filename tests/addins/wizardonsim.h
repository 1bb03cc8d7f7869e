#pragma once
// The change wizards on the real driver and pellion-sim: every line a
// wizard sends is recorded in front of the link (the driver's own lines,
// such as its discovery when the link opens, are not the wizard's), and the
// page is hosted by a window that records its status panel and close guard.

#include "../sim/simprocess.h"
#include "addinhelpers.h"

#include "appdata.h"
#include "connect.h"
#include "hostrunstate.h"
#include "driverversion.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "messagerouter.h"
#include "recordinghost.h"

#include <QPushButton>

#include <functional>
#include <memory>

namespace addintest {

// The link as the wizard sees it: every line it sends is kept.
class RecordingLink final : public IMachineControl {
public:
  explicit RecordingLink(std::shared_ptr<IMachineControl> real) : real_(std::move(real)) {}
  bool SendCommand(const QString &line, QString *reply, bool wait) override {
    Lines << line;
    if (BeforeSend)
      BeforeSend(line);
    return real_->SendCommand(line, reply, wait);
  }
  bool Abort() const override { return real_->Abort(); }
  void setAbort(bool on) override { real_->setAbort(on); }
  void setPortOpen(bool open) override { real_->setPortOpen(open); }
  // The lines sent since the last call.
  QStringList Take() { return std::exchange(Lines, {}); }
  QStringList Lines;
  std::function<void(const QString &)> BeforeSend;

private:
  std::shared_ptr<IMachineControl> real_;
};

// The driver as the wizard sees it: its link recorded, its questions asked
// by the real driver.
class RecordingDriver final : public ICmds, public MessageRouter {
public:
  std::shared_ptr<IMachineControl> MachineControl() override { return link; }
  qint16 ShowMessageDialogue(const QString &prompt, qint16 buttons, const QString &title, qint16 extraStyle) override {
    return real->ShowMessageDialogue(prompt, buttons, title, extraStyle);
  }
  std::shared_ptr<RecordingLink> link;
  std::shared_ptr<pellion::Connect> real;
};

inline void SetIni(const QString &section, const QString &key, const QString &value) {
  IniHelper().WriteValue(section, key, IniPath(), value);
}

// A host window while a run executes: it records its status panel.
struct BusyHost final : public QWidget, public IHostWindow, public IRunStateHost {
  bool Changed() const override { return false; }
  void setChanged(bool) override {}
  void SetStatusText(const QString &text) override { Status << text; }
  bool RunExecuting() const override { return true; }
  QStringList Status;
};

// The shipped Pellion.ini, of this driver's version, with short time-outs.
inline void WriteShippedIni() {
  WriteIni(testsupport::ReadFile(testsupport::Resource("Pellion.ini.new")));
  SetIni("Modules", "ModuleVersionNumber", pellion::DriverVersion());
  SetIni("Settings_Communication", "Timeout", "2");
}

// A wizard page of type Form on the driver; the test's Pellion.ini is
// written by the test's SetUp.
template <class Form> class WizardOnSimTest : public ::testing::Test {
protected:
  void TearDown() override {
    form.reset();
    if (driver && driver->MachineControl())
      driver->MachineControl()->setPortOpen(false);
    recorder->real.reset();
    driver.reset();
    sim.Stop();
  }
  // The page on the real driver; the port points at the simulator (or at
  // nothing when `scenario` is null).
  void Open(const char *scenario) {
    QString linkPath = testsupport::DataDir() + "/no-such-port";
    if (scenario) {
      ASSERT_TRUE(sim.Start(scenario)) << qPrintable(sim.ErrorText());
      linkPath = sim.LinkPath();
    }
    IniHelper().WriteValue("Ports", "COM1", AppDataFile("Orbelle.ini"), linkPath);
    driver = pellion::Connect::Create([](const QString &) { return nullptr; });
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

  SimProcess sim;
  std::shared_ptr<pellion::Connect> driver;
  std::shared_ptr<RecordingDriver> recorder = std::make_shared<RecordingDriver>();
  RecordingHost host;
  std::shared_ptr<Form> form;
};

} // namespace addintest
