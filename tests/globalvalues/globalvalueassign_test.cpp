// The Global Value Assign command at run time: calculations, conditions and
// the before and after passes.
#include "cmdfields.h"
#include "fields.h"
#include "globalvalueassign/frmcmd.h"
#include "globalvalueassign/globalvalueassign.h"
#include "globalvaluekit.h"

#include <QLocale>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using namespace globalvalueassign;

// A list with global values (name, type, current value).
struct GlobalValues {
  // The type is the word stored in the record, while current can hold a text, a number or a
  // Boolean whatever the type says. A row can so give a Numeric value as the text "7.5".
  struct Value {
    const char *name;
    const char *type;
    QVariant current;
  };
  // Adds the records without a parent and keys them by name, which is how calculations and
  // conditions look them up. The three fields are the ones the run-time code is tested with; there
  // is no caption.
  explicit GlobalValues(std::initializer_list<Value> values) {
    for (const auto &v : values) {
      const auto record = list.Add(nullptr, QString(), QString("GLOBALVALUE.") + v.name);
      record->Add(QString(v.name), "txtName");
      record->Add(QString(v.type), "cboValueType");
      record->Add(v.current, "HIDDEN:CurrentValue");
    }
  }
  // The name must be one of those given to the constructor, since the record is used without a
  // check.
  QVariant Current(const char *name) const {
    return list.Item(QString("GLOBALVALUE.") + name)->Value("HIDDEN:CurrentValue");
  }
  CmdFields list;
};

// There is no precedence: 1+2*3 is (1+2)*3 = 9. Unknown names and a literal 0 are dropped along
// with their operator, so X*5 gives 5. An operator with nothing on its left is dropped, and of two
// in a row the later one counts: A*-1 with A = 4 gives 4 - 1 = 3. In "A B + 1" the second name
// waits for the plus, which joins A and B, and the 1 is left out. Text shows what was really
// computed.
TEST(Calculation, ReadsLeftToRightWithHeldOperandsAndDroppedNames) {
  const struct {
    const char *expression;
    std::initializer_list<GlobalValues::Value> values;
    // Results are single precision and compared exactly. 0.1+0.2 matches 0.3f here, while in
    // double precision the sum would differ from 0.3.
    float result;
    const char *text;
  } rows[] = {
      {"1+2*3", {}, 9.0f, "1 + 2 * 3"},
      {"10/4", {}, 2.5f, "10 / 4"},
      {"A-5", {{"A", "Numeric", "7.5"}}, 2.5f, "A - 5"},
      {"*3", {}, 3.0f, "3"},
      {"A B + 1", {{"A", "Numeric", 2.0f}, {"B", "Numeric", 3.0f}}, 5.0f, "A + B"},
      {"A*0", {{"A", "Numeric", 4.0f}}, 4.0f, "A"},
      {"+ A * X", {{"A", "Numeric", 4.0f}}, 4.0f, "A"},
      {"X*5", {}, 5.0f, "5"},
      {"2X + 1", {{"2X", "Numeric", 9.0f}}, 3.0f, "2 + 1"},
      {"-5", {}, 5.0f, "5"},
      {"A*-1", {{"A", "Numeric", 4.0f}}, 3.0f, "A - 1"},
      {"0.1+0.2", {}, 0.3f, "0.1 + 0.2"},
      {"NOSUCH", {}, 0.0f, ""},
      {"A+5*B", {{"A", "Numeric", 1.0f}, {"B", "Numeric", 2.0f}}, 12.0f, "A + 5 * B"},
  };
  for (const auto &row : rows) {
    GlobalValues values(row.values);
    const auto calc = globalvalues::CalculateValue(row.expression, values.list);
    EXPECT_EQ(calc.Result, row.result) << row.expression;
    EXPECT_EQ(calc.Text, row.text) << row.expression;
  }
  // A global value that is zero counts as an operand, unlike a literal 0. So A/Z really divides,
  // and 3 / 0 gives positive infinity with both names in the text.
  GlobalValues zero({{"A", "Numeric", 3.0f}, {"Z", "Numeric", 0.0f}});
  const auto infinite = globalvalues::CalculateValue("A/Z", zero.list);
  EXPECT_TRUE(std::isinf(infinite.Result) && infinite.Result > 0);
  EXPECT_EQ(infinite.Text, "A / Z");
}

TEST(Calculation, NumbersReadTheSameInEveryLocale) {
  // A default-constructed QLocale takes on the current default, which is put back below.
  const QLocale before;
  // German writes a decimal comma. If the calculation followed the default locale, "1.5" would not
  // read as one and a half; 2.5 * 1.5 = 3.75 shows that the point is understood.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  GlobalValues values({{"A", "Numeric", 2.5f}});
  const auto calc = globalvalues::CalculateValue("A*1.5", values.list);
  // Restored before the checks, so the later tests do not run under the German locale.
  QLocale::setDefault(before);
  EXPECT_EQ(calc.Result, 3.75f);
  // The shortest text for the single is expected. Widened to a double, 0.3f would show as
  // 0.300000012.
  EXPECT_EQ(globalvalues::ValueText(0.3f), "0.3");
}

// An entry under condition: left global value, operator, right text.
std::shared_ptr<Fields> Conditional(CmdFields &list, const QString &when, const QString &op, const QString &value) {
  // The entry goes into the same list as the global values, because ConditionHolds looks both
  // sides up there. The key has the form of a run-list entry: the command's key, a dot and a
  // number.
  const auto entry = list.Add(nullptr, QString(), "GLOBALVALUEASSIGN.9.20");
  AddRecordFields(*entry, {}, {});
  // Always and If are two halves of one choice and a new record starts with Always on, so both
  // have to be set.
  entry->SetValue(kAlways, false);
  entry->SetValue(kIf, true);
  entry->SetValue(kIfWhen, when);
  entry->SetValue(kIfOperand, op);
  entry->SetValue(kIfValue, value);
  return entry;
}

// The operators are the full texts of the page's list, including their padding. A right side that
// names a global value is compared as that value, otherwise by its leading number: "2X" counts as
// 2 even though a value of that name exists, and "-3" counts as 0, which is why -1 is less than
// it. Texts compare by character code, so "abc" is greater than "ABC". True sorts below False. An
// empty or unknown operator never holds.
TEST(Condition, ComparesByTheLeftSidesTypeAndTheRightSidesLeadingNumber) {
  const struct {
    const char *what;
    std::initializer_list<GlobalValues::Value> values;
    const char *when;
    const char *op;
    const char *value;
    bool holds;
  } rows[] = {
      {"numbers", {{"N", "Numeric", "3"}}, "N", "<   (is less than)", "5", true},
      {"right side no global value", {{"N", "Numeric", -5.0f}}, "N", "<   (is less than)", "-3", true},
      {"less than -3 is less than 0", {{"N", "Numeric", -1.0f}}, "N", "<   (is less than)", "-3", true},
      {"texts by character code",
       {{"T", "Text", "abc"}, {"U", "Text", "ABC"}},
       "T",
       ">   (is greater than)",
       "U",
       true},
      {"booleans: True below False",
       {{"B", "Boolean", true}, {"C", "Boolean", false}},
       "B",
       "<   (is less than)",
       "C",
       true},
      {"missing left side below 5", {}, "NONE", "<   (is less than)", "5", true},
      {"missing left side is not 5", {}, "NONE", "=   (is equal to)", "5", false},
      {"2X reads as 2", {{"N", "Numeric", 2.0f}, {"2X", "Numeric", 7.0f}}, "N", "=   (is equal to)", "2X", true},
      {"not equal", {{"N", "Numeric", 2.0f}}, "N", "<> (is not equal to)", "3", true},
      {"text left against a number", {{"T", "Text", "4"}}, "T", ">   (is greater than)", "3", true},
      {"text left that is no number", {{"T", "Text", "x"}}, "T", "<> (is not equal to)", "3", false},
      {"empty operator", {{"N", "Numeric", 1.0f}}, "N", "", "5", false},
      {"unknown operator", {{"N", "Numeric", 1.0f}}, "N", "x", "5", false},
  };
  for (const auto &row : rows) {
    GlobalValues values(row.values);
    const auto entry = Conditional(values.list, row.when, row.op, row.value);
    EXPECT_EQ(ConditionHolds(values.list, *entry), row.holds) << row.what;
  }
}

// A run list with a parent entry (Volume a number, Plate a text), a target
// global value and an assignment entry.
struct Pass {
  // G is the target, with a type and start value the test can choose, and K = 10 feeds the
  // calculations. The default of 4 for G differs from 50, 7 and 11, so the result shows which
  // source was used.
  explicit Pass(const char *type = "Numeric", QVariant current = 4.0f)
      : values({{"G", type, current}, {"K", "Numeric", 10.0f}}) {
    parent = values.list.Add(nullptr, QString(), "ASPIRATE.3.21");
    // The order of these two lines sets the field numbers: txtVolume is 1 and txtPlate is 2,
    // counted from 1 as kFieldIndex expects.
    parent->Add(50.0, "txtVolume");
    parent->Add(QString("P1"), "txtPlate");
    entry = values.list.Add(nullptr, QString(), "GLOBALVALUEASSIGN.4.22");
    AddRecordFields(*entry, {}, {});
    entry->SetValue(kParent, parent->Key);
    entry->SetValue(kGlobalValue, "G");
    entry->SetValue(kFieldIndex, 1);
  }
  enum Source { Current, Fixed, Calculate };
  // Sets one source and clears the other two, as the page's option buttons would. prePass says
  // which pass is being run, and before and after say in which of them G may be set. writeBack
  // lets the parent's field be changed. The default calculation K+1 gives 11.
  void Set(Source source, bool prePass, bool before, bool after, bool writeBack, const QString &fixed = "7",
           const QString &calculation = "K+1") {
    entry->SetValue(kValueCurrent, source == Current);
    entry->SetValue(kValueFixed, source == Fixed);
    entry->SetValue(kValueCalculate, source == Calculate);
    entry->SetValue(kFixedValue, fixed);
    entry->SetValue(kCalculation, calculation);
    entry->SetValue(kPreAssign, prePass);
    entry->SetValue(kBefore, before);
    entry->SetValue(kAfter, after);
    entry->SetValue(kUpdateField, writeBack);
  }
  QString Run() { return Execute(values.list, entry->Key); }
  GlobalValues values;
  std::shared_ptr<Fields> parent;
  std::shared_ptr<Fields> entry;
};

// "Current" reads the parent's field into G, and the write back then puts G's value into the
// field: with before off, G stays 4 and the field becomes 4. A fixed value of 7 is written back
// even when G is not set. A calculation is not: with before off the field gets G's present 4 and
// not 11. In the after pass the field is never written, whatever writeBack says.
TEST(AssignPasses, EachSourceInTheBeforeAndAfterPass) {
  const struct {
    const char *what;
    Pass::Source source;
    bool prePass, before, after, writeBack;
    QVariant global; // G afterwards
    QVariant field;  // txtVolume afterwards
  } rows[] = {
      {"current before", Pass::Current, true, true, false, false, 50.0f, 50.0},
      {"current before, write back", Pass::Current, true, true, false, true, 50.0f, 50.0f},
      {"current, write back only", Pass::Current, true, false, false, true, 4.0f, 4.0f},
      {"current, nothing", Pass::Current, true, false, false, false, 4.0f, 50.0},
      {"current after", Pass::Current, false, false, true, true, 50.0f, 50.0},
      {"fixed before", Pass::Fixed, true, true, false, false, 7.0f, 50.0},
      {"fixed before, write back", Pass::Fixed, true, true, false, true, 7.0f, 7.0f},
      {"fixed, write back only", Pass::Fixed, true, false, false, true, 4.0f, 7.0f},
      {"fixed after never writes the parent", Pass::Fixed, false, true, true, true, 7.0f, 50.0},
      {"fixed after without After", Pass::Fixed, false, true, false, true, 4.0f, 50.0},
      {"calculation before", Pass::Calculate, true, true, false, false, 11.0f, 50.0},
      {"calculation before, write back", Pass::Calculate, true, true, false, true, 11.0f, 11.0f},
      {"calculation, write back only: the current value", Pass::Calculate, true, false, false, true, 4.0f, 4.0f},
      {"calculation after", Pass::Calculate, false, false, true, true, 11.0f, 50.0},
  };
  for (const auto &row : rows) {
    // A new Pass for every row, since running one changes both G and the parent.
    Pass pass;
    pass.Set(row.source, row.prePass, row.before, row.after, row.writeBack);
    EXPECT_EQ(pass.Run(), "") << row.what;
    EXPECT_EQ(pass.values.Current("G"), row.global) << row.what;
    EXPECT_EQ(pass.parent->Value("txtVolume"), row.field) << row.what;
  }
}

// Each block changes one thing in a pass that otherwise works. A missing or unreadable part stops
// only the steps that need it, and the others still run.
TEST(AssignPasses, TypesAndMissingRecords) {
  {
    Pass pass("Text", QString("x"));
    pass.Set(Pass::Calculate, true, true, false, false);
    pass.Run();
    EXPECT_EQ(pass.values.Current("G"), QVariant(11.0f)) << "a calculation stores a single into a Text value";
  }
  {
    Pass pass;
    // "abc" cannot be read for a Numeric target, so neither G nor the parent's field changes, even
    // though both were asked for.
    pass.Set(Pass::Fixed, true, true, false, true, "abc");
    pass.Run();
    EXPECT_EQ(pass.values.Current("G"), QVariant(4.0f)) << "abc is no number";
    EXPECT_EQ(pass.parent->Value("txtVolume"), QVariant(50.0));
  }
  {
    Pass pass("", 4.0f);
    pass.Set(Pass::Fixed, true, true, false, false);
    pass.Run();
    // The value becomes an invalid QVariant, which differs from an empty text and from zero. The 4
    // it held before is lost.
    EXPECT_FALSE(pass.values.Current("G").isValid()) << "no type stores an empty value";
  }
  {
    Pass pass("Boolean", false);
    pass.Set(Pass::Fixed, true, true, false, false, "true");
    pass.Run();
    EXPECT_EQ(pass.values.Current("G"), QVariant(true));
  }
  {
    Pass pass("Text", QString());
    pass.Set(Pass::Current, true, true, false, false);
    // Field 2 is txtPlate, so a text moves from the parent into a Text value.
    pass.entry->SetValue(kFieldIndex, 2);
    pass.Run();
    EXPECT_EQ(pass.values.Current("G"), QVariant(QString("P1")));
  }
  {
    // A missing field skips only its steps.
    Pass pass;
    pass.Set(Pass::Fixed, true, true, false, true);
    // The parent has two fields, so number 9 finds none. G still gets 7, because a fixed value
    // does not come from the parent.
    pass.entry->SetValue(kFieldIndex, 9);
    pass.Run();
    EXPECT_EQ(pass.values.Current("G"), QVariant(7.0f));
  }
  {
    // A missing global value: the field still gets a calculated value.
    Pass pass;
    pass.Set(Pass::Calculate, true, true, false, true);
    // There is no value to store the result in, but K+1 = 11 is still computed and written to the
    // parent's field.
    pass.entry->SetValue(kGlobalValue, "NONE");
    pass.Run();
    EXPECT_EQ(pass.parent->Value("txtVolume"), QVariant(11.0f));
  }
  {
    // A missing parent: the global value is still set.
    Pass pass;
    pass.Set(Pass::Fixed, true, true, false, true);
    pass.entry->SetValue(kParent, "NOSUCH.1");
    pass.Run();
    EXPECT_EQ(pass.values.Current("G"), QVariant(7.0f));
  }
}

// Each run uses up one flag and assigns nothing: the first clears GetQuery and leaves PostQuery,
// the second clears PostQuery, and only the third sets G to 7. The order matters, since both flags
// are on at the start.
TEST(AssignPasses, QueryPassesAssignNothing) {
  Pass pass;
  pass.Set(Pass::Fixed, true, true, false, false);
  // The flags are read from a record with exactly this key in the list being run.
  const auto query = pass.values.list.Add(nullptr, QString(), "QUERY");
  query->Add(true, "HIDDEN:GetQuery");
  query->Add(true, "HIDDEN:PostQuery");
  EXPECT_EQ(pass.Run(), "");
  EXPECT_EQ(query->Value("HIDDEN:GetQuery"), QVariant(false));
  EXPECT_EQ(query->Value("HIDDEN:PostQuery"), QVariant(true));
  EXPECT_EQ(pass.values.Current("G"), QVariant(4.0f));
  EXPECT_EQ(pass.Run(), "");
  EXPECT_EQ(query->Value("HIDDEN:PostQuery"), QVariant(false));
  EXPECT_EQ(pass.values.Current("G"), QVariant(4.0f));
  EXPECT_EQ(pass.Run(), "");
  EXPECT_EQ(pass.values.Current("G"), QVariant(7.0f));
}

TEST(AssignForm, ANewAssignmentHasItsTwentyOneFieldsAndTheFirstGlobalValue) {
  frmCmd form;
  form.Load();
  CmdFields doc;
  doc.Add(nullptr, QString(), "MAINSEQUENCE.1");
  // DIL is entered first, so it is the one a new assignment must pick, together with its caption.
  for (const char *name : {"DIL", "VOL"}) {
    const auto global = doc.Add(nullptr, "MAINSEQUENCE.1", QString("GLOBALVALUE.") + name);
    global->Add(QString(name), "txtName");
    global->Add(QString("Caption of ") + name, "txtCaption");
    doc.GlobalValueList += QString("|GLOBALVALUE.") + name + "|";
  }
  // The assignment is placed under this command, and its Parent field must then name ASPIRATE.4.
  const auto parent = doc.Add(nullptr, "MAINSEQUENCE.1", "ASPIRATE.4");
  form.GetFields(doc, "MAINSEQUENCE.1"); // the form is bound to the document
  const auto record = doc.Add(&form, parent->Key, "GLOBALVALUEASSIGN.7");
  QStringList keys, captions;
  for (const auto &field : *record) {
    keys << field->Key;
    captions << field->Caption;
  }
  EXPECT_EQ(keys, QStringList({"txtParent",
                               "cboGlobalValue",
                               "txtCaption",
                               "chkLinkToField",
                               "cboField",
                               "txtFieldIndex",
                               "txtComments",
                               "optAlways",
                               "optIf",
                               "cboIfWhen",
                               "cboIfOperand",
                               "cboIfValue",
                               "chkUpdateField",
                               "chkUpdateGlobalValueBefore",
                               "chkUpdateGlobalValueAfter",
                               "optValueCurrent",
                               "optValueFixed",
                               "txtValueFixed",
                               "optValueCalculate",
                               "txtValueCalculate",
                               "HIDDEN:PreAssign"}));
  EXPECT_EQ(captions.mid(0, 6), QStringList({"Parent", "Global value", "Conditional assignment", "Link to field",
                                             "Associated field", "FieldIndex"}));
  EXPECT_EQ(captions[8], "Conditional assignment");
  EXPECT_EQ(captions.mid(9, 3), QStringList({"Only when", "Only when", "Only when"}));
  EXPECT_EQ(captions.last(), "");
  EXPECT_EQ(record->Value(kParent).toString(), "ASPIRATE.4");
  EXPECT_EQ(record->Value(kGlobalValue).toString(), "DIL");
  EXPECT_EQ(record->Value(kCaption).toString(), "Caption of DIL");
  EXPECT_EQ(record->Value(kFieldIndex), QVariant::fromValue<qint16>(0));
  // With these defaults a new assignment writes the global value's current value into its parent's
  // field in the before pass, and leaves the global value itself alone.
  for (const QString &on : {kLinkToField, kAlways, kUpdateField, kValueCurrent, kPreAssign})
    EXPECT_EQ(record->Value(on), QVariant(true)) << on.toStdString();
  for (const QString &off : {kIf, kBefore, kAfter, kValueFixed, kValueCalculate})
    EXPECT_EQ(record->Value(off), QVariant(false)) << off.toStdString();
  EXPECT_EQ(record->Text, "Assign Global Value : Caption of DIL");
  EXPECT_EQ(form.HelpContextID(), 8014);
  EXPECT_EQ(form.Title(), "Assign Global Value");

  // Stored, the field index is a 32-bit number.
  form.SetFields(doc, record->Key);
  EXPECT_EQ(record->Value(kFieldIndex), QVariant::fromValue<qint32>(0));

  // The run-list entry: the command's key, "." and the list's next number.
  CmdFields run;
  // The counter is raised before it is used, so 11 gives the entry the number 12 and the next one
  // 13.
  run.setNextKey(11);
  bool reset = false;
  const auto entry = form.AddToList(nullptr, doc, run, record->Key, reset);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->Key, "GLOBALVALUEASSIGN.7.12");
  EXPECT_EQ(entry->Value(kGlobalValue).toString(), "DIL");
  // AddToList also makes the form remember the run list and the document it was called with.
  EXPECT_EQ(form.RunList(), &run);
  EXPECT_EQ(form.CurrentDocument(), &doc);
  EXPECT_EQ(form.AddToList(nullptr, doc, run, record->Key, reset)->Key, "GLOBALVALUEASSIGN.7.13");

  entry->Valid = false;
  entry->FailText = "old";
  // Here validation clears the old failure text as well as setting Valid.
  EXPECT_TRUE(form.ValidateFields(*entry, false));
  EXPECT_TRUE(entry->Valid);
  EXPECT_EQ(entry->FailText, "");
  // The run list holds neither the global value DIL nor the parent ASPIRATE.4. Execute still
  // returns an empty text, so missing records are not reported as an error.
  EXPECT_EQ(form.Execute(run, entry->Key), "");
}

// A comment wins over the caption, which is used only when the comment is empty. The limit is 40
// characters: 41 are cut to the first 40 and "..." is added.
TEST(AssignText, TheTreeShowsTheCommentOrTheCaption) {
  const QString forty(40, u'c');
  EXPECT_EQ(BuildCommandText("Assign Global Value", forty + "d", "Dilution"), "Assign Global Value : " + forty + "...");
  EXPECT_EQ(BuildCommandText("Assign Global Value", forty, "Dilution"), "Assign Global Value : " + forty);
  EXPECT_EQ(BuildCommandText("Assign Global Value", "", "Dilution"), "Assign Global Value : Dilution");
}

// With two documents open, what an assignment computes depends only on the
// list it is executed on, never on the document the page showed last.
TEST(AssignForm, ACalculationLooksItsNamesUpInTheListItRunsOn) {
  frmCmd form;
  form.Load();
  CmdFields shown; // another document, without the global value K
  shown.Add(nullptr, QString(), "MAINSEQUENCE.1");
  // Binds the form to a document that has no K, so a lookup in the wrong place would show in the
  // result.
  form.GetFields(shown, "MAINSEQUENCE.1");
  Pass pass;
  pass.Set(Pass::Calculate, true, true, false, false, "7", "K*2");
  EXPECT_EQ(form.Execute(pass.values.list, pass.entry->Key), "");
  // K is 10 in the list being run, so K*2 is 20. Looked up in the shown document, K would be
  // unknown and dropped, and the result would be 2.
  EXPECT_EQ(pass.values.Current("G"), QVariant(20.0f));
}

} // namespace
