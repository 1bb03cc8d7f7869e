// The Dispense page offscreen: new commands, loading and storing, the
// enabling rules, the summary and the stored defaults.

#include "cmdfields.h"
#include "dispense/frmcmd.h"
#include "dispensetestsupport.h"
#include "fields.h"
#include "imagecombo.h"
#include "inihelper.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// The settings section that holds the stored defaults; both the values planted by a test and those
// read back go through it.
const QString kSection = QStringLiteral("Settings_Dispense");

// Each test starts with a freshly installed settings file and a loaded page that has not yet seen
// a command. The document asks the page for each new command's fields, so adding one fills the
// record and also changes what the controls show.
class DispensePage : public ::testing::Test {
protected:
  void SetUp() override {
    ini = aspiratetest::InstallInstrument();
    form = std::make_unique<dispense::frmCmd>();
    form->Load();
  }
  // Finds a control by its object name and type, and returns null when either does not match, so a
  // renamed control makes the tests crash rather than fail an expectation. A base class also
  // matches, which lets enabled() ask for a plain QWidget whatever the control is.
  template <class T> T *control(const QString &name) { return form->Frame()->findChild<T *>(name); }
  QCheckBox *check(const char *name) { return control<QCheckBox>(name); }
  QRadioButton *option(const char *name) { return control<QRadioButton>(name); }
  QLineEdit *edit(const char *name) { return control<QLineEdit>(name); }
  QComboBox *combo(const char *name) { return control<QComboBox>(name); }
  // isEnabled() is also false when a parent widget is disabled, so this reports whether the
  // operator could really use the control.
  bool enabled(const QString &name) { return control<QWidget>(name)->isEnabled(); }
  std::shared_ptr<Fields> add(const QString &key = "DISPENSE.3") { return doc.Add(form.get(), "MAINSEQUENCE.1", key); }
  void setDefault(const char *key, const char *value) { IniHelper().WriteValue(kSection, key, ini, value); }
  // The fallback text makes a key that was not written differ from one written empty.
  QString stored(const char *key) { return IniHelper().ReadValue(kSection, key, ini, "<none>"); }

  QString ini;
  std::unique_ptr<dispense::frmCmd> form;
  CmdFields doc;
};

// These are the values of the bare page, not those of a new command: the blow-out volume is 1 here
// but 5 once a command is added, and no dispense mode is chosen yet.
TEST_F(DispensePage, TheFixedPageBeforeAnyCommand) {
  EXPECT_EQ(form->Title(), "Dispense");
  EXPECT_EQ(form->HelpContextID(), 9002);
  EXPECT_TRUE(option("optPredefinedHeight")->isChecked());
  EXPECT_TRUE(option("optPredefinedOffset")->isChecked());
  for (const char *mode : {"optDispenseAll", "optBlowOut", "optVolume"})
    EXPECT_FALSE(option(mode)->isChecked()) << mode;
  EXPECT_EQ(edit("txtBlowOut")->text(), "1");
  EXPECT_EQ(edit("txtXAxisOffset")->text(), "");
  EXPECT_EQ(combo("cboZAxisOffset")->currentIndex(), -1);
  EXPECT_EQ(combo("cboDispenseHeight")->count(), 4);
  EXPECT_EQ(combo("cboPredefinedOffset")->currentText(), "Back left corner");
}

TEST_F(DispensePage, ANewCommandWithoutStoredDefaults) {
  const auto record = add();
  QStringList fields;
  // Writing key, value, caption and type into one string checks all four together with the order
  // of the fields, and a mismatch shows up in readable form.
  for (const auto &field : *record)
    fields << field->Key + "=" + field->Value.toString() + " (" + field->Caption + ") " + field->Value.typeName();
  EXPECT_EQ(fields, QStringList({
                        "optPredefinedHeight=true (Predefined height) bool",
                        "cboDispenseHeight=1 (Height) int",
                        "optSpecificHeight=false (Specific height) bool",
                        "cboZAxisOffset=Above (Z axis offset) QString",
                        "txtZAxisOffset=0 (Z axis offset (mm)) double",
                        "optDispenseAll=true (Dispense all) bool",
                        "chkPositionOffset=false (Tip offset) bool",
                        "optPredefinedOffset=true (Predefined offset) bool",
                        "cboPredefinedOffset=1 (Position) int",
                        "optSpecificOffset=false (Specific offset) bool",
                        "cboXAxisOffset=Left (X axis offset) QString",
                        "txtXAxisOffset=0 (X axis offset (mm)) double",
                        "cboYAxisOffset=Forward (Y axis offset) QString",
                        "txtYAxisOffset=0 (Y axis offset (mm)) double",
                        "optBlowOut=false (Dispense all with blowout) bool",
                        "txtBlowOut=5 (Blowout volume (ul)) double",
                        "optVolume=false (Dispense a specific volume) bool",
                        "txtVolume=5 (Specific volume (ul)) double",
                        "chkDwellTime=false (Dwell time) bool",
                        "txtDwellTime=1 (Dwell time duration (seconds)) double",
                        "chkTipTouch=false (Tip touch) bool",
                        "cboTipTouch=1 (Tip touch location) int",
                        "VALIDATE:Register1=0 () short",
                        "VALIDATE:Register2=0 () short",
                        "VALIDATE:Register4=0 () short",
                    }));
  // The summary is already set when the command is added, without loading or storing it through
  // the page first.
  EXPECT_EQ(record->Text, "Dispense all");
  // Positions are stored counting from 1, so the item at index 8 is stored as 9, the location that
  // the run treats as the dry touch.
  EXPECT_EQ(combo("cboTipTouch")->count(), 9);
  EXPECT_EQ(combo("cboTipTouch")->itemText(8), "Well bottom (dry)");
}

// The summary is worked out from the record alone, without the page being loaded again. Volume is
// the fallback: optVolume stays false throughout, yet once the other two modes are off the text
// gives the volume, even when it is 0.
TEST_F(DispensePage, Summaries) {
  const auto record = add();
  EXPECT_EQ(dispense::SummaryText(*record, "Dispense"), "Dispense all");
  record->SetValue("optDispenseAll", false);
  record->SetValue("optBlowOut", true);
  EXPECT_EQ(dispense::SummaryText(*record, "Dispense"), "Dispense all with blowout");
  record->SetValue("optBlowOut", false);
  record->SetValue("txtVolume", 12.5);
  EXPECT_EQ(dispense::SummaryText(*record, "Dispense"), "Dispense 12.5ul");
  record->SetValue("txtVolume", 0.0);
  EXPECT_EQ(dispense::SummaryText(*record, "Dispense"), "Dispense 0ul");
}

TEST_F(DispensePage, LoadingAndStoringACommand) {
  const auto record = add();
  record->SetValue("optPredefinedHeight", false);
  record->SetValue("optSpecificHeight", true);
  record->SetValue("cboDispenseHeight", 3);
  // "Back" is not the full text of an item. It must still select "Backward", and storing the page
  // then writes the full word to the record.
  record->SetValue("cboYAxisOffset", "Back");
  record->SetValue("optDispenseAll", false);
  record->SetValue("optVolume", true);
  record->SetValue("txtVolume", 12.5);
  // Loading sets many controls, but that must not count as an edit, so Changed is still false
  // afterwards. The summary text is brought up to date at the same time.
  form->GetFields(doc, "DISPENSE.3");
  EXPECT_FALSE(record->Changed);
  EXPECT_EQ(record->Text, "Dispense 12.5ul");
  EXPECT_EQ(combo("cboDispenseHeight")->currentText(), "Well top") << "the specific height shows the first item";
  EXPECT_EQ(combo("cboYAxisOffset")->currentText(), "Backward");
  EXPECT_TRUE(option("optVolume")->isChecked());
  EXPECT_TRUE(enabled("txtVolume"));
  EXPECT_FALSE(enabled("txtBlowOut"));

  // An edit in a control marks the loaded record as changed at once, before anything is stored.
  // The minus sign is dropped on storing, because the direction is held by the Above/Below list;
  // keeping both could turn the offset round twice.
  edit("txtZAxisOffset")->setText("-2.5");
  EXPECT_TRUE(record->Changed);
  form->SetFields(doc, "DISPENSE.3");
  EXPECT_EQ(record->Value("txtZAxisOffset").toDouble(), 2.5) << "stored as its size";
  // The record held 3, but with a specific height the list shows its first item, and storing
  // writes that position back. The earlier choice is lost.
  EXPECT_EQ(record->Value("cboDispenseHeight").toInt(), 1);
  EXPECT_EQ(record->Value("cboYAxisOffset"), QVariant("Backward"));

  // A new command made while the run list is built keeps what the page shows.
  CmdFields runList;
  bool reset = false;
  // The page still shows DISPENSE.3, so the entry takes 12.5 from the controls and not the default
  // volume of 5. It has the same 25 fields as a command added to the document.
  const auto entry = form->AddToList(nullptr, doc, runList, "DISPENSE.3", reset);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->Value("txtVolume").toDouble(), 12.5);
  EXPECT_EQ(entry->Value("optVolume"), QVariant(true));
  EXPECT_EQ(entry->Count(), 25);
}

// The steps build on one another, each starting from the state the last one left, so their order
// matters.
TEST_F(DispensePage, EnablingRules) {
  add();
  form->GetFields(doc, "DISPENSE.3");
  const QStringList offsetRow = {"cboXAxisOffset", "txtXAxisOffset", "cboYAxisOffset", "txtYAxisOffset"};
  // The box is already clear after loading, and setting it to the same state sends no signal. The
  // disabled controls that follow are thus the work of GetFields, not of this call.
  check("chkPositionOffset")->setChecked(false);
  for (const QString &name : offsetRow + QStringList{"optPredefinedOffset", "optSpecificOffset", "cboPredefinedOffset"})
    EXPECT_FALSE(enabled(name)) << qPrintable(name);
  check("chkPositionOffset")->setChecked(true);
  EXPECT_TRUE(enabled("optPredefinedOffset"));
  EXPECT_TRUE(enabled("optSpecificOffset"));
  EXPECT_TRUE(enabled("cboPredefinedOffset"));
  for (const QString &name : offsetRow)
    EXPECT_FALSE(enabled(name)) << qPrintable(name);
  // Checking one option clears its partner, so the rule has to swap the two groups: the list of
  // predefined positions goes off as the four offset controls come on.
  option("optSpecificOffset")->setChecked(true);
  EXPECT_FALSE(enabled("cboPredefinedOffset"));
  for (const QString &name : offsetRow)
    EXPECT_TRUE(enabled(name)) << qPrintable(name);

  // Each volume box follows its own mode. Going through volume, blow-out and dispense-all shows
  // that a box is also switched off again when its mode is left.
  option("optVolume")->setChecked(true);
  EXPECT_TRUE(enabled("txtVolume"));
  EXPECT_FALSE(enabled("txtBlowOut"));
  option("optBlowOut")->setChecked(true);
  EXPECT_FALSE(enabled("txtVolume"));
  EXPECT_TRUE(enabled("txtBlowOut"));
  option("optDispenseAll")->setChecked(true);
  EXPECT_FALSE(enabled("txtVolume"));
  EXPECT_FALSE(enabled("txtBlowOut"));

  check("chkDwellTime")->setChecked(true);
  EXPECT_TRUE(enabled("txtDwellTime"));
  // As with the tip offset, the box was clear already, so this checks the state set by loading.
  check("chkTipTouch")->setChecked(false);
  EXPECT_FALSE(enabled("cboTipTouch"));
  option("optSpecificHeight")->setChecked(true);
  EXPECT_FALSE(enabled("cboDispenseHeight"));
  EXPECT_TRUE(enabled("txtZAxisOffset"));
}

TEST_F(DispensePage, SavedDefaultsReachTheNextNewCommand) {
  const auto record = add();
  record->SetValue("chkTipTouch", true);
  record->SetValue("cboTipTouch", 9);
  record->SetValue("optDispenseAll", false);
  record->SetValue("optBlowOut", true);
  record->SetValue("txtBlowOut", 10.0);
  record->SetValue("optPredefinedHeight", false);
  record->SetValue("optSpecificHeight", true);
  record->SetValue("cboZAxisOffset", "Below");
  record->SetValue("txtZAxisOffset", 2.0);
  record->SetValue("chkDwellTime", true);
  record->SetValue("txtDwellTime", 2.5);
  // The values come from the record in the document: it was changed directly, and the page has not
  // been loaded from it since.
  form->SaveDefaultValues(doc, "DISPENSE.3");
  // Option buttons are written as "True" or "False" but check boxes as "1" or "0", and numbers
  // without trailing zeros. The setting names differ from the field names, so renaming a field
  // does not carry over to its setting.
  const std::pair<const char *, const char *> written[] = {
      {"PredefinedHeight", "False"},
      {"SpecificHeight", "True"},
      {"ZAxisOffsetDirection", "Below"},
      {"ZAxisOffsetMM", "2"},
      {"DispenseAll", "False"},
      {"DispenseWithBlowOut", "True"},
      {"BlowOutVolume", "10"},
      {"DispenseSpecificVolume", "False"},
      {"DwellTime", "1"},
      {"DwellTimeDuration", "2.5"},
      {"TipTouch", "1"},
      {"TipTouchLocation", "9"},
      {"PositionOffset", "0"},
      {"YAxisOffsetDirection", "Forward"},
  };
  for (const auto &[key, value] : written)
    EXPECT_EQ(stored(key), value) << key;

  // Adding another command reads the settings back, covering the way from record to settings to
  // page and new record. The enabling rules must follow too: blow-out opens its volume box, and
  // the specific height closes the height list.
  const auto next = add("DISPENSE.4");
  EXPECT_TRUE(option("optBlowOut")->isChecked());
  EXPECT_TRUE(enabled("txtBlowOut"));
  EXPECT_EQ(next->Value("txtBlowOut").toDouble(), 10.0);
  EXPECT_EQ(next->Value("optSpecificHeight"), QVariant(true));
  EXPECT_EQ(next->Value("cboZAxisOffset"), QVariant("Below"));
  EXPECT_EQ(combo("cboDispenseHeight")->currentText(), "Well top");
  EXPECT_FALSE(enabled("cboDispenseHeight"));
  EXPECT_EQ(next->Value("chkDwellTime"), QVariant(true));
  EXPECT_EQ(next->Value("txtDwellTime").toDouble(), 2.5);
  EXPECT_EQ(next->Value("chkTipTouch"), QVariant(true));
  EXPECT_EQ(next->Value("cboTipTouch").toInt(), 9);
  EXPECT_EQ(next->Text, "Dispense all with blowout");
}

TEST_F(DispensePage, OddStoredDefaults) {
  // Item texts are matched with their case, so "below" finds nothing. No item was selected before
  // this first command, so "Above" is a real fallback to the first item and not a leftover.
  setDefault("ZAxisOffsetDirection", "below");
  add();
  EXPECT_EQ(combo("cboZAxisOffset")->currentText(), "Above");
  setDefault("ZAxisOffsetDirection", "Left");
  add("DISPENSE.4");
  EXPECT_EQ(combo("cboZAxisOffset")->currentText(), "Above");
  setDefault("ZAxisOffsetDirection", "Below");
  add("DISPENSE.5");
  EXPECT_EQ(combo("cboZAxisOffset")->currentText(), "Below");
  EXPECT_EQ(combo("cboYAxisOffset")->currentText(), "Forward") << "missing";
  EXPECT_EQ(combo("cboXAxisOffset")->currentText(), "Left") << "missing";

  // A position outside the list leaves the list as it was.
  combo("cboDispenseHeight")->setCurrentIndex(2);
  // The list has four items, so 7 is out of range. Unlike an unknown direction word, it does not
  // fall back to the first item: index 2, selected just before, stays and is stored as position 3.
  // What a new command gets then depends on what the page showed last.
  setDefault("DispenseHeight", "7");
  const auto record = add("DISPENSE.6");
  EXPECT_EQ(record->Value("cboDispenseHeight").toInt(), 3);
}

} // namespace
