// The page of a command read from a file, kept to be loaded when the page is
// next looked at or used: what is loaded, when, and what the form's shown
// command is afterwards.

#include "cmdfields.h"
#include "cmdformbase.h"
#include "fields.h"
#include "formlanguage.h"
#include "pendingpage.h"

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

const QString kTime = QStringLiteral("txtTime");

// A form whose page loading notes what it was given, and marks the shown
// command changed as a page's handlers do.
class NotingForm final : public CmdFormBase {
public:
  NotingForm() : CmdFormBase(CmdPlugin::Delay, CmdLanguageStrings(CmdPlugin::Delay, {})) {}

  struct Shown {
    QString Key;
    QVariant Time;
    QString ParentText;
    QString GlobalValueList;
  };
  QList<Shown> shown;
  PendingPage pending{*this, &NotingForm::ShowFields};

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override {
    pending.GetFields(oCmdFields, sKey, [](Fields &record) { record.Text = QStringLiteral("read"); });
  }
  void ShowPendingPage() override { pending.Load(); }

private:
  void ShowFields(CmdFields &oCmdFields, const QString &sKey) {
    const auto record = SetCurrent(oCmdFields, sKey);
    const auto parent = oCmdFields.Item(record->ParentKey);
    shown.append({sKey, record->Value(kTime), parent ? parent->Text : QString(), oCmdFields.GlobalValueList});
    MarkModified();
  }
};

struct Document {
  CmdFields doc;
  std::shared_ptr<Fields> parent;
  std::shared_ptr<Fields> command;
  Document() {
    parent = doc.AddFields(nullptr, QString(), QStringLiteral("MAINSEQUENCE.1"));
    parent->Text = QStringLiteral("Main");
    command = doc.AddFields(nullptr, QStringLiteral("MAINSEQUENCE.1"), QStringLiteral("DELAY.2"));
    command->Add(QVariant(5), kTime);
    doc.GlobalValueList = QStringLiteral("|GLOBALVALUE.A|");
  }
};

TEST(PendingPage, LoadsTheCommandAsKeptOnceWhenThePageIsNextLookedAt) {
  NotingForm form;
  Document read;
  form.pending.Keep(read.doc, QStringLiteral("DELAY.2"), read.command, {QStringLiteral("MAINSEQUENCE.1")});
  // What happens to the document after the command was read is not shown.
  read.command->SetValue(kTime, QVariant(9));
  read.parent->Text = QStringLiteral("Renamed");
  read.doc.GlobalValueList.clear();
  ASSERT_TRUE(form.pending.Kept());
  EXPECT_EQ(form.pending.Kept()->Value(kTime), QVariant(5));
  EXPECT_TRUE(form.shown.isEmpty());

  ASSERT_TRUE(form.Frame());
  ASSERT_EQ(form.shown.size(), 1);
  EXPECT_EQ(form.shown.at(0).Key, QStringLiteral("DELAY.2"));
  EXPECT_EQ(form.shown.at(0).Time, QVariant(5));
  EXPECT_EQ(form.shown.at(0).ParentText, QStringLiteral("Main"));
  EXPECT_EQ(form.shown.at(0).GlobalValueList, QStringLiteral("|GLOBALVALUE.A|"));
  // The read command is the shown one again; loading its copy did not mark it.
  EXPECT_EQ(form.CurrentRecord(), read.command);
  EXPECT_EQ(form.CurrentDocument(), &read.doc);
  EXPECT_FALSE(read.command->Changed);
  EXPECT_FALSE(form.pending.Holds());

  form.Frame();
  EXPECT_EQ(form.shown.size(), 1);
}

// Every way the page is used loads the kept command first; a forgotten one
// is never loaded; a command kept later takes the place of the one before.
TEST(PendingPage, IsLoadedBeforeThePageIsUsedAndOnlyTheLastKept) {
  NotingForm form;
  Document read;
  const auto other = read.doc.AddFields(nullptr, QStringLiteral("MAINSEQUENCE.1"), QStringLiteral("DELAY.3"));
  other->Add(QVariant(7), kTime);

  form.pending.Keep(read.doc, QStringLiteral("DELAY.2"), read.command);
  form.pending.Keep(read.doc, QStringLiteral("DELAY.3"), other);
  Field field;
  field.Key = kTime;
  form.SetField(field, QVariant(2));
  ASSERT_EQ(form.shown.size(), 1);
  EXPECT_EQ(form.shown.at(0).Key, QStringLiteral("DELAY.3"));

  // Shown outside a read: the kept command first, then the one asked for.
  form.pending.Keep(read.doc, QStringLiteral("DELAY.2"), read.command);
  form.GetFields(read.doc, QStringLiteral("DELAY.3"));
  ASSERT_EQ(form.shown.size(), 3);
  EXPECT_EQ(form.shown.at(1).Key, QStringLiteral("DELAY.2"));
  EXPECT_EQ(form.shown.at(2).Key, QStringLiteral("DELAY.3"));
  EXPECT_EQ(form.CurrentRecord(), other);

  form.pending.Keep(read.doc, QStringLiteral("DELAY.2"), read.command);
  form.pending.Forget();
  EXPECT_FALSE(form.pending.Kept());
  form.Frame();
  EXPECT_EQ(form.shown.size(), 3);
}

// A document that is gone by the time the page is looked at: its copy is
// loaded all the same.
TEST(PendingPage, OutlivesTheDocumentItWasReadFrom) {
  NotingForm form;
  {
    Document read;
    form.pending.Keep(read.doc, QStringLiteral("DELAY.2"), read.command, {QStringLiteral("MAINSEQUENCE.1")});
  }
  form.Frame();
  ASSERT_EQ(form.shown.size(), 1);
  EXPECT_EQ(form.shown.at(0).Time, QVariant(5));
  EXPECT_EQ(form.shown.at(0).ParentText, QStringLiteral("Main"));
}

} // namespace
