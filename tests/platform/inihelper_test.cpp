/*
 * Checks how INI text is read, remembered and rewritten, byte for byte, on real files in the test
 * data folder. The fixture writes one sample file before each test. Reads and writes go through
 * IniHelper, while ReadFile fetches the bytes on disk, so what a reader is told and what the disk
 * holds can be checked apart. ClearCache is called where a result must come from the file and not
 * from memory. Two scope objects change the rules while they live: IniBatch holds back the
 * comparison with the disk, IniKeptInMemory keeps writes off it.
 */
#include "inibatch.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::DataDir;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Tests compare whole files with this text and edit it by searching for "Language=1", which must
// stay in it exactly once, since QByteArray::replace changes every match. PlateType must stay the
// last section: lines appended to the sample land in it.
const QByteArray kSample = "; settings of the test\r\n"
                           "[General]\r\n"
                           "Language=1\r\n"
                           "Empty=\r\n"
                           "Quoted=\"96 Well\",\"a \"\"b\"\"\"\r\n"
                           "  Spaced  =  value with  blanks  \r\n"
                           "\r\n"
                           "[PlateType]\r\n"
                           "Item1=\"Plate\",1,2\r\n"
                           "Item1=second definition ignored\r\n"
                           "; a comment\r\n"
                           "Item2=x=y\r\n";

class IniHelperTest : public ::testing::Test {
protected:
  void SetUp() override { file = WriteFile(DataDir() + "/Test.ini", kSample); }
  QString file;
  // ClearCache is called on the class, so what is remembered is not bound to this object; a new
  // instance alone does not start from an empty cache.
  IniHelper ini;
};

TEST_F(IniHelperTest, ReadsValuesAsStored) {
  // A key that is present but empty gives "", not the default. Of two Item1 lines the first wins,
  // only the outer blanks of a value are cut, quotes stay as stored, and the first "=" ends the
  // key, so Item2 reads "x=y".
  const struct {
    const char *section, *key, *def, *expected;
  } cases[] = {
      {"General", "Language", "9", "1"},
      {"general", "LANGUAGE", "9", "1"},
      {"General", "Empty", "default", ""},
      {"General", "Missing", "default", "default"},
      {"Missing", "Language", "default", "default"},
      {"General", "Quoted", "", "\"96 Well\",\"a \"\"b\"\"\""},
      {"General", "Spaced", "", "value with  blanks"},
      {"PlateType", "Item1", "", "\"Plate\",1,2"},
      {"PlateType", "Item2", "", "x=y"},
      {"PlateType", "Item3", "", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ini.ReadValue(c.section, c.key, file, c.def), QString::fromLatin1(c.expected))
        << c.section << "/" << c.key;
}

TEST_F(IniHelperTest, MissingFileGivesTheDefaultAndFileNameIgnoresCase) {
  EXPECT_EQ(ini.ReadValue("General", "Language", DataDir() + "/None.ini", "d"), "d");
  EXPECT_EQ(ini.ReadValue("General", "Language", "", "d"), "d");
  // The file was created as Test.ini, so this read must find it under another spelling even where
  // the file system tells case apart.
  EXPECT_EQ(ini.ReadValue("General", "Language", DataDir() + "/test.INI", "d"), "1");
}

TEST_F(IniHelperTest, WriteReplacesAValueAndKeepsEverythingElse) {
  // Section and key are passed in lower case, yet the expected bytes hold "Language=2": the file's
  // own spelling of the key survives the write.
  ASSERT_TRUE(ini.WriteValue("general", "language", file, "2"));
  QByteArray expected = kSample;
  expected.replace("Language=1", "Language=2");
  EXPECT_EQ(ReadFile(file), expected);
  EXPECT_EQ(ini.ReadValue("General", "Language", file, ""), "2");
}

TEST_F(IniHelperTest, WriteAddsKeysAtTheEndOfTheirSectionAndNewSectionsAtTheEnd) {
  ASSERT_TRUE(ini.WriteValue("General", "New", file, "n"));
  ASSERT_TRUE(ini.WriteValue("Extra", "Key", file, "k"));
  QByteArray expected = kSample;
  // The new key follows the last line with text in its section, before the blank line that sets
  // off [PlateType], so the gap between the sections stays.
  expected.replace("  Spaced  =  value with  blanks  \r\n", "  Spaced  =  value with  blanks  \r\nNew=n\r\n");
  expected += "\r\n[Extra]\r\nKey=k\r\n";
  EXPECT_EQ(ReadFile(file), expected);
  IniHelper::ClearCache(); // also after a restart
  EXPECT_EQ(ini.ReadValue("Extra", "Key", file, ""), "k");
  EXPECT_EQ(ini.ReadValue("General", "New", file, ""), "n");
}

TEST_F(IniHelperTest, WriteCreatesAMissingFileAndKeepsValuesOnOneLine) {
  const QString created = DataDir() + "/New.ini";
  ASSERT_TRUE(ini.WriteValue("S", "K", created, "line1\r\nline2"));
  // The CR LF inside the value becomes a single blank, as a line break would cut the value short.
  // A new file starts right at its section, without the blank line put before a section added to
  // existing text.
  EXPECT_EQ(ReadFile(created), QByteArray("[S]\r\nK=line1 line2\r\n"));
  EXPECT_EQ(ini.ReadValue("S", "K", created, ""), "line1 line2");
}

TEST_F(IniHelperTest, WriteIntoAMissingFolderFailsWithoutCreatingAnything) {
  EXPECT_FALSE(ini.WriteValue("S", "K", DataDir() + "/no/such/folder/x.ini", "v"));
  // Looks at the topmost folder of the path, so a partly created chain of folders would show too.
  EXPECT_FALSE(QFileInfo::exists(DataDir() + "/no"));
  EXPECT_FALSE(ini.WriteValue("S", "K", "", "v"));
}

TEST_F(IniHelperTest, SeesChangesMadeBehindItsBack) {
  EXPECT_EQ(ini.ReadValue("General", "Language", file, ""), "1");
  QByteArray changed = kSample;
  // The new value is also longer, so the file differs in size even if both writes get the same
  // time stamp.
  changed.replace("Language=1", "Language=3 and longer");
  WriteFile(file, changed);
  EXPECT_EQ(ini.ReadValue("General", "Language", file, ""), "3 and longer");
  IniHelper other;
  ASSERT_TRUE(other.WriteValue("General", "Language", file, "4"));
  EXPECT_EQ(ini.ReadValue("General", "Language", file, ""), "4");
}

TEST_F(IniHelperTest, WriteKeepsUnixLineEnds) {
  const QString unix = WriteFile(DataDir() + "/unix.ini", "[A]\nx=1\n");
  ASSERT_TRUE(ini.WriteValue("A", "y", unix, "2"));
  EXPECT_EQ(ReadFile(unix), QByteArray("[A]\nx=1\ny=2\n"));
}

TEST_F(IniHelperTest, EveryKindOfLineEndEndsALineAndAWriteKeepsTheFilesOwn) {
  // The LF row has no line end after its last line and gets none from the write. In the mixed row
  // the lone CR and the lone LF both turn into CR LF, which is the first line end there and also
  // the most frequent, so the row does not tell which of the two decides.
  const struct {
    const char *name;
    QByteArray text, written;
  } cases[] = {
      {"CR", "[A]\rx=1\r[B]\ry=2\r", "[A]\rx=1\rz=3\r[B]\ry=2\r"},
      {"LF", "[A]\nx=1\n[B]\ny=2", "[A]\nx=1\nz=3\n[B]\ny=2"},
      {"CR LF", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "[A]\r\nx=1\r\nz=3\r\n[B]\r\ny=2\r\n"},
      {"mixed", "[A]\r\nx=1\r[B]\ny=2\r\n", "[A]\r\nx=1\r\nz=3\r\n[B]\r\ny=2\r\n"},
  };
  for (const auto &c : cases) {
    const QString path = WriteFile(DataDir() + "/ends.ini", c.text);
    // All rows use the same path, so the cache is cleared to make each one read its own bytes.
    IniHelper::ClearCache();
    EXPECT_EQ(ini.ReadValue("A", "x", path, "none"), "1") << c.name;
    EXPECT_EQ(ini.ReadValue("B", "y", path, "none"), "2") << c.name;
    ASSERT_TRUE(ini.WriteValue("A", "z", path, "3")) << c.name;
    EXPECT_EQ(ReadFile(path), c.written) << c.name;
  }
}

TEST_F(IniHelperTest, AByteOrderMarkIsSkippedAndKept) {
  // The bytes C2 B5 are the micro sign in UTF-8; read one byte at a time they would give two
  // characters. The mark has to be skipped for the first line to begin with its bracket.
  const QString path = WriteFile(DataDir() + "/bom.ini", "\xEF\xBB\xBF[General]\r\nUnit=\xC2\xB5l\r\n");
  EXPECT_EQ(ini.ReadValue("General", "Unit", path, "none"), QStringLiteral("\u00B5l"));
  ASSERT_TRUE(ini.WriteValue("General", "Language", path, "2"));
  EXPECT_EQ(ReadFile(path), QByteArray("\xEF\xBB\xBF[General]\r\nUnit=\xC2\xB5l\r\nLanguage=2\r\n"));
}

TEST_F(IniHelperTest, AValueTheCodePageCannotHoldIsWrittenSoThatItReadsBack) {
  // Characters of the code page stay single bytes, the euro sign included.
  ASSERT_TRUE(ini.WriteValue("General", "Price", file, QStringLiteral("5 \u20AC")));
  // The euro sign is the one byte 0x80 in Windows-1252; UTF-8 would take three, E2 82 AC.
  EXPECT_TRUE(ReadFile(file).contains("Price=5 \x80\r\n"));
  IniHelper::ClearCache();
  EXPECT_EQ(ini.ReadValue("General", "Price", file, ""), QStringLiteral("5 \u20AC"));

  // One it lacks makes the file UTF-8, marked as such; nothing else changes.
  ASSERT_TRUE(ini.WriteValue("General", "Volume", file, QStringLiteral("10 \u03BCl")));
  // U+03BC is the Greek letter mu. Windows-1252 has only its look-alike, the micro sign U+00B5, so
  // this character cannot be stored as a single byte.
  const QByteArray bytes = ReadFile(file);
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF; settings of the test\r\n"));
  EXPECT_FALSE(bytes.contains('?'));
  IniHelper::ClearCache();
  EXPECT_EQ(ini.ReadValue("General", "Volume", file, ""), QStringLiteral("10 \u03BCl"));
  // Price was on disk as the single byte 0x80, so it reads back only if the old text was converted
  // along with the new value.
  EXPECT_EQ(ini.ReadValue("General", "Price", file, ""), QStringLiteral("5 \u20AC"));
  EXPECT_EQ(ini.ReadValue("PlateType", "Item2", file, ""), "x=y");
}

TEST_F(IniHelperTest, ABatchComparesEachFileWithTheDiskOnceAndSeesItsOwnWrites) {
  QByteArray edited = kSample;
  edited.replace("Language=1", "Language=2");
  const QString missing = DataDir() + "/Missing.ini";
  {
    const IniBatch batch;
    EXPECT_EQ(ini.ReadValue("General", "Language", file, ""), "1");
    // That a file is absent is remembered as well: the read below still gives "none" after the
    // file has appeared.
    EXPECT_EQ(ini.ReadValue("General", "Language", missing, "none"), "none");
    // Edited by another program while the batch runs: not seen in it.
    WriteFile(file, edited + "Extra=1\r\n");
    WriteFile(missing, "[General]\r\nLanguage=3\r\n");
    EXPECT_EQ(ini.ReadValue("General", "Language", file, ""), "1");
    EXPECT_EQ(ini.ReadValue("General", "Language", missing, "none"), "none");
    {
      const IniBatch inner; // nested: the outer batch goes on
      EXPECT_EQ(ini.ReadValue("General", "Language", file, ""), "1");
    }
    // Checked again once the inner batch is gone, as its end must not end the outer one.
    EXPECT_EQ(ini.ReadValue("General", "Language", file, ""), "1");
    // The program's own write starts from the file as it is on disk (the
    // other program's edit is kept) and is seen at once.
    const quint64 writes = IniWriteCount();
    EXPECT_TRUE(ini.WriteValue("Other", "Key", missing, "v"));
    // Compared as a difference, because the count may already include earlier writes.
    EXPECT_EQ(IniWriteCount(), writes + 1);
    EXPECT_EQ(ini.ReadValue("Other", "Key", missing, ""), "v");
    EXPECT_EQ(ini.ReadValue("General", "Language", missing, "none"), "3");
  }
  // After the batch every read compares again.
  EXPECT_EQ(ini.ReadValue("General", "Language", file, ""), "2");
  // The line was appended after the sample's last section, so it is found under PlateType and not
  // under General.
  EXPECT_EQ(ini.ReadValue("PlateType", "Extra", file, ""), "1");
}

TEST_F(IniHelperTest, TheTrustedGenerationHoldsOnlyWhileNoReadCanSeeAnotherText) {
  EXPECT_EQ(IniTrustedGeneration(), 0u) << "outside a batch every read compares with the disk";
  quint64 before = 0;
  {
    const IniBatch batch;
    ini.ReadValue("General", "Language", file, "");
    // Taken after the first read, because reading a file for the first time moves the number by
    // itself.
    before = IniTrustedGeneration();
    EXPECT_NE(before, 0u);
    ini.ReadValue("General", "Language", file, "");
    WriteFile(file, kSample + "Extra=1\r\n"); // not seen in the batch
    ini.ReadValue("General", "Language", file, "");
    EXPECT_EQ(IniTrustedGeneration(), before);
    struct Step {
      const char *what;
      std::function<void()> act;
    };
    // Each step is compared with the number just before it, so one that left it alone could not
    // hide behind an earlier move. Other.ini is not created here: the first look at an absent file
    // counts too.
    const Step moves[] = {
        {"a file read for the first time", [&] { ini.ReadValue("A", "B", DataDir() + "/Other.ini", ""); }},
        {"the program's own write", [&] { ini.WriteValue("General", "Language", file, "7"); }},
        {"the cache cleared", [] { IniHelper::ClearCache(); }},
    };
    for (const Step &step : moves) {
      const quint64 was = IniTrustedGeneration();
      step.act();
      EXPECT_NE(IniTrustedGeneration(), was) << step.what;
    }
  }
  EXPECT_EQ(IniTrustedGeneration(), 0u);
  const IniBatch next;
  EXPECT_NE(IniTrustedGeneration(), before) << "a new batch compares the files again";
}

TEST_F(IniHelperTest, TheTextIdFollowsTheText) {
  const QByteArray first = IniTextId(file);
  EXPECT_FALSE(first.isEmpty());
  // An empty id stands for a file that is not there, which is why the id of a real text must not
  // be empty.
  EXPECT_TRUE(IniTextId(DataDir() + "/Missing.ini").isEmpty());
  const QString copy = WriteFile(DataDir() + "/Copy.ini", kSample);
  EXPECT_EQ(IniTextId(copy), first) << "the same text, the same id";
  ASSERT_TRUE(ini.WriteValue("General", "Language", file, "2"));
  const QByteArray second = IniTextId(file);
  EXPECT_NE(second, first);
  // Writing the old value back restores the same bytes, so an id built from a counter or a time
  // stamp would fail here.
  ASSERT_TRUE(ini.WriteValue("General", "Language", file, "1"));
  EXPECT_EQ(IniTextId(file), first) << "the text is back as it was";
}

// A scratch copy written over and over (validation's walk of a run) keeps
// its writes in memory: reads see them, the disk keeps its text, and once
// the keeper ends reads take the disk again.
TEST_F(IniHelperTest, AFileKeptInMemoryIsWrittenForReadsOnly) {
  const QByteArray before = IniTextId(file);
  // Declared outside the block, so that ids taken while the keeper lives can still be compared
  // after it has ended.
  QByteArray alternate, back;
  {
    const IniKeptInMemory kept(file);
    ASSERT_TRUE(ini.WriteValue("General", "Language", file, "2"));
    ASSERT_TRUE(ini.WriteValue("New", "Key", file, "v"));
    EXPECT_EQ(ini.ReadValue("General", "Language", file, ""), "2");
    EXPECT_EQ(ini.ReadValue("New", "Key", file, ""), "v");
    EXPECT_EQ(ReadFile(file), kSample) << "nothing reached the disk";
    alternate = IniTextId(file);
    EXPECT_NE(alternate, before);
    // Back and forth: the same text read the same id again.
    ASSERT_TRUE(ini.WriteValue("General", "Language", file, "3"));
    EXPECT_NE(IniTextId(file), alternate);
    ASSERT_TRUE(ini.WriteValue("General", "Language", file, "2"));
    EXPECT_EQ(IniTextId(file), alternate);
    // Inside a batch, and after the cache is cleared, the writes still hold.
    {
      const IniBatch batch;
      EXPECT_EQ(ini.ReadValue("General", "Language", file, ""), "2");
    }
    // The kept text exists nowhere on disk, so clearing the cache must not drop it.
    IniHelper::ClearCache();
    EXPECT_EQ(ini.ReadValue("New", "Key", file, "none"), "v");
    back = IniTextId(file);
  }
  EXPECT_EQ(back, alternate);
  EXPECT_EQ(ini.ReadValue("General", "Language", file, ""), "1");
  EXPECT_EQ(ini.ReadValue("New", "Key", file, "none"), "none");
  EXPECT_EQ(IniTextId(file), before);
  // A write after the keeper ended goes to the disk as ever.
  ASSERT_TRUE(ini.WriteValue("General", "Language", file, "4"));
  EXPECT_TRUE(ReadFile(file).contains("Language=4"));
}

// A text saved from a file kept in memory comes back whole however the
// file was written after it (a value replaced in place, a key added), and
// stays as saved to be put back again.
TEST_F(IniHelperTest, AFileKeptInMemoryPutsBackASavedText) {
  const IniKeptInMemory kept(file);
  ASSERT_TRUE(ini.WriteValue("General", "Language", file, "2"));
  const QByteArray savedId = IniTextId(file);
  const IniKeptInMemory::Text saved = kept.Save();
  // The second round shows that restoring neither uses up nor alters the saved text. Each round
  // also adds a section, so putting back changed values alone would not be enough.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(ini.WriteValue("General", "Language", file, "3"));
    ASSERT_TRUE(ini.WriteValue("New", "Key", file, "v"));
    EXPECT_EQ(ini.ReadValue("General", "Language", file, ""), "3");
    EXPECT_NE(IniTextId(file), savedId);
    kept.Restore(saved);
    EXPECT_EQ(ini.ReadValue("General", "Language", file, ""), "2");
    EXPECT_EQ(ini.ReadValue("New", "Key", file, "none"), "none");
    EXPECT_EQ(IniTextId(file), savedId);
  }
  EXPECT_EQ(ReadFile(file), kSample) << "nothing reached the disk";
}

TEST(IniSplit, PiecesKeepTheirPlaces) {
  IniHelper ini;
  // Starts with an old entry, because Split must replace the list's contents and not append to
  // them.
  QStringList parts{"old"};
  // Empty pieces count: the four bars in "|K1||K2|" give five pieces. An empty text gives no piece
  // at all, unlike QString::split, which returns one empty string. A delimiter of several
  // characters is matched as a whole.
  const struct {
    const char *delimiter, *text;
    QStringList expected;
  } cases[] = {
      {",", "a,b,c", {"a", "b", "c"}},
      {",", "a,,c,", {"a", "", "c", ""}},
      {",", "abc", {"abc"}},
      {",", "", {}},
      {"|", "|K1||K2|", {"", "K1", "", "K2", ""}},
      {"\r\n", "L1\r\nL2", {"L1", "L2"}},
      {" ", "MOVE Z 100", {"MOVE", "Z", "100"}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ini.Split(parts, c.delimiter, c.text), c.expected.size()) << c.text;
    EXPECT_EQ(parts, c.expected) << c.text;
  }
}

} // namespace
