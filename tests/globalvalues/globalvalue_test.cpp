// The Global Value command: the name rule, unique names and renames, value
// types, and its page's field exchange.
#include "cmdfields.h"
#include "fields.h"
#include "globalvalue/frmcmd.h"
#include "globalvalue/globalvalue.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace globalvalue;

// A document with a Main Sequence and the given global values, each keyed
// "GLOBALVALUE." + its name (the key given when the name is empty).
struct Document {
  // Builds the records in the order given and enters their keys in GlobalValueList in that order.
  // Key and name are separate so that a row can set up a value without a name, such as
  // GLOBALVALUE.8 with "".
  explicit Document(const QList<std::pair<QString, QString>> &values) {
    doc.Add(nullptr, QString(), "MAINSEQUENCE.1");
    for (const auto &[key, name] : values) {
      const auto record = doc.Add(nullptr, "MAINSEQUENCE.1", key);
      // The records are added without a form, so this creates the fields that the two SetValue
      // calls fill.
      AddRecordFields(*record, Page(), Captions());
      record->SetValue(kName, name);
      record->SetValue(kCaption, name);
      doc.GlobalValueList = listtext::AppendKey(doc.GlobalValueList, key);
    }
  }
  CmdFields doc;
};

// Letters are raised to capitals, and a character that is then no A to Z, digit or underscore
// becomes one underscore. "a.b c+1" has three of those and gives A_B_C_1.
TEST(GlobalValueName, TheRuleKeepsCapitalsDigitsAndUnderscores) {
  const struct {
    const char *entered;
    const char *name;
  } rows[] = {{"temp 1", "TEMP_1"}, {"a.b c+1", "A_B_C_1"}, {"Dil_2", "DIL_2"}, {"x\ty", "X_Y"}, {"", ""}};
  for (const auto &row : rows)
    EXPECT_EQ(NameText(QString::fromUtf8(row.entered)), row.name) << row.entered;
  // Three characters give three underscores. Plain upper-casing would turn ß into SS, which would
  // then pass as two capitals.
  EXPECT_EQ(NameText(QString::fromUtf8("é-ß")), "___") << "letters outside A to Z";
}

// Storing a page into GLOBALVALUE.<own>: the name, caption and key stored.
TEST(GlobalValueStore, NamesAreMadeUniqueAndTheCaptionFollowsTheName) {
  // The suffix counts up from 2 until the name is free: with TEMP and TEMP_2 taken, the result is
  // TEMP_3. A name is also taken when its key is in use, so "9" becomes 9_2 beside a nameless
  // GLOBALVALUE.9. An empty name is left alone even if another value has none. The caption follows
  // the final name when it is empty or equal to the entered name.
  const struct {
    const char *what;
    QList<std::pair<QString, QString>> others; // key, name
    const char *ownKey;
    const char *name;
    const char *caption;
    const char *storedName;
    const char *storedCaption;
    const char *key;
  } rows[] = {
      {"taken name",
       {{"GLOBALVALUE.TEMP", "TEMP"}},
       "GLOBALVALUE.7",
       "TEMP",
       "",
       "TEMP_2",
       "TEMP_2",
       "GLOBALVALUE.TEMP_2"},
      {"both taken",
       {{"GLOBALVALUE.TEMP", "TEMP"}, {"GLOBALVALUE.TEMP_2", "TEMP_2"}},
       "GLOBALVALUE.7",
       "TEMP",
       "Temperature",
       "TEMP_3",
       "Temperature",
       "GLOBALVALUE.TEMP_3"},
      {"caption equal to the name follows it",
       {{"GLOBALVALUE.TEMP", "TEMP"}},
       "GLOBALVALUE.7",
       "TEMP",
       "TEMP",
       "TEMP_2",
       "TEMP_2",
       "GLOBALVALUE.TEMP_2"},
      {"unchanged", {{"GLOBALVALUE.X", "X"}}, "GLOBALVALUE.TEMP", "TEMP", "Temp", "TEMP", "Temp", "GLOBALVALUE.TEMP"},
      {"blanks trimmed", {}, "GLOBALVALUE.TEMP", "  TEMP ", "", "TEMP", "TEMP", "GLOBALVALUE.TEMP"},
      {"empty name keeps the key", {{"GLOBALVALUE.8", ""}}, "GLOBALVALUE.7", "", "", "", "", "GLOBALVALUE.7"},
      // A name from an older file in other letters must not land on the
      // other value's key.
      {"case-only collision",
       {{"GLOBALVALUE.TEMP", "TEMP"}},
       "GLOBALVALUE.OLD",
       "temp",
       "",
       "temp_2",
       "temp_2",
       "GLOBALVALUE.temp_2"},
      {"a nameless value's key", {{"GLOBALVALUE.9", ""}}, "GLOBALVALUE.7", "9", "", "9_2", "9_2", "GLOBALVALUE.9_2"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    Document d(row.others);
    // The record being stored is in the document too. In the row "unchanged" it already has the
    // key GLOBALVALUE.TEMP, and its own key must not count as taken.
    const auto own = d.doc.Add(nullptr, "MAINSEQUENCE.1", row.ownKey);
    AddRecordFields(*own, Page(), Captions());
    Page page;
    page.Name = row.name;
    page.Caption = row.caption;
    // Store returns the key the values ended up under and writes the final name back into page, so
    // a caller must go on with these and not with ownKey.
    const QString key = Store(d.doc, nullptr, row.ownKey, page, Captions());
    EXPECT_EQ(key, row.key);
    // Looked up by the expected key, which after a rename belongs to a new record and not to the
    // one added above.
    const auto stored = d.doc.Item(row.key);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Key, row.key);
    EXPECT_EQ(stored->Value(kName).toString(), row.storedName);
    EXPECT_EQ(stored->Value(kCaption).toString(), row.storedCaption);
    EXPECT_EQ(stored->Text, QString("Global Value : ") + row.storedCaption);
    EXPECT_EQ(page.Name, row.storedName);
    for (const auto &[otherKey, otherName] : row.others)
      EXPECT_EQ(d.doc.Item(otherKey)->Value(kName).toString(), otherName) << "the other value is untouched";
  }
}

// A rename touches two orders. In the document the new record stands directly behind the old one,
// while in GlobalValueList the old key is taken out and the new one added at the end, so "A, X"
// becomes "X, B".
TEST(GlobalValueStore, ARenameAddsTheRecordRightAfterTheOldOneAndMovesItInTheList) {
  frmCmd form;
  form.Load();
  CmdFields doc;
  doc.Add(&form, QString(), "MAINSEQUENCE.1");
  for (const char *name : {"A", "X"}) {
    const auto record = doc.Add(&form, "MAINSEQUENCE.1", QString("GLOBALVALUE.") + name);
    record->SetValue(kName, name);
    // Both values have the same caption, since only names have to be unique. It also differs from
    // the name A, so the rename must leave it alone.
    record->SetValue(kCaption, "Dilution");
    record->SetValue(kValueType, "Text");
    record->SetValue(kDefault, "abc");
    // False is not the default for this field, so the copy can be told from a fresh record.
    record->SetValue(kPrompt, false);
    record->SetValue(kStartValue, "s");
    record->SetValue(kCurrentValue, "c");
  }
  doc.GlobalValueList = "|GLOBALVALUE.A||GLOBALVALUE.X|";
  // These belong to the record itself and not to its fields. They are set here so that the checks
  // below can tell whether the rename carries them over as well.
  const auto a = doc.Item("GLOBALVALUE.A");
  a->Text = "Global Value : Dilution";
  a->Selected = true;
  a->Valid = true;
  a->FailText = "old failure";

  form.GetFields(doc, "GLOBALVALUE.A");
  // Only the name is edited. The rest of what B holds must come from the page or from the old
  // record, including the two hidden run values.
  form.Frame()->findChild<QLineEdit *>("txtName")->setText("B");
  form.SetFields(doc, "GLOBALVALUE.A");

  EXPECT_EQ(doc.GlobalValueList, "|GLOBALVALUE.X||GLOBALVALUE.B|");
  // SetFields leaves the old record in place, so until the caller removes it the document holds
  // both A and B.
  ASSERT_TRUE(doc.Item("GLOBALVALUE.A")) << "the editor removes the old record";
  const auto b = doc.Item("GLOBALVALUE.B");
  ASSERT_TRUE(b);
  EXPECT_EQ(doc.IndexOf("GLOBALVALUE.B"), doc.IndexOf("GLOBALVALUE.A") + 1);
  EXPECT_EQ(b->ParentKey, "MAINSEQUENCE.1");
  EXPECT_EQ(b->Value(kName).toString(), "B");
  EXPECT_EQ(b->Value(kCaption).toString(), "Dilution");
  EXPECT_EQ(b->Value(kValueType).toString(), "Text");
  EXPECT_EQ(b->Value(kDefault).toString(), "abc");
  EXPECT_EQ(b->Value(kPrompt), QVariant(false));
  EXPECT_EQ(b->Value(kStartValue).toString(), "s");
  EXPECT_EQ(b->Value(kCurrentValue).toString(), "c");
  EXPECT_EQ(b->Text, "Global Value : Dilution");
  EXPECT_TRUE(b->Selected);
  EXPECT_TRUE(b->Valid);
  EXPECT_EQ(b->FailText, "old failure");
  EXPECT_EQ(b->Item(kName)->Caption, "Name");
}

class GlobalValuePage : public ::testing::Test {
protected:
  void SetUp() override {
    form.Load();
    doc.Add(&form, QString(), "MAINSEQUENCE.1");
    // Added with the form, so the record starts with the default fields of a new command. Its name
    // is empty, and it keeps the key GLOBALVALUE.7 for as long as no name is stored.
    record = doc.Add(&form, "MAINSEQUENCE.1", "GLOBALVALUE.7");
  }
  template <class T> T *control(const char *name) { return form.Frame()->findChild<T *>(name); }
  QLineEdit *name() { return control<QLineEdit>("txtName"); }
  QComboBox *types() { return control<QComboBox>("cboValueType"); }
  QLineEdit *defaultText() { return control<QLineEdit>("txtDefault"); }
  QCheckBox *defaultCheck() { return control<QCheckBox>("chkDefault"); }
  // Writes a type and default straight into the record and shows it, as if they had been read from
  // a file.
  void show(const QString &type, const QString &def) {
    record->SetValue(kValueType, type);
    record->SetValue(kDefault, def);
    form.GetFields(doc, record->Key);
  }

  frmCmd form;
  CmdFields doc;
  std::shared_ptr<Fields> record;
};

TEST_F(GlobalValuePage, ANewCommandHasSevenFieldsWithTheirCaptions) {
  QStringList keys, captions;
  for (const auto &field : *record) {
    keys << field->Key;
    captions << field->Caption;
    // The other five fields must hold an empty text. An invalid QVariant would not compare equal
    // to it.
    if (field->Key != kPrompt && field->Key != kValueType) {
      EXPECT_EQ(field->Value, QVariant(QString())) << field->Key.toStdString();
    }
  }
  // The value type its page shows first.
  EXPECT_EQ(record->Value(kValueType), QVariant(QStringLiteral("Numeric")));
  EXPECT_EQ(keys, QStringList({"txtName", "txtCaption", "cboValueType", "txtDefault", "chkPrompt", "HIDDEN:StartValue",
                               "HIDDEN:CurrentValue"}));
  EXPECT_EQ(captions, QStringList({"Name", "Caption", "Value type", "Default value", "Prompt for input", "", ""}));
  EXPECT_EQ(record->Value(kPrompt), QVariant(true));
  EXPECT_EQ(record->Text, "Global Value : ");
  EXPECT_EQ(form.HelpContextID(), 8013);
  EXPECT_EQ(form.Title(), "Global Value");
  EXPECT_FALSE(record->Changed);
}

TEST_F(GlobalValuePage, TypedAndPastedNamesKeepToTheRule) {
  form.GetFields(doc, record->Key);
  // Sends real key presses, so the rule is applied while typing. The paste below reaches the box
  // by another way and must give the same kind of name.
  QTest::keyClicks(name(), "temp 1");
  EXPECT_EQ(name()->text(), "TEMP_1");
  EXPECT_TRUE(record->Changed);
  name()->clear();
  QApplication::clipboard()->setText("a.b c+1");
  name()->paste();
  EXPECT_EQ(name()->text(), "A_B_C_1");
  // Storing the first name renames the record, so it is now found under its new key and no longer
  // under the 7 it was added with.
  form.SetFields(doc, record->Key);
  EXPECT_TRUE(doc.Item("GLOBALVALUE.A_B_C_1"));
}

// Filling the boxes changes their contents just as a user would. Going from a record with text to
// an empty one makes the boxes change again, and neither the record left behind nor the one now
// shown may be marked.
TEST_F(GlobalValuePage, ShowingNeverChangesTheChangedFlag) {
  const auto other = doc.Add(&form, "MAINSEQUENCE.1", "GLOBALVALUE.8");
  other->SetValue(kName, "OTHER");
  other->SetValue(kCaption, "Other value");
  other->SetValue(kDefault, "12");
  for (bool changed : {false, true}) {
    record->Changed = changed;
    other->Changed = changed;
    form.GetFields(doc, other->Key);  // a record with text...
    form.GetFields(doc, record->Key); // ...then right after it an empty one
    EXPECT_EQ(other->Changed, changed);
    EXPECT_EQ(record->Changed, changed);
  }
}

// Words are matched without regard to case, and an empty or unknown one falls back to Numeric, the
// first entry. Storing writes the standard spelling, so "TEXT" comes back as "Text".
TEST_F(GlobalValuePage, StoredTypesShowAsTheirListEntryAndAreStoredAsTheWord) {
  const struct {
    const char *stored;
    int index;
    const char *next;
  } rows[] = {{"numeric", 0, "Numeric"},
              {"", 0, "Numeric"},
              {"x", 0, "Numeric"},
              {"TEXT", 1, "Text"},
              {"Boolean", 2, "Boolean"}};
  for (const auto &row : rows) {
    show(row.stored, "");
    EXPECT_EQ(types()->currentIndex(), row.index) << row.stored;
    // The name is empty here, so storing does not rename the record and record->Key stays valid
    // for the next row.
    form.SetFields(doc, record->Key);
    EXPECT_EQ(record->Value(kValueType).toString(), row.next) << row.stored;
  }
}

TEST_F(GlobalValuePage, ABooleanDefaultIsACheckBoxInTheSamePlace) {
  show("Boolean", "True");
  // isHidden is used because the page is never shown on screen: isVisible would be false for both
  // controls, whichever one is chosen.
  EXPECT_FALSE(defaultCheck()->isHidden());
  EXPECT_TRUE(defaultText()->isHidden());
  EXPECT_TRUE(defaultCheck()->isChecked());
  defaultCheck()->click();
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value(kDefault).toString(), "False");

  // An empty default shows ticked and stays empty until the box is clicked.
  show("Boolean", "");
  // The tick only stands for the empty default. Storing without a click must leave it empty, so
  // that opening and closing the page changes nothing.
  EXPECT_TRUE(defaultCheck()->isChecked());
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value(kDefault).toString(), "");
  // Two clicks bring the box back to ticked, but it has now been used, so "True" is stored in
  // place of the empty text.
  defaultCheck()->click();
  defaultCheck()->click();
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value(kDefault).toString(), "True");

  // Back to a number: the text box again, the default not converted.
  types()->setCurrentIndex(0);
  EXPECT_TRUE(defaultCheck()->isHidden());
  EXPECT_FALSE(defaultText()->isHidden());
  // Changing the type swaps the controls and keeps the text, even where it is no number.
  EXPECT_EQ(defaultText()->text(), "True");
}

TEST(GlobalValueLanguage, TheListShowsTheLanguagesTextsAndStoresTheWord) {
  // The language is set before the form is made and loaded.
  IniHelper().WriteValue("General", "Language", testsupport::DataDir() + "/Orbelle.ini", "2");
  frmCmd form(
      LanguageStrings({{2101, "Globaler Wert"}, {2400, "Numerisch"}, {2401, "Zeichenkette"}, {2402, "Wahrheitswert"}}));
  form.Load();
  auto *types = form.Frame()->findChild<QComboBox *>("cboValueType");
  ASSERT_EQ(types->count(), 3);
  EXPECT_EQ(types->itemText(0), "Numerisch");
  EXPECT_EQ(types->itemText(2), "Wahrheitswert");
  CmdFields doc;
  const auto record = doc.Add(&form, QString(), "GLOBALVALUE.7");
  // The list shows "Numerisch", but the record gets the English word. This keeps a stored sequence
  // readable under another language.
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value(kValueType).toString(), "Numeric");
  record->SetValue(kValueType, "Boolean");
  form.GetFields(doc, record->Key);
  EXPECT_EQ(types->currentText(), "Wahrheitswert");
  // A file stored under this language by hand still reads.
  record->SetValue(kValueType, "Zeichenkette");
  form.GetFields(doc, record->Key);
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value(kValueType).toString(), "Text");
  // The command's title comes from the language strings too. The caption is empty, so the text
  // ends behind the separator.
  EXPECT_EQ(record->Text, "Globaler Wert : ");
}

TEST_F(GlobalValuePage, TheRunListEntryKeepsTheCommandsKeyAndItsRunValues) {
  // Two commands now have the name B. The entry must come from the one whose key is asked for,
  // GLOBALVALUE.B.
  record->SetValue(kName, "B");
  const auto b = doc.Add(&form, "MAINSEQUENCE.1", "GLOBALVALUE.B");
  b->SetValue(kName, "B");
  b->SetValue(kStartValue, "4");
  b->SetValue(kCurrentValue, "5");
  b->Text = "Global Value : B";
  CmdFields run;
  // A numbered entry would show this counter in its key. The check below expects the plain command
  // key, because assignments find a global value in the run list as "GLOBALVALUE." and its name.
  run.setNextKey(11);
  bool reset = false;
  const auto entry = form.AddToList(nullptr, doc, run, "GLOBALVALUE.B", reset);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->Key, "GLOBALVALUE.B");
  EXPECT_EQ(run.Count(), 1);
  EXPECT_EQ(entry->Value(kStartValue).toString(), "4");
  EXPECT_EQ(entry->Value(kCurrentValue).toString(), "5");
  EXPECT_EQ(entry->Text, "Global Value : B");
  EXPECT_EQ(form.Execute(run, "GLOBALVALUE.B"), "");
  entry->Valid = false;
  entry->FailText = "kept";
  // Validation accepts the entry and sets Valid, but leaves FailText as it was. The assign command
  // differs here: it clears the text.
  EXPECT_TRUE(form.ValidateFields(*entry, true));
  EXPECT_TRUE(entry->Valid);
  EXPECT_EQ(entry->FailText, "kept");
}

} // namespace
