#pragma once
// A run against pellion-sim: the simulator on a pseudo-terminal, port 7
// pointing at it, the run fixture as Pellion.ini, the real driver with the
// scripted test command and a Main Sequence stand-in as its templates, and
// the run page embedded in a host that records its status.

#include "testcommand.h"

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "hostinterfaces.h"
#include "recordinghost.h"
#include "runform.h"
#include "scripteddialogs.h"
#include "simdriver.h"

#include <testsupport.h>

#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// The run host window as far as the run page uses it.
using TestHost = RecordingHost;

// A page that keeps what the engine shows.
class RecordingView final : public RunView {
public:
  void SetUserMessage(const QString &text) override { Messages << text; }
  void Beep() override { ++Beeps; }
  QStringList Messages;
  int Beeps = 0;
};

class RunTest : public SimDriverTest {
protected:
  void SetUp() override { UseSettings(QStringLiteral("run/Pellion.ini")); }

  void TearDown() override {
    form.reset();
    SimDriverTest::TearDown();
  }

  // Starts the simulator, the driver and the page; the test stops when the
  // simulator cannot start.
  void Start(const QString &scenario = QString()) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator(scenario));
    Attach(sim.LinkPath());
  }

  // The driver on the instrument at `linkPath`, and the page.
  void Attach(const QString &linkPath) {
    ConnectDriver(linkPath);
    driver->CmdTemplates()->Add(command);
    driver->CmdTemplates()->Add(mainSequence);
    form = std::make_shared<frmRun>();
    form->setObjectParent(driver);
    form->setOrbelleCmds(driver);
    form->setFormParent(&host);
    form->setCmdFields(list);
  }

  // The Main Sequence entry as the Main Sequence command writes it.
  std::shared_ptr<Fields> AddMainSequence(const QString &key = QStringLiteral("MAINSEQUENCE.1.1")) {
    auto entry = list->Add(nullptr, QString(), key);
    entry->Selected = true;
    entry->Text = QStringLiteral("Main Sequence");
    entry->Add(QStringLiteral("96/384 cage"), QStringLiteral("cboPellionCageType"));
    entry->Add(false, QStringLiteral("chkPellionPreinstalledHead"));
    entry->Add(QStringLiteral("Nest 8"), QStringLiteral("cboPellionNestType"));
    entry->Add(QStringLiteral("96 channel"), QStringLiteral("cboPellionHeadType"));
    return entry;
  }

  // A test command entry with the texts of its passes.
  std::shared_ptr<Fields> AddCommand(const QString &key, const QList<std::pair<QString, QVariant>> &fields = {}) {
    auto entry = list->Add(nullptr, QString(), key);
    entry->Selected = true;
    entry->Text = QStringLiteral("Test ") + key;
    for (const auto &[name, value] : fields)
      entry->Add(value, name);
    return entry;
  }

  // What the simulator received since the run started, from its first
  // "STATUS MODE".
  QStringList Received() const {
    const QStringList all = sim.ReceivedLines();
    return all.mid(std::max<qsizetype>(all.indexOf(QStringLiteral("STATUS MODE")), 0));
  }
  // The same from the first line after the axis initialisation.
  QStringList ReceivedAfterInit() const {
    const QStringList all = Received();
    const qsizetype at = all.indexOf(QStringLiteral("MOVE Z 0"));
    return at < 0 ? all : all.mid(at + 1);
  }
  // Every line of `lines` comes right after a "STATUS MOTION" in what the
  // simulator received after the axis initialisation.
  void ExpectEachAfterAPoll(const QStringList &lines) const {
    const QStringList all = ReceivedAfterInit();
    for (const QString &line : lines) {
      const qsizetype at = all.indexOf(line);
      ASSERT_GT(at, 0) << qPrintable(line);
      EXPECT_EQ(all.at(at - 1), QStringLiteral("STATUS MOTION")) << qPrintable(line);
    }
  }
  static QStringList WithoutPolls(QStringList lines) {
    lines.removeAll(QStringLiteral("STATUS MOTION"));
    return lines;
  }

  static QStringList Prompts() { return testsupport::Prompts(); }

  std::shared_ptr<TestCommand> command = std::make_shared<TestCommand>(QStringLiteral("TESTCMD"));
  std::shared_ptr<TestCommand> mainSequence = std::make_shared<TestCommand>(QStringLiteral("MAINSEQUENCE"));
  std::shared_ptr<CmdFields> list = std::make_shared<CmdFields>();
  TestHost host;
  std::shared_ptr<frmRun> form;
};
