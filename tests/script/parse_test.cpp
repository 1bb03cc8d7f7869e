// Reading a script without running it: the program lists procedures and
// checks syntax in its own process, with the languages' parsers, so that no
// statement of a script runs and no script host starts before a run.

#include "scriptcontrol.h"
#include "scriptengines.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

namespace {

// While set, a script host cannot start: a call that needs one fails.
class NoHost {
public:
  NoHost() { qputenv("ORBELLE_SCRIPT_HOST", "/no/such/orbelle-script-host"); }
  ~NoHost() { qunsetenv("ORBELLE_SCRIPT_HOST"); }
};

QStringList Names(const QList<ScriptProcedure> &procedures) {
  QStringList names;
  for (const ScriptProcedure &p : procedures)
    names << p.Name;
  return names;
}

TEST(ScriptReading, ATextThatDoesNotReadIsASyntaxErrorNamingItsLineAndRunsNothing) {
  const NoHost noHost;
  const struct {
    const char *name;
    const char *language;
    const char *code;
    int line; // 0: it reads
  } rows[] = {
      // A first line "#!..." the JavaScript module would take, and run the rest.
      {"interpreter_line_then_throw", "JScript", "#!x\r\nthrow new Error(\"ran\")\r\n", 1},
      {"interpreter_line_then_endless_loop", "JScript", "#!x\r\nfor (;;) {}\r\nfunction Main() {}\r\n", 1},
      {"bad_statement", "JScript", "function A() {}\r\nvar = ;\r\n", 2},
      {"closing_what_is_not_open", "JScript", "ran = 1;\r\n} ran = 2; {\r\n", 2},
      {"return_outside_a_function", "JScript", "return 1;\r\nfunction Main() {}\r\n", 1},
      {"open_at_the_end", "JScript", "function Main() {\r\n  ran = 1;\r\n\r\n", 2},
      {"open_comment", "JScript", "function Main() {}\r\n/* never closed\r\n", 2},
      {"broken_parameters", "javascript", "function Main( {\r\n", 1},
      {"vbscript_unclosed_if", "vbscript", "Sub A\r\n If x Then\r\nEnd Sub\r\n", 3},
      // Texts that read, module-level loops included: reading runs none.
      {"endless_loop_reads", "JScript", "for (;;) {}\r\nfunction Main() {}\r\n", 0},
      {"vbscript_endless_loop_reads", "vbscript", "Do\r\nLoop\r\nFunction Main()\r\nEnd Function\r\n", 0},
      {"last_line_a_comment", "JScript", "function Main() {} // no line break after it", 0},
  };
  ScriptControl sc;
  sc.SetTimeout(2);
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(sc.SetLanguage(row.language));
    QList<ScriptProcedure> procs;
    QElapsedTimer clock;
    clock.start();
    const bool reads = sc.Parse(QString::fromUtf8(row.code), procs);
    EXPECT_LT(clock.elapsed(), 1000) << "nothing ran to the time limit";
    EXPECT_EQ(reads, row.line == 0) << sc.LastError().description.toStdString();
    if (row.line) {
      EXPECT_EQ(sc.LastError().line, row.line) << sc.LastError().description.toStdString();
      EXPECT_FALSE(sc.LastError().description.isEmpty());
      EXPECT_FALSE(sc.LastError().description.contains("ran")) << sc.LastError().description.toStdString();
    } else {
      EXPECT_EQ(Names(procs), QStringList{"Main"});
    }
  }
}

// Declaring lists what a text declares with the module's procedures as
// adding it would, but adds nothing: the procedure cannot run.
TEST(ScriptReading, DeclareListsWithoutAddingAndResetForgets) {
  const QString marker = testsupport::DataDir() + "/declared.txt";
  ScriptControl sc;
  sc.SetTimeout(5);
  ASSERT_TRUE(sc.SetLanguage("JScript"));
  {
    const NoHost noHost;
    QList<ScriptProcedure> defined;
    ASSERT_TRUE(sc.Declare("new ActiveXObject('Scripting.FileSystemObject').CreateTextFile('" + marker +
                               "');\nfunction Main(a) { return a; }\nfunction Other() {}\n",
                           &defined))
        << sc.LastError().description.toStdString();
    EXPECT_EQ(Names(defined), QStringList({"Main", "Other"}));
    ASSERT_TRUE(sc.Declare("function Main(a, b) { return b; }\n"));
    EXPECT_EQ(sc.Procedures(), QList<ScriptProcedure>({{"Main", 2, true}, {"Other", 0, true}}))
        << "declared again, Main keeps its place";
    EXPECT_FALSE(sc.Declare("function Broken( {\n"));
    EXPECT_EQ(sc.Procedures().size(), 2) << "a text that does not read lists nothing";
  }
  ScriptValue r;
  EXPECT_FALSE(sc.Run("Main", {ScriptValue::Long(1), ScriptValue::Long(2)}, r));
  EXPECT_EQ(sc.LastError().number, scripterror::NoProcedure) << sc.LastError().description.toStdString();
  EXPECT_FALSE(QFile::exists(marker));
  sc.Reset();
  EXPECT_TRUE(sc.Procedures().isEmpty());
}

// For every script among the tests' fixtures, the parser lists exactly what
// the engine listed once it had taken the script in.
TEST(ScriptReading, EveryFixtureListsTheSameByParsingAsTheEngineListsAfterAddingIt) {
  int scripts = 0;
  QDirIterator it(testsupport::Fixture(QString()), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo file(it.next());
    const QString suffix = file.suffix().toLower();
    if (suffix != "js" && suffix != "vbs")
      continue;
    ++scripts;
    SCOPED_TRACE(file.filePath().toStdString());
    const QString language = suffix == "js" ? "JScript" : "vbscript";
    const QString code = QString::fromUtf8(testsupport::ReadFile(file.filePath()));

    ScriptEngines engines;
    QList<ScriptProcedure> added;
    ScriptError addError;
    const bool adds = engines.AddCode(language, code, 5, false, added, addError);
    QList<ScriptProcedure> parsed;
    ScriptError parseError;
    const bool reads = ParseScript(language, code, parsed, parseError);
    EXPECT_EQ(reads, adds) << addError.description.toStdString() << " / " << parseError.description.toStdString();
    if (!adds)
      continue;
    EXPECT_EQ(parsed, added);
    EXPECT_EQ(parsed, engines.Procedures(language));

    const NoHost noHost;
    ScriptControl sc;
    ASSERT_TRUE(sc.SetLanguage(language));
    ASSERT_TRUE(sc.Declare(code));
    EXPECT_EQ(sc.Procedures(), engines.Procedures(language));
  }
  EXPECT_GT(scripts, 0);
}

// A language whose parser counts its calls and reads as VBScript does.
int countedParses = 0;
const ScriptBackendRegistration kCounted{
    "counted",
    {"Counted", "CountedToo"},
    [](ScriptHost &) { return std::unique_ptr<ScriptBackend>(); },
    [](const QString &code, QList<ScriptProcedure> &procedures, ScriptError &error) {
      ++countedParses;
      return ParseScript("vbscript", code, procedures, error);
    }};

// A text the control has read once is not parsed again, whether it is
// declared (a page shown) or parsed (validation), after a reset too; a
// changed text is, and so is one that does not read only once.
TEST(ScriptReading, TheSameTextIsParsedOnceAndAChangedOneAgain) {
  const NoHost noHost;
  const QString one = "Function Main(a)\r\n Main = a\r\nEnd Function\r\n";
  const QString changed = "Function Main(a, b)\r\n Main = a\r\nEnd Function\r\n";
  const QString broken = "Function Main(\r\n";
  ScriptControl sc;
  ASSERT_TRUE(sc.SetLanguage("Counted"));
  countedParses = 0;
  QList<ScriptProcedure> procs;
  const struct {
    const char *step;
    std::function<bool()> call;
    bool reads;
    int parses; // in all, after the step
  } steps[] = {
      {"declared", [&] { return sc.Declare(one); }, true, 1},
      {"declared again", [&] { return sc.Declare(one); }, true, 1},
      {"parsed", [&] { return sc.Parse(one, procs); }, true, 1},
      {"after a reset",
       [&] {
         sc.Reset();
         return sc.Declare(one);
       },
       true, 1},
      {"another name of the language", [&] { return sc.SetLanguage("CountedToo") && sc.Declare(one); }, true, 1},
      {"changed", [&] { return sc.Declare(changed); }, true, 2},
      {"changed, again", [&] { return sc.Parse(changed, procs); }, true, 2},
      {"does not read", [&] { return sc.Declare(broken); }, false, 3},
      {"does not read, again", [&] { return sc.Parse(broken, procs); }, false, 3},
      {"the first text again", [&] { return sc.Parse(one, procs); }, true, 3},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.step);
    EXPECT_EQ(step.call(), step.reads);
    EXPECT_EQ(countedParses, step.parses);
    if (!step.reads) {
      EXPECT_EQ(sc.LastError().line, 1) << "the kept failure names its line";
      EXPECT_FALSE(sc.LastError().description.isEmpty());
    }
  }
  // What was kept lists as a parse does.
  EXPECT_EQ(procs, QList<ScriptProcedure>({{"Main", 1, true}}));
  EXPECT_EQ(sc.Procedures(), QList<ScriptProcedure>({{"Main", 2, true}}));
  // Another language's parser reads the same text for itself.
  ASSERT_TRUE(sc.SetLanguage("vbscript"));
  ASSERT_TRUE(sc.Declare(one));
  EXPECT_EQ(countedParses, 3);
}

} // namespace
