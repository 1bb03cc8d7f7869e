// A whole sequence built, saved and run from the keyboard alone, on a
// virtual screen, as a user without a mouse walks it: from a fresh start a
// new sequence (Ctrl+N), F6 to the toolbox, the arrow keys to its Delay
// button and Enter to add the command, F6 to the command's page, Tab to its
// seconds, the seconds typed and stored with Set (Shift+Tab, Enter), the
// file saved under a name typed into the file dialog (Ctrl+S), and the run
// started from the run window with Enter (Ctrl+R) on the default simulated
// instrument until "Run completed, ready", after which the keyboard is on a
// control of the run window, and Escape closes it.
//
// The keys are real key presses on the virtual screen (xdotool), made by a
// user thread while the program runs on its own thread as it always does:
// the modal file dialog and the run's own message loop get them as they
// would from a keyboard. After each step the user looks at where the focus
// and the program stand and gives up at the first step that would need the
// mouse, naming it. Pictures of the screen are kept in the build folder
// (walk/keyboard/) for a person to look at.
//
// The test starts itself again on a virtual screen (the screen part runs in
// that second process, on the X11 platform), and skips without Xvfb or
// xdotool.

#include "accesskeys.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "dialogs.h"
#include "editor/frmsequenceeditor.h"
#include "firstrun/firstrunhelpers.h"
#include "helpwindow.h"
#include "hosts/frmrun.h"
#include "icmds.h"
#include "accessiblesweep.h"
#include "keyboardreach.h"
#include "printout/frmprint.h"
#include "shell/frmtoolbox.h"
#include "shell/statuspanel.h"
#include "validation/frmvalidate.h"
#include "wiring/editorwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

const char kOnScreen[] = "ORBELLE_TEST_ON_SCREEN";
const QString kPictures = QStringLiteral(ORBELLE_BINARY_DIR "/walk/keyboard");

// Runs `look` on the program's thread and hands back what it found.
template <class Look> auto OnProgram(Look look) -> decltype(look()) {
  decltype(look()) result{};
  QMetaObject::invokeMethod(
      qApp, [&] { result = look(); }, Qt::BlockingQueuedConnection);
  return result;
}

// What has the focus, for the messages: its class, name and text.
QString FocusName() {
  const QWidget *focus = QApplication::focusWidget();
  if (!focus)
    return QStringLiteral("nothing");
  QString text = QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->objectName();
  if (const auto *button = qobject_cast<const QAbstractButton *>(focus))
    text += QStringLiteral(" \"%1\"").arg(button->text());
  if (!focus->accessibleName().isEmpty())
    text += QStringLiteral(" (%1)").arg(focus->accessibleName());
  const QWidget *window = focus->window();
  return text + QStringLiteral(" in ") + (window ? window->windowTitle() : QString());
}

// The user at the keyboard: presses keys on the screen and waits for the
// program to get where each step should take it; the first step that does
// not get there ends the walk with its name.
class KeyboardUser {
public:
  explicit KeyboardUser(Application &app, QString pictures = kPictures)
      : app_(app), picturesFolder_(std::move(pictures)) {}

  bool Failed() const { return !failure_.isEmpty(); }
  QString Failure() const { return failure_; }

  // Presses keys ("ctrl+n", "F6", "shift+Tab") one after another.
  void Keys(const QStringList &keys) {
    Xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120")} + keys);
  }
  void Type(const QString &text) {
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("--"), text});
  }

  // Waits until `reached` (looked at on the program's thread) holds; else
  // the walk fails at `step`, saying where the focus is.
  bool WaitFor(const QString &step, const std::function<bool()> &reached, int timeoutMs = 30000) {
    if (Failed())
      return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
      if (OnProgram(reached)) {
        Picture(step);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Picture(QStringLiteral("failed-") + step);
    failure_ = QStringLiteral("the step \"%1\" needs the mouse: it did not get there by keys (the focus is on %2)")
                   .arg(step, OnProgram([] { return FocusName(); }));
    return false;
  }

  // Presses `key` up to `most` times until `reached` holds. Each press is
  // seen through before the next (the focus moves, or the step is reached),
  // so that a busy program is not pressed past where it should stop.
  bool PressUntil(const QString &step, const QString &key, int most, const std::function<bool()> &reached) {
    if (Failed())
      return false;
    for (int i = 0; i < most && !Failed(); ++i) {
      if (OnProgram(reached)) {
        Picture(step);
        return true;
      }
      const QWidget *before = OnProgram([] { return QApplication::focusWidget(); });
      Keys({key});
      QElapsedTimer clock;
      clock.start();
      while (clock.elapsed() < 15000 && !OnProgram([&] { return QApplication::focusWidget() != before || reached(); }))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WaitFor(step, reached, 3000);
  }

  frmMain &Main() { return app_.Main(); }
  Application &App() { return app_; }

private:
  void Xdotool(const QStringList &arguments) {
    if (Failed())
      return;
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(20000) || xdotool.exitCode() != 0)
      failure_ = QStringLiteral("xdotool %1 failed: %2")
                     .arg(arguments.join(u' '), QString::fromLocal8Bit(xdotool.readAllStandardError()));
  }

  void Picture(const QString &step) {
    QString name = step;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QString path =
        QStringLiteral("%1/%2-%3.png").arg(picturesFolder_).arg(++pictures_, 2, 10, QLatin1Char('0')).arg(name);
    OnProgram([path] { return QGuiApplication::primaryScreen()->grabWindow(0).save(path); });
  }

  Application &app_;
  QString picturesFolder_;
  QString failure_;
  int pictures_ = 0;
};

frmSequenceEditor *Editor(frmMain &main) {
  EditorWindow *window = firstrun::ActiveEditor(main);
  return window ? &window->Editor() : nullptr;
}

bool FocusInside(const QWidget *area) {
  const QWidget *focus = QApplication::focusWidget();
  return area && focus && (focus == area || area->isAncestorOf(focus));
}

// Where the keyboard rests, as a user and a screen reader meet it: a
// control of the active window, in sight (in the window in front when it
// stands in the main window's document area), enabled, named, and no mere
// holder of other controls (a frame, a page, a filler). "" when it is so,
// else what is wrong.
QString KeyboardPlaceFault() {
  const QWidget *active = QApplication::activeWindow();
  const QWidget *focus = QApplication::focusWidget();
  if (!active)
    return QStringLiteral("no window of the program is active");
  if (!focus)
    return QStringLiteral("nothing has the focus");
  if (focus->window() != active)
    return QStringLiteral("the focus is outside the active window");
  if (!focus->isVisible() || !focus->isEnabled())
    return QStringLiteral("the focus is on a hidden or disabled control");
  for (const QWidget *w = focus; w; w = w->parentWidget())
    if (const auto *sub = qobject_cast<const QMdiSubWindow *>(w);
        sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub)
      return QStringLiteral("the focus is in a window behind another");
  QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(focus));
  if (!reader || reader->text(QAccessible::Name).trimmed().isEmpty())
    return QStringLiteral("the focus is on an unnamed control");
  switch (reader->role()) {
  case QAccessible::Client:
  case QAccessible::Pane:
  case QAccessible::Window:
  case QAccessible::Grouping:
  case QAccessible::Whitespace: return QStringLiteral("the focus is on a holder, not a control");
  default: return QString();
  }
}

// The walk itself, on the user's thread. `file` is where the sequence is saved.
// The user's hands work on a thread of their own while the program answers
// on this one. A walk that ended at a window waiting for an answer leaves it
// open: it goes before the program closes.
void ByHand(const std::function<void()> &walk, qint64 timeoutMs) {
  std::atomic<bool> done = false;
  std::thread hands([&] {
    walk();
    done = true;
  });
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < timeoutMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  while (!done) {
    if (QWidget *modal = QApplication::activeModalWidget())
      modal->close();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  hands.join();
}

// Ctrl+R validates the file in front and opens its run window, ready to
// start, with the keyboard in it.
void OpenRunWindowByKeys(KeyboardUser &user) {
  Application &app = user.App();
  user.Keys({QStringLiteral("ctrl+r")});
  user.WaitFor(
      QStringLiteral("Ctrl+R opens the run window with the focus in it"),
      [&app] {
        FrmRun *run = app.RunWindow();
        return run && run->isVisible() && run->cmdButton(3)->isEnabled() && FocusInside(run);
      },
      60000);
}

bool FileMenuOpen() {
  const QWidget *popup = QApplication::activePopupWidget();
  return popup && popup->objectName() == QStringLiteral("mnuFile");
}

// Alt+F opens the File menu (the keyboard is somewhere the program hears
// it); Escape closes it again and leaves the menu bar.
void FileMenuAnswers(KeyboardUser &user, const QString &after) {
  user.Keys({QStringLiteral("alt+f")});
  user.WaitFor(QStringLiteral("after ") + after + QStringLiteral(", Alt+F opens the File menu"), FileMenuOpen);
  user.Keys({QStringLiteral("Escape")});
  user.WaitFor(QStringLiteral("Escape closes the File menu"), [] { return !QApplication::activePopupWidget(); });
  if (OnProgram([] { return qobject_cast<QMenuBar *>(QApplication::focusWidget()) != nullptr; }))
    user.Keys({QStringLiteral("Escape")});
}

void Walk(KeyboardUser &user, const QString &file) {
  frmMain &main = user.Main();

  user.Keys({QStringLiteral("ctrl+n")});
  user.WaitFor(QStringLiteral("Ctrl+N opens a new sequence with the keyboard in its tree"), [&main] {
    frmSequenceEditor *editor = Editor(main);
    return editor && editor->isVisible() && main.ToolBox() && main.ToolBox()->Parent() &&
           QApplication::focusWidget() == editor->tvwList;
  });

  user.PressUntil(QStringLiteral("F6 reaches the toolbox"), QStringLiteral("F6"), 5, [&main] {
    return qobject_cast<QToolButton *>(QApplication::focusWidget()) && FocusInside(main.ToolBox());
  });

  // The Delay button, found by its command's name.
  const QString delayKey = OnProgram([&main] {
    for (const ToolboxButton &button : main.ToolBox()->Buttons())
      if (button.kind == ToolboxButton::Command && button.title.trimmed() == QStringLiteral("Delay"))
        return button.key;
    return QString();
  });
  if (delayKey.isEmpty() && !user.Failed()) {
    user.WaitFor(
        QStringLiteral("the toolbox offers Delay"), [] { return false; }, 0);
    return;
  }
  user.PressUntil(QStringLiteral("the arrow keys reach the Delay button"), QStringLiteral("Right"), 40,
                  [&main, delayKey] { return QApplication::focusWidget() == main.ToolBox()->Button(delayKey); });

  QString added;
  user.Keys({QStringLiteral("Return")});
  user.WaitFor(QStringLiteral("Enter on Delay adds the command and gives the tree the focus"), [&main, &added] {
    frmSequenceEditor *editor = Editor(main);
    if (!editor || !editor->CurrentKey().startsWith(QStringLiteral("DELAY.")))
      return false;
    added = editor->CurrentKey();
    return QApplication::focusWidget() == editor->tvwList && editor->ShownPage();
  });

  user.PressUntil(QStringLiteral("F6 reaches the Delay page"), QStringLiteral("F6"), 1,
                  [&main] { return Editor(main) && FocusInside(Editor(main)->ShownPage()); });
  user.PressUntil(QStringLiteral("Tab reaches Seconds"), QStringLiteral("Tab"), 8, [] {
    return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QStringLiteral("txtSeconds");
  });
  user.Keys({QStringLiteral("ctrl+a")});
  user.Type(QStringLiteral("2"));
  user.WaitFor(QStringLiteral("the seconds typed"), [] {
    const auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    return box && box->text() == QStringLiteral("2");
  });
  user.PressUntil(QStringLiteral("Shift+Tab reaches Set"), QStringLiteral("shift+Tab"), 6, [&main] {
    frmSequenceEditor *editor = Editor(main);
    return editor && QApplication::focusWidget() == editor->cmdButton(6);
  });
  user.Keys({QStringLiteral("Return")});
  user.WaitFor(QStringLiteral("Enter on Set stores the seconds"), [&main, &added] {
    frmSequenceEditor *editor = Editor(main);
    const auto record = editor ? editor->oCmdFields->Item(added) : nullptr;
    return record && record->Value(QStringLiteral("txtSeconds")).toString() == QStringLiteral("2") && editor->Changed();
  });

  user.Keys({QStringLiteral("ctrl+s")});
  user.WaitFor(QStringLiteral("Ctrl+S asks for the file's name"), [] {
    return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()) &&
           qobject_cast<QLineEdit *>(QApplication::focusWidget());
  });
  user.Type(file);
  user.Keys({QStringLiteral("Return")});
  const QString name = QFileInfo(file).fileName();
  user.WaitFor(QStringLiteral("Enter saves the sequence under its name"), [&main, file, name] {
    frmSequenceEditor *editor = Editor(main);
    return !QApplication::activeModalWidget() && QFileInfo::exists(file) && editor && !editor->Changed() &&
           firstrun::ActiveEditor(main)->windowTitle() == name;
  });

  Application &app = user.App();
  OpenRunWindowByKeys(user);
  user.Keys({QStringLiteral("Return")});
  user.WaitFor(
      QStringLiteral("Enter starts the run, which completes"),
      [&app] {
        FrmRun *run = app.RunWindow();
        return run && run->cmdButton(3)->isEnabled() &&
               run->Panel(1)->text().trimmed() == QStringLiteral("Run completed, ready");
      },
      180000);
  // The run window stays in front after the run, with the keyboard on a
  // control of its own, not on the editor behind it.
  user.WaitFor(QStringLiteral("at the end of the run the keyboard is on a named control of the run window"),
               [&app] { return FocusInside(app.RunWindow()) && KeyboardPlaceFault().isEmpty(); });
  FileMenuAnswers(user, QStringLiteral("the run"));
  user.Keys({QStringLiteral("Escape")});
  user.WaitFor(QStringLiteral("Escape closes the run window and the keyboard lands on a named control"), [&app] {
    FrmRun *run = app.RunWindow();
    return (!run || !run->isVisible()) && KeyboardPlaceFault().isEmpty();
  });
  FileMenuAnswers(user, QStringLiteral("the run window"));
}

void KeyboardWalkOnScreen() {
  QDir(kPictures).removeRecursively();
  QDir().mkpath(kPictures);
  ASSERT_TRUE(firstrun::PrepareDataFolder());
  firstrun::DefaultSimulator sim;
  ASSERT_TRUE(sim.Start());
  const QString file = testsupport::DataDir() + QStringLiteral("/keyboard walk.obs");

  // The program's own dialogs, which the user answers by keys.
  const std::shared_ptr<Dialogs> scripted = Dialogs::Install(nullptr);
  std::unique_ptr<Application> app = firstrun::StartProgram({});
  frmMain &main = app->Main();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  // Nothing but the program itself gives its window the keyboard.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main, 30000)) << "the program starts without the keyboard";

  KeyboardUser user(*app);
  ByHand([&] { Walk(user, file); }, 360000);
  EXPECT_FALSE(user.Failed()) << qPrintable(user.Failure());
  while (QWidget *modal = QApplication::activeModalWidget()) {
    modal->close();
    QCoreApplication::processEvents();
  }

  if (!user.Failed()) {
    // The file holds the Delay as it was typed.
    CmdFields saved;
    saved.FileInfo().Path = QFileInfo(file).absolutePath();
    saved.FileInfo().Filename = QFileInfo(file).fileName();
    const auto templates = app->Main().oCmds() ? app->Main().oCmds()->CmdTemplates() : nullptr;
    ASSERT_TRUE(templates);
    ASSERT_TRUE(saved.ReadFile(templates.get())) << qPrintable(saved.LastError());
    bool found = false;
    for (const auto &record : saved)
      if (record->Key.startsWith(QStringLiteral("DELAY."))) {
        found = true;
        EXPECT_EQ(record->Value(QStringLiteral("txtSeconds")).toString(), QStringLiteral("2"));
      }
    EXPECT_TRUE(found) << "no Delay in the saved file";
  }
  Dialogs::Install(scripted);
  firstrun::CloseProgram(app);
  sim.Stop();
}

TEST(KeyboardWalk, ASequenceIsBuiltSavedAndRunByKeysAlone) {
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    KeyboardWalkOnScreen();
    return;
  }
  if (testsupport::VirtualScreen().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
    GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh installs them): the walk did not run";
  EXPECT_TRUE(firstrun::PassesOnScreen(kOnScreen, QStringLiteral("1280x900x24"), 420000));
}

// The operator prompts on the screen (top-level windows of the tip commands).
QWidget *ShownPrompt() {
  for (QWidget *top : QApplication::topLevelWidgets())
    if (top->objectName() == QStringLiteral("frmPrompt") && top->isVisible())
      return top;
  return nullptr;
}

// The plate-transfer sample (Tip Collect and Tip Eject on the shipped 96
// module, each asking the operator) opened and run by keys: every prompt
// takes the keyboard and is answered with Enter alone, the keyboard comes
// back to the run window each time (never onto Stop), and the run
// completes without a Stop question.
void PromptWalk(KeyboardUser &user, const QString &sample) {
  frmMain &main = user.Main();
  Application &app = user.App();
  OnProgram([sample] {
    testsupport::Dialogs().QueueFileName(sample);
    return true;
  });
  user.Keys({QStringLiteral("ctrl+o")});
  user.WaitFor(QStringLiteral("Ctrl+O opens the sample"), [&main] {
    return Editor(main) && firstrun::ActiveEditor(main)->windowTitle() == QStringLiteral("platetransfer.obs") &&
           main.Menu(QStringLiteral("mnuRunStart"))->isEnabled() && main.menuBar()->isEnabled() &&
           !QApplication::activeModalWidget() && QApplication::activeWindow() == &main;
  });
  OpenRunWindowByKeys(user);
  const QStringList runKeys = OnProgram(
      [&app, &main] { return testsupport::AccessKeyFaults(app.RunWindow(), accesskeys::MenuBarLetters(&main)); });
  if (!runKeys.isEmpty())
    user.WaitFor(
        QStringLiteral("the run window's access keys: ") + runKeys.join(u'|'), [] { return false; }, 0);
  user.Keys({QStringLiteral("Return")});
  const auto completed = [&app] {
    FrmRun *run = app.RunWindow();
    return run && run->cmdButton(3)->isEnabled() &&
           run->Panel(1)->text().trimmed() == QStringLiteral("Run completed, ready");
  };
  int answered = 0;
  for (int prompt = 1; prompt <= 6 && !user.Failed(); ++prompt) {
    QString message;
    user.WaitFor(
        QStringLiteral("prompt %1 takes the keyboard on Continue, or the run completes").arg(prompt),
        [&] {
          if (completed())
            return true;
          QWidget *shown = ShownPrompt();
          const QWidget *focus = QApplication::focusWidget();
          if (!shown || !focus || focus->window() != shown || focus->objectName() != QStringLiteral("Continue"))
            return false;
          if (const auto *label = shown->findChild<QLabel *>(QStringLiteral("lblField_0")))
            message = label->text();
          return true;
        },
        180000);
    if (user.Failed() || OnProgram(completed))
      break;
    user.Keys({QStringLiteral("Return")});
    ++answered;
    // The prompt goes once the instrument confirms the door; the keyboard
    // is then back in the run window, on something other than Stop (or
    // the run has ended).
    user.WaitFor(
        QStringLiteral("Enter answers \"%1\" and the keyboard comes back to the run window").arg(message.left(40)),
        [&] {
          if (completed())
            return true;
          FrmRun *run = app.RunWindow();
          const QWidget *focus = QApplication::focusWidget();
          return !ShownPrompt() && run && FocusInside(run) && focus != run->cmdButton(4);
        },
        120000);
  }
  user.WaitFor(QStringLiteral("the run completes"), completed, 180000);
  if (!user.Failed() && answered < 2)
    user.WaitFor(
        QStringLiteral("both tip prompts asked"), [] { return false; }, 0);
  const bool stopAsked = OnProgram([] {
    for (const auto &question : testsupport::Dialogs().Questions())
      if (question.prompt.startsWith(QStringLiteral("Stop button has been clicked")))
        return true;
    return false;
  });
  if (stopAsked && !user.Failed())
    user.WaitFor(
        QStringLiteral("no Stop question during the run"), [] { return false; }, 0);
  user.Keys({QStringLiteral("Escape")});
}

// The plate-transfer sample run by keys and stopped at its first prompt by
// keys alone: Escape there asks the run's Stop question; OK brings the
// keyboard back to Continue with the prompt still waiting; Escape again and
// Cancel abort the run. The prompt goes, the run ends, and the keyboard is
// on a named control of the run window, where Alt+F opens File.
void PromptStopWalk(KeyboardUser &user, const QString &sample) {
  frmMain &main = user.Main();
  Application &app = user.App();
  OnProgram([sample] {
    testsupport::Dialogs().QueueFileName(sample);
    return true;
  });
  user.Keys({QStringLiteral("ctrl+o")});
  user.WaitFor(QStringLiteral("Ctrl+O opens the sample"), [&main] {
    return Editor(main) && firstrun::ActiveEditor(main)->windowTitle() == QStringLiteral("platetransfer.obs") &&
           main.Menu(QStringLiteral("mnuRunStart"))->isEnabled() && !QApplication::activeModalWidget();
  });
  OpenRunWindowByKeys(user);
  user.Keys({QStringLiteral("Return")});
  const auto onContinue = [] {
    QWidget *shown = ShownPrompt();
    const QWidget *focus = QApplication::focusWidget();
    return shown && focus && focus->window() == shown && focus->objectName() == QStringLiteral("Continue");
  };
  const auto stopsAsked = [] {
    int asked = 0;
    for (const auto &question : testsupport::Dialogs().Questions())
      asked += question.prompt.startsWith(QStringLiteral("Stop button has been clicked")) ? 1 : 0;
    return asked;
  };
  user.WaitFor(QStringLiteral("the first prompt takes the keyboard on Continue"), onContinue, 180000);
  OnProgram([] {
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::OK);
    return true;
  });
  user.Keys({QStringLiteral("Escape")});
  user.WaitFor(QStringLiteral("Escape at the prompt asks the Stop question; OK there comes back to Continue"),
               [&] { return stopsAsked() == 1 && onContinue(); });
  OnProgram([] {
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
    return true;
  });
  user.Keys({QStringLiteral("Escape")});
  user.WaitFor(
      QStringLiteral("Escape and Cancel abort the run: the prompt goes and the keyboard is in the run window"),
      [&] {
        FrmRun *run = app.RunWindow();
        return stopsAsked() == 2 && !ShownPrompt() && run && run->cmdButton(3)->isEnabled() && FocusInside(run) &&
               KeyboardPlaceFault().isEmpty();
      },
      120000);
  FileMenuAnswers(user, QStringLiteral("a run stopped at its prompt"));
}

// Where the keyboard lands after a window goes: Escape on the Lock File
// dialog gives it back to the editor; in the print preview Tab goes round
// its buttons and Escape closes it from there; Ctrl+W on the last editor
// leaves it on the toolbox or the main window. After each, Alt+F opens the
// File menu.
void LandingWalk(KeyboardUser &user) {
  frmMain &main = user.Main();
  user.Keys({QStringLiteral("ctrl+n")});
  user.WaitFor(QStringLiteral("Ctrl+N opens a new sequence"), [&main] {
    frmSequenceEditor *editor = Editor(main);
    return editor && editor->isVisible() && QApplication::focusWidget() == editor->tvwList;
  });
  // A Tip Collect added from the toolbox, then Run > Validate File: the
  // validation window opens on its failures (Tab goes on to OK) or, with
  // none, on OK; Escape closes it.
  user.PressUntil(QStringLiteral("F6 reaches the toolbox"), QStringLiteral("F6"), 5, [&main] {
    return qobject_cast<QToolButton *>(QApplication::focusWidget()) && FocusInside(main.ToolBox());
  });
  const QString collectKey = OnProgram([&main] {
    for (const ToolboxButton &button : main.ToolBox()->Buttons())
      if (button.kind == ToolboxButton::Command && button.title.trimmed() == QStringLiteral("Collect Pipette Tips"))
        return button.key;
    return QString();
  });
  user.PressUntil(QStringLiteral("the arrow keys reach Collect Pipette Tips"), QStringLiteral("Right"), 40,
                  [&main, collectKey] {
                    return !collectKey.isEmpty() && QApplication::focusWidget() == main.ToolBox()->Button(collectKey);
                  });
  user.Keys({QStringLiteral("Return")});
  user.WaitFor(QStringLiteral("Enter adds the Tip Collect"), [&main] {
    frmSequenceEditor *editor = Editor(main);
    return editor && editor->CurrentKey().startsWith(QStringLiteral("TIPCOLLECT."), Qt::CaseInsensitive);
  });
  user.Keys({QStringLiteral("alt+r"), QStringLiteral("v")});
  bool failures = false;
  user.WaitFor(QStringLiteral("Run > Validate File opens the validation window on its failures or OK"), [&failures] {
    for (QWidget *top : QApplication::allWidgets())
      if (auto *window = qobject_cast<frmValidate *>(top); window && window->isVisible()) {
        failures = window->grdFail()->rowCount() > 0;
        return QApplication::focusWidget() ==
               (failures ? static_cast<QWidget *>(window->grdFail()) : window->cmdButton(0));
      }
    return false;
  });
  // Its buttons have letters of their own, none a letter of the menus.
  const QStringList validateKeys = OnProgram([&main] {
    for (QWidget *top : QApplication::allWidgets())
      if (auto *window = qobject_cast<frmValidate *>(top); window && window->isVisible())
        return testsupport::AccessKeyFaults(window, accesskeys::MenuBarLetters(&main));
    return QStringList{QStringLiteral("no validation window")};
  });
  if (!validateKeys.isEmpty())
    user.WaitFor(
        QStringLiteral("the validation window's access keys: ") + validateKeys.join(u'|'), [] { return false; }, 0);
  if (OnProgram([&failures] { return failures; })) {
    user.Keys({QStringLiteral("Tab")});
    user.WaitFor(QStringLiteral("Tab goes from the failures to OK"), [] {
      const auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
      return button && button->objectName() == QStringLiteral("cmdButton_0");
    });
    user.Keys({QStringLiteral("Tab"), QStringLiteral("Tab")});
    user.WaitFor(QStringLiteral("Tab goes on to Show and Help"), [] {
      const auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
      return button && button->objectName() == QStringLiteral("cmdButton_2");
    });
  }
  user.Keys({QStringLiteral("Escape")});
  user.WaitFor(QStringLiteral("Escape closes the validation window"), [] {
    for (QWidget *top : QApplication::allWidgets())
      if (auto *window = qobject_cast<frmValidate *>(top); window && window->isVisible())
        return false;
    return true;
  });
  user.PressUntil(QStringLiteral("F6 comes back to the tree"), QStringLiteral("F6"), 5, [&main] {
    frmSequenceEditor *editor = Editor(main);
    return editor && QApplication::focusWidget() == editor->tvwList;
  });
  user.PressUntil(QStringLiteral("Tab reaches the edit lock"), QStringLiteral("Tab"), 30, [&main] {
    frmSequenceEditor *editor = Editor(main);
    return editor && QApplication::focusWidget() == editor->chkLock[0];
  });
  user.Keys({QStringLiteral("space")});
  user.WaitFor(QStringLiteral("Space on the edit lock asks for a password"), [] {
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal->objectName() == QStringLiteral("frmLockFile") && QApplication::focusWidget() &&
           QApplication::focusWidget()->window() == modal;
  });
  user.Keys({QStringLiteral("Escape")});
  user.WaitFor(QStringLiteral("Escape on Lock File gives the keyboard back to the editor"), [&main] {
    return !QApplication::activeModalWidget() && QApplication::activeWindow() == &main &&
           FocusInside(firstrun::ActiveEditor(main));
  });
  FileMenuAnswers(user, QStringLiteral("Lock File"));

  // File > Print Preview: two items of the menu share P, so P picks it and
  // Enter opens it.
  user.Keys({QStringLiteral("alt+f")});
  user.WaitFor(QStringLiteral("Alt+F opens the File menu"), FileMenuOpen);
  user.Keys({QStringLiteral("p"), QStringLiteral("Return")});
  Application &app = user.App();
  // Once its page is prepared: while the page is being prepared, its
  // progress window holds the keyboard.
  user.WaitFor(QStringLiteral("the print preview opens with the keyboard in it"), [&app] {
    FrmPrint *preview = app.PrintPreviewWindow();
    return preview && preview->isVisible() && !preview->Printing() && FocusInside(preview);
  });
  user.Keys({QStringLiteral("Tab")});
  user.WaitFor(QStringLiteral("Tab stays in the print preview, on a named button"), [&app] {
    FrmPrint *preview = app.PrintPreviewWindow();
    const QWidget *focus = QApplication::focusWidget();
    return preview && FocusInside(preview) && qobject_cast<const QToolButton *>(focus) &&
           !focus->accessibleName().isEmpty();
  });
  user.Keys({QStringLiteral("Escape")});
  user.WaitFor(QStringLiteral("Escape closes the print preview"), [&app] {
    FrmPrint *preview = app.PrintPreviewWindow();
    return !preview || !preview->isVisible();
  });
  FileMenuAnswers(user, QStringLiteral("the print preview"));

  OnProgram([] {
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
    return true;
  });
  user.Keys({QStringLiteral("ctrl+w")});
  user.WaitFor(QStringLiteral("Ctrl+W closes the last editor and the keyboard lands in sight"), [&main] {
    const QWidget *focus = QApplication::focusWidget();
    return !firstrun::ActiveEditor(main) && focus && focus->isVisible() && QApplication::activeWindow() == &main;
  });
  FileMenuAnswers(user, QStringLiteral("the last editor closed"));
}

// The access keys of a window inside the main window a user could not rely
// on: one that is a menu's letter or another control's of the window, and a
// caption without one although a letter of it is free (a window with more
// captions than its letters can key leaves some without).
QStringList KeyFaults(QWidget *window, const QSet<QChar> &menus) {
  QSet<QChar> held = menus;
  QStringList captions;
  for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
    if (button->isVisibleTo(window))
      captions << button->text();
  for (const QLabel *label : window->findChildren<QLabel *>())
    if (label->isVisibleTo(window) && label->buddy())
      captions << label->text();
  for (const QTabBar *tabs : window->findChildren<QTabBar *>())
    if (tabs->isVisibleTo(window))
      for (int tab = 0; tab < tabs->count(); ++tab)
        captions << tabs->tabText(tab);
  for (const QString &caption : captions)
    held.insert(accesskeys::KeyOf(caption));
  QStringList faults;
  for (const QString &fault : testsupport::AccessKeyFaults(window, menus)) {
    if (!fault.endsWith(QStringLiteral(": no access key"))) {
      faults << fault;
      continue;
    }
    const QString caption = fault.section(u'"', 1, -2);
    for (const QChar c : accesskeys::Plain(caption))
      if (c.isLetterOrNumber() && !held.contains(c.toLower())) {
        faults << fault + QStringLiteral(" although \"%1\" is free").arg(c);
        break;
      }
  }
  return faults;
}

// Opens the menu of the bar with Alt and `letter` and goes down it by the
// arrow keys to the item named `item`, which Enter then chooses.
void ChooseFromMenu(KeyboardUser &user, const QString &letter, const QString &item) {
  user.Keys({QStringLiteral("alt+") + letter});
  user.WaitFor(QStringLiteral("Alt+%1 opens its menu").arg(letter),
               [] { return QApplication::activePopupWidget() != nullptr; });
  user.PressUntil(QStringLiteral("the arrow keys reach ") + item, QStringLiteral("Down"), 20, [item] {
    const auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    return menu && menu->activeAction() && menu->activeAction()->objectName() == item;
  });
  // The item has the keyboard already: PressUntil would wait for a focus
  // that does not move inside a menu.
  user.Keys({QStringLiteral("Return")});
}

QWidget *ShownWindowNamed(const QString &name) {
  for (QWidget *widget : QApplication::allWidgets())
    if (widget->objectName() == name && widget->isVisible())
      return widget;
  return nullptr;
}

// One window of the program, opened and closed by keys.
struct WindowByKeys {
  QString name;
  std::function<void(KeyboardUser &)> open;
  // The window once it is open with the keyboard in it; null until then.
  std::function<QWidget *()> shown;
  QString closeKey;
  // The window stands in the main window: its access keys are checked
  // against the menus'.
  bool inMainWindow = false;
  // Where the keyboard starts in it, as a user starts ("" when it does),
  // when the window has such a place.
  std::function<QString(QWidget *window)> startFault = nullptr;
};

// The keyboard starts on the control named `objectName` of the window.
std::function<QString(QWidget *)> StartsOn(const QString &objectName) {
  return [objectName](QWidget *) {
    const QWidget *focus = QApplication::focusWidget();
    return focus && focus->objectName() == objectName ? QString() : QStringLiteral("not on ") + objectName;
  };
}

QList<WindowByKeys> WindowsToClose(KeyboardUser &user, bool withEditor) {
  frmMain &main = user.Main();
  Application &app = user.App();
  const auto named = [](const QString &objectName) {
    return [objectName]() -> QWidget * {
      QWidget *window = ShownWindowNamed(objectName);
      return window && FocusInside(window) ? window : nullptr;
    };
  };
  const auto help = []() -> QWidget * {
    HelpWindow *window = HelpWindow::Current();
    return window && window->isVisible() && FocusInside(window) ? window : nullptr;
  };
  QList<WindowByKeys> windows{
      {QStringLiteral("the help window (Escape)"), [](KeyboardUser &u) { u.Keys({QStringLiteral("F1")}); }, help,
       QStringLiteral("Escape"), false, StartsOn(QStringLiteral("tvwContents"))},
      {QStringLiteral("the help window (Ctrl+W)"), [](KeyboardUser &u) { u.Keys({QStringLiteral("F1")}); }, help,
       QStringLiteral("ctrl+w"), false, StartsOn(QStringLiteral("tvwContents"))},
      // On the first field of its first page: not on the page tabs, nor on
      // the pages' holder.
      {QStringLiteral("Options"),
       [](KeyboardUser &u) { ChooseFromMenu(u, QStringLiteral("t"), QStringLiteral("mnuToolsOptions")); },
       named(QStringLiteral("frmConfig")), QStringLiteral("Escape"), true,
       [](QWidget *window) {
         const auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabField"));
         const QWidget *focus = QApplication::focusWidget();
         if (!tabs || !tabs->currentWidget() || !focus || !tabs->currentWidget()->isAncestorOf(focus))
           return QStringLiteral("not on a field of the page shown");
         return QString();
       }},
  };
  // Every tool of the Add-Ins menu (wizards among them).
  const QList<QPair<QString, QString>> tools = OnProgram([&main] {
    QList<QPair<QString, QString>> found;
    for (int n = 1; n <= 10; ++n)
      if (QAction *entry = main.Menu(QStringLiteral("mnuAddInOption_%1").arg(n)); entry && entry->isVisible())
        found << qMakePair(entry->objectName(), accesskeys::Plain(entry->text()));
    return found;
  });
  const QString addIns =
      OnProgram([&main] { return QString(accesskeys::KeyOf(main.Menu(QStringLiteral("mnuAddIn"))->text())); });
  for (const auto &[item, title] : tools)
    windows.append({title, [addIns, item](KeyboardUser &u) { ChooseFromMenu(u, addIns, item); },
                    named(QStringLiteral("frmAddIn")), QStringLiteral("Escape"), true});
  if (withEditor) {
    windows.append(
        {QStringLiteral("the validation window"),
         [](KeyboardUser &u) { ChooseFromMenu(u, QStringLiteral("r"), QStringLiteral("mnuRunValidateFile")); },
         [] {
           for (QWidget *widget : QApplication::allWidgets())
             if (auto *window = qobject_cast<frmValidate *>(widget);
                 window && window->isVisible() && FocusInside(window))
               return static_cast<QWidget *>(window);
           return static_cast<QWidget *>(nullptr);
         },
         QStringLiteral("Escape"), true});
    windows.append({QStringLiteral("the print preview"), [](KeyboardUser &u) { u.Keys({QStringLiteral("ctrl+p")}); },
                    [&app]() -> QWidget * {
                      FrmPrint *preview = app.PrintPreviewWindow();
                      return preview && preview->isVisible() && FocusInside(preview) ? preview : nullptr;
                    },
                    QStringLiteral("Escape")});
    windows.append({QStringLiteral("the run window"), [](KeyboardUser &u) { u.Keys({QStringLiteral("ctrl+r")}); },
                    [&app]() -> QWidget * {
                      FrmRun *run = app.RunWindow();
                      return run && run->isVisible() && FocusInside(run) ? run : nullptr;
                    },
                    QStringLiteral("Escape"), true});
  }
  windows.append({QStringLiteral("About"),
                  [](KeyboardUser &u) { ChooseFromMenu(u, QStringLiteral("h"), QStringLiteral("mnuHelpAbout")); },
                  [] {
                    QWidget *modal = QApplication::activeModalWidget();
                    return modal && FocusInside(modal) ? modal : nullptr;
                  },
                  QStringLiteral("Escape"), false,
                  [](QWidget *window) {
                    const auto *ok = qobject_cast<QPushButton *>(QApplication::focusWidget());
                    if (!ok || accesskeys::Plain(ok->text()) != QStringLiteral("OK"))
                      return QStringLiteral("not on OK");
                    return testsupport::AccessibleNameOf(window).isEmpty() ? QStringLiteral("the box has no name")
                                                                          : QString();
                  }});
  return windows;
}

// Each window opened by keys and closed by its key: the keyboard comes back
// to the control that had it before the window opened (when that was one a
// user can rest on), in any case to a named control in sight, and Alt+F
// opens the File menu.
void CloseEachWindow(KeyboardUser &user, bool withEditor) {
  frmMain &main = user.Main();
  const QString where = withEditor ? QStringLiteral(" with an editor open") : QStringLiteral(" with no editor open");
  for (const WindowByKeys &window : WindowsToClose(user, withEditor)) {
    if (user.Failed())
      return;
    const QPointer<QWidget> before = OnProgram([] { return QApplication::focusWidget(); });
    const bool beforeNamed = OnProgram([&before] {
      const QWidget *focus = before;
      return focus && KeyboardPlaceFault().isEmpty() && focus == QApplication::focusWidget();
    });
    window.open(user);
    QPointer<QWidget> opened;
    user.WaitFor(window.name + QStringLiteral(" opens with the keyboard in it") + where, [&window, &opened] {
      opened = window.shown();
      return opened != nullptr;
    });
    // It opens on a control a user starts with, which a screen reader is
    // told of alone: nothing unnamed, hidden or a holder is said to have
    // the keyboard.
    QString startFault;
    user.WaitFor(
        window.name + QStringLiteral(" opens on a named control, the only one told as focused") + where,
        [&window, &opened, &startFault] {
          if (!opened)
            return false;
          QStringList faults = testsupport::FocusedFaults(opened);
          if (const QString place = KeyboardPlaceFault(); !place.isEmpty())
            faults << place;
          if (window.startFault)
            if (const QString start = window.startFault(opened); !start.isEmpty())
              faults << start;
          startFault = faults.join(QStringLiteral("; "));
          return faults.isEmpty();
        },
        5000);
    if (!startFault.isEmpty())
      ADD_FAILURE() << qPrintable(window.name + where) << ": " << qPrintable(startFault);
    if (window.inMainWindow) {
      const QStringList faults = OnProgram(
          [&opened, &main] { return opened ? KeyFaults(opened, accesskeys::MenuBarLetters(&main)) : QStringList(); });
      if (!faults.isEmpty())
        user.WaitFor(
            window.name + QStringLiteral("'s access keys: ") + faults.join(u'|'), [] { return false; }, 0);
    }
    user.Keys({window.closeKey});
    user.WaitFor(
        QStringLiteral("%1 closes by %2%3 and the keyboard lands on a named control in sight")
            .arg(window.name, window.closeKey, where),
        [&opened, &before, beforeNamed] {
          if (opened && opened->isVisible())
            return false;
          if (QApplication::activeModalWidget())
            return false;
          if (beforeNamed && QApplication::focusWidget() != before)
            return false;
          return KeyboardPlaceFault().isEmpty();
        },
        15000);
    FileMenuAnswers(user, window.name + where);
  }
}

void CloseEveryWindowWalk(KeyboardUser &user) {
  CloseEachWindow(user, false);
  frmMain &main = user.Main();
  user.Keys({QStringLiteral("ctrl+n")});
  user.WaitFor(QStringLiteral("Ctrl+N opens a new sequence with the keyboard in its tree"), [&main] {
    frmSequenceEditor *editor = Editor(main);
    return editor && editor->isVisible() && QApplication::focusWidget() == editor->tvwList;
  });
  CloseEachWindow(user, true);
}

// Runs `walk` by keys on the program started fresh on the default simulated
// instrument, with the program's dialogs scripted.
void WalkOnScreen(const QString &pictures, const std::function<void(KeyboardUser &)> &walk,
                  const QString &edition = QString(), bool ownDialogs = false) {
  ASSERT_TRUE(firstrun::PrepareDataFolder(edition));
  firstrun::DefaultSimulator sim;
  ASSERT_TRUE(sim.Start());
  // The program's own dialogs, which the user answers by keys, in place of
  // the scripted ones.
  std::shared_ptr<Dialogs> scripted;
  if (ownDialogs)
    scripted = Dialogs::Install(nullptr);
  std::unique_ptr<Application> app = firstrun::StartProgram({});
  frmMain &main = app->Main();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main, 30000)) << "the program starts without the keyboard";
  KeyboardUser user(*app, pictures);
  ByHand([&] { walk(user); }, 400000);
  // What the program asked on the way, to tell where a failed walk went.
  QStringList asked;
  for (const auto &question : testsupport::Dialogs().Questions())
    asked << question.prompt;
  EXPECT_FALSE(user.Failed()) << qPrintable(user.Failure()) << "\nasked: " << qPrintable(asked.join(u'|'));
  while (QWidget *modal = QApplication::activeModalWidget()) {
    modal->close();
    QCoreApplication::processEvents();
  }
  if (ownDialogs)
    Dialogs::Install(scripted);
  firstrun::CloseProgram(app);
  sim.Stop();
}

// The check boxes of the page in front that Tab reaches, in its order.
QStringList PageBoxes(const frmSequenceEditor &editor) {
  QStringList boxes;
  QWidget *page = editor.ShownPage();
  if (!page)
    return boxes;
  for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
    const auto *box = qobject_cast<QCheckBox *>(w);
    if (box && page->isAncestorOf(box) && box->isVisible() && box->isEnabled() && (box->focusPolicy() & Qt::TabFocus) &&
        !box->objectName().isEmpty() && !boxes.contains(box->objectName()))
      boxes << box->objectName();
  }
  return boxes;
}

// A box of a command page turned by one Space: the command, the box and
// the state it was turned to.
struct Turned {
  QString key;
  QString box;
  bool ticked = false;
};

// Every check box of every command page of the toolbox (and of the Main
// Sequence), each on a command of its own: F6 from the tree to the page,
// Tab to the box, one Space, and the box has turned; the file saved by
// Ctrl+S holds each box as it was turned (True is -1).
void CheckBoxWalk(KeyboardUser &user, const QString &file) {
  frmMain &main = user.Main();
  user.Keys({QStringLiteral("ctrl+n")});
  user.WaitFor(QStringLiteral("Ctrl+N opens a new sequence with the keyboard in its tree"), [&main] {
    frmSequenceEditor *editor = Editor(main);
    return editor && editor->isVisible() && QApplication::focusWidget() == editor->tvwList;
  });
  const QStringList commands = OnProgram([&main] {
    QStringList keys;
    for (const ToolboxButton &button : main.ToolBox()->Buttons())
      if (button.kind == ToolboxButton::Command && button.enabled)
        keys << button.key;
    return keys;
  });
  QList<Turned> turned;
  QStringList missed;
  // The Main Sequence first (shown by the new file), then each command,
  // added again for each of its boxes.
  for (const QString &command : QStringList{QString()} + commands) {
    int boxes = 1;
    for (int i = 0; i < boxes && !user.Failed(); ++i) {
      QString shown;
      if (command.isEmpty()) {
        shown = OnProgram([&main] {
          frmSequenceEditor *editor = Editor(main);
          editor->tvwList->setCurrentItem(editor->tvwList->topLevelItem(0));
          editor->tvwList->setFocus();
          return editor->CurrentKey();
        });
      } else {
        // Added as a click on its toolbox button adds it (the keys that
        // reach a button are walked above); the tree has the keyboard.
        const QString before = OnProgram([&main] { return Editor(main)->CurrentKey(); });
        OnProgram([&main, command] {
          Editor(main)->tvwList->setFocus();
          main.ToolBox()->Button(command)->click();
          Editor(main)->tvwList->setFocus();
          return true;
        });
        // A section the tree does not take here (a subroutine) has no page
        // to walk.
        QElapsedTimer clock;
        clock.start();
        bool added = false;
        while (!added && clock.elapsed() < 5000) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          added = OnProgram([&main, before, &shown] {
            frmSequenceEditor *editor = Editor(main);
            shown = editor->CurrentKey();
            return shown != before && editor->ShownPage() && FocusInside(editor->tvwList);
          });
        }
        if (!added)
          break;
      }
      const QStringList names = OnProgram([&main] { return PageBoxes(*Editor(main)); });
      boxes = static_cast<int>(names.size());
      if (i >= boxes)
        break;
      const QString box = names.at(i);
      user.PressUntil(QStringLiteral("F6 reaches the page of ") + shown, QStringLiteral("F6"), 2,
                      [&main] { return Editor(main) && FocusInside(Editor(main)->ShownPage()); });
      user.PressUntil(
          QStringLiteral("Tab reaches ") + box + QStringLiteral(" of ") + shown, QStringLiteral("Tab"), 40,
          [box] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == box; });
      if (user.Failed())
        return;
      // A box ticked to begin with is cleared by a first Space, so that the
      // next one is seen to tick it.
      for (const bool tick : {false, true}) {
        const bool was = OnProgram([] { return qobject_cast<QCheckBox *>(QApplication::focusWidget())->isChecked(); });
        if (was == tick)
          continue;
        user.Keys({QStringLiteral("space")});
        // Given the time a second key would take to come.
        QElapsedTimer clock;
        clock.start();
        bool changed = false;
        while (!changed && clock.elapsed() < 3000) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          changed = OnProgram([&main, box, tick] {
            const auto *found = Editor(main)->ShownPage()->findChild<QCheckBox *>(box);
            return found && found->isChecked() == tick;
          });
        }
        if (!changed)
          missed << QStringLiteral("%1 %2: one Space did not %3 it").arg(shown, box, tick ? "tick" : "clear");
      }
      turned << Turned{shown, box, true};
    }
  }
  EXPECT_TRUE(missed.isEmpty()) << qPrintable(missed.join(u'\n'));
  // The program lays its windows out again (the main window resized): the
  // page in front keeps the box just turned, which nothing has stored yet.
  OnProgram([&main] {
    main.resize(main.size() - QSize(40, 40));
    return true;
  });
  // And as it does when it comes back to the front from another program.
  OnProgram([&main] {
    firstrun::ActiveEditor(main)->DoActivate();
    return true;
  });
  OnProgram([] {
    QCoreApplication::processEvents();
    return true;
  });
  // The file's name as the file dialog gives it (the dialog is walked by
  // keys in the walk above).
  OnProgram([file] {
    testsupport::Dialogs().QueueFileName(file);
    return true;
  });
  user.Keys({QStringLiteral("ctrl+s")});
  user.WaitFor(QStringLiteral("Ctrl+S saves the sequence"), [&main, file] {
    return !QApplication::activeModalWidget() && QFileInfo::exists(file) && Editor(main) && !Editor(main)->Changed();
  });
  if (user.Failed())
    return;
  const QStringList wrong = OnProgram([&main, &turned, file] {
    CmdFields saved;
    saved.FileInfo().Path = QFileInfo(file).absolutePath();
    saved.FileInfo().Filename = QFileInfo(file).fileName();
    QStringList found;
    if (!saved.ReadFile(main.oCmds()->CmdTemplates().get()))
      return QStringList{QStringLiteral("the saved file does not read: ") + saved.LastError()};
    for (const Turned &t : turned) {
      const auto record = saved.Item(t.key);
      const QVariant value = record ? record->Value(t.box) : QVariant();
      if (!record || !value.isValid() || value.toBool() != t.ticked)
        found << QStringLiteral("%1 %2 is saved as \"%3\", not %4")
                     .arg(t.key, t.box, value.isValid() ? value.toString() : QStringLiteral("nothing"),
                          t.ticked ? QStringLiteral("True") : QStringLiteral("False"));
    }
    return found;
  });
  EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.join(u'\n'));
}

// The editor in front: the document area's active window, when an editor.
EditorWindow *FrontEditor(frmMain &main) {
  QMdiSubWindow *sub = main.mdiArea()->activeSubWindow();
  return sub ? qobject_cast<EditorWindow *>(sub->widget()) : nullptr;
}

// The keyboard on the tree of the editor in front (titled `title`, when one
// is given), with nothing left open over it.
bool OnTreeOf(frmMain &main, const QString &title = QString()) {
  EditorWindow *front = FrontEditor(main);
  return front && (title.isEmpty() || front->windowTitle() == title) && QApplication::activeWindow() == &main &&
         !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
         QApplication::focusWidget() == front->Editor().tvwList;
}

// The keyboard lands on the tree of the editor in front and stays there
// once the windows have settled (the return to where it was runs after a
// window goes, and must not take it elsewhere then).
void LandsOnTheTree(KeyboardUser &user, const QString &step, const QString &title = QString()) {
  frmMain &main = user.Main();
  if (!user.WaitFor(step, [&main, title] { return OnTreeOf(main, title); }))
    return;
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  user.WaitFor(
      step + QStringLiteral(", and it stays there"), [&main, title] { return OnTreeOf(main, title); }, 500);
}

QWidget *ShownValidation() {
  for (QWidget *widget : QApplication::allWidgets())
    if (auto *window = qobject_cast<frmValidate *>(widget); window && window->isVisible() && FocusInside(window))
      return window;
  return nullptr;
}

// File > Open by keys: Ctrl+O, the file's path typed into the file dialog,
// Enter.
void OpenByTheFileDialog(KeyboardUser &user, const QString &file) {
  frmMain &main = user.Main();
  user.Keys({QStringLiteral("ctrl+o")});
  user.WaitFor(QStringLiteral("Ctrl+O asks for the file to open"), [] {
    return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()) &&
           qobject_cast<QLineEdit *>(QApplication::focusWidget());
  });
  user.Type(file);
  user.Keys({QStringLiteral("Return")});
  const QString name = QFileInfo(file).fileName();
  LandsOnTheTree(user, QStringLiteral("Enter opens %1 in front, with the keyboard in its tree").arg(name), name);
  user.WaitFor(QStringLiteral("%1 is the current file").arg(name),
               [&main, name] { return main.Panel(QStringLiteral("CurrentFile"))->text().contains(name); });
}

// The routes where the keyboard went astray, walked by keys with the
// program's own dialogs: a window opened while work held the editor gives
// the keyboard back to the tree, a file opened keeps the front, and an
// editor switched to takes it in its tree.
void RoutesWalk(KeyboardUser &user, const QString &first, const QString &second, const QString &withValues) {
  frmMain &main = user.Main();
  Application &app = user.App();
  const QString firstName = QFileInfo(first).fileName();
  const QString secondName = QFileInfo(second).fileName();

  // A new sequence, never saved: Validate File passes, and the print preview.
  user.Keys({QStringLiteral("ctrl+n")});
  user.WaitFor(QStringLiteral("Ctrl+N opens a new sequence with the keyboard in its tree"),
               [&main] { return OnTreeOf(main); });
  ChooseFromMenu(user, QStringLiteral("r"), QStringLiteral("mnuRunValidateFile"));
  user.WaitFor(QStringLiteral("Validate File of the new sequence shows its window"),
               [] { return ShownValidation() != nullptr; });
  user.Keys({QStringLiteral("Escape")});
  LandsOnTheTree(user,
                 QStringLiteral("Escape on the validation window of the new sequence gives its tree the keyboard"));
  // Down goes on to the next command there, not into the title box.
  const QString validated = OnProgram([&main] { return FrontEditor(main)->Editor().CurrentKey(); });
  user.Keys({QStringLiteral("Down")});
  user.WaitFor(QStringLiteral("Down then moves on to the next command of the new sequence"), [&main, validated] {
    return OnTreeOf(main) && FrontEditor(main)->Editor().CurrentKey() != validated;
  });
  user.Keys({QStringLiteral("Up")});
  user.Keys({QStringLiteral("ctrl+p")});
  user.WaitFor(QStringLiteral("Ctrl+P opens the print preview with the keyboard in it"), [&app] {
    FrmPrint *preview = app.PrintPreviewWindow();
    return preview && preview->isVisible() && FocusInside(preview) && !preview->Printing();
  });
  user.Keys({QStringLiteral("Escape")});
  LandsOnTheTree(user, QStringLiteral("Escape on the print preview gives the tree the keyboard"));

  // Two files opened one after the other by the file dialog: the one just
  // opened keeps the front and the keyboard.
  OpenByTheFileDialog(user, first);
  // The print preview of a saved file.
  user.Keys({QStringLiteral("ctrl+p")});
  user.WaitFor(QStringLiteral("Ctrl+P opens the print preview of %1 with the keyboard in it").arg(firstName), [&app] {
    FrmPrint *preview = app.PrintPreviewWindow();
    return preview && preview->isVisible() && FocusInside(preview) && !preview->Printing();
  });
  user.Keys({QStringLiteral("Escape")});
  LandsOnTheTree(user, QStringLiteral("Escape on the print preview of %1 gives its tree the keyboard").arg(firstName),
                 firstName);
  OpenByTheFileDialog(user, second);
  // What the user types goes to that file: Down moves on in its tree.
  const QString was = OnProgram([&main] { return FrontEditor(main)->Editor().CurrentKey(); });
  user.Keys({QStringLiteral("Down")});
  user.WaitFor(QStringLiteral("Down moves on in the tree of %1").arg(secondName), [&main, secondName, was] {
    EditorWindow *front = FrontEditor(main);
    return OnTreeOf(main, secondName) && front->Editor().CurrentKey() != was;
  });

  // Switching editors: Ctrl+Tab, the Window menu, the other closed.
  user.Keys({QStringLiteral("ctrl+Tab")});
  LandsOnTheTree(user, QStringLiteral("Ctrl+Tab brings %1 to the front with the keyboard in its tree").arg(firstName),
                 firstName);
  user.Keys({QStringLiteral("ctrl+Tab")});
  LandsOnTheTree(user, QStringLiteral("Ctrl+Tab again brings %1 back, on its tree").arg(secondName), secondName);
  const QString entry = OnProgram([&main, firstName] {
    for (QAction *action : main.Menu(QStringLiteral("mnuWindow"))->menu()->actions())
      if (action->objectName().startsWith(QStringLiteral("mnuWindowList_")) &&
          (action->text().endsWith(u'/' + firstName) || action->text().endsWith(u' ' + firstName)))
        return action->objectName();
    return QString();
  });
  if (!entry.isEmpty()) {
    ChooseFromMenu(user, QStringLiteral("w"), entry);
    LandsOnTheTree(user, QStringLiteral("the Window menu brings %1 to the front, on its tree").arg(firstName),
                   firstName);
  } else {
    user.WaitFor(
        QStringLiteral("the Window menu lists %1").arg(first), [] { return false; }, 0);
  }
  user.Keys({QStringLiteral("ctrl+Tab")});
  LandsOnTheTree(user, QStringLiteral("Ctrl+Tab to %1").arg(secondName), secondName);
  user.Keys({QStringLiteral("ctrl+w")});
  LandsOnTheTree(user, QStringLiteral("Ctrl+W on %1 leaves the keyboard in the tree of %2").arg(secondName, firstName),
                 firstName);

  // Edit Global Values: closed by Escape, and by OK, which validates.
  OpenByTheFileDialog(user, withValues);
  const auto valuesShown = [] {
    const QWidget *window = ShownWindowNamed(QStringLiteral("frmGlobalValues"));
    return window && FocusInside(window);
  };
  ChooseFromMenu(user, QStringLiteral("r"), QStringLiteral("mnuRunValidateFile"));
  user.WaitFor(QStringLiteral("Validate File asks for the global values"), valuesShown);
  user.Keys({QStringLiteral("Escape")});
  LandsOnTheTree(user, QStringLiteral("Escape on Edit Global Values gives the tree the keyboard"));
  ChooseFromMenu(user, QStringLiteral("r"), QStringLiteral("mnuRunValidateFile"));
  user.WaitFor(QStringLiteral("Validate File asks for the global values again"), valuesShown);
  user.Keys({QStringLiteral("Return")});
  user.WaitFor(QStringLiteral("OK on Edit Global Values validates the file"),
               [] { return ShownValidation() != nullptr; });
  user.Keys({QStringLiteral("Escape")});
  LandsOnTheTree(user, QStringLiteral("Escape on its validation window gives the tree the keyboard"));

  // A tool that talks to the instrument, closed at its second step (in the
  // edition that has it).
  const QString zAxis = OnProgram([&main] {
    for (int n = 1; n <= 10; ++n)
      if (QAction *item = main.Menu(QStringLiteral("mnuAddInOption_%1").arg(n));
          item && item->isVisible() && accesskeys::Plain(item->text()) == QStringLiteral("Calibrate Z Axis"))
        return item->objectName();
    return QString();
  });
  if (zAxis.isEmpty())
    return;
  const QString addIns =
      OnProgram([&main] { return QString(accesskeys::KeyOf(main.Menu(QStringLiteral("mnuAddIn"))->text())); });
  ChooseFromMenu(user, addIns, zAxis);
  const auto focusNamed = [](const QString &name) {
    return [name] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == name; };
  };
  user.WaitFor(QStringLiteral("Calibrate Z Axis opens on its first field"),
               focusNamed(QStringLiteral("chkToolInstalled")));
  user.Keys({QStringLiteral("space")});
  user.PressUntil(QStringLiteral("Tab reaches Continue"), QStringLiteral("Tab"), 10, [] {
    const auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
    return button && button->isEnabled() && accesskeys::Plain(button->text()) == QStringLiteral("Continue");
  });
  user.Keys({QStringLiteral("space")});
  user.WaitFor(
      QStringLiteral("Continue turns Calibrate Z Axis to its second step, with the keyboard in it"),
      [] {
        const QWidget *tool = ShownWindowNamed(QStringLiteral("frmAddIn"));
        const QWidget *first = tool ? tool->findChild<QWidget *>(QStringLiteral("chkToolInstalled")) : nullptr;
        return tool && first && !first->isVisible() && FocusInside(tool) && KeyboardPlaceFault().isEmpty();
      },
      60000);
  user.Keys({QStringLiteral("Escape")});
  // Its changes are not kept, should it ask.
  user.WaitFor(QStringLiteral("Escape closes Calibrate Z Axis or asks to keep its changes"), [] {
    return !ShownWindowNamed(QStringLiteral("frmAddIn")) ||
           qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
  });
  if (OnProgram([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr; }))
    user.Keys({QStringLiteral("n")});
  LandsOnTheTree(user, QStringLiteral("Calibrate Z Axis closed at its second step gives the tree the keyboard"));
}
// A copy of the procedure loop sample whose call goes to the procedure of
// the same name in another file (`called`, beside it).
QString CallerOfAnotherFile(const QString &called) {
  const QString caller =
      testsupport::CopyFixture(QStringLiteral("samples/procedureloop.obs"), QStringLiteral("caller.obs"));
  QFile file(caller);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QString text = QString::fromUtf8(file.readAll());
  file.close();
  const struct {
    const char *name;
    QString was, now;
  } fields[] = {
      {"chkThisFile", QStringLiteral("True"), QStringLiteral("False")},
      {"chkDifferentFile", QStringLiteral("False"), QStringLiteral("True")},
      {"txtFilename", QString(), QFileInfo(called).fileName()},
      {"cboList", QStringLiteral("/SUBROUTINESECTION.2/SUBROUTINE.3/TEXT.Visit the plate"),
       QStringLiteral("Visit the plate")},
  };
  for (const auto &f : fields) {
    const QRegularExpression value(QStringLiteral("(<field name=\"%1\" type=\"[a-z]+\">\\s*<value>)%2(</value>)")
                                       .arg(QLatin1String(f.name), QRegularExpression::escape(f.was)));
    if (!text.contains(value))
      return {};
    text.replace(value, QStringLiteral("\\1") + f.now + QStringLiteral("\\2"));
  }
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
    return {};
  return caller;
}

// Two editors, one showing a Call Procedure page that reads another file
// each time its editor comes forward, switched between by Ctrl+Tab and the
// Window menu: the editor chosen comes forward at once with the keyboard on
// its tree, and the program falls idle (no window keeps coming forward, no
// progress window stays).
void SwitchingEditorsWalk(KeyboardUser &user, const QString &caller, const QString &other) {
  frmMain &main = user.Main();
  const QString callerName = QFileInfo(caller).fileName();
  const QString otherName = QFileInfo(other).fileName();
  const QString call = QStringLiteral("BRANCHTO.6");
  OpenByTheFileDialog(user, caller);
  OnProgram([&main, call] {
    frmSequenceEditor &editor = FrontEditor(main)->Editor();
    editor.ShowNode(call);
    editor.tvwList->setFocus(Qt::OtherFocusReason);
    return true;
  });
  user.WaitFor(QStringLiteral("%1 shows its call into another file").arg(callerName), [&main, call] {
    EditorWindow *front = FrontEditor(main);
    const QWidget *page = front ? front->Editor().ShownPage() : nullptr;
    const auto *different = page ? page->findChild<QAbstractButton *>(QStringLiteral("chkDifferentFile")) : nullptr;
    return front->Editor().PaneKey() == call && different && different->isChecked() && OnTreeOf(main);
  });
  OpenByTheFileDialog(user, other);

  std::atomic<int> forward = 0;
  const QMetaObject::Connection counting = OnProgram([&main, &forward] {
    return QObject::connect(main.mdiArea(), &QMdiArea::subWindowActivated, main.mdiArea(),
                            [&forward](QMdiSubWindow *sub) {
                              if (sub)
                                ++forward;
                            });
  });
  const auto windowEntry = [&main](const QString &name) {
    return OnProgram([&main, name] {
      for (QAction *action : main.Menu(QStringLiteral("mnuWindow"))->menu()->actions())
        if (action->objectName().startsWith(QStringLiteral("mnuWindowList_")) &&
            (action->text().endsWith(u'/' + name) || action->text().endsWith(u' ' + name)))
          return action->objectName();
      return QString();
    });
  };
  const struct {
    const char *how;
    QString to;
  } switches[] = {
      {"Ctrl+Tab", callerName}, {"Ctrl+Tab", otherName},         {"the Window menu", callerName},
      {"Ctrl+Tab", otherName},  {"the Window menu", callerName}, {"the Window menu", otherName},
  };
  for (const auto &step : switches) {
    const QString how = QLatin1String(step.how);
    if (how == QLatin1String("Ctrl+Tab")) {
      user.Keys({QStringLiteral("ctrl+Tab")});
    } else {
      const QString entry = windowEntry(step.to);
      if (entry.isEmpty()) {
        user.WaitFor(
            QStringLiteral("the Window menu lists %1").arg(step.to), [] { return false; }, 0);
        break;
      }
      ChooseFromMenu(user, QStringLiteral("w"), entry);
    }
    const QString arrival = QStringLiteral("%1 brings %2 forward within a second, on its tree").arg(how, step.to);
    if (!user.WaitFor(
            arrival, [&main, to = step.to] { return OnTreeOf(main, to); }, 1000))
      break;
    // Then nothing more comes forward, and no progress window stays.
    const int arrived = forward;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    if (!user.WaitFor(
            arrival + QStringLiteral(", and the program falls idle there"),
            [&main, &forward, arrived, to = step.to] {
              return forward == arrived && OnTreeOf(main, to) && !ShownWindowNamed(QStringLiteral("frmLoading"));
            },
            300))
      break;
  }
  OnProgram([counting] { return QObject::disconnect(counting); });
}


bool CanWalkByKeys() {
  return !testsupport::VirtualScreen().isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}
// In each edition, with the program's own file dialog.
TEST(KeyboardWalk, SwitchingToAndFromAnEditorThatReadsAnotherFileBringsTheChosenOneForwardAndFallsIdle) {
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    for (const char *edition : {"operator", "calibration"}) {
      SCOPED_TRACE(edition);
      const QString pictures = QStringLiteral(ORBELLE_BINARY_DIR "/walk/keyboard-switching-") + edition;
      QDir(pictures).removeRecursively();
      QDir().mkpath(pictures);
      QFile::remove(testsupport::DataDir() + QStringLiteral("/Pellion.ini"));
      const QString called =
          testsupport::CopyFixture(QStringLiteral("samples/procedureloop.obs"), QStringLiteral("called.obs"));
      const QString caller = CallerOfAnotherFile(called);
      ASSERT_FALSE(caller.isEmpty()) << "the sample's call could not be turned to another file";
      const QString other = testsupport::CopyFixture(QStringLiteral("samples/washmix.obs"), QStringLiteral("w.obs"));
      WalkOnScreen(
          pictures, [&](KeyboardUser &user) { SwitchingEditorsWalk(user, caller, other); }, QLatin1String(edition),
          true);
    }
    return;
  }
  if (!CanWalkByKeys())
    GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh installs them): the walk did not run";
  EXPECT_TRUE(firstrun::PassesOnScreen(kOnScreen, QStringLiteral("1280x900x24"), 600000));
}


TEST(KeyboardWalk, EveryOperatorPromptOfARunIsAnsweredByEnterAlone) {
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    const QString pictures = QStringLiteral(ORBELLE_BINARY_DIR "/walk/keyboard-prompts");
    QDir(pictures).removeRecursively();
    QDir().mkpath(pictures);
    const QString sample = testsupport::CopyFixture(QStringLiteral("samples/platetransfer.obs"));
    WalkOnScreen(pictures, [sample](KeyboardUser &user) { PromptWalk(user, sample); });
    return;
  }
  if (!CanWalkByKeys())
    GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh installs them): the walk did not run";
  EXPECT_TRUE(firstrun::PassesOnScreen(kOnScreen, QStringLiteral("1280x900x24"), 420000));
}

TEST(KeyboardWalk, TheKeyboardLandsInSightWhenADialogAPreviewOrTheLastEditorGoes) {
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    const QString pictures = QStringLiteral(ORBELLE_BINARY_DIR "/walk/keyboard-landing");
    QDir(pictures).removeRecursively();
    QDir().mkpath(pictures);
    WalkOnScreen(pictures, LandingWalk);
    return;
  }
  if (!CanWalkByKeys())
    GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh installs them): the walk did not run";
  EXPECT_TRUE(firstrun::PassesOnScreen(kOnScreen, QStringLiteral("1280x900x24"), 300000));
}

TEST(KeyboardWalk, ARunIsStoppedAtAnOperatorPromptByKeys) {
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    const QString pictures = QStringLiteral(ORBELLE_BINARY_DIR "/walk/keyboard-prompt-stop");
    QDir(pictures).removeRecursively();
    QDir().mkpath(pictures);
    const QString sample = testsupport::CopyFixture(QStringLiteral("samples/platetransfer.obs"));
    WalkOnScreen(pictures, [sample](KeyboardUser &user) { PromptStopWalk(user, sample); });
    return;
  }
  if (!CanWalkByKeys())
    GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh installs them): the walk did not run";
  EXPECT_TRUE(firstrun::PassesOnScreen(kOnScreen, QStringLiteral("1280x900x24"), 420000));
}

// Each window closed by key in `edition`, with the tools it has.
void CloseEveryWindowInEdition(const char *edition) {
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    const QString pictures = QStringLiteral(ORBELLE_BINARY_DIR "/walk/keyboard-closes-") + QLatin1String(edition);
    QDir(pictures).removeRecursively();
    QDir().mkpath(pictures);
    QFile::remove(testsupport::DataDir() + QStringLiteral("/Pellion.ini"));
    WalkOnScreen(pictures, CloseEveryWindowWalk, QLatin1String(edition));
    return;
  }
  if (!CanWalkByKeys())
    GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh installs them): the walk did not run";
  EXPECT_TRUE(firstrun::PassesOnScreen(kOnScreen, QStringLiteral("1280x900x24"), 600000));
}

TEST(KeyboardWalk, EveryWindowClosedByKeyLeavesTheKeyboardOnANamedControl) {
  CloseEveryWindowInEdition("calibration");
}

TEST(KeyboardWalk, EveryWindowOfTheOperatorEditionClosedByKeyLeavesTheKeyboardOnANamedControl) {
  CloseEveryWindowInEdition("operator");
}

// In each edition, with the program's own file dialog.
TEST(KeyboardWalk, TheKeyboardStaysWithTheFileOpenedAndComesBackToTheTree) {
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    for (const char *edition : {"operator", "calibration"}) {
      SCOPED_TRACE(edition);
      const QString pictures = QStringLiteral(ORBELLE_BINARY_DIR "/walk/keyboard-routes-") + edition;
      QDir(pictures).removeRecursively();
      QDir().mkpath(pictures);
      QFile::remove(testsupport::DataDir() + QStringLiteral("/Pellion.ini"));
      const QString first = testsupport::CopyFixture(QStringLiteral("samples/washmix.obs"), QStringLiteral("u.obs"));
      const QString second =
          testsupport::CopyFixture(QStringLiteral("samples/platetransfer.obs"), QStringLiteral("v.obs"));
      const QString values = testsupport::CopyFixture(QStringLiteral("walk/assignreopen.obs"));
      WalkOnScreen(
          pictures, [&](KeyboardUser &user) { RoutesWalk(user, first, second, values); }, QLatin1String(edition), true);
    }
    return;
  }
  if (!CanWalkByKeys())
    GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh installs them): the walk did not run";
  EXPECT_TRUE(firstrun::PassesOnScreen(kOnScreen, QStringLiteral("1280x900x24"), 600000));
}

// In each edition, from the template it ships.
TEST(KeyboardWalk, EveryCheckBoxOfEveryCommandPageTurnsOnTheFirstSpace) {
  if (qEnvironmentVariableIsSet(kOnScreen)) {
    for (const char *edition : {"operator", "calibration"}) {
      SCOPED_TRACE(edition);
      const QString pictures = QStringLiteral(ORBELLE_BINARY_DIR "/walk/keyboard-checkboxes-") + edition;
      QDir(pictures).removeRecursively();
      QDir().mkpath(pictures);
      // The edition's template in place of the Pellion.ini of the last one.
      QFile::remove(testsupport::DataDir() + QStringLiteral("/Pellion.ini"));
      const QString file = testsupport::DataDir() + QStringLiteral("/boxes-%1.obs").arg(edition);
      WalkOnScreen(
          pictures, [file](KeyboardUser &user) { CheckBoxWalk(user, file); }, QLatin1String(edition));
    }
    return;
  }
  if (!CanWalkByKeys())
    GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh installs them): the walk did not run";
  EXPECT_TRUE(firstrun::PassesOnScreen(kOnScreen, QStringLiteral("1280x900x24"), 600000));
}

} // namespace
