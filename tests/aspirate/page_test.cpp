// The Aspirate page offscreen: new commands, loading and storing, the
// exclusions and enabling rules, the run-list entry, and the stored defaults.

#include "aspirate/frmcmd.h"
#include "aspiratetestsupport.h"
#include "cmdconnect.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "dropdowncombo.h"
#include "fields.h"
#include "imagecombo.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// Checks a command page against the places where its values live: the widgets, the command's
// record in a document, and an ini section with defaults. add() fills a new record from that
// section, so a test writes its defaults before calling it. GetFields then carries the record to
// the widgets and SetFields carries the widgets back, so a change on one side reaches the other
// when the matching call is made. Further tests save a record as defaults and fill records read
// from a file. The page, the document and the ini path belong to the fixture, which the test
// framework builds anew for each test.
const QString kSection = QStringLiteral("Settings_Aspirate");

class AspiratePage : public ::testing::Test {
protected:
  void SetUp() override {
    // The instrument data must be in place before the form loads, because the page takes lists
    // from it, such as the liquids. The returned path is the ini file that setDefault and stored
    // work on.
    ini = aspiratetest::InstallInstrument();
    form = std::make_unique<aspirate::frmCmd>();
    form->Load();
  }
  // Name and type must both match a child of the frame. findChild returns a null pointer
  // otherwise, and most callers use the result directly, so a renamed control stops the test
  // instead of failing one check.
  template <class T> T *control(const QString &name) { return form->Frame()->findChild<T *>(name); }
  QCheckBox *check(const char *name) { return control<QCheckBox>(name); }
  QWidget *widget(const QString &name) { return control<QWidget>(name); }
  // The document and the caller share the returned record, so a later SetValue on it is what
  // GetFields loads. The default key is the one the tests pass to GetFields and SetFields; a
  // second command in the same document needs another key.
  std::shared_ptr<Fields> add(const QString &key = "ASPIRATE.3") { return doc.Add(form.get(), "MAINSEQUENCE.1", key); }
  void setDefault(const char *key, const char *value) { IniHelper().WriteValue(kSection, key, ini, value); }
  // The fallback text differs from the values the tests expect, so a key that was not written
  // shows up as a mismatch.
  QString stored(const char *key) { return IniHelper().ReadValue(kSection, key, ini, "<none>"); }

  QString ini;
  std::unique_ptr<aspirate::frmCmd> form;
  // Declared after the form and therefore destroyed before it, so the page outlives the records
  // made with it.
  CmdFields doc;
};

TEST_F(AspiratePage, ANewCommandWithoutStoredDefaults) {
  const auto record = add();
  QStringList fields;
  // Flattening each field to key, value, caption and type lets one comparison cover all four, and
  // the order of the fields as well. A volume that turned from double to int would fail here
  // although both print as 5.
  for (const auto &field : *record)
    fields << field->Key + "=" + field->Value.toString() + " (" + field->Caption + ") " + field->Value.typeName();
  EXPECT_EQ(fields, QStringList({
                        // The first liquid of [Volumetric], as its page shows it.
                        "cboLiquidType=Water (Liquid Type) QString",
                        "chkPreAirGap=false (Pre aspirate air gap) bool",
                        "txtPreAirGap=5 (Air gap volume (ul)) double",
                        "optPredefinedHeight=true (Predefined height) bool",
                        "cboAspirateHeight=1 (Height) int",
                        "optSpecificHeight=false (Specific height) bool",
                        "cboZAxisOffset=Above (Z axis offset) QString",
                        "txtZAxisOffset=0 (Z axis offset (mm)) double",
                        "chkPositionOffset=false (Tip offset) bool",
                        "optPredefinedOffset=true (Predefined offset) bool",
                        "cboPredefinedOffset=1 (Position) int",
                        "optSpecificOffset=false (Specific offset) bool",
                        "cboXAxisOffset=Left (X axis offset) QString",
                        "txtXAxisOffset=0 (X axis offset (mm)) double",
                        "cboYAxisOffset=Forward (Y axis offset) QString",
                        "txtYAxisOffset=0 (Y axis offset (mm)) double",
                        "chkOverstroke=false (Aspirate with overstroke) bool",
                        "txtOverstroke=5 (Overstroke volume (ul)) double",
                        "txtOverstrokeReturn=2 (Overstroke return volume (ul)) double",
                        "txtVolume=5 (Aspirate volume (ul)) double",
                        "chkDwellTime=false (Dwell time) bool",
                        "txtDwellTime=1 (Dwell time duration (seconds)) double",
                        "chkTipTouch=false (Tip touch) bool",
                        "cboTipTouch=1 (Tip touch location) int",
                        "chkPostAirGap=false (Post aspirate air gap) bool",
                        "txtPostAirGap=5 (Air gap volume (ul)) double",
                        "VALIDATE:Register1=0 () short",
                        "VALIDATE:Register2=0 () short",
                        "VALIDATE:Register4=0 () short",
                    }));
  EXPECT_EQ(record->Text, "Aspirate 5ul");
  EXPECT_EQ(control<QComboBox>("cboLiquidType")->currentText(), "Water");
  // Item indexes count from 0 while the records count from 1, so this entry is stored as 4 and the
  // last tip touch entry, index 8, as 9.
  EXPECT_EQ(control<ImageCombo>("cboAspirateHeight")->itemText(3), "Dispense height");
  EXPECT_EQ(control<ImageCombo>("cboPredefinedOffset")->count(), 8);
  EXPECT_EQ(control<ImageCombo>("cboTipTouch")->itemText(8), "Well bottom (dry)");
  for (const char *list : {"cboAspirateHeight", "cboPredefinedOffset", "cboTipTouch"}) {
    const auto *combo = control<ImageCombo>(list);
    for (int i = 0; i < combo->count(); ++i)
      EXPECT_FALSE(combo->itemIcon(i).isNull()) << list << i;
  }
  EXPECT_FALSE(form->CmdImage(24, true).isValid());
  EXPECT_TRUE(form->CmdImage(16, true).isValid());
}

TEST_F(AspiratePage, NumbersKeepTheirSignOnAddAndLoseItOnStore) {
  // The three defaults show how a number is read from text: the sign is kept, and reading ends at
  // the first character that does not fit, so "1,5" gives 1 and "12mm" gives 12.
  setDefault("XAxisOffsetMM", "-3");
  setDefault("YAxisOffsetMM", "1,5");
  setDefault("ZAxisOffsetMM", "12mm");
  const auto record = add();
  EXPECT_EQ(record->Value("txtXAxisOffset").toDouble(), -3.0);
  EXPECT_EQ(record->Value("txtYAxisOffset").toDouble(), 1.0);
  EXPECT_EQ(record->Value("txtZAxisOffset").toDouble(), 12.0);
  // The record must be loaded first, since SetFields writes whatever the widgets hold. The round
  // trip turns -3 into 3.
  form->GetFields(doc, "ASPIRATE.3");
  form->SetFields(doc, "ASPIRATE.3");
  EXPECT_EQ(record->Value("txtXAxisOffset").toDouble(), 3.0);
  EXPECT_EQ(record->Value("cboLiquidType"), QVariant("Water")) << "the shown liquid is stored";
}

TEST_F(AspiratePage, LoadingLeavesTheCommandUnchangedAndTheLiquidListRefills) {
  const auto record = add();
  // These values go straight into the record, past the widgets and their handlers. Two differ from
  // the list entries in case alone, to show which lists care: "glycerol" finds its entry, while
  // "right" finds none and leaves the first direction showing.
  record->SetValue("cboLiquidType", "glycerol");
  record->SetValue("cboXAxisOffset", "right");
  record->SetValue("txtVolume", 12.5);
  form->GetFields(doc, "ASPIRATE.3");
  EXPECT_FALSE(record->Changed);
  EXPECT_EQ(record->Text, "Aspirate 12.5ul");
  EXPECT_EQ(control<QComboBox>("cboLiquidType")->currentText(), "Glycerol") << "liquids ignore case";
  EXPECT_EQ(control<QComboBox>("cboXAxisOffset")->currentText(), "Left") << "directions do not";

  // The new liquid is written while the page is already loaded, so it can appear only if the list
  // is read again.
  aspiratetest::SetIni("Volumetric", "Item4", "\"Ethanol\",15,30,100,1,1");
  auto *liquids = control<DropDownCombo>("cboLiquidType");
  // Emitting the signal takes the place of a user opening the list. The refill has to restore the
  // selection, since the list is rebuilt with four entries and must still show Glycerol.
  emit liquids->dropDown();
  EXPECT_EQ(liquids->count(), 4);
  EXPECT_EQ(liquids->currentText(), "Glycerol");
  EXPECT_TRUE(record->Changed) << "opening the list marks the command";
}

TEST_F(AspiratePage, AValueSetToWhatIsShownStillRunsItsHandler) {
  const auto record = add();
  form->GetFields(doc, "ASPIRATE.3");
  // The flag has to be clear before SetField, or the next check would prove nothing.
  ASSERT_FALSE(record->Changed);
  // The box is already unticked, and Qt sends no toggled signal for an unchanged state. The mark
  // on the record therefore shows that SetField runs the handler itself; without that, setting a
  // shown value would go unnoticed.
  doc.SetField(form.get(), "ASPIRATE.3", "chkTipTouch", false);
  EXPECT_TRUE(record->Changed);
  // Cleared by hand so that the second check depends on the radio button alone.
  record->Changed = false;
  doc.SetField(form.get(), "ASPIRATE.3", "optSpecificHeight", false);
  EXPECT_TRUE(record->Changed);
}

TEST_F(AspiratePage, AirGapsAndOverstrokeExcludeEachOther) {
  add();
  form->GetFields(doc, "ASPIRATE.3");
  // click() toggles the box and emits its signals as a user's click does, so the exclusion rules
  // run. They are not symmetric: the pre air gap unticks the overstroke, but ticking the
  // overstroke later unticks the post air gap and keeps the pre air gap.
  check("chkOverstroke")->click();
  EXPECT_TRUE(widget("txtOverstroke")->isEnabled());
  check("chkPreAirGap")->click();
  EXPECT_FALSE(check("chkOverstroke")->isChecked());
  EXPECT_FALSE(widget("txtOverstroke")->isEnabled());
  EXPECT_FALSE(widget("lblField_10")->isEnabled());
  check("chkPostAirGap")->click();
  check("chkOverstroke")->click();
  EXPECT_TRUE(check("chkPreAirGap")->isChecked()) << "the overstroke leaves the pre air gap";
  EXPECT_FALSE(check("chkPostAirGap")->isChecked());
  EXPECT_FALSE(widget("txtPostAirGap")->isEnabled());
  EXPECT_TRUE(widget("txtPreAirGap")->isEnabled());
}

TEST_F(AspiratePage, StoredOverstrokeAndPostAirGapShowThePostAirGapOnly) {
  const auto record = add();
  // Writing to the record passes by the click handlers, so it can hold a pair the page does not
  // allow. The conflict is settled on the way through the page, and the post air gap wins.
  record->SetValue("chkOverstroke", true);
  record->SetValue("chkPostAirGap", true);
  form->GetFields(doc, "ASPIRATE.3");
  form->SetFields(doc, "ASPIRATE.3");
  EXPECT_EQ(record->Value("chkOverstroke"), QVariant(false));
  EXPECT_EQ(record->Value("chkPostAirGap"), QVariant(true));

  // The store above left the overstroke off and the post air gap on, so both are set again. With
  // the post air gap off, the other two may stand together.
  record->SetValue("chkPreAirGap", true);
  record->SetValue("chkOverstroke", true);
  record->SetValue("chkPostAirGap", false);
  form->GetFields(doc, "ASPIRATE.3");
  form->SetFields(doc, "ASPIRATE.3");
  EXPECT_EQ(record->Value("chkOverstroke"), QVariant(true));
  EXPECT_EQ(record->Value("chkPreAirGap"), QVariant(true));
}

TEST_F(AspiratePage, ASpecificHeightResetsTheHeightList) {
  const auto record = add();
  // Position 3 is index 2 in the list. Choosing the specific height then moves the list back to
  // its first entry, which is why the store writes 1 and the old position is lost.
  record->SetValue("cboAspirateHeight", 3);
  form->GetFields(doc, "ASPIRATE.3");
  EXPECT_EQ(control<ImageCombo>("cboAspirateHeight")->currentIndex(), 2);
  control<QRadioButton>("optSpecificHeight")->click();
  EXPECT_FALSE(widget("cboAspirateHeight")->isEnabled());
  EXPECT_TRUE(widget("txtZAxisOffset")->isEnabled());
  form->SetFields(doc, "ASPIRATE.3");
  EXPECT_EQ(record->Value("cboAspirateHeight").toInt(), 1);
  EXPECT_EQ(record->Value("optPredefinedHeight"), QVariant(false));

  // Loaded with a specific height, the stored position is not shown.
  record->SetValue("cboAspirateHeight", 4);
  // The previous store left optSpecificHeight true in the record. Position 4 would otherwise
  // select index 3.
  form->GetFields(doc, "ASPIRATE.3");
  EXPECT_EQ(control<ImageCombo>("cboAspirateHeight")->currentIndex(), 0);
}

TEST_F(AspiratePage, EnablingRules) {
  add();
  form->GetFields(doc, "ASPIRATE.3");
  // These controls depend on two levels: the offset box enables the group, and within it the radio
  // buttons decide between the list and the axis fields. The loop after the second click on the
  // box shows that unticking it disables both branches and the radio buttons too, whichever branch
  // was active.
  const QStringList offsetControls = {
      "optPredefinedOffset", "optSpecificOffset", "cboPredefinedOffset", "cboXAxisOffset", "txtXAxisOffset",
      "cboYAxisOffset",      "txtYAxisOffset",    "lblField_19",         "lblField_20",    "lblField_21",
      "lblField_22",         "lblField_23",       "lblField_24"};
  for (const QString &name : offsetControls)
    EXPECT_FALSE(widget(name)->isEnabled()) << name.toStdString();
  EXPECT_TRUE(widget("lblField_25")->isEnabled());
  check("chkPositionOffset")->click();
  EXPECT_TRUE(widget("cboPredefinedOffset")->isEnabled());
  EXPECT_FALSE(widget("txtXAxisOffset")->isEnabled());
  control<QRadioButton>("optSpecificOffset")->click();
  EXPECT_FALSE(widget("cboPredefinedOffset")->isEnabled());
  for (const char *name : {"cboXAxisOffset", "txtXAxisOffset", "cboYAxisOffset", "txtYAxisOffset", "lblField_24"})
    EXPECT_TRUE(widget(name)->isEnabled()) << name;
  check("chkPositionOffset")->click();
  for (const QString &name : offsetControls)
    EXPECT_FALSE(widget(name)->isEnabled()) << name.toStdString();

  // Each box is listed with the controls it governs. They are checked before and right after the
  // click, so it does not matter that the final click on the overstroke unticks the post air gap
  // again. The boxes must start unticked, as they do without stored defaults.
  const std::pair<const char *, QStringList> boxes[] = {
      {"chkDwellTime", {"txtDwellTime", "lblField_14"}},
      {"chkTipTouch", {"cboTipTouch"}},
      {"chkPreAirGap", {"txtPreAirGap", "lblField_15"}},
      {"chkPostAirGap", {"txtPostAirGap", "lblField_2"}},
      {"chkOverstroke", {"txtOverstroke", "txtOverstrokeReturn", "lblField_11", "lblField_10", "lblField_4"}},
  };
  for (const auto &[box, controls] : boxes) {
    for (const QString &name : controls)
      EXPECT_FALSE(widget(name)->isEnabled()) << name.toStdString();
    check(box)->click();
    for (const QString &name : controls)
      EXPECT_TRUE(widget(name)->isEnabled()) << name.toStdString();
  }
}

TEST_F(AspiratePage, RunListEntriesCarryTheCommandsValues) {
  const auto record = add();
  record->SetValue("txtVolume", 42.0);
  record->SetValue("cboLiquidType", "Glycerol");
  // Stored as a 16-bit integer, the type this field has in a new command.
  record->SetValue("VALIDATE:Register2", QVariant::fromValue(qint16(1)));
  record->Text = "Aspirate 42ul";
  // Set after the record was made, so an entry filled from the defaults would show 7 instead of
  // 42.
  setDefault("AspirateVolume", "7");
  CmdFields runList;
  // The counter is raised before use: from 4, the entry's key becomes the command's key followed
  // by 5.
  runList.setNextKey(4);
  bool reset = false;
  const auto entry = form->AddToList(nullptr, doc, runList, "ASPIRATE.3", reset);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->Key, "ASPIRATE.3.5");
  EXPECT_EQ(entry->Value("txtVolume").toDouble(), 42.0);
  EXPECT_EQ(entry->Value("cboLiquidType"), QVariant("Glycerol"));
  EXPECT_EQ(entry->Value("VALIDATE:Register2").toInt(), 1);
  EXPECT_EQ(entry->Text, "Aspirate 42ul");
  // The same number of fields as a new command has, so none is dropped or doubled on the way.
  EXPECT_EQ(entry->Count(), 29);
}

TEST_F(AspiratePage, SavedDefaultsReachTheNextNewCommand) {
  const auto record = add();
  record->SetValue("chkTipTouch", true);
  record->SetValue("cboTipTouch", 9);
  record->SetValue("chkPostAirGap", true);
  record->SetValue("txtPostAirGap", 10.0);
  record->SetValue("chkPositionOffset", true);
  record->SetValue("txtDwellTime", 2.5);
  record->SetValue("cboLiquidType", "Glycerol");
  form->SaveDefaultValues(doc, "ASPIRATE.3");
  // Tick boxes are written as 1 or 0 and radio buttons as True or False, so the two kinds must not
  // be swapped when reading back. Values not set above, such as PreAirGapVolume 5, are those of a
  // new command.
  const std::pair<const char *, const char *> written[] = {{"LiquidType", "Glycerol"},
                                                           {"PreAirGap", "0"},
                                                           {"PreAirGapVolume", "5"},
                                                           {"PredefinedHeight", "True"},
                                                           {"AspirateHeight", "1"},
                                                           {"SpecificHeight", "False"},
                                                           {"ZAxisOffsetDirection", "Above"},
                                                           {"PositionOffset", "1"},
                                                           {"PredefinedOffsetPosition", "1"},
                                                           {"XAxisOffsetDirection", "Left"},
                                                           {"YAxisOffsetDirection", "Forward"},
                                                           {"OverStroke", "0"},
                                                           {"SpitbackVolume", "2"},
                                                           {"DwellTimeDuration", "2.5"},
                                                           {"TipTouch", "1"},
                                                           {"TipTouchLocation", "9"},
                                                           {"PostAirGap", "1"},
                                                           {"PostAirGapVolume", "10"}};
  for (const auto &[key, value] : written)
    EXPECT_EQ(stored(key), value) << key;

  // A new key gives a separate record, filled from the section as it stands after the save.
  const auto fresh = add("ASPIRATE.4");
  EXPECT_EQ(fresh->Value("cboTipTouch").toInt(), 9);
  EXPECT_EQ(fresh->Value("chkPostAirGap"), QVariant(true));
  EXPECT_EQ(fresh->Value("txtPostAirGap").toDouble(), 10.0);
  EXPECT_EQ(fresh->Value("chkPositionOffset"), QVariant(true));
  EXPECT_EQ(fresh->Value("cboLiquidType"), QVariant(QStringLiteral("Glycerol"))) << "the liquid its page shows";
  EXPECT_EQ(control<QComboBox>("cboLiquidType")->currentText(), "Glycerol");
}

TEST_F(AspiratePage, StoredDefaultsThatDoNotFit) {
  // Each of these has its own reason not to fit: wrong case, a liquid not in the list, position 12
  // in a list of 8, or a word where a box state is expected. The page falls back to its usual
  // value instead of failing. AspirateHeight 3 would be valid, but the specific height resets the
  // list to 1.
  setDefault("ZAxisOffsetDirection", "below");
  setDefault("LiquidType", "Milk");
  setDefault("PredefinedHeight", "False");
  setDefault("SpecificHeight", "True");
  setDefault("AspirateHeight", "3");
  setDefault("PredefinedOffsetPosition", "12");
  setDefault("PositionOffset", "yes");
  setDefault("DwellTime", "1.5");
  const auto record = add();
  EXPECT_EQ(record->Value("cboZAxisOffset"), QVariant("Above"));
  EXPECT_EQ(control<QComboBox>("cboLiquidType")->currentText(), "Water");
  EXPECT_EQ(record->Value("optSpecificHeight"), QVariant(true));
  EXPECT_EQ(record->Value("cboAspirateHeight").toInt(), 1);
  EXPECT_EQ(record->Value("cboPredefinedOffset").toInt(), 1);
  EXPECT_EQ(record->Value("chkPositionOffset"), QVariant(false));
  EXPECT_EQ(record->Value("chkDwellTime"), QVariant(false)) << "1.5 is taken to the even 2, no box state";

  setDefault("ZAxisOffsetDirection", "Below");
  // A half goes to the even neighbour, so 0.5 becomes 0 and the box stays off. Rounding up would
  // give 1 and tick it.
  setDefault("DwellTime", "0.5");
  const auto second = add("ASPIRATE.4");
  EXPECT_EQ(second->Value("cboZAxisOffset"), QVariant("Below"));
  EXPECT_EQ(second->Value("chkDwellTime"), QVariant(false));
}

TEST_F(AspiratePage, SavingDefaultsTakesTheStoredCommandNotThePage) {
  const auto record = add();
  form->GetFields(doc, "ASPIRATE.3");
  // Typed into the widget without a SetFields call, so the record still holds 5, and that is what
  // gets saved.
  control<QLineEdit>("txtVolume")->setText("77");
  form->SaveDefaultValues(doc, "ASPIRATE.3");
  EXPECT_EQ(stored("AspirateVolume"), "5");
}

// A command read from a file holds what the file stores; what the file
// lacks it takes from the stored defaults as the settings read when the file
// is read, with the captions and text a new command has.
TEST_F(AspiratePage, CommandsReadFromAFileTakeWhatTheFileLacksFromTheStoredDefaults) {
  CmdTemplates templates;
  const auto cmd = CmdConnect<aspirate::frmCmd, CmdPlugin::Aspirate>::Create();
  ASSERT_TRUE(cmd);
  templates.Add(cmd);
  CmdFields written;
  // The sequence is added before the commands that name it as their parent. No form is passed for
  // any of them, so the two commands hold the volume alone and everything else is lacking in the
  // file.
  written.AddFields(nullptr, QString(), "MAINSEQUENCE.1");
  for (const char *key : {"ASPIRATE.2", "ASPIRATE.3"})
    written.AddFields(nullptr, "MAINSEQUENCE.1", key)->Add(QVariant(12.5), "txtVolume");
  written.FileInfo().Path = testsupport::DataDir();
  written.FileInfo().Filename = "lacking.obs";
  ASSERT_TRUE(written.SaveFile(&templates)) << written.LastError().toStdString();

  // Every call reads into a new document, so nothing from an earlier read can remain. The
  // templates are shared between calls, which is where outdated defaults could survive.
  const auto read = [&] {
    auto doc = std::make_unique<CmdFields>();
    doc->FileInfo().Path = testsupport::DataDir();
    doc->FileInfo().Filename = "lacking.obs";
    EXPECT_TRUE(doc->ReadFile(&templates)) << doc->LastError().toStdString();
    return doc;
  };
  const auto describe = [](const Fields &record) {
    QStringList fields;
    for (const auto &field : record)
      fields << field->Key + "=" + field->Value.toString() + " (" + field->Caption + ") " + field->Value.typeName();
    return fields;
  };

  // Two rounds with different volumes show that the defaults are looked up at the time of reading.
  // If the first round's 7 were kept, the second would fail on 9.
  for (const char *volume : {"7", "9"}) {
    SCOPED_TRACE(volume);
    setDefault("PostAirGap", "1");
    setDefault("PostAirGapVolume", volume);
    const auto doc = read();
    CmdFields fresh;
    const auto made = fresh.Add(cmd->Form().get(), "MAINSEQUENCE.1", "ASPIRATE.9");
    // The file supplies 12.5 for this field, so the command used for comparison needs it too; the
    // remaining fields come from the defaults on both sides.
    made->SetValue("txtVolume", 12.5);
    // Both commands are checked, because filling just the first one of a kind would otherwise
    // pass.
    for (const char *key : {"ASPIRATE.2", "ASPIRATE.3"}) {
      const auto record = doc->Item(key);
      ASSERT_TRUE(record) << key;
      EXPECT_EQ(describe(*record), describe(*made)) << key;
      EXPECT_EQ(record->Value("txtPostAirGap").toString(), volume);
      EXPECT_EQ(record->Value("chkPostAirGap"), QVariant(true));
      EXPECT_FALSE(record->Changed);
    }
  }
}

} // namespace
