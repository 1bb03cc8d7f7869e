// Scripts that would take a program down if they ran inside it: each one
// costs its call, names the cause in time, and the control answers the
// next call.

#include "scriptcontrol.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>

namespace {

// Runs scripts through ScriptControl that exhaust memory, never end or open special files, and
// checks that only the call fails. The table-driven test adds code with a Bad and a Good function,
// expects Bad to fail in time with a known cause, and then expects Good to work on the same
// control. Later tests cover restarting the script host, event handling during a call, the
// settings, reading files and parsing without running. The order is SetLanguage, AddCode, Run,
// with limits set before the call they govern.
constexpr int kLimit = 3;

struct Hostile {
  // Used as part of the test name, so it has to be unique and made of letters, digits and
  // underscores. For rows that ask for a file, the word "fifo" in it also selects which file Bad
  // is given.
  const char *name;
  const char *language;
  const char *code;          // defines Bad() and Good()
  // Several accepted causes are separated by a bar, and one match is enough.
  const char *cause;         // what the failure's description holds
  bool askedForFile = false; // Bad takes the path of a special file
};

// Opening a named pipe for reading normally blocks until something opens it for writing. Nothing
// does so here, so a script that really opened this path would hang.
QString Fifo() {
  const QString path = testsupport::DataDir() + QStringLiteral("/no-writer.fifo");
  ::mkfifo(path.toLocal8Bit().constData(), 0600);
  return path;
}

class HostileScript : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileScript, FailsWithinTheLimitNamingTheCauseAndTheNextCallWorks) {
  const Hostile &h = GetParam();
  ScriptControl sc;
  sc.SetTimeout(kLimit);
  sc.SetMemoryLimit(1024);
  ASSERT_TRUE(sc.SetLanguage(h.language));
  ASSERT_TRUE(sc.AddCode(QString::fromUtf8(h.code))) << sc.LastError().description.toStdString();
  QList<ScriptValue> args;
  if (h.askedForFile)
    args << ScriptValue::String(QString::fromUtf8(h.name).contains("fifo") ? Fifo() : QStringLiteral("/dev/zero"));
  QElapsedTimer clock;
  clock.start();
  ScriptValue r;
  EXPECT_FALSE(sc.Run("Bad", args, r));
  // The limit is in seconds and the clock in milliseconds: with a limit of 3 the call has to be
  // back within 6000 ms. The extra three seconds leave room for ending the host.
  EXPECT_LT(clock.elapsed(), (kLimit + 3) * 1000);
  const QStringList causes = QString::fromUtf8(h.cause).split(u'|');
  EXPECT_TRUE(std::any_of(causes.begin(), causes.end(), [&](const QString &c) {
    return sc.LastError().description.contains(c);
  })) << sc.LastError().description.toStdString();
  // Good needs the code that was added before Bad ran, and the test does not add it again. After a
  // host was ended, the control has to restore that code by itself.
  ASSERT_TRUE(sc.Run("Good", {ScriptValue::Long(20)}, r)) << sc.LastError().description.toStdString();
  EXPECT_EQ(r.ToText(), "21");
}

// The messages with "3 s" repeat the value of kLimit as text, so changing that constant means
// changing these rows too.
const Hostile kHostile[] = {
    {"vbscript_reads_dev_zero", "vbscript",
     "Function Bad(p)\n Set f = CreateObject(\"Scripting.FileSystemObject\").OpenTextFile(p)\n Bad = Len(f.ReadAll)\n"
     "End Function\nFunction Good(n)\n Good = n + 1\nEnd Function\n",
     "'/dev/zero' is not a regular file", true},
    {"jscript_reads_dev_zero", "JScript",
     "function Bad(p) { return new ActiveXObject('Scripting.FileSystemObject').OpenTextFile(p).ReadAll().length; }\n"
     "function Good(n) { return n + 1; }\n",
     "'/dev/zero' is not a regular file", true},
    {"jscript_opens_a_fifo", "JScript",
     "function Bad(p) { return new ActiveXObject('Scripting.FileSystemObject').OpenTextFile(p).ReadLine(); }\n"
     "function Good(n) { return n + 1; }\n",
     "no-writer.fifo' is not a regular file", true},
    {"jscript_returns_a_huge_array", "JScript",
     "function Bad() { return new Array(2000000000); }\nfunction Good(n) { return n + 1; }\n",
     "Out of memory: an array of 2000000000 items"},
    {"jscript_returns_itself", "JScript",
     "function Bad() { var a = []; a.push(a); return a; }\nfunction Good(n) { return n + 1; }\n",
     "Out of memory: arrays nested"},
    // A built-in that takes gigabytes in one call: the memory limit or the
    // time limit ends it, whichever comes first on this machine.
    {"jscript_repeats_a_gigabyte", "JScript",
     "function Bad() { return 'x'.repeat(1 << 30).length; }\nfunction Good(n) { return n + 1; }\n",
     "The script ran out of memory|Script time limit of 3 s reached"},
    // A built-in that does not look at the interrupt: the host is ended.
    {"jscript_splits_in_one_long_builtin", "JScript",
     "function Bad() { return 'ab'.repeat(1 << 22).split('').length; }\nfunction Good(n) { return n + 1; }\n",
     "Script time limit of 3 s reached|The script ran out of memory"},
    {"jscript_doubles_a_text", "JScript",
     "function Bad() { var s = 'x'; for (;;) s = s + s; }\nfunction Good(n) { return n + 1; }\n",
     "The script ran out of memory|Script time limit of 3 s reached|Invalid string length"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, HostileScript, ::testing::ValuesIn(kHostile),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ScriptHost, ADeadHostFailsTheCallSayingWhyAndAFreshOneHasTheCode) {
  ScriptControl sc;
  // Time enough to fill the memory on a loaded machine (a few seconds
  // on an idle one): the memory limit, not the time limit, ends the host.
  sc.SetTimeout(180);
  // Each array that Eat keeps has 1 << 20 numbers, about 8 MB at eight bytes each, so some 32 of
  // them reach 256 MB. Filling them matters: an array of holes might take hardly any memory.
  sc.SetMemoryLimit(256);
  ASSERT_TRUE(sc.SetLanguage("JScript"));
  ASSERT_TRUE(
      sc.AddCode("var kept = 41;\nfunction Eat() { var a = []; for (;;) a.push(new Array(1 << 20).fill(1.5)); }\n"
                 "function Kept() { return ++kept; }\n"));
  ScriptValue r;
  ASSERT_TRUE(sc.Run("Kept", {}, r));
  EXPECT_EQ(r.ToText(), "42");
  EXPECT_FALSE(sc.Run("Eat", {}, r));
  EXPECT_EQ(sc.LastError().description, "The script ran out of memory");
  EXPECT_EQ(sc.LastError().number, scripterror::OutOfMemory);
  // The fresh host has the code again, its module variables anew.
  ASSERT_TRUE(sc.Run("Kept", {}, r)) << sc.LastError().description.toStdString();
  // The first call raised kept from 41 to 42. Getting 42 again and not 43 shows that the module
  // code was run anew in the fresh host.
  EXPECT_EQ(r.ToText(), "42");
  EXPECT_EQ(sc.Procedures().size(), 2);
}

TEST(ScriptHost, AHostThatCannotStartFailsTheCallAndTheControlStaysUsable) {
  ScriptControl sc;
  ASSERT_TRUE(sc.SetLanguage("JScript"));
  // The path is set after the language was chosen, so that starting the host fails in AddCode. The
  // checks up to qunsetenv are EXPECTs: an ASSERT that failed there would leave the variable set
  // for the tests that follow.
  qputenv("ORBELLE_SCRIPT_HOST", "/no/such/orbelle-script-host");
  EXPECT_FALSE(sc.AddCode("function One() { return 1; }"));
  EXPECT_TRUE(sc.LastError().description.startsWith("The script engine could not be started"))
      << sc.LastError().description.toStdString();
  qunsetenv("ORBELLE_SCRIPT_HOST");
  // The language is not set again: the failed start must not have cost the control its earlier
  // setting.
  ASSERT_TRUE(sc.AddCode("function One() { return 1; }")) << sc.LastError().description.toStdString();
  ScriptValue r;
  ASSERT_TRUE(sc.Run("One", {}, r));
  EXPECT_EQ(r.ToText(), "1");
}

TEST(ScriptHost, TheProgramHandlesItsEventsDuringALongCall) {
  ScriptControl sc;
  sc.SetTimeout(1);
  ASSERT_TRUE(sc.SetLanguage("vbscript"));
  ASSERT_TRUE(sc.AddCode("Sub Spin\n Do\n Loop\nEnd Sub\n"));
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(100);
  ScriptValue r;
  EXPECT_FALSE(sc.Run("Spin", {}, r));
  // The timer fires only if Run handles events while it waits. At 100 ms a tick, a limit of one
  // second allows about ten; asking for five leaves room for a busy machine.
  EXPECT_GE(ticks, 5) << "the timer kept firing while the script ran";
}

TEST(ScriptHost, TheMemoryLimitIsReadFromTheSettings) {
  QTemporaryDir dir;
  const QString ini = testsupport::WriteFile(dir.filePath("Orbelle.ini"), "[ScriptControl]\r\nMemoryLimit=512\r\n");
  EXPECT_EQ(ScriptControlSettings::Read(ini).memoryLimitMB, 512);
  const QString none = testsupport::WriteFile(dir.filePath("Other.ini"), "[ScriptControl]\r\nMemoryLimit=0\r\n");
  // A limit of 0 that is written in the file is kept as 0; only a missing file leads to the
  // default of 1024.
  EXPECT_EQ(ScriptControlSettings::Read(none).memoryLimitMB, 0);
  EXPECT_EQ(ScriptControlSettings::Read(dir.filePath("missing.ini")).memoryLimitMB, 1024);
  ScriptControl sc;
  sc.Apply(ScriptControlSettings::Read(ini));
  EXPECT_EQ(sc.MemoryLimit(), 512);
}

// A file's properties read as values in JScript as in VBScript.
TEST(ScriptFileObject, BothLanguagesReadAFileByItsEndOfStreamProperty) {
  const QString path = testsupport::WriteFile(testsupport::DataDir() + "/two.txt", "first\r\nsecond\r\n");
  ScriptControl sc;
  // The limit matters if AtEndOfStream were not read as a value in JScript or never became true:
  // the loop then ends with an error and not with a hanging test.
  sc.SetTimeout(5);
  const struct {
    const char *language;
    const char *code;
  } rows[] = {
      {"JScript", "function Count(p) { var f = new ActiveXObject('Scripting.FileSystemObject').OpenTextFile(p);\n"
                  " var n = 0; while (!f.AtEndOfStream) { f.ReadLine(); n++; }\n var l = f.Line; f.Close(); return n + "
                  "':' + l; }\n"},
      {"vbscript", "Function Count(p)\n Set f = CreateObject(\"Scripting.FileSystemObject\").OpenTextFile(p)\n"
                   " n = 0\n Do While Not f.AtEndOfStream\n  f.ReadLine\n  n = n + 1\n Loop\n l = f.Line\n f.Close\n"
                   " Count = n & \":\" & l\nEnd Function\n"},
  };
  for (const auto &row : rows) {
    ASSERT_TRUE(sc.SetLanguage(row.language));
    ASSERT_TRUE(sc.AddCode(QString::fromUtf8(row.code))) << sc.LastError().description.toStdString();
    ScriptValue r;
    ASSERT_TRUE(sc.Run("Count", {ScriptValue::String(path)}, r)) << sc.LastError().description.toStdString();
    // Two lines are read, and the line counter then stands on the line after them, so the text is
    // "2:3".
    EXPECT_EQ(r.ToText(), "2:3") << row.language;
  }
}

// Parsing reads a text without running any of it.
TEST(ScriptParse, ListsProceduresAndRunsNothing) {
  const QString marker = testsupport::DataDir() + "/written.txt";
  const struct {
    const char *language;
    QString code;
    QStringList procedures;
  } rows[] = {
      {"vbscript",
       "MsgBox \"Ready\"\r\nSet f = CreateObject(\"Scripting.FileSystemObject\").CreateTextFile(\"" + marker +
           "\")\r\nFunction Main(a, b)\r\nEnd Function\r\nSub Other\r\nEnd Sub\r\n",
       {"Main", "Other"}},
      {"JScript",
       "new ActiveXObject('Scripting.FileSystemObject').CreateTextFile('" + marker +
           "');\nfor (;;) {}\nfunction Main(a, b) {}\nfunction Other() {}\n",
       {"Main", "Other"}},
  };
  ScriptControl sc;
  sc.SetTimeout(2);
  for (const auto &row : rows) {
    ASSERT_TRUE(sc.SetLanguage(row.language));
    QList<ScriptProcedure> procs;
    ASSERT_TRUE(sc.Parse(row.code, procs)) << sc.LastError().description.toStdString();
    QStringList names;
    for (const auto &p : procs)
      names << p.Name;
    EXPECT_EQ(names, row.procedures) << row.language;
    EXPECT_EQ(procs.value(0).NumArgs, 2);
    EXPECT_TRUE(sc.Procedures().isEmpty()) << "nothing is kept";
  }
  EXPECT_FALSE(QFile::exists(marker));
  // A message box from the VBScript row would have been recorded as a prompt, so the empty list
  // shows that its first statement was not run.
  EXPECT_TRUE(testsupport::Prompts().isEmpty());
  // Syntax errors give their line, in the text's own counting.
  const struct {
    const char *language;
    const char *code;
    int line;
  } broken[] = {{"vbscript", "Sub A\r\n If x Then\r\nEnd Sub\r\n", 3}, {"JScript", "function A() {}\nvar = ;\n", 2}};
  for (const auto &row : broken) {
    ASSERT_TRUE(sc.SetLanguage(row.language));
    QList<ScriptProcedure> procs;
    EXPECT_FALSE(sc.Parse(QString::fromUtf8(row.code), procs)) << row.language;
    EXPECT_EQ(sc.LastError().line, row.line) << row.language;
  }
}

} // namespace
