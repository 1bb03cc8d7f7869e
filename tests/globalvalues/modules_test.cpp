// The Global Value and Note modules through the component factory, and
// their commands in a sequence file.
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "componentfactory.h"
#include "fields.h"
#include "icmd.h"
#include "icmdform.h"
#include "testsupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<ICmd> Create(const QString &name) {
  // The cast gives null both for a missing component and for one that is no ICmd, so callers need
  // just one check.
  return std::dynamic_pointer_cast<ICmd>(ComponentFactory::Create(name));
}

TEST(IntrinsicModules, LoadThroughTheComponentFactory) {
  const struct {
    const char *name;
    const char *key;
    qint16 childType;
    qint16 parentType;
    const char *title;
  } rows[] = {{"OBGlobalValue.Connect", "GLOBALVALUE", 3, 1, "Global Value"},
              {"OBNote.Connect", "NOTE", 3, 1, "Notepad"},
              {"OBGlobalValueAssign.Connect", "GLOBALVALUEASSIGN", 4, 3, "Assign Global Value"},
              {"OBGlobalValueExport.Connect", "GLOBALVALUEEXPORT", 3, 1, "Export Global Value"}};
  for (const auto &row : rows) {
    const auto cmd = Create(row.name);
    // Fatal, as the lines below go through the pointer.
    ASSERT_TRUE(cmd) << row.name;
    EXPECT_EQ(cmd->Key(), row.key);
    EXPECT_TRUE(cmd->Intrinsic());
    EXPECT_EQ(cmd->ModuleName(), "Intrinsic");
    EXPECT_EQ(cmd->ChildType(), row.childType);
    EXPECT_EQ(cmd->ParentType(), row.parentType);
    // One check for five properties: it fails as soon as one of them is true, without telling
    // which.
    EXPECT_FALSE(cmd->Children() || cmd->Root() || cmd->GlobalValues() || cmd->CanTest());
    ASSERT_TRUE(cmd->Form());
    EXPECT_EQ(cmd->Form()->Title(), row.title);
    EXPECT_EQ(cmd->Form()->Name(), "frmCmd");
    EXPECT_TRUE(cmd->Form()->Frame());
  }
}

class SequenceFile : public ::testing::Test {
protected:
  // The commands are loaded first because Form() looks them up. A failed assertion here also keeps
  // the test body from running.
  void SetUp() override {
    for (const char *name : {"OBMainSequence.Connect", "OBGlobalValue.Connect", "OBNote.Connect",
                             "OBGlobalValueAssign.Connect", "OBGlobalValueExport.Connect", "OBRepeatLoop.Connect"}) {
      auto cmd = Create(name);
      ASSERT_TRUE(cmd) << name;
      templates.Add(cmd);
    }
    // The root record, which Add() names as the parent of the records it makes.
    doc.Add(Form("MAINSEQUENCE"), QString(), "MAINSEQUENCE.1")->Selected = true;
    doc.FileInfo().Path = testsupport::DataDir();
    doc.FileInfo().Filename = "values.obs";
  }
  // `key` is a template name such as "NOTE", without an index, and must be one of those loaded in
  // SetUp, as the result of Item is not checked. The pointer does not own the form.
  ICmdForm *Form(const QString &key) { return templates.Item(key)->Form().get(); }
  std::shared_ptr<Fields> Add(const QString &key) {
    // The part before the first dot names the template: "GLOBALVALUE.COUNT" takes the form of
    // GLOBALVALUE.
    auto record = doc.Add(Form(key.section('.', 0, 0)), "MAINSEQUENCE.1", key);
    record->Selected = true;
    return record;
  }
  // name -> type of every field the file holds for the command `key`.
  QList<std::pair<QString, QString>> WrittenFields(const QString &key) {
    // Latin-1 turns each byte into one character. That garbles text beyond ASCII, but only field
    // names and types are read from it.
    const QString file = QString::fromLatin1(testsupport::ReadFile(testsupport::DataDir() + "/values.obs"));
    // The index is all that follows the first dot, so it may be a name such as "COUNT" or contain
    // dots itself. The search expects template and index side by side in this order.
    const qsizetype start =
        file.indexOf(QString("template=\"%1\" index=\"%2\"").arg(key.section('.', 0, 0), key.section('.', 1)));
    const qsizetype end = file.indexOf("</command>", start);
    // "[^>]*" cannot leave the tag, so a name is never paired with the type of a later field. The
    // type has to come after the name.
    const QRegularExpression field("<field name=\"([^\"]*)\"[^>]*type=\"([^\"]*)\"");
    QList<std::pair<QString, QString>> fields;
    // Fields are collected in file order with repeats kept, so a comparison with the result also
    // checks order and count.
    for (auto it = field.globalMatch(file.mid(start, end - start)); it.hasNext();) {
      const auto m = it.next();
      fields.append({m.captured(1), m.captured(2)});
    }
    return fields;
  }

  // Declared before `doc` and therefore destroyed after it, which keeps the commands alive as long
  // as the document whose records were added with their forms.
  CmdTemplates templates;
  CmdFields doc;
};

TEST_F(SequenceFile, AGlobalValueIsSavedWithItsFiveFieldsAndReadsBack) {
  const auto value = Add("GLOBALVALUE.COUNT");
  value->SetValue("txtName", "COUNT");
  value->SetValue("txtCaption", "Count");
  value->SetValue("cboValueType", "Numeric");
  value->SetValue("txtDefault", "3");
  // The current value belongs to a run: it is set here and must not show up among the written
  // fields.
  value->SetValue("HIDDEN:CurrentValue", "9");
  doc.GlobalValueList = "|GLOBALVALUE.COUNT|";
  ASSERT_TRUE(doc.SaveFile(&templates));
  // The parentheses around the list keep the commas of its template arguments from splitting the
  // macro's arguments.
  EXPECT_EQ(WrittenFields("GLOBALVALUE.COUNT"), (QList<std::pair<QString, QString>>{{"txtName", "string"},
                                                                                    {"txtCaption", "string"},
                                                                                    {"cboValueType", "string"},
                                                                                    {"txtDefault", "string"},
                                                                                    {"chkPrompt", "boolean"}}));
  // A second, empty document, so that what is checked below can only come from the file.
  CmdFields read;
  read.FileInfo().Path = doc.FileInfo().Path;
  read.FileInfo().Filename = doc.FileInfo().Filename;
  ASSERT_TRUE(read.ReadFile(&templates)) << read.LastError().toStdString();
  const auto back = read.Item("GLOBALVALUE.COUNT");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Value("txtDefault").toString(), "3");
  // Never set above, so this is the default of a new record, and it comes back as a Boolean and
  // not as text.
  EXPECT_EQ(back->Value("chkPrompt"), QVariant(true));
  EXPECT_EQ(read.GlobalValueList, "|GLOBALVALUE.COUNT|");
}

// A new export keeps its global-value flag as the text "False" until its
// page stores it.
TEST_F(SequenceFile, AnExportIsSavedWithItsNineFieldsAndReadsBack) {
  const auto exported = Add("GLOBALVALUEEXPORT.2");
  // A token, a letter beyond ASCII and a typed line break in one text: the file has to hold the
  // template as typed, not expanded.
  exported->SetValue("txtOutput", QString::fromUtf8("{N}{$TAB}\u00e9{$CRLF}\r\nS={S}"));
  ASSERT_TRUE(doc.SaveFile(&templates));
  // chkGlobalValue is the one check box written as a string; code that goes by the prefix would
  // get its type wrong.
  EXPECT_EQ(WrittenFields("GLOBALVALUEEXPORT.2"), (QList<std::pair<QString, QString>>{{"chkFile", "boolean"},
                                                                                      {"txtFilename", "string"},
                                                                                      {"txtFilePath", "string"},
                                                                                      {"optAppend", "boolean"},
                                                                                      {"optOverwrite", "boolean"},
                                                                                      {"chkGlobalValue", "string"},
                                                                                      {"cboGlobalValue", "string"},
                                                                                      {"txtOutput", "string"},
                                                                                      {"txtComments", "string"}}));
  CmdFields read;
  read.FileInfo().Path = doc.FileInfo().Path;
  read.FileInfo().Filename = doc.FileInfo().Filename;
  ASSERT_TRUE(read.ReadFile(&templates)) << read.LastError().toStdString();
  const auto back = read.Item("GLOBALVALUEEXPORT.2");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Value("txtOutput"), exported->Value("txtOutput"));
  EXPECT_EQ(back->Value("chkGlobalValue"), QVariant(QString("False")));
  // No comment is set, so the title stands alone, without " : ".
  EXPECT_EQ(back->Text, "Export Global Value");
}

TEST_F(SequenceFile, ANoteReadsBackEqual) {
  // CR LF, a lone LF and letters beyond ASCII: each has to come back as it was, with neither kind
  // of line break turned into the other.
  const QString text = QString::fromUtf8("first\r\nsecond\nthird \u00e9\u00b0\u00fc");
  Add("NOTE.2")->SetValue("txtNote", text);
  ASSERT_TRUE(doc.SaveFile(&templates));
  EXPECT_EQ(WrittenFields("NOTE.2"), (QList<std::pair<QString, QString>>{{"txtNote", "string"}}));
  CmdFields read;
  read.FileInfo().Path = doc.FileInfo().Path;
  read.FileInfo().Filename = doc.FileInfo().Filename;
  ASSERT_TRUE(read.ReadFile(&templates)) << read.LastError().toStdString();
  ASSERT_TRUE(read.Item("NOTE.2"));
  EXPECT_EQ(read.Item("NOTE.2")->Value("txtNote").toString(), text);
  // The tree text takes the title and only the first line of the note.
  EXPECT_EQ(read.Item("NOTE.2")->Text, "Notepad first");
}

TEST_F(SequenceFile, AnAssignmentIsSavedWithTwentyFieldsItsIndexAWholeNumber) {
  const auto value = Add("GLOBALVALUE.COUNT");
  value->SetValue("txtName", "COUNT");
  doc.GlobalValueList = "|GLOBALVALUE.COUNT|";
  const auto loop = Add("REPEATLOOP.2");
  // Added without the helper, which would put it directly under the main sequence; an assignment
  // goes inside another command, here the loop.
  doc.Add(Form("GLOBALVALUEASSIGN"), loop->Key, "GLOBALVALUEASSIGN.3")->Selected = true;
  // The expected fields in the order in which they stand in the file.
  const QStringList keys{"txtParent",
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
                         "txtValueCalculate"};
  // The first save finds the index as the new record holds it and writes "integer". The pass
  // through the form at the end of the loop changes its type, so the second save writes "long".
  for (const char *index : {"integer", "long"}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(doc.SaveFile(&templates));
    const auto written = WrittenFields("GLOBALVALUEASSIGN.3");
    QStringList names;
    for (const auto &[name, type] : written) {
      names << name;
      // Apart from the index, the prefix decides: "chk" and "opt" fields are Booleans, the rest
      // strings. This holds for the assignment, not for the export with its chkGlobalValue.
      const QString expected = name == "txtFieldIndex"                            ? index
                               : name.startsWith("chk") || name.startsWith("opt") ? "boolean"
                                                                                  : "string";
      EXPECT_EQ(type, expected) << name.toStdString();
    }
    // Comparing the whole list catches a missing, extra or moved field, which the type check above
    // would let pass.
    EXPECT_EQ(names, keys);
    // Stored once, the index is a 32-bit number.
    Form("GLOBALVALUEASSIGN")->GetFields(doc, "GLOBALVALUEASSIGN.3");
    Form("GLOBALVALUEASSIGN")->SetFields(doc, "GLOBALVALUEASSIGN.3");
  }
}

} // namespace
