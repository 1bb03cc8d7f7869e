// The Main Sequence: its fields, its run-list entry, its query and main
// passes and its validation.
#include "flowfixture.h"
#include "inihelper.h"
#include "mainsequence/frmcmd.h"
#include "mainsequence/mainsequence.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using flowtest::FieldKeys;
using flowtest::WriteInstrumentFiles;

QString PellionValue(const QString &section, const QString &key) {
  IniHelper::ClearCache();
  return IniHelper().ReadValue(section, key, testsupport::DataDir() + "/Pellion.ini", "<none>");
}

// A run list holding the Main Sequence entry as the run plug-in finds it.
struct RunList {
  CmdFields list;
  std::shared_ptr<Fields> entry;
  // Shares the QUERY record held by the list, so a test can switch passes and read what Execute
  // stored there.
  std::shared_ptr<Fields> query;

  RunList(const QString &cage, bool head, bool tip, bool origin = true) {
    entry = list.Add(nullptr, QString(), "MAINSEQUENCE.1.1");
    entry->Add(cage, mainsequence::kCageField);
    entry->Add(head, mainsequence::kHeadCheckField);
    entry->Add(QString("Nest 8"), mainsequence::kNestField);
    // Anything but "Microtiter" gets the serial-dilute head and tip, and that includes the
    // "Single" module.
    entry->Add(QString(cage == "Microtiter" ? "MT 96" : "SD 8 channel"), mainsequence::kHeadField);
    entry->Add(tip, mainsequence::kTipCheckField);
    entry->Add(QString(cage == "Microtiter" ? "MT tip" : "SD tip 300"), mainsequence::kTipField);
    entry->Add(origin, mainsequence::kOriginField);
    // Stands for the reply to the STATUS SPEED S query. The main pass ends by setting the syringe
    // back to this speed, hence the closing SET_SPEED S 250 in the expected texts.
    entry->Add(QString("250"), "HIDDEN:QuerySTATUS SPEED S");
    query = list.Add(nullptr, QString(), "QUERY");
    // Exactly one flag is set, so the first Execute makes the query pass. With all three false it
    // makes the main pass.
    query->Add(true, "HIDDEN:GetQuery");
    query->Add(false, "HIDDEN:PostQuery");
    query->Add(false, "HIDDEN:CheckPostQuery");
  }
  // The two passes the run plug-in makes for a command.
  std::pair<QString, QString> Run(const QString &deviceModule = "Pellion") {
    QString kind;
    const QString queries = mainsequence::Execute(list, "MAINSEQUENCE.1.1", deviceModule, kind);
    // Execute picks its pass from this flag, so it has to be cleared between the two calls. For
    // the Pellion the flag is cleared here by the caller; the list stays the same, so the main
    // pass sees what the query pass stored. A RunList is therefore good for one Run.
    query->SetValue("HIDDEN:GetQuery", false);
    const QString main = mainsequence::Execute(list, "MAINSEQUENCE.1.1", deviceModule, kind);
    return {queries, main};
  }
};

class MainSequenceTest : public ::testing::Test {
protected:
  // Some tests rewrite Installed values or whole settings files, so each test starts from fresh
  // ones.
  void SetUp() override { WriteInstrumentFiles(); }
};

TEST_F(MainSequenceTest, SerialDiluteWithHeadAndTipsQueriesThenSetsSpeedAndOrigin) {
  RunList run("Serial Dilute", true, true);
  const auto [queries, main] = run.Run();
  EXPECT_EQ(queries, "STATUS SPEED S\r\nPOS S\r\n");
  // The first speed is the last value of the S axis in Device_Type1_Cage2, 400. The move follows
  // at that speed, and then the queried 250 is restored.
  EXPECT_EQ(main, "SET_SPEED S 400\r\nMOVE S 580\r\nSET_SPEED S 250\r\n");
  // The query record holds item numbers counted from 1, not names: "Serial Dilute" is Item2 of
  // CageType, while nest, head and tip are each the first of their list.
  EXPECT_EQ(run.query->Value("HIDDEN:Cage").toInt(), 2);
  EXPECT_EQ(run.query->Value("HIDDEN:Nest").toInt(), 1);
  EXPECT_EQ(run.query->Value("HIDDEN:Head").toInt(), 1);
  EXPECT_EQ(run.query->Value("HIDDEN:Tip").toInt(), 1);
  EXPECT_EQ(PellionValue("NestType", "Installed"), "1");
  EXPECT_EQ(PellionValue("HeadType", "Installed"), "1");
  EXPECT_EQ(PellionValue("TipType", "Installed"), "1");
}

TEST_F(MainSequenceTest, PassTextsByModuleAndChoices) {
  struct Case {
    const char *name;
    QString cage;
    bool head, tip, origin;
    QString queries, main;
  };
  // The microtiter speed comes from the S axis of Device_Type1_Cage3, where 401.5 is rounded to
  // 402. "Single" is module 1, which has no axis section, so its speed is 0 and no move is sent.
  // Turning the origin reset off drops only the MOVE line; both speed lines stay. Without tips the
  // queries are still sent but the main pass is empty, and without a head both passes are.
  const QList<Case> cases = {
      {"microtiter asks the magazine", "Microtiter", true, true, true, "STATUS SPEED S\r\nPOS S\r\nSTATUS MAGAZINE\r\n",
       "SET_SPEED S 402\r\nMOVE S 676\r\nSET_SPEED S 250\r\n"},
      {"another kind never moves the syringe", "Single", true, true, true, "STATUS SPEED S\r\nPOS S\r\n",
       "SET_SPEED S 0\r\nSET_SPEED S 250\r\n"},
      {"no origin reset", "Serial Dilute", true, true, false, "STATUS SPEED S\r\nPOS S\r\n",
       "SET_SPEED S 400\r\nSET_SPEED S 250\r\n"},
      {"head without tips only asks", "Serial Dilute", true, false, true, "STATUS SPEED S\r\nPOS S\r\n", ""},
      {"no head sends nothing", "Serial Dilute", false, false, true, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh list for each case, since Run leaves its list past the query pass.
    RunList run(c.cage, c.head, c.tip, c.origin);
    const auto [queries, main] = run.Run();
    EXPECT_EQ(queries, c.queries);
    EXPECT_EQ(main, c.main);
  }
}

TEST_F(MainSequenceTest, WithoutHeadOnlyTheModuleIsRecorded) {
  RunList run("Serial Dilute", false, false);
  run.Run();
  EXPECT_EQ(run.query->Value("HIDDEN:Cage").toInt(), 2);
  // Not a zero but no field at all: without a head the nest, head and tip steps are passed over,
  // and the head number in the settings file is not touched either.
  EXPECT_FALSE(run.query->Item("HIDDEN:Head"));
  EXPECT_EQ(PellionValue("HeadType", "Installed"), "1") << "left as it was";
}

TEST_F(MainSequenceTest, AnotherDriverSendsNothingAndEndsTheQueryPass) {
  RunList run("Serial Dilute", true, true);
  QString kind;
  EXPECT_EQ(mainsequence::Execute(run.list, "MAINSEQUENCE.1.1", "Generic", kind), "");
  // Execute clears the flag itself here, although it sends nothing. The second call is then a main
  // pass, and it is empty as well.
  EXPECT_FALSE(run.query->Value("HIDDEN:GetQuery").toBool());
  EXPECT_EQ(mainsequence::Execute(run.list, "MAINSEQUENCE.1.1", "Generic", kind), "");
  // A driver name in lower case is the Pellion all the same.
  RunList lower("Serial Dilute", true, true);
  EXPECT_EQ(lower.Run("pellion").second, "SET_SPEED S 400\r\nMOVE S 580\r\nSET_SPEED S 250\r\n");
}

TEST_F(MainSequenceTest, PostQueryAndCheckPassesAreEmpty) {
  // GetQuery is cleared first, so that the flag under test alone chooses the pass. Both passes
  // send nothing, and PostQuery is false afterwards, whichever flag was set.
  for (const char *flag : {"HIDDEN:PostQuery", "HIDDEN:CheckPostQuery"}) {
    RunList run("Serial Dilute", true, true);
    run.query->SetValue("HIDDEN:GetQuery", false);
    run.query->SetValue(flag, true);
    QString kind;
    EXPECT_EQ(mainsequence::Execute(run.list, "MAINSEQUENCE.1.1", "Pellion", kind), "");
    EXPECT_FALSE(run.query->Value("HIDDEN:PostQuery").toBool());
  }
}

TEST_F(MainSequenceTest, TypeMissingFromTheConfigurationWritesNothing) {
  // Item 4 differs from the first head on purpose: if the unknown name below fell back to item 1,
  // the file would read "1" instead of "4".
  IniHelper().WriteValue("HeadType", "Installed", testsupport::DataDir() + "/Pellion.ini", "4");
  RunList run("Serial Dilute", true, true);
  run.entry->SetValue(mainsequence::kHeadField, "Retired head");
  const auto [queries, main] = run.Run();
  // One unknown type stops the whole query pass, so even the speed and position queries are not
  // sent.
  EXPECT_EQ(queries, "");
  EXPECT_EQ(PellionValue("HeadType", "Installed"), "4") << "never replaced by the first head";
  EXPECT_EQ(PellionValue("NestType", "Installed"), "1");
  EXPECT_FALSE(run.query->Item("HIDDEN:Head"));
}

// ---- validation ---------------------------------------------------------------

Fields Root(const QString &cage, bool head, const QString &headType, bool tip, const QString &tipType) {
  Fields record;
  record.Add(cage, mainsequence::kCageField);
  record.Add(head, mainsequence::kHeadCheckField);
  record.Add(QString("Nest 8"), mainsequence::kNestField);
  record.Add(headType, mainsequence::kHeadField);
  record.Add(tip, mainsequence::kTipCheckField);
  record.Add(tipType, mainsequence::kTipField);
  return record;
}

TEST_F(MainSequenceTest, ValidationOfThePellionRecord) {
  struct Case {
    const char *name;
    Fields record;
    QString failText;
  };
  const QString ini = testsupport::DataDir() + "/Pellion.ini";
  QList<Case> cases;
  // The tip's last four values in Pellion.ini are flags for the heads it fits. "SD tip 300" has
  // 1,1,1,1 and passes. "SD tip no 8" has 1,1,0,1, and the 0 in third place bars it from the
  // 8-channel head. "Short tip" ends after 5,300 and has no flags to read, so it is refused. "MT
  // tip" has four zeros there and still passes, because the head "MT 96" has a name that is not
  // tied to a flag.
  cases.append({"tip fits the head", Root("Serial Dilute", true, "SD 8 channel", true, "SD tip 300"), ""});
  cases.append({"8-channel head with a tip not made for it",
                Root("Serial Dilute", true, "SD 8 channel", true, "SD tip no 8"),
                "Tip type cannot be used with this head type"});
  cases.append({"tip record too short", Root("Serial Dilute", true, "SD single", true, "Short tip"),
                "Tip type cannot be used with this head type"});
  cases.append(
      {"head without tips is not checked", Root("Serial Dilute", true, "SD 8 channel", false, "SD tip no 8"), ""});
  cases.append(
      {"a head of another name takes any tip with flags", Root("Microtiter", true, "MT 96", true, "MT tip"), ""});
  cases.append({"module missing from its list", Root("Old module", false, "SD 8 channel", false, ""),
                "The pipetting module \"Old module\" is not in the instrument configuration"});
  cases.append({"head missing from its list", Root("Serial Dilute", true, "Retired head", false, ""),
                "The head type \"Retired head\" is not in the instrument configuration"});
  cases.append({"tip missing from its list", Root("Serial Dilute", true, "SD 8 channel", true, "Retired tip"),
                "The tip type \"Retired tip\" is not in the instrument configuration"});
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The result, FailText and Valid have to agree: a valid record returns true and carries an
    // empty text.
    EXPECT_EQ(mainsequence::Validate(c.record, "Pellion", QString()), c.failText.isEmpty());
    EXPECT_EQ(c.record.FailText, c.failText);
    EXPECT_EQ(c.record.Valid, c.failText.isEmpty());
  }
  // Validation only reads the settings: records with other modules have been checked, and the
  // installed one is still 2.
  EXPECT_EQ(PellionValue("CageType", "Installed"), "2");
}

TEST_F(MainSequenceTest, MicrotiterModuleAlwaysHoldsAHead) {
  Fields record = Root("Microtiter", false, "MT 96", true, "Short tip");
  // The record comes in without a head, and Validate ticks the head itself before it looks at the
  // tips. If it checked the tips first, the missing head would skip that step and "Short tip"
  // would pass.
  EXPECT_FALSE(mainsequence::Validate(record, "Pellion", QString()));
  EXPECT_TRUE(record.Value(mainsequence::kHeadCheckField).toBool());
  EXPECT_EQ(record.FailText, "Tip type cannot be used with this head type")
      << "the tip check runs as for a pre-installed head";
}

TEST_F(MainSequenceTest, PipettorCheckComparesWholeNames) {
  const QString deviceIni = testsupport::DataDir() + "/Generic.ini"; // the installed type is "P200"
  // The two options exclude each other, so "any" is stored as the opposite of "specific".
  const auto record = [](bool specific, const QString &list) {
    Fields r;
    r.Add(!specific, mainsequence::kAnyField);
    r.Add(specific, mainsequence::kSpecificField);
    r.Add(list, mainsequence::kPipettorsField);
    return r;
  };
  const QString fail = "The current selected/installed pipettor type :|(P200)|is not within the list of pipettor "
                       "types that have|been selected for this file.";
  // With "any" the list is not looked at. Otherwise one entry has to equal the installed "P200" as
  // a whole, whatever its letter case: "p200" passes, while "P20" and "P2000" fail although one is
  // part of the other. An empty list matches nothing and fails.
  const QList<std::tuple<bool, QString, QString>> cases = {
      {false, "", ""},       {true, "P20,P200", ""}, {true, "p200", ""},
      {true, "P2000", fail}, {true, "P20", fail},    {true, "", fail},
  };
  for (const auto &[specific, list, failText] : cases) {
    SCOPED_TRACE(list.toStdString());
    Fields r = record(specific, list);
    EXPECT_EQ(mainsequence::Validate(r, "Generic", deviceIni), failText.isEmpty());
    EXPECT_EQ(r.FailText, failText);
  }
}

// ---- the form -----------------------------------------------------------------

TEST_F(MainSequenceTest, NewRootHoldsItsFieldsInOrder) {
  mainsequence::frmCmd form;
  // The form is loaded before it is handed to Add, which has it fill the new root with fields and
  // defaults.
  ASSERT_TRUE(form.Load().Loaded);
  CmdFields document;
  const auto root = document.Add(&form, QString(), "MAINSEQUENCE.1");
  QStringList expected = {"cboDeviceType",
                          "cboPellionCageType",
                          "chkPellionPreinstalledHead",
                          "cboPellionNestType",
                          "cboPellionHeadType",
                          "chkPellionPreinstalledTip",
                          "cboPellionTipType",
                          "chkAspirateOrigin",
                          "HIDDEN:HeadCollect",
                          "HIDDEN:TipCollect",
                          "HIDDEN:VolumeMin",
                          "HIDDEN:VolumeMax",
                          "HIDDEN:VolumeBlowOutMax",
                          "VALIDATE:Register1",
                          "VALIDATE:Register1Locked",
                          "VALIDATE:Register2",
                          "VALIDATE:Register2Locked",
                          "VALIDATE:Register3",
                          "VALIDATE:Register3Locked",
                          "VALIDATE:Register4",
                          "VALIDATE:Register5",
                          "VALIDATE:Register5Locked",
                          "VALIDATE:Register6",
                          "VALIDATE:Register6Locked"};
  // Registers 7 to 20 have no Locked partner, and neither does Register4 in the list above.
  for (int n = 7; n <= 20; ++n)
    expected.append(QString("VALIDATE:Register%1").arg(n));
  EXPECT_EQ(FieldKeys(*root), expected);
  EXPECT_EQ(root->Text, "Main Sequence ");
  // The stored defaults: the installed types, head and tips pre-installed.
  EXPECT_EQ(root->Value("cboDeviceType"), QVariant("Pellion One"));
  // The defaults follow the Installed numbers: module 2 is "Serial Dilute", head 1 is "SD 8
  // channel".
  EXPECT_EQ(root->Value("cboPellionCageType"), QVariant("Serial Dilute"));
  EXPECT_EQ(root->Value("cboPellionHeadType"), QVariant("SD 8 channel"));
  EXPECT_EQ(root->Value("chkPellionPreinstalledTip"), QVariant(true));
  EXPECT_EQ(root->Item("cboPellionTipType")->Caption, "Pellion Tip Type");
  // The registers are 16-bit values. A test that sets one by hand uses qint16 as well, to keep the
  // stored type.
  EXPECT_EQ(root->Value("VALIDATE:Register4").typeId(), QMetaType::Short);
}

// With the serial-dilute module installed and left out of the list by the
// configuration, a new root chooses no module (not the first one listed):
// its page shows none, also once shown again, and validation names the
// module that is missing. A module the list holds is chosen as before.
TEST_F(MainSequenceTest, AnInstalledModuleTheListLeavesOutIsNotReplacedByAnother) {
  const QString ini = testsupport::DataDir() + "/Pellion.ini";
  const struct {
    const char *excluded;
    const char *installed;
    QString cage;    // what the new root holds and its page shows
    QString failure; // what its validation says of the module
  } cases[] = {
      {"1", "2", "",
       "No pipetting module is chosen: the installed module \"Serial Dilute\" is excluded by the instrument "
       "configuration"},
      {"0", "2", "Serial Dilute", ""},
      {"1", "3", "Microtiter", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("excluded ") + c.excluded + ", installed " + c.installed);
    ASSERT_TRUE(IniHelper().WriteValue("Modules", "KVXExcluded", ini, c.excluded));
    ASSERT_TRUE(IniHelper().WriteValue("CageType", "Installed", ini, c.installed));
    // Both settings have to be in the file and the cache dropped before the form loads, because
    // the form builds its module list from them.
    IniHelper::ClearCache();
    mainsequence::frmCmd form;
    ASSERT_TRUE(form.Load().Loaded);
    CmdFields document;
    const auto root = document.Add(&form, QString(), "MAINSEQUENCE.1");
    auto *cage = form.Frame()->findChild<QComboBox *>("cboPellionCageType");
    ASSERT_TRUE(cage);
    EXPECT_EQ(root->Value(mainsequence::kCageField).toString(), c.cage);
    form.GetFields(document, "MAINSEQUENCE.1");
    EXPECT_EQ(cage->currentText(), c.cage);
    // Checks the index as well as the text, since an empty text could also come from a blank entry
    // that is selected. An index below 0 means that nothing is chosen.
    EXPECT_EQ(cage->currentIndex() < 0, c.cage.isEmpty());
    mainsequence::Validate(*root, "Pellion", QString());
    // (Without a module, its heads and tips are not chosen either.)
    const QStringList module = root->FailText.split(u'|').filter(QStringLiteral("pipetting module"));
    EXPECT_EQ(module, c.failure.isEmpty() ? QStringList() : QStringList{c.failure});
  }
}

// A new root holds, from the moment it exists, what a Set of its page would
// store: the registers of the installed types its page shows and the limits
// they give (head "SD 8 channel" 1 to 200 uL, blow-out 10; tips "SD tip 300"
// 5 to 300 uL). Set on the untouched page changes none of it.
TEST_F(MainSequenceTest, NewRootDerivesItsRegistersAndLimitsAtOnce) {
  mainsequence::frmCmd form;
  ASSERT_TRUE(form.Load().Loaded);
  CmdFields document;
  const auto root = document.Add(&form, QString(), "MAINSEQUENCE.1");
  // Register1 is the head's item number, 1, and Register3 the module's, 2. The volume range is
  // what head and tip have in common: the minimum is the larger of 1 and 5, the maximum the
  // smaller of 200 and 300. The blow-out limit of 10 is the head's.
  const QList<std::pair<const char *, double>> expected = {
      {"VALIDATE:Register1", 1}, {"VALIDATE:Register2", 1},      {"VALIDATE:Register3", 2}, {"VALIDATE:Register5", 1},
      {"VALIDATE:Register6", 1}, {"HIDDEN:HeadCollect", 1},      {"HIDDEN:TipCollect", 1},  {"HIDDEN:VolumeMin", 5},
      {"HIDDEN:VolumeMax", 200}, {"HIDDEN:VolumeBlowOutMax", 10}};
  for (const auto &[key, value] : expected)
    EXPECT_EQ(root->Value(key).toDouble(), value) << key;

  form.GetFields(document, "MAINSEQUENCE.1");
  // The values are copied before SetFields, because the root's own fields are what that call
  // writes to.
  QList<std::pair<QString, QVariant>> before;
  for (const auto &field : *root)
    before.append({field->Key, field->Value});
  form.SetFields(document, "MAINSEQUENCE.1");
  for (const auto &[key, value] : before)
    EXPECT_EQ(root->Value(key), value) << key.toStdString();
}

// A check that gives a microtiter module's root its head gives it that
// head's registers and limits too ("MT 96", record 3: 2 to 250 uL, blow-out
// 12; no nest), and ticks the box of the page showing it, so that storing
// the page keeps the head.
TEST_F(MainSequenceTest, AHeadTheCheckGivesIsCarriedAndShown) {
  mainsequence::frmCmd form;
  form.Load();
  CmdFields document;
  const auto root = document.Add(&form, QString(), "MAINSEQUENCE.1");
  // Sets up a microtiter root whose head is not ticked and whose register and collect flag are 0,
  // so that whatever the check fills in can be told from the defaults.
  root->SetValue(mainsequence::kCageField, "Microtiter");
  root->SetValue(mainsequence::kHeadCheckField, false);
  root->SetValue(mainsequence::kHeadField, "MT 96");
  root->SetValue(mainsequence::kTipCheckField, false);
  root->SetValue("VALIDATE:Register1", QVariant::fromValue<qint16>(0));
  root->SetValue("HIDDEN:HeadCollect", QVariant::fromValue<qint16>(0));
  form.GetFields(document, "MAINSEQUENCE.1");
  auto *box = form.Window()->findChild<QCheckBox *>("chkPellionPreinstalledHead");
  ASSERT_FALSE(box->isChecked());

  // Validation changes the record here and does not only judge it. Without tips the limits are the
  // head's own 2 to 250, not narrowed by any tip range.
  EXPECT_TRUE(form.ValidateFields(*root, false));
  EXPECT_TRUE(root->Value(mainsequence::kHeadCheckField).toBool());
  EXPECT_EQ(root->Value("VALIDATE:Register1").toInt(), 3);
  EXPECT_EQ(root->Value("VALIDATE:Register5").toInt(), 0);
  EXPECT_EQ(root->Value("HIDDEN:HeadCollect").toInt(), 1);
  EXPECT_EQ(root->Value("HIDDEN:VolumeMin").toDouble(), 2.0);
  EXPECT_EQ(root->Value("HIDDEN:VolumeMax").toDouble(), 250.0);
  EXPECT_EQ(root->Value("HIDDEN:VolumeBlowOutMax").toDouble(), 12.0);
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(form.Window()->findChild<QComboBox *>("cboPellionHeadType")->isEnabled());
  // Storing copies the page into the root. If the box had stayed unticked, this call would take
  // the head away again and set Register1 back to 0.
  form.SetFields(document, "MAINSEQUENCE.1");
  EXPECT_TRUE(root->Value(mainsequence::kHeadCheckField).toBool());
  EXPECT_EQ(root->Value("VALIDATE:Register1").toInt(), 3);

  // A record the page does not show is given its head alone.
  Fields other = Root("Microtiter", false, "MT 96", false, "");
  // Unticked first, so that a tick would show that checking the other record had reached the page.
  box->setChecked(false);
  EXPECT_TRUE(form.ValidateFields(other, false));
  EXPECT_FALSE(box->isChecked());
}

TEST_F(MainSequenceTest, RunListEntryCopiesTheRootAndAddsOneQueryRecord) {
  mainsequence::frmCmd form;
  form.Load();
  CmdFields document;
  const auto root = document.Add(&form, QString(), "MAINSEQUENCE.1");
  // Both values differ from the defaults of a new root, so the entry shows whether it was copied
  // from the root or filled anew.
  root->SetValue(mainsequence::kTipField, "SD tip no 8");
  root->SetValue(mainsequence::kHeadCheckField, false);
  CmdFields run;
  bool reset = false;
  const auto first = form.AddToList(nullptr, document, run, "MAINSEQUENCE.1", reset);
  const auto second = form.AddToList(nullptr, document, run, "MAINSEQUENCE.1", reset);
  ASSERT_TRUE(first && second);
  QStringList keys;
  for (const auto &record : run)
    keys.append(record->Key);
  // Each call adds an entry with the next number behind the root's key, but the QUERY record is
  // added only the first time. The later entry shares it, and it starts without fields.
  EXPECT_EQ(keys, QStringList({"MAINSEQUENCE.1.1", "QUERY", "MAINSEQUENCE.1.2"}));
  EXPECT_EQ(first->Value(mainsequence::kTipField), QVariant("SD tip no 8")) << "the root's values, not the defaults";
  EXPECT_EQ(first->Value(mainsequence::kHeadCheckField), QVariant(false));
  EXPECT_EQ(run.Item("QUERY")->Count(), 0);
}

TEST_F(MainSequenceTest, SetStoresTheChoicesAndShowingLeavesTheRootUnchanged) {
  mainsequence::frmCmd form;
  form.Load();
  CmdFields document;
  const auto root = document.Add(&form, QString(), "MAINSEQUENCE.1");
  form.GetFields(document, "MAINSEQUENCE.1");
  EXPECT_FALSE(root->Changed);

  auto *head = form.Window()->findChild<QComboBox *>("cboPellionHeadType");
  auto *tip = form.Window()->findChild<QCheckBox *>("chkPellionPreinstalledTip");
  head->setCurrentIndex(head->findText("SD single"));
  // Qt sends activated only when the user picks an entry, not for setCurrentIndex, so the test
  // sends it itself to reach the form's handler.
  emit head->activated(head->currentIndex());
  EXPECT_TRUE(root->Changed);
  form.SetFields(document, "MAINSEQUENCE.1");
  EXPECT_EQ(root->Value("cboPellionHeadType"), QVariant("SD single"));
  // "SD single" is Item2 of HeadType, so the register goes from 1 to 2. The limits stay as they
  // were, because both serial-dilute heads have the same 1 to 200 and blow-out 10.
  EXPECT_EQ(root->Value("VALIDATE:Register1").toInt(), 2);
  EXPECT_EQ(root->Value("VALIDATE:Register3").toInt(), 2);
  EXPECT_EQ(root->Value("HIDDEN:VolumeMin").toDouble(), 5.0) << "the tip's minimum is above the head's";
  EXPECT_EQ(root->Value("HIDDEN:VolumeMax").toDouble(), 200.0);
  EXPECT_EQ(root->Value("HIDDEN:VolumeBlowOutMax").toDouble(), 10.0);

  // Unchecking the head unchecks the tips; the head's fields keep their values.
  form.Window()->findChild<QCheckBox *>("chkPellionPreinstalledHead")->setChecked(false);
  EXPECT_FALSE(tip->isChecked());
  EXPECT_FALSE(head->isEnabled());
  form.SetFields(document, "MAINSEQUENCE.1");
  // Without a head the collect flag and the head and nest registers are stored as 0, while the
  // chosen name stays in its field, so ticking the head again can bring back the same type.
  EXPECT_EQ(root->Value("HIDDEN:HeadCollect").toInt(), 0);
  EXPECT_EQ(root->Value("VALIDATE:Register1").toInt(), 0);
  EXPECT_EQ(root->Value("VALIDATE:Register5").toInt(), 0);
  EXPECT_EQ(root->Value("cboPellionHeadType"), QVariant("SD single"));

  // Showing the stored root again undoes edits that were not stored.
  root->Changed = false;
  head->setEnabled(true);
  form.GetFields(document, "MAINSEQUENCE.1");
  EXPECT_FALSE(root->Changed);
  EXPECT_FALSE(form.Window()->findChild<QCheckBox *>("chkPellionPreinstalledHead")->isChecked());
  EXPECT_EQ(head->currentText(), "SD single");
}

TEST_F(MainSequenceTest, ValidationUsesTheRecordNotWhatThePageShows) {
  mainsequence::frmCmd form;
  form.Load();
  CmdFields shown;
  shown.Add(&form, QString(), "MAINSEQUENCE.1");
  form.GetFields(shown, "MAINSEQUENCE.1"); // a serial-dilute module on the page
  // If the check took its module from the page, it would see "Serial Dilute" and leave this
  // record's head unticked.
  Fields other = Root("Microtiter", false, "MT 96", true, "MT tip");
  EXPECT_TRUE(form.ValidateFields(other, false));
  EXPECT_TRUE(other.Value(mainsequence::kHeadCheckField).toBool()) << "this record's module is a microtiter one";

  // Auto-correct cannot mend a tip that does not fit.
  Fields failing = Root("Serial Dilute", true, "SD 8 channel", true, "SD tip no 8");
  // The second argument asks for auto-correction. The failure and its text still come back,
  // because no other tip is chosen in place of the one that does not fit.
  EXPECT_FALSE(form.ValidateFields(failing, true));
  EXPECT_FALSE(failing.Valid);
  EXPECT_EQ(failing.FailText, "Tip type cannot be used with this head type");
}

TEST_F(MainSequenceTest, GenericModeListsPipettorsAndEmptyListsIgnoreTheButtons) {
  // SetUp has already named the Pellion as the driver. This has to be overwritten before the form
  // loads, because the driver decides which fields a new root gets.
  WriteInstrumentFiles("Generic");
  mainsequence::frmCmd form;
  form.Load();
  CmdFields document;
  const auto root = document.Add(&form, QString(), "MAINSEQUENCE.1");
  EXPECT_EQ(FieldKeys(*root), QStringList({"optAnyPipettor", "optSpecificPipettor", "lstPipettorList"}));
  form.GetFields(document, "MAINSEQUENCE.1");
  form.SelectPipettors("P20,P2000");
  EXPECT_EQ(form.GetSelectedPipettors(), "P20,P2000");
  EXPECT_EQ(form.Window()->findChild<QLabel *>("lblSelectCount")->text(), "2 items selected");
  // The names given replace the selection, so one that matches nothing leaves it empty and drops
  // "P20" and "P2000" chosen before. Validation, in contrast, ignores letter case when it compares
  // the installed type.
  form.SelectPipettors("p20");
  EXPECT_EQ(form.GetSelectedPipettors(), "") << "letter case counts";

  // "Any" clears the selection.
  form.SelectPipettors("P20");
  form.Window()->findChild<QRadioButton *>("optAnyPipettor")->click();
  EXPECT_EQ(form.GetSelectedPipettors(), "");

  // With no pipettors at all the buttons do nothing.
  testsupport::WriteFile(testsupport::DataDir() + "/Generic.ini", "[Pipettor]\n");
  // Without dropping the cache, GetFields could fill the list from the old section again, and the
  // clicks below would not meet an empty one.
  IniHelper::ClearCache();
  form.GetFields(document, "MAINSEQUENCE.1");
  form.Window()->findChild<QPushButton *>("cmdButton_0")->click();
  form.Window()->findChild<QPushButton *>("cmdButton_1")->click();
  form.Window()->findChild<QRadioButton *>("optAnyPipettor")->click();
  EXPECT_EQ(form.GetSelectedPipettors(), "");
  EXPECT_EQ(form.Window()->findChild<QLabel *>("lblSelectCount")->text(), "0 items selected");
}

} // namespace
