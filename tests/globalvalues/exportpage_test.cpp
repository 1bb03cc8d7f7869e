// The Global Value Export page offscreen: new commands, inserting tokens,
// enabling, browsing, the tree text, and showing and storing without change.
#include "cmdfields.h"
#include "fields.h"
#include "globalvalueexport/frmcmd.h"

#include <testsupport.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace globalvalueexport;

// Drives the export page without a visible window and compares it with the record it edits. The
// set-up gives a test one document with a main sequence, two global values and an export command
// that is already shown. Data then moves both ways: GetFields fills the controls from the record,
// and SetFields stores the controls back into it. Tests either fill the record and look at the
// controls, or click the controls and read the record. The form, document and record are shared by
// the steps of one test and built anew for the next.
class ExportPage : public ::testing::Test {
protected:
  void SetUp() override {
    form.Load();
    doc.Add(nullptr, QString(), "MAINSEQUENCE.1");
    for (const char *name : {"RESULT", "N"}) {
      const auto global = doc.Add(nullptr, "MAINSEQUENCE.1", QString("GLOBALVALUE.") + name);
      global->Add(QString(name), "txtName");
      // Gives "|GLOBALVALUE.RESULT||GLOBALVALUE.N|". The order matters: the test of a new command
      // relies on RESULT being the first entry.
      doc.GlobalValueList += QString("|GLOBALVALUE.") + name + "|";
    }
    // Adding with the form gives the record its default fields, so this needs the loaded form. The
    // global values above are added with a null form and get their fields by hand.
    record = doc.Add(&form, "MAINSEQUENCE.1", "GLOBALVALUEEXPORT.4");
    form.GetFields(doc, record->Key);
  }
  // findChild matches both type and object name and gives null when either differs, so the names
  // used in the tests must be those the page sets.
  template <class T> T *control(const QString &name) { return form.Frame()->findChild<T *>(name); }
  QComboBox *combo(const QString &name) { return control<QComboBox>(name); }
  QPlainTextEdit *output() { return control<QPlainTextEdit>("txtOutput"); }
  QPushButton *button(int index) { return control<QPushButton>(QString("cmdButton_%1").arg(index)); }
  // Checks the colour as well as the state: a greyed box is disabled and its background has the
  // application's button colour.
  static bool Greyed(QWidget *w) {
    return !w->isEnabled() && w->palette().color(QPalette::Base) == QApplication::palette().color(QPalette::Button);
  }
  static bool Open(QWidget *w) {
    return w->isEnabled() && w->palette().color(QPalette::Base) == QApplication::palette().color(QPalette::Base);
  }
  // Chooses entry `entry` (typed when the list lacks it) of insert list `type` and clicks Insert.
  void Insert(int type, const QString &entry) {
    // The type comes first because Insert takes its text from the list of the chosen type. Button
    // 0 is Insert, button 1 is Browse.
    combo("cboValueType")->setCurrentIndex(type);
    QComboBox *list = combo(QString("cboInsertValue_%1").arg(type));
    // findText gives -1 for an entry the list lacks, and such text is then typed into the edit
    // field.
    const int index = list->findText(entry);
    if (index >= 0)
      list->setCurrentIndex(index);
    else
      list->setEditText(entry);
    QTest::mouseClick(button(0), Qt::LeftButton);
  }

  frmCmd form;
  CmdFields doc;
  std::shared_ptr<Fields> record;
};

TEST_F(ExportPage, ANewCommandHasItsNineFields) {
  const struct {
    const char *key;
    QVariant value;
    const char *caption;
  } fields[] = {
      {"chkFile", true, "File"},
      {"txtFilename", QString(), "File name"},
      {"txtFilePath", QString(), "File path"},
      {"optAppend", true, "Append"},
      {"optOverwrite", false, "Overwrite"},
      {"chkGlobalValue", QString("False"), "Global Value"},
      {"cboGlobalValue", QString(), "Global Value"},
      {"txtOutput", QString(), "Output"},
      {"txtComments", QString(), "Comments"},
  };
  ASSERT_EQ(record->Count(), int(std::size(fields)));
  for (int i = 0; i < int(std::size(fields)); ++i) {
    SCOPED_TRACE(fields[i].key);
    // Item counts fields from 1, so the table's row 0 is Item(1). The order of the fields is
    // checked along with their content.
    const auto field = record->Item(i + 1);
    EXPECT_EQ(field->Key, fields[i].key);
    EXPECT_EQ(field->Value, fields[i].value);
    // QVariant equality can hold between different numeric types, so the type is checked by
    // itself. It also pins chkGlobalValue, which starts as the text "False" and not as a Boolean.
    EXPECT_EQ(field->Value.typeId(), fields[i].value.typeId());
    EXPECT_EQ(field->Caption, fields[i].caption);
  }
  EXPECT_EQ(record->Text, "Export Global Value");
  EXPECT_EQ(form.HelpContextID(), 8015);
  // Stored by the page, the flag becomes a Boolean and the first global value is named.
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value("chkGlobalValue"), QVariant(false));
  EXPECT_EQ(record->Value("cboGlobalValue"), QVariant(QString("RESULT")));
}

// Type 0 puts a global value's name in braces, and the named entries of types 1 to 3 become {$...}
// tokens. SPACE becomes a plain blank, and text that is no known entry goes in as it is. A line
// break token is followed by a real line break, so CRLF is stored as "{$CRLF}" plus carriage
// return and line feed.
TEST_F(ExportPage, InsertPutsEachEntrysTextAtTheCaret) {
  const struct {
    int type;
    const char *entry;
    const char *stored; // the template stored afterwards
  } rows[] = {
      {0, "N", "{N}"},
      {1, "DATE_SHORT", "{$DATE_SHORT}"},
      {1, "TIME_LONG", "{$TIME_LONG}"},
      {2, "TAB", "{$TAB}"},
      {2, "SPACE", " "},
      {2, "Escape", "{$ESC}"},
      {2, "DELETE", "{$DEL}"},
      {2, ",", ","},
      {2, "typed", "typed"},
      {3, "CRLF", "{$CRLF}\r\n"},
      {3, "CR", "{$CR}\r\n"},
      {3, "LF", "{$LF}\r\n"},
      {3, "", ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.entry);
    // Emptied so that the stored template is this row's inserted text alone.
    output()->clear();
    Insert(row.type, row.entry);
    form.SetFields(doc, record->Key);
    EXPECT_EQ(record->Value("txtOutput").toString(), row.stored);
    // Only the chosen type's list shows.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(combo(QString("cboInsertValue_%1").arg(i))->isVisibleTo(form.Frame()), i == row.type);
  }
  // In front of a selection, the caret behind the inserted text.
  output()->setPlainText("abcd");
  // textCursor returns a copy, so the selection takes effect only with setTextCursor below. The
  // anchor is at 1 and the caret at 3, which selects "bc".
  QTextCursor cursor = output()->textCursor();
  cursor.setPosition(1);
  cursor.setPosition(3, QTextCursor::KeepAnchor);
  output()->setTextCursor(cursor);
  Insert(2, "TAB");
  EXPECT_EQ(output()->toPlainText(), "a{$TAB}bcd");
  // The text goes in at the start of the selection, position 1, and "{$TAB}" has six characters,
  // so the caret ends at 7. The selected "bc" is not replaced.
  EXPECT_EQ(output()->textCursor().position(), 7);
}

TEST_F(ExportPage, WithoutGlobalValuesInsertPutsEmptyBraces) {
  CmdFields bare;
  bare.Add(nullptr, QString(), "MAINSEQUENCE.1");
  const auto other = bare.Add(&form, "MAINSEQUENCE.1", "GLOBALVALUEEXPORT.2");
  // Shows the command of the second document, so the insert list is filled from a document that
  // has no global values.
  form.GetFields(bare, other->Key);
  EXPECT_EQ(combo("cboInsertValue_0")->count(), 0);
  Insert(0, QString());
  EXPECT_EQ(output()->toPlainText(), "{}");
}

TEST_F(ExportPage, TheBoxesFollowTheirCheckBoxes) {
  auto *file = control<QCheckBox>("chkFile");
  auto *global = control<QCheckBox>("chkGlobalValue");
  QWidget *fileControls[] = {control<QLineEdit>("txtFilename"), control<QPlainTextEdit>("txtFilePath")};
  // Off comes first because the file box starts ticked. The global value box starts unticked, so
  // setting it to false emits no signal and its greyed look comes from showing the record in the
  // set-up.
  for (bool on : {false, true}) {
    file->setChecked(on);
    global->setChecked(on);
    for (QWidget *box : fileControls)
      EXPECT_TRUE(on ? Open(box) : Greyed(box)) << qPrintable(box->objectName());
    EXPECT_EQ(control<QRadioButton>("optAppend")->isEnabled(), on);
    EXPECT_EQ(control<QRadioButton>("optOverwrite")->isEnabled(), on);
    EXPECT_EQ(button(1)->isEnabled(), on);
    for (int label : {0, 3, 12, 13})
      EXPECT_EQ(control<QWidget>(QString("lblField_%1").arg(label))->isEnabled(), on);
    EXPECT_TRUE(on ? Open(combo("cboGlobalValue")) : Greyed(combo("cboGlobalValue")));
    EXPECT_EQ(control<QWidget>("lblField_5")->isEnabled(), on);
  }
  EXPECT_TRUE(record->Changed) << "each click marks the command changed";
}

TEST_F(ExportPage, TreeTextAndShowingWithoutChange) {
  // Forty characters is the limit: a comment of 40 stays whole, and one of 41 is cut to its first
  // 40 with "..." behind. An empty comment leaves out the " : " too.
  const QString forty(40, u'c');
  const struct {
    QString comment;
    QString text;
  } rows[] = {
      {"", "Export Global Value"},
      {forty, "Export Global Value : " + forty},
      {forty + "d", "Export Global Value : " + forty + "..."},
  };
  for (const auto &row : rows) {
    record->SetValue("txtComments", row.comment);
    for (bool changed : {false, true}) {
      // Set after the comment is written, so only GetFields lies between this and the check. Both
      // states are tried because showing must neither set nor clear the flag.
      record->Changed = changed;
      form.GetFields(doc, record->Key);
      EXPECT_EQ(record->Text, row.text);
      EXPECT_EQ(record->Changed, changed);
    }
  }
}

// Showing an export and storing it again changes nothing it does.
TEST_F(ExportPage, ShownAndStoredKeepsWhatItSays) {
  // The flags are the reverse of a new command's, so a page that fell back to its defaults would
  // show up here.
  record->SetValue("chkFile", false);
  record->SetValue("txtFilename", QString("a.txt"));
  record->SetValue("txtFilePath", QString("/data/res"));
  record->SetValue("optAppend", false);
  record->SetValue("optOverwrite", true);
  record->SetValue("chkGlobalValue", true);
  // GONE names no global value of the document. It must still be shown and stored, not replaced by
  // the first entry.
  record->SetValue("cboGlobalValue", QString("GONE"));
  // Mixes a bare line feed with a carriage return and line feed. Storing the text box afresh would
  // make both the same, so this passes only if an unedited template is kept as it was read.
  record->SetValue("txtOutput", QString("a\nb{$CRLF}\r\nc"));
  record->SetValue("txtComments", QString("one\r\ntwo"));
  // Copies the values first, since SetFields writes into the same record.
  QList<std::pair<QString, QVariant>> before;
  for (const auto &field : *record)
    before.append({field->Key, field->Value});
  form.GetFields(doc, record->Key);
  EXPECT_EQ(combo("cboGlobalValue")->currentText(), "GONE");
  form.SetFields(doc, record->Key);
  for (const auto &[key, value] : before)
    EXPECT_EQ(record->Value(key), value) << qPrintable(key);
  // An edited template keeps its line breaks as carriage return and line feed.
  output()->setPlainText("x\ny");
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value("txtOutput").toString(), "x\r\ny");
}

TEST_F(ExportPage, BrowseSplitsTheChosenFile) {
  auto &dialogs = testsupport::Dialogs();
  control<QPlainTextEdit>("txtFilePath")->setPlainText("/data/res");
  control<QLineEdit>("txtFilename")->setText("a.txt");
  // The queue holds one answer, so the first click gets this file and the second, with nothing
  // queued, counts as cancelled.
  dialogs.QueueFileName("/data/out/b.csv");
  QTest::mouseClick(button(1), Qt::LeftButton);
  ASSERT_EQ(dialogs.Questions().size(), 1);
  const FileDialogRequest &asked = dialogs.Questions().first().request;
  EXPECT_EQ(asked.mode, FileDialogRequest::Save);
  EXPECT_EQ(asked.title, "Browse for export file");
  // The page joins folder and name with the slash that "/data/res" lacks.
  EXPECT_EQ(asked.fileName, "/data/res/a.txt");
  // The chosen path is split behind its last slash, which stays with the folder.
  EXPECT_EQ(control<QPlainTextEdit>("txtFilePath")->toPlainText(), "/data/out/");
  EXPECT_EQ(control<QLineEdit>("txtFilename")->text(), "b.csv");
  // Cancelled: the name stays, the folder keeps its slash.
  control<QPlainTextEdit>("txtFilePath")->setPlainText("/data/res");
  QTest::mouseClick(button(1), Qt::LeftButton);
  EXPECT_EQ(control<QPlainTextEdit>("txtFilePath")->toPlainText(), "/data/res/");
  EXPECT_EQ(control<QLineEdit>("txtFilename")->text(), "b.csv");
}

TEST_F(ExportPage, TheRunListEntryIsACopyKeyedByTheCommand) {
  record->SetValue("txtOutput", QString("{N}"));
  record->SetValue("cboGlobalValue", QString("RESULT"));
  CmdFields run;
  bool reset = false;
  // Adds the same command twice. Both entries start with the command's key and a dot, and what
  // follows must differ so that they can stand in one run list.
  const auto first = form.AddToList(nullptr, doc, run, record->Key, reset);
  const auto second = form.AddToList(nullptr, doc, run, record->Key, reset);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->Key.startsWith("GLOBALVALUEEXPORT.4.")) << qPrintable(first->Key);
  EXPECT_NE(first->Key, second->Key);
  EXPECT_EQ(first->Value("txtOutput").toString(), "{N}");
  EXPECT_EQ(first->Value("cboGlobalValue").toString(), "RESULT");
  EXPECT_EQ(first->Count(), 9);
}

} // namespace
