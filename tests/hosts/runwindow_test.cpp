// The run window: embedding of the run plug-in's frame, Start and Stop, and
// the refusal to close while a validation pass or a run is under way.

#include "accessiblesweep.h"
#include "accesskeys.h"
#include "cmdfields.h"
#include "hostdoubles.h"
#include "hosts/frmrun.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace hosttest;

namespace {

struct RunFixture {
  Shell shell;
  std::shared_ptr<RunForm> form = std::make_shared<RunForm>();
  std::shared_ptr<Cmds> cmds = std::make_shared<Cmds>();
  QPointer<FrmRun> window;

  RunFixture() {
    auto run = std::make_shared<Run>();
    run->form = form;
    cmds->run = run;
    shell.editor.document = std::make_shared<CmdFields>();
    shell.editor.runList = std::make_shared<CmdFields>();
    window = new FrmRun(&shell, cmds);
    window->setTag(3);
  }
  ~RunFixture() { delete window.data(); }
  QPushButton *button(int index) { return window->cmdButton(index); }
  static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST(RunWindow, EmbedsTheFrameAtItsSizeHoldsTheWindowSizeAndGivesTheFrameBack) {
  RunFixture f;
  FrmRun &w = *f.window;
  QWidget *frame = f.form->widgets.frame;
  EXPECT_EQ(frame->parentWidget(), w.picFrame());
  EXPECT_EQ(frame->pos(), QPoint(0, 0));
  EXPECT_EQ(frame->size(), QSize(400, 300));
  EXPECT_EQ(w.picFrame()->size(), QSize(400, 300));
  EXPECT_EQ(f.form->parent, &w);
  EXPECT_EQ(f.form->orbelleCmds, f.cmds);
  // UpdateFrame comes after the frame is placed and before it is shown.
  EXPECT_EQ(f.form->calls.list, QStringList({"FormParent", "UpdateFrame"}));
  EXPECT_EQ(w.windowTitle(), "Execute Sequence File");
  EXPECT_EQ(w.Panel(1)->text(), "Validating sequence ");
  EXPECT_EQ(accesskeys::Plain(w.cmdButton(3)->text()), "Start");
  EXPECT_TRUE(w.cmdButton(3)->isEnabled());
  EXPECT_FALSE(w.cmdButton(4)->isEnabled());
  EXPECT_EQ(w.cmdButton(0), nullptr);

  // The window's size is the frame's plus the button row and the status bar, and it stays so.
  w.show();
  const QSize held = w.HeldSize();
  EXPECT_EQ(held.width(), 407);
  EXPECT_GT(held.height(), 300 + 25);
  EXPECT_EQ(w.size(), held);
  EXPECT_EQ(w.minimumSize(), held);
  EXPECT_EQ(w.maximumSize(), held);
  w.resize(900, 900);
  EXPECT_EQ(w.size(), held);
  EXPECT_GE(w.picButtons()->geometry().top(), 300);
  EXPECT_LE(w.picButtons()->geometry().bottom(), w.sbStatusBar()->geometry().top());
  // Maximised, any size goes; restored, the held size returns.
  w.setWindowState(Qt::WindowMaximized);
  EXPECT_EQ(w.minimumSize(), QSize(0, 0));
  w.setWindowState(Qt::WindowNoState);
  EXPECT_EQ(w.minimumSize(), held);

  // Idle: the close is accepted and the form is handed back for the next window.
  EXPECT_TRUE(w.close());
  f.Flush();
  EXPECT_TRUE(f.window.isNull());
  EXPECT_EQ(frame->parentWidget(), &f.form->widgets.home);
  EXPECT_EQ(f.form->parent, nullptr);
  EXPECT_EQ(f.form->cmdFields, nullptr);
  EXPECT_TRUE(f.form->calls.list.contains("ObjectParent(nothing)"));
  EXPECT_EQ(f.shell.calls.list, QStringList({"RemoveLoadedForm(3)", "ActiveFormChange(7)", "ShowPipettorName"}));
}

TEST(RunWindow, WindowWithoutARunPlugInOpensEmptyAndStartRunsNothing) {
  Shell shell;
  auto *w = new FrmRun(&shell, std::make_shared<Cmds>());
  EXPECT_EQ(w->EmbeddedFrame(), nullptr);
  EXPECT_EQ(w->picFrame()->size(), QSize(0, 0));
  w->Start();
  w->Stop();
  EXPECT_TRUE(w->close());
  RunFixture::Flush();
}

TEST(RunWindow, StartRunsWithTheMainWindowDisabledAndNoCloseSucceedsMeanwhile) {
  RunFixture f;
  f.window->TakeRunList(f.shell.editor);
  EXPECT_EQ(f.form->cmdFields, f.shell.editor.runList);
  bool closedDuringRun = true;
  f.form->onStartRun = [&] {
    EXPECT_FALSE(f.shell.mainEnabled);
    EXPECT_TRUE(f.shell.editor.executing);
    EXPECT_FALSE(f.button(3)->isEnabled());
    EXPECT_TRUE(f.button(4)->isEnabled());
    // The plug-in writes its status and reports the finished run.
    host::SetStatusText(f.window, "Running step 2");
    EXPECT_EQ(f.window->Panel(1)->text(), "Running step 2 ");
    closedDuringRun = f.window->close();
    f.shell.editor.document->Changed = true;
  };
  QTest::mouseClick(f.button(3), Qt::LeftButton);
  EXPECT_FALSE(closedDuringRun);
  ASSERT_FALSE(f.window.isNull());
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  EXPECT_TRUE(testsupport::Dialogs().Questions()[0].prompt.contains("Stop"));
  EXPECT_EQ(f.form->calls.count("StartRun(0,)"), 1);
  EXPECT_EQ(f.form->calls.count("PauseRun"), 0);
  // After the run: idle, the main window usable, the document's change passed on.
  EXPECT_TRUE(f.shell.mainEnabled);
  EXPECT_FALSE(f.shell.editor.executing);
  EXPECT_TRUE(f.shell.editor.changed);
  EXPECT_TRUE(f.button(3)->isEnabled());
  EXPECT_FALSE(f.button(4)->isEnabled());
  EXPECT_TRUE(f.shell.calls.list.contains("ActiveFormChange(7)"));
  EXPECT_TRUE(f.window->close());
}

// During a run the keyboard stays on the run's messages, not on Stop: an
// Enter meant for something else never stops the run; Stop is reached on
// purpose, by its letter. After the run the focus is on something a screen
// reader can name, as is the window.
TEST(RunWindow, DuringARunTheKeyboardIsOnTheMessagesAndOnlyStopsByIntent) {
  RunFixture f;
  auto *messages = new QPlainTextEdit(f.form->widgets.frame);
  messages->setReadOnly(true);
  messages->setAccessibleName(QStringLiteral("User message"));
  f.window->show();
  f.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.data()));
  f.window->TakeRunList(f.shell.editor);
  QWidget *during = nullptr;
  QStringList afterEnter;
  f.form->onStartRun = [&] {
    during = QApplication::focusWidget();
    QTest::keyClick(during, Qt::Key_Return);
    QTest::keyClick(during, Qt::Key_Enter, Qt::KeypadModifier);
    afterEnter = f.form->calls.list;
    const QChar stop = accesskeys::KeyOf(f.button(4)->text());
    ASSERT_FALSE(stop.isNull()) << "Stop has no access key";
    QTest::keyClick(during, stop.toLatin1(), Qt::AltModifier);
    // A button's letter presses it as a click of the mouse does, in a moment.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.form->calls.list.contains("PauseRun"); }, 2000))
        << "Stop's letter did not stop the run";
  };
  QTest::keyClick(f.button(3), Qt::Key_Return);
  EXPECT_EQ(during, messages) << (during ? during->objectName().toStdString() : "nothing");
  EXPECT_FALSE(afterEnter.contains("PauseRun")) << "Enter stopped the run";
  EXPECT_TRUE(f.form->calls.list.contains("PauseRun")) << "Stop's letter did not stop the run";
  QWidget *after = f.window->focusWidget();
  ASSERT_TRUE(after);
  EXPECT_FALSE(testsupport::AccessibleNameOf(after).trimmed().isEmpty()) << after->objectName().toStdString();
  EXPECT_EQ(testsupport::AccessibleNameOf(f.window), f.window->windowTitle());
  EXPECT_EQ(testsupport::AccessibleNameOf(f.window->picFrame()), f.window->windowTitle());
  EXPECT_TRUE(f.window->close());
}

// Alt and a letter reach each button, no two buttons alike; the page is no
// Tab stop of its own, and Tab goes round the messages and the buttons.
TEST(RunWindow, ButtonsHaveLettersOfTheirOwnAndTabGoesRoundTheControls) {
  RunFixture f;
  auto *messages = new QPlainTextEdit(f.form->widgets.frame);
  messages->setReadOnly(true);
  messages->setAccessibleName(QStringLiteral("User message"));
  QSet<QChar> letters;
  for (const int index : {2, 3, 4}) {
    const QString caption = f.button(index)->text();
    EXPECT_EQ(accesskeys::Plain(caption), (QStringList{"Help", "Start", "Stop"}.at(index - 2)));
    const QChar key = accesskeys::KeyOf(caption);
    EXPECT_FALSE(key.isNull()) << caption.toStdString() << " has no access key";
    EXPECT_FALSE(letters.contains(key)) << caption.toStdString() << " shares its access key";
    letters.insert(key);
  }
  EXPECT_EQ(f.window->picFrame()->focusPolicy() & Qt::TabFocus, 0) << "the page is a Tab stop";
  f.window->show();
  f.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.data()));
  messages->setFocus();
  // A screen reader hears the message box take the focus, not the unnamed
  // view inside it.
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(messages)->state().focused);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(messages->viewport())->state().focused);
  QSet<QWidget *> reached;
  for (int i = 0; i < 6; ++i) {
    reached.insert(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_TRUE(reached.contains(messages));
  EXPECT_TRUE(reached.contains(f.button(2)));
  EXPECT_TRUE(reached.contains(f.button(3)));
  EXPECT_FALSE(reached.contains(f.window->picFrame()));
  EXPECT_TRUE(f.window->close());
}

TEST(RunWindow, CloseRefusedWhileTheEditorExecutesOrThePlugInDisablesIt) {
  RunFixture f;
  f.shell.editor.executing = true; // a command test run from the editor
  EXPECT_FALSE(f.window->close());
  f.shell.editor.executing = false;
  host::SetDisableClose(f.window, true);
  EXPECT_FALSE(f.window->close());
  EXPECT_EQ(testsupport::Dialogs().Questions().size(), 2);
  host::SetDisableClose(f.window, false);
  EXPECT_TRUE(f.window->close());
}

TEST(RunWindow, StopPausesTheRunAndAnAbortFreesTheMainWindowOnlyWhenTheRunHasEnded) {
  struct Case {
    bool abort;
    bool startEnabled, stopEnabled, mainEnabled;
  };
  // While the run form unwinds from an abort, nothing can be started,
  // opened or closed; the end of StartRun gives everything back.
  for (const Case c : {Case{false, false, true, false}, Case{true, false, false, false}}) {
    SCOPED_TRACE(c.abort);
    RunFixture f;
    f.form->onPauseRun = [&] { f.cmds->link->setAbort(c.abort); };
    f.form->onStartRun = [&] {
      QTest::mouseClick(f.button(4), Qt::LeftButton);
      EXPECT_EQ(f.button(3)->isEnabled(), c.startEnabled);
      EXPECT_EQ(f.button(4)->isEnabled(), c.stopEnabled);
      EXPECT_EQ(f.shell.mainEnabled, c.mainEnabled);
    };
    f.window->Start();
    EXPECT_EQ(f.form->calls.count("PauseRun"), 1);
    EXPECT_TRUE(f.shell.mainEnabled);
    EXPECT_TRUE(f.button(3)->isEnabled());
  }
}

TEST(RunWindow, StartValidatesAgainWhenNeededAndTakesTheNewRunList) {
  RunFixture f;
  f.shell.editor.fileValid = false;
  auto fresh = std::make_shared<CmdFields>();
  f.shell.editor.document->FileInfo().Filename = "plate.obs";
  f.shell.editor.document->FileInfo().LastRunDate = "01-Mar-2026";
  bool closedDuringValidation = true;
  f.shell.onRunStart = [&] {
    closedDuringValidation = f.window->close();
    f.shell.editor.fileValid = true;
    f.shell.editor.runList = fresh;
  };
  f.window->Start();
  EXPECT_FALSE(closedDuringValidation);
  EXPECT_EQ(f.shell.calls.count("RunStart"), 1);
  EXPECT_EQ(f.form->cmdFields, fresh);
  EXPECT_EQ(fresh->FileInfo().Filename, "plate.obs");
  EXPECT_EQ(fresh->FileInfo().LastRunDate, "01-Mar-2026");
  EXPECT_EQ(f.form->calls.count("StartRun(0,)"), 1);

  // A failed validation runs nothing.
  f.shell.editor.fileValid = false;
  f.shell.onRunStart = nullptr;
  f.window->Start();
  EXPECT_EQ(f.shell.calls.count("RunStart"), 2);
  EXPECT_EQ(f.form->calls.count("StartRun(0,)"), 1);
}

TEST(RunWindow, ScriptCommandsAndGlobalValuesOnLaterStarts) {
  RunFixture f;
  f.window->setSkipPreValidate(true);
  f.shell.editor.scriptCmd = true;
  f.window->Start(); // the first Start after opening runs at once
  EXPECT_EQ(f.shell.calls.count("RunStart"), 0);
  f.window->Start(); // later ones validate again first
  EXPECT_EQ(f.shell.calls.count("RunStart"), 1);
  EXPECT_EQ(f.form->calls.count("StartRun(0,)"), 2);

  f.shell.editor.globalValues = "|Volume|";
  f.window->Start(); // asks for the values and does nothing else here
  EXPECT_EQ(f.shell.calls.count("GetGlobalValues"), 1);
  EXPECT_EQ(f.form->calls.count("StartRun(0,)"), 2);
}

TEST(RunWindow, ChangedGoesToTheEditorAndHelpUsesTheWindowsContext) {
  RunFixture f;
  host::SetChanged(f.window, true);
  EXPECT_TRUE(f.shell.editor.changed);
  QTest::mouseClick(f.button(2), Qt::LeftButton);
  EXPECT_TRUE(f.shell.calls.list.contains("Help(2001)"));
}

} // namespace

namespace {

TEST(RunWindow, AWindowDestroyedDuringARunLeavesTheMainWindowUsable) {
  RunFixture f;
  FrmRun *window = f.window;
  f.form->onStartRun = [&] { delete window; };
  window->Start();
  EXPECT_TRUE(f.window.isNull());
  EXPECT_TRUE(f.shell.mainEnabled);
  EXPECT_FALSE(f.shell.editor.executing);
  EXPECT_EQ(f.form->widgets.frame->parentWidget(), &f.form->widgets.home);
  EXPECT_EQ(f.form->parent, nullptr);
}

} // namespace
