/*
 * Checks the reading of pump records, the start lines, and the polling loop that fills the
 * reservoir until its sensor changes or the time limit runs out. A fill spans many Execute calls:
 * the flags in the query record select the pass, a RunState owned by the caller carries progress
 * from call to call, and the sensor's reply travels through a hidden field of the entry. RunFill
 * plays the part of the run for the tests that need the whole sequence. The form tests cover the
 * pump list, the speed label and the saved defaults.
 */
#include "cmdfields.h"
#include "fields.h"
#include "inihelper.h"
#include "pumpcontrol/frmcmd.h"
#include "pumpcontrol/pumpcontrol.h"
#include "pumprecords.h"
#include "testsupport.h"
#include "utilitytestsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using utiltest::AddEntry;
using utiltest::AddQuery;

// Each item holds caption, role, pump number and time limit. The %1 is the time limit of the
// reservoir pump, filled in by WritePumps.
const char *kPumps = "[PumpControl]\r\n"
                     "SpeedMin=1\r\n"
                     "SpeedMax=5\r\n"
                     "Item1=\"Waste pump\",EMPTY,1,30\r\n"
                     "Item2=\"Wash fill\",WASHFILL,2,30\r\n"
                     "Item3=\"Reservoir fill\",NCFILL,3,%1\r\n";

// The extra text is appended after arg has run, so a percent sign in it is left alone. It follows
// the pump items and therefore has to open a section of its own.
void WritePumps(const QString &timeLimit = "60", const QString &extra = QString()) {
  utiltest::WriteInstrument(true, true, QString::fromLatin1(kPumps).arg(timeLimit) + extra);
}

TEST(PumpRecords, ByItemOrByRole) {
  // Doubled quotes inside a caption disappear altogether. There is no Item5, which is the gap that
  // keeps Item6 from being found by its role.
  utiltest::WriteInstrument(true, true,
                            "[PumpControl]\r\nItem1=\"Waste \"\"big\"\" pump\",EMPTY,1,30\r\nItem2=\"Fill A\",ncfill,2,"
                            "15.5\r\nItem3=\"Fill B\",NCFILL,4,20\r\nItem4=\"Fill C\",NCFILL,5,20\r\n"
                            "Item6=\"After gap\",WASHFILL,6,1\r\n");
  EXPECT_EQ(ReadPumpRecord("1", ""), (PumpRecord{"1", "Waste big pump", "EMPTY", 1, 30}));
  // Item2 has its role in lower case and is passed over, so Item3 is the first match. A search by
  // role leaves the key empty.
  EXPECT_EQ(ReadPumpRecord("", "NCFILL"), (PumpRecord{"", "Fill B", "NCFILL", 4, 20}))
      << "whole, case-sensitive, lowest n";
  EXPECT_EQ(ReadPumpRecord("", "WASHFILL"), (PumpRecord{})) << "a gap ends the search";
  // An unknown item still returns the key it was asked for, with all other members empty or 0.
  EXPECT_EQ(ReadPumpRecord("0", ""), (PumpRecord{"0", "", "", 0, 0}));
  EXPECT_EQ(ReadPumpRecord("2", "NCFILL").Caption, "Fill B") << "the role search overrides the key";
}

TEST(PumpRecords, SpeedTexts) {
  const char *texts[] = {"", "10%", "25%", "50%", "75%", "100%", ""};
  // Steps 1 to 5 have a text; 0 and 6 lie just outside and give an empty one.
  for (qint16 step = 0; step <= 6; ++step)
    EXPECT_EQ(GetSpeedPercentText(step), texts[step]) << step;
}

TEST(PumpControlExecute, StartLinesOfTheChosenPump) {
  utiltest::WriteInstrument(true, true,
                            "[PumpControl]\r\nItem1=\"Other\",EMPTY,1,30\r\nItem2=\"Pump two\",NCFILL,2,30\r\n");
  CmdFields runList;
  AddQuery(runList);
  // The pump is found by its caption without regard to case, so "pump TWO" selects Item2.
  AddEntry(runList, "PUMPCONTROL.3.1", {{"cboPump", "pump TWO"}, {"hsbSpeed", QVariant::fromValue(qint16(3))}});
  pumpcontrol::RunState state;
  EXPECT_EQ(pumpcontrol::Execute(runList, "PUMPCONTROL.3.1", state),
            "SET_SPEED PUMP_2 3\r\nSET_DIR PUMP_2 FORWARD\r\nSTART PUMP_2\r\n");
}

// Drives one command through its calls as the run does, answering each
// "STATUS RESERVOIR" with the next reply; gives every text sent.
QStringList RunFill(const QStringList &replies, pumpcontrol::RunState &state) {
  CmdFields runList;
  // GetQuery starts set, so the first call is the query pass, which sends nothing. The call after
  // it sends the start lines.
  const auto query = AddQuery(runList, true);
  const auto entry = AddEntry(runList, "PUMPCONTROL.3.1", {{"cboPump", "Reservoir fill"}, {"hsbSpeed", 2}});
  QStringList sent;
  EXPECT_EQ(pumpcontrol::Execute(runList, "PUMPCONTROL.3.1", state), "");
  EXPECT_EQ(query->Value("HIDDEN:GetQuery"), QVariant(false));
  sent << pumpcontrol::Execute(runList, "PUMPCONTROL.3.1", state);
  int reply = 0;
  // The cap ends the loop should a fill never finish.
  for (int cycle = 0; cycle < 2000; ++cycle) {
    // First half of a cycle: the command either sends its next text or, when it is done, clears
    // PostQuery itself, which is how the loop learns of the end.
    query->SetValue("HIDDEN:PostQuery", true);
    query->SetValue("HIDDEN:CheckPostQuery", false);
    const QString text = pumpcontrol::Execute(runList, "PUMPCONTROL.3.1", state);
    if (!query->Value("HIDDEN:PostQuery").toBool()) {
      EXPECT_EQ(text, "");
      break;
    }
    sent << text;
    if (text == "STATUS RESERVOIR\r\n") {
      if (!entry->Item("HIDDEN:QuerySTATUS RESERVOIR"))
        entry->Add(QString(), "HIDDEN:QuerySTATUS RESERVOIR");
      // When the replies run out the last one is repeated, so {"CLOSED"} means a reservoir that
      // never fills. The list must not be empty, because last() is evaluated on every round.
      entry->SetValue("HIDDEN:QuerySTATUS RESERVOIR", replies.value(reply++, replies.last()));
      // Real time has to pass for a short limit such as 0.2 to run out before the 2000 cycles do.
      QThread::msleep(2);
    }
    // Second half of a cycle: the stored reply is looked at without sending anything, and what
    // follows from it shows in the next text.
    query->SetValue("HIDDEN:PostQuery", false);
    query->SetValue("HIDDEN:CheckPostQuery", true);
    EXPECT_EQ(pumpcontrol::Execute(runList, "PUMPCONTROL.3.1", state), "");
    query->SetValue("HIDDEN:CheckPostQuery", false);
  }
  EXPECT_FALSE(entry->Item("HIDDEN:QuerySTATUS RESERVOIR")) << "the reply field is gone at the end";
  return sent;
}

TEST(PumpControlExecute, PollsUntilTheReservoirIsFullThenStops) {
  WritePumps();
  pumpcontrol::RunState state;
  const QString stop = "STOP PUMP_3\r\nSET_DIR PUMP_3 REVERSE\r\nSTART PUMP_3\r\nSTATUS ALL\r\nSTOP PUMP_3\r\n";
  // Four replies make four status requests; with the start and the stop text that is six. The stop
  // text also runs the pump backwards for a while before the final stop.
  EXPECT_EQ(RunFill({"CLOSED", "CLOSED", "CLOSED", "OPEN"}, state),
            QStringList({"SET_SPEED PUMP_3 2\r\nSET_DIR PUMP_3 FORWARD\r\nSTART PUMP_3\r\n", "STATUS RESERVOIR\r\n",
                         "STATUS RESERVOIR\r\n", "STATUS RESERVOIR\r\n", "STATUS RESERVOIR\r\n", stop}));
  // A second command starts afresh.
  EXPECT_EQ(RunFill({"OPEN"}, state).size(), 3);
}

TEST(PumpControlExecute, TheTimeLimitEndsTheFill) {
  WritePumps("0");
  pumpcontrol::RunState state;
  EXPECT_EQ(RunFill({"CLOSED"}, state).size(), 3) << "a limit of 0 stops after the first reply";

  // How many polls fit into the limit depends on the machine, so only the smallest count and the
  // closing text are checked.
  WritePumps("0.2");
  const QStringList sent = RunFill({"CLOSED"}, state);
  EXPECT_GE(sent.size(), 3);
  EXPECT_TRUE(sent.last().startsWith("STOP PUMP_3"));
}

TEST(PumpControlExecute, SensorTextFromTheSettings) {
  // Polling goes on while the reply equals the configured empty text. "CLOSED" differs from
  // "closed", so the first reply already ends the fill, leaving start, one request and stop.
  WritePumps("60", "[Settings_PumpControl]\r\nSensorStatusEmpty=closed\r\n");
  pumpcontrol::RunState state;
  EXPECT_EQ(RunFill({"CLOSED"}, state).size(), 3) << "lower case never matches the instrument's upper case";
}

TEST(PumpControlValidation, APumpThatIsNotConfiguredFails) {
  WritePumps();
  Fields command;
  // Validation goes by the caption, which must belong to a pump in the present settings.
  command.Add("Reservoir fill", "cboPump");
  EXPECT_TRUE(pumpcontrol::ValidatePumpControl(command));
  EXPECT_TRUE(command.Valid);
  command.SetValue("cboPump", "Old pump");
  EXPECT_FALSE(pumpcontrol::ValidatePumpControl(command));
  EXPECT_FALSE(command.Valid);
  EXPECT_EQ(command.FailText, "Pump \"Old pump\" is not configured.\r\n");
}

// There is no SetUp here, so each test has to write its pumps before it calls Load.
class PumpControlForm : public ::testing::Test {
protected:
  void Load() {
    form = std::make_unique<pumpcontrol::frmCmd>();
    form->Load();
  }
  template <class T> T *control(const char *name) { return form->Frame()->findChild<T *>(name); }
  std::unique_ptr<pumpcontrol::frmCmd> form;
};

TEST_F(PumpControlForm, OnlyReservoirPumpsAreListedAndNewCommandsStartAtTheMinimum) {
  utiltest::WriteInstrument(true, true,
                            "[PumpControl]\r\nItem1=\"Waste pump\",EMPTY,1,30\r\nItem2=\"Fill one\",ncfill,2,30\r\n"
                            "Item3=\"Fill two\",NCFILL,3,30\r\n");
  Load();
  CmdFields doc;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "PUMPCONTROL.3");
  QStringList items;
  for (int i = 0; i < control<QComboBox>("cboPump")->count(); ++i)
    items << control<QComboBox>("cboPump")->itemText(i);
  // The list accepts the role in either case, unlike ReadPumpRecord, which passes over "ncfill".
  EXPECT_EQ(items, QStringList({"Fill one", "Fill two"}));
  EXPECT_EQ(record->Value("cboPump"), QVariant("Fill one"));
  EXPECT_EQ(record->Value("hsbSpeed"), QVariant::fromValue(qint16(1)));
  EXPECT_EQ(control<QLabel>("lblField_3")->text(), "10%");
  EXPECT_EQ(record->Text, "Pump Control: Fill one");
}

TEST_F(PumpControlForm, SpeedRangeAndSavedDefaults) {
  WritePumps("60", "");
  QString ini = QString::fromLatin1(testsupport::ReadFile(testsupport::DataDir() + "/Pellion.ini"));
  // Raising the maximum lets the slider reach 6, a step without a percentage text, so the label
  // goes blank.
  ini.replace("SpeedMax=5", "SpeedMax=7");
  testsupport::WriteFile(testsupport::DataDir() + "/Pellion.ini", ini.toLatin1());
  Load();
  CmdFields doc;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "PUMPCONTROL.3");
  form->GetFields(doc, "PUMPCONTROL.3");
  EXPECT_FALSE(record->Changed);
  control<QSlider>("hsbSpeed")->setValue(6);
  EXPECT_TRUE(record->Changed);
  EXPECT_EQ(control<QLabel>("lblField_3")->text(), "");
  // The new speed goes from the slider to the record here, and from the record to the stored
  // defaults in the next call. Only then can a new command start at 6.
  form->SetFields(doc, "PUMPCONTROL.3");
  form->SaveDefaultValues(doc, "PUMPCONTROL.3");
  const auto fresh = doc.Add(form.get(), "MAINSEQUENCE.1", "PUMPCONTROL.4");
  EXPECT_EQ(fresh->Value("hsbSpeed"), QVariant::fromValue(qint16(6)));
  EXPECT_EQ(fresh->Value("cboPump"), QVariant("Reservoir fill"));
}

} // namespace
