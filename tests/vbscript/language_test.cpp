// The language, one small script per case: each sets r, and the case names
// the subtype and text r ends with, or the error the script stops with.

#include "vbsengine.h"

#include <gtest/gtest.h>

namespace {

// Checks the language by table: a row pairs a script with the outcome it must have, and a single
// parameterised test runs the rows of all the tables. Outcome adds the script to a new engine,
// where its module-level code runs at once, then reads the global r and turns it into text, or
// returns the error number. The comparison is between whole strings, so the subtype counts as much
// as the value: "Integer 3" and "Long 3" are different results. Rows share no variables, so they
// can be added, removed or reordered freely.
struct Case {
  const char *code;
  // Null and Empty have no text, so the subtype name stands alone.
  const char *expected; // "<TypeName> <text>" or "error <number>"
};

// GoogleTest finds this operator through the type's namespace and uses it to show the script for a
// row; without it the struct would be printed as raw bytes.
std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.code; }

// Syntax errors and run-time errors both come back from AddCode, so they take the same "error"
// form and only the number tells them apart.
std::string Outcome(const QString &code) {
  vbs::Engine engine;
  const vbs::RunResult result = engine.AddCode(code);
  if (result.error)
    return "error " + std::to_string(result.error->number);
  const vbs::Variant r = engine.Global(QStringLiteral("r"));
  QString text;
  // Null, arrays and objects are described by their subtype name only and are not turned into
  // text.
  if (!r.IsNull() && !r.IsArray() && !r.IsObject())
    text = r.ToString();
  // Trimming removes the space left behind when there is no text. It also removes spaces at the
  // end of a string result, so rows about such spaces put square brackets around the value.
  return (r.TypeName() + u' ' + text).trimmed().toStdString();
}

// The fixture has no state; it gives the tables below one test to attach to.
class Language : public ::testing::TestWithParam<Case> {};

TEST_P(Language, GivesItsValueOrError) {
  const Case &c = GetParam();
  EXPECT_EQ(Outcome(QString::fromUtf8(c.code)), c.expected) << c.code;
}

// With +, one number is enough to make it an addition, so "1" + 2 is 3, while two strings are
// joined. Results widen when they do not fit: 32767 + 1 is a Long and 2147483647 + 1 a Double.
// True counts as -1. Mod rounds its operands first, so 7.5 Mod 2 is 8 Mod 2, which is 0. Power
// binds tighter than minus, giving -4 for -2 ^ 2, and Not binds looser than =. Two strings compare
// as text, so "2" is not less than "10". &HFFFF is a 16-bit pattern and means -1.
INSTANTIATE_TEST_SUITE_P(Operators, Language, ::testing::Values(
    Case{"r = \"1\" + 2", "Double 3"},
    Case{"r = \"1\" & 2", "String 12"},
    Case{"r = \"a\" + \"b\"", "String ab"},
    Case{"r = \"a\" + 1", "error 13"},
    Case{"r = True + 1", "Integer 0"},
    Case{"r = True + True", "Integer -2"},
    Case{"r = 5 \\ 2", "Integer 2"},
    Case{"r = -8 Mod 3", "Integer -2"},
    Case{"r = 7.5 Mod 2", "Long 0"},
    Case{"r = 10 / 4", "Double 2.5"},
    Case{"r = 2 ^ 10", "Double 1024"},
    Case{"r = -2 ^ 2", "Double -4"},
    Case{"r = 2 + 3 * 4 - 1", "Integer 13"},
    Case{"r = 32767 + 1", "Long 32768"},
    Case{"r = 2147483647 + 1", "Double 2147483648"},
    Case{"r = 200 * 200", "Long 40000"},
    Case{"r = -(-32768)", "Long 32768"},
    Case{"r = 1 / 0", "error 11"},
    Case{"r = 5 Mod 0", "error 11"},
    Case{"r = Null + 1", "Null"},
    Case{"r = Null & \"a\"", "String a"},
    Case{"r = Empty + 5", "Integer 5"},
    Case{"r = 6 And 3", "Integer 2"},
    Case{"r = 6 Or 3", "Integer 7"},
    Case{"r = 6 Xor 3", "Integer 5"},
    Case{"r = Not 0", "Integer -1"},
    Case{"r = Not True", "Boolean False"},
    Case{"r = True And False Or True", "Boolean True"},
    Case{"r = Not 1 = 2", "Boolean True"},
    Case{"r = False And Null", "Boolean False"},
    Case{"r = 2 < 10", "Boolean True"},
    Case{"r = \"2\" < \"10\"", "Boolean False"},
    Case{"r = \"10\" = 10", "Boolean True"},
    Case{"r = \"abc\" > 5", "Boolean True"},
    Case{"r = \"a\" <> \"A\"", "Boolean True"},
    Case{"r = 1 = Null", "Null"},
    Case{"Set a = Nothing : r = a Is Nothing", "Boolean True"},
    Case{"r = 1 Is 2", "error 424"},
    Case{"r = &HFF + &O10", "Integer 263"},
    Case{"r = &HFFFF", "Integer -1"},
    Case{"r = 1.5E3", "Double 1500"},
    Case{"r = 0.1 + 0.2", "Double 0.3"},
    Case{"r = .5 * 2", "Double 1"}));

// Halves round to the even neighbour: CInt(1.5) is 2 but CInt(4.5) is 4. A value outside the
// target range is error 6, text that cannot be read is 13, and Null is 94. Currency keeps four
// decimals. VarType gives 8 for a string and 3 for a Long, so the sum is 8 + 3 * 100 = 308; an
// array adds 8192 to the 12 of Variant, giving 8204.
INSTANTIATE_TEST_SUITE_P(Conversions, Language, ::testing::Values(
    Case{"r = CInt(1.5)", "Integer 2"},
    Case{"r = CInt(4.5)", "Integer 4"},
    Case{"r = CInt(\"12\")", "Integer 12"},
    Case{"r = CInt(40000)", "error 6"},
    Case{"r = CInt(\"x\")", "error 13"},
    Case{"r = CLng(2.5)", "Long 2"},
    Case{"r = CDbl(\"1.25\")", "Double 1.25"},
    Case{"r = CSng(1.1)", "Single 1.1"},
    Case{"r = CByte(255)", "Byte 255"},
    Case{"r = CByte(256)", "error 6"},
    Case{"r = CBool(\"true\")", "Boolean True"},
    Case{"r = CBool(0)", "Boolean False"},
    Case{"r = CBool(\"maybe\")", "error 13"},
    Case{"r = CStr(3.5)", "String 3.5"},
    Case{"r = CStr(Null)", "error 94"},
    Case{"r = CStr(True)", "String True"},
    Case{"r = CCur(1.23456)", "Currency 1.2346"},
    Case{"r = CDate(\"2/29/2024\")", "Date 2/29/2024"},
    Case{"r = CDate(\"13/45/2024\")", "error 13"},
    Case{"r = TypeName(Empty) & TypeName(Null) & TypeName(Nothing)", "String EmptyNullNothing"},
    Case{"r = TypeName(Array(1))", "String Variant()"},
    Case{"r = VarType(\"s\") + VarType(CLng(1)) * 100", "Integer 308"},
    Case{"r = VarType(Array())", "Integer 8204"},
    Case{"r = IsNumeric(\"1.5\") And Not IsNumeric(\"1.5x\")", "Boolean True"},
    Case{"r = IsEmpty(x) And IsNull(Null) And IsArray(Array()) And IsDate(\"1/2/2000\")", "Boolean True"},
    Case{"Set f = CreateObject(\"Scripting.FileSystemObject\") : r = IsObject(f) And Not IsObject(1)", "Boolean True"}));

// A second Dim leaves the value alone. After a For loop that runs out, the variable is one step
// past the limit, so 1 To 3 ends with 4; Step -3 from 10 visits 10, 7, 4 and 1. Exit For leaves
// only the inner loop. Select Case takes the first branch that fits: 5, 15, 25 and 42 give a, b, d
// and c. An undeclared name under Option Explicit is error 500 and assigning to a Const is 501,
// while the numbers above 1000 are syntax errors.
INSTANTIATE_TEST_SUITE_P(Statements, Language, ::testing::Values(
    Case{"Dim a : a = 1 : Dim a : r = a", "Integer 1"},
    Case{"If 1 > 2 Then r = 1 Else r = 2", "Integer 2"},
    Case{"If True Then r = 1 : r = r + 1", "Integer 2"},
    Case{"x = 5\nIf x < 3 Then\n r = \"small\"\nElseIf x < 10 Then\n r = \"mid\"\nElse\n r = \"big\"\nEnd If", "String mid"},
    Case{"For Each v In Array(5, 15, 25, 42)\n Select Case v\n Case 1 To 9 : r = r & \"a\"\n Case 10, 15 : r = r & \"b\"\n"
         " Case Is >= 40 : r = r & \"c\"\n Case Else : r = r & \"d\"\n End Select\nNext", "String abdc"},
    Case{"Select Case \"x\"\nCase \"y\"\n r = 1\nEnd Select\nr = IsEmpty(r)", "Boolean True"},
    Case{"For i = 1 To 10 : r = r + i : Next", "Integer 55"},
    Case{"For i = 10 To 1 Step -3 : r = r & i : Next", "String 10741"},
    Case{"For i = 0 To 1 Step 0.25 : r = r + 1 : Next", "Integer 5"},
    Case{"For i = 1 To 3 : Next : r = i", "Integer 4"},
    Case{"For i = 1 To 3\n For j = 1 To 3\n  If j = 2 Then Exit For\n  r = r & i & j\n Next\nNext", "String 112131"},
    Case{"Do While i < 5 : i = i + 1 : Loop : r = i", "Integer 5"},
    Case{"Do Until i >= 5 : i = i + 1 : Loop : r = i", "Integer 5"},
    Case{"Do : i = i + 1 : Loop While i < 5 : r = i", "Integer 5"},
    Case{"i = 10 : Do : i = i + 1 : Loop Until True : r = i", "Integer 11"},
    Case{"Do : i = i + 1 : If i = 7 Then Exit Do\nLoop : r = i", "Integer 7"},
    Case{"While i < 3 : i = i + 1 : Wend : r = i", "Integer 3"},
    Case{"Const K = 4 : r = K * 2", "Integer 8"},
    Case{"Const K = 4 : K = 5", "error 501"},
    Case{"r = 1 + _\n  2", "Integer 3"},
    Case{"r = 1 ' a comment\nRem another\nr = r + 1", "Integer 2"},
    Case{"R = 1 : r = r + 1 : Dim X : x = r", "Integer 2"},
    Case{"Option Explicit\nDim a, r\na = 1\nr = a", "Integer 1"},
    Case{"Option Explicit\nundeclared = 1", "error 500"},
    Case{"Option Explicit\nDim r\nr = undeclared", "error 500"},
    Case{"If True Then", "error 1012"},
    Case{"r = (1 + 2", "error 1006"},
    Case{"For i = 1 To 2\nNext j", "error 1020"},
    Case{"Exit Do", "error 1002"},
    Case{"r = \"open", "error 1033"}));

// Parameters are by reference unless marked ByVal, so Bump a changes a to 2. Brackets in Bump (a)
// make the argument an expression and a stays 1, but in Call Bump(a) they belong to the call and a
// becomes 2. A name assigned only inside a Sub is local to it, so r stays Empty unless the module
// declares it. Later can be called above its definition because procedures are defined before
// module-level code runs.
INSTANTIATE_TEST_SUITE_P(Procedures, Language, ::testing::Values(
    Case{"Function Fact(n)\n If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)\nEnd Function\nr = Fact(10)", "Long 3628800"},
    Case{"Sub Bump(x) : x = x + 1 : End Sub\na = 1 : Bump a : r = a", "Integer 2"},
    Case{"Sub Bump(ByVal x) : x = x + 1 : End Sub\na = 1 : Bump a : r = a", "Integer 1"},
    Case{"Sub Bump(x) : x = x + 1 : End Sub\na = 1 : Bump (a) : r = a", "Integer 1"},
    Case{"Sub Bump(x) : x = x + 1 : End Sub\na = 1 : Call Bump(a) : r = a", "Integer 2"},
    Case{"Function Two(a, b) : Two = a & b : End Function\nr = Two(1, 2)", "String 12"},
    Case{"Function F() : F = 1 : Exit Function : F = 2 : End Function\nr = F()", "Integer 1"},
    Case{"Dim r\nSub S() : r = 1 : Exit Sub : r = 2 : End Sub\nS", "Integer 1"},
    Case{"Sub S() : r = 1 : End Sub\nS", "Empty"},
    Case{"r = Later(2)\nFunction Later(x) : Later = x * 3 : End Function", "Integer 6"},
    Case{"Function Local() : Dim v : v = 9 : Local = v : End Function\nv = 1 : r = Local() + v", "Integer 10"},
    Case{"Function G() : G = g0 : End Function\ng0 = 4 : r = G()", "Integer 4"},
    Case{"Sub S(a, b) : End Sub\nS 1", "error 450"},
    Case{"r = NoSuch(1)", "error 13"},
    Case{"Function Down(n) : Down = Down(n + 1) : End Function\nr = Down(1)", "error 28"}));

// On Error GoTo 0 also clears Err, so the number read after it is 0. Inner has no handler of its
// own: its error ends it at once, the text "not here" is never assigned, and the caller goes on
// after the call with Err still 11. Dim a(2) has indexes 0 to 2, so a(3) is error 9. Using a plain
// value as an object is 424, while an object without the named member is 438. GetObject fails even
// for the class that CreateObject accepts.
INSTANTIATE_TEST_SUITE_P(Errors, Language, ::testing::Values(
    Case{"On Error Resume Next\nx = 5 Mod 0\nr = Err.Number", "Long 11"},
    Case{"On Error Resume Next\nx = 5 Mod 0\nErr.Clear\nr = Err.Number", "Long 0"},
    Case{"On Error Resume Next\nx = 1 / 0\nr = Err.Description", "String Division by zero"},
    Case{"On Error Resume Next\nErr.Raise 1000, \"me\", \"custom\"\nr = Err.Source & \":\" & Err.Description & Err.Number", "String me:custom1000"},
    Case{"On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0\nr = Err.Number", "Long 0"},
    Case{"On Error Resume Next\nx = 1 / 0\nr = 2", "Integer 2"},
    Case{"On Error Resume Next\nOn Error GoTo 0\nx = 1 / 0", "error 11"},
    Case{"Err.Raise 6", "error 6"},
    Case{"Sub Inner : x = 1 / 0 : r = \"not here\" : End Sub\nOn Error Resume Next\nInner\nr = r & Err.Number", "String 11"},
    Case{"Dim a(2) : r = a(3)", "error 9"},
    Case{"x = 1 : x.Foo", "error 424"},
    Case{"Set x = 5", "error 424"},
    Case{"Set f = CreateObject(\"Scripting.FileSystemObject\") : f.Fly", "error 438"},
    Case{"CreateObject(\"Robot.Arm\")", "error 429"},
    Case{"GetObject(, \"Scripting.FileSystemObject\")", "error 429"}));

// Positions start at 1, so Mid from 0 is error 5 and an InStr result of 0 means not found. A
// compare argument of 1 ignores case. InStrRev searches from the end but still counts from the
// left, giving 3 in "abab". Split with a limit of 2 leaves the rest in the last item, and Split of
// an empty string gives an array whose upper bound is -1. Len(12345) counts the 5 digits, so the
// sum is 8.
INSTANTIATE_TEST_SUITE_P(Strings, Language, ::testing::Values(
    Case{"r = Mid(\"abcdef\", 2, 3)", "String bcd"},
    Case{"r = Mid(\"abcdef\", 4)", "String def"},
    Case{"r = Mid(\"abc\", 0)", "error 5"},
    Case{"r = Left(\"abc\", 2) & Right(\"abc\", 2) & Left(\"ab\", 9)", "String abbcab"},
    Case{"r = Len(\"abc\") + Len(12345)", "Long 8"},
    Case{"r = InStr(1, \"abc\", \"C\", 1)", "Long 3"},
    Case{"r = InStr(\"abc\", \"C\")", "Long 0"},
    Case{"r = InStr(2, \"abab\", \"ab\")", "Long 3"},
    Case{"r = InStrRev(\"abab\", \"ab\")", "Long 3"},
    Case{"r = Replace(\"a.b.c\", \".\", \"-\")", "String a-b-c"},
    Case{"r = Replace(\"aXbxc\", \"x\", \"\", 1, -1, 1)", "String abc"},
    Case{"r = Replace(\"a.b.c\", \".\", \"-\", 1, 1)", "String a-b.c"},
    Case{"r = \"[\" & Trim(\"  a  \") & LTrim(\" b \") & RTrim(\" c \") & \"]\"", "String [ab  c]"},
    Case{"r = UCase(\"aBc\") & LCase(\"DeF\")", "String ABCdef"},
    Case{"a = Split(\"a,b,,c\", \",\") : r = UBound(a) & a(1) & Join(a, \"|\")", "String 3ba|b||c"},
    Case{"r = UBound(Split(\"\"))", "Long -1"},
    Case{"r = Join(Split(\"a b c\", \" \", 2), \"+\")", "String a+b c"},
    Case{"r = Chr(65) & Asc(\"a\") & ChrW(8364)", "String A97\xE2\x82\xAC"},
    Case{"r = Chr(256)", "error 5"},
    Case{"r = \"[\" & Space(2) & String(3, \"x\") & String(2, 66) & \"]\"", "String [  xxxBB]"},
    Case{"r = StrComp(\"B\", \"a\") & StrComp(\"a\", \"A\", 1) & StrComp(\"b\", \"a\")", "String -101"},
    Case{"r = StrReverse(\"abc\")", "String cba"},
    Case{"r = \"say \"\"hi\"\"\"", "String say \"hi\""},
    Case{"r = Len(vbCrLf) & Asc(vbTab)", "String 29"}));

// Round takes halves to the even digit: 0.5 gives 0, 2.5 gives 2 and 0.125 gives 0.12. Int goes
// down and Fix goes towards zero, so -2.5 becomes -3 and -2. Hex(-1) shows the 16 bits of an
// Integer as FFFF. A negative argument to Rnd sets the seed, so the values that follow the two
// Rnd(-3) calls must match. In FormatNumber the third argument turns off the leading zero and the
// fourth puts negatives in brackets.
INSTANTIATE_TEST_SUITE_P(Numbers, Language, ::testing::Values(
    Case{"r = Round(0.5)", "Double 0"},
    Case{"r = Round(1.5) + Round(2.5)", "Double 4"},
    Case{"r = Round(2.3456, 2) & \"|\" & Round(0.125, 2)", "String 2.35|0.12"},
    Case{"r = Round(-2.5)", "Double -2"},
    Case{"r = Int(-2.5) & Fix(-2.5) & Int(2.7)", "String -3-22"},
    Case{"r = Abs(-3) + Sgn(-5)", "Integer 2"},
    Case{"r = Sqr(16)", "Double 4"},
    Case{"r = Sqr(-1)", "error 5"},
    Case{"r = Log(Exp(2))", "Double 2"},
    Case{"r = Log(0)", "error 5"},
    Case{"r = Round(Sin(0) + Cos(0) + Tan(0) + Atn(1) * 4, 6)", "Double 4.141593"},
    Case{"r = Hex(255) & Hex(-1) & Oct(8)", "String FFFFFF10"},
    Case{"Randomize 1 : a = Rnd : Rnd -1 : Randomize 1 : b = Rnd : r = a >= 0 And a < 1 And b >= 0 And b < 1", "Boolean True"},
    Case{"x = Rnd(-3) : y = Rnd : z = Rnd(-3) : w = Rnd : r = (y = w)", "Boolean True"},
    Case{"r = FormatNumber(1234.5)", "String 1,234.50"},
    Case{"r = FormatNumber(-0.256, 1, 0)", "String -.3"},
    Case{"r = FormatNumber(-5, 0, , -1)", "String (5)"},
    Case{"r = FormatPercent(0.25, 0)", "String 25%"}));

// Adding months keeps to the last valid day, so 31 January plus one month is 29 February 2024.
// DateDiff counts boundaries crossed, not elapsed time: 31 December to 1 January is one month.
// DateSerial carries values out of range: month 14 of 2024 is February 2025, and day 0 of March is
// the last day of February. Weekday counts from Sunday as 1, so Thursday is 5. A date prints
// without its time at midnight, and a time alone prints without a date.
INSTANTIATE_TEST_SUITE_P(Dates, Language, ::testing::Values(
    Case{"r = DateAdd(\"d\", 1, #2/28/2024#)", "Date 2/29/2024"},
    Case{"r = DateAdd(\"m\", 1, #1/31/2024#)", "Date 2/29/2024"},
    Case{"r = DateAdd(\"yyyy\", -1, #2/29/2024#)", "Date 2/28/2023"},
    Case{"r = DateAdd(\"h\", 25, #1/1/2024#)", "Date 1/2/2024 1:00:00 AM"},
    Case{"r = DateAdd(\"x\", 1, #1/1/2024#)", "error 5"},
    Case{"r = DateDiff(\"d\", #1/1/2024#, #3/1/2024#)", "Long 60"},
    Case{"r = DateDiff(\"m\", #12/31/2023#, #1/1/2024#)", "Long 1"},
    Case{"r = DateDiff(\"n\", #1/1/2024 10:00#, #1/1/2024 11:30#)", "Long 90"},
    Case{"r = DateSerial(2024, 14, 1)", "Date 2/1/2025"},
    Case{"r = DateSerial(2024, 3, 0)", "Date 2/29/2024"},
    Case{"r = TimeSerial(13, 5, 9)", "Date 1:05:09 PM"},
    Case{"d = #7/4/2024 18:30:15# : r = Year(d) & Month(d) & Day(d) & Hour(d) & Minute(d) & Second(d)", "String 202474183015"},
    Case{"r = Weekday(#2/29/2024#) & WeekdayName(5) & MonthName(2, True)", "String 5ThursdayFeb"},
    Case{"r = DatePart(\"q\", #8/1/2024#) & DatePart(\"y\", #2/1/2024#)", "String 332"},
    Case{"r = DateValue(\"3/4/2024 10:00\") & \"|\" & TimeValue(\"3/4/2024 10:00\")", "String 3/4/2024|10:00:00 AM"},
    Case{"r = FormatDateTime(#2/29/2024 13:05#, 1) & \"|\" & FormatDateTime(#2/29/2024 13:05#, 4)", "String Thursday, February 29, 2024|13:05"},
    Case{"r = #2/29/2024# - #2/28/2024#", "Double 1"},
    Case{"r = #1/1/2024# + 1", "Date 1/2/2024"},
    Case{"r = Now() > #1/1/2020# And Date() <= Now() And Time() < 1", "Boolean True"}));

// The number in Dim is the highest index, so a(3) holds four items. ReDim clears the items unless
// Preserve is given, and an array with fixed bounds cannot be resized, which is error 10.
// Assigning an array copies it: changing b(0) to 9 leaves a(0) at 1, hence "19". Passing it by
// reference does not copy, so Change reaches the caller's array. Dim a() and Erase both leave an
// array without bounds, and UBound then gives error 9. An enormous size must end in error 7.
INSTANTIATE_TEST_SUITE_P(Arrays, Language, ::testing::Values(
    Case{"Dim a(3) : a(0) = \"x\" : r = UBound(a) & LBound(a) & a(0)", "String 30x"},
    Case{"ReDim a(2) : a(2) = 7 : ReDim Preserve a(5) : r = UBound(a) & a(2)", "String 57"},
    Case{"ReDim a(2) : a(2) = 7 : ReDim a(5) : r = IsEmpty(a(2))", "Boolean True"},
    Case{"Dim a(2) : ReDim a(4)", "error 10"},
    Case{"Dim m(2, 3) : m(1, 2) = 5 : r = m(1, 2) & UBound(m, 2)", "String 53"},
    Case{"Dim m(2, 3) : r = UBound(m, 3)", "error 9"},
    Case{"a = Array(1, 2) : b = a : b(0) = 9 : r = a(0) & b(0)", "String 19"},
    Case{"Sub Change(x) : x(0) = 5 : End Sub\na = Array(1) : Change a : r = a(0)", "Integer 5"},
    Case{"a = Array(1, 2, 3) : For Each v In a : r = r + v : Next", "Integer 6"},
    Case{"Dim a() : r = UBound(a)", "error 9"},
    Case{"a = Array(1, 2) : Erase a : r = UBound(a)", "error 9"},
    Case{"ReDim a(100000000)", "error 7"},
    Case{"r = UBound(5)", "error 13"}));

} // namespace
