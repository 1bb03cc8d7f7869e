// Every way of closing a file's window or the program, asked from inside
// every user action that lets window messages through: the real program's
// parts, offscreen, on the real driver and its plug-ins (a command's test
// and the tools' buttons talk to pellion-sim over a pseudo-terminal). A
// tool's work is closed through the tool's own window, Ctrl+W and Window >
// Close act on it as the window in front. The close is made from the yield
// hook at the action's first yield and at a later one, so neither a large
// file nor timing is needed; and, as a user's clicks arrive, from the event
// queue: a close posted before the action and again each time one is
// delivered, so whatever lets window events through during the action,
// through the waiting module or not, delivers one. Whatever the action, the
// program lives, the window closes once the action is over, and nothing
// unsaved is lost: the files on disk are whole and hold every change the
// user chose to keep.

#include "../sim/simprocess.h"

#include "appdata.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "connect.h"
#include "dialogs.h"
#include "driverversion.h"
#include "editor/frmsequenceeditor.h"
#include "hosts/frmaddin.h"
#include "hosts/frmrun.h"
#include "icmd.h"
#include "icmds.h"
#include "inihelper.h"
#include "printout/frmprint.h"
#include "runstate.h"
#include "shell/frmmain.h"
#include "shell/singleinstance.h"
#include "shell/startup.h"
#include "shell/statuspanel.h"
#include "waiting.h"
#include "wiring/application.h"
#include "wiring/editorwindow.h"

#include <eventwait.h>
#include <programdatafolder.h>
#include <testsupport.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

const QString kMain = QStringLiteral("MAINSEQUENCE.1");
const QString kLoop = QStringLiteral("REPEATLOOP");

enum class Action {
  Open,
  Save,
  SaveAs,
  ExternalLoad,
  Validate,
  // Validate File again on a file found valid and unchanged since: the run
  // list alone is built again.
  ValidateAgain,
  RunStart,
  CommandTest,
  Paste,
  Cut,
  Copy,
  DragAndDrop,
  ToolboxAdd,
  Print,
  PrintPreview,
  ScriptExecute,
  ToolWork,
};

// The actions that meet pellion-sim: a command's test, a tool's work.
bool NeedsInstrument(Action action) { return action == Action::CommandTest || action == Action::ToolWork; }

// A click on a tool's button: a box ticked first, the boxes it asks
// answered in order, a file named when it asks for one.
struct ToolStep {
  int button;
  const char *tick = nullptr;
  QList<int> answers = {};
  bool file = false;
};

// A tool's work as the user does it, from the Add-Ins menu entry whose
// caption holds `caption`: `before` readies the tool (no close comes), the
// row's action is `steps`. The instrument answers as `scenario` has it,
// each reply `delayMs` late; `talks` when the steps talk to it.
struct ToolWork {
  const char *caption;
  std::vector<ToolStep> before;
  std::vector<ToolStep> steps;
  const char *scenario = "";
  bool talks = true;
  int delayMs = 15;
};

// Where a close comes from: the yield hook at a chosen yield, or the event
// queue, which any event loop empties.
enum class From { YieldHook, Queue };

enum class Closer { EditorCloseBox, CtrlW, WindowMenuClose, HandOver, MainCloseBox, FileExit };
constexpr Closer kClosers[] = {Closer::EditorCloseBox, Closer::CtrlW,        Closer::WindowMenuClose,
                               Closer::HandOver,       Closer::MainCloseBox, Closer::FileExit};

const char *NameOf(Closer closer) {
  switch (closer) {
  case Closer::EditorCloseBox: return "the editor's close box";
  case Closer::CtrlW: return "Ctrl+W";
  case Closer::WindowMenuClose: return "Window > Close";
  case Closer::HandOver: return "a hand-over";
  case Closer::MainCloseBox: return "the main window's close box";
  case Closer::FileExit: return "File > Exit";
  }
  return "";
}

bool QuitsTheProgram(Closer closer) { return closer == Closer::MainCloseBox || closer == Closer::FileExit; }

struct Row {
  const char *name;
  Action action;
  // Records the action adds to the file (removes, when negative), worked
  // out from what it does: one command pasted, cut, dropped or added.
  int recordsAdded;
  // The action leaves the document changed: its close asks whether to save.
  bool changes;
  // A later yield the action comes to with the small file of the table.
  int laterYield = 3;
  // The tool's work of a ToolWork row.
  const ToolWork *tool = nullptr;
};

using testsupport::WaitFor;

class Closing : public ::testing::Test {
protected:
  void SetUp() override { testsupport::ReadyProgramDataFolder(); }

  void TearDown() override {
    waiting::SetYieldObserver({});
    Stop();
  }

  void Start() {
    StartupOptions options;
    options.splash = false;
    options.createComponent = [](const QString &) { return pellion::Connect::Create(); };
    app = std::make_unique<Application>(options);
    main = &app->Main();
    ASSERT_TRUE(main->oCmds());
    instance = std::make_unique<SingleInstance>(testsupport::DataDir());
    OpenHandedOverFiles(*instance, *main);
  }

  void Stop() {
    if (main && main->isVisible()) {
      testsupport::Dialogs().Clear();
      for (int i = 0; i < 16; ++i)
        testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
      main->mnuFileExit_Click();
      EXPECT_TRUE(WaitFor([&] { return !main->isVisible(); }));
    }
    instance.reset();
    app.reset();
    main = nullptr;
    testsupport::Dialogs().Clear();
  }

  EditorWindow *Active() const { return dynamic_cast<EditorWindow *>(main->ActiveEditor()); }
  static QMdiSubWindow *SubOf(QWidget *window) { return qobject_cast<QMdiSubWindow *>(window->parentWidget()); }

  // The editor of the busy file: between the cells only the other file
  // stays open.
  EditorWindow *Busy() const {
    for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
      if (auto *editor = qobject_cast<EditorWindow *>(sub->widget()); editor && editor != other)
        return editor;
    return nullptr;
  }
  EditorWindow *EditorOf(const QString &name) const {
    for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
      if (auto *editor = qobject_cast<EditorWindow *>(sub->widget());
          editor && editor->Document().FileInfo().Filename.compare(name, Qt::CaseInsensitive) == 0)
        return editor;
    return nullptr;
  }

  CmdTemplates &Templates() const { return *main->oCmds()->CmdTemplates(); }

  // The program meets pellion-sim on its port. A command's test runs on the
  // table's configuration; a tool works on the shipped one, with the
  // calibration tools, the setup tool and both change wizards in the Add-Ins
  // menu.
  void ReadyInstrument(const Row &row) {
    if (sim.IsRunning())
      return;
    // Each reply comes a little late, as over a real line: the wait for it
    // lets window messages through several times, however fast the machine.
    // A tool's work sends many lines: its replies come sooner, those of a
    // transfer of every calibration value at once (each line's wait lets
    // messages through all the same).
    const int delayMs = row.tool ? row.tool->delayMs : 80;
    const QString delay = delayMs > 0 ? QStringLiteral("on \"*\" delay %1\n").arg(delayMs) : QString();
    ASSERT_TRUE(sim.Start(delay + QString::fromLatin1(row.tool ? row.tool->scenario : "")))
        << qPrintable(sim.ErrorText());
    testsupport::PointPortAt(7, sim.LinkPath());
    const QString ini = testsupport::DataDir() + QStringLiteral("/Pellion.ini");
    if (!row.tool)
      return;
    testsupport::WriteFile(ini, testsupport::ReadFile(testsupport::Resource("Pellion-calibration.ini.new")));
    IniHelper::ClearCache();
    const IniHelper settings;
    settings.WriteValue(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber"), ini,
                        pellion::DriverVersion());
    settings.WriteValue(QStringLiteral("Settings_Communication"), QStringLiteral("ComPort"), ini, QStringLiteral("7"));
    // The motion poll comes soon after each line.
    settings.WriteValue(QStringLiteral("Settings_Communication"), QStringLiteral("Timeout"), ini, QStringLiteral("5"));
    settings.WriteValue(QStringLiteral("Objects"), QStringLiteral("AddIn8"), ini, QStringLiteral("ChangeHead"));
    settings.WriteValue(QStringLiteral("Objects"), QStringLiteral("AddIn9"), ini, QStringLiteral("Calibrate"));
  }

  // The tool of the Add-Ins menu whose caption holds `name`, opened as the
  // menu opens it.
  FrmAddIn *OpenTool(const QString &name) {
    for (int n = 1; n <= 10; ++n) {
      QAction *entry = main->Menu(QStringLiteral("mnuAddInOption_%1").arg(n));
      if (!entry || !entry->isVisible() || !QString(entry->text()).remove(u'&').contains(name))
        continue;
      entry->trigger();
      return Tool();
    }
    return nullptr;
  }
  FrmAddIn *Tool() const {
    for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
      if (auto *tool = qobject_cast<FrmAddIn *>(sub->widget()); tool && sub->isVisible())
        return tool;
    return nullptr;
  }

  // The records of a document the user made: a command's test leaves its
  // run-state record beside them, which is never saved.
  static int UserRecords(CmdFields &doc) { return doc.Count() - (doc.Item(runstate::QueryKey()) ? 1 : 0); }

  // The records of a file as it is on disk; -1 when it cannot be read whole.
  int RecordsOnDisk(const QString &path) const {
    CmdFields doc;
    const QFileInfo file(path);
    doc.FileInfo().Filename = file.fileName();
    doc.FileInfo().Path = file.absolutePath();
    return doc.ReadFile(&Templates()) ? doc.Count() : -1;
  }

  // The wiring fixture's Main Sequence with three repeat loops; for the
  // External Procedure File's load, a procedure library naming a file of
  // procedures beside it; for a script, one run at the start.
  QString WriteBusyFile(const QString &name, Action action) {
    const QString path = testsupport::CopyFixture("wiring/mainonly.obs", name);
    CmdFields doc;
    doc.FileInfo().Filename = name;
    doc.FileInfo().Path = testsupport::DataDir();
    EXPECT_TRUE(doc.ReadFile(&Templates()));
    for (int i = 0; i < 3; ++i)
      Add(doc, kLoop, kMain);
    if (action == Action::ExternalLoad) {
      testsupport::CopyFixture("wiring/mainonly.obs", "procs.obs");
      const auto library = Add(doc, QStringLiteral("SUBROUTINESECTION"), QString());
      const auto external = Add(doc, QStringLiteral("EXTERNALSUBROUTINE"), library->Key);
      Set(*external, "txtFilename", QStringLiteral("procs.obs"));
      Set(*external, "txtPath", QString());
      externalKey = external->Key;
    }
    if (action == Action::ScriptExecute) {
      testsupport::WriteFile(testsupport::DataDir() + "/quick.js",
                             "function Quick() { var t = Date.now(); while (Date.now() - t < 300) {} return 1; }\n");
      const auto script = Add(doc, QStringLiteral("SCRIPTFILEEXECUTE"), kMain);
      Set(*script, "txtFilePath", testsupport::DataDir());
      Set(*script, "txtFilename", QStringLiteral("quick.js"));
      Set(*script, "cboLanguage", QStringLiteral("Microsoft JScript"));
      Set(*script, "cboProcedure", QStringLiteral("Quick"));
      Set(*script, "optRunOnce", true);
      Set(*script, "optRunDuring", false);
    }
    EXPECT_TRUE(doc.SaveFile(&Templates()));
    return path;
  }
  std::shared_ptr<Fields> Add(CmdFields &doc, const QString &type, const QString &parent) {
    const auto cmd = Templates().Item(type);
    EXPECT_TRUE(cmd) << qPrintable(type);
    auto record =
        doc.AddFields(cmd ? cmd->Form().get() : nullptr, parent, type + u'.' + QString::number(doc.NextKey()));
    record->Selected = true;
    record->Text = type;
    return record;
  }
  static void Set(Fields &record, const char *field, const QVariant &value) {
    if (!record.SetValue(QLatin1String(field), value))
      record.Add(value, QLatin1String(field));
  }

  // Another file open with a change not yet saved: a command added.
  void OpenOtherFile() {
    otherPath = testsupport::CopyFixture("wiring/mainonly.obs", "other.obs");
    main->OpenSequenceFile(otherPath);
    other = Active();
    ASSERT_TRUE(other);
    otherRecords = other->Document().Count();
    other->Editor().Toolbox_ButtonClick(kLoop, QString());
    ASSERT_EQ(other->Document().Count(), otherRecords + 1);
    ++otherRecords;
  }

  static QString FirstLoopKey(frmSequenceEditor &editor) {
    for (int i = 1; i <= editor.oCmdFields->Count(); ++i)
      if (const QString key = editor.oCmdFields->Item(i)->Key; key.startsWith(kLoop + u'.'))
        return key;
    return QString();
  }
  static QTreeWidgetItem *FirstLoop(frmSequenceEditor &editor) { return editor.Node(FirstLoopKey(editor)); }

  // What comes before the action and lets no close in: the busy file open,
  // the command the action works on chosen.
  void Prepare(const Row &row, const QString &path) {
    const Action action = row.action;
    if (action != Action::Open) {
      main->OpenSequenceFile(path);
      ASSERT_TRUE(EditorOf(QFileInfo(path).fileName()));
      // The file opened is the one in front, where the user's keys go.
      ASSERT_EQ(main->mdiArea()->activeSubWindow(), SubOf(Busy())) << "the file opened is not the active window";
    }
    EditorWindow *busy = Busy();
    switch (action) {
    case Action::Save: busy->Editor().Toolbox_ButtonClick(kLoop, QString()); break;
    case Action::SaveAs:
      saveAsPath = testsupport::DataDir() + "/saved-" + QFileInfo(path).fileName();
      testsupport::Dialogs().QueueFileName(saveAsPath);
      break;
    case Action::ExternalLoad: busy->Editor().ShowNode(externalKey); break;
    case Action::CommandTest: busy->Editor().ShowNode(kMain); break;
    case Action::ValidateAgain:
      main->mnuRunValidateFile_Click();
      ASSERT_TRUE(busy->FileValid()) << "the busy file must be valid for the short pass";
      break;
    case Action::ToolWork: {
      FrmAddIn *tool = OpenTool(QString::fromLatin1(row.tool->caption));
      ASSERT_TRUE(tool) << "the Add-Ins menu has no " << row.tool->caption;
      for (const ToolStep &step : row.tool->before)
        ASSERT_TRUE(Press(*tool, step));
      break;
    }
    case Action::Paste:
      busy->Editor().SelectNode(FirstLoop(busy->Editor()));
      main->mnuEditCopy_Click();
      busy->Editor().SelectNode(busy->Editor().Node(kMain));
      break;
    case Action::Cut: busy->Editor().SelectNode(FirstLoop(busy->Editor())); break;
    case Action::Copy: busy->Editor().SelectNode(busy->Editor().Node(kMain)); break;
    case Action::DragAndDrop: other->Editor().SelectNode(FirstLoop(other->Editor())); break;
    case Action::Print: {
      main->mnuFilePrint_Click();
      FrmPrint *preview = app->PrintPreviewWindow();
      ASSERT_TRUE(preview);
      preview->Printer()->setOutputFormat(QPrinter::PdfFormat);
      preview->Printer()->setOutputFileName(testsupport::DataDir() + "/printed.pdf");
      break;
    }
    default: break;
    }
    if (busy)
      main->ActiveFormChange(QString::number(busy->Tag()));
    if (action == Action::Print)
      main->mdiArea()->setActiveSubWindow(SubOf(app->PrintPreviewWindow()));
    if (action == Action::ToolWork)
      main->mdiArea()->setActiveSubWindow(SubOf(Tool()));
  }

  // A click on the tool's button, as `step` has it; false (and why) when the
  // button is not there to click.
  bool Press(FrmAddIn &tool, const ToolStep &step) {
    if (step.tick) {
      auto *box = tool.findChild<QCheckBox *>(QString::fromLatin1(step.tick));
      if (!box) {
        ADD_FAILURE() << "the tool has no " << step.tick;
        return false;
      }
      box->setChecked(true);
    }
    auto *button = tool.findChild<QAbstractButton *>(QStringLiteral("cmdButton_%1").arg(step.button));
    if (!button || !button->isEnabled()) {
      ADD_FAILURE() << "the tool's button " << step.button << (button ? " is not enabled" : " is missing");
      return false;
    }
    for (const int answer : step.answers)
      testsupport::Dialogs().QueueMsgBoxResult(answer);
    if (step.file)
      testsupport::Dialogs().QueueFileName(testsupport::DataDir() + QStringLiteral("/backup%1.bak").arg(cells));
    button->click();
    return true;
  }

  void Do(const Row &row, const QString &path) {
    const Action action = row.action;
    EditorWindow *busy = Busy();
    switch (action) {
    case Action::Open: main->OpenSequenceFile(path); break;
    case Action::Save: main->mnuFileSave_Click(); break;
    case Action::SaveAs: main->mnuFileSaveAS_Click(); break;
    case Action::ExternalLoad: busy->Editor().LoadExternalFile(); break;
    case Action::Validate:
    case Action::ValidateAgain: main->mnuRunValidateFile_Click(); break;
    case Action::CommandTest: busy->Editor().TestCmd(); break;
    case Action::ToolWork:
      // Each button in turn while the tool is still there (a close the
      // work let through is found out below).
      for (const ToolStep &step : row.tool->steps) {
        FrmAddIn *tool = Tool();
        if (!tool || !Press(*tool, step))
          break;
      }
      break;
    case Action::RunStart:
    case Action::ScriptExecute: main->mnuRunStart_Click(); break;
    case Action::Paste: main->mnuEditPaste_Click(); break;
    case Action::Cut: main->mnuEditCut_Click(); break;
    case Action::Copy: main->mnuEditCopy_Click(); break;
    case Action::DragAndDrop: busy->Editor().DropFromEditor(other->Editor(), busy->Editor().Node(kMain)); break;
    case Action::ToolboxAdd: busy->Editor().Toolbox_ButtonClick(kLoop, QString()); break;
    case Action::Print: app->PrintPreviewWindow()->DoPrint(); break;
    case Action::PrintPreview: main->mnuFilePrint_Click(); break;
    }
  }

  // The close as the user asks for it; the window it is meant for.
  // A tool's wait is closed through the tool's own window.
  QPointer<QWidget> Close(Closer closer, EditorWindow &busy, Action action) {
    QMdiSubWindow *active = main->mdiArea()->activeSubWindow();
    FrmAddIn *tool = action == Action::ToolWork ? Tool() : nullptr;
    QMdiSubWindow *own = tool ? SubOf(tool) : action == Action::ToolWork ? nullptr : SubOf(&busy);
    if (!own && closer == Closer::EditorCloseBox)
      return nullptr;
    switch (closer) {
    case Closer::EditorCloseBox: own->close(); return own;
    case Closer::CtrlW:
      // The key of the window menu's Close (the editor is greyed while it
      // works, so the key is handed to the command it stands for).
      for (QAction *item : active->systemMenu()->actions())
        if (item->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
          item->trigger();
      return active;
    case Closer::WindowMenuClose:
      for (QAction *item : active->systemMenu()->actions())
        if (item->text().remove(u'&') == QStringLiteral("Close"))
          item->trigger();
      return active;
    case Closer::HandOver: emit instance->FileRequested(handedPath); return nullptr;
    case Closer::MainCloseBox: main->close(); return main;
    case Closer::FileExit: main->Menu(QStringLiteral("mnuFileExit"))->trigger(); return main;
    }
    return nullptr;
  }

  void Cell(const Row &row, Closer closer, From from, int atYield) {
    if (NeedsInstrument(row.action)) {
      ASSERT_NO_FATAL_FAILURE(ReadyInstrument(row));
    }
    if (!app) {
      ASSERT_NO_FATAL_FAILURE(Start());
    }
    if (!other) {
      ASSERT_NO_FATAL_FAILURE(OpenOtherFile());
    }
    const QString name = QStringLiteral("busy%1.obs").arg(++cells);
    const QString path = WriteBusyFile(name, row.action);
    handedPath = testsupport::CopyFixture("wiring/mainonly.obs", QStringLiteral("handed%1.obs").arg(cells));
    const int before = RecordsOnDisk(path);
    ASSERT_GT(before, 0);
    ASSERT_NO_FATAL_FAILURE(Prepare(row, path));

    // The busy file's question is answered Yes, and so is the other file's
    // on a quit: every change is kept. A tool's own questions come first,
    // during its work.
    const auto keepEveryChange = [] {
      for (int i = 0; i < 2; ++i)
        testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
    };
    if (!row.tool)
      keepEveryChange();
    struct {
      int yields = 0;
      bool fired = false;
      bool stayed = true;
      QPointer<QWidget> closed;
      QPointer<EditorWindow> busy;
    } landed;
    // The close as the user asks for it, wherever it comes from: the window
    // meant must still be there afterwards, the work being under way.
    const auto fire = [&](EditorWindow *busy) {
      landed.fired = true;
      landed.busy = busy;
      landed.closed = Close(closer, *busy, row.action);
      landed.stayed = landed.stayed && landed.busy != nullptr && (!landed.closed || landed.closed->isVisible()) &&
                      (row.action != Action::ToolWork || Tool() != nullptr);
    };
    // From the queue: posted before the action, and again each time one
    // is delivered, until the action is over.
    QObject queue;
    bool posting = from == From::Queue;
    std::function<void()> post = [&] {
      QMetaObject::invokeMethod(
          &queue,
          [&] {
            if (!posting)
              return;
            if (EditorWindow *busy = Busy(); busy && busy->isVisible())
              fire(busy);
            post();
          },
          Qt::QueuedConnection);
    };
    if (from == From::Queue) {
      post();
      // Every point of the work that may let messages through does, as with
      // a large file on a slow machine; the hook itself closes nothing.
      waiting::SetYieldObserver([] {});
    } else {
      waiting::SetYieldObserver([&] {
        EditorWindow *busy = Busy();
        if (!busy || !busy->isVisible() || ++landed.yields < atYield)
          return;
        waiting::SetYieldObserver({});
        fire(busy);
      });
    }
    const qsizetype sent = sim.ReceivedLines().size();
    Do(row, path);
    waiting::SetYieldObserver({});
    posting = false;
    if (row.tool)
      keepEveryChange();
    if (row.action == Action::CommandTest || (row.tool && row.tool->talks)) {
      EXPECT_TRUE(WaitFor([&] { return sim.ReceivedLines().size() > sent; }, 5000))
          << "the action asked the instrument nothing";
    }
    ASSERT_TRUE(landed.fired) << (from == From::Queue ? std::string("the action let no window message through")
                                                      : "the action let window messages through fewer than " +
                                                            std::to_string(atYield) + " times");
    EXPECT_TRUE(landed.stayed) << "a window closed under the work";

    const int expected = before + row.recordsAdded;
    QString asked;
    if (closer == Closer::HandOver) {
      ASSERT_TRUE(WaitFor([&] { return EditorOf(QFileInfo(handedPath).fileName()) != nullptr; }))
          << "the file handed over did not open";
      asked = Asked();
      ASSERT_TRUE(landed.busy) << "a hand-over closed the busy file";
      EXPECT_EQ(UserRecords(landed.busy->Document()), expected);
      CloseEditorsBut(other);
    } else if (QuitsTheProgram(closer)) {
      ASSERT_TRUE(WaitFor([&] { return !main->isVisible(); })) << "the program did not close";
      asked = Asked();
      // The next program reads what this one left on disk.
      instance.reset();
      app.reset();
      main = nullptr;
      other = nullptr;
      ASSERT_NO_FATAL_FAILURE(Start());
      EXPECT_EQ(RecordsOnDisk(otherPath), otherRecords) << "the other file's change was lost";
    } else {
      ASSERT_TRUE(WaitFor([&] { return !landed.closed || !landed.closed->isVisible(); })) << "the window did not close";
      asked = Asked();
      ASSERT_TRUE(other);
      EXPECT_TRUE(other->Changed());
      EXPECT_EQ(other->Document().Count(), otherRecords);
      CloseEditorsBut(other);
    }
    // The file on disk is whole, with the change the user kept.
    const QString saved = row.action == Action::SaveAs ? saveAsPath : path;
    EXPECT_EQ(RecordsOnDisk(saved), closer == Closer::HandOver && row.changes ? before : expected)
        << "questions: " << qPrintable(asked);
    testsupport::Dialogs().Clear();
  }

  static QString Asked() {
    QStringList asked;
    for (const ScriptedDialogs::Question &question : testsupport::Dialogs().Questions())
      asked << question.title + u':' + question.prompt + u'=' + QString::number(question.result);
    return asked.join(QStringLiteral("; "));
  }

  // Back to the other file alone, the changes of the rest dropped.
  void CloseEditorsBut(EditorWindow *keep) {
    testsupport::Dialogs().Clear();
    for (QMdiSubWindow *sub : main->mdiArea()->subWindowList()) {
      if (sub->widget() == keep || !sub->isVisible())
        continue;
      testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
      sub->close();
    }
    // The clipboard window only hides.
    ASSERT_TRUE(WaitFor(
        [&] {
          const QList<QMdiSubWindow *> subs = main->mdiArea()->subWindowList();
          return std::none_of(subs.cbegin(), subs.cend(),
                              [keep](QMdiSubWindow *sub) { return sub->widget() != keep && sub->isVisible(); });
        },
        10000));
    testsupport::Dialogs().Clear();
  }

  SimProcess sim;
  std::unique_ptr<Application> app;
  std::unique_ptr<SingleInstance> instance;
  frmMain *main = nullptr;
  QPointer<EditorWindow> other;
  QString otherPath;
  int otherRecords = 0;
  QString handedPath;
  QString saveAsPath;
  QString externalKey;
  int cells = 0;
};

class CloseFromInsideWork : public Closing, public ::testing::WithParamInterface<Row> {};

// One program serves the closes of a row until one of them quits it.
TEST_P(CloseFromInsideWork, TheProgramLivesAndKeepsEveryChange) {
  const Row row = GetParam();
  for (const Closer closer : kClosers) {
    for (const int atYield : {1, row.laterYield}) {
      SCOPED_TRACE(std::string(NameOf(closer)) + " at yield " + std::to_string(atYield));
      ASSERT_NO_FATAL_FAILURE(Cell(row, closer, From::YieldHook, atYield));
    }
    SCOPED_TRACE(std::string(NameOf(closer)) + " from the event queue");
    ASSERT_NO_FATAL_FAILURE(Cell(row, closer, From::Queue, 0));
  }
}

// The tools' buttons that talk to the instrument, each in turn as the user
// clicks them: the setup tool's, the change wizards' and the calibration
// tools' (from the start of a calibration through a move, a jog and the save
// that sends what was taught).
const char *const kSerialDiluteTeachTool = "set mech SD\nset rfid_model PTT1\n";
const ToolWork kSetupQuery{"Pellion Setup", {}, {{2}}};
const ToolWork kSetupSaveToPellion{"Pellion Setup", {}, {{0, nullptr, {msgbox::OK}}}, "", true, 0};
const ToolWork kSetupLoadFromPellion{"Pellion Setup", {}, {{1, nullptr, {msgbox::OK}}}, "", true, 0};
const ToolWork kSetupSaveToFile{"Pellion Setup", {}, {{4, nullptr, {msgbox::OK}, true}}, "", false};
const ToolWork kModuleCheck{"Change Pipetting Module", {}, {{8, "chkToolInstalled"}}};
const ToolWork kModuleStart{"Change Pipetting Module", {{8, "chkToolInstalled"}}, {{1}}};
const ToolWork kHeadStart{"Change Pipette Head and Tips", {}, {{1}}};
const ToolWork kStageXY{"Calibrate Stage X and Y Locations", {}, {{8}, {2}, {12}, {4, nullptr, {msgbox::OK}}}};
const ToolWork kZAxis{
    "Calibrate Z Axis", {}, {{8, "chkToolInstalled"}, {2}, {4, nullptr, {msgbox::OK}}}, kSerialDiluteTeachTool};
const ToolWork kSerialDiluteXY{
    "Calibrate Serial Dilute Locations", {}, {{8}, {2}, {14}, {4, nullptr, {msgbox::OK}}}, kSerialDiluteTeachTool};
const ToolWork kHeadNest{
    "Calibrate Pipette Head Nest Locations", {}, {{10}, {2}, {14}, {4, nullptr, {msgbox::OK}}}, kSerialDiluteTeachTool};
const ToolWork kSyringe{
    "Calibrate Syringe Axis",
    {},
    {{10}, {9, "chkToolInstalled"}, {0, nullptr, {msgbox::OK}}, {7}, {6, nullptr, {msgbox::Yes, msgbox::OK}}},
    kSerialDiluteTeachTool};
const ToolWork kCalibration{"Pellion Calibration", {}, {{1}, {24, "chkContinueXY"}, {7}}};

INSTANTIATE_TEST_SUITE_P(
    Actions, CloseFromInsideWork,
    ::testing::Values(Row{"Open", Action::Open, 0, false}, Row{"Save", Action::Save, 1, false},
                      Row{"SaveAs", Action::SaveAs, 0, false}, Row{"ExternalLoad", Action::ExternalLoad, 0, true},
                      Row{"Validate", Action::Validate, 0, true}, Row{"ValidateAgain", Action::ValidateAgain, 0, true},
                      Row{"RunStart", Action::RunStart, 0, true}, Row{"CommandTest", Action::CommandTest, 0, false},
                      Row{"Paste", Action::Paste, 1, true}, Row{"Cut", Action::Cut, -1, true},
                      Row{"Copy", Action::Copy, 0, false}, Row{"DragAndDrop", Action::DragAndDrop, 1, true},
                      Row{"ToolboxAdd", Action::ToolboxAdd, 1, true}, Row{"Print", Action::Print, 0, false},
                      Row{"PrintPreview", Action::PrintPreview, 0, false},
                      Row{"ScriptExecute", Action::ScriptExecute, 0, true},
                      Row{"SetupQuery", Action::ToolWork, 0, false, 3, &kSetupQuery},
                      Row{"SetupSaveToPellion", Action::ToolWork, 0, false, 3, &kSetupSaveToPellion},
                      Row{"SetupLoadFromPellion", Action::ToolWork, 0, false, 3, &kSetupLoadFromPellion},
                      Row{"SetupSaveToFile", Action::ToolWork, 0, false, 2, &kSetupSaveToFile},
                      Row{"ChangeModuleCheck", Action::ToolWork, 0, false, 3, &kModuleCheck},
                      Row{"ChangeModuleStart", Action::ToolWork, 0, false, 3, &kModuleStart},
                      Row{"ChangeHeadStart", Action::ToolWork, 0, false, 3, &kHeadStart},
                      Row{"CalibrateStageXY", Action::ToolWork, 0, false, 3, &kStageXY},
                      Row{"CalibrateZAxis", Action::ToolWork, 0, false, 3, &kZAxis},
                      Row{"CalibrateSerialDiluteXY", Action::ToolWork, 0, false, 3, &kSerialDiluteXY},
                      Row{"CalibrateHeadNest", Action::ToolWork, 0, false, 3, &kHeadNest},
                      Row{"CalibrateSyringe", Action::ToolWork, 0, false, 3, &kSyringe},
                      Row{"Calibration", Action::ToolWork, 0, false, 3, &kCalibration}),
    [](const ::testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });

// A quit asked while validation walks a file or a tool talks to the
// instrument waits for that work; a later start hands a file over
// meanwhile. The file is taken (the later start is told so), the hand-over
// ends the quit, and once the work has ended the program stays with the
// file open in front: nothing handed over is dropped.
TEST_F(Closing, AFileHandedOverWhileAQuitWaitsEndsTheQuitAndOpens) {
  const Row rows[] = {Row{"Validate", Action::Validate, 0, true},
                      Row{"SetupSaveToPellion", Action::ToolWork, 0, false, 3, &kSetupSaveToPellion},
                      Row{"SetupQuery", Action::ToolWork, 0, false, 3, &kSetupQuery}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    if (NeedsInstrument(row.action)) {
      ASSERT_NO_FATAL_FAILURE(ReadyInstrument(row));
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(instance->TryBecomePrimary());
    const QString path = WriteBusyFile(QStringLiteral("busy%1.obs").arg(++cells), row.action);
    const QString handed = testsupport::CopyFixture("wiring/mainonly.obs", QStringLiteral("handed%1.obs").arg(cells));
    const QString handedName = QFileInfo(handed).fileName();
    ASSERT_NO_FATAL_FAILURE(Prepare(row, path));

    // File > Exit at the work's first yield, then the later start's request.
    QLocalSocket later;
    QString waitingText;
    waiting::SetYieldObserver([&] {
      waiting::SetYieldObserver({});
      main->Menu(QStringLiteral("mnuFileExit"))->trigger();
      waitingText = main->statusBar()->currentMessage();
      later.connectToServer(instance->ServerName());
      later.write((handed + u'\n').toUtf8());
      later.flush();
    });
    Do(row, path);
    waiting::SetYieldObserver({});
    EXPECT_TRUE(waitingText.contains(QStringLiteral("Orbelle closes"))) << "the quit did not wait for the work";
    ASSERT_TRUE(WaitFor([&] { return later.canReadLine(); })) << "the later start had no answer";
    EXPECT_EQ(later.readLine(), QByteArray("OK\n"));
    ASSERT_TRUE(WaitFor([&] { return EditorOf(handedName) != nullptr; })) << "the file handed over did not open";
    QTest::qWait(300);
    EXPECT_TRUE(main->isVisible()) << "the program closed with the file handed over";
    EXPECT_FALSE(main->QuitWaiting());
    EXPECT_EQ(Active(), EditorOf(handedName)) << "the file handed over is not in front";
    EXPECT_FALSE(main->statusBar()->currentMessage().contains(QStringLiteral("closes")))
        << qPrintable(main->statusBar()->currentMessage());
    Stop();
  }
}

// A file's window closed while work holds it closes once the work has
// ended, and leaves the program as a plain close does: nothing acts on the
// file that went (Save, Cut, Copy, Delete command, Print preview, Validate
// File, Run are disabled, on the menus and the toolbar alike) and no file
// is named as the current one.
TEST_F(Closing, AFileClosedAfterTheWorkItWaitedForLeavesNothingActingOnIt) {
  const struct {
    const char *name;
    Row row;
    bool waits; // the close comes at the work's first yield
  } cases[] = {
      {"a plain close beside a tool", Row{"SetupQuery", Action::ToolWork, 0, false, 3, &kSetupQuery}, false},
      {"a close during Query Pellion", Row{"SetupQuery", Action::ToolWork, 0, false, 3, &kSetupQuery}, true},
      {"a plain close", Row{"Validate", Action::Validate, 0, true}, false},
      {"a close during validation's walk", Row{"Validate", Action::Validate, 0, true}, true},
  };
  const char *const menus[] = {"mnuFileSave",  "mnuEditCut",         "mnuEditCopy", "mnuEditDelete",
                               "mnuFilePrint", "mnuRunValidateFile", "mnuRunStart"};
  const char *const buttons[] = {"_23", "_08", "_02", "_03", "_05", "_21", "_12", "_13"};
  QStringList plain;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (NeedsInstrument(c.row.action)) {
      ASSERT_NO_FATAL_FAILURE(ReadyInstrument(c.row));
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString name = QStringLiteral("u%1.obs").arg(++cells);
    const QString path = WriteBusyFile(name, c.row.action);
    ASSERT_NO_FATAL_FAILURE(Prepare(c.row, path));
    QPointer<EditorWindow> file = EditorOf(name);
    ASSERT_TRUE(file);
    testsupport::Dialogs().Clear();
    for (int i = 0; i < 4; ++i)
      testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
    if (c.waits) {
      bool fired = false;
      waiting::SetYieldObserver([&] {
        waiting::SetYieldObserver({});
        fired = true;
        SubOf(file)->close();
      });
      Do(c.row, path);
      waiting::SetYieldObserver({});
      ASSERT_TRUE(fired);
    } else {
      SubOf(file)->close();
    }
    ASSERT_TRUE(WaitFor([&] { return !file; })) << "the file did not close";
    QTest::qWait(200);

    QStringList enabled;
    for (const char *menu : menus)
      if (main->Menu(QLatin1String(menu))->isEnabled())
        enabled << QLatin1String(menu);
    for (const char *button : buttons)
      if (main->ToolbarButton(QLatin1String(button))->isEnabled())
        enabled << QStringLiteral("button") + QLatin1String(button);
    const QString current = main->Panel(QStringLiteral("CurrentFile"))->text();
    EXPECT_EQ(enabled, QStringList()) << "still acting on the file that closed";
    EXPECT_FALSE(current.contains(name)) << qPrintable(current);
    const QStringList state = enabled + QStringList{current};
    if (!c.waits)
      plain = state;
    else
      EXPECT_EQ(state, plain) << "the waited close left the program otherwise than a plain close";
    Stop();
  }
}

// A quit asked while one of three files builds its run list, the two others
// holding unsaved changes: the quit waits for the start, then asks about
// each file with that file's editor in front; Cancel at any question ends
// the quit there, every editor, change and work left as it was.
TEST_F(Closing, ACancelledQuitLeavesEveryFileAsItWas) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Case {
    const char *name;
    QList<int> answers; // the last one cancels
  };
  for (const Case &c : {Case{"cancel at the first question", {msgbox::Cancel}},
                        Case{"cancel at the second question", {msgbox::No, msgbox::Cancel}}}) {
    SCOPED_TRACE(c.name);
    std::vector<QPointer<EditorWindow>> changed;
    std::vector<int> records;
    for (const char *file : {"first.obs", "second.obs"}) {
      main->OpenSequenceFile(testsupport::CopyFixture("wiring/mainonly.obs", file));
      changed.emplace_back(Active());
      ASSERT_TRUE(changed.back());
      changed.back()->Editor().Toolbox_ButtonClick(kLoop, QString());
      records.push_back(changed.back()->Document().Count());
    }
    main->OpenSequenceFile(WriteBusyFile("starting.obs", Action::ScriptExecute));
    QPointer<EditorWindow> starting = Active();
    ASSERT_TRUE(starting);
    const int startingRecords = starting->Document().Count();

    testsupport::Dialogs().Clear();
    for (const int answer : c.answers)
      testsupport::Dialogs().QueueMsgBoxResult(answer);
    bool working = false;
    waiting::SetYieldObserver([&] {
      waiting::SetYieldObserver({});
      working = starting->Working();
      main->Menu(QStringLiteral("mnuFileExit"))->trigger();
    });
    main->mnuRunStart_Click();
    EXPECT_TRUE(working) << "the quit came while the start built its run list";
    ASSERT_TRUE(WaitFor([&] { return testsupport::Dialogs().Questions().size() >= c.answers.size(); }));
    QTest::qWait(300);

    // No question more than the user answered; the program stays.
    EXPECT_EQ(testsupport::Dialogs().Questions().size(), c.answers.size());
    ASSERT_TRUE(main->isVisible());
    // The file answered No closed as asked; the one cancelled is in front,
    // with its change, as is every file after it.
    const size_t cancelled = c.answers.size() - 1;
    for (size_t i = 0; i < changed.size(); ++i) {
      if (i < cancelled) {
        EXPECT_FALSE(changed[i]) << i;
        continue;
      }
      ASSERT_TRUE(changed[i]) << i;
      EXPECT_TRUE(changed[i]->Changed()) << i;
      EXPECT_EQ(changed[i]->Document().Count(), records[i]) << i;
    }
    EXPECT_EQ(Active(), changed[cancelled].data()) << "the question was asked with another file in front";
    ASSERT_TRUE(starting);
    EXPECT_FALSE(starting->Working());
    EXPECT_EQ(starting->Document().Count(), startingRecords);
    EXPECT_FALSE(main->QuitWaiting());
    // Orbelle stays: nothing says that it closes.
    EXPECT_FALSE(main->statusBar()->currentMessage().contains(QStringLiteral("closes")))
        << qPrintable(main->statusBar()->currentMessage());

    CloseEditorsBut(nullptr);
  }
}

// A tool's close closes it through its own close: one holding changes not
// yet saved asks about them, from a quit too. Cancel keeps the program and
// the tool as they were, with nothing said of closing, and Yes saves the
// changes before the program closes.
TEST_F(Closing, AQuitAsksAboutAToolsUnsavedChanges) {
  const QString ini = testsupport::DataDir() + QStringLiteral("/Pellion.ini");
  testsupport::WriteFile(ini, testsupport::ReadFile(testsupport::Resource("Pellion.ini.new")));
  IniHelper::ClearCache();
  IniHelper().WriteValue(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber"), ini,
                         pellion::DriverVersion());
  ASSERT_NO_FATAL_FAILURE(Start());
  QPointer<FrmAddIn> tool = OpenTool(QStringLiteral("Edit Labware Library"));
  ASSERT_TRUE(tool) << "the Add-Ins menu has no Edit Labware Library";
  auto *depth = tool->findChild<QLineEdit *>(QStringLiteral("txtWellDepth"));
  ASSERT_TRUE(depth);
  depth->selectAll();
  QTest::keyClicks(depth, QStringLiteral("7"));
  ASSERT_TRUE(tool->Changed());
  const QByteArray stored = testsupport::ReadFile(ini);

  // Its close box from inside work: the close waits for the work, then asks.
  testsupport::Dialogs().Clear();
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  waiting::SetYieldObserver([&] {
    waiting::SetYieldObserver({});
    SubOf(tool)->close();
  });
  waiting::Yield();
  ASSERT_TRUE(tool);
  EXPECT_TRUE(tool->isVisible());
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty()) << "asked from inside the work";
  EXPECT_TRUE(WaitFor([&] { return testsupport::Dialogs().Questions().size() == 1; })) << "the close never asked";
  ASSERT_TRUE(tool);
  EXPECT_TRUE(tool->isVisible());
  EXPECT_TRUE(tool->Changed());
  EXPECT_FALSE(main->statusBar()->currentMessage().contains(QStringLiteral("closes")))
      << qPrintable(main->statusBar()->currentMessage());

  testsupport::Dialogs().Clear();
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  main->Menu(QStringLiteral("mnuFileExit"))->trigger();
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1) << qPrintable(Asked());
  EXPECT_EQ(testsupport::Dialogs().Questions().first().title, tool->windowTitle());
  EXPECT_TRUE(main->isVisible());
  ASSERT_TRUE(tool);
  EXPECT_TRUE(tool->isVisible());
  EXPECT_TRUE(tool->Changed());
  EXPECT_EQ(testsupport::ReadFile(ini), stored);
  EXPECT_FALSE(main->statusBar()->currentMessage().contains(QStringLiteral("closes")));

  testsupport::Dialogs().Clear();
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
  main->Menu(QStringLiteral("mnuFileExit"))->trigger();
  EXPECT_TRUE(WaitFor([&] { return !main->isVisible(); })) << "the program did not close";
  EXPECT_EQ(testsupport::Dialogs().Questions().size(), 1) << qPrintable(Asked());
  EXPECT_NE(testsupport::ReadFile(ini), stored) << "the tool's change was not saved";
}

} // namespace
