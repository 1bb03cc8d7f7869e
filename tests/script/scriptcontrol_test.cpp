/*
 * Exercises ScriptControl through its public calls: adding code to a module, listing and running
 * its procedures, converting values both ways, and reporting errors and time limits. The
 * JavaScript tests share a fixture whose control is already set to JScript, while the tests of
 * languages and of a reset build their own control and switch it. Code goes in with AddCode before
 * Run can find a procedure, and it stays in the module for later calls. A call that fails returns
 * false and leaves its reason in LastError, which is read before the next call. The declaration
 * scanner and the settings reader are called directly, without a control.
 */
#include "javascriptbackend.h"
#include "scriptcontrol.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include "inihelper.h"
#include <QTemporaryDir>

namespace {

// Puts name and parameter count in one string, so a single list comparison checks order, names and
// counts: Beta(a,b) becomes "Beta 2".
QStringList Names(const QList<ScriptProcedure> &procs) {
  QStringList out;
  for (const auto &p : procs)
    out << QStringLiteral("%1 %2").arg(p.Name).arg(p.NumArgs);
  return out;
}

// GoogleTest builds a new fixture object for each test, so no module, procedure list or last error
// carries over from one test to the next.
class JavaScriptControl : public ::testing::Test {
protected:
  // A failed ASSERT here keeps the test body from running, so no test goes on in the wrong
  // language.
  void SetUp() override {
    sc.SetTimeout(5);
    ASSERT_TRUE(sc.SetLanguage("JScript"));
  }
  // An ASSERT cannot be used in a function that returns a value, so a failed Run is only recorded
  // and the caller goes on with whatever r holds.
  ScriptValue RunOk(const QString &name, const QList<ScriptValue> &args = {}) {
    ScriptValue r;
    EXPECT_TRUE(sc.Run(name, args, r)) << sc.LastError().description.toStdString();
    return r;
  }
  ScriptControl sc;
};

// Beta is found as "beta", so the lookup ignores case, while inner stays unlisted because it is
// declared inside Beta.
TEST_F(JavaScriptControl, ListsTopLevelFunctionsInSourceOrderWithTheirParameters) {
  ASSERT_TRUE(sc.AddCode("function Main(){}\r\nfunction zz(a){}\r\nfunction Beta(a,b){\n function inner(x,y,z){}\n}\n"));
  EXPECT_EQ(Names(sc.Procedures()), QStringList({"Main 0", "zz 1", "Beta 2"}));
  // This has to be an ASSERT, as the next line dereferences the pointer.
  ASSERT_TRUE(sc.FindProcedure("beta"));
  EXPECT_EQ(sc.FindProcedure("beta")->NumArgs, 2);
  EXPECT_FALSE(sc.FindProcedure("inner"));
}

// The texts hide the word function in comments, strings, a regular expression and a template,
// where a plain search would be misled. In g the comma inside (1, 2) separates nothing and {c, d}
// and ...rest count once each, which makes 4; the trailing comma in last(a,) adds none. A
// generator is not listed, but an async function is.
TEST(JavaScriptDeclarations, OnlyTopLevelDeclarationsCount) {
  struct Case {
    const char *code;
    QStringList expected;
  } cases[] = {
      {"var f = function (a) {};\nfunction g(a, b = (1, 2), {c, d}, ...rest) {}", {"g 4"}},
      {"// function commented(a) {}\n/* function block(b) {} */ function real() {}", {"real 0"}},
      {"var s = 'function inString(a) {}'; var r = /function re(/g; function after(x) {}", {"after 1"}},
      {"var t = `${ {a:1}.a } function tpl(q) {}`; function last(a,) {}", {"last 1"}},
      {"if (x) { function nested(a) {} }\nvar o = { m: function (a) {} };\nfunction top(a) { return a / 2 / 3; }",
       {"top 1"}},
      {"function* gen(a) {}\nasync function later(a, b) {}", {"later 2"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Names(JavaScriptTopLevelFunctions(QString::fromUtf8(c.code))), c.expected) << c.code;
}

TEST_F(JavaScriptControl, CodeAccumulatesRedefinitionReplacesAndStateSurvives) {
  ASSERT_TRUE(sc.AddCode("var count = 0;\nfunction Tally() { count++; return count; }\nfunction Other(a) {}\n"));
  EXPECT_EQ(RunOk("Tally").ToText(), "1");
  EXPECT_EQ(RunOk("Tally").ToText(), "2");
  // A declaration without a value keeps the module's counter.
  ASSERT_TRUE(sc.AddCode("var count;\nfunction Tally() { count += 10; return count; }\n"));
  // The counter stood at 2 after two calls, and the new Tally adds 10 to it; a reset counter would
  // give 10.
  EXPECT_EQ(RunOk("Tally").ToText(), "12");
  EXPECT_EQ(Names(sc.Procedures()), QStringList({"Tally 0", "Other 1"}));
  QList<ScriptProcedure> defined;
  ASSERT_TRUE(sc.AddCode("function Other(a, b, c) { return a; }", &defined));
  // The out list holds just what this text declares, whereas Procedures covers the whole module,
  // with Other still in its old place.
  EXPECT_EQ(Names(defined), QStringList({"Other 3"}));
  EXPECT_EQ(Names(sc.Procedures()), QStringList({"Tally 0", "Other 3"}));
}

TEST_F(JavaScriptControl, SyntaxErrorAddsNothingAndSaysWhereAndWhy) {
  ASSERT_TRUE(sc.AddCode("function Keep() { return 1; }"));
  // Filled beforehand to show that a failing AddCode empties the list.
  QList<ScriptProcedure> defined{{"x", 1}};
  EXPECT_FALSE(sc.AddCode("function Fine() {}\nvar = ;\n", &defined));
  EXPECT_TRUE(defined.isEmpty());
  EXPECT_EQ(sc.LastError().number, 1002);
  EXPECT_FALSE(sc.LastError().description.isEmpty());
  EXPECT_EQ(sc.LastError().line, 2);
  EXPECT_EQ(Names(sc.Procedures()), QStringList({"Keep 0"}));
  ScriptValue r;
  EXPECT_FALSE(sc.Run("Fine", {}, r));
  EXPECT_EQ(RunOk("Keep").ToText(), "1");
}

TEST_F(JavaScriptControl, RunsWithZeroToFiveArgumentsAndConvertsValues) {
  // Join drops undefined parameters, so its text shows exactly which arguments arrived: two of
  // them give "1+2.5", none gives an empty text.
  ASSERT_TRUE(sc.AddCode("function Join(a, b, c, d, e) { return [a, b, c, d, e].filter(function (x) { return x !== undefined; }).join('+'); }\n"
                         "function Nothing() {}\nfunction Nul() { return null; }\nfunction Half() { return 3.5; }\n"
                         "function Yes() { return true; }\nfunction Big() { return 1e20; }\nfunction Arr() { return [1, 'a']; }\n"
                         "function TypeOf(a) { return typeof a; }\n"));
  const QList<ScriptValue> five = {ScriptValue::Long(1), ScriptValue::Double(2.5), ScriptValue::String("x"),
                                   ScriptValue::Boolean(true), ScriptValue::Integer(-3)};
  for (int n = 0; n <= 5; ++n) {
    QStringList expected;
    for (int i = 0; i < n; ++i)
      expected << QStringList({"1", "2.5", "x", "true", "-3"})[i];
    EXPECT_EQ(RunOk("Join", five.mid(0, n)).ToText(), expected.join('+')) << n;
  }
  // Both undefined and null come back as an empty value.
  EXPECT_TRUE(RunOk("Nothing").IsEmpty());
  EXPECT_TRUE(RunOk("Nul").IsEmpty());
  EXPECT_EQ(RunOk("Half"), ScriptValue::Double(3.5));
  EXPECT_EQ(RunOk("Yes"), ScriptValue::Boolean(true));
  EXPECT_EQ(RunOk("Big").ToText(), "1E+20");
  const ScriptValue arr = RunOk("Arr");
  ASSERT_EQ(arr.type(), ScriptValue::Type::Array);
  EXPECT_EQ(arr.AsArray()->items, QList<ScriptValue>({ScriptValue::Long(1), ScriptValue::String("a")}));
  // Going in, the two differ: an empty value arrives as undefined, while Null arrives as
  // JavaScript's null, whose typeof is "object".
  EXPECT_EQ(RunOk("TypeOf", {ScriptValue()}).ToText(), "undefined");
  EXPECT_EQ(RunOk("TypeOf", {ScriptValue::Null()}).ToText(), "object");
  ScriptValue r;
  // JavaScript itself would ignore a surplus argument, but the control refuses the sixth.
  EXPECT_FALSE(sc.Run("Join", {ScriptValue(), ScriptValue(), ScriptValue(), ScriptValue(), ScriptValue(), ScriptValue()}, r));
  EXPECT_EQ(sc.LastError().number, scripterror::ArgumentCount);
}

TEST_F(JavaScriptControl, ErrorsGiveTheirText) {
  ASSERT_TRUE(sc.AddCode("function Str() { throw 'Pump jammed'; }\n"
                         "function Err() {\n  throw new Error('No tips');\n}\n"
                         "function Num() { var e = new Error('Coded'); e.number = 77; throw e; }\n"
                         "function Arm() { return new ActiveXObject('Robot.Arm'); }\n"
                         "function Undef() { return missing + 1; }\n"));
  // A thrown value without a number of its own is reported as 5022; one that sets e.number keeps
  // it, as 77 shows.
  struct Case {
    const char *proc;
    const char *description;
    int number;
  } cases[] = {{"Str", "Pump jammed", 5022},
               {"Err", "No tips", 5022},
               {"Num", "Coded", 77},
               {"Arm", "ActiveX component can't create object: 'Robot.Arm'", 5022},
               {"Undef", "missing is not defined", 5022}};
  for (const auto &c : cases) {
    // The earlier value proves that a failing Run empties the result.
    ScriptValue r = ScriptValue::String("before");
    EXPECT_FALSE(sc.Run(c.proc, {}, r)) << c.proc;
    EXPECT_EQ(sc.LastError().description, QString::fromUtf8(c.description)) << c.proc;
    EXPECT_EQ(sc.LastError().number, c.number) << c.proc;
    EXPECT_TRUE(r.IsEmpty());
  }
  ScriptValue r;
  EXPECT_FALSE(sc.Run("NoSuch", {}, r));
  EXPECT_EQ(sc.LastError().number, scripterror::NoProcedure);
  // No script line is involved when the procedure does not exist, so the line is 0.
  EXPECT_EQ(sc.LastError().line, 0);
  EXPECT_FALSE(sc.Run("Err", {}, r));
  EXPECT_EQ(sc.LastError().line, 3);
}

// An object a factory makes for a script.
class Counter final : public ScriptObject {
public:
  QString TypeName() const override { return "Counter"; }
  // Matches the member's name without regard to case, and the kind of call as well: Total can be
  // put but not read, and Add works only as a method. Whatever matches neither fails with 438.
  bool Invoke(const QString &member, Call call, const QList<ScriptValue> &args, ScriptValue &result,
              ScriptError &error) override {
    if (member.compare("Add", Qt::CaseInsensitive) == 0 && call == Call::Method) {
      total += args.value(0).ToNumber();
      result = ScriptValue::Double(total);
      return true;
    }
    if (member.compare("Total", Qt::CaseInsensitive) == 0 && call == Call::PropertyPut) {
      total = args.value(0).ToNumber();
      return true;
    }
    error = {438, "Object doesn't support this property or method", 0};
    return false;
  }
  // Kept across calls, and common to every script object that stands for this Counter.
  double total = 0;
};

TEST_F(JavaScriptControl, ActiveXObjectReachesRegisteredFactories) {
  auto counter = std::make_shared<Counter>();
  // The lambda holds its own reference, so the counter lives as long as the factory does. It
  // returns null for any other name.
  RegisterScriptObjectFactory([counter](const QString &id) -> std::shared_ptr<ScriptObject> {
    return id.compare("Test.Counter", Qt::CaseInsensitive) == 0 ? counter : nullptr;
  });
  ASSERT_TRUE(sc.AddCode("function Use() { var c = new ActiveXObject('Test.Counter'); c.Total = 4; c.Add(2); return c.Add(3); }\n"
                         "function Bad() { return new ActiveXObject('Test.Counter').Fly(); }\n"
                         "function Give() { return new ActiveXObject('Test.Counter'); }\n"));
  // Total is put to 4, then Add(2) makes 6 and Add(3) returns 9.
  EXPECT_EQ(RunOk("Use").ToText(), "9");
  ScriptValue r;
  EXPECT_FALSE(sc.Run("Bad", {}, r));
  EXPECT_EQ(sc.LastError().description, "Object doesn't support this property or method");
  // Compares pointers: the script hands back the very object the factory gave it.
  EXPECT_EQ(RunOk("Give").AsObject(), counter);
}

// A call on a host that is not running starts one first, which a loaded
// machine may take longer for than a short limit: each runaway call goes to
// a running host under the limit of 1 s, and each call after one that was
// stopped (it starts a fresh host) has a generous limit.
TEST_F(JavaScriptControl, TimeLimitStopsARunawayCallAndTheNextCallWorks) {
  constexpr int kGenerous = 120;
  sc.SetTimeout(kGenerous);
  ASSERT_TRUE(sc.AddCode("function Spin() { while (true) {} }\nfunction Ok() { return 'fine'; }\n"));
  sc.SetTimeout(1);
  QElapsedTimer t;
  t.start();
  ScriptValue r;
  EXPECT_FALSE(sc.Run("Spin", {}, r));
  EXPECT_EQ(sc.LastError().description, "Script time limit of 1 s reached");
  EXPECT_EQ(sc.LastError().number, scripterror::TimeLimit);
  // The lower bound shows that the call ran up to its limit instead of failing early; 900 leaves
  // some slack below 1000 ms.
  EXPECT_GE(t.elapsed(), 900);
  sc.SetTimeout(kGenerous);
  // Ok was added before the stop and is not added again, so the module's code outlives the stopped
  // call.
  EXPECT_EQ(RunOk("Ok").ToText(), "fine");
  // Top-level code that never ends is stopped too, and adds nothing.
  sc.SetTimeout(1);
  // AddCode runs top-level code, so the limit applies to it as it does to Run.
  EXPECT_FALSE(sc.AddCode("function Late() {}\nfor (;;) {}\n"));
  EXPECT_EQ(sc.LastError().description, "Script time limit of 1 s reached");
  EXPECT_FALSE(sc.FindProcedure("Late"));
  sc.SetTimeout(kGenerous);
  EXPECT_EQ(RunOk("Ok").ToText(), "fine");
}

TEST(ScriptControlLanguages, NamesAndUnknownLanguages) {
  ScriptControl sc;
  EXPECT_EQ(sc.Language(), "vbscript");
  for (const char *name : {"JScript", "javascript", "JAVASCRIPT", "vbscript"})
    EXPECT_TRUE(sc.SetLanguage(name)) << name;
  ASSERT_TRUE(sc.SetLanguage("JScript"));
  // A refused name, the empty one included, leaves the current language selected.
  EXPECT_FALSE(sc.SetLanguage("XML"));
  EXPECT_EQ(sc.LastError().description, "The script language XML is not supported.");
  EXPECT_EQ(sc.Language(), "JScript");
  EXPECT_FALSE(sc.SetLanguage(""));
  EXPECT_EQ(sc.Language(), "JScript");
}

TEST(ScriptControlLanguages, VBScriptWithoutItsBackendSaysSo) {
  if (ScriptControl::IsAvailable("vbscript"))
    GTEST_SKIP() << "VBScript is built in";
  ScriptControl sc;
  // Choosing the language succeeds even without a backend; the failure comes once code is added.
  ASSERT_TRUE(sc.SetLanguage("vbscript"));
  EXPECT_FALSE(sc.AddCode("Function Main()\r\nEnd Function\r\n"));
  EXPECT_EQ(sc.LastError().description, "VBScript is not available");
  EXPECT_TRUE(sc.Procedures().isEmpty());
}

TEST(ScriptControlLanguages, JScriptAndJavascriptShareOneModuleAndResetClearsAll) {
  ScriptControl sc;
  ASSERT_TRUE(sc.SetLanguage("JScript"));
  ASSERT_TRUE(sc.AddCode("var kept = 7; function A() { return kept; }"));
  ASSERT_TRUE(sc.SetLanguage("javascript"));
  EXPECT_EQ(Names(sc.Procedures()), QStringList({"A 0"}));
  ASSERT_TRUE(sc.SetLanguage("vbscript"));
  // Each language has its own list, and switching away keeps the other's: A is there again on
  // return.
  EXPECT_TRUE(sc.Procedures().isEmpty());
  ASSERT_TRUE(sc.SetLanguage("JScript"));
  EXPECT_EQ(Names(sc.Procedures()), QStringList({"A 0"}));
  sc.Reset();
  EXPECT_TRUE(sc.Procedures().isEmpty());
  ScriptValue r;
  EXPECT_FALSE(sc.Run("A", {}, r));
  ASSERT_TRUE(sc.AddCode("function B() { return typeof kept; }"));
  ASSERT_TRUE(sc.Run("B", {}, r));
  // After the reset even the variable kept is gone, not just the procedure A.
  EXPECT_EQ(r.ToText(), "undefined");
}

TEST(ScriptControlSettingsFile, ReadsTheKeysAndDefaultsWhenMissing) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Orbelle.ini");
  struct Case {
    const char *text;
    int timeout;
    bool allowUI;
  } cases[] = {
      {"[General]\r\nLanguage=1\r\n", 30, true},
      {"[ScriptControl]\r\nTimeout=5\r\nAllowUI=0\r\n", 5, false},
      {"[ScriptControl]\r\nTimeout=abc\r\nAllowUI=maybe\r\n", 30, true},
      {"[ScriptControl]\r\nTimeout=0\r\nAllowUI=True\r\n", 0, true},
  };
  for (const auto &c : cases) {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.text);
    f.close();
    // Each case rewrites the same path, so contents cached from the previous case must be dropped
    // before reading.
    IniHelper::ClearCache();
    const auto s = ScriptControlSettings::Read(ini);
    // Text that is no number falls back to 30, but 0 is a value in its own right and is kept.
    EXPECT_EQ(s.timeoutSeconds, c.timeout) << c.text;
    EXPECT_EQ(s.allowUI, c.allowUI) << c.text;
  }
  const auto missing = ScriptControlSettings::Read(dir.filePath("none.ini"));
  EXPECT_EQ(missing.timeoutSeconds, 30);
  EXPECT_TRUE(missing.allowUI);
}

} // namespace
