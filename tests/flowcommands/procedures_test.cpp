// The Procedure Library, procedures and their names, and the Call Procedure
// form.
#include "branchto/branchto.h"
#include "branchto/frmcmd.h"
#include "flowfixture.h"
#include "subroutine/frmcmd.h"
#include "subroutine/subroutine.h"
#include "subroutinesection/frmcmd.h"
#include "testsupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// Drives the forms of a procedure section, a procedure and a procedure call against documents held
// in memory. Adding an entry with a form gives it that form's starting fields and text; adding it
// with nullptr leaves the test to fill it by hand. GetFields then carries a stored entry to the
// widgets and SetFields carries the widgets back, so the tests load the form first, show an entry,
// edit the widgets and store. The shared pointer kept from Add shows what was written.
TEST(ProcedureLibrary, HasNoFieldsAndAddsNothing) {
  subroutinesection::frmCmd form;
  form.Load();
  CmdFields document;
  const auto section = document.Add(&form, QString(), "SUBROUTINESECTION.2");
  EXPECT_EQ(section->Count(), 0);
  EXPECT_EQ(section->Text, "Procedure Library");
  Field field;
  field.Key = "lblField_0";
  form.SetField(field, "changed");
  EXPECT_FALSE(field.Value.isValid()) << "SetField changes nothing";
  // Cleared first, so that the true seen afterwards can only have been set by ValidateFields.
  section->Valid = false;
  EXPECT_TRUE(form.ValidateFields(*section, false));
  EXPECT_TRUE(section->Valid);
  CmdFields run;
  bool reset = false;
  // The document does hold the section under this key, and still the result is null and the run
  // document stays empty.
  EXPECT_EQ(form.AddToList(nullptr, document, run, "SUBROUTINESECTION.2", reset), nullptr);
  EXPECT_EQ(run.Count(), 0);
  EXPECT_EQ(form.HelpContextID(), 8006);
}

TEST(Procedure, NewProceduresGetUniqueNames) {
  subroutine::frmCmd form;
  form.Load();
  CmdFields document;
  QStringList texts;
  // The suffix counts clashing names and has nothing to do with the key: SUBROUTINE.4 is the
  // second procedure and so gets "(2)".
  for (int i = 3; i <= 5; ++i)
    texts.append(document.Add(&form, "SUBROUTINESECTION.2", QString("SUBROUTINE.%1").arg(i))->Text);
  EXPECT_EQ(texts, QStringList({"Procedure Untitled", "Procedure Untitled (2)", "Procedure Untitled (3)"}));
  EXPECT_EQ(document.Item("SUBROUTINE.4")->Value("txtName"), QVariant("Untitled (2)"));
  EXPECT_EQ(document.Item("SUBROUTINE.4")->Item("txtName")->Caption, "Title");
}

TEST(Procedure, NameRule) {
  CmdFields document;
  // Made without a form, so that each entry holds just the name given here and no default one.
  const auto add = [&](const QString &key, const QString &name) {
    document.Add(nullptr, "SUBROUTINESECTION.2", key)->Add(name, "txtName");
  };
  add("SUBROUTINE.3", "Pump");
  add("SUBROUTINE.4", "Pump (2)");
  add("SUBROUTINE.5.9", "Wash"); // imported from an external file
  add("SUBROUTINESECTION.2.1", "Mix");
  struct Case {
    QString name, ownKey, expected;
  };
  // "Pump" for key 6 meets "Pump" and "Pump (2)" and becomes "Pump (3)"; for key 3 it is the
  // entry's own name and stays. Letter case counts, so "pump" is free. "Wash" clashes although its
  // key has a third part, while "Mix" does not: its key starts with SUBROUTINESECTION, so matching
  // on "SUBROUTINE" without the dot would wrongly take it in.
  const QList<Case> cases = {
      {"Pump", "SUBROUTINE.6", "Pump (3)"}, {"Pump", "SUBROUTINE.3", "Pump"}, {"pump", "SUBROUTINE.6", "pump"},
      {"Wash", "SUBROUTINE.6", "Wash (2)"}, {"Mix", "SUBROUTINE.6", "Mix"},   {"New", "SUBROUTINE.6", "New"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(subroutine::UniqueName(document, c.name, c.ownKey), c.expected) << c.name.toStdString();
}

TEST(Procedure, SetRenamesUndoShowsTheStoredNameAndShowingMarksNothing) {
  subroutine::frmCmd form;
  form.Load();
  CmdFields document;
  const auto first = document.Add(&form, "SUBROUTINESECTION.2", "SUBROUTINE.3");
  const auto second = document.Add(&form, "SUBROUTINESECTION.2", "SUBROUTINE.4");
  auto *name = form.Window()->findChild<QLineEdit *>("txtName");
  // Filling the name box from the document must not count as an edit, although the setText below
  // does mark the entry.
  form.GetFields(document, "SUBROUTINE.4");
  EXPECT_FALSE(second->Changed);
  name->setText("Untitled");
  EXPECT_TRUE(second->Changed);
  // "Untitled" belongs to SUBROUTINE.3. The entry's own stored "Untitled (2)" is no clash, so the
  // result is "(2)" again and not "(3)".
  form.SetFields(document, "SUBROUTINE.4");
  EXPECT_EQ(second->Value("txtName"), QVariant("Untitled (2)")) << "the name of another procedure";
  name->setText("");
  form.SetFields(document, "SUBROUTINE.4");
  EXPECT_EQ(second->Text, "Procedure Untitled (2)") << "an empty name becomes the default, made unique";
  name->setText("Scratch");
  form.GetFields(document, "SUBROUTINE.4");
  EXPECT_EQ(name->text(), "Untitled (2)");
  // Edits mark the entry being shown; the other procedure keeps its flag.
  EXPECT_FALSE(first->Changed);
}

// ---- Call Procedure ----------------------------------------------------------

TEST(CallProcedure, TargetsAreCutIntoTheirParts) {
  CmdFields document;
  document.Add(nullptr, "SUBROUTINESECTION.2", "SUBROUTINE.5")->Text = "Procedure Pump";
  struct Case {
    QString value, parent, procedure, text;
  };
  // A full target is cut at its slashes into parent key, procedure key and the text after "TEXT.",
  // with no need for the entry to exist: the external one is not in this document. A bare "Pump"
  // is looked up instead and found through the entry's text "Procedure Pump", which supplies both
  // keys. With no match the keys stay empty and the text is kept.
  const QList<Case> cases = {
      {"/SUBROUTINESECTION.2/SUBROUTINE.5/TEXT.Procedure Pump", "SUBROUTINESECTION.2", "SUBROUTINE.5",
       "Procedure Pump"},
      {"/EXTERNALSUBROUTINE.7/SUBROUTINE.3.8/TEXT.Procedure Wash", "EXTERNALSUBROUTINE.7", "SUBROUTINE.3.8",
       "Procedure Wash"},
      {"Pump", "SUBROUTINESECTION.2", "SUBROUTINE.5", "Pump"},
      {"Nothing", "", "", "Nothing"},
      {"///TEXT.None selected", "", "", "None selected"},
  };
  for (const Case &c : cases) {
    const branchto::Target target = branchto::ParseTarget(c.value, &document);
    EXPECT_EQ(target.ParentKey, c.parent) << c.value.toStdString();
    EXPECT_EQ(target.ProcedureKey, c.procedure) << c.value.toStdString();
    EXPECT_EQ(target.Text, c.text) << c.value.toStdString();
  }
}

class CallFormTest : public ::testing::Test {
protected:
  // The procedure is added without a form, so its text and name are both set by hand. The call
  // comes from the loaded form and starts with its defaults.
  void SetUp() override {
    form.Load();
    document.Add(nullptr, QString(), "SUBROUTINESECTION.2");
    auto pump = document.Add(nullptr, "SUBROUTINESECTION.2", "SUBROUTINE.5");
    pump->Text = "Procedure Pump";
    pump->Add(QString("Pump"), "txtName");
    call = document.Add(&form, "MAINSEQUENCE.1", "BRANCHTO.6");
  }
  // Gives null when no child has both this name and this widget type. Most callers use the result
  // unchecked, so the two have to match the form.
  template <class T> T *Control(const char *name) { return form.Window()->findChild<T *>(name); }

  branchto::frmCmd form;
  CmdFields document;
  std::shared_ptr<Fields> call;
};

TEST_F(CallFormTest, NewCallChoosesNothing) {
  EXPECT_EQ(flowtest::FieldKeys(*call),
            QStringList({"chkThisFile", "chkDifferentFile", "txtFilename", "txtPath", "cboList"}));
  EXPECT_EQ(call->Value("cboList"), QVariant("None selected"));
  EXPECT_EQ(call->Value("chkThisFile"), QVariant(true));
  EXPECT_EQ(call->Text, "Call Procedure None selected");
  EXPECT_EQ(call->Item("txtPath")->Caption, "Path");
  form.GetFields(document, "BRANCHTO.6");
  // Without a target there is no group to show, yet the procedure box still shows the stored text.
  EXPECT_EQ(Control<QComboBox>("cboGroup")->count(), 0);
  EXPECT_EQ(Control<QComboBox>("cboList")->currentText(), "None selected");
  EXPECT_TRUE(Control<QComboBox>("cboList")->isEnabled());
  EXPECT_FALSE(call->Changed);
  // The editor's check of the shown call: nothing is chosen.
  EXPECT_FALSE(form.ValidateFields(*call, true));
  EXPECT_EQ(call->FailText, "No procedure is chosen for the call.\r\n");
}

TEST_F(CallFormTest, ChoosingALocalProcedureStoresItsTarget) {
  form.GetFields(document, "BRANCHTO.6");
  // The handlers are called directly, in the order a user would cause them: open the groups, pick
  // one, then open the procedures, which are listed for the picked group.
  form.GroupDropDown();
  auto *group = Control<QComboBox>("cboGroup");
  group->setCurrentIndex(group->findText("Local procedures"));
  form.GroupClick();
  form.ListDropDown();
  auto *list = Control<QComboBox>("cboList");
  ASSERT_EQ(list->count(), 2);
  list->setCurrentIndex(1);
  form.SetFields(document, "BRANCHTO.6");
  EXPECT_EQ(call->Value("cboList"), QVariant("/SUBROUTINESECTION.2/SUBROUTINE.5/TEXT.Procedure Pump"));
  // The text is "Call Procedure " followed by the target's own text, "Procedure Pump", hence the
  // doubled word.
  EXPECT_EQ(call->Text, "Call Procedure Procedure Pump");
  EXPECT_TRUE(call->Changed);
  EXPECT_TRUE(form.ValidateFields(*call, false));
}

TEST_F(CallFormTest, BareNameIsUpgradedWhenShownAndAMissingOneIsInvalid) {
  call->SetValue("cboList", "Pump");
  form.GetFields(document, "BRANCHTO.6");
  // Showing the call writes the full target back to the document. Its text part stays the bare
  // "Pump", unlike a target picked from the list.
  EXPECT_EQ(call->Value("cboList"), QVariant("/SUBROUTINESECTION.2/SUBROUTINE.5/TEXT.Pump"));
  EXPECT_EQ(Control<QComboBox>("cboGroup")->currentText(), "Local procedures");

  call->SetValue("cboList", "Gone");
  form.GetFields(document, "BRANCHTO.6");
  // The group shown for "Pump" has to be cleared again, or the missing procedure would seem to be
  // a local one.
  EXPECT_EQ(Control<QComboBox>("cboGroup")->count(), 0);
  EXPECT_EQ(Control<QComboBox>("cboList")->currentText(), "Gone");
  EXPECT_FALSE(form.ValidateFields(*call, false));
  EXPECT_EQ(call->FailText, "The procedure \"Gone\" cannot be found.\r\n");
}

// Where the procedure is found is one choice of two, told as option buttons;
// the call keeps its two Boolean fields, also as stored when neither was
// chosen.
TEST_F(CallFormTest, TheFileChoiceIsAPairOfOptionsThatKeepsItsBooleanFields) {
  auto *thisFile = Control<QRadioButton>("chkThisFile");
  auto *differentFile = Control<QRadioButton>("chkDifferentFile");
  ASSERT_TRUE(thisFile && differentFile);
  ASSERT_TRUE(thisFile->group() && thisFile->group() == differentFile->group());
  EXPECT_TRUE(thisFile->group()->exclusive());
  form.GetFields(document, "BRANCHTO.6");
  differentFile->click();
  EXPECT_FALSE(thisFile->isChecked());
  differentFile->click(); // a chosen option stays chosen
  EXPECT_TRUE(differentFile->isChecked());
  form.SetFields(document, "BRANCHTO.6");
  EXPECT_EQ(call->Value("chkThisFile"), QVariant(false));
  EXPECT_EQ(call->Value("chkDifferentFile"), QVariant(true));

  // Clicking cannot reach this state. An exclusive button group ignores the unchecking of its
  // chosen button, and "different file" is still chosen here, so GetFields has to do more than
  // uncheck both.
  call->SetValue("chkThisFile", false);
  call->SetValue("chkDifferentFile", false);
  call->Changed = false;
  form.GetFields(document, "BRANCHTO.6");
  EXPECT_FALSE(thisFile->isChecked());
  EXPECT_FALSE(differentFile->isChecked());
  form.SetFields(document, "BRANCHTO.6");
  for (const char *key : {"chkThisFile", "chkDifferentFile"}) {
    EXPECT_EQ(call->Value(key), QVariant(false)) << key;
    // A variant holding the number 0 compares equal to false, so the type is checked separately.
    EXPECT_EQ(call->Value(key).typeId(), QMetaType::Bool) << key;
  }
}

TEST_F(CallFormTest, ModeBoxesAndLabelsSwitchTogether) {
  form.GetFields(document, "BRANCHTO.6");
  // No button was clicked, so the handler itself has to move the choice and switch the boxes.
  form.DifferentFileClick();
  EXPECT_TRUE(Control<QRadioButton>("chkDifferentFile")->isChecked());
  EXPECT_FALSE(Control<QRadioButton>("chkThisFile")->isChecked());
  EXPECT_TRUE(Control<QLineEdit>("txtFilename")->isEnabled());
  EXPECT_FALSE(Control<QComboBox>("cboGroup")->isEnabled());
  Control<QLineEdit>("txtFilename")->setText("library.obs");
  form.DifferentFileClick(); // a ticked box stays ticked
  EXPECT_TRUE(Control<QRadioButton>("chkDifferentFile")->isChecked());
  form.SetFields(document, "BRANCHTO.6");
  EXPECT_EQ(call->Text, "Call Procedure library.obs/None selected");
  form.ThisFileClick();
  EXPECT_TRUE(Control<QRadioButton>("chkThisFile")->isChecked());
  // Only the box is emptied. Nothing is stored after this, so the document still holds
  // "library.obs" for the next showing.
  EXPECT_EQ(Control<QLineEdit>("txtFilename")->text(), "");

  // Showing the stored call again undoes what was not stored.
  call->Changed = false;
  form.GetFields(document, "BRANCHTO.6");
  EXPECT_TRUE(Control<QRadioButton>("chkDifferentFile")->isChecked());
  EXPECT_EQ(Control<QLineEdit>("txtFilename")->text(), "library.obs");
  EXPECT_FALSE(call->Changed);
}

// A new call's fields are made without the page: reading a file (another
// file's check, a run list) makes them while the page shows a call, which
// stays shown as it is, its choice of file included.
TEST_F(CallFormTest, ANewCallsFieldsLeaveTheShownCallAsItIs) {
  call->SetValue("chkThisFile", false);
  call->SetValue("chkDifferentFile", true);
  call->SetValue("txtFilename", "library.obs");
  // With the other file chosen the bare name stays as it is, even though the document has a local
  // "Pump"; the last check here relies on that.
  call->SetValue("cboList", "Pump");
  form.GetFields(document, "BRANCHTO.6");
  ASSERT_TRUE(Control<QRadioButton>("chkDifferentFile")->isChecked());

  // The defaults choose this file, the opposite of what the page shows, so building them through
  // the widgets would flip the buttons and empty the file name.
  const Fields &defaults = form.KeptDefaults();
  EXPECT_EQ(flowtest::FieldKeys(defaults),
            QStringList({"chkThisFile", "chkDifferentFile", "txtFilename", "txtPath", "cboList"}));
  EXPECT_EQ(defaults.Value("chkThisFile"), QVariant(true));
  EXPECT_EQ(defaults.Value("chkDifferentFile"), QVariant(false));
  EXPECT_EQ(defaults.Value("cboList"), QVariant("None selected"));
  EXPECT_EQ(defaults.Text, "Call Procedure None selected");

  EXPECT_TRUE(Control<QRadioButton>("chkDifferentFile")->isChecked());
  EXPECT_FALSE(Control<QRadioButton>("chkThisFile")->isChecked());
  EXPECT_EQ(Control<QLineEdit>("txtFilename")->text(), "library.obs");
  EXPECT_EQ(Control<QComboBox>("cboList")->currentText(), "Pump");
  // Storing the page afterwards shows that the defaults did not leak into the call by way of the
  // widgets.
  form.SetFields(document, "BRANCHTO.6");
  EXPECT_EQ(call->Value("chkDifferentFile"), QVariant(true));
  EXPECT_EQ(call->Value("txtFilename"), QVariant("library.obs"));
  EXPECT_EQ(call->Value("cboList"), QVariant("Pump"));
}

} // namespace
