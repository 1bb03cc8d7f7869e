// The Shell page offscreen: a new command, the window choice and its
// enabling, choosing the program, showing without change and the run-list
// entry.
#include "cmdfields.h"
#include "fields.h"
#include "helpviewer.h"
#include "shell/frmcmd.h"

#include <testsupport.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <QDir>
#include <gtest/gtest.h>

namespace {

using namespace shell;

// Tests the Shell command's page by working its controls and comparing them with the record behind
// them. SetUp adds a Shell record below a main sequence and shows it with GetFields, after which
// clicks on the page reach that record. SetFields goes the other way and stores the controls in
// the record. Controls are looked up by object name, and those names are also the keys of the
// record's fields. The last case copies the record into a run list, as happens when a sequence is
// started.
class ShellPage : public ::testing::Test {
protected:
  void SetUp() override {
    form.Load();
    doc.Add(nullptr, QString(), "MAINSEQUENCE.1");
    record = doc.Add(&form, "MAINSEQUENCE.1", "SHELL.4");
    form.GetFields(doc, record->Key);
  }
  // Gives a null pointer when the page has no control of this name and type, so a renamed control
  // makes the cases that use it crash rather than fail.
  template <class T> T *control(const QString &name) { return form.Frame()->findChild<T *>(name); }
  QRadioButton *option(const char *name) { return control<QRadioButton>(name); }
  // Greyed and Open both test the enabled state and the background colour. A field that is
  // disabled but keeps its open colour satisfies neither, so the two are not opposites.
  static bool Greyed(QWidget *w) {
    return !w->isEnabled() && w->palette().color(QPalette::Base) == QApplication::palette().color(QPalette::Button);
  }
  static bool Open(QWidget *w) {
    return w->isEnabled() && w->palette().color(QPalette::Base) == QApplication::palette().color(QPalette::Base);
  }

  frmCmd form;
  CmdFields doc;
  std::shared_ptr<Fields> record;
};

TEST_F(ShellPage, ANewCommandWaitsShownNormal) {
  const struct {
    const char *key;
    QVariant value;
    const char *caption;
  } fields[] = {
      {"txtFilename", QString(), "Filename"},
      {"txtParameters", QString(), "Parameters"},
      {"chkWait", true, "Wait until complete"},
      {"optViewVisible", true, "Visible"},
      {"optWindowNormal", true, "Normal"},
      {"optWindowMinimized", false, "Minimized"},
      {"optWindowMaximized", false, "Maximized"},
      {"optViewHidden", false, "Hidden"},
      {"txtMessage", QString(), "Message to display"},
  };
  // The count is checked before the loop, because the fields are then fetched by position;
  // positions start at 1.
  ASSERT_EQ(record->Count(), int(std::size(fields)));
  for (int i = 0; i < int(std::size(fields)); ++i) {
    SCOPED_TRACE(fields[i].key);
    const auto field = record->Item(i + 1);
    EXPECT_EQ(field->Key, fields[i].key);
    EXPECT_EQ(field->Value, fields[i].value);
    // The types are compared separately, because QVariant can find values of different types equal
    // after converting them, such as true and 1.
    EXPECT_EQ(field->Value.typeId(), fields[i].value.typeId());
    EXPECT_EQ(field->Caption, fields[i].caption);
  }
  EXPECT_EQ(record->Text, "Execute External Application ");
  EXPECT_EQ(form.HelpContextID(), 8008);
  EXPECT_EQ(form.HelpFile(), HelpViewer::ProgramHelpFile());
  EXPECT_EQ(control<QPushButton>("cmdButton_1")->text(), "Select");
}

TEST_F(ShellPage, HidingEnablesTheMessageAndGreysTheSize) {
  auto *message = control<QPlainTextEdit>("txtMessage");
  // Hidden comes first because a new command starts as visible; the second round clicks back.
  for (bool hidden : {true, false}) {
    // Cleared for each round, so the click itself has to mark the record as changed.
    record->Changed = false;
    QTest::mouseClick(option(hidden ? "optViewHidden" : "optViewVisible"), Qt::LeftButton);
    EXPECT_TRUE(record->Changed) << hidden;
    EXPECT_TRUE(hidden ? Open(message) : Greyed(message)) << hidden;
    EXPECT_EQ(control<QLabel>("lblField_4")->isEnabled(), hidden);
    EXPECT_EQ(control<QLabel>("lblField_3")->isEnabled(), !hidden);
    for (const char *size : {"optWindowNormal", "optWindowMinimized", "optWindowMaximized"})
      EXPECT_EQ(option(size)->isEnabled(), !hidden) << size;
  }
}

TEST_F(ShellPage, SelectAsksForTheProgramAndCancelKeepsTheName) {
  auto &dialogs = testsupport::Dialogs();
  control<QLineEdit>("txtFilename")->setText("/opt/reader/run");
  QDir().mkpath(testsupport::DataDir() + "/data"); // the dialog starts there when it exists
  // One answer is queued for two clicks; the second click finds none, which counts as cancelling.
  dialogs.QueueFileName("/opt/reader/other");
  QTest::mouseClick(control<QPushButton>("cmdButton_1"), Qt::LeftButton);
  ASSERT_EQ(dialogs.Questions().size(), 1);
  const FileDialogRequest &asked = dialogs.Questions().first().request;
  EXPECT_EQ(asked.mode, FileDialogRequest::Open);
  EXPECT_EQ(asked.title, "Select application file");
  EXPECT_EQ(asked.folder, testsupport::DataDir() + "/data");
  EXPECT_EQ(asked.filters, (QStringList{"Program files (*)", "All files (*)"}));
  EXPECT_EQ(control<QLineEdit>("txtFilename")->text(), "/opt/reader/other");
  QTest::mouseClick(control<QPushButton>("cmdButton_1"), Qt::LeftButton); // cancelled
  EXPECT_EQ(control<QLineEdit>("txtFilename")->text(), "/opt/reader/other");
}

TEST_F(ShellPage, ShowingAndStoringChangesNothing) {
  // Each value differs from that of a new command. The message holds a carriage return and line
  // feed, the hard case, since QPlainTextEdit gives its text back with bare line feeds.
  const std::pair<const char *, QVariant> stored[] = {
      {"txtFilename", QString("/opt/x")},
      {"txtParameters", QString("-v \"a b\"")},
      {"chkWait", false},
      {"optViewVisible", false},
      {"optWindowNormal", false},
      {"optWindowMinimized", false},
      {"optWindowMaximized", true},
      {"optViewHidden", true},
      {"txtMessage", QString("one\r\ntwo")},
  };
  for (const auto &[key, value] : stored)
    record->SetValue(key, value);
  // Both starting values are tried, because showing the record may neither set the mark nor clear
  // it.
  for (bool changed : {false, true}) {
    record->Changed = changed;
    form.GetFields(doc, record->Key);
    EXPECT_EQ(record->Changed, changed);
    EXPECT_EQ(record->Text, "Execute External Application /opt/x");
  }
  form.SetFields(doc, record->Key);
  for (const auto &[key, value] : stored)
    EXPECT_EQ(record->Value(key), value) << key;
}

TEST_F(ShellPage, TheRunListEntryIsKeyedByTheCommandType) {
  record->SetValue("txtFilename", QString("/opt/x"));
  CmdFields run;
  bool reset = false;
  const auto entry = form.AddToList(nullptr, doc, run, record->Key, reset);
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->Key.startsWith("SHELL.")) << qPrintable(entry->Key);
  // One dot means the key is the type and a number, without the key of the main sequence the
  // command stands under.
  EXPECT_EQ(entry->Key.count('.'), 1);
  EXPECT_EQ(entry->Value("txtFilename").toString(), "/opt/x");
}

} // namespace
