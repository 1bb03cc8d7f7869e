// The engine as the script control uses it: adding code, listing and
// running procedures, limits, dialogs and files.

#include "vbsengine.h"

#include "testsupport.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Tests vbs::Engine directly, without the script control on top. AddCode takes a text, defines its
// procedures and runs its module-level code; Run then calls a procedure by name. Both report
// failure in the returned result, as an error with number, description and line, or through the
// stopped flag when a deadline or an interrupt ended the code. Procedures and module variables
// live in the engine from call to call until Reset, while each case starts with an engine of its
// own. Names turns the procedure list into "name count" strings, so that order and argument counts
// are compared together.
QStringList Names(const vbs::Engine &engine) {
  QStringList names;
  for (const auto &p : engine.Procedures())
    names << QStringLiteral("%1 %2").arg(p.name).arg(p.numArgs);
  return names;
}

TEST(VBScriptEngine, ListsProceduresInSourceOrderWithTheirArgumentCounts) {
  vbs::Engine engine;
  const auto added = engine.AddCode(QStringLiteral(
      "Sub Start\nEnd Sub\nFunction Sum(a, b)\n Sum = a + b\nEnd Function\n"
      "Private Function Grow(ByVal x, ByRef y)\n y = y + x\n Grow = y\nEnd Function\n"));
  ASSERT_FALSE(added.error);
  EXPECT_EQ(Names(engine), (QStringList{"Start 0", "Sum 2", "Grow 2"}));
  // Names are matched without regard to case, as VBScript requires.
  EXPECT_TRUE(engine.HasProcedure(QStringLiteral("sUM")));
}

TEST(VBScriptEngine, RunsWithArgumentsAndASubGivesEmpty) {
  vbs::Engine engine;
  engine.AddCode(QStringLiteral("Function Five(a, b, c, d, e)\n Five = a & b & c & d & e\nEnd Function\n"
                                "Sub Nothing2()\nEnd Sub\n"));
  // The arguments are joined as text: 1, 2, 3.5 and True give "123.5True". The default Variant at
  // the end is Empty and adds nothing.
  const auto five = engine.Run(QStringLiteral("five"), {vbs::Variant::Int(1), vbs::Variant::Str("2"), vbs::Variant::Dbl(3.5),
                                                        vbs::Variant::Bool(true), vbs::Variant()});
  ASSERT_FALSE(five.error);
  EXPECT_EQ(five.value.ToString(), "123.5True");
  const auto sub = engine.Run(QStringLiteral("Nothing2"), {});
  ASSERT_FALSE(sub.error);
  EXPECT_TRUE(sub.value.IsEmpty());
  // A short argument list is an error; the four absent parameters are not filled with Empty.
  const auto wrongCount = engine.Run(QStringLiteral("Five"), {vbs::Variant::Int(1)});
  ASSERT_TRUE(wrongCount.error);
  EXPECT_EQ(wrongCount.error->number, 450);
  const auto missing = engine.Run(QStringLiteral("Absent"), {});
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->number, 35);
}

TEST(VBScriptEngine, ReAddingReplacesProceduresAndKeepsModuleVariables) {
  vbs::Engine engine;
  const QString code = QStringLiteral("Dim count\nFunction Tally()\n count = count + 1\n Tally = count\nEnd Function\n");
  engine.AddCode(code);
  engine.Run(QStringLiteral("Tally"), {});
  engine.Run(QStringLiteral("Tally"), {});
  // The count stands at 2 here. The repeated Dim must leave it alone, so the next Tally returns 3
  // and not 1.
  engine.AddCode(code);
  EXPECT_EQ(engine.Run(QStringLiteral("Tally"), {}).value.ToString(), "3");
  EXPECT_EQ(engine.Procedures().size(), 1u);

  engine.AddCode(QStringLiteral("Sub Other\nEnd Sub\nFunction Tally()\n Tally = -1\nEnd Function\n"));
  // Tally keeps its old place although the new text defines Other first. A replaced procedure
  // stays where it was and a new one goes to the end.
  EXPECT_EQ(Names(engine), (QStringList{"Tally 0", "Other 0"}));
  EXPECT_EQ(engine.Run(QStringLiteral("Tally"), {}).value.ToString(), "-1");

  engine.Reset();
  EXPECT_TRUE(engine.Procedures().empty());
  // After Reset the variable is gone, and reading an unknown global gives Empty.
  EXPECT_TRUE(engine.Global(QStringLiteral("count")).IsEmpty());
}

TEST(VBScriptEngine, ATextThatDoesNotCompileAddsNothingAndNamesItsLine) {
  vbs::Engine engine;
  engine.AddCode(QStringLiteral("Sub Kept\nEnd Sub\n"));
  const auto bad = engine.AddCode(QStringLiteral("Sub New1\nEnd Sub\n\nSub Broken(\n"));
  ASSERT_TRUE(bad.error);
  EXPECT_EQ(bad.error->line, 4);
  // Only the range is checked. Syntax errors are numbered from 1000, well above the run-time
  // errors used here, such as 11 and 13.
  EXPECT_GE(bad.error->number, 1000);
  EXPECT_EQ(Names(engine), QStringList{"Kept 0"});
}

TEST(VBScriptEngine, RunTimeErrorsCarryNumberDescriptionAndLine) {
  vbs::Engine engine;
  engine.AddCode(QStringLiteral("Function Div(a, b)\n Dim q\n q = a / b\n Div = q\nEnd Function\n"
                                "Function Bad()\n Bad = \"x\" * 2\nEnd Function\n"));
  const auto div = engine.Run(QStringLiteral("Div"), {vbs::Variant::Int(1), vbs::Variant::Int(0)});
  ASSERT_TRUE(div.error);
  EXPECT_EQ(div.error->number, 11);
  EXPECT_EQ(div.error->description, "Division by zero");
  EXPECT_EQ(div.error->line, 3);
  const auto bad = engine.Run(QStringLiteral("Bad"), {});
  ASSERT_TRUE(bad.error);
  EXPECT_EQ(bad.error->number, 13);
  EXPECT_EQ(bad.error->line, 7);
  // The engine stays usable.
  EXPECT_EQ(engine.Run(QStringLiteral("Div"), {vbs::Variant::Int(6), vbs::Variant::Int(4)}).value.ToString(), "1.5");
}

TEST(VBScriptEngine, ARunawayLoopStopsAtTheDeadlineAndTheNextCallWorks) {
  vbs::Engine engine;
  // Busy raises an error on every pass and ignores it. The stop must therefore not be an error
  // that On Error Resume Next can swallow, or this loop would never end.
  engine.AddCode(QStringLiteral("Sub Spin\n Do\n Loop\nEnd Sub\nSub Busy\n On Error Resume Next\n Do : x = 1 / 0 : Loop\nEnd Sub\n"
                                "Function Ok()\n Ok = 1\nEnd Function\n"));
  for (const char *name : {"Spin", "Busy"}) {
    // The deadline is a point in time, not a duration, so it is set anew for each loop. The 5 s
    // check below leaves a slow machine ample room beyond the 200 ms.
    engine.SetDeadline(std::chrono::steady_clock::now() + 200ms);
    const auto start = std::chrono::steady_clock::now();
    const auto spun = engine.Run(QString::fromLatin1(name), {});
    EXPECT_TRUE(spun.stopped) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << name;
    // Without this the deadline would already have passed when Ok is called.
    engine.SetDeadline(std::nullopt);
    const auto ok = engine.Run(QStringLiteral("Ok"), {});
    EXPECT_FALSE(ok.error);
    EXPECT_EQ(ok.value.ToString(), "1");
  }
}

TEST(VBScriptEngine, AnInterruptFromAnotherThreadStopsRunningCode) {
  vbs::Engine engine;
  engine.AddCode(QStringLiteral("Sub Spin\n While True : Wend\nEnd Sub\n"));
  // No deadline is set, so only Interrupt can end the loop. The pause lets Run get into the script
  // first, which means Interrupt is called while the engine is busy on another thread.
  std::thread stopper([&] {
    std::this_thread::sleep_for(100ms);
    engine.Interrupt();
  });
  const auto spun = engine.Run(QStringLiteral("Spin"), {});
  // The thread holds a reference to the engine and must be joined before either goes out of scope.
  stopper.join();
  EXPECT_TRUE(spun.stopped);
}

TEST(VBScriptEngine, DeepNestingAndEndlessRecursionFailCleanly) {
  vbs::Engine engine;
  // 5000 nested brackets must come back as error 28 instead of using up the stack of the test
  // process.
  const auto nested = engine.AddCode(QStringLiteral("r = ") + QString(5000, u'(') + u'1' + QString(5000, u')'));
  ASSERT_TRUE(nested.error);
  EXPECT_EQ(nested.error->number, 28);
  // A sum without brackets gets deep too, because each + has the whole sum before it as its left
  // operand. 20000 of them must be refused in the same way.
  QString chain = QStringLiteral("r = 1");
  for (int k = 0; k < 20000; ++k)
    chain += QStringLiteral(" + 1");
  const auto longChain = engine.AddCode(chain);
  ASSERT_TRUE(longChain.error);
  EXPECT_EQ(longChain.error->number, 28);
  // Again has no end condition. Adding it only defines it; the recursion starts with Run and ends
  // at the engine's own depth limit.
  engine.AddCode(QStringLiteral("Sub Again(n)\n Again n + 1\nEnd Sub\n"));
  const auto deep = engine.Run(QStringLiteral("Again"), {vbs::Variant::Int(0)});
  ASSERT_TRUE(deep.error);
  EXPECT_EQ(deep.error->number, 28);
  EXPECT_EQ(deep.error->description, "Out of stack space");
}

TEST(VBScriptEngine, MsgBoxAndInputBoxAskThroughTheProgramsDialogs) {
  vbs::Engine engine;
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
  // Inputs are handed out in the order they were queued: the first InputBox gets "typed", and the
  // second gets nullopt, which stands for a cancelled box and reaches the script as Empty.
  testsupport::Dialogs().QueueInput(QStringLiteral("typed"));
  testsupport::Dialogs().QueueInput(std::nullopt);
  engine.AddCode(QStringLiteral("Function Ask()\n Ask = MsgBox(\"Go on?\", vbYesNo + vbQuestion, \"Check\") & \"|\" & "
                                "InputBox(\"Name\", \"Who\", \"def\") & \"|\" & IsEmpty(InputBox(\"Again\"))\nEnd Function\n"));
  const auto asked = engine.Run(QStringLiteral("Ask"), {});
  ASSERT_FALSE(asked.error);
  // 7 is the value of vbNo, the queued answer.
  EXPECT_EQ(asked.value.ToString(), "7|typed|True");
  const auto &questions = testsupport::Dialogs().Questions();
  ASSERT_EQ(questions.size(), 3);
  EXPECT_EQ(questions[0].prompt, "Go on?");
  EXPECT_EQ(questions[0].title, "Check");
  // The script adds 4 and 32. The two styles share no bit, so the sum equals the OR.
  EXPECT_EQ(questions[0].style, msgbox::YesNo | msgbox::Question);
  EXPECT_EQ(questions[1].defaultText, "def");

  engine.SetAllowUI(false);
  const auto refused = engine.Run(QStringLiteral("Ask"), {});
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->number, 70);
  // MsgBox comes first in the expression, so it is the call that is refused and named. No further
  // question is recorded.
  EXPECT_TRUE(refused.error->description.contains("MsgBox"));
  EXPECT_EQ(testsupport::Dialogs().Questions().size(), 3);
}

TEST(VBScriptEngine, ATextFileIsWrittenAppendedAndReadBack) {
  vbs::Engine engine;
  const QString path = testsupport::DataDir() + QStringLiteral("/out.txt");
  engine.AddCode(QStringLiteral(
      "Const ForReading = 1, ForWriting = 2, ForAppending = 8\n"
      "Function Go(path)\n"
      " Set fso = CreateObject(\"Scripting.FileSystemObject\")\n"
      " Set f = fso.CreateTextFile(path, True)\n"
      " f.WriteLine \"one\"\n f.Write \"tw\"\n f.Close\n"
      " Set f = fso.OpenTextFile(path, ForAppending)\n f.WriteLine \"o\"\n f.Close\n"
      " Set f = fso.OpenTextFile(path, ForReading)\n"
      " Do Until f.AtEndOfStream\n  Go = Go & \"[\" & f.ReadLine & \"]\"\n Loop\n f.Close\n"
      " Go = Go & fso.FileExists(path) & fso.FolderExists(path)\n"
      "End Function\n"
      "Function Remove(path)\n"
      " Set fso = CreateObject(\"Scripting.FileSystemObject\")\n fso.DeleteFile path\n Remove = fso.FileExists(path)\n"
      "End Function\n"
      "Function ReadMissing(path)\n"
      " ReadMissing = CreateObject(\"Scripting.FileSystemObject\").OpenTextFile(path).ReadAll\n"
      "End Function\n"));
  const auto written = engine.Run(QStringLiteral("Go"), {vbs::Variant::Str(path)});
  ASSERT_FALSE(written.error) << written.error->description.toStdString();
  // "tw" is written without a line end and the file is closed, then "o" is appended with one, so
  // the second line reads "two". FileExists is True for the path and FolderExists is False because
  // it names a file.
  EXPECT_EQ(written.value.ToString(), "[one][two]TrueFalse");
  EXPECT_EQ(testsupport::ReadFile(path), QByteArray("one\r\ntwo\r\n"));
  // Remove has to run before ReadMissing, which needs the path to be gone to get error 53.
  EXPECT_EQ(engine.Run(QStringLiteral("Remove"), {vbs::Variant::Str(path)}).value.ToString(), "False");
  const auto missing = engine.Run(QStringLiteral("ReadMissing"), {vbs::Variant::Str(path)});
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->number, 53);
}

TEST(VBScriptEngine, FileErrorsHaveTheirNumbers) {
  vbs::Engine engine;
  const QString dir = testsupport::DataDir();
  // Cases 1, 4, 5 and 6 need this file. It holds a single line, so a second ReadLine runs past the
  // end.
  testsupport::WriteFile(dir + QStringLiteral("/there.txt"), "x");
  // On Error Resume Next lets Try go on to its last line after the failure, so the number comes
  // back as an ordinary value and not as an engine error.
  engine.AddCode(QStringLiteral(
      "Function Try(code)\n On Error Resume Next\n Set fso = CreateObject(\"Scripting.FileSystemObject\")\n"
      " Select Case code\n"
      " Case 1 : fso.CreateTextFile \"") + dir + QStringLiteral("/there.txt\", False\n"
      " Case 2 : fso.OpenTextFile \"") + dir + QStringLiteral("/no/such/dir/x.txt\", 2, True\n"
      " Case 3 : fso.DeleteFile \"") + dir + QStringLiteral("/absent.txt\"\n"
      " Case 4 : Set f = fso.OpenTextFile(\"") + dir + QStringLiteral("/there.txt\") : f.ReadLine : f.ReadLine\n"
      " Case 5 : Set f = fso.OpenTextFile(\"") + dir + QStringLiteral("/there.txt\") : f.Write \"y\"\n"
      " Case 6 : fso.OpenTextFile \"") + dir + QStringLiteral("/there.txt\", 3\n"
      " End Select\n Try = Err.Number\nEnd Function\n"));
  // Each pair is the code given to Try and the number expected: creating over an existing file
  // without overwrite 58, a folder that does not exist 76, deleting an absent file 53, reading
  // past the end 62, writing to a file opened for reading 54, and 3 as an open mode 5.
  const std::pair<int, int> cases[] = {{1, 58}, {2, 76}, {3, 53}, {4, 62}, {5, 54}, {6, 5}};
  for (const auto &[code, number] : cases)
    EXPECT_EQ(engine.Run(QStringLiteral("Try"), {vbs::Variant::Int(code)}).value.ToLong(), number) << code;
}

TEST(VBScriptEngine, OnlyTheFileObjectCanBeCreated) {
  vbs::Engine engine;
  // Both statements are module-level code, so AddCode itself runs them and returns the error.
  // GetObject must give the same message as CreateObject.
  for (const char *code : {"Set x = CreateObject(\"Robot.Arm\")", "Set x = GetObject(\"\", \"Robot.Arm\")"}) {
    const auto failed = engine.AddCode(QString::fromLatin1(code));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->number, 429);
    EXPECT_EQ(failed.error->description,
              "Cannot create object \"Robot.Arm\": only Scripting.FileSystemObject is available");
    EXPECT_EQ(failed.error->line, 1);
  }
}

} // namespace
