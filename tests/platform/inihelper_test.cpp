#include "inihelper.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using testsupport::DataDir;
using testsupport::ReadFile;
using testsupport::WriteFile;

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
  IniHelper ini;
};

TEST_F(IniHelperTest, ReadsValuesAsStored) {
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
  EXPECT_EQ(ini.ReadValue("General", "Language", DataDir() + "/test.INI", "d"), "1");
}

TEST_F(IniHelperTest, WriteReplacesAValueAndKeepsEverythingElse) {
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
  EXPECT_EQ(ReadFile(created), QByteArray("[S]\r\nK=line1 line2\r\n"));
  EXPECT_EQ(ini.ReadValue("S", "K", created, ""), "line1 line2");
}

TEST_F(IniHelperTest, WriteIntoAMissingFolderFailsWithoutCreatingAnything) {
  EXPECT_FALSE(ini.WriteValue("S", "K", DataDir() + "/no/such/folder/x.ini", "v"));
  EXPECT_FALSE(QFileInfo::exists(DataDir() + "/no"));
  EXPECT_FALSE(ini.WriteValue("S", "K", "", "v"));
}

TEST_F(IniHelperTest, SeesChangesMadeBehindItsBack) {
  EXPECT_EQ(ini.ReadValue("General", "Language", file, ""), "1");
  QByteArray changed = kSample;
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

TEST(IniSplit, PiecesKeepTheirPlaces) {
  IniHelper ini;
  QStringList parts{"old"};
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
