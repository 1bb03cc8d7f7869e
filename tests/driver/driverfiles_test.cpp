// The port log and the validation elements of the driver.

#include "drivertesthelpers.h"

#include "connect.h"
#include "portlog.h"
#include "validationxml.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace drivertest;
using ::testing::ElementsAre;

namespace {

QString PortLogPath() { return DataFile(QStringLiteral("PortLog.txt")); }

// Day, hour, minute and second are padded to two digits and the month is a three-letter English
// name. An empty text still gets its tab and line end, so the stamp can be split off in the same
// way on each line.
TEST(PortLog, LineFormat) {
  const QDateTime when(QDate(2024, 3, 5), QTime(14, 3, 59));
  EXPECT_EQ(pellion::PortLog::FormatLine(when, QStringLiteral("Tx  HOME")),
            QByteArray("05-Mar-2024 14:03:59\tTx  HOME\r\n"));
  EXPECT_EQ(pellion::PortLog::FormatLine(QDateTime(QDate(2024, 12, 25), QTime(0, 0, 1)), QString()),
            QByteArray("25-Dec-2024 00:00:01\t\r\n"));
}

TEST(PortLog, DriverAppendsLinesAndKillDeletesTheLog) {
  const auto driver = pellion::Connect::Create();
  driver->LogText(QStringLiteral("first"));
  driver->LogText(QStringLiteral("kill")); // only the exact "KILL" deletes
  const QByteArray log = testsupport::ReadFile(PortLogPath());
  // The time of writing is not known in advance, so the stamp is checked by shape only. The
  // anchors make sure that the two lines are the whole log.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d-[A-Z][a-z]{2}-\\d{4} \\d\\d:\\d\\d:\\d\\d\tfirst\r\n"
                                                "\\d\\d-[A-Z][a-z]{2}-\\d{4} \\d\\d:\\d\\d:\\d\\d\tkill\r\n$"))
                  .match(QString::fromLatin1(log))
                  .hasMatch())
      << log.constData();

  // The command itself is not logged: the file is gone afterwards, and the next text starts a new
  // one.
  driver->LogText(QStringLiteral("KILL"));
  EXPECT_FALSE(QFileInfo::exists(PortLogPath()));
  driver->LogText(QStringLiteral("KILL")); // nothing to delete: passed over

  driver->LogText(QStringLiteral("again"));
  EXPECT_THAT(PortLogTexts(), ElementsAre("again"));
}

TEST(PortLog, FolderThatCannotBeWrittenLosesTheLineQuietly) {
  // A folder where the log file should be makes it impossible to open.
  QDir().mkpath(PortLogPath());
  // The same object is used before and after the folder is removed, so a failed open must not be
  // remembered: the next LogText has to try again. The lost line is not written later.
  pellion::PortLog log;
  log.LogText(QStringLiteral("lost"));
  QDir().rmdir(PortLogPath());
  log.LogText(QStringLiteral("kept"));
  EXPECT_THAT(PortLogTexts(), ElementsAre("kept"));
}

// Writes the settings that the items refer to, with the items as the end of the [Validation]
// section. Nest/Item1 holds fields with reserved XML characters. The cache is cleared because
// tests rewrite these files repeatedly and would otherwise risk reading the previous content.
void WriteValidation(const QString &items) {
  testsupport::WriteFile(
      DataFile(QStringLiteral("Pellion.ini")),
      (QStringLiteral("[HeadType]\nInstalled=3\n[Nest]\nItem1=A,B&C,<D>\n[Validation]\n") + items).toLatin1());
  testsupport::WriteFile(DataFile(QStringLiteral("Other.ini")), "[Sec]\nKey=x,y\n");
  IniHelper::ClearCache();
}

// Expected text of one element, with its exact indentation and line ends. Nothing is escaped here,
// so callers must pass text already in XML form.
QString Block(const QString &attributes, const QString &value) {
  return QStringLiteral("      <inifile ") + attributes + QStringLiteral(">\r\n        <value>") + value +
         QStringLiteral("</value>\r\n      </inifile>\r\n");
}

TEST(ValidationXML, NoItemsGiveEmptyText) {
  WriteValidation(QString());
  EXPECT_EQ(pellion::ValidationXML(), QString());
}

// The parameter index counts from 0: index 1 of "x,y" gives y, and index 0 of a value without
// commas gives all of it. Quotes around fields are dropped. Item3 is missing, which ends the list
// before Item4.
TEST(ValidationXML, OneBlockPerItem) {
  WriteValidation(QStringLiteral("Item1=Pellion.ini,HeadType,Installed,0,Head changed\n"
                                 "Item2=\"Other.ini\",\"Sec\",Key,1,\"Quoted\"\n"
                                 "Item4=Pellion.ini,HeadType,Installed,0,never read\n"));
  EXPECT_EQ(pellion::ValidationXML(),
            Block(QStringLiteral("inifilename=\"Pellion.ini\" section=\"HeadType\" key=\"Installed\" paramindex=\"0\" "
                                 "message=\"Head changed\""),
                  QStringLiteral("3")) +
                Block(QStringLiteral("inifilename=\"Other.ini\" section=\"Sec\" key=\"Key\" paramindex=\"1\" "
                                     "message=\"Quoted\""),
                      QStringLiteral("y")));
}

// An item that cannot be resolved still gives one element with an empty value; it is neither
// skipped nor reported as an error.
TEST(ValidationXML, ItemsThatNameNoValueStillGiveCompleteElements) {
  struct Case {
    const char *item;
    const char *value;
  } cases[] = {
      {"Pellion.ini,Nest,Item1,1,m", "B&amp;C"}, // reserved characters are escaped
      {"Pellion.ini,Nest,Item1,2,a < b & c", "&lt;D&gt;"},
      {"Pellion.ini,Nest,Item1,3,m", ""}, // beyond the value's fields
      {"Pellion.ini,Nest,Item1,-1,m", ""},
      {"Pellion.ini,Nest,Item1,1.5,m", ""}, // not a whole number
      {"Pellion.ini,Nest,Item1,one,m", ""},
      {"Pellion.ini,Nest,Item1", ""}, // fewer than five fields
      {"Pellion.ini", ""},
      {"../Pellion.ini,HeadType,Installed,0,m", ""}, // only files of the data folder
      {"Missing.ini,Sec,Key,0,m", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    WriteValidation(QStringLiteral("Item1=") + QString::fromLatin1(c.item) + u'\n');
    const QString xml = pellion::ValidationXML();
    // Every block parses on its own and holds the expected value.
    QDomDocument doc;
    // The added root lets the test look for siblings, so a missing or a second inifile element
    // fails with a clear check.
    ASSERT_TRUE(doc.setContent(QStringLiteral("<m>") + xml + QStringLiteral("</m>"))) << xml.toStdString();
    const QDomElement inifile = doc.documentElement().firstChildElement(QStringLiteral("inifile"));
    ASSERT_FALSE(inifile.isNull());
    EXPECT_TRUE(inifile.nextSiblingElement().isNull());
    // Searches the raw text, because the parser would turn &amp;amp; back into a plain character
    // and hide whether it had been escaped.
    EXPECT_TRUE(xml.contains(QStringLiteral("<value>") + QString::fromLatin1(c.value) + QStringLiteral("</value>")))
        << xml.toStdString();
  }
  // The attributes read back as the item's own text.
  WriteValidation(QStringLiteral("Item1=Pellion.ini,Nest,Item1,2,a < b & c\n"));
  // Read through the parser this time, without the added root: a single block is a document of its
  // own, and both the message and field 2, <D>, must come back unescaped.
  QDomDocument doc;
  ASSERT_TRUE(doc.setContent(pellion::ValidationXML()));
  EXPECT_EQ(doc.documentElement().attribute(QStringLiteral("message")), QStringLiteral("a < b & c"));
  EXPECT_EQ(doc.documentElement().firstChildElement().text(), QStringLiteral("<D>"));
}

} // namespace
