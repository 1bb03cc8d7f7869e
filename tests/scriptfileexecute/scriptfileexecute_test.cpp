// The Script File Execute command: value conversion, its page, its runs
// while a run list is built and during a run, and validation.
#include "cmdfields.h"
#include "driverdoubles.h"
#include "fields.h"
#include "icmds.h"
#include "readpass.h"
#include "runlistbuild.h"
#include "scriptcontrol.h"
#include "scriptfileexecute/frmcmd.h"
#include "scriptfileexecute/scriptfileexecute.h"
#include "testsupport.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace scriptfileexecute;

QString Fixtures() { return testsupport::Fixture("scripts"); }

TEST(ScriptConvertValue, TextNumbersAndBooleans) {
  const struct {
    const char *text;
    QString type;
    QVariant expected;
  } rows[] = {
      {"12abc", kNumeric, 12.0},  {"  3.5e1x", kNumeric, 35.0}, {"&H10", kNumeric, 16.0},
      {"abc", kNumeric, 0.0},     {"", kNumeric, 0.0},          {"12abc", kText, QString("12abc")},
      {"", kText, QString()},     {"TRUE", kBoolean, true},     {"false", kBoolean, false},
      {"0", kBoolean, false},     {"-2.5", kBoolean, true},     {"yes", kBoolean, QVariant()},
      {"", kBoolean, QVariant()}, {"12", "Date", QVariant()},
  };
  for (const auto &row : rows) {
    const QVariant v = ConvertValue(row.text, row.type);
    EXPECT_EQ(v.typeId(), row.expected.typeId()) << row.text << " " << row.type.toStdString();
    EXPECT_EQ(v, row.expected) << row.text << " " << row.type.toStdString();
  }
}

TEST(ScriptLanguageNames, ListTextsMapToControlNames) {
  const std::pair<const char *, const char *> rows[] = {{"VBScript", "vbscript"},
                                                        {"Microsoft JScript", "JScript"},
                                                        {"microsoft jscript", "JScript"},
                                                        {"JavaScript", "javascript"},
                                                        {"XML", "XML"},
                                                        {"Perl", ""}};
  for (const auto &[list, engine] : rows)
    EXPECT_EQ(GetScriptLanguage(list), engine) << list;
}

TEST(ScriptFiles, NamesJoinWithSlashAndLinesEndInCrLf) {
  EXPECT_EQ(ScriptFileName("C:\\lab\\", "calc.js"), "C:/lab//calc.js");
  EXPECT_EQ(ScriptFileName("/data/lab", "calc.js"), "/data/lab/calc.js");
  const QString dir = testsupport::DataDir();
  const struct {
    QByteArray bytes;
    QString text;
  } rows[] = {{"", "\r\n"},
              {"a\nb", "a\r\nb\r\n"},
              {"a\r\nb\r\n", "a\r\nb\r\n"},
              {"\xEF\xBB\xBFx=\"\xC3\xA9\"", "x=\"\u00e9\"\r\n"}};
  for (const auto &row : rows) {
    const QString file = testsupport::WriteFile(dir + "/s.js", row.bytes);
    EXPECT_EQ(ReadScriptFile(file), row.text) << row.bytes.toStdString();
  }
  EXPECT_FALSE(ReadScriptFile(dir + "/missing.js"));
  // Only a regular file is read: a pipe would hold the program until some
  // other program wrote to it, a folder holds no text.
  const QString pipe = dir + "/pipe.js";
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  for (const QString &notAFile : {pipe, dir}) {
    QString why;
    EXPECT_FALSE(ReadScriptFile(notAFile, &why)) << notAFile.toStdString();
    EXPECT_EQ(why, "the file cannot be read");
  }
  EXPECT_EQ(TreeText("Script File Execution", "test.vbs", "Main"), "Script File Execution test.vbs\\Main()");
}

class ScriptCommand : public ::testing::Test {
protected:
  void SetUp() override {
    form.Load();
    form.Engine().SetTimeout(2);
    doc.Add(&form, QString(), "MAINSEQUENCE.1");
  }
  template <class T> T *control(const QString &name) { return form.Frame()->findChild<T *>(name); }
  QLineEdit *param(int i) { return control<QLineEdit>(ParamKey(i)); }
  QComboBox *paramType(int i) { return control<QComboBox>(ParamTypeKey(i)); }

  // A command of the document set to run `procedure` of a fixture.
  std::shared_ptr<Fields> Command(const QString &file, const QString &procedure,
                                  QList<QPair<QVariant, QString>> args = {}, const QString &returnType = kText,
                                  bool runOnce = false, const QString &language = "Microsoft JScript") {
    const QString key = "SCRIPTFILEEXECUTE." + QString::number(doc.NextKey());
    auto record = doc.Add(&form, "MAINSEQUENCE.1", key);
    record->SetValue(kFilePath, Fixtures());
    record->SetValue(kFilename, file);
    record->SetValue(kLanguage, language);
    record->SetValue(kProcedure, procedure);
    for (int i = 0; i < args.size(); ++i) {
      record->SetValue(ParamKey(i + 1), args[i].first);
      record->SetValue(ParamTypeKey(i + 1), args[i].second);
    }
    record->SetValue(kReturnType, returnType);
    record->SetValue(kRunOnce, runOnce);
    record->SetValue(kRunDuring, !runOnce);
    return record;
  }
  // Its run-list entry, run once as the build for a run runs it (or as a
  // build that checks the sequence executes it, through `builder`).
  std::shared_ptr<Fields> Build(const std::shared_ptr<Fields> &command, ICmds *builder = nullptr) {
    bool reset = false;
    auto entry = form.AddToList(builder ? builder : &cmds, doc, run, command->Key, reset);
    if (!run.Item("QUERY")) {
      auto query = run.Add(nullptr, QString(), "QUERY");
      for (const char *flag :
           {"HIDDEN:CheckPostQuery", "HIDDEN:GetQuery", "HIDDEN:PostQuery", "HIDDEN:FailQuery", "HIDDEN:IgnoreQuery"})
        query->Add(false, flag);
    }
    entry->SetValue("HIDDEN:RunOnceLocked", false);
    EXPECT_EQ(form.Execute(run, entry->Key), "");
    return entry;
  }
  // What the run does with an entry: fills the page, a query pass, the main pass.
  QString RunPass(const std::shared_ptr<Fields> &entry) {
    form.GetFields(run, entry->Key);
    run.Item("QUERY")->SetValue("HIDDEN:GetQuery", true);
    EXPECT_EQ(form.Execute(run, entry->Key), "");
    EXPECT_FALSE(run.Item("QUERY")->Value("HIDDEN:GetQuery").toBool());
    return form.Execute(run, entry->Key);
  }
  bool QueryFailed() { return run.Item("QUERY")->Value("HIDDEN:FailQuery").toBool(); }

  frmCmd form;
  CmdFields doc;
  CmdFields run;
  RecordingDriver cmds; // keeps what goes to the port log
};

TEST_F(ScriptCommand, ANewCommandTakesNameFolderAndRunModeFromThePage) {
  EXPECT_EQ(form.HelpContextID(), 8011);
  control<QLineEdit>(kFilename)->setText("calc.js");
  control<QLineEdit>(kFilePath)->setText("/lab/");
  control<QRadioButton>(kRunOnce)->setChecked(true);
  const auto record = doc.Add(&form, "MAINSEQUENCE.1", "SCRIPTFILEEXECUTE.2");
  QStringList keys;
  for (const auto &field : *record)
    keys << field->Key;
  EXPECT_EQ(keys, QStringList({"txtFilename", "txtFilePath", "cboLanguage", "cboProcedure", "txtParam1",
                               "cboParam1Type", "txtParam2", "cboParam2Type", "txtParam3", "cboParam3Type", "txtParam4",
                               "cboParam4Type", "txtParam5", "cboParam5Type", "txtReturnValue", "optRunOnce",
                               "optRunDuring", "cboReturn", "HIDDEN:RunOnceLocked"}));
  EXPECT_EQ(record->Value(kFilename), "calc.js");
  EXPECT_EQ(record->Value(kFilePath), "/lab/");
  EXPECT_EQ(record->Value(kLanguage), "VBScript");
  EXPECT_EQ(record->Value(ParamTypeKey(3)), "Text");
  EXPECT_EQ(record->Value(kReturnType), "Text");
  EXPECT_EQ(record->Value(kRunOnce), true);
  EXPECT_EQ(record->Value(kRunDuring), false);
  EXPECT_EQ(record->Item(kFilename)->Caption, "File name");
  EXPECT_EQ(record->Item(kReturnValue)->Caption, "Return value");
  EXPECT_EQ(record->Item(kRunOnce)->Caption, "Run this command once at the start of file execution");
  EXPECT_EQ(record->Text, "Script File Execution");
}

TEST_F(ScriptCommand, ArgumentRowsFollowTheProcedure) {
  const QString dir = testsupport::DataDir();
  testsupport::WriteFile(dir + "/rows.js",
                         "function None() {}\nfunction Two(a, b) {}\nfunction Five(a, b, c, d, e) {}\n");
  control<QLineEdit>(kFilename)->setText("rows.js");
  control<QLineEdit>(kFilePath)->setText(dir);
  control<QComboBox>(kLanguage)->setCurrentText("JavaScript");
  control<QPushButton>("cmdButton_0")->click();
  auto *procedures = control<QComboBox>(kProcedure);
  ASSERT_EQ(procedures->count(), 3);
  for (const auto &[name, n] : {std::pair{"None", 0}, {"Two", 2}, {"Five", 5}, {"None", 0}}) {
    procedures->setCurrentText(name);
    for (int i = 1; i <= 5; ++i) {
      EXPECT_EQ(param(i)->isEnabled(), i <= n) << name << " row " << i;
      EXPECT_EQ(paramType(i)->isEnabled(), i <= n) << name << " row " << i;
      EXPECT_EQ(control<QLabel>(QString("lblField_%1").arg(2 * i + 2))->isEnabled(), i <= n);
    }
  }
}

TEST_F(ScriptCommand, BrowseKeepsBothTextsOnCancelAndSplitsAChoice) {
  auto &dialogs = testsupport::Dialogs();
  control<QLineEdit>(kFilename)->setText("calc.js");
  control<QLineEdit>(kFilePath)->setText("/lab");
  control<QPushButton>("cmdButton_1")->click();
  ASSERT_EQ(dialogs.Questions().size(), 1);
  EXPECT_EQ(dialogs.Questions()[0].request.title, "Browse for scripting file");
  EXPECT_EQ(dialogs.Questions()[0].request.fileName, "/lab/calc.js");
  EXPECT_EQ(control<QLineEdit>(kFilename)->text(), "calc.js");
  EXPECT_EQ(control<QLineEdit>(kFilePath)->text(), "/lab/");

  dialogs.QueueFileName("/data/scripts/run.js");
  control<QPushButton>("cmdButton_1")->click();
  EXPECT_EQ(control<QLineEdit>(kFilename)->text(), "run.js");
  EXPECT_EQ(control<QLineEdit>(kFilePath)->text(), "/data/scripts/");
  EXPECT_EQ(control<QComboBox>(kProcedure)->count(), 0) << "browsing does not load";
}

TEST_F(ScriptCommand, ShowingAndStoringKeepTheCommand) {
  const auto record = Command("calc.js", "Sum", {{12.0, kNumeric}, {QVariant(), kBoolean}});
  for (bool changed : {false, true}) {
    record->Changed = changed;
    form.GetFields(doc, record->Key);
    EXPECT_EQ(record->Changed, changed);
  }
  EXPECT_EQ(control<QComboBox>(kProcedure)->currentText(), "Sum");
  EXPECT_EQ(control<QComboBox>(kLanguage)->currentText(), "Microsoft JScript");
  EXPECT_EQ(param(1)->text(), "12");
  EXPECT_EQ(record->Text, "Script File Execution calc.js\\Sum()");
  // Typed values are stored converted to their types.
  param(1)->setText("12abc");
  EXPECT_TRUE(record->Changed);
  param(2)->setText("yes");
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value(ParamKey(1)), QVariant(12.0));
  EXPECT_FALSE(record->Value(ParamKey(2)).isValid());
  EXPECT_EQ(record->Value(kProcedure), "Sum");
  form.GetFields(doc, record->Key);
  EXPECT_EQ(param(1)->text(), "12");

  // A stored procedure that is not listed (its file is missing here) stays.
  const auto missing = Command("gone.js", "Main");
  form.GetFields(doc, missing->Key);
  EXPECT_EQ(control<QComboBox>(kProcedure)->currentText(), "Main");
  form.SetFields(doc, missing->Key);
  EXPECT_EQ(missing->Value(kProcedure), "Main");
}

TEST_F(ScriptCommand, ChangingOnlyTheFolderReloadsTheList) {
  const QString dir = testsupport::DataDir();
  testsupport::WriteFile(dir + "/calc.js", "function Elsewhere(a) {}\n");
  const auto fixture = Command("calc.js", "Sum");
  const auto copy = Command("calc.js", "Elsewhere");
  copy->SetValue(kFilePath, dir);
  form.GetFields(doc, fixture->Key);
  form.GetFields(doc, copy->Key);
  EXPECT_EQ(control<QComboBox>(kProcedure)->currentText(), "Elsewhere");
  EXPECT_EQ(control<QComboBox>(kProcedure)->findText("Elsewhere"), 2) << "added after calc.js's Sum and Tally";
}

TEST_F(ScriptCommand, ArgumentsAndResultsAreConverted) {
  const struct {
    const char *name;
    QList<QPair<QVariant, QString>> args;
    QString returnType;
    QVariant expected;
  } rows[] = {
      {"numbers", {{"4", kNumeric}, {"5", kNumeric}}, kNumeric, 9.0},
      {"texts", {{"4", kText}, {"5", kText}}, kText, QString("45")},
      {"boolean result", {{"4", kNumeric}, {"5", kNumeric}}, kBoolean, true},
      {"numeric text result", {{"4", kText}, {"5", kText}}, kNumeric, 45.0},
  };
  for (const auto &row : rows) {
    // Arguments as the page stores them: already converted.
    QList<QPair<QVariant, QString>> stored;
    for (const auto &[text, type] : row.args)
      stored.append({ConvertValue(text.toString(), type), type});
    const auto entry = Build(Command("calc.js", "Sum", stored, row.returnType));
    EXPECT_EQ(entry->Value(kReturnValue), row.expected) << row.name;
    EXPECT_EQ(entry->Value(kReturnValue).typeId(), row.expected.typeId()) << row.name;
  }
  EXPECT_TRUE(cmds.Logged.isEmpty()) << cmds.Logged.join('\n').toStdString();
}

TEST_F(ScriptCommand, RunOnceRunsAtTheBuildOnlyRunDuringAtBoth) {
  for (bool once : {true, false}) {
    SCOPED_TRACE(once ? "once" : "during");
    form.Engine().Reset();
    const auto entry = Build(Command("calc.js", "Tally", {}, kNumeric, once));
    EXPECT_EQ(entry->Value(kReturnValue), 1.0);
    EXPECT_EQ(RunPass(entry), "");
    EXPECT_EQ(entry->Value(kReturnValue), once ? 1.0 : 2.0);
    EXPECT_FALSE(QueryFailed());
  }
}

TEST_F(ScriptCommand, OnlyTheEntrysOwnFileAndLanguageCount) {
  // Another file's Main is in the engine; a missing file runs nothing.
  const auto other = Build(Command("other.js", "Main"));
  EXPECT_EQ(other->Value(kReturnValue), "other");
  auto missing = Command("missing.js", "Main");
  missing->SetValue(kReturnType, kText);
  const auto entry = Build(missing);
  EXPECT_EQ(entry->Value(kReturnValue), "");
  ASSERT_EQ(cmds.Logged.size(), 1);
  EXPECT_EQ(cmds.Logged[0], Fixtures() + "/missing.js, procedure Main: the file cannot be read");

  // A JScript entry runs though the page last loaded a VBScript command.
  const auto vb = Command("calc.js", "Sum", {}, kText, false, "VBScript");
  form.GetFields(doc, vb->Key);
  const auto js = Build(Command("calc.js", "Tally", {}, kNumeric));
  EXPECT_EQ(js->Value(kReturnValue), 1.0);
}

TEST_F(ScriptCommand, ARunFailureAsksTheOperatorAndIgnoreKeepsTheResult) {
  const auto entry = Build(Command("other.js", "Boom", {{"A1", kText}}));
  ASSERT_EQ(cmds.Logged.size(), 1);
  const QString expected = Fixtures() + "/other.js, procedure Boom: Pump jammed: A1";
  EXPECT_EQ(cmds.Logged[0], expected);
  EXPECT_FALSE(QueryFailed()) << "the build asks nothing";
  entry->SetValue(kReturnValue, "kept");
  EXPECT_EQ(RunPass(entry), expected);
  EXPECT_TRUE(QueryFailed());
  EXPECT_EQ(entry->Value(kReturnValue), "kept");
  // The operator's Ignore: the run calls the main pass again.
  run.Item("QUERY")->SetValue("HIDDEN:FailQuery", false);
  run.Item("QUERY")->SetValue("HIDDEN:IgnoreQuery", true);
  EXPECT_EQ(form.Execute(run, entry->Key), "");
  EXPECT_FALSE(QueryFailed());
  EXPECT_EQ(entry->Value(kReturnValue), "kept");
}

// The engine's host runs before the limit of 1 s is set, and the call
// after the stopped one (which starts a fresh host) has a generous limit:
// starting a host on a loaded machine may take longer than 1 s.
TEST_F(ScriptCommand, TheTimeLimitFailsTheCallAndTheEngineGoesOn) {
  constexpr int kGenerous = 120;
  form.Engine().SetTimeout(kGenerous);
  EXPECT_EQ(Build(Command("other.js", "Main"))->Value(kReturnValue), "other");
  ASSERT_TRUE(cmds.Logged.isEmpty()) << cmds.Logged.join('\n').toStdString();
  form.Engine().SetTimeout(1);
  const auto spin = Build(Command("other.js", "Spin"));
  ASSERT_EQ(cmds.Logged.size(), 1);
  EXPECT_EQ(cmds.Logged[0].toStdString(),
            (Fixtures() + "/other.js, procedure Spin: Script time limit of 1 s reached").toStdString());
  form.Engine().SetTimeout(kGenerous);
  const auto next = Build(Command("other.js", "Main"));
  EXPECT_EQ(next->Value(kReturnValue).toString().toStdString(), "other") << cmds.Logged.join('\n').toStdString();
}

TEST_F(ScriptCommand, ValidationNamesFileAndProcedure) {
  const struct {
    const char *file;
    const char *procedure;
    const char *reason; // empty: valid
  } rows[] = {
      {"calc.js", "Sum", ""},
      {"calc.js", "tally", ""},
      {"missing.js", "Main", "the file cannot be read"},
      {"broken.js", "Main", "the script does not compile: "},
      {"calc.js", "Nothing", "the file has no such procedure"},
      {"other.js", "Six", "the procedure takes 6 arguments, at most 5 can be passed"},
  };
  for (const auto &row : rows) {
    const auto record = Command(row.file, row.procedure);
    const bool valid = form.ValidateFields(*record, false);
    EXPECT_EQ(valid, !*row.reason) << row.file;
    EXPECT_EQ(record->Valid, valid);
    if (*row.reason) {
      EXPECT_TRUE(
          record->FailText.startsWith(Fixtures() + "/" + row.file + ", procedure " + row.procedure + ": " + row.reason))
          << record->FailText.toStdString();
    } else {
      EXPECT_EQ(record->FailText, "");
    }
  }
  // VBScript without its engine cannot be checked, and says so.
  if (!ScriptControl::IsAvailable("vbscript")) {
    const auto vb = Command("calc.js", "Sum", {}, kText, false, "VBScript");
    EXPECT_FALSE(form.ValidateFields(*vb, false));
    EXPECT_TRUE(vb->FailText.contains("VBScript is not available"));
  }
}

// Validation reads a script and runs none of it: a message box or a file
// written at module level happens in a run only.
TEST_F(ScriptCommand, ValidationParsesWithoutRunningTheScript) {
  const QString dir = testsupport::DataDir();
  const QString written = dir + "/written.txt";
  const struct {
    const char *file;
    QByteArray text;
    const char *language;
  } rows[] = {
      {"ready.vbs", "MsgBox \"Ready\"\r\nFunction Main()\r\n Main = 1\r\nEnd Function\r\n", "VBScript"},
      {"writes.vbs",
       "Set f = CreateObject(\"Scripting.FileSystemObject\").CreateTextFile(\"" + written.toUtf8() +
           "\")\r\nf.Write \"x\"\r\nf.Close\r\nFunction Main()\r\nEnd Function\r\n",
       "VBScript"},
      {"writes.js",
       "var f = new ActiveXObject('Scripting.FileSystemObject').CreateTextFile('" + written.toUtf8() +
           "'); f.Write('x'); f.Close();\nfunction Main() { return 1; }\n",
       "Microsoft JScript"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.file);
    testsupport::WriteFile(dir + "/" + row.file, row.text);
    const auto record = Command(row.file, "Main", {}, kText, false, row.language);
    record->SetValue(kFilePath, dir);
    EXPECT_TRUE(form.ValidateFields(*record, false)) << record->FailText.toStdString();
    EXPECT_EQ(record->FailText, "");
  }
  EXPECT_FALSE(QFile::exists(written));
  EXPECT_TRUE(testsupport::Prompts().isEmpty());
  // A run does run the module's statements.
  auto command = Command("writes.js", "Main");
  command->SetValue(kFilePath, dir);
  const auto entry = Build(command);
  EXPECT_EQ(entry->Value(kReturnValue), "1");
  EXPECT_TRUE(QFile::exists(written));
}

// The text of a script of exactly `bytes` bytes that declares Main and
// would list it if it were read: the rest is comment lines and blanks.
QByteArray PaddedScript(bool vbscript, qint64 bytes) {
  QByteArray text = vbscript ? "Function Main()\r\n Main = 1\r\nEnd Function\r\n" : "function Main() { return 1; }\r\n";
  const QByteArray line = (vbscript ? "' " : "// ") + QByteArray(60, 'x') + "\r\n";
  while (text.size() + line.size() <= bytes)
    text += line;
  return text + QByteArray(bytes - text.size(), ' ');
}

// A script file larger than 4 MB (4194304 bytes) is not read: the page
// lists none of its procedures, and validation and a run fail its command
// naming the file, its size and the limit. A file of exactly the limit is
// read as any other.
TEST_F(ScriptCommand, AScriptFileBeyondTheLimitIsNotReadAndFailsValidationAndTheRun) {
  constexpr qint64 kLimit = 4 * 1024 * 1024;
  const QString dir = testsupport::DataDir();
  const struct {
    const char *file;
    const char *language;
    qint64 bytes;
  } rows[] = {
      {"limit.vbs", "VBScript", kLimit},
      {"over.vbs", "VBScript", kLimit + 1},
      {"limit.js", "Microsoft JScript", kLimit},
      {"far_over.js", "JavaScript", 3 * kLimit},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.file);
    const bool vbscript = QByteArray(row.language) == "VBScript";
    const QString path = testsupport::WriteFile(dir + "/" + row.file, PaddedScript(vbscript, row.bytes));
    ASSERT_EQ(QFileInfo(path).size(), row.bytes);
    const bool over = row.bytes > kLimit;
    const QString reason =
        QString("the file is %1 bytes, more than the 4194304 bytes (4 MB) a script file may hold").arg(row.bytes);
    const QString failure = dir + "/" + row.file + ", procedure Main: " + reason;

    QString why;
    EXPECT_EQ(ReadScriptFile(path, &why).has_value(), !over);
    EXPECT_EQ(why, over ? reason : QString());

    // The page: shown, and Load pressed.
    const auto command = Command(row.file, "", {}, kText, false, row.language);
    command->SetValue(kFilePath, dir);
    form.Engine().Reset();
    form.GetFields(doc, command->Key);
    EXPECT_EQ(control<QComboBox>(kProcedure)->count(), over ? 0 : 1);
    control<QPushButton>("cmdButton_0")->click();
    EXPECT_EQ(control<QComboBox>(kProcedure)->count(), over ? 0 : 1);

    command->SetValue(kProcedure, "Main");
    EXPECT_EQ(form.ValidateFields(*command, false), !over);
    EXPECT_EQ(command->FailText, over ? failure + "\r\n" : QString());

    if (!over)
      continue;
    // A run: the build for it, then the run's own pass.
    cmds.Logged.clear();
    const auto entry = Build(command);
    EXPECT_EQ(cmds.Logged, QStringList{failure});
    EXPECT_EQ(entry->Value(kReturnValue), "");
    EXPECT_EQ(RunPass(entry), failure);
    EXPECT_TRUE(QueryFailed());
    run.Item("QUERY")->SetValue("HIDDEN:FailQuery", false);
  }
}

// What a file gave is kept while the file stays the same: the page shows
// what the file now declares once it is changed, even to a text of the
// same size.
TEST_F(ScriptCommand, AChangedScriptFileIsReadAgain) {
  const QString dir = testsupport::DataDir();
  const QString path = dir + "/changing.vbs";
  testsupport::WriteFile(path, "Function Aaaa(a)\r\nEnd Function\r\n");
  const auto command = Command("changing.vbs", "", {}, kText, false, "VBScript");
  command->SetValue(kFilePath, dir);
  form.GetFields(doc, command->Key);
  EXPECT_EQ(control<QComboBox>(kProcedure)->currentText(), "Aaaa");
  command->SetValue(kProcedure, "Aaaa");
  EXPECT_TRUE(form.ValidateFields(*command, false)) << command->FailText.toStdString();
  const QList<std::pair<QByteArray, QString>> versions = {
      {"Function Bbbb(a)\r\nEnd Function\r\n", "Bbbb"}, // the same size
      {"Function Aaaa(a)\r\nEnd Function\r\n", "Aaaa"}, // as it was
      {"Function Cccccc(a, b)\r\nEnd Function\r\n", "Cccccc"},
  };
  for (const auto &[text, procedure] : versions) {
    SCOPED_TRACE(procedure.toStdString());
    testsupport::WriteFile(path, text);
    control<QPushButton>("cmdButton_0")->click(); // Load
    ASSERT_EQ(control<QComboBox>(kProcedure)->count(), 1);
    EXPECT_EQ(control<QComboBox>(kProcedure)->currentText(), procedure);
    command->SetValue(kProcedure, procedure);
    EXPECT_TRUE(form.ValidateFields(*command, false)) << command->FailText.toStdString();
  }
}

// Writes `text` to `path` and sets its modification time to `time`, as a
// copy that keeps times or an editor on a coarse clock would leave it.
void RewriteAt(const QString &path, const QByteArray &text, const QDateTime &time) {
  testsupport::WriteFile(path, text);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
  file.close();
  ASSERT_EQ(QFileInfo(path).lastModified(), time);
  ASSERT_EQ(QFileInfo(path).size(), text.size());
}

// Validation's verdict follows the text: a script rewritten at the same size
// with its time set back is checked again, a good one made broken is
// refused and a broken one mended passes.
TEST_F(ScriptCommand, AScriptRewrittenAtTheSameSizeAndTimeIsCheckedAgain) {
  const QString dir = testsupport::DataDir();
  const QByteArray good = "function Main() { return 1; }\r\n";
  const QByteArray broken = "function Main() { return 1; ]\r\n";
  ASSERT_EQ(good.size(), broken.size());
  const struct {
    const char *file;
    QByteArray first, then;
  } cases[] = {{"made_broken.js", good, broken}, {"mended.js", broken, good}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = dir + "/" + c.file;
    testsupport::WriteFile(path, c.first);
    const QDateTime time = QFileInfo(path).lastModified().addSecs(-60);
    const auto command = Command(c.file, "Main");
    command->SetValue(kFilePath, dir);
    for (const QByteArray &text : {c.first, c.then, c.then}) {
      RewriteAt(path, text, time);
      const bool valid = text == good;
      EXPECT_EQ(form.ValidateFields(*command, false), valid);
      EXPECT_EQ(command->FailText.startsWith(path + ", procedure Main: the script does not compile: "), !valid)
          << command->FailText.toStdString();
    }
  }
}

// A verdict is kept for the text it was given: the same text (at any time)
// is not checked again, another text is, even at the same size and time;
// another procedure or language is a check of its own; a file that cannot
// be read is refused without a check.
TEST(ScriptVerdictsKept, ATextIsCheckedOnceAndAgainOnlyWhenItChanges) {
  const QString dir = testsupport::DataDir();
  const QString path = dir + "/kept.js";
  const QByteArray a = "function Main() { return 1; }\r\n";
  const QByteArray b = "function Main() { return 2; }\r\n";
  testsupport::WriteFile(path, a);
  const QDateTime time = QFileInfo(path).lastModified().addSecs(-60);
  QStringList checked; // the texts the check was given
  ScriptVerdicts verdicts([&](const QString &fileName, const QString &code, const QString &, const QString &) {
    EXPECT_EQ(fileName, path);
    checked << code;
    return code.contains(u'2') ? std::optional<QString>(QStringLiteral("two")) : std::nullopt;
  });
  const struct {
    const char *name;
    const char *file;
    QByteArray text;
    const char *language, *procedure;
    int checks;          // checks made so far
    const char *verdict; // nullptr: passes
  } rows[] = {
      {"first", "kept.js", a, "JavaScript", "Main", 1, nullptr},
      {"unchanged", "kept.js", a, "JavaScript", "Main", 1, nullptr},
      {"another text of the same size and time", "kept.js", b, "JavaScript", "Main", 2, "two"},
      {"that text unchanged", "kept.js", b, "JavaScript", "Main", 2, "two"},
      {"back to the first text", "kept.js", a, "JavaScript", "Main", 2, nullptr},
      {"another procedure", "kept.js", a, "JavaScript", "Other", 3, nullptr},
      {"another language", "kept.js", a, "Microsoft JScript", "Main", 4, nullptr},
      {"no such file", "none.js", {}, "JavaScript", "Main", 4, "the file cannot be read"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.text.isEmpty())
      RewriteAt(path, row.text, time);
    const auto verdict = verdicts.Verdict(dir, row.file, row.language, row.procedure);
    EXPECT_EQ(checked.size(), row.checks);
    if (!row.verdict) {
      EXPECT_FALSE(verdict) << verdict->toStdString();
    } else {
      ASSERT_TRUE(verdict);
      EXPECT_TRUE(verdict->endsWith(QString::fromLatin1(row.verdict))) << verdict->toStdString();
    }
  }
  // The check was given the text as read, lines ended in CR LF.
  EXPECT_EQ(checked.value(0), QString::fromLatin1(a));
}

// Inside a read pass (a Validate File) each script is read once: every
// verdict of the pass takes that read, also after the file was rewritten
// meanwhile; passes nest, and the read goes with the outermost one. The
// next pass, or a verdict outside one, reads the file again, so the verdict
// follows the text from pass to pass.
TEST(ScriptVerdictsKept, APassReadsEachScriptOnce) {
  const QString dir = testsupport::DataDir();
  const QString path = dir + "/pass.js";
  const QByteArray good = "function Main() { return 1; }\r\n";
  const QByteArray other = "function Main() { return 2; }\r\n";
  testsupport::WriteFile(path, good);
  const QDateTime time = QFileInfo(path).lastModified().addSecs(-60);
  QStringList checked;
  ScriptVerdicts verdicts([&](const QString &, const QString &code, const QString &, const QString &) {
    checked << code;
    return code.contains(u'2') ? std::optional<QString>(QStringLiteral("two")) : std::nullopt;
  });
  const auto verdict = [&] { return verdicts.Verdict(dir, "pass.js", "JavaScript", "Main"); };
  {
    const ReadPass pass;
    EXPECT_FALSE(verdict());
    const auto read = ReadScriptFileText(path);
    RewriteAt(path, other, time);
    {
      const ReadPass inner;
      EXPECT_FALSE(verdict()) << "the pass's read of the script";
    }
    EXPECT_FALSE(verdict()) << "the outer pass still holds the read";
    EXPECT_EQ(ReadScriptFileText(path), read) << "read again within the pass";
    EXPECT_EQ(read->Code, QString::fromLatin1(good));
    EXPECT_EQ(read->Key, ScriptTextKey(QString::fromLatin1(good)));
    EXPECT_EQ(checked.size(), 1);
  }
  EXPECT_EQ(verdict(), std::optional<QString>(QStringLiteral("two"))) << "after the pass the new text is read";
  EXPECT_EQ(checked.size(), 2);
  EXPECT_NE(ReadScriptFileText(path), ReadScriptFileText(path)) << "outside a pass every use reads the file";
  {
    const ReadPass pass;
    RewriteAt(path, good, time);
    EXPECT_FALSE(verdict()) << "the next pass reads the file again";
    EXPECT_EQ(checked.size(), 2) << "a text checked before is not checked again";
    QFile::remove(path);
    EXPECT_FALSE(verdict()) << "a file removed within the pass: the pass's read";
  }
  const auto gone = verdict();
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->endsWith("the file cannot be read")) << gone->toStdString();
}

// The driver of a build that checks the sequence (Validate File).
class CheckingDriver final : public RecordingDriver, public IRunListBuild {
public:
  bool ForRun() const override { return false; }
};

// While set, no script host can start: a call that needs one fails.
class NoHost {
public:
  NoHost() { qputenv("ORBELLE_SCRIPT_HOST", "/no/such/orbelle-script-host"); }
  ~NoHost() { qunsetenv("ORBELLE_SCRIPT_HOST"); }
};

// A script whose module-level statements add a line to a marker file runs
// them only when a run executes its command: showing the command, Load,
// validation and a build that checks the sequence read it with the parser
// and start no host. The build for a run and the run's own pass run it as
// often as the run mode says.
TEST_F(ScriptCommand, OnlyARunRunsAScriptsStatements) {
  const QString dir = testsupport::DataDir();
  const QString marker = dir + "/marker.txt";
  const struct {
    const char *file;
    const char *language;
    QByteArray text;
  } scripts[] = {
      {"mark.vbs", "VBScript",
       "Set f = CreateObject(\"Scripting.FileSystemObject\").OpenTextFile(\"" + marker.toUtf8() +
           "\", 8, True)\r\nf.WriteLine \"ran\"\r\nf.Close\r\nFunction Main(a)\r\n Main = a\r\nEnd Function\r\n"},
      {"mark.js", "Microsoft JScript",
       "var f = new ActiveXObject('Scripting.FileSystemObject').OpenTextFile('" + marker.toUtf8() +
           "', 8, true);\nf.WriteLine('ran'); f.Close();\nfunction Main(a) { return a; }\n"},
  };
  const auto marks = [&] { return testsupport::ReadFile(marker).count("ran"); };
  for (const auto &script : scripts) {
    testsupport::WriteFile(dir + "/" + script.file, script.text);
    for (bool once : {true, false}) {
      SCOPED_TRACE(std::string(script.file) + (once ? " once" : " during"));
      QFile::remove(marker);
      form.Engine().Reset();
      const auto command = Command(script.file, "", {{"7", kText}}, kText, once, script.language);
      command->SetValue(kFilePath, dir);
      {
        const NoHost noHost;
        form.GetFields(doc, command->Key);
        EXPECT_EQ(control<QComboBox>(kProcedure)->currentText(), "Main");
        EXPECT_TRUE(param(1)->isEnabled()) << "Main's one argument";
        control<QPushButton>("cmdButton_0")->click();
        EXPECT_EQ(control<QComboBox>(kProcedure)->count(), 1);
        param(1)->setText("7"); // Load empties the rows
        form.SetFields(doc, command->Key);
        EXPECT_TRUE(form.ValidateFields(*command, false)) << command->FailText.toStdString();
        CheckingDriver checking;
        const auto checked = Build(command, &checking);
        EXPECT_EQ(checked->Value(kReturnValue), "") << "not run";
        EXPECT_TRUE(checking.Logged.isEmpty()) << checking.Logged.join('\n').toStdString();
        EXPECT_EQ(marks(), 0);
      }
      const auto entry = Build(command);
      EXPECT_EQ(entry->Value(kReturnValue), "7");
      EXPECT_EQ(marks(), 1) << "the build for a run";
      EXPECT_EQ(RunPass(entry), "");
      EXPECT_EQ(marks(), once ? 1 : 2) << "the run's own pass";
      EXPECT_TRUE(cmds.Logged.isEmpty()) << cmds.Logged.join('\n').toStdString();
    }
  }
}

} // namespace
