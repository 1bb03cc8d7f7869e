// The options window: wiring, the changed indicator, the busy refusal,
// saving and the auto-correct panel of the main window.

#include "hostdoubles.h"
#include "hosts/frmconfig.h"
#include "testsupport.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace hosttest;

namespace {

// Shows a real options window over test doubles. The window holds a plain pointer to shell, so the
// destructor deletes it in its body, while shell, form and cmds are all still alive.
struct ConfigFixture {
  Shell shell;
  std::shared_ptr<ConfigForm> form = std::make_shared<ConfigForm>();
  std::shared_ptr<Cmds> cmds = std::make_shared<Cmds>();
  // Turns null by itself when the window is destroyed. Tests read that as "closed", and the
  // destructor's delete then does nothing.
  QPointer<FrmConfig> window;

  ConfigFixture() {
    auto config = std::make_shared<Config>();
    config->form = form;
    cmds->config = config;
    window = new FrmConfig(&shell, cmds);
  }
  ~ConfigFixture() { delete window.data(); }
  void click(int index) { QTest::mouseClick(window->cmdButton(index), Qt::LeftButton); }
  // No event loop runs between the test's lines, so a window that closed would linger until its
  // deferred delete is delivered. Call this before checking whether window is null.
  static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST(OptionsWindow, WiresTheFormThenLetsItFillItsPages) {
  ConfigFixture f;
  EXPECT_EQ(f.window->windowTitle(), "Options");
  // The whole list is compared, so order counts: the page must already sit in the window when it
  // fills itself, which is what "(embedded)" records.
  EXPECT_EQ(f.form->calls.list, QStringList({"FormParent", "ObjectParent", "LoadDefaults(embedded)"}));
  EXPECT_EQ(f.form->widgets.frame->parentWidget(), f.window->picFrame());
  // 360 is the default page width of PageForm; the other 7 are the window's margin.
  EXPECT_EQ(f.window->HeldSize().width(), 360 + 7);
  // With access keys the page leaves free.
  EXPECT_EQ(f.window->cmdButton(0)->text(), "&OK");
  EXPECT_EQ(f.window->cmdButton(1)->text(), "&Cancel");
  EXPECT_EQ(f.window->cmdButton(2)->text(), "&Help");
  host::SetStatusText(f.window, "COM1 open");
  EXPECT_EQ(f.window->Panel(2)->text(), "COM1 open ");
}

TEST(OptionsWindow, ChangedIndicatorShowsOnceAndClears) {
  ConfigFixture f;
  QLabel *panel = f.window->Panel(1);
  EXPECT_EQ(panel->objectName(), "CHANGED");
  host::SetChanged(f.window, true);
  host::SetChanged(f.window, true);
  EXPECT_EQ(panel->text(), "Changed ");
  EXPECT_TRUE(f.window->Changed());
  host::SetChanged(f.window, false);
  // A cleared panel holds one space, not an empty string.
  EXPECT_EQ(panel->text(), " ");
  EXPECT_FALSE(f.window->Changed());
}

TEST(OptionsWindow, WhileBusyEveryButtonOnlySaysToWaitAndTheWindowStays) {
  ConfigFixture f;
  host::SetChanged(f.window, true);
  host::SetDisableClose(f.window, true);
  for (int button : {0, 1, 2})
    f.click(button);
  const auto &questions = testsupport::Dialogs().Questions();
  ASSERT_EQ(questions.size(), 3);
  for (const auto &q : questions) {
    EXPECT_EQ(q.prompt, "Please wait for the current process to complete.");
    EXPECT_EQ(q.title, "Busy...");
    EXPECT_EQ(q.style, 48);
  }
  EXPECT_FALSE(f.window->close()); // the close box: refused without a question
  EXPECT_EQ(questions.size(), 3);
  // Button 0 was clicked with changes pending, and still nothing was saved.
  EXPECT_EQ(f.form->calls.count("SaveChanges"), 0);
  EXPECT_FALSE(f.shell.calls.list.contains("Help(2002)"));
  host::SetDisableClose(f.window, false);
  f.click(2);
  EXPECT_TRUE(f.shell.calls.list.contains("Help(2002)"));
}

TEST(OptionsWindow, CancelWithChangesAsksAndTheAutoCorrectPanelIsRefreshed) {
  testsupport::WriteFile(testsupport::DataDir() + "/Pellion.ini", "[Rules]\r\nAutoCorrect=-1\r\n");
  ConfigFixture f;
  f.click(1); // no changes: closes without a question
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
  ConfigFixture::Flush();
  EXPECT_TRUE(f.window.isNull());
  EXPECT_EQ(f.shell.panels["AutoCorrect"], "Auto correct: On");

  // This window opens while the file still says -1. The file changes only afterwards, so the "Off"
  // expected below proves that the setting is read again at the click, not remembered from the
  // opening.
  ConfigFixture g;
  testsupport::WriteFile(testsupport::DataDir() + "/Pellion.ini", "[Rules]\r\nAutoCorrect=0\r\n");
  host::SetChanged(g.window, true);
  // The answer must be queued before the click, because the question comes up inside it.
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  g.click(1);
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  const auto q = testsupport::Dialogs().Questions()[0];
  EXPECT_EQ(q.prompt, "Save changes ?");
  EXPECT_EQ(q.style, 51);
  EXPECT_EQ(q.title, "Options");
  ConfigFixture::Flush();
  ASSERT_FALSE(g.window.isNull()); // kept, with its changes
  EXPECT_TRUE(g.window->Changed());
  // The panel is refreshed even though the answer kept the window open.
  EXPECT_EQ(g.shell.panels["AutoCorrect"], "Auto correct: Off");
  // 7 is the tag that the Editor double reports.
  EXPECT_TRUE(g.shell.calls.list.contains("ActiveFormChange(7)"));

  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
  g.click(1);
  EXPECT_EQ(g.form->calls.count("SaveChanges"), 1);
  ConfigFixture::Flush();
  EXPECT_TRUE(g.window.isNull());
  // The frame must leave the window before the window is destroyed: a widget deletes its children,
  // and the form would be left with a dangling frame pointer.
  EXPECT_EQ(g.form->widgets.frame->parentWidget(), &g.form->widgets.home);
  EXPECT_EQ(g.form->parent, nullptr);
}

TEST(OptionsWindow, OKSavesOnceAndCloses) {
  ConfigFixture f;
  // With changes pending, a close that asked again would show up as a recorded question.
  host::SetChanged(f.window, true);
  f.click(0); // the form's save leaves Changed as it was: no second question
  EXPECT_EQ(f.form->calls.count("SaveChanges"), 1);
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
  ConfigFixture::Flush();
  EXPECT_TRUE(f.window.isNull());
  EXPECT_EQ(f.shell.panels["AutoCorrect"], "Auto correct: Off"); // no Pellion.ini: the default
}

} // namespace
