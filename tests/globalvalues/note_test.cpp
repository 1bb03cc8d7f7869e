// The Note command: its tree text, its page and its part in a run list.
#include "cmdfields.h"
#include "fields.h"
#include "note/frmcmd.h"
#include "note/note.h"
#include "twips.h"

#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// NodeText puts the title and a space before the text up to the first CR LF. A bare LF does not
// end the line, so "a\nb" comes back whole, while a text that starts with CR LF gives just
// "Notepad " with its trailing space.
TEST(NoteText, TheTreeShowsTheTitleAndTheFirstLine) {
  const struct {
    const char *note;
    const char *text;
  } rows[] = {
      {"", "Notepad "},         {"line1\r\nline2", "Notepad line1"}, {"\r\nx", "Notepad "},
      {"a\nb", "Notepad a\nb"}, {"one line", "Notepad one line"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(note::NodeText("Notepad", row.note), row.text) << row.note;
}

// Each test gets a loaded page, a document with a main sequence and one fresh note below it. Load
// comes first in SetUp because Add takes the form to make the record.
class NotePage : public ::testing::Test {
protected:
  void SetUp() override {
    form.Load();
    doc.Add(&form, QString(), "MAINSEQUENCE.1");
    record = doc.Add(&form, "MAINSEQUENCE.1", "NOTE.2");
  }
  QPlainTextEdit *box() { return form.Frame()->findChild<QPlainTextEdit *>("txtNote"); }

  note::frmCmd form;
  CmdFields doc;
  std::shared_ptr<Fields> record;
};

TEST_F(NotePage, ANewNoteHasOneEmptyTextField) {
  ASSERT_EQ(record->Count(), 1);
  EXPECT_EQ(record->Item(1)->Key, "txtNote");
  EXPECT_EQ(record->Item(1)->Caption, "Text");
  EXPECT_EQ(record->Value("txtNote"), QVariant(QString()));
  EXPECT_EQ(record->Text, "Notepad ");
  EXPECT_EQ(form.HelpContextID(), 8004);
}

// The note with text is shown first, so showing the empty one replaces the box's contents, an edit
// by program that must not count as a change. Only the typed key at the end may set the flag.
TEST_F(NotePage, ShowingNeverChangesTheChangedFlag) {
  const auto other = doc.Add(&form, "MAINSEQUENCE.1", "NOTE.3");
  other->SetValue("txtNote", "first\r\nsecond");
  for (bool changed : {false, true}) {
    record->Changed = changed;
    other->Changed = changed;
    form.GetFields(doc, other->Key);
    form.GetFields(doc, record->Key); // right after a note with text
    EXPECT_EQ(other->Changed, changed);
    EXPECT_EQ(record->Changed, changed);
  }
  QTest::keyClicks(box(), "x");
  EXPECT_TRUE(record->Changed);
}

// The stored text mixes CR LF, a bare LF and non-ASCII letters, so normalising the line ends on
// the way through the box would show. Once the text is retyped, Return is stored as CR LF.
TEST_F(NotePage, StoringKeepsTheNotesLineBreaksAndTypedLinesEndInCrLf) {
  const QString stored = QString::fromUtf8("a\r\nb\nc \u00e9\u00fc\u20ac");
  record->SetValue("txtNote", stored);
  form.GetFields(doc, record->Key);
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value("txtNote").toString(), stored) << "a shown note is stored back as it was";

  form.GetFields(doc, record->Key);
  box()->clear();
  QTest::keyClicks(box(), "line1");
  QTest::keyClick(box(), Qt::Key_Return);
  QTest::keyClicks(box(), "line2");
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value("txtNote").toString(), "line1\r\nline2");
  EXPECT_EQ(record->Text, "Notepad line1");
}

TEST_F(NotePage, TheNoteBoxFollowsThePageSize) {
  // Shown in a host window, as the editor shows it.
  QWidget host;
  QWidget *page = form.Frame();
  page->setParent(&host);
  host.show();
  for (const QSize size : {QSize(600, 400), QSize(300, 500)}) {
    page->resize(size);
    // The box starts 720 twips (half an inch) down and keeps 175 twips free at the right and
    // bottom. The second size is narrower but taller, so both directions are tested.
    const int top = TwipsToPixels(page, 720);
    const int margin = TwipsToPixels(page, 175);
    EXPECT_EQ(box()->geometry(), QRect(0, top, size.width() - margin, size.height() - top - margin));
  }
}

TEST_F(NotePage, ANoteTakesNoPartInARun) {
  record->SetValue("txtNote", "remember");
  CmdFields run;
  bool reset = false;
  EXPECT_FALSE(form.AddToList(nullptr, doc, run, record->Key, reset));
  EXPECT_EQ(run.Count(), 0);
  EXPECT_EQ(form.Execute(doc, record->Key), "");
  // A FailText set beforehand shows that validating a note sets Valid without touching the text.
  record->FailText = "kept";
  EXPECT_TRUE(form.ValidateFields(*record, false));
  EXPECT_TRUE(record->Valid);
  EXPECT_EQ(record->FailText, "kept");
}

} // namespace
