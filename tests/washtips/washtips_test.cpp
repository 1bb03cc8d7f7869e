/*
 * Runs the Wash Tips command page, its checks and its run-time refusals against a settings file on
 * disk. A new command goes through the form into a document, GetFields shows its record on the
 * page, SetFields writes the page back, and ValidateFields judges the record against the
 * configuration. The tests share that file: they edit its text to change the instrument, then look
 * at what the form reads from it. The validation fixture builds on the form fixture with commands
 * that pass until a test changes one of their fields. The last tests leave the page and walk a run
 * through an instrument model, check where the head may wash, and load the command as a component.
 */
#include "cmdfields.h"
#include "componentfactory.h"
#include "currentrecords.h"
#include "fields.h"
#include "icmd.h"
#include "imagecombo.h"
#include "inihelper.h"
#include "instrumentmodel.h"
#include "modelwalk.h"
#include "recordreaders.h"
#include "testsupport.h"
#include "washtips/frmcmd.h"
#include "washtips/washtips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

const QString kDoc = "MAINSEQUENCE.1";

QString IniPath() { return testsupport::DataDir() + "/Pellion.ini"; }

// The fixture instrument: a wash station listed before a reservoir, stage 1,
// two heads, two tips, a plate and two reservoir troughs, three pumps.
void WriteFixture(const QString &extra = QString()) {
  // Extra text lands at the end of the copied file, so it has to open with its own section header.
  // Without one, its keys would belong to whichever section ends the fixture.
  testsupport::CopyFixture("washtips/Pellion.ini");
  if (!extra.isEmpty())
    testsupport::WriteFile(IniPath(), testsupport::ReadFile(IniPath()) + extra.toLatin1());
}

// Replaces each occurrence in the whole file, with case respected. A text that is not found
// changes nothing and raises no error, so a test would then run on the unedited fixture: keep the
// search texts in step with it. Reading and writing both as Latin-1 leaves the other bytes as they
// were.
void ReplaceInIni(const QString &from, const QString &to) {
  QString text = QString::fromLatin1(testsupport::ReadFile(IniPath()));
  text.replace(from, to);
  testsupport::WriteFile(IniPath(), text.toLatin1());
}

// The width is part of what the tests check: a qint16 and a qint32 give variants of different type
// ids even for the same number, and a bare int literal would hide which one is meant.
QVariant Short(int value) { return QVariant::fromValue(qint16(value)); }
QVariant Long(int value) { return QVariant::fromValue(qint32(value)); }

// Each test gets its own instance, and so a new form and an empty document. Tests that edit the
// settings file later do not load the form again, so they also rely on the form reading the
// configuration when a command is made or validated.
class WashTipsForm : public ::testing::Test {
protected:
  // The settings file has to be in place before the form loads.
  void SetUp() override {
    WriteFixture();
    Load();
  }
  void Load() {
    form = std::make_unique<washtips::frmCmd>();
    form->Load();
  }
  // The form fills the record with its defaults while adding it to the document. A test that needs
  // a second command in the same document passes another key.
  std::shared_ptr<Fields> NewCommand(const QString &key = "WASHTIPS.1") { return doc.Add(form.get(), kDoc, key); }
  // Looks a widget up by object name and type together. Either one wrong gives a null pointer, and
  // the callers dereference the result at once, so a renamed or retyped control shows up as a
  // crash here.
  template <class T> T *control(const char *name) { return form->Frame()->findChild<T *>(name); }
  // The byte array from toLatin1() lives until the end of the full expression, which is long
  // enough for the lookup; the pointer must not be kept beyond it.
  QLabel *label(int index) { return control<QLabel>(QString("lblField_%1").arg(index).toLatin1().constData()); }
  QStringList items(const char *combo) {
    QStringList list;
    for (int i = 0; i < control<QComboBox>(combo)->count(); ++i)
      list << control<QComboBox>(combo)->itemText(i);
    return list;
  }

  // Members are destroyed in reverse order, so the document with its records goes before the form
  // that filled them.
  std::unique_ptr<washtips::frmCmd> form;
  CmdFields doc;
};

// The table is in the record's own field order, and both order and type are compared. The height
// is a Long and the speed a Short, while the cycle count and volumes are doubles.
TEST_F(WashTipsForm, ANewCommandOnEmptySettingsTakesTheFirstEntriesAndTheBuiltInDefaults) {
  const auto record = NewCommand();
  const std::vector<std::pair<const char *, QVariant>> expected = {
      {"txtCycles", 1.0},
      {"chkPreAirGap", false},
      {"txtPreAirGap", 1.0},
      {"txtVolume", 1.0},
      {"cboAspirateLocation", "Wash Station"},
      {"cboVesselType", "Deep Trough"},
      {"optPredefinedHeight", true},
      {"cboAspirateHeight", Long(1)},
      {"optSpecificHeight", false},
      {"txtZAxisOffset", 0.0},
      {"txtFillCycles", 1.0},
      {"hsbSpeed", Short(1)},
      {"cboDispenseLocation", "Into wash chimneys"},
      {"chkBlowOut", false},
      {"txtBlowOut", 1.0},
      {"chkTipTouch", false},
      {"VALIDATE:Register1", Short(0)},
      {"VALIDATE:Register2", Short(0)},
      {"VALIDATE:Register7", Short(0)},
  };
  // Stops the test here when the count differs, since the loop below asks for as many items as the
  // table has rows.
  ASSERT_EQ(record->Count(), int(expected.size()));
  for (int i = 0; i < int(expected.size()); ++i) {
    // Items count from 1, the table from 0.
    const auto field = record->Item(i + 1);
    EXPECT_EQ(field->Key, expected[i].first);
    EXPECT_EQ(field->Value, expected[i].second) << expected[i].first;
    // QVariant compares numbers across types, so a Short 1 equals a Long 1; without the type id a
    // changed storage type would pass unnoticed.
    EXPECT_EQ(field->Value.typeId(), expected[i].second.typeId()) << expected[i].first;
  }
  EXPECT_EQ(record->Item("txtCycles")->Caption, "Wash Cycles");
  EXPECT_EQ(record->Item("txtVolume")->Caption, "Wash Volume (uL)");
  EXPECT_EQ(record->Item("txtBlowOut")->Caption, "Blow Out Wash Volume (uL)");
  EXPECT_EQ(record->Item("cboAspirateHeight")->Caption, "Aspirate Predefined Height");
  EXPECT_EQ(record->Item("VALIDATE:Register1")->Caption, "");
  EXPECT_EQ(record->Text, "Wash Tips 1 Wash Cycles");
  EXPECT_EQ(items("cboAspirateLocation"), QStringList({"Wash Station", "Reservoir"}));
  EXPECT_EQ(items("cboVesselType"), QStringList({"Deep Trough", "Trough B"})) << "reservoirs only, sorted";
  EXPECT_EQ(form->HelpContextID(), 9007);

  // The record must be shown on the page first: SetFields copies the whole page back, not just the
  // two controls edited here.
  form->GetFields(doc, "WASHTIPS.1");
  control<QLineEdit>("txtCycles")->setText("3");
  control<QCheckBox>("chkBlowOut")->setChecked(true);
  form->SetFields(doc, "WASHTIPS.1");
  EXPECT_EQ(record->Text, "Wash Tips 3 Wash Cycles Blow Out");
  EXPECT_EQ(record->Value("hsbSpeed").typeId(), QMetaType::Int) << "a Long once written from the page";
}

// Both lists react to the location's index change, so the test moves the index and reads the page
// without writing the record back.
TEST_F(WashTipsForm, TheLocationDecidesTheDispenseListAndWhichReservoirControlsAreOn) {
  NewCommand();
  form->GetFields(doc, "WASHTIPS.1");
  auto *location = control<QComboBox>("cboAspirateLocation");
  auto *dispense = control<QComboBox>("cboDispenseLocation");
  const auto reservoirControls = [&] {
    return std::vector<bool>{control<QComboBox>("cboVesselType")->isEnabled(),
                             control<QRadioButton>("optPredefinedHeight")->isEnabled(),
                             control<QRadioButton>("optSpecificHeight")->isEnabled(),
                             control<ImageCombo>("cboAspirateHeight")->isEnabled(),
                             control<QLineEdit>("txtZAxisOffset")->isEnabled(),
                             control<QLineEdit>("txtFillCycles")->isEnabled(),
                             control<QSlider>("hsbSpeed")->isEnabled()};
  };
  EXPECT_EQ(reservoirControls(), std::vector<bool>(7, false));

  location->setCurrentIndex(1);
  EXPECT_EQ(dispense->currentText(), "Between wash chimneys");
  EXPECT_FALSE(dispense->isEnabled());
  EXPECT_EQ(reservoirControls(), (std::vector<bool>{true, true, true, true, false, true, true}))
      << "the height list with the predefined height only";
  // A click emits clicked as a user's press does, whereas setChecked would emit toggled alone;
  // either kind of handler is therefore reached.
  control<QRadioButton>("optSpecificHeight")->click();
  EXPECT_FALSE(control<QRadioButton>("optPredefinedHeight")->isChecked());
  EXPECT_EQ(reservoirControls(), (std::vector<bool>{true, true, true, false, true, true, true}))
      << "the Z offset with the specific height only";

  // Going back to the station has to undo all of it, including the Z offset that the specific
  // height switched on.
  location->setCurrentIndex(0);
  EXPECT_EQ(dispense->currentText(), "Into wash chimneys");
  EXPECT_TRUE(dispense->isEnabled());
  EXPECT_EQ(reservoirControls(), std::vector<bool>(7, false));
}

// The edit turns the fourth configured position into a second one with the role RESERVOIR, which
// lands at index 2 of the list. Its vessel controls come on as for the first reservoir, but the
// dispense text differs, so the role alone does not decide that text.
TEST_F(WashTipsForm, ALaterLocationWashesIntoTheChimneysWithoutAChoice) {
  ReplaceInIni("Item4=STAGE2,\"Stage 2\"", "Item4=RESERVOIR,\"Reservoir 2\"");
  NewCommand();
  form->GetFields(doc, "WASHTIPS.1");
  control<QComboBox>("cboAspirateLocation")->setCurrentIndex(2);
  EXPECT_EQ(control<QComboBox>("cboDispenseLocation")->currentText(), "Into wash chimneys");
  EXPECT_FALSE(control<QComboBox>("cboDispenseLocation")->isEnabled());
  EXPECT_TRUE(control<QComboBox>("cboVesselType")->isEnabled());
}

TEST_F(WashTipsForm, WithoutWashPositionsNothingIsListedAndTheCommandCannotPass) {
  ReplaceInIni("Item1=TIPWASH", "Item1=PARK");
  ReplaceInIni("Item2=RESERVOIR", "Item2=PARK2");
  const auto record = NewCommand();
  EXPECT_EQ(record->Value("cboAspirateLocation"), "");
  form->GetFields(doc, "WASHTIPS.1");
  EXPECT_FALSE(control<QComboBox>("cboVesselType")->isEnabled());
  EXPECT_FALSE(control<QSlider>("hsbSpeed")->isEnabled());
  // Head, tip and a volume within range are filled in so that the missing position is the one
  // failure left. Auto-correct is on and still does not let it through.
  record->SetValue("VALIDATE:Register1", Short(1));
  record->SetValue("VALIDATE:Register2", Short(1));
  record->SetValue("txtVolume", 50.0);
  EXPECT_FALSE(form->ValidateFields(*record, true));
  EXPECT_EQ(record->FailText, "The position \"\" is not in the instrument configuration\r\n");
}

// The order of the two steps shows at -2.5: rounding half up first gives -2, and dropping the sign
// gives 2. Dropping the sign first would give 2.5 and then 3. Text that is no number counts as 0.
TEST_F(WashTipsForm, TheCycleCountIsRoundedHalfUpWithoutItsSign) {
  const auto record = NewCommand();
  form->GetFields(doc, "WASHTIPS.1");
  // Spelling out std::pair for the first element fixes the list's type; the other braces then
  // convert to it.
  for (const auto &[typed, stored] : {std::pair{"2.5", 3}, {"2.4", 2}, {"-4", 4}, {"x", 0}, {"-2.5", 2}}) {
    control<QLineEdit>("txtCycles")->setText(typed);
    form->SetFields(doc, "WASHTIPS.1");
    // The rounded number is put back into the edit as well, so the page and the record agree after
    // SetFields.
    EXPECT_EQ(control<QLineEdit>("txtCycles")->text(), QString::number(stored)) << typed;
    EXPECT_EQ(record->Value("txtCycles"), QVariant(double(stored))) << typed;
  }
}

TEST_F(WashTipsForm, TheSpeedLabelFollowsTheSlider) {
  NewCommand();
  form->GetFields(doc, "WASHTIPS.1");
  EXPECT_EQ(label(14)->text(), "10%");
  const char *texts[] = {"10%", "25%", "50%", "75%", "100%"};
  // Counts down because the slider already stands at 1: setting the value it has emits no
  // valueChanged, so a loop starting at 1 would not exercise the handler on its first step.
  for (int step = 5; step >= 1; --step) {
    control<QSlider>("hsbSpeed")->setValue(step);
    EXPECT_EQ(label(14)->text(), texts[step - 1]);
  }
}

TEST_F(WashTipsForm, SavedDefaultsAreWrittenAsTextsAndShownByTheNextNewCommand) {
  const auto record = NewCommand();
  form->GetFields(doc, "WASHTIPS.1");
  control<QLineEdit>("txtCycles")->setText("4");
  control<QCheckBox>("chkPreAirGap")->setChecked(true);
  control<QLineEdit>("txtPreAirGap")->setText("7.5");
  control<QLineEdit>("txtVolume")->setText("80");
  control<QComboBox>("cboAspirateLocation")->setCurrentIndex(1);
  control<QComboBox>("cboVesselType")->setCurrentIndex(1);
  // The list index is zero-based and the stored height one-based, so index 2 is saved as 3 below.
  control<ImageCombo>("cboAspirateHeight")->setCurrentIndex(2);
  control<QLineEdit>("txtZAxisOffset")->setText("12");
  control<QLineEdit>("txtFillCycles")->setText("2");
  control<QSlider>("hsbSpeed")->setValue(4);
  control<QCheckBox>("chkBlowOut")->setChecked(true);
  control<QLineEdit>("txtBlowOut")->setText("20");
  control<QCheckBox>("chkTipTouch")->setChecked(true);
  form->SetFields(doc, "WASHTIPS.1");
  form->SaveDefaultValues(doc, "WASHTIPS.1");

  const IniHelper ini;
  const QStringList keys = ini.SectionKeys("Settings_WashTips", IniPath());
  EXPECT_EQ(keys, QStringList({"Cycles", "PreAirGap", "PreAirGapVolume", "Volume", "AspirateLocation", "VesselType",
                               "AspiratePredefinedHeight", "AspiratePredefinedHeightValue", "AspirateSpecificHeight",
                               "AspirateZOffset", "FillPumpCycleCount", "FillPumpSpeed", "BlowOut", "BlowOutVolume",
                               "TipTouch"}));
  // The texts differ by control: check boxes save 1 or 0, option buttons True or False. The
  // dispense location has no key of its own.
  const QStringList values = {"4",     "1",  "7.5", "80", "Reservoir", "Trough B", "True", "3",
                              "False", "12", "2",   "4",  "1",         "20",       "1"};
  // The "?" default tells a key that is missing from one that holds an empty text.
  for (int i = 0; i < keys.size(); ++i)
    EXPECT_EQ(ini.ReadValue("Settings_WashTips", keys[i], IniPath(), "?"), values.value(i)) << keys[i].toStdString();

  const auto fresh = NewCommand("WASHTIPS.2");
  // Compares the fields that are saved, plus the dispense location. The speed is the exception in
  // type: the page wrote a Long into the first record, while a new command starts from a Short.
  for (const auto &field : *record)
    if (!field->Key.startsWith("VALIDATE"))
      EXPECT_EQ(fresh->Value(field->Key), field->Key == "hsbSpeed" ? Short(4) : field->Value)
          << field->Key.toStdString();
  EXPECT_EQ(fresh->Value("cboDispenseLocation"), "Between wash chimneys") << "follows the location";

  // A saved vessel that is no longer listed gives way to the first entry. The two height options
  // are flipped together, as they exclude each other.
  ReplaceInIni("VesselType=Trough B", "VesselType=Gone Trough");
  ReplaceInIni("AspiratePredefinedHeight=True", "AspiratePredefinedHeight=False");
  ReplaceInIni("AspirateSpecificHeight=False", "AspirateSpecificHeight=True");
  const auto third = NewCommand("WASHTIPS.3");
  EXPECT_EQ(third->Value("cboVesselType"), "Deep Trough");
  EXPECT_EQ(third->Value("optPredefinedHeight"), false);
  EXPECT_EQ(third->Value("optSpecificHeight"), true);
}

TEST_F(WashTipsForm, ShowingACommandNeverChangesIt) {
  // The saved defaults differ from the values set on the record below, so a default leaking in
  // while the page is filled would show.
  WriteFixture("[Settings_WashTips]\r\nCycles=9\r\nBlowOut=1\r\nAspirateLocation=Reservoir\r\nFillPumpSpeed=5\r\n");
  const auto record = NewCommand();
  record->SetValue("txtCycles", 2.0);
  record->SetValue("chkBlowOut", false);
  record->SetValue("cboAspirateLocation", "Wash Station");
  // Choosing the Wash Station by hand puts "Into wash chimneys" in the list. Storing the other
  // text proves that showing a record does not let the location's handler overwrite it.
  record->SetValue("cboDispenseLocation", "Between wash chimneys");
  record->SetValue("optPredefinedHeight", false);
  record->SetValue("optSpecificHeight", true);
  record->SetValue("hsbSpeed", Long(2));
  CmdFields before;
  // The record is shared with the document and would change along with it, so its values are
  // copied into a separate set of fields before the page is shown.
  const auto copy = before.AddFields(nullptr, QString(), "COPY");
  for (const auto &field : *record)
    copy->Add(field->Value, field->Key);

  form->GetFields(doc, "WASHTIPS.1");
  EXPECT_FALSE(record->Changed);
  for (const auto &field : *record)
    EXPECT_EQ(field->Value, copy->Value(field->Key)) << field->Key.toStdString();
  EXPECT_EQ(record->Text, "Wash Tips 2 Wash Cycles");
  EXPECT_EQ(control<QComboBox>("cboDispenseLocation")->currentText(), "Between wash chimneys");
  EXPECT_TRUE(control<QRadioButton>("optSpecificHeight")->isChecked());
  EXPECT_EQ(label(14)->text(), "25%");

  // No SetFields follows: changing the text of a shown field is enough to mark the record.
  control<QLineEdit>("txtVolume")->setText("9");
  EXPECT_TRUE(record->Changed) << "an edit marks it";
}

TEST_F(WashTipsForm, SetFieldPutsTheValueIntoEachKindOfControl) {
  const auto record = NewCommand();
  form->GetFields(doc, "WASHTIPS.1");
  // Also checks that the record keeps the value exactly as given, even where the control has to
  // show something else, as with the lower-case location and the unknown trough. The calls build
  // on each other: the Z offset comes on later because the reservoir was chosen before.
  const auto set = [&](const char *key, const QVariant &value) {
    form->SetField(*record->Item(key), value);
    EXPECT_EQ(record->Value(key), value) << key;
  };
  set("chkTipTouch", true);
  EXPECT_TRUE(control<QCheckBox>("chkTipTouch")->isChecked());
  set("txtVolume", 42.5);
  EXPECT_EQ(control<QLineEdit>("txtVolume")->text(), "42.5");
  set("cboAspirateLocation", "reservoir");
  EXPECT_EQ(control<QComboBox>("cboAspirateLocation")->currentIndex(), 1);
  EXPECT_TRUE(control<QComboBox>("cboVesselType")->isEnabled()) << "the location's handler ran";
  set("cboVesselType", "No such trough");
  // The list cannot show the unknown text and stands at its first entry, while the record still
  // holds "No such trough".
  EXPECT_EQ(control<QComboBox>("cboVesselType")->currentIndex(), 0);
  set("cboAspirateHeight", Long(3));
  EXPECT_EQ(control<ImageCombo>("cboAspirateHeight")->currentText(), "Dispense height");
  set("optSpecificHeight", true);
  EXPECT_FALSE(control<QRadioButton>("optPredefinedHeight")->isChecked());
  EXPECT_TRUE(control<QLineEdit>("txtZAxisOffset")->isEnabled());
  set("hsbSpeed", Long(3));
  EXPECT_EQ(label(14)->text(), "50%");
  EXPECT_TRUE(record->Changed);
}

// A command of the page, with a head and tip collected before it.
class WashTipsValidation : public WashTipsForm {
protected:
  // Starts from a command that passes: the default volume of 1 would lie below the 10 uL minimum,
  // and registers at 0 mean no head and no tip. The changes come last so that they can override
  // this base, and a key that SetValue does not accept fails the test.
  std::shared_ptr<Fields> Command(std::initializer_list<std::pair<const char *, QVariant>> changes) {
    const auto record = NewCommand(QString("WASHTIPS.%1").arg(++count));
    record->SetValue("VALIDATE:Register1", Short(1));
    record->SetValue("VALIDATE:Register2", Short(1));
    record->SetValue("txtVolume", 50.0);
    for (const auto &[key, value] : changes)
      EXPECT_TRUE(record->SetValue(key, value)) << key;
    return record;
  }
  int count = 0;
};

TEST_F(WashTipsValidation, MessagesInTheirOrder) {
  const QString noHead =
      "No pipette head installed prior to tip wash either via Collect Pipetting Head or Main Sequence commands.\r\n";
  const QString noTip = "No tips collected prior to tip wash either via Tip Collect or Main Sequence commands.\r\n";
  const QVariant reservoir = "Reservoir";
  struct Case {
    const char *name;
    std::initializer_list<std::pair<const char *, QVariant>> changes;
    QString failText;
  };
  // Case has to stay a plain aggregate: the arrays behind the initializer lists then live as long
  // as the table, whereas a constructor taking the list would leave it pointing at arrays already
  // gone. With head and tip both missing, 500 uL draws no range message, yet the cycle count is
  // still judged without a head.
  const Case cases[] = {
      {"passes", {}, ""},
      {"no head, no tip",
       {{"VALIDATE:Register1", Short(0)},
        {"VALIDATE:Register2", Short(0)},
        {"txtVolume", 500.0},
        {"chkBlowOut", true},
        {"txtBlowOut", 500.0},
        {"cboVesselType", "96 Well Plate"}},
       noHead + noTip},
      {"no head, cycles 0",
       {{"VALIDATE:Register1", Short(0)}, {"txtCycles", 0.0}},
       noHead + "Wash Cycles too low (1 - 10)\r\n"},
      {"cycles 11", {{"txtCycles", 11.0}}, "Wash Cycles too high (1 - 10)\r\n"},
      {"volume above the tip", {{"txtVolume", 150.0}}, "Wash Volume (uL) too high (10 - 100)\r\n"},
      {"pre-air gap below the head",
       {{"chkPreAirGap", true}, {"txtPreAirGap", 5.0}},
       "Pre-Air Gap Volume (uL) too low (10 - 100)\r\n"},
      {"pre-air gap off", {{"txtPreAirGap", 5.0}}, ""},
      {"384 head narrows the range",
       {{"VALIDATE:Register1", Short(2)}, {"txtVolume", 60.0}},
       "Wash Volume (uL) too high (1 - 50)\r\n"},
      {"plate not for stage 1",
       {{"cboAspirateLocation", reservoir}, {"cboVesselType", "96 Well Plate"}},
       "96 Well Plate cannot be used at Stage 1\r\n"},
      {"no labware of that name",
       {{"cboAspirateLocation", reservoir}, {"cboVesselType", "Gone"}},
       " cannot be used at Stage 1\r\n"},
      {"offset below zero",
       {{"cboAspirateLocation", reservoir},
        {"cboVesselType", "Trough B"},
        {"optPredefinedHeight", false},
        {"optSpecificHeight", true},
        {"txtZAxisOffset", -1.0}},
       "Z axis offset value cannot be less than zero\r\n"},
      {"offset above depth and tip",
       {{"cboAspirateLocation", reservoir},
        {"cboVesselType", "Trough B"},
        {"optPredefinedHeight", false},
        {"optSpecificHeight", true},
        {"txtZAxisOffset", 41.0}},
       "Z axis offset value cannot be greater than the well depth (30mm)\r\n"
       "Z axis offset value cannot be greater than the length of the selected tip (40mm)\r\n"},
      {"offset within",
       {{"cboAspirateLocation", reservoir},
        {"optPredefinedHeight", false},
        {"optSpecificHeight", true},
        {"txtZAxisOffset", 30.0}},
       ""},
      {"well bottom below the tip",
       {{"cboAspirateLocation", reservoir}, {"cboVesselType", "Deep Trough"}},
       "Well bottom is deeper than the tip length\r\n"},
      {"well bottom equal to the tip",
       {{"cboAspirateLocation", reservoir}, {"cboVesselType", "Deep Trough"}, {"VALIDATE:Register2", Short(2)}},
       ""},
      {"aspirate height",
       {{"cboAspirateLocation", reservoir}, {"cboVesselType", "deep trough"}, {"cboAspirateHeight", Long(2)}},
       "Aspirate depth is deeper than the tip length\r\n"},
      {"dispense height",
       {{"cboAspirateLocation", reservoir}, {"cboVesselType", "Deep Trough"}, {"cboAspirateHeight", Long(3)}},
       "Dispense depth is deeper than the tip length\r\n"},
      {"height outside the list",
       {{"cboAspirateLocation", reservoir}, {"cboVesselType", "Deep Trough"}, {"cboAspirateHeight", Long(4)}},
       ""},
      {"384 head on 96-only labware",
       {{"VALIDATE:Register1", Short(2)}, {"cboAspirateLocation", reservoir}, {"cboVesselType", "Trough B"}},
       "Trough B cannot be used with 384 Channel Head\r\n"},
      {"wash station never checks labware",
       {{"cboVesselType", "96 Well Plate"},
        {"optSpecificHeight", true},
        {"txtZAxisOffset", -1.0},
        {"VALIDATE:Register1", Short(2)}},
       ""},
      {"location no longer configured",
       {{"cboAspirateLocation", "Old Station"}},
       "The position \"Old Station\" is not in the instrument configuration\r\n"},
  };
  for (const Case &c : cases) {
    // Auto-correct must make no difference to any of these cases. Limits themselves pass: an
    // offset of 30 is accepted at a depth of 30 mm, while 41 exceeds both the 30 mm well and the
    // 40 mm tip and gets two messages.
    for (const bool autoCorrect : {false, true}) {
      const auto record = Command(c.changes);
      // Starts from the opposite of the expected result, so the check passes only if
      // ValidateFields sets the flag itself.
      record->Valid = !c.failText.isEmpty();
      const QVariant volume = record->Value("txtVolume");
      EXPECT_EQ(form->ValidateFields(*record, autoCorrect), c.failText.isEmpty()) << c.name;
      EXPECT_EQ(record->FailText, c.failText) << c.name;
      EXPECT_EQ(record->Valid, c.failText.isEmpty()) << c.name << " auto-correct " << autoCorrect;
      EXPECT_EQ(record->Value("txtVolume"), volume) << "never corrected: " << c.name;
    }
  }
}

// The result is false and the message appears in both modes; auto-correct decides just whether the
// record counts as valid afterwards. The 60 uL would be a permitted wash volume (10 - 100) but
// exceeds the blow-out's own maximum of 50.
TEST_F(WashTipsValidation, TheBlowOutVolumeIsAlwaysCorrectedAndOnlyThatMayBeAccepted) {
  const QString message = "Blow Out Wash Volume (uL) too high (10 - 50) auto corrected to maximum\r\n";
  for (const bool autoCorrect : {false, true}) {
    const auto record = Command({{"chkBlowOut", true}, {"txtBlowOut", 60.0}});
    EXPECT_FALSE(form->ValidateFields(*record, autoCorrect));
    EXPECT_EQ(record->FailText, message);
    EXPECT_EQ(record->Value("txtBlowOut"), QVariant(50.0f));
    EXPECT_EQ(record->Valid, autoCorrect);
  }
  // Another failure beside the correction keeps the command invalid.
  const auto both = Command({{"chkBlowOut", true}, {"txtBlowOut", 60.0}, {"txtVolume", 150.0}});
  EXPECT_FALSE(form->ValidateFields(*both, true));
  // The wash volume's message comes before the blow-out's, although the blow-out is the one
  // corrected.
  EXPECT_EQ(both->FailText, "Wash Volume (uL) too high (10 - 100)\r\n" + message);
  EXPECT_FALSE(both->Valid);
  // Within range nothing is corrected.
  const auto within = Command({{"chkBlowOut", true}, {"txtBlowOut", 50.0}});
  EXPECT_TRUE(form->ValidateFields(*within, false));
  EXPECT_EQ(within->Value("txtBlowOut"), QVariant(50.0));
}

// The setting is written after the form has loaded, so the limit is read at validation. The limit
// itself is allowed: 20 passes and 21 does not.
TEST_F(WashTipsValidation, TheCycleLimitComesFromTheSettings) {
  WriteFixture("[Settings_WashTips]\r\nMaxCycles=20\r\n");
  const auto twenty = Command({{"txtCycles", 20.0}});
  EXPECT_TRUE(form->ValidateFields(*twenty, false)) << twenty->FailText.toStdString();
  const auto more = Command({{"txtCycles", 21.0}});
  EXPECT_FALSE(form->ValidateFields(*more, false));
  EXPECT_EQ(more->FailText, "Wash Cycles too high (1 - 20)\r\n");
}

TEST_F(WashTipsValidation, EveryPumpTheWashDrivesMustBeConfigured) {
  // Both commands are made while all pumps are still configured, so what fails below is the
  // validation and not their creation.
  const auto station = Command({});
  const auto reservoir = Command({{"cboAspirateLocation", "Reservoir"}, {"cboVesselType", "Trough B"}});
  ReplaceInIni("WASHFILL", "SPARE");
  EXPECT_FALSE(form->ValidateFields(*station, true));
  EXPECT_EQ(station->FailText, "No pump with the role \"WASHFILL\" is configured.\r\n");
  EXPECT_FALSE(station->Valid);
  // A wash from the reservoir does not need the WASHFILL pump; it needs EMPTY and NCFILL, which
  // are taken away next and reported in that order.
  EXPECT_TRUE(form->ValidateFields(*reservoir, false)) << reservoir->FailText.toStdString();

  ReplaceInIni("NCFILL", "SPARE");
  ReplaceInIni("EMPTY", "SPARE");
  EXPECT_FALSE(form->ValidateFields(*reservoir, false));
  EXPECT_EQ(reservoir->FailText, "No pump with the role \"EMPTY\" is configured.\r\n"
                                 "No pump with the role \"NCFILL\" is configured.\r\n");
}

TEST_F(WashTipsValidation, ChecksTheConfigurationEvenWhenNoCommandWasShown) {
  const auto record = Command({{"cboAspirateLocation", "Reservoir"}, {"cboVesselType", "96 Well Plate"}});
  // A second form that has neither created nor shown a command, so nothing the fixture's form has
  // gathered can help it.
  washtips::frmCmd fresh;
  fresh.Load();
  EXPECT_FALSE(fresh.ValidateFields(*record, false));
  EXPECT_EQ(record->FailText, "96 Well Plate cannot be used at Stage 1\r\n");
  // A configuration edited since: the list is read again.
  ReplaceInIni("\"Reservoir\",RESERVOIR", "\"Tank\",RESERVOIR");
  // Validates with the same form again. The edit changes the caption and leaves the role, and the
  // record's text is matched against the caption.
  EXPECT_FALSE(fresh.ValidateFields(*record, false));
  EXPECT_EQ(record->FailText, "The position \"Reservoir\" is not in the instrument configuration\r\n");
}

// A wash whose reservoir well lies beyond the stage's travel sends a line
// the instrument refuses (validation's walk finds it before any motion),
// naming the axis, its target and the limit. By hand: the tips draw from the
// trough at stage 1 (X 5000), its A1 well the trough's 14 mm off the
// library's reference A1 (the fixture names none, so 0) at 0.01 mm a step:
// X 6400. With stage 1 at X 29500 that is 30900, past the far limit of
// 30500 (400 steps, 4 mm), while stage 1 itself lies within it.
TEST_F(WashTipsValidation, AReservoirWellBeyondTheTravelIsALineTheInstrumentRefuses) {
  const auto refusedLine = [this]() -> std::optional<QString> {
    // The settings may have been edited since the last call, so the cache is dropped before the
    // records are loaded; otherwise the walk could run on the old stage position.
    IniHelper::ClearCache();
    CurrentRecords records;
    LoadCurrentRecords(records);
    CmdFields runList;
    const auto entry = runList.AddFields(nullptr, QString(), QStringLiteral("WASHTIPS.1.1"));
    // Copies the fields into a run list of its own, leaving the command in the fixture's document
    // untouched.
    entry->AddCopies(*Command({{"cboAspirateLocation", "Reservoir"}, {"cboVesselType", "Trough B"}}));
    entry->Selected = true;
    InstrumentModel model(records);
    // The head stands at the reservoir's place (X 3000, Y 4000) as the wash begins.
    QString reply;
    model.Accept(QStringLiteral("MOVE X 3000"), reply);
    model.Accept(QStringLiteral("MOVE Y 4000"), reply);
    const auto refusal = testsupport::WalkEntry(*form, runList, entry->Key, model, records);
    return refusal ? std::optional<QString>(refusal->Line + u' ' + refusal->Reason) : std::nullopt;
  };
  // The unedited deck goes through first, so the refusal that follows comes from the moved stage
  // alone.
  EXPECT_EQ(refusedLine(), std::nullopt);
  ReplaceInIni("STAGE1,\"Stage 1\",STAGE,5000,6000", "STAGE1,\"Stage 1\",STAGE,29500,6000");
  EXPECT_EQ(refusedLine(),
            "MOVE X 30900 Movement beyond maximum allowed for this axis (X 30900, limit 30500): 4 mm too far");
}

// Wash Tips washes where the commands before it leave the head. On the
// shipped deck, over a plate or tip-rack position on a stage validation's
// walk refuses it, naming that position and the place to move to first; at the wash station,
// the reservoir, the chute, the deck access or a nest, or where no command
// put the head (Home), nothing holds it back.
TEST_F(WashTipsValidation, RefusedWhereTheHeadStandsOverLabwareOnAStage) {
  // Replaces the small fixture with the shipped settings, whose positions the table below names.
  // The records must be loaded after this.
  testsupport::WriteFile(IniPath(), testsupport::ReadFile(testsupport::Resource("Pellion.ini.new")));
  CurrentRecords records;
  LoadCurrentRecords(records);
  // Finds a position's number by trying each in turn. A fatal assertion cannot be used in a lambda
  // that returns a value, so a missing name records a failure and returns 0, the same key as Home,
  // and the loop goes on.
  const auto keyOf = [&](const char *name) {
    for (int n = 1; n < 100; ++n)
      if (ReadStagePosition(records, QString::number(n), QString(), QString()).Name == QLatin1String(name))
        return n;
    ADD_FAILURE() << name << " is not on the shipped deck";
    return 0;
  };
  const struct {
    const char *position; // nullptr: Home's 0
    const char *refusedAt;
  } cases[] = {
      {"STAGE1", "Stage 1"},
      {"STAGE2", "Stage 2"},
      {"STAGE3", "Stage 3"},
      {"STAGE4", "Stage 4"},
      {"STAGE5", "Stage 5"},
      {"STAGE6", "Stage 6"},
      {"TIPRACKSTAGE1", "Tip Rack Stage 1"},
      {"TIPRACKSTAGE2", "Tip Rack Stage 2"},
      {"TIPWASH", nullptr},
      {"RESERVOIR", nullptr},
      {"TIPCHUTE", nullptr},
      {"DECKACCESS", nullptr},
      {"NEST8", nullptr},
      {"NEST12", nullptr},
      {nullptr, nullptr},
  };
  for (const auto &c : cases) {
    for (const char *location : {"Wash Station", "Reservoir"}) {
      SCOPED_TRACE(std::string(c.position ? c.position : "home") + " washing at " + location);
      const int key = c.position ? keyOf(c.position) : 0;
      // The place to move to is the wash location itself, so each refused position is expected
      // with two texts. No refusal is a null QString, which compares equal to an empty one.
      const QString refusal = c.refusedAt ? QStringLiteral("Wash Tips would wash over the labware at %1, where the "
                                                           "commands before it leave the head: move to the %2 first.")
                                                .arg(c.refusedAt, location)
                                          : QString();
      const PositionRecord underHead = ReadStagePosition(records, QString::number(key), QString(), QString());
      EXPECT_EQ(washtips::WashOverLabware(underHead, QString::fromLatin1(location)), refusal);
    }
  }
}

TEST(WashTipsModule, LoadsThroughTheComponentFactory) {
  WriteFixture();
  // The cast gives null if the component is missing or is no ICmd, and the assertion then stops
  // the test before the pointer is used.
  auto cmd = std::dynamic_pointer_cast<ICmd>(ComponentFactory::Create("OBPWashTips.Connect"));
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->Key(), "WASHTIPS");
  EXPECT_EQ(cmd->Form()->Title(), "Wash Tips");
  CmdFields runList;
  // The run list is empty, so the key names no entry; Execute has to return an empty text for it.
  EXPECT_EQ(cmd->Form()->Execute(runList, "WASHTIPS.1.1"), "");
}

} // namespace
