// The Assign and Export pages serve every open sequence: a sequence whose
// editor has closed is never reached again, and a command added to (or read
// into) a sequence lists that sequence's global values. Run under the
// address sanitizer, a page reaching a closed sequence fails the test.
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "componentfactory.h"
#include "fields.h"
#include "icmd.h"
#include "icmdform.h"
#include "testsupport.h"

#include <QComboBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kMain = QStringLiteral("MAINSEQUENCE.1");

class ClosedDocument : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *name : {"OBMainSequence.Connect", "OBGlobalValue.Connect", "OBGlobalValueAssign.Connect",
                             "OBGlobalValueExport.Connect", "OBRepeatLoop.Connect"}) {
      auto cmd = std::dynamic_pointer_cast<ICmd>(ComponentFactory::Create(name));
      ASSERT_TRUE(cmd) << name;
      templates.Add(cmd);
    }
  }
  ICmdForm *Form(const QString &templateKey) { return templates.Item(templateKey)->Form().get(); }

  // A sequence as an editor holds it, with global values of these names (a
  // number each) and a loop holding an assignment and an export.
  std::unique_ptr<CmdFields> Sequence(const QStringList &names, const QString &file = QString()) {
    auto doc = std::make_unique<CmdFields>();
    doc->Add(Form("MAINSEQUENCE"), QString(), kMain)->Selected = true;
    for (const QString &name : names) {
      const auto value = doc->Add(Form("GLOBALVALUE"), kMain, "GLOBALVALUE." + name);
      value->SetValue("txtName", name);
      value->SetValue("txtCaption", name.toLower());
      value->SetValue("cboValueType", "Numeric");
      value->Selected = true;
      doc->GlobalValueList += "|GLOBALVALUE." + name + "|";
    }
    doc->Add(Form("REPEATLOOP"), kMain, "REPEATLOOP.2")->Selected = true;
    doc->Add(Form("GLOBALVALUEASSIGN"), "REPEATLOOP.2", "GLOBALVALUEASSIGN.3")->Selected = true;
    doc->Add(Form("GLOBALVALUEEXPORT"), kMain, "GLOBALVALUEEXPORT.4")->Selected = true;
    doc->FileInfo().Path = testsupport::DataDir();
    doc->FileInfo().Filename = file;
    return doc;
  }
  std::unique_ptr<CmdFields> Read(const QString &file) {
    auto doc = std::make_unique<CmdFields>();
    doc->FileInfo().Path = testsupport::DataDir();
    doc->FileInfo().Filename = file;
    EXPECT_TRUE(doc->ReadFile(&templates)) << doc->LastError().toStdString();
    return doc;
  }
  // The entries of a page's global-value list.
  QStringList Listed(const QString &templateKey) {
    auto *combo = Form(templateKey)->Frame()->findChild<QComboBox *>("cboGlobalValue");
    QStringList names;
    for (int i = 0; combo && i < combo->count(); ++i)
      names << combo->itemText(i);
    return names;
  }

  CmdTemplates templates;
};

TEST_F(ClosedDocument, ACommandAddedAfterItsShownSequenceClosedListsItsOwnSequence) {
  auto a = Sequence({"SPEED", "COUNT"});
  for (const char *key : {"GLOBALVALUEASSIGN.3", "GLOBALVALUEEXPORT.4"})
    a->GetFields(Form(QString(key).section('.', 0, 0)), key);
  EXPECT_EQ(Listed("GLOBALVALUEASSIGN"), QStringList({"SPEED", "COUNT"}));
  a.reset(); // its editor closes

  auto b = Sequence({"DILUTION"});
  // A new assignment takes the first global value of its own sequence.
  EXPECT_EQ(b->Item("GLOBALVALUEASSIGN.3")->Value("cboGlobalValue").toString(), "DILUTION");
  EXPECT_EQ(b->Item("GLOBALVALUEASSIGN.3")->Value("txtCaption").toString(), "dilution");
  EXPECT_EQ(Listed("GLOBALVALUEASSIGN"), QStringList({"DILUTION"}));
  EXPECT_EQ(Listed("GLOBALVALUEEXPORT"), QStringList({"DILUTION"}));
}

// Open a file holding an assignment, close it, open it again.
TEST_F(ClosedDocument, AFileReadAgainAfterItsEditorClosed) {
  auto written = Sequence({"SPEED"}, "assign.obs");
  written->Item("GLOBALVALUEASSIGN.3")->SetValue("txtValueCalculate", "SPEED+1");
  ASSERT_TRUE(written->SaveFile(&templates));
  written.reset();

  auto first = Read("assign.obs");
  first->GetFields(Form("GLOBALVALUEASSIGN"), "GLOBALVALUEASSIGN.3");
  first.reset();
  auto again = Read("assign.obs");
  const auto assign = again->Item("GLOBALVALUEASSIGN.3");
  ASSERT_TRUE(assign);
  EXPECT_EQ(assign->Value("cboGlobalValue").toString(), "SPEED");
  EXPECT_EQ(assign->Value("txtValueCalculate").toString(), "SPEED+1");

  // Read while another sequence, with other global values, is shown and
  // then closed: the page is loaded from what was read.
  auto other = Sequence({"OTHER"});
  other->GetFields(Form("GLOBALVALUEASSIGN"), "GLOBALVALUEASSIGN.3");
  auto third = Read("assign.obs");
  other.reset();
  again.reset();
  EXPECT_EQ(Listed("GLOBALVALUEASSIGN"), QStringList({"SPEED"}));
  third->GetFields(Form("GLOBALVALUEASSIGN"), "GLOBALVALUEASSIGN.3");
  Form("GLOBALVALUEASSIGN")->SetFields(*third, "GLOBALVALUEASSIGN.3");
  EXPECT_EQ(third->Item("GLOBALVALUEASSIGN.3")->Value("cboGlobalValue").toString(), "SPEED");
}

} // namespace
