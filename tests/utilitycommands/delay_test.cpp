/*
 * Pins down how a delay command becomes the PAUSED text of a run, how its seconds are held to the
 * configured limits, and how its form fills, shows and stores a command. The Execute tests need a
 * query record from AddQuery in the run list beside the command's entry, since its flags choose
 * the pass. The limits come from the settings that WriteInstrument writes, so a test with its own
 * rules must write them before the code under test reads them. The form tests move values between
 * a record and the controls with GetFields and SetFields.
 */
#include "cmdfields.h"
#include "delay/delay.h"
#include "delay/frmcmd.h"
#include "fields.h"
#include "inihelper.h"
#include "testsupport.h"
#include "utilitytestsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using utiltest::AddEntry;
using utiltest::AddQuery;

// Runs a single entry with no query flag set, which is the pass that returns the PAUSED text.
// Fields left out of the list are simply absent from the entry.
QString PauseFor(std::initializer_list<std::pair<const char *, QVariant>> fields) {
  CmdFields runList;
  AddQuery(runList);
  AddEntry(runList, "DELAY.3.1", fields);
  return delay::Execute(runList, "DELAY.3.1", delay::Captions());
}

TEST(DelayExecute, PauseTexts) {
  EXPECT_EQ(PauseFor({{"optDelay", true}, {"txtSeconds", 10.0}, {"chkAlarm", true}, {"txtUserMessage", "Pause"}}),
            "PAUSED,10,True,Pause");
  // An empty message still leaves its comma, so the text keeps four parts. The fraction is written
  // as it is, while the 10.0 above comes out as plain 10.
  EXPECT_EQ(PauseFor({{"optDelay", true}, {"txtSeconds", 2.5}, {"chkAlarm", false}, {"txtUserMessage", ""}}),
            "PAUSED,2.5,False,");
  // Without optDelay the stored 10 seconds and the alarm are ignored, and both parts become 0, the
  // alarm's too, not False.
  EXPECT_EQ(
      PauseFor({{"optDelay", false}, {"txtSeconds", 10.0}, {"chkAlarm", true}, {"txtUserMessage", "Remove the plate"}}),
      "PAUSED,0,0,Remove the plate");
  // A comma separates the parts, so one inside the message is replaced by character 255. Left
  // alone, "a,b" would split into five parts instead of four.
  const QString withComma = PauseFor({{"optDelay", false}, {"txtUserMessage", "a,b"}});
  EXPECT_EQ(withComma, QString("PAUSED,0,0,a") + QChar(255) + "b");
  EXPECT_EQ(withComma.split(',').size(), 4);
}

TEST(DelayExecute, TheSecondsKeepAPointInEveryLocale) {
  // A default-constructed QLocale is a copy of the current default, so it has to be taken before
  // setDefault to have something to restore.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // German formatting would write 2,5 and shift every later part by one. The absent message counts
  // as empty.
  const QString text = PauseFor({{"optDelay", true}, {"txtSeconds", 2.5}, {"chkAlarm", false}});
  QLocale::setDefault(before);
  EXPECT_EQ(text, "PAUSED,2.5,False,");
}

TEST(DelayExecute, QueryPassesGiveNothingAndEveryPassRefreshesTheText) {
  CmdFields runList;
  // Both flags are set at once to show that a call handles one of them: GetQuery first, PostQuery
  // on the next call.
  const auto query = AddQuery(runList, true, true);
  const auto entry = AddEntry(runList, "DELAY.3.1", {{"optDelay", true}, {"txtSeconds", 10.0}, {"chkAlarm", true}});
  EXPECT_EQ(delay::Execute(runList, "DELAY.3.1", delay::Captions()), "");
  EXPECT_EQ(query->Value("HIDDEN:GetQuery"), QVariant(false));
  EXPECT_EQ(query->Value("HIDDEN:PostQuery"), QVariant(true)) << "the post-query flag is left to its own pass";
  // The entry's text is rebuilt even on a pass that returns nothing.
  EXPECT_EQ(entry->Text, "Delay 10 seconds Sound alarm when pause complete");
  EXPECT_EQ(delay::Execute(runList, "DELAY.3.1", delay::Captions()), "");
  EXPECT_EQ(query->Value("HIDDEN:PostQuery"), QVariant(false));
}

// A settings fragment and the range it must lead to; 1 and 3600 are the values used where no rule
// applies.
struct LimitCase {
  const char *name;
  const char *rules;
  int min;
  int max;
};

TEST(DelayLimits, PauseTimeRules) {
  // The rule name matches in either case but not with a blank behind it, and numbering must start
  // at Limit_01 without a gap. Each bound falls back by itself: "x,60" keeps the minimum of 1 and
  // still takes 60.
  const LimitCase cases[] = {
      {"no rules", "", 1, 3600},
      {"second entry, lower case", "[Rules]\r\nLimit_01=VOLUME,1,2\r\nLimit_02=pausetime,5,600\r\n", 5, 600},
      {"gap at Limit_01", "[Rules]\r\nLimit_02=PAUSETIME,5,600\r\n", 1, 3600},
      {"blank after the name", "[Rules]\r\nLimit_01=PAUSETIME ,50,6000\r\n", 1, 3600},
      {"minimum only", "[Rules]\r\nLimit_01=PAUSETIME,10\r\n", 10, 3600},
      {"not a number", "[Rules]\r\nLimit_01=PAUSETIME,x,60\r\n", 1, 60},
  };
  for (const LimitCase &c : cases) {
    // PauseTimeRange takes no argument and reads the stored rules, so the settings are written
    // anew for each row.
    utiltest::WriteInstrument(true, true, QString::fromLatin1(c.rules));
    const delay::Range range = delay::PauseTimeRange();
    EXPECT_EQ(range.Min, c.min) << c.name;
    EXPECT_EQ(range.Max, c.max) << c.name;
  }
}

TEST(DelayValidation, RangeCheckOfTimedDelays) {
  struct Case {
    bool timed;
    double seconds;
    bool autoCorrect;
    const char *failText;
    bool valid;
    bool result;
    double after;
  };
  // A corrected value is valid but still returns false: 0 becomes 1, with Valid true and result
  // false. Without auto-correct the value stays as it was. The last row passes with 0 because an
  // untimed delay has no range to keep.
  const Case cases[] = {
      {true, 0, false, "seconds too low (1 - 3600)\r\n", false, false, 0},
      {true, 0, true, "seconds too low (1 - 3600) auto corrected to minimum\r\n", true, false, 1},
      {true, 4000, false, "seconds too high (1 - 3600)\r\n", false, false, 4000},
      {true, 10, false, "", true, true, 10},
      {false, 0, false, "", true, true, 0},
  };
  for (const Case &c : cases) {
    Fields command;
    command.Add(c.timed, "optDelay");
    // The caption opens the fail text, as in "seconds too low".
    command.Add(c.seconds, "txtSeconds")->Caption = "seconds";
    const bool result = delay::ValidateDelay(command, c.autoCorrect, {});
    EXPECT_EQ(command.FailText, QString::fromLatin1(c.failText)) << c.seconds;
    EXPECT_EQ(command.Valid, c.valid) << c.seconds;
    EXPECT_EQ(result, c.result) << c.seconds;
    EXPECT_EQ(command.Value("txtSeconds").toDouble(), c.after) << c.seconds;
  }
}

// SetUp writes plain settings but does not load the form, so a test can put its own rules in place
// before it calls Load.
class DelayForm : public ::testing::Test {
protected:
  void SetUp() override { utiltest::WriteInstrument(); }
  void Load() {
    form = std::make_unique<delay::frmCmd>();
    form->Load();
  }
  template <class T> T *control(const char *name) { return form->Frame()->findChild<T *>(name); }
  std::unique_ptr<delay::frmCmd> form;
};

TEST_F(DelayForm, ANewCommandTakesTheRuleMinimumAndTheStoredDefaults) {
  utiltest::WriteInstrument(true, true, "[Rules]\r\nLimit_01=OTHER,1,2\r\nLimit_02=PAUSETIME,5,600\r\n");
  Load();
  CmdFields doc;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "DELAY.3");
  QStringList keys;
  for (const auto &field : *record)
    keys << field->Key + "=" + field->Value.toString() + " (" + field->Caption + ")";
  EXPECT_EQ(keys, QStringList({"optDelay=true (Duration)", "txtSeconds=5 (seconds)",
                               "chkAlarm=false (Sound alarm when pause complete)", "optPressKey=false (Wait for user)",
                               "txtUserMessage= (User message)"}));
  // The strings above cannot tell an int 5 from a double 5, so the type is checked by itself.
  EXPECT_EQ(record->Value("txtSeconds").typeId(), QMetaType::Double);
  EXPECT_EQ(record->Text, "Delay 5 seconds");
  EXPECT_EQ(control<QScrollBar>("udSeconds")->minimum(), 5);
  EXPECT_EQ(control<QScrollBar>("udSeconds")->maximum(), 600);
}

TEST_F(DelayForm, NeitherOptionStoredRunsAsAWait) {
  // With both options stored as 0 neither button is chosen, and everything that follows treats the
  // command as a wait for the user.
  utiltest::WriteInstrument(true, true, "[Settings_Pause]\r\nDelay=0\r\nPressKey=0\r\nUserMessage=Check\r\n");
  Load();
  CmdFields doc;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "DELAY.3");
  EXPECT_FALSE(control<QRadioButton>("optDelay")->isChecked());
  EXPECT_FALSE(control<QRadioButton>("optPressKey")->isChecked());
  EXPECT_EQ(record->Text, "Delay Wait for user");
  EXPECT_FALSE(control<QLineEdit>("txtSeconds")->isEnabled());
  CmdFields runList;
  AddQuery(runList);
  bool reset = false;
  const auto entry = form->AddToList(nullptr, doc, runList, "DELAY.3", reset);
  ASSERT_TRUE(entry);
  EXPECT_EQ(form->Execute(runList, entry->Key), "PAUSED,0,0,Check");
}

TEST_F(DelayForm, OptionsAreOneGroupAndShowingLeavesTheCommandUnchanged) {
  Load();
  CmdFields doc;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "DELAY.3");
  record->SetValue("optDelay", false);
  record->SetValue("optPressKey", true);
  record->SetValue("txtUserMessage", "Hello");
  // Filling the controls from the record must not count as an edit, or merely showing a command
  // would mark it changed.
  form->GetFields(doc, "DELAY.3");
  EXPECT_FALSE(record->Changed);
  EXPECT_TRUE(control<QRadioButton>("optPressKey")->isChecked());
  EXPECT_FALSE(control<QRadioButton>("optDelay")->isChecked());
  control<QRadioButton>("optDelay")->click();
  EXPECT_TRUE(record->Changed);
  EXPECT_FALSE(control<QRadioButton>("optPressKey")->isChecked());
  control<QRadioButton>("optDelay")->click();
  EXPECT_TRUE(control<QRadioButton>("optDelay")->isChecked()) << "a click keeps the chosen option";
  // The minus sign and the letter are gone once SetFields has stored the text, leaving 12.5.
  control<QLineEdit>("txtSeconds")->setText("-12.5s");
  form->SetFields(doc, "DELAY.3");
  EXPECT_EQ(record->Value("txtSeconds").toDouble(), 12.5);
  EXPECT_EQ(record->Value("optDelay"), QVariant(true));
  EXPECT_EQ(record->Text, "Delay 12.5 seconds");
}

TEST_F(DelayForm, ValidationReadsTheLimitsAfreshAndDefaultsAreSaved) {
  Load();
  CmdFields doc;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "DELAY.3");
  record->SetValue("txtSeconds", 700.0);
  EXPECT_TRUE(form->ValidateFields(*record, false));
  // The form is not loaded again, so the failure shows that validation reads the rules itself: 700
  // fits 1 to 3600 but not 5 to 600.
  utiltest::WriteInstrument(true, true, "[Rules]\r\nLimit_01=PAUSETIME,5,600\r\n");
  EXPECT_FALSE(form->ValidateFields(*record, false)) << "the page still shows 1 to 3600, the rules say 600";
  EXPECT_EQ(record->FailText, "seconds too high (5 - 600)\r\n");

  record->SetValue("chkAlarm", true);
  record->SetValue("txtSeconds", 10.0);
  // Flags are stored as 1 and 0, and the double 10.0 as 10.
  form->SaveDefaultValues(doc, "DELAY.3");
  const IniHelper ini;
  const QString file = testsupport::DataDir() + "/Pellion.ini";
  EXPECT_EQ(ini.ReadValue("Settings_Pause", "Delay", file, ""), "1");
  EXPECT_EQ(ini.ReadValue("Settings_Pause", "DelaySeconds", file, ""), "10");
  EXPECT_EQ(ini.ReadValue("Settings_Pause", "Alarm", file, ""), "1");
  EXPECT_EQ(ini.ReadValue("Settings_Pause", "PressKey", file, ""), "0");
}

} // namespace
