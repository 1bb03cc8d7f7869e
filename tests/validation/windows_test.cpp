// The validation window's buttons and the global-value prompt's rows, and
// what a screen reader hears of both.
#include "validationdoubles.h"

#include "accessiblesweep.h"
#include "accesskeys.h"
#include "checkways.h"
#include "cmdfields.h"
#include "keyboardreach.h"
#include "testsupport.h"
#include "twips.h"
#include "validation/frmglobalvalues.h"
#include "validation/frmvalidate.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Stands in for the run chain and notes what a window asks of it. Both forms of a request write
// the same name to calls, but only those given an editor add to files, so files tells whether a
// window acted on a particular document.
class RecordingChain final : public IRunChain {
public:
  bool DoValidate() const override { return doValidate; }
  bool DoRun() const override { return doRun; }
  void ValidateFile() override { calls.append("ValidateFile"); }
  void StartRun() override { calls.append("StartRun"); }
  void ValidateFileOf(IValidationEditor &editor) override {
    calls.append("ValidateFile");
    files.append(editor.Document().FileInfo().Filename);
  }
  void StartRunOf(IValidationEditor &editor) override {
    calls.append("StartRun");
    files.append(editor.Document().FileInfo().Filename);
  }
  void StopChain() override {
    calls.append("StopChain");
    // Later reads of DoValidate and DoRun see the chain as stopped, so a test that goes on with
    // the same chain has to set the flags again.
    doValidate = doRun = false;
  }
  bool doValidate = true;
  bool doRun = true;
  QStringList calls;
  // The file each validation or run was asked for.
  QStringList files;
};

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::CopyFixture("validation/Pellion.ini");
    host.editor = &editor;
  }
  // A volume above 0 passes the field check of CheckingCmds, and 0 fails it with kVolumeFails; the
  // tests choose between good and bad commands by this number alone.
  QString AddAspirate(double volume) {
    const QString key = editor.seq.Add("ASPIRATE");
    editor.seq.doc.Item(key)->SetValue("txtVolume", volume);
    editor.seq.doc.Item(key)->Text = QStringLiteral("Aspirate %1").arg(volume);
    return key;
  }
  // A Global Value command as its plug-in creates it.
  QString AddGlobal(const QString &name, const QString &type, const QString &defaultValue, bool prompt,
                    bool selected = true) {
    const QString key = "GLOBALVALUE." + name;
    const auto record = editor.seq.doc.Add(nullptr, "MAINSEQUENCE.1", key);
    record->Selected = selected;
    record->Add(name, "txtName");
    record->Add("Caption of " + name, "txtCaption");
    record->Add(type, "cboValueType");
    record->Add(defaultValue, "txtDefault");
    record->Add(prompt, "chkPrompt");
    // Both values start empty, so it takes the prompt's reset to the defaults to fill them.
    record->Add(QString(), "HIDDEN:StartValue");
    record->Add(QString(), "HIDDEN:CurrentValue");
    // Each key has a bar on both sides, so two values give "|A||B|". Split at the bars, the keys
    // stand at places 1, 3, 5 and so on, which is why the prompt's rows are numbered 2, 4, 6.
    editor.seq.doc.GlobalValueList += "|" + key + "|";
    return key;
  }

  // Declared before the editor because the editor's sequence is built on cmds.flow; members are
  // made in this order and destroyed in the reverse one.
  CheckingCmds cmds;
  TestEditor editor{cmds};
  TestChainHost host;
  RecordingChain chain;
};

TEST_F(WindowTest, ShowOpensTheCommandOfTheSelectedRow) {
  AddAspirate(10);
  const QString bad = AddAspirate(0);
  SetOrAddField(*editor.seq.doc.Item("MAINSEQUENCE.1"), "txtDescription", "bad");
  frmValidate window(host, chain, &cmds);
  EXPECT_EQ(window.size(), QSize(576, 393));
  EXPECT_EQ(window.minimumSize(), window.size());
  // Show has nothing to open until a pass has found a failure, so it starts disabled.
  EXPECT_FALSE(window.cmdButton(5)->isEnabled());

  EXPECT_FALSE(window.ValidateFile());
  EXPECT_TRUE(window.cmdButton(5)->isEnabled());
  EXPECT_EQ(window.StatusText(), "Validation errors ");
  ASSERT_EQ(window.grdFail()->rowCount(), 2);
  // The "|" in the fail text becomes a line break in the list.
  EXPECT_EQ(window.grdFail()->item(1, 1)->text(), "Volume must be above 0\nCheck the liquid class");
  EXPECT_TRUE(window.grdFail()->isColumnHidden(2));

  // Row 0 is the main sequence and row 1 the aspirate of volume 0; the good aspirate has no row.
  // Taking the rows in reverse shows that Show follows the selection and not the first failure.
  window.grdFail()->selectRow(1);
  QTest::mouseClick(window.cmdButton(5), Qt::LeftButton);
  window.grdFail()->selectRow(0);
  QTest::mouseClick(window.cmdButton(5), Qt::LeftButton);
  EXPECT_EQ(editor.shown, QStringList({bad, "MAINSEQUENCE.1"}));
}

TEST_F(WindowTest, ShowOnACommandOfAnotherFileOpensThatFileOrSaysItCannot) {
  Sequence library(cmds.flow);
  const QString procedure = library.AddProcedure("Fill");
  library.Add("ASPIRATE", procedure); // ASPIRATE.4, volume 50 -> set 0
  library.doc.Item("ASPIRATE.4")->SetValue("txtVolume", 0.0);
  library.doc.FileInfo().Filename = "library.obs";
  library.doc.FileInfo().Path = testsupport::DataDir();
  // Saved to disk because the call names its target by folder and file name; the library document
  // in memory is not known to the editor.
  ASSERT_TRUE(library.doc.SaveFile(cmds.CmdTemplates().get()));
  AddCallIntoFile(editor.seq, "library.obs", "Fill");
  // Both documents now have an ASPIRATE.4, and the one here is valid. Going by the key alone, Show
  // would select this one; the empty editor.shown at the end rules that out.
  AddAspirate(10); // ASPIRATE.4 of this document
  editor.seq.doc.FileInfo().Filename = "caller.obs";

  frmValidate window(host, chain, &cmds);
  EXPECT_FALSE(window.ValidateFile());
  ASSERT_EQ(window.grdFail()->rowCount(), 1);
  window.grdFail()->selectRow(0);
  window.cmdButton_Click(5);
  // The first click opens the file, the second is refused. The editor double notes the request
  // before it answers, so both clicks appear in shownInFile and notes, but only the refused one
  // leads to a message.
  editor.canOpenFiles = false;
  window.cmdButton_Click(5);
  const QString path = testsupport::DataDir() + "/library.obs";
  EXPECT_EQ(editor.shownInFile, QStringList({path + "#ASPIRATE.4", path + "#ASPIRATE.4"}));
  // The file opened says it is checked on its own, and what the run of the
  // file that calls it meets at the command: the row's own reasons.
  QString reasons = window.grdFail()->item(0, 1)->text();
  // The list breaks its lines with "\n" and the note with "\r\n", so the row's text is converted
  // before the two are compared.
  reasons.replace(u'\n', QStringLiteral("\r\n"));
  const QString note =
      QStringLiteral("Checked on its own, without caller.obs, which calls it. In the run of caller.obs "
                     "this command fails with:\r\n") +
      reasons;
  EXPECT_EQ(editor.notes, QStringList({note, note}));
  EXPECT_TRUE(editor.shown.isEmpty());
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  EXPECT_TRUE(testsupport::Dialogs().Questions()[0].prompt.contains(path));
}

TEST_F(WindowTest, OkStartsTheRunOnlyAfterAValidPassThatIsToRun) {
  AddAspirate(10);
  {
    frmValidate window(host, chain, &cmds);
    ASSERT_TRUE(window.ValidateFile());
    EXPECT_EQ(window.StatusText(), "Validation OK ");
    window.cmdButton_Click(0);
    // The order matters: StopChain clears the flag that says a run is due, so the run has to be
    // started before it.
    EXPECT_EQ(chain.calls, QStringList({"StartRun", "StopChain"}));
  }
  chain.calls.clear();
  // The first window's StopChain cleared this. Set again, it leaves the failed pass as the only
  // reason why OK starts no run.
  chain.doRun = true;
  AddAspirate(0);
  frmValidate window(host, chain, &cmds);
  ASSERT_FALSE(window.ValidateFile());
  window.cmdButton_Click(0);
  EXPECT_EQ(chain.calls, QStringList({"StopChain"}));
  EXPECT_FALSE(chain.doRun);
}

TEST_F(WindowTest, DebugListingLeavesOutTheRunStateAndRulesOffEachEntry) {
  AddAspirate(10);
  frmValidate window(host, chain, &cmds);
  window.ValidateFile();
  const QString listing = frmValidate::DebugListing(*editor.run);
  EXPECT_FALSE(listing.contains("QUERY"));
  // An entry of the run list has the document's key with a further number, here MAINSEQUENCE.1
  // with ".1".
  EXPECT_TRUE(listing.startsWith("MAINSEQUENCE.1.1\r\n"));
  EXPECT_TRUE(listing.contains("   " + QString(50, ' ') + QString("txtVolume").leftJustified(30) + "10\r\n"));
  EXPECT_TRUE(listing.contains(QString("optAnyPipettor").leftJustified(30) + "True\r\n"));
  // One rule of 150 dashes for each of the two entries, the main sequence and the aspirate.
  EXPECT_EQ(listing.count(QString(150, '-') + "\r\n"), 2);
}

TEST(GlobalValueLayout, RowsGrowTheFrameUpToTenThenScroll) {
  using namespace globalvaluelayout;
  struct Case {
    int rows, frame, scroll;
    bool scrolls;
  };
  // A row takes 335 and the frame adds 240: one row gives 575, nine give 3255. Ten give 3590,
  // where the frame stops growing and the scroll bar appears although all ten still fit; with
  // eleven only the scrolled height goes on, to 3925.
  for (const Case &c :
       {Case{1, 575, 575, false}, Case{9, 3255, 3255, false}, Case{10, 3590, 3590, true}, Case{11, 3590, 3925, true}}) {
    EXPECT_EQ(FrameHeight(c.rows), c.frame) << c.rows;
    EXPECT_EQ(ScrollHeight(c.rows), c.scroll) << c.rows;
    EXPECT_EQ(Scrolls(c.rows), c.scrolls) << c.rows;
  }
  EXPECT_EQ(RowTop(0), 120);
  // The first row starts at 120, so the third is at 120 + 2 * 335 = 790.
  EXPECT_EQ(RowTop(2), 790);
}

TEST_F(WindowTest, PromptResetsToDefaultsAndBuildsARowPerPromptedValue) {
  const QString volume = AddGlobal("Volume", "Numeric", "5", true);
  const QString quiet = AddGlobal("Quiet", "Numeric", "1", false);
  const QString off = AddGlobal("Off", "Numeric", "2", true, false);
  const QString wet = AddGlobal("Wet", "Boolean", "True", true);
  const QString name = AddGlobal("Name", "numeric", "abc", true);
  // A value unlike the default 2, to show that the reset passes over a command that is not
  // selected. Quiet is selected but not prompted: it gets no row, yet its start value is still
  // reset to 1.
  editor.seq.doc.Item(off)->SetValue("HIDDEN:StartValue", "9");
  frmGlobalValues prompt(host, chain);
  EXPECT_EQ(prompt.VisibleCount(), 3);
  EXPECT_EQ(prompt.picFrame()->height(), TwipsToPixels(335 * 3 + 240));
  EXPECT_EQ(prompt.SSScroll1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(editor.seq.doc.Item(quiet)->Value("HIDDEN:StartValue").toString(), "1");
  EXPECT_EQ(editor.seq.doc.Item(off)->Value("HIDDEN:StartValue").toString(), "9");
  // The tree is checked again once for all the values reset (each check
  // goes over the whole tree), and not at all when none changes.
  EXPECT_EQ(editor.changedCalls, 1);
  { const frmGlobalValues again(host, chain); }
  EXPECT_EQ(editor.changedCalls, 1);
  // Rows are indexed by their place in the list plus one: |V||Q||O||W||N|.
  ASSERT_TRUE(prompt.txtValue(2));
  EXPECT_EQ(prompt.lblType(2)->text(), "(Numeric)");
  EXPECT_EQ(prompt.lblType(2)->x(), TwipsToPixels(2640 + 1575 + 35));
  EXPECT_FALSE(prompt.txtValue(4));
  ASSERT_TRUE(prompt.chkValue(8));
  EXPECT_TRUE(prompt.chkValue(8)->isChecked());
  EXPECT_EQ(prompt.lblType(8)->text(), "");
  EXPECT_EQ(prompt.lblType(10)->text(), "(numeric)");
  // Row numbers keep their gaps but the rows on screen close up: 8 is the second visible row, at
  // 120 + 335 = 455, and 10 the third, at 790.
  EXPECT_EQ(prompt.lblCaption(8)->y(), TwipsToPixels(455));
  EXPECT_EQ(prompt.lblCaption(10)->y(), TwipsToPixels(790));

  prompt.txtValue(2)->setText("7.50");
  // setText moves no focus, so the handler is called by hand. It has to write the tidied number
  // back to the box and to both the start and the current value.
  prompt.txtValue_LostFocus(2);
  EXPECT_EQ(prompt.txtValue(2)->text(), "7.5");
  EXPECT_EQ(editor.seq.doc.Item(volume)->Value("HIDDEN:StartValue").toString(), "7.5");
  EXPECT_EQ(editor.seq.doc.Item(volume)->Value("HIDDEN:CurrentValue").toString(), "7.5");
  // Only "Numeric" exactly is normalised.
  prompt.txtValue(10)->setText("1,5");
  prompt.txtValue_LostFocus(10);
  EXPECT_EQ(editor.seq.doc.Item(name)->Value("HIDDEN:StartValue").toString(), "1,5");

  QTest::mouseClick(prompt.chkValue(8), Qt::LeftButton);
  EXPECT_EQ(editor.seq.doc.Item(wet)->Value("HIDDEN:StartValue").toString(), "False");
  EXPECT_EQ(editor.seq.doc.Item(wet)->Value("HIDDEN:CurrentValue").toString(), "False");
}

TEST_F(WindowTest, PromptNumbersReadTheSameInEveryLocale) {
  const QString volume = AddGlobal("Volume", "Numeric", "5", true);
  // Keeps the default locale in force now. The default belongs to the whole process, so without
  // the restore at the end the tests that follow would run in German.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  struct Case {
    const char *typed, *stored;
  };
  frmGlobalValues prompt(host, chain);
  // The leading number counts and the rest is dropped: "12abc" gives 12, while "abc" and an empty
  // box give 0. The point stays the decimal sign although German uses a comma, and a million is
  // stored without separators or exponent.
  for (const Case &c : {Case{"2.50", "2.5"}, Case{"12abc", "12"}, Case{"abc", "0"}, Case{"", "0"},
                        Case{"-1e3", "-1000"}, Case{"1000000", "1000000"}}) {
    prompt.txtValue(2)->setText(c.typed);
    prompt.txtValue_LostFocus(2);
    EXPECT_EQ(editor.seq.doc.Item(volume)->Value("HIDDEN:StartValue").toString(), c.stored) << c.typed;
  }
  QLocale::setDefault(before);
}

TEST_F(WindowTest, ElevenPromptedValuesScroll) {
  for (int i = 0; i < 11; ++i)
    AddGlobal(QStringLiteral("G%1").arg(i), "Text", "x", true);
  frmGlobalValues prompt(host, chain);
  EXPECT_EQ(prompt.VisibleCount(), 11);
  // Eleven rows need 11 * 335 + 240 = 3925, while the frame below stays at its limit of 3590.
  EXPECT_EQ(prompt.ScrollableHeight(), 3925);
  EXPECT_EQ(prompt.picFrame()->height(), TwipsToPixels(3590));
  EXPECT_EQ(prompt.SSScroll1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(WindowTest, PromptButtonsContinueOrStopTheChain) {
  const QString text = AddGlobal("Operator", "Text", "", true);
  {
    frmGlobalValues prompt(host, chain);
    prompt.setAutoValidate(true);
    prompt.txtValue(2)->setText("Ann");
    // Cancel is pressed without the box losing the focus first, so the button itself has to store
    // what was typed.
    prompt.cmdButton_Click(1);
    EXPECT_EQ(chain.calls, QStringList({"StopChain"}));
    // Typed before Cancel: stored all the same.
    EXPECT_EQ(editor.seq.doc.Item(text)->Value("HIDDEN:StartValue").toString(), "Ann");
  }
  chain.calls.clear();
  // Cancel's StopChain cleared this flag; OK goes on to the validation only while one is due.
  chain.doValidate = true;
  {
    frmGlobalValues prompt(host, chain);
    prompt.setAutoValidate(true);
    prompt.cmdButton_Click(0);
    EXPECT_EQ(chain.calls, QStringList({"ValidateFile"}));
  }
  chain.calls.clear();
  {
    frmGlobalValues prompt(host, chain);
    prompt.show();
    prompt.close(); // the close box
    // The close box counts as Cancel: the chain must not stay waiting for a prompt that is gone.
    EXPECT_EQ(chain.calls, QStringList({"StopChain"}));
  }
}

// Both windows belong to the file they were opened for: with another file
// in front their buttons act on theirs, and once it is closed they say so
// and act on no other.
TEST_F(WindowTest, ThePromptAndTheValidationWindowActOnTheirOwnFile) {
  const QString key = AddGlobal("Operator", "Text", "", true);
  AddAspirate(0);
  editor.seq.doc.FileInfo().Filename = "first.obs";
  TestEditor other(cmds);
  other.seq.doc.FileInfo().Filename = "second.obs";
  // The second document has a value under the same key, so a write that went to the file in front
  // would show as a changed "Bob".
  const auto otherGlobal = other.seq.doc.Add(nullptr, "MAINSEQUENCE.1", key);
  otherGlobal->Add(QStringLiteral("Bob"), "HIDDEN:StartValue");
  other.seq.doc.GlobalValueList = "|" + key + "|";
  host.others = {&other};

  frmGlobalValues prompt(host, chain);
  prompt.setAutoValidate(true);
  frmValidate window(host, chain, &cmds);
  ASSERT_FALSE(window.ValidateFile());
  ASSERT_GT(window.grdFail()->rowCount(), 0);
  window.grdFail()->selectRow(0);

  // The second file comes to the front.
  host.editor = &other;
  host.others = {&editor};
  prompt.txtValue(2)->setText("Ann");
  prompt.cmdButton_Click(0);
  EXPECT_EQ(chain.calls, QStringList({"ValidateFile"}));
  EXPECT_EQ(chain.files, QStringList({"first.obs"}));
  EXPECT_EQ(editor.seq.doc.Item(key)->Value("HIDDEN:StartValue").toString(), "Ann");
  EXPECT_EQ(otherGlobal->Value("HIDDEN:StartValue").toString(), "Bob");
  // The hidden third column holds the key of the failing command, which is what Show passes to the
  // editor.
  const QString failing = window.grdFail()->item(0, 2)->text();
  window.cmdButton_Click(5);
  EXPECT_EQ(editor.shown, QStringList({failing}));
  EXPECT_TRUE(other.shown.isEmpty());
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());

  // The first file closed: each window says so and acts on nothing.
  host.others.clear();
  chain.calls.clear();
  chain.files.clear();
  window.cmdButton_Click(5);
  // Opened while the second file is in front, so this prompt belongs to second.obs; the next line
  // closes that file under it.
  frmGlobalValues again(host, chain);
  host.editor = nullptr;
  again.setAutoValidate(true);
  again.cmdButton_Click(0);
  EXPECT_EQ(editor.shown.size(), 1);
  EXPECT_TRUE(other.shown.isEmpty());
  // OK on a closed file ends the chain. Going on to validate would act on whatever file is in
  // front, or on none.
  EXPECT_EQ(chain.calls, QStringList({"StopChain"}));
  EXPECT_TRUE(chain.files.isEmpty());
  const auto &asked = testsupport::Dialogs().Questions();
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0].prompt, "The sequence file \"first.obs\" has been closed.");
  EXPECT_EQ(asked[1].prompt, "The sequence file \"second.obs\" has been closed.");
}

// Every control of both windows has a name of its own: the fail list, the
// buttons, each prompted value by its row's caption (a Boolean's box too).
TEST_F(WindowTest, EveryControlOfBothWindowsHasANameOfItsOwn) {
  AddGlobal("Volume", "Numeric", "5", true);
  AddGlobal("Wet", "Boolean", "True", true);
  AddGlobal("Dry", "Boolean", "False", true);
  testsupport::AccessibleSweep sweep;
  frmValidate window(host, chain, &cmds);
  window.show();
  sweep.Window(QStringLiteral("validation"), &window, {{"validation", "grdFail", "Validation failures"}});
  frmGlobalValues prompt(host, chain);
  prompt.show();
  sweep.Window(
      QStringLiteral("global values"), &prompt,
      {{"global values", "txtValue_2", "Caption of Volume"}, {"global values", "chkValue_4", "Caption of Wet"}});
  EXPECT_EQ(sweep.checked, 3);
  EXPECT_TRUE(sweep.wrong.isEmpty()) << sweep.wrong.join('\n').toStdString();
}

// A Boolean's box sets its value however the box changes.
TEST_F(WindowTest, APromptedBooleanFollowsItsBoxHoweverItChanges) {
  using testsupport::Way;
  const QString wet = AddGlobal("Wet", "Boolean", "False", true);
  frmGlobalValues prompt(host, chain);
  prompt.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
  QCheckBox *box = prompt.chkValue(2);
  ASSERT_TRUE(box);
  // Looks the record up anew at each call, so every check sees what the document holds at that
  // moment.
  const auto value = [&] { return editor.seq.doc.Item(wet)->Value("HIDDEN:StartValue").toString(); };
  // Each way of ticking is paired with each way of clearing. A round ends with the box cleared,
  // the state the next one starts from.
  for (const Way on : testsupport::kWays)
    for (const Way off : testsupport::kWays) {
      SCOPED_TRACE(std::string("ticked by ") + testsupport::WayName(on) + ", cleared by " + testsupport::WayName(off));
      ASSERT_TRUE(testsupport::ChangeBox(box, on));
      EXPECT_EQ(value(), "True");
      ASSERT_TRUE(testsupport::ChangeBox(box, off));
      EXPECT_EQ(value(), "False");
    }
}

} // namespace

namespace {

// Keys only, from where each window opens: the validation window on its
// failures (Tab leaves the list for OK, Show and Help; the arrow keys go
// from failure to failure), or on OK when there are none; the prompt on its
// first value. Alt and a letter reach every button and every value, no two
// alike.
TEST_F(WindowTest, EachWindowOpensOnItsContentAndTabReachesEveryButton) {
  AddAspirate(10);
  // The round without failures has to come first: the bad aspirates added in the other one stay in
  // the document.
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "failures" : "no failures");
    if (failing) {
      // Two failures, so that the Down key has a second row to go to.
      AddAspirate(0);
      AddAspirate(0);
    }
    frmValidate window(host, chain, &cmds);
    EXPECT_EQ(window.ValidateFile(), !failing);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget *first = QApplication::focusWidget();
    EXPECT_EQ(first, failing ? static_cast<QWidget *>(window.grdFail()) : window.cmdButton(0));
    if (failing) {
      const int row = window.grdFail()->currentRow();
      QTest::keyClick(window.grdFail(), Qt::Key_Down);
      EXPECT_EQ(window.grdFail()->currentRow(), row + 1) << "the arrow keys do not move inside the list";
    }
    const QList<QWidget *> round = testsupport::TabRound();
    // Show is disabled when nothing failed, and a disabled button takes no focus, so it is
    // expected in the round only when enabled.
    for (const int button : {0, 5, 2})
      if (window.cmdButton(button)->isEnabled())
        EXPECT_TRUE(round.contains(window.cmdButton(button))) << window.cmdButton(button)->text().toStdString();
    if (failing) {
      ASSERT_GE(round.size(), 2);
      EXPECT_EQ(round.at(1), window.cmdButton(0)) << "Tab does not go from the failures to OK";
    }
    const QStringList faults = testsupport::AccessKeyFaults(&window);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
  }

  AddGlobal("Volume", "Numeric", "5", true);
  AddGlobal("Wet", "Boolean", "True", true);
  // An "&" in a label's text normally marks the next letter as its access key, so this caption
  // shows whether the prompt keeps the two apart.
  AddGlobal("Mix & Wash", "Numeric", "1", true);
  frmGlobalValues prompt(host, chain);
  prompt.show();
  prompt.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&prompt));
  // Three prompted values take the row numbers 2, 4 and 6; the middle one is a Boolean and has a
  // box in place of a text field.
  QList<QWidget *> expected{prompt.txtValue(2), prompt.chkValue(4), prompt.txtValue(6)};
  for (int button = 0; button < 3; ++button)
    expected << prompt.findChild<QWidget *>(QStringLiteral("cmdButton_%1").arg(button));
  prompt.txtValue(2)->setFocus();
  const QList<QWidget *> round = testsupport::TabRound();
  for (QWidget *control : expected)
    EXPECT_TRUE(round.contains(control)) << control->objectName().toStdString();
  const QStringList faults = testsupport::AccessKeyFaults(&prompt);
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
  // An "&" of a caption reads as itself, in sight and to a screen reader.
  EXPECT_EQ(accesskeys::Plain(prompt.lblCaption(6)->text()), "Caption of Mix & Wash");
  EXPECT_EQ(prompt.txtValue(6)->accessibleName(), "Caption of Mix & Wash");
}

} // namespace
