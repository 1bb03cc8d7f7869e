// The run list that Validate File builds for each sample sequence and for a
// sequence written as a lab writes one (plates in loops, procedure calls)
// must not change, entry for entry and field for field, however it is
// built: each is compared with a committed description made by the program
// as it was.
//
// To write the description again after a deliberate change of what a run
// list holds: ORBELLE_WRITE_SAMPLES=1 ctest -R RunListsOfTheSamples

#include "firstrunhelpers.h"

#include "cmdfields.h"
#include "editor/frmsequenceeditor.h"
#include "fields.h"
#include "labsequence.h"
#include "validation/frmglobalvalues.h"
#include "validation/frmvalidate.h"
#include "validation/runchain.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QSet>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// "<command key>.<n>" cut before its second ".".
QString SourceKey(const QString &key) {
  const qsizetype first = key.indexOf(u'.');
  const qsizetype second = first < 0 ? -1 : key.indexOf(u'.', first + 1);
  return second < 0 ? key : key.left(second);
}

// Every entry with its flags and fields. An entry whose fields are, one by
// one, those of the entry before it made from the same command (a loop's
// next pass) names that entry instead of listing them again.
QString DescribeRunList(const CmdFields &run) {
  QString out = QStringLiteral("entries %1, global values \"%2\", fail \"%3\"\n")
                    .arg(run.Count())
                    .arg(run.GlobalValueList, run.FileInfo().SequenceFailText());
  QHash<QString, std::pair<QString, QString>> lastFields; // by source key: entry key, fields
  for (const auto &entry : run) {
    out += QStringLiteral("entry %1 in %2: \"%3\" changed %4 selected %5 valid %6 fail \"%7\"\n")
               .arg(entry->Key, entry->ParentKey, entry->Text)
               .arg(entry->Changed)
               .arg(entry->Selected)
               .arg(entry->Valid)
               .arg(entry->FailText);
    QString fields;
    for (const auto &field : *entry)
      fields += QStringLiteral("  %1 = %2 (%3)\n").arg(field->Key, firstrun::ValueText(field->Value), field->Caption);
    const QString source = SourceKey(entry->Key);
    const auto last = lastFields.constFind(source);
    if (last != lastFields.constEnd() && last->second == fields)
      out += QStringLiteral("  fields as %1\n").arg(last->first);
    else
      out += fields;
    lastFields.insert(source, {entry->Key, fields});
  }
  return out;
}

// Which run entries each command of the edited sequence made.
QString DescribeParentKeys(CmdFields &doc) {
  QString out;
  if (StringCollection *keys = doc.ParentKeys())
    for (int i = 0; i < keys->Count(); ++i)
      out += QStringLiteral("made %1\n").arg(keys->ItemAt(i));
  return out;
}

// The loops of a lab's sequence make many entries of each command: they
// hold their command's fields, not copies, until one of them is changed, and
// a change (as a run makes) is that entry's alone.
void ExpectEntriesShareTheirCommandsFields(CmdFields &run, CmdFields &doc) {
  QSet<const Field *> blocks;
  int entries = 0;
  std::shared_ptr<Fields> shared;
  for (const auto &entry : run) {
    if (entry->Count() == 0)
      continue;
    ++entries;
    blocks.insert(&entry->At(1));
    const auto source = doc.Item(SourceKey(entry->Key));
    if (!shared && source && source->Count() > 0 && &source->At(1) == &entry->At(1))
      shared = entry;
  }
  EXPECT_LT(blocks.size() * 2, entries) << "entries hold copies of their commands' fields";
  ASSERT_TRUE(shared) << "no entry shares its command's fields";
  const auto source = doc.Item(SourceKey(shared->Key));
  const Field &first = source->At(1);
  const QString key = first.Key;
  const QVariant before = first.Value;
  std::shared_ptr<Fields> sibling;
  for (const auto &entry : run)
    if (entry != shared && entry->Count() > 0 && &entry->At(1) == &source->At(1))
      sibling = entry;
  shared->SetValue(key, QStringLiteral("changed by the run"));
  EXPECT_EQ(shared->Value(key).toString(), QStringLiteral("changed by the run"));
  EXPECT_EQ(source->Value(key), before);
  if (sibling)
    EXPECT_EQ(sibling->Value(key), before);
  shared->SetValue(key, before);
}

class RunListsOfTheSamples : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(firstrun::PrepareDataFolder());
    app = firstrun::StartProgram({});
    main = &app->Main();
    ASSERT_TRUE(main);
  }
  void TearDown() override {
    samples.clear();
    firstrun::CloseProgram(app);
  }

  EditorWindow *Open(const QString &path) {
    main->OpenSequenceFile(path);
    return firstrun::ActiveEditor(*main);
  }

  void CloseEditors() {
    main->mdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::unique_ptr<Application> app;
  frmMain *main = nullptr;
  labsequence::Samples samples;
};

TEST_F(RunListsOfTheSamples, StayAsCommitted) {
  const QStringList sampleFiles = {QStringLiteral("platetransfer.obs"), QStringLiteral("procedureloop.obs"),
                                   QStringLiteral("washmix.obs")};
  QStringList paths;
  std::shared_ptr<CmdTemplates> templates;
  for (const QString &sample : sampleFiles) {
    paths.append(testsupport::CopyFixture(QStringLiteral("samples/") + sample));
    EditorWindow *window = Open(paths.last());
    ASSERT_TRUE(window) << sample.toStdString();
    templates = window->Editor().CmdTemplates();
    labsequence::TakeSamples(window->Document(), samples);
  }
  CloseEditors();
  ASSERT_TRUE(labsequence::HasEverything(samples));
  // Twelve plates: loops of several lengths, each procedure called.
  const QString written =
      labsequence::Write(samples, templates.get(), testsupport::DataDir(), QStringLiteral("lab.obs"), 142);
  ASSERT_TRUE(written.isEmpty()) << written.toStdString();
  paths.append(testsupport::DataDir() + QStringLiteral("/lab.obs"));

  QString description;
  for (const QString &path : std::as_const(paths)) {
    EditorWindow *window = Open(path);
    ASSERT_TRUE(window) << path.toStdString();
    main->mnuRunValidateFile_Click();
    frmValidate *validate = app->Chain().ValidateWindow();
    ASSERT_TRUE(validate);
    std::string failures;
    for (int row = 0; row < validate->grdFail()->rowCount(); ++row)
      if (const QTableWidgetItem *item = validate->grdFail()->item(row, 1))
        failures += item->text().toStdString() + "\n";
    EXPECT_TRUE(validate->Valid()) << path.toStdString() << "\n" << failures;
    const auto run = window->RunCmdFields();
    ASSERT_TRUE(run) << path.toStdString();
    if (path.endsWith(QStringLiteral("lab.obs")))
      ExpectEntriesShareTheirCommandsFields(*run, window->Document());
    description += QStringLiteral("run list of %1\n").arg(QFileInfo(path).fileName()) + DescribeRunList(*run) +
                   DescribeParentKeys(window->Document());
    CloseEditors();
  }

  firstrun::ExpectCommitted(description, QStringLiteral("firstrun/runlists.txt"));
}

} // namespace
