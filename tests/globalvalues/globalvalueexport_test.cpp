// The Global Value Export command at run time: the expansion of its template,
// the export file and the passes of a run.
#include "atomicsave.h"
#include "cmdfields.h"
#include "fields.h"
#include "globalvalueexport/globalvalueexport.h"
#include "runstate.h"

#include <testsupport.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace globalvalueexport;
using testsupport::ReadFile;
using testsupport::WriteFile;

// A fixed moment and locale, passed to every expansion and run here, so the date and time tokens
// give the same text on any day and machine. 17:45:09 also tells the two time formats apart: the
// short one gives "17:45", the long one starts with "5:45:09" and ends with "PM".
const Clock kClock{QDateTime(QDate(2024, 3, 5), QTime(17, 45, 9)), QLocale(QLocale::English, QLocale::UnitedStates)};

// Adds global values (name, current value) to a run list, in list order.
void AddGlobals(CmdFields &list, std::initializer_list<std::pair<const char *, QVariant>> values) {
  for (const auto &[name, current] : values) {
    const QString key = QStringLiteral("GLOBALVALUE.") + name;
    const auto record = list.Add(nullptr, QString(), key);
    record->Add(QString(name), "txtName");
    record->Add(current, "HIDDEN:CurrentValue");
    // AppendKey returns the extended list, so the result has to be assigned back. The record and
    // its key in GlobalValueList are set together.
    list.GlobalValueList = listtext::AppendKey(list.GlobalValueList, key);
  }
}

// The rows pin the order of the steps. Typed CR LF pairs and single CRs go first, so the break
// made by {$CRLF} survives. The $ tokens come before the global values, so "{$TAB}" inside a value
// stays as text. The values are then replaced one by one in list order: with U before N, "{U}"
// becomes "<{N}>" and then "<3>"; with N first, its turn is over before U brings in "{N}".
TEST(ExportTemplate, ExpandsTokensInTheirOrder) {
  const struct {
    const char *name;
    QString text;
    // An initializer_list does not own its elements. Their arrays live as long as `rows` because
    // the rows are brace-initialised in place; a row copied out of this function would point at
    // dead storage.
    std::initializer_list<std::pair<const char *, QVariant>> values;
    QString expected;
  } rows[] = {
      {"a tab", "x{$TAB}y", {}, "x\ty"},
      {"tokens are case-sensitive", "{$tab}", {}, "{$tab}"},
      {"short time, 24 hours", "{$TIME_SHORT}", {}, "17:45"},
      {"unknown dynamic token", "{$FOO}", {}, "{$FOO}"},
      {"unknown global value", "{NOSUCH}", {{"N", 3}}, "{NOSUCH}"},
      {"typed line breaks vanish", "a\r\nb\rc", {}, "abc"},
      {"a lone line feed stays", "a\nb", {}, "a\nb"},
      {"a line end entry gives one break", "a{$CRLF}\r\nb", {}, "a\r\nb"},
      {"control characters", "{$CR}{$LF}{$DEL}{$ESC}", {}, QString("\r\n\x7f\x1b")},
      {"a number", "n={N}", {{"N", 3}}, "n=3"},
      {"a single", "{N}", {{"N", 2.5f}}, "2.5"},
      {"a text number", "{N}", {{"N", "3"}}, "3"},
      {"a Boolean", "{B}", {{"B", true}}, "True"},
      {"an empty value", "[{E}]", {{"E", QVariant()}}, "[]"},
      {"tokens inside a value stay", "{V}", {{"V", "{$TAB}"}}, "{$TAB}"},
      {"a later value is not expanded in an earlier one's", "{U}", {{"N", 3}, {"U", "<{N}>"}}, "<{N}>"},
      {"an earlier value is expanded in a later one's", "{U}", {{"U", "<{N}>"}, {"N", 3}}, "<3>"},
      {"every occurrence", "{N}{N}", {{"N", 1}}, "11"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // A new list for each row, so no value from an earlier row can be expanded in a later one.
    CmdFields list;
    AddGlobals(list, row.values);
    EXPECT_EQ(ExpandTemplate(row.text, list, kClock), row.expected);
  }
}

TEST(ExportTemplate, DatesAndTimesFollowTheLocale) {
  const CmdFields list;
  // The bar is only a separator for the split below, and the repeated short date shows that a
  // second occurrence is replaced too.
  const QString dates = ExpandTemplate("{$DATE_SHORT}|{$DATE_SHORT}|{$DATE_LONG}", list, kClock);
  const QStringList parts = dates.split(u'|');
  // Fatal on a wrong count, since the lines below index into the parts.
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[0], parts[1]);
  // The expected dates come from QLocale and not from literals, because the exact wording depends
  // on the locale data of the Qt in use.
  EXPECT_EQ(parts[0], kClock.Locale.toString(QDate(2024, 3, 5), QLocale::ShortFormat));
  EXPECT_EQ(parts[2], kClock.Locale.toString(QDate(2024, 3, 5), QLocale::LongFormat));
  const QString time = ExpandTemplate("{$TIME_LONG}", list, kClock);
  // Only the start and the end are compared: the blank before "PM" may be a plain or a narrow
  // no-break space, depending on the locale data.
  EXPECT_TRUE(time.startsWith("5:45:09")) << qPrintable(time);
  EXPECT_TRUE(time.endsWith("PM")) << "nothing, no zone name, after the hours' half";
  // Numbers with the locale's decimal point.
  CmdFields numbers;
  AddGlobals(numbers, {{"N", 2.5f}});
  EXPECT_EQ(ExpandTemplate("{N}", numbers, Clock{kClock.Now, QLocale(QLocale::German, QLocale::Germany)}), "2,5");
}

// The type selects the rule. 0 puts the entry in braces, even an empty one; 1 makes a $ token of
// it; 2 translates a few names and passes other text through; 3 adds a typed line break after a
// known token. That break is for the eye only: ExpandTemplate drops typed CR LF, so "{$CR}\r\n"
// exports a single CR. A type outside these gives an empty text.
TEST(ExportTemplate, InsertedTexts) {
  const struct {
    int type;
    const char *entry;
    const char *inserted;
  } rows[] = {
      {0, "RESULT", "{RESULT}"},
      {0, "", "{}"},
      {1, "DATE_SHORT", "{$DATE_SHORT}"},
      {1, "TIME_LONG", "{$TIME_LONG}"},
      {2, ",", ","},
      {2, "TAB", "{$TAB}"},
      {2, ":", ":"},
      {2, ";", ";"},
      {2, "SPACE", " "},
      {2, "DELETE", "{$DEL}"},
      {2, "Escape", "{$ESC}"},
      {2, "", ""},
      {2, "typed", "typed"},
      {3, "CR", "{$CR}\r\n"},
      {3, "LF", "{$LF}\r\n"},
      {3, "CRLF", "{$CRLF}\r\n"},
      {3, "", ""},
      {3, "--", "--"},
      {-1, "x", ""},
  };
  for (const auto &row : rows)
    EXPECT_EQ(InsertedText(row.type, row.entry), row.inserted) << row.type << " " << row.entry;
}

TEST(ExportTemplate, TreeTextShowsTheCommentCut) {
  // Exactly the longest comment shown whole. One more character, 41 in all, is cut back to 40 and
  // gets the three dots; an empty comment drops the " : " as well.
  const QString forty(40, u'c');
  EXPECT_EQ(BuildCommandText("Export Global Value", ""), "Export Global Value");
  EXPECT_EQ(BuildCommandText("Export Global Value", forty), "Export Global Value : " + forty);
  EXPECT_EQ(BuildCommandText("Export Global Value", forty + "d"), "Export Global Value : " + forty + "...");
}

// An empty folder must give the bare name, as "/a.txt" would point at the root. An empty name
// gives an empty path and not the folder itself.
TEST(ExportFile, FolderAndNameJoinWithOneSlash) {
  const struct {
    const char *folder;
    const char *name;
    const char *path;
  } rows[] = {
      {"/tmp/res", "a.txt", "/tmp/res/a.txt"},
      {"/tmp/res/", "a.txt", "/tmp/res/a.txt"},
      {"", "a.txt", "a.txt"},
      {"/tmp/res", "", ""},
  };
  for (const auto &row : rows)
    EXPECT_EQ(ExportPath(row.folder, row.name), row.path) << row.folder << " " << row.name;
}

// A run list with the run's flags, an export entry and a global value RESULT.
class ExportRun : public ::testing::Test {
protected:
  void SetUp() override {
    // N feeds the template; RESULT starts as "old" so that a store into it can be seen.
    AddGlobals(list, {{"N", 3}, {"RESULT", QString("old")}});
    // Execute does nothing without this record, so it belongs to every run list that is meant to
    // run.
    list.Add(nullptr, QString(), runstate::QueryKey());
    for (const QString &flag :
         {runstate::key::GetQuery, runstate::key::PostQuery, runstate::key::FailQuery, runstate::key::IgnoreQuery})
      runstate::PutQueryValue(list, flag, false);
    folder = testsupport::DataDir() + "/res";
    // The export does not create a missing folder, so the test has to.
    QDir().mkpath(folder);
    entry = list.Add(nullptr, QString(), "GLOBALVALUEEXPORT.4.7");
    // Gives the record the fields of a new export, which writes a file and appends to it; the
    // lines below replace only folder, name and template. That template expands to "3\tok\r\n",
    // six bytes.
    AddRecordFields(*entry, NewExport(), Captions());
    entry->SetValue(kFilePath, folder);
    entry->SetValue(kFilename, QString("a.txt"));
    entry->SetValue(kOutput, QString("{N}{$TAB}ok{$CRLF}"));
  }
  // The free-space override is static and would outlive the fixture, so it is lifted here, where
  // it also happens after a failed assertion.
  void TearDown() override { AtomicSave::SetFreeSpaceForTesting(std::nullopt); }

  // Returns an empty text when there is nothing to ask, otherwise the message for the user.
  QString Run() { return Execute(list, entry->Key, kClock); }
  bool Flag(const QString &key) { return runstate::QueryFlag(list, key); }
  QString File() const { return folder + "/a.txt"; }
  QString Result() { return list.Item("GLOBALVALUE.RESULT")->Value("HIDDEN:CurrentValue").toString(); }

  CmdFields list;
  QString folder;
  // The same record the run list holds, so a SetValue on it takes effect at the next Run().
  std::shared_ptr<Fields> entry;
};

TEST_F(ExportRun, AppendsAndOverwritesExactBytes) {
  EXPECT_EQ(Run(), "");
  // The first run creates the file and the second adds to it, giving the six bytes twice.
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(ReadFile(File()), "3\tok\r\n3\tok\r\n");
  // Append and overwrite are two separate fields, so a switch has to set both.
  entry->SetValue(kAppend, false);
  entry->SetValue(kOverwrite, true);
  entry->SetValue(kOutput, QString("{$ESC}é"));
  EXPECT_EQ(Run(), "");
  // The twelve old bytes are gone, and the text is stored as UTF-8 without a byte order mark: 1b
  // for {$ESC}, c3 a9 for the letter.
  EXPECT_EQ(ReadFile(File()), QByteArray("\x1b\xc3\xa9"));
  EXPECT_FALSE(Flag(runstate::key::FailQuery));
  // The folder with its slash names the same file.
  entry->SetValue(kFilePath, folder + "/");
  entry->SetValue(kOutput, QString("x"));
  Run();
  EXPECT_EQ(ReadFile(File()), "x");
}

TEST_F(ExportRun, StoresTheTextIntoTheGlobalValue) {
  entry->SetValue(kFile, false);
  entry->SetValue(kToGlobalValue, true);
  entry->SetValue(kGlobalValue, QString("RESULT"));
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(list.Item("GLOBALVALUE.RESULT")->Value("HIDDEN:CurrentValue"), QVariant(QString("3\tok\r\n")));
  EXPECT_FALSE(QFileInfo::exists(File())) << "no file without its box";
  // A name the run list does not hold stores nothing.
  entry->SetValue(kGlobalValue, QString("NOSUCH"));
  EXPECT_EQ(Run(), "");
  // The store must not add a record for an unknown name.
  EXPECT_FALSE(list.Item("GLOBALVALUE.NOSUCH"));
}

TEST_F(ExportRun, QueryPassesAndAnEmptyNameWriteNothing) {
  runstate::PutQueryValue(list, runstate::key::GetQuery, true);
  EXPECT_EQ(Run(), "");
  runstate::PutQueryValue(list, runstate::key::GetQuery, false);
  runstate::PutQueryValue(list, runstate::key::PostQuery, true);
  EXPECT_EQ(Run(), "");
  EXPECT_FALSE(Flag(runstate::key::PostQuery)) << "the post-query pass is ended";
  EXPECT_FALSE(QFileInfo::exists(File()));
  // The run above has cleared the post-query flag, so this is an ordinary pass and only the empty
  // name keeps the file from being written.
  entry->SetValue(kFilename, QString());
  EXPECT_EQ(Run(), "");
  EXPECT_FALSE(Flag(runstate::key::FailQuery));
  EXPECT_TRUE(QDir(folder).isEmpty());
  // Without the run's record nothing runs at all.
  CmdFields bare;
  bare.Add(nullptr, QString(), entry->Key);
  EXPECT_EQ(Execute(bare, entry->Key, kClock), "");
}

// A file that cannot be written keeps its old bytes and stops the run at
// "Query fail"; after Ignore the global value is stored and no file written.
TEST_F(ExportRun, AFailedWriteKeepsTheFileAndAsks) {
  // WriteFile hands back the path, so `old` names the file and is not its former text.
  const QString old = WriteFile(File(), "before\n");
  const QString readOnly = testsupport::DataDir() + "/locked";
  QDir().mkpath(readOnly);
  QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
  const struct {
    const char *name;
    QString folder;
    QString filename;
    bool append;
    // The expanded text needs six bytes, so a limit of 2 fails both ways of writing.
    qint64 freeBytes; // below 0: no limit
  } rows[] = {
      {"full disk, append", folder, "a.txt", true, 2},
      {"full disk, overwrite", folder, "a.txt", false, 2},
      {"a device", "/dev", "null", true, -1},
      {"a device, overwrite", "/dev", "null", false, -1},
      {"a folder", testsupport::DataDir(), "res", true, -1},
      {"a folder, overwrite", testsupport::DataDir(), "res", false, -1},
      {"a missing folder", folder + "/none", "a.txt", false, -1},
      {"a read-only folder", readOnly, "a.txt", true, -1},
  };
  // Each row runs twice: once into the failure, then once more as if the user had chosen Ignore.
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    if (QString(row.name) == "a read-only folder" && ::geteuid() == 0)
      continue; // the superuser writes anywhere
    entry->SetValue(kFilePath, row.folder);
    entry->SetValue(kFilename, row.filename);
    entry->SetValue(kAppend, row.append);
    entry->SetValue(kOverwrite, !row.append);
    entry->SetValue(kToGlobalValue, true);
    entry->SetValue(kGlobalValue, QString("RESULT"));
    // Put back for every row, otherwise the text stored by the row before would satisfy the check
    // on Result().
    list.Item("GLOBALVALUE.RESULT")->SetValue("HIDDEN:CurrentValue", QString("old"));
    AtomicSave::SetFreeSpaceForTesting(row.freeBytes < 0 ? std::nullopt : std::optional<qint64>(row.freeBytes));
    runstate::PutQueryValue(list, runstate::key::FailQuery, false);
    const QString path = ExportPath(row.folder, row.filename);
    const QString text = Run();
    EXPECT_TRUE(text.startsWith("Unable to write the export file \"" + path + "\": ")) << qPrintable(text);
    // The reason comes from the system and varies, so only its presence is checked.
    EXPECT_GT(text.size(), QString("Unable to write the export file \"" + path + "\": ").size()) << "with a reason";
    EXPECT_TRUE(Flag(runstate::key::FailQuery));
    EXPECT_EQ(ReadFile(old), "before\n");
    EXPECT_EQ(Result(), "3\tok\r\n") << "stored either way";
    EXPECT_FALSE(QFileInfo::exists(folder + "/none"));
    // An overwrite that replaced the target by a new file would leave a regular file here.
    EXPECT_EQ(QFileInfo("/dev/null").isFile(), false);

    // Ignore: the call that follows writes nothing and asks nothing.
    list.Item("GLOBALVALUE.RESULT")->SetValue("HIDDEN:CurrentValue", QString("old"));
    runstate::PutQueryValue(list, runstate::key::FailQuery, false);
    runstate::PutQueryValue(list, runstate::key::IgnoreQuery, true);
    // The target is made writable again, with no limit and the good folder and name, so that only
    // the ignore flag can explain why the file stays unchanged.
    AtomicSave::SetFreeSpaceForTesting(std::nullopt);
    entry->SetValue(kFilePath, folder);
    entry->SetValue(kFilename, QString("a.txt"));
    EXPECT_EQ(Run(), "");
    EXPECT_FALSE(Flag(runstate::key::FailQuery));
    EXPECT_EQ(ReadFile(old), "before\n");
    EXPECT_EQ(Result(), "3\tok\r\n");
    // Left on, it would make the next row skip its write and never reach the failure.
    runstate::PutQueryValue(list, runstate::key::IgnoreQuery, false);
  }
  // Hidden files are counted too, since a temporary file may have a name with a leading dot. The
  // one expected is a.txt.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left behind";
}

// A new file whose first write fails is not left behind.
TEST_F(ExportRun, AFailedAppendToANewFileLeavesNoFile) {
  // One byte free for a text of six, and no file there yet.
  AtomicSave::SetFreeSpaceForTesting(1);
  EXPECT_FALSE(Run().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(File()));
}

} // namespace
