// One page serves every open document and outlives them: which document it
// reaches while a command is shown, added or checked, and that a document
// gone (its editor closed) is never reached again.

#include "cmdfields.h"
#include "cmdformbase.h"
#include "documentref.h"
#include "fields.h"
#include "formlanguage.h"
#include "pendingpage.h"

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

const QString kMain = QStringLiteral("MAINSEQUENCE.1");

// A form noting the document its defaults are loaded from, as a page that
// fills its lists from the document does; optionally keeping the documents
// of its records.
class ListingForm final : public CmdFormBase {
public:
  explicit ListingForm(bool keepsDocuments = false)
      : CmdFormBase(CmdPlugin::Delay, CmdLanguageStrings(CmdPlugin::Delay, {})), keepsDocuments_(keepsDocuments) {}

  QList<const CmdFields *> listedFrom;
  std::shared_ptr<Fields> recordWhileAdding;
  PendingPage pending{*this, &ListingForm::ShowFields};

  void GetFields(CmdFields &oCmdFields, const QString &sKey) override {
    pending.GetFields(oCmdFields, sKey, [](Fields &) {});
  }
  using CmdFormBase::DocumentOf;

protected:
  void LoadDefaultValues() override {
    listedFrom.append(CurrentDocument());
    recordWhileAdding = CurrentRecord();
  }
  void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) override {
    if (const auto record = oCmdFields.Item(sKey))
      record->Add(QVariant(1), QStringLiteral("txtTime"));
  }
  void ShowPendingPage() override { pending.Load(); }
  bool KeepsRecordDocuments() const override { return keepsDocuments_; }

private:
  void ShowFields(CmdFields &oCmdFields, const QString &sKey) { SetCurrent(oCmdFields, sKey); }
  bool keepsDocuments_;
};

// A document as an editor holds it: made and dropped with the editor.
std::unique_ptr<CmdFields> Document(const QString &folder = QString()) {
  auto doc = std::make_unique<CmdFields>();
  doc->AddFields(nullptr, QString(), kMain);
  doc->FileInfo().Path = folder;
  return doc;
}

TEST(PageDocuments, ADocumentGoneIsNeitherCurrentNorReachedAgain) {
  ListingForm form;
  auto a = Document();
  const auto shown = a->Add(&form, kMain, QStringLiteral("DELAY.2"));
  form.GetFields(*a, shown->Key);
  EXPECT_EQ(form.CurrentDocument(), a.get());
  EXPECT_EQ(form.CurrentRecord(), shown);

  a.reset(); // the editor closes
  EXPECT_EQ(form.CurrentDocument(), nullptr);
  EXPECT_EQ(form.CurrentRecord(), nullptr);
  form.MarkModified(); // a handler running late marks nothing
  EXPECT_FALSE(shown->Changed);

  // The next document the command is added to is the one its lists come
  // from; nothing of the closed one is asked for.
  auto b = Document();
  b->Add(&form, kMain, QStringLiteral("DELAY.2"));
  ASSERT_EQ(form.listedFrom.size(), 2);
  EXPECT_EQ(form.listedFrom.last(), b.get());
}

TEST(PageDocuments, ACommandAddedToAnotherDocumentListsThatDocument) {
  ListingForm form;
  auto a = Document();
  auto b = Document();
  const auto shown = a->Add(&form, kMain, QStringLiteral("DELAY.2"));
  form.GetFields(*a, shown->Key);

  b->Add(&form, kMain, QStringLiteral("DELAY.5"));
  EXPECT_EQ(form.listedFrom.last(), b.get());
  // While it was added the page had no command of that document to mark.
  EXPECT_EQ(form.recordWhileAdding, nullptr);
  // Adding binds nothing: the page still shows A's command.
  EXPECT_EQ(form.CurrentDocument(), a.get());
  EXPECT_EQ(form.CurrentRecord(), shown);

  a->Add(&form, kMain, QStringLiteral("DELAY.6"));
  EXPECT_EQ(form.listedFrom.last(), a.get());
  EXPECT_EQ(form.recordWhileAdding, shown);
}

// A command read from a file is kept to be loaded later; the file's
// document may be closed by then.
TEST(PageDocuments, ACommandKeptFromAClosedDocumentLeavesNoCurrentDocument) {
  ListingForm form;
  auto a = Document();
  const auto read = a->Add(&form, kMain, QStringLiteral("DELAY.2"));
  form.pending.Keep(*a, read->Key, read, {kMain});
  a.reset();
  EXPECT_TRUE(form.Frame());
  EXPECT_FALSE(form.pending.Holds());
  EXPECT_EQ(form.CurrentDocument(), nullptr);
  EXPECT_EQ(form.CurrentRecord(), nullptr);
  form.MarkModified();
  EXPECT_FALSE(read->Changed);
}

// A page whose check depends on the record's own document (a file named
// beside its sequence) finds each record's document, whichever it shows.
TEST(PageDocuments, EachRecordIsCheckedBesideItsOwnDocument) {
  ListingForm form(true);
  auto a = Document(QStringLiteral("/a"));
  auto b = Document(QStringLiteral("/b"));
  const auto ofA = a->Add(&form, kMain, QStringLiteral("DELAY.2"));
  const auto ofB = b->Add(&form, kMain, QStringLiteral("DELAY.2"));
  form.GetFields(*b, ofB->Key);
  EXPECT_EQ(form.DocumentOf(*ofA), a.get());
  EXPECT_EQ(form.DocumentOf(*ofB), b.get());

  b.reset(); // B closes; A's tree is checked again
  EXPECT_EQ(form.DocumentOf(*ofA), a.get());
  EXPECT_EQ(form.DocumentOf(*ofB), nullptr);
  // A record the page never met is taken beside the document shown.
  Fields stranger;
  EXPECT_EQ(form.DocumentOf(stranger), nullptr);
  form.GetFields(*a, ofA->Key);
  EXPECT_EQ(form.DocumentOf(stranger), a.get());

  // Many documents opened and closed leave no more behind than is open.
  for (int i = 0; i < 200; ++i) {
    auto passing = Document();
    passing->Add(&form, kMain, QStringLiteral("DELAY.9"));
  }
  EXPECT_EQ(form.DocumentOf(*ofA), a.get());
}

TEST(PageDocuments, ADocumentMadeWhereAGoneOneStoodIsAnotherDocument) {
  std::optional<CmdFields> slot;
  slot.emplace();
  const DocumentRef ref(*slot);
  EXPECT_TRUE(ref.Is(*slot));
  EXPECT_EQ(ref.get(), &*slot);
  slot.reset();
  slot.emplace(); // the very same storage
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_FALSE(ref.Is(*slot));
  EXPECT_FALSE(DocumentRef().Is(*slot));
}

} // namespace
