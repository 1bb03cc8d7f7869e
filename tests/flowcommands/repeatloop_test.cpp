// Group Commands: fields, node text, storing the count, validation.
#include "flowfixture.h"
#include "repeatloop/frmcmd.h"
#include "repeatloop/repeatloop.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Checks the loop command from its starting fields to its validation. The count lives twice: as
// free text in a line edit and as a qint16 in the document. SetFields converts the first into the
// second and rebuilds the node text, GetFields shows the stored number again, and ValidateFields
// judges the stored value, not the widget.
TEST(GroupCommands, NewLoopFieldsAndText) {
  repeatloop::frmCmd form;
  form.Load();
  CmdFields document;
  const auto loop = document.Add(&form, "MAINSEQUENCE.1", "REPEATLOOP.3");
  EXPECT_EQ(flowtest::FieldKeys(*loop), QStringList({"txtTitle", "txtLoop", "chkResetCounter"}));
  EXPECT_EQ(loop->Value("txtTitle"), QVariant(QString()));
  EXPECT_EQ(loop->Value("txtLoop"), QVariant::fromValue<qint16>(1));
  EXPECT_EQ(loop->Value("chkResetCounter"), QVariant(true));
  EXPECT_EQ(loop->Item("txtLoop")->Caption, "iterations");
  EXPECT_EQ(loop->Item("chkResetCounter")->Caption, "Reset counters when max iterations reached");
  EXPECT_EQ(loop->Text, "Group Commands");
}

TEST(GroupCommands, NodeText) {
  struct Case {
    QString title, count, expected;
  };
  // The count is told only above one, so "0" and "1" leave the title alone. A title of nothing but
  // spaces counts as empty and gives way to the default name.
  const QList<Case> cases = {{"", "1", "Group Commands"},
                             {"", "3", "Group Commands (3 iterations)"},
                             {"Wash", "1", "Wash"},
                             {"Wash", "12", "Wash (12 iterations)"},
                             {"   ", "2", "Group Commands (2 iterations)"},
                             {"Wash", "0", "Wash"}};
  for (const Case &c : cases)
    EXPECT_EQ(repeatloop::NodeText("Group Commands", c.title, c.count, "iterations"), c.expected);
}

TEST(GroupCommands, SetStoresTheCountAndUndoShowsTheStoredLoop) {
  repeatloop::frmCmd form;
  form.Load();
  CmdFields document;
  const auto loop = document.Add(&form, "MAINSEQUENCE.1", "REPEATLOOP.3");
  form.GetFields(document, "REPEATLOOP.3");
  EXPECT_FALSE(loop->Changed);
  auto *count = form.Window()->findChild<QLineEdit *>("txtLoop");
  struct Case {
    QString text;
    qint16 stored;
  };
  // The order of rows matters: 40000 does not fit a qint16, so the 7 stored by the row before
  // stays. Text without a leading number gives 0, halves go to the even neighbour (2.5 to 2, 3.5
  // to 4), and "12x" is read up to its last digit.
  const QList<Case> cases = {{"7", 7}, {"40000", 7}, {"abc", 0}, {"2.5", 2}, {"3.5", 4}, {"12x", 12}};
  for (const Case &c : cases) {
    count->setText(c.text);
    form.SetFields(document, "REPEATLOOP.3");
    EXPECT_EQ(loop->Value("txtLoop"), QVariant::fromValue<qint16>(c.stored)) << c.text.toStdString();
  }
  EXPECT_TRUE(loop->Changed);
  // The node text repeats what was typed, "12x", while the field holds 12.
  EXPECT_EQ(loop->Text, "Group Commands (12x iterations)");
  form.Window()->findChild<QCheckBox *>("chkResetCounter")->click();
  form.SetFields(document, "REPEATLOOP.3");
  EXPECT_EQ(loop->Value("chkResetCounter"), QVariant(false));

  count->setText("99");
  loop->Changed = false;
  form.GetFields(document, "REPEATLOOP.3");
  EXPECT_EQ(count->text(), "12");
  EXPECT_FALSE(loop->Changed);
}

TEST(GroupCommands, Validation) {
  repeatloop::frmCmd form;
  form.Load();
  CmdFields document;
  const auto loop = document.Add(&form, "MAINSEQUENCE.1", "REPEATLOOP.3");

  loop->SetValue("txtLoop", QVariant::fromValue<qint16>(-1));
  EXPECT_FALSE(form.ValidateFields(*loop, false));
  EXPECT_FALSE(loop->Valid);
  EXPECT_EQ(loop->FailText, "iterations too low (0 - 32767)\r\n");

  // Auto-correct mends the count; the check then passes.
  EXPECT_FALSE(form.ValidateFields(*loop, true));
  // The correcting call still returns false, though it leaves the entry valid with a count of 0;
  // only the next call returns true and empties the message.
  EXPECT_EQ(loop->FailText, "iterations too low (0 - 32767) auto corrected to minimum\r\n");
  EXPECT_EQ(loop->Value("txtLoop"), QVariant::fromValue<qint16>(0));
  EXPECT_TRUE(loop->Valid);
  EXPECT_TRUE(form.ValidateFields(*loop, false));
  EXPECT_EQ(loop->FailText, "");

  // A count that is not a whole number stays invalid, auto-correct or not.
  for (const QVariant &bad : {QVariant(QString("many")), QVariant(70000.0), QVariant()}) {
    // An invalid variant stands for a missing field. It comes last because it takes the field
    // away.
    if (bad.isValid())
      loop->SetValue("txtLoop", bad);
    else
      loop->Remove("txtLoop");
    EXPECT_FALSE(form.ValidateFields(*loop, true));
    EXPECT_FALSE(loop->Valid);
    // 70000.0 is whole but beyond 32767, and gets the same message as text or a missing field.
    EXPECT_TRUE(loop->FailText.endsWith("cannot be read as a whole number (0 - 32767)\r\n"))
        << loop->FailText.toStdString();
  }
}

} // namespace
