// A sequence whose Script File Execute command names a script with
// module-level statements (they add a line to a marker file) runs none of
// them until it runs: the program opened on the real driver and plug-ins,
// the file taken in by File > Open and by the recently used list, the
// command's page shown, Load pressed, Validate File, Print Preview and Save.
// No script host starts meanwhile. Run > Start then runs the script on
// pellion-sim as often as the command's run mode says. (Opening from the
// command line and by a second start is realprogram.sh's, with the real
// program.)

#include "../sim/simprocess.h"

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "connect.h"
#include "driverversion.h"
#include "editor/frmsequenceeditor.h"
#include "fields.h"
#include "hosts/frmrun.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "inihelper.h"
#include "printout/frmprint.h"
#include "shell/frmmain.h"
#include "shell/startup.h"
#include "shell/statuspanel.h"
#include "validation/frmglobalvalues.h"
#include "validation/frmvalidate.h"
#include "validation/runchain.h"
#include "wiring/application.h"
#include "wiring/editorwindow.h"

#include <programdatafolder.h>
#include <testsupport.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

struct Case {
  const char *name;
  const char *extension;
  const char *language; // as the page lists it
  bool runOnce;
  int runs; // the lines a whole run adds to the marker
};

class ScriptOpening : public ::testing::TestWithParam<Case> {
protected:
  void SetUp() override {
    testsupport::ReadyProgramDataFolder();
    const QString folder = testsupport::DataDir();
    ASSERT_TRUE(sim.Start()) << qPrintable(sim.ErrorText());
    testsupport::PointPortAt(7, sim.LinkPath());

    // The host the program would start records that it was started.
    marker = folder + "/marker.txt";
    started = folder + "/host-started.txt";
    const QString realHost = QCoreApplication::applicationDirPath() + "/orbelle-script-host";
    const QString wrapper =
        testsupport::WriteFile(folder + "/host.sh", "#!/bin/sh\necho $$ >> \"" + started.toUtf8() + "\"\nexec \"" +
                                                        realHost.toUtf8() + "\" \"$@\"\n");
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("ORBELLE_SCRIPT_HOST", wrapper.toLocal8Bit());

    const Case &c = GetParam();
    const QString script = QStringLiteral("mark.") + c.extension;
    if (QLatin1String(c.extension) == QLatin1String("vbs"))
      testsupport::WriteFile(folder + "/" + script,
                             "Set f = CreateObject(\"Scripting.FileSystemObject\").OpenTextFile(\"" + marker.toUtf8() +
                                 "\", 8, True)\r\nf.WriteLine \"ran\"\r\nf.Close\r\nFunction Main()\r\n  Main = 1\r\n"
                                 "End Function\r\n");
    else
      testsupport::WriteFile(folder + "/" + script,
                             "var f = new ActiveXObject('Scripting.FileSystemObject').OpenTextFile('" +
                                 marker.toUtf8() +
                                 "', 8, true);\nf.WriteLine('ran'); f.Close();\n"
                                 "function Main() { return 1; }\n");
    QString sequence = QString::fromLatin1(testsupport::ReadFile(testsupport::Fixture("scriptopening/script.obs")));
    sequence.replace("@FILE@", script)
        .replace("@FOLDER@", folder)
        .replace("@LANGUAGE@", QString::fromLatin1(c.language))
        .replace("@RUNONCE@", c.runOnce ? "True" : "False")
        .replace("@RUNDURING@", c.runOnce ? "False" : "True");
    sequenceFile = testsupport::WriteFile(folder + "/script.obs", sequence.toLatin1());
  }

  void TearDown() override {
    if (main) {
      for (int i = 0; i < 8; ++i)
        testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
      main->mnuFileExit_Click();
      app.reset();
      main = nullptr;
    }
    qunsetenv("ORBELLE_SCRIPT_HOST");
    sim.Stop();
  }

  void Start() {
    StartupOptions options;
    options.splash = false;
    options.createComponent = [](const QString &) { return pellion::Connect::Create({}); };
    app = std::make_unique<Application>(options);
    main = &app->Main();
    ASSERT_TRUE(main->oCmds());
  }

  EditorWindow *Active() const { return dynamic_cast<EditorWindow *>(main->ActiveEditor()); }

  std::shared_ptr<ICmdForm> ScriptForm() const {
    const auto templates = main->oCmds()->CmdTemplates();
    const auto cmd = templates ? templates->Item("SCRIPTFILEEXECUTE") : nullptr;
    return cmd ? cmd->Form() : nullptr;
  }

  // Selects the sequence's Script File Execute command so that its page
  // shows; the page lists the script's procedure.
  void ShowTheCommand() {
    ASSERT_TRUE(Active());
    QString key;
    for (const auto &record : Active()->Document())
      if (record->Key.startsWith("SCRIPTFILEEXECUTE."))
        key = record->Key;
    ASSERT_FALSE(key.isEmpty());
    Active()->Editor().ShowNode(key);
    const auto form = ScriptForm();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Frame()->isVisible());
    EXPECT_EQ(form->Frame()->findChild<QComboBox *>("cboProcedure")->currentText(), "Main");
  }

  int Marks() const { return testsupport::ReadFile(marker).count("ran"); }
  bool HostStarted() const { return QFile::exists(started); }

  SimProcess sim;
  std::unique_ptr<Application> app;
  frmMain *main = nullptr;
  QString marker, started, sequenceFile;
};

TEST_P(ScriptOpening, NothingButARunRunsTheScript) {
  ASSERT_NO_FATAL_FAILURE(Start());

  // File > Open.
  testsupport::Dialogs().QueueFileName(sequenceFile);
  main->mnuFileOpen_Click();
  ASSERT_NO_FATAL_FAILURE(ShowTheCommand());
  ScriptForm()->Frame()->findChild<QPushButton *>("cmdButton_0")->click(); // Load
  EXPECT_EQ(ScriptForm()->Frame()->findChild<QComboBox *>("cboProcedure")->count(), 1);

  main->mnuRunValidateFile_Click();
  frmValidate *validation = app->Chain().ValidateWindow();
  ASSERT_NE(validation, nullptr);
  EXPECT_TRUE(validation->Valid()) << validation->StatusText().toStdString();

  main->mnuFilePrint_Click();
  ASSERT_NE(app->PrintPreviewWindow(), nullptr);
  EXPECT_GE(app->PrintPreviewWindow()->PageCount(), 1);

  main->mnuFileSave_Click();
  EXPECT_FALSE(Active()->Changed());

  // The recently used list, after every window is closed.
  for (int i = 0; i < 8; ++i)
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  main->mdiArea()->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(Active(), nullptr);
  int recent = 0;
  for (int i = 1; i <= 9 && !recent; ++i)
    if (const QAction *entry = main->Menu(QStringLiteral("mnuFileMRU_%1").arg(i));
        entry && entry->data().toString() == sequenceFile)
      recent = i;
  ASSERT_GT(recent, 0);
  main->mnuFileMRU_Click(recent);
  ASSERT_NO_FATAL_FAILURE(ShowTheCommand());

  EXPECT_EQ(Marks(), 0) << "a statement of the script ran";
  EXPECT_FALSE(HostStarted());

  // Run > Start: the run list is built for the run, then the run goes.
  main->mnuRunStart_Click();
  FrmRun *run = app->RunWindow();
  ASSERT_NE(run, nullptr);
  run->Start();
  EXPECT_EQ(run->Panel(1)->text().trimmed(), QStringLiteral("Run completed, ready"));
  EXPECT_EQ(Marks(), GetParam().runs);
  EXPECT_TRUE(HostStarted());
  for (const auto &q : testsupport::Dialogs().Questions())
    if (q.kind == ScriptedDialogs::Question::Message)
      ADD_FAILURE() << "asked: " << q.prompt.toStdString();
}

// Run once: once while the run list is built for the run. During the run:
// then, and again when the run reaches the command.
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptOpening,
                         ::testing::Values(Case{"vbscript_run_once", "vbs", "VBScript", true, 1},
                                           Case{"vbscript_run_during", "vbs", "VBScript", false, 2},
                                           Case{"javascript_run_once", "js", "JavaScript", true, 1},
                                           Case{"javascript_run_during", "js", "Microsoft JScript", false, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// A script file past 4 MB (4194304 bytes) is never read: opening the
// sequence, showing its command and Load list none of its procedures,
// Validate File names the file, its size and the limit, and Run > Start
// stops at that validation with nothing of the script run and no script
// host started.
class LargeScriptOpening : public ScriptOpening {};

TEST_P(LargeScriptOpening, AScriptBeyondTheLimitIsNotReadAndStopsTheRun) {
  const QString script = testsupport::DataDir() + "/mark." + GetParam().extension;
  const bool vbscript = QLatin1String(GetParam().extension) == QLatin1String("vbs");
  QByteArray text = testsupport::ReadFile(script);
  const QByteArray line = (vbscript ? "' " : "// ") + QByteArray(70, 'x') + "\r\n";
  while (text.size() <= 4 * 1024 * 1024)
    text += line;
  testsupport::WriteFile(script, text);
  const QString reason =
      QString("the file is %1 bytes, more than the 4194304 bytes (4 MB) a script file may hold").arg(text.size());
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto failures = [&] {
    QStringList texts;
    frmValidate *validation = app->Chain().ValidateWindow();
    if (!validation)
      return QString();
    for (int row = 0; row < validation->grdFail()->rowCount(); ++row)
      for (int column = 0; column < validation->grdFail()->columnCount(); ++column)
        if (const QTableWidgetItem *item = validation->grdFail()->item(row, column))
          texts << item->text();
    return texts.join('\n');
  };

  testsupport::Dialogs().QueueFileName(sequenceFile);
  main->mnuFileOpen_Click();
  ASSERT_NO_FATAL_FAILURE(ShowTheCommand()); // the stored name, kept on the page
  main->mnuRunValidateFile_Click();
  ASSERT_NE(app->Chain().ValidateWindow(), nullptr);
  EXPECT_FALSE(app->Chain().ValidateWindow()->Valid());
  EXPECT_TRUE(failures().contains(script + ", procedure Main: " + reason)) << failures().toStdString();

  // Load lists nothing of it (and the page then stores no procedure).
  ScriptForm()->Frame()->findChild<QPushButton *>("cmdButton_0")->click();
  EXPECT_EQ(ScriptForm()->Frame()->findChild<QComboBox *>("cboProcedure")->count(), 0);

  main->mnuRunStart_Click();
  ASSERT_NE(app->Chain().ValidateWindow(), nullptr);
  EXPECT_FALSE(app->Chain().ValidateWindow()->Valid());
  EXPECT_TRUE(failures().contains(script + ", procedure : " + reason)) << failures().toStdString();
  EXPECT_TRUE(!app->RunWindow() || !app->RunWindow()->isVisible()) << "the run did not start";
  EXPECT_EQ(Marks(), 0) << "a statement of the script ran";
  EXPECT_FALSE(HostStarted());
}

INSTANTIATE_TEST_SUITE_P(Scripts, LargeScriptOpening,
                         ::testing::Values(Case{"vbscript", "vbs", "VBScript", false, 0},
                                           Case{"javascript", "js", "JavaScript", true, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
