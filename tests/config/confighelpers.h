#pragma once
// The settings page under test: the page fixture as Pellion.ini, the page in
// a host that records what the page tells it, and either a recording link or
// the real driver on pellion-sim (Orbelle.ini [Ports] COM7 points at it).

#include "../sim/simprocess.h"

#include "appdata.h"
#include "configform.h"
#include "connect.h"
#include "driverversion.h"
#include "hostinterfaces.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "inihelper.h"
#include "recordinghost.h"
#include "scripteddialogs.h"

#include <testsupport.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// The options host as far as the page uses it.
using ConfigHost = RecordingHost;

// A link that records what the page sets and answers every line with `Reply`.
class RecordingLink final : public IMachineControl {
public:
  bool SendCommand(const QString &sCmd, QString *sData, bool) override {
    Sent << sCmd;
    if (sData)
      *sData = Reply;
    return Succeeds;
  }
  void setCommPort(qint16 port) override { Ports << port; }
  void setPortOpen(bool open) override { Opens << open; }
  void setPortLogging(bool on) override { Logging << on; }
  void setTimeOut(float t) override { TimeOut = t; }
  bool Abort() const override { return abort; }
  void setAbort(bool on) override { abort = on; }
  QStringList Sent;
  QList<qint16> Ports;
  QList<bool> Opens;
  QList<bool> Logging;
  float TimeOut = -1;
  QString Reply = QStringLiteral("MODE=REMOTE");
  bool Succeeds = true;
  bool abort = false;
};

class RecordingDriver final : public ICmds {
public:
  std::shared_ptr<IMachineControl> MachineControl() override { return link; }
  void LogText(const QString &text) override { Logged << text; }
  std::shared_ptr<RecordingLink> link = std::make_shared<RecordingLink>();
  QStringList Logged;
};

class ConfigTest : public ::testing::Test {
protected:
  void SetUp() override {
    ini = testsupport::CopyFixture(QStringLiteral("config/Pellion.ini"), QStringLiteral("Pellion.ini"));
    // The driver's own version: it keeps the file instead of upgrading it.
    Set(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber"), pellion::DriverVersion());
  }

  void TearDown() override {
    form.reset();
    if (driver && driver->MachineControl())
      driver->MachineControl()->setPortOpen(false);
    driver.reset();
    sim.Stop();
  }

  // The page in its host, with the recording link.
  void Open() {
    form = std::make_shared<frmConfig>();
    form->setFormParent(&host);
    form->setObjectParent(recorder);
  }

  // The page on the real driver and pellion-sim; the test stops when the
  // simulator cannot start.
  void Start(const QString &scenario = QString()) {
    ASSERT_TRUE(sim.Start(scenario)) << qPrintable(sim.ErrorText());
    Attach(sim.LinkPath());
  }
  void Attach(const QString &linkPath) {
    IniHelper().WriteValue(QStringLiteral("Ports"), QStringLiteral("COM7"), AppDataFile(QStringLiteral("Orbelle.ini")),
                           linkPath);
    driver = pellion::Connect::Create([](const QString &) { return nullptr; });
    form = std::make_shared<frmConfig>();
    form->setFormParent(&host);
    form->setObjectParent(driver);
  }

  void Set(const QString &section, const QString &key, const QString &value) {
    IniHelper().WriteValue(section, key, ini, value);
  }
  // Takes a key out of the fixture (the key names used are unique in it).
  void Remove(const QString &key) {
    QStringList lines = QString::fromLatin1(testsupport::ReadFile(ini)).split(QStringLiteral("\n"));
    lines.removeIf([&key](const QString &line) { return line.startsWith(key + u'='); });
    testsupport::WriteFile(ini, lines.join(u'\n').toLatin1());
    IniHelper::ClearCache();
  }
  QString Get(const QString &section, const QString &key) {
    return IniHelper().ReadValue(section, key, ini, QStringLiteral("<missing>"));
  }
  QString Comms(const QString &key) { return Get(QStringLiteral("Settings_Communication"), key); }

  template <typename T> T *Control(const QString &name) const {
    T *control = form->findChild<T *>(name);
    EXPECT_NE(control, nullptr) << qPrintable(name);
    return control;
  }
  QLineEdit *Box(const QString &name) const { return Control<QLineEdit>(name); }
  QString Text(const QString &name) const { return Box(name)->text(); }
  QPushButton *Button(int index) const { return Control<QPushButton>(QStringLiteral("cmdButton_%1").arg(index)); }
  void Click(int index) const { Button(index)->click(); }
  void ChoosePosition(const QString &caption) const {
    auto *combo = Control<QComboBox>(QStringLiteral("cboPosn"));
    const int at = combo->findText(caption);
    ASSERT_GE(at, 0) << qPrintable(caption);
    combo->setCurrentIndex(at);
  }
  void ChooseStep(const QString &combo, const QString &step) const {
    auto *box = Control<QComboBox>(combo);
    box->setCurrentIndex(box->findText(step));
  }

  // What the simulator received from the first `from` on, without the
  // motion polls.
  QStringList Received(const QString &from) const {
    QStringList all = sim.ReceivedLines();
    all.removeAll(QStringLiteral("STATUS MOTION"));
    const qsizetype at = all.indexOf(from);
    return at < 0 ? QStringList() : all.mid(at);
  }

  static QStringList Prompts() { return testsupport::Prompts(); }

  SimProcess sim;
  QString ini;
  std::shared_ptr<RecordingDriver> recorder = std::make_shared<RecordingDriver>();
  std::shared_ptr<pellion::Connect> driver;
  ConfigHost host;
  std::shared_ptr<frmConfig> form;
};
