// Script File Execute entries in whole runs through the run engine and the
// real driver against pellion-sim: a hostile script costs its entry, the
// port log names the cause, and the run goes on to its end.

#include "../run/runtesthelpers.h"

#include "appdata.h"
#include "cmdconnect.h"
#include "scriptfileexecute/frmcmd.h"
#include "scriptfileexecute/scriptfileexecute.h"

#include <QElapsedTimer>
#include <QFile>

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

using namespace scriptfileexecute;

constexpr int kLimit = 3;

QString PortLog() {
  QFile file(AppDataFile(QStringLiteral("PortLog.txt")));
  return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

class ScriptRun : public RunTest {
protected:
  void SetUp() override {
    RunTest::SetUp();
    const QString orbelleIni = AppDataFile(QStringLiteral("Orbelle.ini"));
    IniHelper().WriteValue(QStringLiteral("ScriptControl"), QStringLiteral("Timeout"), orbelleIni,
                           QString::number(kLimit));
    IniHelper().WriteValue(QStringLiteral("ScriptControl"), QStringLiteral("MemoryLimit"), orbelleIni,
                           QStringLiteral("1024"));
    folder = testsupport::DataDir();
    result = folder + QStringLiteral("/result.txt");
    testsupport::WriteFile(folder + QStringLiteral("/hostile.js"),
                           "function ZeroFile() { return new ActiveXObject('Scripting.FileSystemObject')"
                           ".OpenTextFile('/dev/zero').ReadAll().length; }\n"
                           "function HugeArray() { return new Array(2000000000); }\n"
                           "function Gigabyte() { return 'x'.repeat(1 << 30).length; }\n"
                           "function Doubling() { var s = 'x'; for (;;) s = s + s; }\n"
                           "function Good(n) { var f = new ActiveXObject('Scripting.FileSystemObject')"
                           ".CreateTextFile('" +
                               result.toUtf8() + "', true); f.Write(n + 1); f.Close(); return n + 1; }\n");
  }

  void Prepare() {
    Start();
    scriptCmd = CmdConnect<frmCmd, CmdPlugin::ScriptFileExecute>::Create();
    driver->CmdTemplates()->Add(scriptCmd);
    AddMainSequence();
  }

  // A Script File Execute entry of hostile.js; one that runs at the build
  // only (run once) or at both the build and the run.
  void AddScript(int n, const QString &procedure, bool runOnce, QList<QVariant> args = {}) {
    const QString key = QStringLiteral("SCRIPTFILEEXECUTE.%1.1").arg(n + 2);
    auto entry = list->Add(scriptCmd->Form().get(), QString(), key);
    entry->Selected = true;
    entry->SetValue(kFilePath, folder);
    entry->SetValue(kFilename, QStringLiteral("hostile.js"));
    entry->SetValue(kLanguage, QStringLiteral("Microsoft JScript"));
    entry->SetValue(kProcedure, procedure);
    for (int i = 0; i < args.size(); ++i) {
      entry->SetValue(ParamKey(i + 1), args[i]);
      entry->SetValue(ParamTypeKey(i + 1), kNumeric);
    }
    entry->SetValue(kRunOnce, runOnce);
    entry->SetValue(kRunDuring, !runOnce);
    entry->Text = TreeText(QStringLiteral("Script File Execution"), QStringLiteral("hostile.js"), procedure);
  }

  std::shared_ptr<ICmd> scriptCmd;
  QString folder;
  QString result;
};

TEST_F(ScriptRun, HostileScriptsCostTheirEntryAndTheRunGoesOn) {
  Prepare();
  const struct {
    const char *procedure;
    const char *cause; // in the port log line of the entry
  } hostile[] = {
      {"ZeroFile", "'/dev/zero' is not a regular file"},
      {"HugeArray", "Out of memory: an array of 2000000000 items"},
      {"Gigabyte", ""},
      {"Doubling", ""},
  };
  int n = 0;
  for (const auto &h : hostile)
    AddScript(n++, QString::fromUtf8(h.procedure), true);
  AddScript(n++, QStringLiteral("Good"), false, {20});

  // The operator goes on past each failed entry of the run.
  for (int i = 0; i < 4; ++i)
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::Ignore);
  QElapsedTimer clock;
  clock.start();
  form->StartRun();
  // Two entries may run to the limit and a second more, at the build and in
  // the run; the rest is quick.
  EXPECT_LT(clock.elapsed(), 4 * (kLimit + 2) * 1000 + 10000);

  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  const QString log = PortLog();
  const QStringList asked = Prompts();
  ASSERT_EQ(asked.size(), 4) << qPrintable(asked.join(u'|'));
  for (int i = 0; i < 4; ++i) {
    const QString line = folder + QStringLiteral("/hostile.js, procedure ") + QString::fromUtf8(hostile[i].procedure) +
                         ": " + QString::fromUtf8(hostile[i].cause);
    EXPECT_THAT(log.toStdString(), HasSubstr(line.toStdString())) << "the build's port log line";
    EXPECT_THAT(asked[i].toStdString(), HasSubstr(line.toStdString())) << "the run's question";
  }
  EXPECT_EQ(testsupport::ReadFile(result), "21") << "the entry after them ran";
}

} // namespace
