/*
 * Checks how ticked axes and their percentages become SET_SPEED lines, how the percentages are
 * kept in the query record, and how the form creates, shows and stores them. Execute takes the
 * speed range of each axis from records loaded out of the written settings, and SpeedNumber turns
 * a percentage into the number that is sent. The form tests start from defaults derived from the
 * axes, then from saved ones, and end with copies in the run list.
 */
#include "cmdfields.h"
#include "currentrecords.h"
#include "fields.h"
#include "inihelper.h"
#include "recordreaders.h"
#include "speedcontrol/frmcmd.h"
#include "speedcontrol/speedcontrol.h"
#include "testsupport.h"
#include "utilitytestsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

using utiltest::AddEntry;
using utiltest::AddQuery;

// Takes whatever settings are on disk at the time of the call, so it has to follow
// WriteInstrument.
CurrentRecords LoadedRecords() {
  CurrentRecords records;
  LoadCurrentRecords(records);
  return records;
}

TEST(SpeedControlExecute, TheExampleSetsSyringeAndZAndRecordsThePercentages) {
  utiltest::WriteInstrument();
  CmdFields runList;
  const auto query = AddQuery(runList);
  AddEntry(runList, "SPEEDCONTROL.3.1",
           {{"chkSyringe", true},
            {"hsbSyringe", 50},
            {"chkZAxis", true},
            {"hsbZAxis", 25},
            {"chkXAxis", false},
            {"hsbXAxis", 30}});
  // With these settings the full speed is 1000 for the syringe and 2000 for Z, so 50% and 25% both
  // come to 500.
  EXPECT_EQ(speedcontrol::Execute(runList, "SPEEDCONTROL.3.1", LoadedRecords()),
            "SET_SPEED S 500\r\nSET_SPEED Z 500\r\n");
  EXPECT_EQ(query->Value("HIDDEN:SSpeed").toInt(), 50);
  EXPECT_EQ(query->Value("HIDDEN:ZSpeed").toInt(), 25);
  // 99 is the speed the query record starts with. The 30 on the slider is ignored because the box
  // is not ticked.
  EXPECT_EQ(query->Value("HIDDEN:XSpeed").toInt(), 99) << "an axis not ticked keeps its speed";
}

TEST(SpeedControlExecute, SpeedNumbers) {
  AxisRecord axis;
  axis.MinSpeed = 1;
  axis.MaxSpeed = 1000;
  // The results fit (MaxSpeed - MinSpeed + 1) * percent / 100 with halves rounded up: 1000 * 50 /
  // 100 is 500, and with a minimum of 0 the range is 1001, so 500.5 becomes 501.
  EXPECT_EQ(speedcontrol::SpeedNumber(axis, 50), 500);
  EXPECT_EQ(speedcontrol::SpeedNumber(axis, 33), 330);
  EXPECT_EQ(speedcontrol::SpeedNumber(axis, 1), 10);
  EXPECT_EQ(speedcontrol::SpeedNumber(axis, 100), 1000);
  // A percentage of 0 gives no number at all, which is different from a result that rounds to 0.
  EXPECT_EQ(speedcontrol::SpeedNumber(axis, 0), std::nullopt);
  axis.MinSpeed = 0;
  EXPECT_EQ(speedcontrol::SpeedNumber(axis, 50), 501);
  // An axis without data has a range of 1, so 49% rounds to 0 and 50% to 1.
  const AxisRecord missing;
  EXPECT_EQ(speedcontrol::SpeedNumber(missing, 49), 0);
  EXPECT_EQ(speedcontrol::SpeedNumber(missing, 50), 1);
  // The difference between these two limits does not fit into 32 bits, so no number can be given.
  axis.MinSpeed = std::numeric_limits<qint32>::min();
  axis.MaxSpeed = std::numeric_limits<qint32>::max();
  EXPECT_EQ(speedcontrol::SpeedNumber(axis, 50), std::nullopt) << "the range overflows";
}

TEST(SpeedControlExecute, LinesComeInAxisOrderAndAZeroSliderGivesNoLine) {
  utiltest::WriteInstrument();
  CmdFields runList;
  const auto query = AddQuery(runList);
  // The fields are stored in a different order from the expected lines, which shows that the
  // output follows a fixed axis order. X is ticked with 0 and yields no line.
  AddEntry(runList, "SPEEDCONTROL.3.1",
           {{"chkSDYAxis", true},
            {"hsbSDYAxis", 100},
            {"chkSDXAxis", true},
            {"hsbSDXAxis", 100},
            {"chkYAxis", true},
            {"hsbYAxis", 100},
            {"chkXAxis", true},
            {"hsbXAxis", 0},
            {"chkZAxis", true},
            {"hsbZAxis", 100},
            {"chkSyringe", true},
            {"hsbSyringe", 100}});
  EXPECT_EQ(speedcontrol::Execute(runList, "SPEEDCONTROL.3.1", LoadedRecords()),
            "SET_SPEED S 1000\r\nSET_SPEED Z 2000\r\nSET_SPEED Y 7951\r\nSET_SPEED SD_X 2981\r\n"
            "SET_SPEED SD_Y 2981\r\n");
  EXPECT_EQ(query->Value("HIDDEN:XSpeed").toInt(), 0) << "the zero still reaches the run state";
}

TEST(SpeedControlExecute, QueryAndPostQueryPassesGiveNothing) {
  utiltest::WriteInstrument();
  // Each round sets one of the two flags and checks that this one is cleared while the recorded
  // speed stays at its starting 99.
  for (const bool getQuery : {true, false}) {
    CmdFields runList;
    const auto query = AddQuery(runList, getQuery, !getQuery);
    AddEntry(runList, "SPEEDCONTROL.3.1", {{"chkSyringe", true}, {"hsbSyringe", 50}});
    EXPECT_EQ(speedcontrol::Execute(runList, "SPEEDCONTROL.3.1", LoadedRecords()), "");
    EXPECT_EQ(query->Value(getQuery ? "HIDDEN:GetQuery" : "HIDDEN:PostQuery"), QVariant(false));
    EXPECT_EQ(query->Value("HIDDEN:SSpeed").toInt(), 99);
  }
}

TEST(SpeedControlText, SummaryOfTheTickedAxes) {
  Fields record;
  record.Add(false, "chkSyringe");
  record.Add(50, "hsbSyringe");
  EXPECT_EQ(speedcontrol::SummaryText(record, "Speed Control"), "Speed Control");
  record.SetValue("chkSyringe", true);
  record.Add(true, "chkXAxis");
  record.Add(30, "hsbXAxis");
  // A percent sign stands only before the comma between two entries, so the last entry ends with
  // its bare number.
  EXPECT_EQ(speedcontrol::SummaryText(record, "Speed Control"), "Speed Control: Syringe 50%,X 30");
}

// The form is loaded in SetUp, so the tests share the plain settings; a change of the axes made
// later in a test would need another Load.
class SpeedControlForm : public ::testing::Test {
protected:
  void SetUp() override {
    utiltest::WriteInstrument();
    form = std::make_unique<speedcontrol::frmCmd>();
    form->Load();
  }
  template <class T> T *control(const QString &name) { return form->Frame()->findChild<T *>(name); }
  std::unique_ptr<speedcontrol::frmCmd> form;
};

TEST_F(SpeedControlForm, ANewCommandWithoutStoredDefaultsUsesTheAxisDefaults) {
  CmdFields doc;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "SPEEDCONTROL.3");
  QStringList keys;
  for (const auto &field : *record)
    keys << field->Key + "=" + field->Value.toString() + " (" + field->Caption + ")";
  // Nothing is stored for this command yet, so the percentages come from the axes themselves. The
  // order of the fields is part of the check.
  EXPECT_EQ(keys,
            QStringList({"chkSyringe=false (Syringe)", "hsbSyringe=50 (Syringe Speed %)", "chkZAxis=false (Z Axis)",
                         "hsbZAxis=50 (Z Axis Speed %)", "chkYAxis=false (Y Axis)", "hsbYAxis=75 (Y Axis Speed %)",
                         "chkXAxis=false (X Axis)", "hsbXAxis=75 (X Axis Speed %)",
                         "chkSDYAxis=false (Serial Dilute Y Axis)", "hsbSDYAxis=67 (Serial Dilute Y Axis Speed %)",
                         "chkSDXAxis=false (Serial Dilute X Axis)", "hsbSDXAxis=67 (Serial Dilute X Axis Speed %)"}));
  EXPECT_EQ(record->Value("hsbSyringe").typeId(), QMetaType::Int);
  EXPECT_EQ(record->Text, "Speed Control");
  // A cleared box greys out its slider and label, yet the label still shows the default.
  EXPECT_FALSE(control<QSlider>("hsbSyringe")->isEnabled());
  EXPECT_FALSE(control<QLabel>("lblField_2")->isEnabled());
  EXPECT_EQ(control<QLabel>("lblField_2")->text(), "50%");
}

TEST_F(SpeedControlForm, SavedDefaultsReachTheNextNewCommand) {
  CmdFields doc;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "SPEEDCONTROL.3");
  record->SetValue("chkSyringe", true);
  record->SetValue("hsbSyringe", 40);
  // The values were set on the record without touching the controls, and they are what gets
  // stored.
  form->SaveDefaultValues(doc, "SPEEDCONTROL.3");
  const IniHelper ini;
  const QString file = testsupport::DataDir() + "/Pellion.ini";
  EXPECT_EQ(ini.ReadValue("Settings_SpeedControl", "SYRINGE", file, ""), "1");
  EXPECT_EQ(ini.ReadValue("Settings_SpeedControl", "SYRINGESpeed", file, ""), "40");
  EXPECT_EQ(ini.ReadValue("Settings_SpeedControl", "ZAxis", file, ""), "0");
  // Reading single keys says nothing about their order, so the raw file is searched as well. The
  // saved order puts X before Y and SDX before SDY, unlike the fields of a new command.
  const QString written = QString::fromLatin1(testsupport::ReadFile(file));
  const QStringList order = {"SYRINGE=", "SYRINGESpeed=", "ZAxis=",   "ZAxisSpeed=",   "XAxis=",   "XAxisSpeed=",
                             "YAxis=",   "YAxisSpeed=",   "SDXAxis=", "SDXAxisSpeed=", "SDYAxis=", "SDYAxisSpeed="};
  qsizetype at = 0;
  for (const QString &key : order) {
    // Each search starts at the previous match, so a key that is out of order is not found and
    // gives -1. The line break in front keeps "XAxis=" from matching inside "SDXAxis=".
    const qsizetype next = written.indexOf("\r\n" + key, at);
    EXPECT_GT(next, at - 1) << key.toStdString();
    at = next;
  }

  const auto fresh = doc.Add(form.get(), "MAINSEQUENCE.1", "SPEEDCONTROL.4");
  EXPECT_EQ(fresh->Value("chkSyringe"), QVariant(true));
  EXPECT_EQ(fresh->Value("hsbSyringe").toInt(), 40);
  EXPECT_EQ(fresh->Text, "Speed Control: Syringe 40");
}

TEST_F(SpeedControlForm, ShowingLeavesTheCommandUnchangedAndEditsMarkIt) {
  CmdFields doc;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "SPEEDCONTROL.3");
  record->SetValue("chkZAxis", true);
  // Beyond the slider's top of 100, so showing it moves the slider to another value than the
  // stored one; even that must not mark the command as changed.
  record->SetValue("hsbZAxis", 150);
  form->GetFields(doc, "SPEEDCONTROL.3");
  EXPECT_FALSE(record->Changed);
  EXPECT_EQ(control<QSlider>("hsbZAxis")->value(), 100) << "the slider clamps a stored speed";
  EXPECT_TRUE(control<QSlider>("hsbZAxis")->isEnabled());
  // The box was ticked, so this click clears it and disables the slider.
  control<QCheckBox>("chkZAxis")->click();
  EXPECT_TRUE(record->Changed);
  EXPECT_FALSE(control<QSlider>("hsbZAxis")->isEnabled());
  EXPECT_EQ(control<QSlider>("hsbZAxis")->value(), 100) << "a cleared row keeps its value";

  // A value given through SetField reaches the field even where the slider cannot show it.
  doc.SetField(form.get(), "SPEEDCONTROL.3", "hsbXAxis", 0);
  EXPECT_EQ(record->Value("hsbXAxis").toInt(), 0);
}

TEST_F(SpeedControlForm, RunListEntriesCarryTheEditedValues) {
  CmdFields doc;
  CmdFields runList;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "SPEEDCONTROL.3");
  record->SetValue("chkXAxis", true);
  record->SetValue("hsbXAxis", 33);
  // Keys are numbered from the value after this one, so the entries end in 12 and 13.
  runList.setNextKey(11);
  bool reset = false;
  const auto first = form->AddToList(nullptr, doc, runList, "SPEEDCONTROL.3", reset);
  const auto second = form->AddToList(nullptr, doc, runList, "SPEEDCONTROL.3", reset);
  EXPECT_EQ(first->Key, "SPEEDCONTROL.3.12");
  EXPECT_EQ(second->Key, "SPEEDCONTROL.3.13");
  // The axis default for X is 75, so 33 can only come from the edited record.
  EXPECT_EQ(second->Value("hsbXAxis").toInt(), 33);
  EXPECT_EQ(second->Value("chkXAxis"), QVariant(true));
}

} // namespace
