// The Global Value Assign page offscreen: new assignments, enabling, the
// lists, the calculation builder, and showing and storing without change.
#include "cmdfields.h"
#include "fields.h"
#include "globalvalueassign/frmcmd.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace globalvalueassign;

// Gives each test a fresh page and a document with six global values, a parent command and two
// assignments under it. Tests work the page's controls, then use SetFields to store the page into
// a record and GetFields to show a record on the page.
class AssignPage : public ::testing::Test {
protected:
  void SetUp() override {
    form.Load();
    doc.Add(nullptr, QString(), "MAINSEQUENCE.1");
    // The order matters: NUM comes first and so becomes the default of a new assignment, and FLAG
    // is picked by its index 1 in a later test.
    for (const auto &[name, type, caption] :
         {std::tuple{"NUM", "Numeric", "Number"}, std::tuple{"FLAG", "Boolean", "Flag"},
          std::tuple{"A", "Numeric", "A"}, std::tuple{"B", "Numeric", "B"}, std::tuple{"FACTOR", "Numeric", "Factor"},
          std::tuple{"OFFSET", "Numeric", "Offset"}}) {
      const auto global = doc.Add(nullptr, "MAINSEQUENCE.1", QString("GLOBALVALUE.") + name);
      global->Add(QString(name), "txtName");
      global->Add(QString(caption), "txtCaption");
      global->Add(QString(type), "cboValueType");
      // Each name gets a bar on both sides, so neighbours are parted by two:
      // "|GLOBALVALUE.NUM||GLOBALVALUE.FLAG|" and so on.
      doc.GlobalValueList += QString("|GLOBALVALUE.") + name + "|";
    }
    parent = doc.Add(nullptr, "MAINSEQUENCE.1", "ASPIRATE.4");
    parent->Text = "Aspirate 50";
    // The order of these fields fixes their places, counted from 1: Volume 1, Plate 2, Count 3.
    // Tests compare those numbers with txtFieldIndex, so a field put in front would shift them.
    parent->Add(50.0, "txtVolume")->Caption = "Volume";
    parent->Add(QString("P1"), "txtPlate")->Caption = "Plate";
    parent->Add(3.0, "HIDDEN:Count")->Caption = "Count";
    first = doc.Add(&form, parent->Key, "GLOBALVALUEASSIGN.5");
    form.GetFields(doc, first->Key); // the page is bound to the document
    // Added only after the page was bound through the first assignment; the tests expect its
    // defaults to come from this document's global values. The first one stays as a second record
    // to switch to.
    record = doc.Add(&form, parent->Key, "GLOBALVALUEASSIGN.6");
    form.GetFields(doc, record->Key);
  }
  // findChild gives null when the name or the type does not match, and the tests use the result
  // unchecked, so a renamed control ends in a crash and not in a failed expectation.
  template <class T> T *control(const QString &name) { return form.Frame()->findChild<T *>(name); }
  QComboBox *combo(const char *name) { return control<QComboBox>(name); }
  QLineEdit *edit(const char *name) { return control<QLineEdit>(name); }
  QCheckBox *check(const char *name) { return control<QCheckBox>(name); }
  QRadioButton *option(const char *name) { return control<QRadioButton>(name); }
  // Needs both signs, disabled and painted in the button colour. A control that is disabled but
  // still has the normal background is neither Greyed nor Open.
  static bool Greyed(QWidget *w) {
    return !w->isEnabled() && w->palette().color(QPalette::Base) == QApplication::palette().color(QPalette::Button);
  }
  static bool Open(QWidget *w) {
    return w->isEnabled() && w->palette().color(QPalette::Base) == QApplication::palette().color(QPalette::Base);
  }

  // Declared before the document and so destroyed after it, since the document was handed the
  // form's address in SetUp.
  frmCmd form;
  CmdFields doc;
  std::shared_ptr<Fields> parent, first, record;
};

TEST_F(AssignPage, ANewAssignmentTakesTheFirstGlobalValue) {
  EXPECT_EQ(record->Count(), 21);
  EXPECT_EQ(record->Value("cboGlobalValue").toString(), "NUM");
  EXPECT_EQ(record->Value("txtCaption").toString(), "Number");
  EXPECT_EQ(record->Value("chkLinkToField"), QVariant(true));
  EXPECT_EQ(record->Value("chkUpdateField"), QVariant(true));
  EXPECT_EQ(record->Value("chkUpdateGlobalValueBefore"), QVariant(false));
  EXPECT_EQ(record->Value("chkUpdateGlobalValueAfter"), QVariant(false));
  EXPECT_EQ(record->Value("optAlways"), QVariant(true));
  EXPECT_EQ(record->Value("optValueCurrent"), QVariant(true));
  EXPECT_EQ(record->Value("HIDDEN:PreAssign"), QVariant(true));
  // This is the label attached to the field, not its value: txtCaption holds "Number" but is
  // labelled "Conditional assignment".
  EXPECT_EQ(record->Item("txtCaption")->Caption, "Conditional assignment");
  EXPECT_EQ(record->Item("optIf")->Caption, "Conditional assignment");
  for (const char *key : {"cboIfWhen", "cboIfOperand", "cboIfValue"})
    EXPECT_EQ(record->Item(key)->Caption, "Only when");
  EXPECT_EQ(record->Item("txtParent")->Caption, "Parent");
  EXPECT_EQ(record->Item("txtFieldIndex")->Caption, "FieldIndex");
  // The line is built from the global value's caption, "Number", and not from its name, NUM.
  EXPECT_EQ(record->Text, "Assign Global Value : Number");
  EXPECT_EQ(control<QGroupBox>("fraField_1")->title(), "Association for : Aspirate 50");
  EXPECT_EQ(form.HelpContextID(), 8014);
}

TEST_F(AssignPage, EnablingFollowsTheChoices) {
  // A new assignment uses the current value, so the inputs for a fixed or calculated one start
  // grey. The casts give the braced list one common element type.
  for (QWidget *w :
       {static_cast<QWidget *>(edit("txtValueFixed")), static_cast<QWidget *>(edit("txtValueCalculate")),
        static_cast<QWidget *>(combo("cboValueOperand")), static_cast<QWidget *>(combo("cboValueParameter"))})
    EXPECT_TRUE(Greyed(w)) << w->objectName().toStdString();
  EXPECT_FALSE(control<QPushButton>("cmdButton_0")->isEnabled());
  option("optValueFixed")->click();
  EXPECT_TRUE(Open(edit("txtValueFixed")));
  EXPECT_TRUE(Greyed(edit("txtValueCalculate")));
  // Choosing another source must close the inputs of the one before as well as open its own.
  option("optValueCalculate")->click();
  EXPECT_TRUE(Open(edit("txtValueCalculate")));
  EXPECT_TRUE(Open(combo("cboValueParameter")));
  EXPECT_TRUE(control<QPushButton>("cmdButton_0")->isEnabled());

  // Clearing the link also unticks chkUpdateField, which is ticked in a new assignment. Ticking
  // the link again only enables it, so going there and back loses that tick.
  check("chkLinkToField")->click();
  EXPECT_TRUE(Greyed(combo("cboField")));
  EXPECT_FALSE(check("chkUpdateField")->isEnabled());
  EXPECT_FALSE(check("chkUpdateField")->isChecked());
  check("chkLinkToField")->click();
  EXPECT_TRUE(Open(combo("cboField")));
  EXPECT_TRUE(check("chkUpdateField")->isEnabled());
  EXPECT_FALSE(check("chkUpdateField")->isChecked()) << "ticking again leaves it clear";

  // optAlways is the default, so the condition boxes stay grey until optIf is chosen.
  EXPECT_TRUE(Greyed(combo("cboIfWhen")));
  option("optIf")->click();
  for (const char *name : {"cboIfWhen", "cboIfOperand", "cboIfValue"})
    EXPECT_TRUE(Open(combo(name))) << name;
  for (const char *name : {"chkUpdateGlobalValueBefore", "chkUpdateGlobalValueAfter"})
    EXPECT_TRUE(check(name)->isEnabled()) << name;
}

TEST_F(AssignPage, ABooleanGlobalValueHasACheckBoxForItsFixedValue) {
  combo("cboGlobalValue")->setCurrentIndex(1); // FLAG
  // isHidden() tells whether the control itself was hidden; isVisible() would also be false merely
  // because the page is not on screen.
  EXPECT_FALSE(check("chkValueFixed")->isHidden());
  EXPECT_TRUE(edit("txtValueFixed")->isHidden());
  option("optValueFixed")->click();
  check("chkValueFixed")->click();
  // The tick is stored as the text "True" in txtValueFixed, the same field that the line edit
  // serves for other types.
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value("txtValueFixed").toString(), "True");
  EXPECT_EQ(record->Value("cboGlobalValue").toString(), "FLAG");

  // The type is compared with regard to case: "boolean" is not "Boolean", so showing the record
  // again brings back the line edit.
  doc.Item("GLOBALVALUE.FLAG")->SetValue("cboValueType", "boolean");
  form.GetFields(doc, record->Key);
  EXPECT_TRUE(check("chkValueFixed")->isHidden());
  EXPECT_FALSE(edit("txtValueFixed")->isHidden());
}

TEST_F(AssignPage, TheFieldListOffersTheParentsFieldsOfTheValuesType) {
  QComboBox *fields = combo("cboField");
  // The list is filled when it opens, so it has to be opened and closed before its entries can be
  // counted.
  fields->showPopup();
  fields->hidePopup();
  // NUM is numeric, which rules out the text field Plate. Count is numeric and has a caption, but
  // its key begins with HIDDEN: and it is not offered either.
  ASSERT_EQ(fields->count(), 1);
  EXPECT_EQ(fields->itemText(0), "Volume");
  // The item carries the field's place in the parent, counted from 1, and storing copies it to
  // txtFieldIndex.
  EXPECT_EQ(fields->itemData(0), QVariant(1));
  fields->setCurrentIndex(0);
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value("cboField").toString(), "Volume");
  EXPECT_EQ(record->Value("txtFieldIndex"), QVariant::fromValue<qint32>(1));
}

// Fields are offered by their captions, two that share one each with its
// own place; a field without a caption (a validation register) is not. The
// list is made afresh when it opens, but opening it is no edit and closing
// it with Escape leaves the choice as it was.
TEST_F(AssignPage, TheFieldListKeepsTheChoiceUntilAnotherIsPicked) {
  // Becomes the parent's fourth field. Its caption equals that of the first, so only the place can
  // tell the two apart.
  parent->Add(5.0, "txtPostAirGap")->Caption = "Volume";
  parent->Add(QVariant::fromValue<qint16>(0), "VALIDATE:Register1");
  record->SetValue("cboField", "Volume");
  record->SetValue("txtFieldIndex", QVariant::fromValue<qint32>(4));
  form.GetFields(doc, record->Key);
  // Cleared after the record is shown, so that a flag set later can only come from opening or
  // closing the list.
  record->Changed = false;
  QComboBox *fields = combo("cboField");
  // Reads the list anew at each call, as pairs of caption and place.
  const auto entries = [fields] {
    QList<std::pair<QString, int>> listed;
    for (int i = 0; i < fields->count(); ++i)
      listed.append({fields->itemText(i), fields->itemData(i).toInt()});
    return listed;
  };

  fields->showPopup();
  EXPECT_EQ(entries(), (QList<std::pair<QString, int>>{{"Volume", 1}, {"Volume", 4}}));
  // Index 1 is the second "Volume", the one at place 4. Matching by caption alone would have
  // chosen index 0.
  EXPECT_EQ(fields->currentIndex(), 1);
  QTest::keyClick(fields->view(), Qt::Key_Escape);
  fields->hidePopup();
  EXPECT_EQ(fields->currentData().toInt(), 4);
  EXPECT_FALSE(record->Changed);
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value("cboField").toString(), "Volume");
  EXPECT_EQ(record->Value("txtFieldIndex").toInt(), 4);

  // Another value type offers other fields; the choice stays all the same.
  combo("cboGlobalValue")->setCurrentText("FLAG");
  // Picking FLAG may itself count as an edit, so the flag is cleared again before the list is
  // opened.
  record->Changed = false;
  fields->showPopup();
  fields->hidePopup();
  // None of the parent's fields is Boolean, so the list holds nothing but the stored choice, kept
  // so that it is not lost.
  EXPECT_EQ(entries(), (QList<std::pair<QString, int>>{{"Volume", 4}}));
  EXPECT_EQ(fields->currentData().toInt(), 4);
  EXPECT_FALSE(record->Changed);
}

TEST_F(AssignPage, TheCalculationBuilder) {
  option("optValueCalculate")->click();
  QLineEdit *calc = edit("txtValueCalculate");
  // The sign and the name go in at the caret with a blank around each, and the caret ends behind
  // them. For the first row " * FACTOR " is 10 characters put in at 0, giving 10; for the second "
  // + OFFSET " is also 10, put in at 6, giving 16.
  const struct {
    int caret;
    const char *operand;
    const char *parameter;
    const char *text;
    int caretAfter;
  } rows[] = {{0, "* (multiply)", "FACTOR", " * FACTOR VOLUME", 10}, {6, "+ (add)", "OFFSET", "VOLUME + OFFSET ", 16}};
  for (const auto &row : rows) {
    calc->setText("VOLUME");
    // Must follow setText, which moves the caret to the end.
    calc->setCursorPosition(row.caret);
    combo("cboValueOperand")->setCurrentText(row.operand);
    combo("cboValueParameter")->setCurrentText(row.parameter);
    control<QPushButton>("cmdButton_0")->click();
    EXPECT_EQ(calc->text(), row.text);
    EXPECT_EQ(calc->cursorPosition(), row.caretAfter);
  }
  calc->clear();
  // Typing turns letters into capitals but adds no blanks; those come only when the page is
  // stored.
  QTest::keyClicks(calc, "a1+b");
  EXPECT_EQ(calc->text(), "A1+B");
  // A and B are global values of this document, so the formula is recognised and spaced out, in
  // the control as well as in the record.
  calc->setText("A+5*B");
  form.SetFields(doc, record->Key);
  EXPECT_EQ(calc->text(), "A + 5 * B");
  EXPECT_EQ(record->Value("txtValueCalculate").toString(), "A + 5 * B");
  // A name the document does not hold (yet) is kept as typed.
  calc->setText("A+LATER*2");
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value("txtValueCalculate").toString(), "A+LATER*2");
}

TEST_F(AssignPage, ShowingAndStoringKeepWhatTheAssignmentSays) {
  // The names set here belong to no global value in the document, and the operand is not one of
  // the builder's usual texts. Showing and storing must still bring them back unchanged and not
  // swap in an entry from the lists.
  record->SetValue("cboGlobalValue", "GONE");
  record->SetValue("optAlways", false);
  record->SetValue("optIf", true);
  record->SetValue("cboIfWhen", "DELETED");
  record->SetValue("cboIfOperand", ">= (from elsewhere)");
  record->SetValue("cboIfValue", "12");
  // One character more than the record's line shows: it takes the first 40 and adds "...". The
  // comment also takes the place of the global value's caption in that line.
  record->SetValue("txtComments", QString(41, u'c'));
  // Tried with both values because showing a record may neither set its flag nor clear it.
  for (bool changed : {false, true}) {
    record->Changed = changed;
    // Showing the other assignment first makes the page really switch, so that the record's values
    // are loaded into controls that held something else.
    form.GetFields(doc, first->Key);
    form.GetFields(doc, record->Key);
    EXPECT_EQ(record->Changed, changed);
  }
  EXPECT_EQ(combo("cboGlobalValue")->currentText(), "GONE");
  EXPECT_EQ(combo("cboIfValue")->currentIndex(), 0);
  EXPECT_EQ(combo("cboIfValue")->currentText(), "12");
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value("cboGlobalValue").toString(), "GONE");
  EXPECT_EQ(record->Value("cboIfWhen").toString(), "DELETED");
  EXPECT_EQ(record->Value("cboIfOperand").toString(), ">= (from elsewhere)");
  EXPECT_EQ(record->Value("cboIfValue").toString(), "12");
  EXPECT_EQ(record->Value("optIf"), QVariant(true));
  EXPECT_EQ(record->Text, "Assign Global Value : " + QString(40, u'c') + "...");
  // An empty name takes the first entry, as for a new assignment.
  record->SetValue("cboGlobalValue", "");
  // Only an empty name is replaced on showing; the unknown name "GONE" was kept above.
  form.GetFields(doc, record->Key);
  EXPECT_EQ(combo("cboGlobalValue")->currentText(), "NUM");
}

} // namespace
