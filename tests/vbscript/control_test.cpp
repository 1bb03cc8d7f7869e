// VBScript through the script control, as the Script File Execute command
// uses it.

#include "scriptcontrol.h"

#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// Drives ScriptControl from outside: a case builds its own control, selects a language, adds
// source text, runs procedures by name and checks the ScriptValue that Run fills in, or LastError
// when a call returns false. The helper selects VBScript on the control it is given and hands back
// the same reference, so AddCode can be chained onto it. Variables and procedures stay in the
// control between calls, which several cases rely on. The dialogs and the data directory come from
// testsupport and lie outside the control.
ScriptControl &VBScript(ScriptControl &control) {
  EXPECT_TRUE(control.SetLanguage(QStringLiteral("VBScript")));
  return control;
}

TEST(VBScriptControl, ListsProceduresWithTheirArgumentCountsInOrder) {
  ScriptControl control;
  EXPECT_TRUE(ScriptControl::IsAvailable(QStringLiteral("vbscript")));
  QList<ScriptProcedure> defined;
  // The optional second argument receives the procedures this text defined. With only one text
  // added it must equal the control's full list, Private functions included.
  ASSERT_TRUE(VBScript(control).AddCode(QStringLiteral("Sub Start\nEnd Sub\n"
                                                       "Function Sum(a, b)\n Sum = a + b\nEnd Function\n"
                                                       "Private Function Grow(ByVal x, ByRef y)\n Grow = x + y\nEnd Function\n"),
                                        &defined))
      << control.LastError().description.toStdString();
  // The last field is true for a Function and false for a Sub.
  const QList<ScriptProcedure> expected{{"Start", 0, false}, {"Sum", 2, true}, {"Grow", 2, true}};
  EXPECT_EQ(control.Procedures(), expected);
  EXPECT_EQ(defined, expected);
}

TEST(VBScriptControl, RunsWithFiveArgumentsAndASubGivesEmpty) {
  ScriptControl control;
  ASSERT_TRUE(VBScript(control).AddCode(QStringLiteral(
      "Function Five(a, b, c, d, e)\n Five = a + b + c & \"|\" & TypeName(d) & \"|\" & e\nEnd Function\n"
      "Sub Quiet(x)\n x = 1\nEnd Sub\n")));
  ScriptValue result;
  // Lower-case "five" finds Five. Long 4 plus the string "5" adds as numbers to 9, and 0.5 makes
  // 9.5. Date 45351.5 is 45351 days after 30 December 1899, which is 29 February 2024, and the
  // half day is noon.
  ASSERT_TRUE(control.Run(QStringLiteral("five"),
                          {ScriptValue::Long(4), ScriptValue::String("5"), ScriptValue::Double(0.5),
                           ScriptValue::Boolean(true), ScriptValue::Date(45351.5)},
                          result))
      << control.LastError().description.toStdString();
  EXPECT_EQ(result, ScriptValue::String("9.5|Boolean|2/29/2024 12:00:00 PM"));
  // The old value 7 shows that Run overwrites the result with Empty instead of leaving it
  // untouched.
  result = ScriptValue::Long(7);
  ASSERT_TRUE(control.Run(QStringLiteral("Quiet"), {ScriptValue::Long(0)}, result));
  EXPECT_TRUE(result.IsEmpty());
}

TEST(VBScriptControl, ValuesComeBackInTheirTypes) {
  ScriptControl control;
  ASSERT_TRUE(VBScript(control).AddCode(QStringLiteral(
      "Function V(k)\n Select Case k\n Case 0 : V = 3.5\n Case 1 : V = 7\n Case 2 : V = 100000\n"
      " Case 3 : V = True\n Case 4 : V = Null\n Case 5 : V = Array(1, \"a\")\n Case 6 : V = CSng(1.5)\n End Select\nEnd Function\n")));
  // The position in this array is the k passed to V, so the order must follow the Case numbers. 7
  // fits 16 bits and is an Integer, while 100000 needs a Long.
  const ScriptValue expected[] = {ScriptValue::Double(3.5), ScriptValue::Integer(7), ScriptValue::Long(100000),
                                  ScriptValue::Boolean(true), ScriptValue::Null()};
  for (int k = 0; k < 5; ++k) {
    ScriptValue result;
    ASSERT_TRUE(control.Run(QStringLiteral("V"), {ScriptValue::Long(k)}, result));
    EXPECT_EQ(result, expected[k]) << k;
  }
  ScriptValue array;
  ASSERT_TRUE(control.Run(QStringLiteral("V"), {ScriptValue::Long(5)}, array));
  ASSERT_EQ(array.type(), ScriptValue::Type::Array);
  // There is one upper bound per dimension, and it is the highest index, not the size: two items
  // give 1.
  EXPECT_EQ(array.AsArray()->upperBounds, QList<int>{1});
  EXPECT_EQ(array.AsArray()->items, (QList<ScriptValue>{ScriptValue::Integer(1), ScriptValue::String("a")}));
  ScriptValue single;
  ASSERT_TRUE(control.Run(QStringLiteral("V"), {ScriptValue::Long(6)}, single));
  // A Single reaches the caller as a Double. 1.5 is exact in both, so the comparison needs no
  // tolerance.
  EXPECT_EQ(single, ScriptValue::Double(1.5));
}

TEST(VBScriptControl, ReAddingKeepsACounter) {
  ScriptControl control;
  const QString code = QStringLiteral("Dim n\nFunction Tally()\n n = n + 1\n Tally = n\nEnd Function\n");
  ASSERT_TRUE(VBScript(control).AddCode(code));
  ScriptValue result;
  control.Run(QStringLiteral("Tally"), {}, result);
  // The first Tally left n at 1. Running Dim n again must not clear it, so the next call gives 2.
  ASSERT_TRUE(control.AddCode(code));
  ASSERT_TRUE(control.Run(QStringLiteral("Tally"), {}, result));
  EXPECT_EQ(result.ToText(), "2");
  EXPECT_EQ(control.Procedures().size(), 1);
}

TEST(VBScriptControl, ErrorsCarryNumberDescriptionAndLine) {
  ScriptControl control;
  EXPECT_FALSE(VBScript(control).AddCode(QStringLiteral("Sub A\n If x Then\nEnd Sub\n")));
  EXPECT_EQ(control.LastError().line, 3);
  EXPECT_TRUE(control.Procedures().isEmpty());
  ASSERT_TRUE(control.AddCode(QStringLiteral("Function F(a)\n F = 10 / a\nEnd Function\n")));
  ScriptValue result;
  EXPECT_FALSE(control.Run(QStringLiteral("F"), {ScriptValue::Long(0)}, result));
  EXPECT_EQ(control.LastError().number, 11);
  EXPECT_EQ(control.LastError().description, "Division by zero");
  EXPECT_EQ(control.LastError().line, 2);
  EXPECT_FALSE(control.Run(QStringLiteral("F"), {}, result));
  EXPECT_EQ(control.LastError().number, 450);
  EXPECT_FALSE(control.Run(QStringLiteral("G"), {}, result));
  EXPECT_EQ(control.LastError().number, 35);
}

TEST(VBScriptControl, ARunawayLoopEndsAtTheTimeLimitAndTheNextCallWorks) {
  ScriptControl control;
  control.SetTimeout(1);
  ASSERT_TRUE(VBScript(control).AddCode(QStringLiteral("Sub Spin\n Do\n  x = x + 1\n Loop\nEnd Sub\n"
                                                       "Function One()\n One = 1\nEnd Function\n")));
  ScriptValue result;
  EXPECT_FALSE(control.Run(QStringLiteral("Spin"), {}, result));
  EXPECT_EQ(control.LastError().description, "Script time limit of 1 s reached");
  // The time limit has to start afresh for this call, or the time Spin used up could stop One as
  // well.
  ASSERT_TRUE(control.Run(QStringLiteral("One"), {}, result)) << control.LastError().description.toStdString();
  EXPECT_EQ(result.ToText(), "1");
  // Module-level code is watched the same way.
  EXPECT_FALSE(control.AddCode(QStringLiteral("While True : Wend\n")));
  EXPECT_EQ(control.LastError().description, "Script time limit of 1 s reached");
  EXPECT_TRUE(control.Run(QStringLiteral("One"), {}, result));
}

TEST(VBScriptControl, MsgBoxGoesThroughTheDialogsAndFailsWhenUIIsNotAllowed) {
  ScriptControl control;
  ASSERT_TRUE(VBScript(control).AddCode(QStringLiteral("Function Ask()\n Ask = MsgBox(\"Proceed?\", vbOKCancel)\nEnd Function\n")));
  // The answer is queued before Run because the script asks for it while running.
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
  ScriptValue result;
  ASSERT_TRUE(control.Run(QStringLiteral("Ask"), {}, result));
  EXPECT_EQ(result, ScriptValue::Integer(msgbox::Cancel));
  EXPECT_EQ(testsupport::Prompts(), QStringList{"Proceed?"});

  control.SetAllowUI(false);
  EXPECT_FALSE(control.Run(QStringLiteral("Ask"), {}, result));
  EXPECT_EQ(control.LastError().number, 70);
  // The count is still 1, so the refused call never reached the dialogs.
  EXPECT_EQ(testsupport::Prompts().size(), 1);
}

TEST(VBScriptControl, AFileJScriptWritesThroughActiveXObjectIsReadByVBScript) {
  ScriptControl control;
  const QString path = testsupport::DataDir() + QStringLiteral("/shared.txt");
  ASSERT_TRUE(control.SetLanguage(QStringLiteral("JScript")));
  ASSERT_TRUE(control.AddCode(QStringLiteral(
      "function Save(path) {\n var fso = new ActiveXObject(\"Scripting.FileSystemObject\");\n"
      " var f = fso.CreateTextFile(path, true);\n f.WriteLine(\"from JScript\");\n f.Write(42);\n f.Close();\n"
      " return fso.FileExists(path);\n}\n")))
      << control.LastError().description.toStdString();
  ScriptValue saved;
  ASSERT_TRUE(control.Run(QStringLiteral("Save"), {ScriptValue::String(path)}, saved))
      << control.LastError().description.toStdString();
  EXPECT_EQ(saved, ScriptValue::Boolean(true));
  // WriteLine ends its line with CR LF, Write adds nothing, and the number 42 is written as text.
  EXPECT_EQ(testsupport::ReadFile(path), QByteArray("from JScript\r\n42"));

  // This switches the same control from JScript to VBScript. ReadLine drops the line end and
  // ReadAll takes what is left, which gives "from JScript", a plus sign and "42".
  ASSERT_TRUE(VBScript(control).AddCode(QStringLiteral(
      "Function Load(path)\n Set f = CreateObject(\"Scripting.FileSystemObject\").OpenTextFile(path)\n"
      " Load = f.ReadLine & \"+\" & f.ReadAll\n f.Close\nEnd Function\n")));
  ScriptValue loaded;
  ASSERT_TRUE(control.Run(QStringLiteral("Load"), {ScriptValue::String(path)}, loaded));
  EXPECT_EQ(loaded, ScriptValue::String("from JScript+42"));
}

} // namespace
