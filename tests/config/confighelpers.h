#pragma once
// The settings page under test: the page fixture as Pellion.ini, the page in
// a host that records what the page tells it, and either a recording link or
// the real driver on pellion-sim (port 7 points at it).

#include "configform.h"
#include "driverdoubles.h"
#include "hostinterfaces.h"
#include "inihelper.h"
#include "recordinghost.h"
#include "scripteddialogs.h"
#include "simdriver.h"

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

class ConfigTest : public SimDriverTest {
protected:
  void SetUp() override { UseSettings(QStringLiteral("config/Pellion.ini")); }

  void TearDown() override {
    form.reset();
    SimDriverTest::TearDown();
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
    ASSERT_NO_FATAL_FAILURE(StartSimulator(scenario));
    Attach(sim.LinkPath());
  }
  void Attach(const QString &linkPath) {
    ConnectDriver(linkPath);
    form = std::make_shared<frmConfig>();
    form->setFormParent(&host);
    form->setObjectParent(driver);
  }

  // Takes a key out of the fixture (the key names used are unique in it).
  void Remove(const QString &key) {
    QStringList lines = QString::fromLatin1(testsupport::ReadFile(ini)).split(QStringLiteral("\n"));
    lines.removeIf([&key](const QString &line) { return line.startsWith(key + u'='); });
    testsupport::WriteFile(ini, lines.join(u'\n').toLatin1());
    IniHelper::ClearCache();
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

  std::shared_ptr<RecordingDriver> recorder = std::make_shared<RecordingDriver>();
  ConfigHost host;
  std::shared_ptr<frmConfig> form;
};
