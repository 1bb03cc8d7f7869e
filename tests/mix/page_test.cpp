// The Mix page offscreen: new commands, loading and storing, the enabling
// rules and the stored defaults.

#include "cmdfields.h"
#include "fields.h"
#include "formlanguage.h"
#include "imagecombo.h"
#include "inihelper.h"
#include "mix/frmcmd.h"
#include "mixtestsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// The defaults are read from and written to this section of the installed instrument file.
const QString kSection = QStringLiteral("Settings_Mix");

class MixPage : public ::testing::Test {
protected:
  void SetUp() override {
    ini = mixtest::InstallInstrument();
    form = std::make_unique<mix::frmCmd>();
    form->Load();
  }
  template <class T> T *control(const QString &name) { return form->Frame()->findChild<T *>(name); }
  QLineEdit *edit(const char *name) { return control<QLineEdit>(name); }
  // Goes through the form, so the new record is filled from the stored defaults at the moment of
  // the call. Its key must differ from those already in the document when a test adds a second
  // command.
  std::shared_ptr<Fields> add(const QString &key = "MIX.3") { return doc.Add(form.get(), "MAINSEQUENCE.1", key); }
  // The fallback text makes a key that was never written fail the comparison visibly.
  QString stored(const char *key) { return IniHelper().ReadValue(kSection, key, ini, "<none>"); }

  QString ini;
  std::unique_ptr<mix::frmCmd> form;
  CmdFields doc;
};

TEST_F(MixPage, ANewCommandWithoutStoredDefaults) {
  const auto record = add();
  QStringList fields;
  // The type name is compared as well, because a value of the right size but another type would
  // otherwise pass unnoticed.
  for (const auto &field : *record)
    fields << field->Key + "=" + field->Value.toString() + " (" + field->Caption + ") " + field->Value.typeName();
  EXPECT_EQ(fields, QStringList({
                        "txtMixCycles=1 (Cycles) double",
                        "txtMixVolume=5 (Mix Volume (uL)) double",
                        "chkBlowOut=false (Blow Out) bool",
                        "cboAspirateHeight=1 (Aspirate Height) int",
                        "cboDispenseHeight=1 (Dispense Height) int",
                        "txtBlowOut=5 (Blow Out Volume (uL)) double",
                        "chkTipTouch=false (Tip touch) bool",
                        "cboTipTouch=1 (Tip touch location) int",
                        "VALIDATE:Register1=0 () short",
                        "VALIDATE:Register2=0 () short",
                        "VALIDATE:Register4=0 () short",
                    }));
  EXPECT_EQ(record->Text, "Mix 1 cycles");
  EXPECT_EQ(control<ImageCombo>("cboTipTouch")->count(), 8);
  // Combo items count from 0 but the stored fields count from 1, so item 3 is the choice stored as
  // 4.
  EXPECT_EQ(control<ImageCombo>("cboDispenseHeight")->itemText(3), "Dispense height");
  EXPECT_EQ(form->HelpContextID(), 9004);
}

TEST_F(MixPage, SetFieldsCleansNumbersAndTheSummaryFollowsBlowOut) {
  const auto record = add();
  form->GetFields(doc, "MIX.3");
  struct Case {
    const char *cycles, *volume;
    double storedCycles, storedVolume;
    const char *shown;
  };
  // 2.5 becomes 3, while -2.5 becomes 2: it is rounded up to -2 first and loses its sign after
  // that. Taking the sign off first would give 3. Text that is no number counts as 0.
  for (const Case &c : {Case{"2.5", "-7", 3, 7, "3"}, Case{"2.4", "5", 2, 5, "2"}, Case{"-2.5", "5", 2, 5, "2"},
                        Case{"x", "5", 0, 5, "0"}}) {
    edit("txtMixCycles")->setText(c.cycles);
    edit("txtMixVolume")->setText(c.volume);
    form->SetFields(doc, "MIX.3");
    EXPECT_EQ(record->Value("txtMixCycles").toDouble(), c.storedCycles) << c.cycles;
    // SetFields also writes the cleaned number back to the page, so what is shown and what is
    // stored agree.
    EXPECT_EQ(edit("txtMixCycles")->text(), c.shown) << c.cycles;
    EXPECT_EQ(record->Value("txtMixVolume").toDouble(), c.storedVolume) << c.volume;
  }
  // The last case left the cycles at 0, so they are set again before the summary is checked.
  edit("txtMixCycles")->setText("1");
  control<QCheckBox>("chkBlowOut")->setChecked(true);
  form->SetFields(doc, "MIX.3");
  EXPECT_EQ(record->Text, "Mix 1 cycles with blowout");
  EXPECT_EQ(record->Value("VALIDATE:Register1").toInt(), 0);
}

// The blow-out volume and its labels follow the blow-out box, and the location list follows the
// tip touch box. Both rules must take effect on loading, with no click. Stored 6 and 3 select the
// sixth and third items.
TEST_F(MixPage, GetFieldsShowsTheCommandWithTheEnablingItNeeds) {
  const auto record = add();
  record->SetValue("chkBlowOut", false);
  record->SetValue("chkTipTouch", true);
  record->SetValue("cboTipTouch", 6);
  record->SetValue("cboDispenseHeight", 3);
  form->GetFields(doc, "MIX.3");
  EXPECT_FALSE(edit("txtBlowOut")->isEnabled());
  for (int label : {6, 7})
    EXPECT_FALSE(control<QLabel>(ControlArrayName("lblField", label))->isEnabled()) << label;
  EXPECT_TRUE(control<ImageCombo>("cboTipTouch")->isEnabled());
  EXPECT_EQ(control<ImageCombo>("cboTipTouch")->currentText(), "Back right corner");
  EXPECT_EQ(control<ImageCombo>("cboDispenseHeight")->currentText(), "Aspirate height");
  // Filling the controls must not count as an edit by the user.
  EXPECT_FALSE(record->Changed);
}

TEST_F(MixPage, StoredDefaultsGoBothWays) {
  const auto record = add();
  record->SetValue("chkBlowOut", true);
  record->SetValue("cboTipTouch", 8);
  record->SetValue("txtMixVolume", 12.5);
  // The command was never loaded into the page, so the saved values come from the record and not
  // from the controls.
  form->SaveDefaultValues(doc, "MIX.3");
  // Booleans are stored as 1 and 0, and the keys are not the field names: cboTipTouch goes to
  // TipTouchLocation.
  EXPECT_EQ(stored("BlowOut"), "1");
  EXPECT_EQ(stored("TipTouchLocation"), "8");
  EXPECT_EQ(stored("MixVolume"), "12.5");
  EXPECT_EQ(stored("TipTouch"), "0");

  // A command added after the save starts with the new defaults, and its summary is built from
  // them too.
  const auto next = add("MIX.4");
  EXPECT_EQ(next->Value("cboTipTouch").toInt(), 8);
  EXPECT_EQ(next->Value("txtMixVolume").toDouble(), 12.5);
  EXPECT_EQ(next->Text, "Mix 1 cycles with blowout");

  // An index outside the list leaves the list at its first item.
  IniHelper().WriteValue(kSection, "AspirateHeight", ini, "7");
  EXPECT_EQ(add("MIX.5")->Value("cboAspirateHeight").toInt(), 1);
}

} // namespace
