// The sequence file writer: the exact bytes of a file, the texts of values,
// and what happens when a save fails.
#include "atomicsave.h"
#include "conversions.h"
#include "fakeplugins.h"
#include "filetestutil.h"
#include "sequencefile.h"
#include "smallfilesystem.h"
#include "testsupport.h"
#include "unprivileged.h"
#include "zkprogressbar.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace filetest;
using testsupport::DataDir;

const QString kValidation =
    QStringLiteral("      <inifile inifilename=\"Pellion.ini\" section=\"HeadType\" key=\"Installed\" paramindex=\"0\" "
                   "message=\"Head %SAVEDVALUE% is not %CURRENTVALUE%\">\r\n"
                   "        <value>3</value>\r\n"
                   "      </inifile>\r\n");

std::shared_ptr<Fields> add(CmdFields &doc, const QString &parent, const QString &key, const QString &text,
                            bool selected = true, bool valid = true) {
  // No form is passed, so the record starts without a form's fields, and the key with its number
  // is the caller's choice. The record is returned so that a field can be added in the same
  // statement.
  const auto r = doc.Add(nullptr, parent, key);
  r->Text = text;
  r->Selected = selected;
  r->Valid = valid;
  return r;
}

// The document that the golden file shows, built record by record.
void buildGoldenDocument(CmdFields &doc) {
  ::FileInfo &info = doc.FileInfo();
  SetTarget(doc, QStringLiteral("Golden.obs"));
  info.Description = QStringLiteral("Plate <A> & \"B\"");
  info.LastRunDate = QStringLiteral("05-Mar-2004");
  info.LastRunDuration = QStringLiteral("00:12:30");
  info.EditLock = 1;
  info.RunLock = 0;
  info.SequenceValid = true;
  info.ObjectModules()->Add(QStringLiteral("Intrinsic"));
  info.ObjectModules()->Add(QStringLiteral("Pellion"))->ValidationXML = kValidation;

  add(doc, "", "MAINSEQUENCE.1", "Main Sequence")->Add(QStringLiteral("Run 1"), "txtTitle");
  add(doc, "", "SUBROUTINESECTION.2", "Procedures");
  // Stands before its parent in the list, and is written under it.
  add(doc, "REPEATLOOP.5", "NOTE.6", "Note")->Add(QStringLiteral("Hello"), "txtNote");
  // The one invalid record, so that it can carry a fail text; the line end in that text stands as
  // a bar in the file. The caption has characters that need escaping.
  const auto aspirate = add(doc, "MAINSEQUENCE.1", "ASPIRATE.3", "Aspirate 50% <fast>", true, false);
  aspirate->FailText = QStringLiteral("Volume too low\r\nCheck the tip");
  // The fields go through the value types, so the golden file fixes the type names as well as the
  // texts. -70000 does not fit into 16 bits and so needs the long, and 0.25 is exact in a single.
  aspirate->Add(0.5, "txtVolume");
  aspirate->Add(QVariant::fromValue<qint16>(5), "cboLiquid");
  aspirate->Add(QVariant::fromValue<qint32>(-70000), "txtSteps");
  aspirate->Add(true, "chkMix");
  aspirate->Add(QVariant::fromValue<float>(0.25f), "txtSingle");
  aspirate->Add(QDate(2004, 3, 5), "txtWhen");
  aspirate->Add(QString::fromUtf8("a\tb\r\nc \u00e9'\u20ac"), "txtNote");
  aspirate->Add(QStringLiteral("run state"), "HIDDEN:CurrentValue");
  aspirate->Add(QVariant::fromValue<qint16>(3), "CurrentIndex");
  aspirate->Add(1, "CurrentRow");
  aspirate->Add(2, "GridCurrentCol");
  aspirate->Add(QVariant(), "txtUnset");
  add(doc, "ASPIRATE.3", "GLOBALVALUEASSIGN.4", "Assign", false);
  add(doc, "MAINSEQUENCE.1", "REPEATLOOP.5", "Loop");
  add(doc, "MAINSEQUENCE.1", "GLOBALVALUE.Max & Min", "Max");
  // Never stored: the run state record, and a record whose parent is gone.
  add(doc, "", "QUERY", "run state")->Add(true, "HIDDEN:GetQuery");
  add(doc, "MISSING.99", "NOTE.7", "Orphan");
}

// Splits at LF alone, so a line keeps its CR and a wrong line end shows in the comparison. A file
// that ends with a line end gives one empty piece at the close.
QList<QByteArray> lines(const QByteArray &bytes) { return bytes.split('\n'); }

TEST(SequenceWriter, WritesTheFileByteForByte) {
  TestPlugins plugins;
  CmdFields doc;
  buildGoldenDocument(doc);
  ASSERT_TRUE(doc.SaveFile(&plugins.templates)) << doc.LastError().toStdString();

  const QByteArray written = testsupport::ReadFile(DataDir() + "/Golden.obs");
  const QByteArray expected = testsupport::ReadFile(testsupport::Fixture("files/golden.obs"));
  const auto got = lines(written);
  const auto want = lines(expected);
  // Goes line by line first so that a failure names the line. The loop stops at the shorter file,
  // and the checks after it catch a difference in length.
  for (int i = 0; i < qMin(got.size(), want.size()); ++i)
    ASSERT_EQ(got[i].toStdString(), want[i].toStdString()) << "line " << i + 1;
  EXPECT_EQ(got.size(), want.size());
  EXPECT_EQ(written, expected);
  // Every line ends with CR LF and the file is plain ASCII.
  EXPECT_EQ(written.count('\n'), written.count("\r\n"));
  for (const char c : written)
    ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 32 && c <= 126)) << int(uchar(c));
}

TEST(SequenceWriter, LeavesTheDocumentAsItWas) {
  TestPlugins plugins;
  CmdFields doc;
  buildGoldenDocument(doc);
  // Set by hand so that both states are present: a save must neither clear a flag that is set nor
  // set one that is clear.
  doc.Item("ASPIRATE.3")->Changed = true;
  const qint32 nextKey = doc.CurrentKey();
  ASSERT_TRUE(doc.SaveFile(&plugins.templates));
  EXPECT_TRUE(doc.Item("ASPIRATE.3")->Changed);
  EXPECT_FALSE(doc.Item("MAINSEQUENCE.1")->Changed);
  EXPECT_EQ(doc.CurrentKey(), nextKey);
  EXPECT_EQ(doc.FileInfo().LastRunDate, "05-Mar-2004");
  // The QUERY record and the orphan, which the file leaves out, are among the nine and must stay
  // in the document.
  EXPECT_EQ(doc.Count(), 9);
}

// The value line and type of a single field.
std::pair<QString, QString> writtenValue(const QVariant &value) {
  TestPlugins plugins;
  CmdFields doc;
  SetTarget(doc, QStringLiteral("Value.obs"));
  add(doc, "", "NOTE.1", "")->Add(value, "txtValue");
  // EXPECT and not ASSERT, because a failed ASSERT returns without a value and cannot stand in a
  // function that gives one.
  EXPECT_TRUE(doc.SaveFile(&plugins.templates));
  const auto all = lines(testsupport::ReadFile(DataDir() + "/Value.obs"));
  // The value stands on the line after the field's tag, so the loop stops one line early and all[i
  // + 1] stays inside the list.
  for (int i = 0; i + 1 < all.size(); ++i) {
    if (!all[i].contains("<field name=\"txtValue\""))
      continue;
    const QByteArray field = all[i].trimmed();
    // The search text up to the opening quote is 6 characters long, and chopped(2) drops the
    // closing quote and bracket, so that for a double just the word double remains.
    const QByteArray type = field.mid(field.indexOf("type=\"") + 6).chopped(2);
    QByteArray v = all[i + 1].trimmed();
    // The opening tag is 7 characters long and the closing one 8. A value of 0.1 makes a line of
    // 18, and the 3 characters from position 7 are the value. Blanks inside the tags are kept, as
    // trimming works only outside them.
    v = v.mid(7, v.size() - 7 - 8); // <value>...</value>
    return {QString::fromLatin1(type), QString::fromLatin1(v)};
  }
  return {};
}

TEST(SequenceWriter, WritesEachValueTypeWithItsName) {
  // A single is written with the digits a single needs: 0.1f gives 0.1, a third gives 0.33333334.
  // A day, a moment and a time of day share the type date and differ in the form of the text;
  // milliseconds appear when they are not zero. The 64-bit integer goes under Qt's own name for
  // its type.
  const struct {
    QVariant value;
    const char *type;
    const char *text;
  } cases[] = {
      {QVariant::fromValue<qint16>(5), "integer", "5"},
      {QVariant::fromValue<qint16>(-32768), "integer", "-32768"},
      {QVariant::fromValue<qint32>(2147483647), "long", "2147483647"},
      {true, "boolean", "True"},
      {false, "boolean", "False"},
      // Doubles and singles with every digit they need to come back exactly.
      {0.123456789, "double", "0.123456789"},
      {0.1, "double", "0.1"},
      {-1e-300, "double", "-1E-300"},
      {QVariant::fromValue<float>(0.1f), "single", "0.1"},
      {QVariant::fromValue<float>(1.0f / 3), "single", "0.33333334"},
      {QDate(2004, 3, 5), "date", "2004-03-05"},
      {QDateTime(QDate(2004, 3, 5), QTime(14, 3, 59)), "date", "2004-03-05T14:03:59"},
      {QDateTime(QDate(2004, 3, 5), QTime(14, 3, 59, 250)), "date", "2004-03-05T14:03:59.250"},
      {QTime(6, 30), "date", "06:30:00"},
      {QString(), "string", ""},
      {QVariant(), "empty", ""},
      {QVariant::fromValue<qint64>(7), "qlonglong", "7"},
  };
  for (const auto &c : cases) {
    const auto [type, text] = writtenValue(c.value);
    EXPECT_EQ(type, c.type) << c.text;
    EXPECT_EQ(text, c.text) << c.type;
  }
}

TEST(SequenceWriter, NumbersAndDatesDoNotDependOnTheLocale) {
  // German writes a decimal comma, so a number formatted by the default locale would come out as
  // 2,5. The default belongs to the whole process and is set to English again at the end for the
  // tests that follow.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(writtenValue(2.5).second, "2.5");
  EXPECT_EQ(writtenValue(QDate(2004, 3, 5)).second, "2004-03-05");
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A double of at most fifteen significant digits, as nearly every value a
// user or a command sets is, is written just as the settings files write
// it: values of every size, whole, fractions, and near where the exponent
// form starts.
TEST(SequenceWriter, WritesADoubleAsTheSettingsFilesDo) {
  std::vector<double> values = {1e-5,        1e-4, 0.00012345, 0.001, 999999999999999.0, 1e15,   1e14 + 1, 1e5,
                                1e6,         3e6,  1e20,       1e-20, 123456789012345.0, 2.5e-7, 1e-300,   1e300,
                                -98765.4321, 100};
  std::mt19937_64 random(93);
  std::uniform_real_distribution<double> fraction(-1, 1);
  std::uniform_int_distribution<int> exponent(-9, 20);
  std::uniform_int_distribution<int> digits(1, 15);
  for (const double value : values)
    EXPECT_EQ(writtenValue(value).second.toStdString(), conv::NumberText(value).toStdString());
  for (int i = 0; i < 20000; ++i) {
    // A random value rounded to a random number of significant digits.
    char text[40];
    // The precision digits - 1 counts places after the point, which makes 1 to 15 significant
    // digits: with 3, the value 123.456 becomes 1.23e+02 and is read back as 123. The longest such
    // text stays far below 40 characters.
    std::snprintf(text, sizeof text, "%.*e", digits(random) - 1, fraction(random) * std::pow(10.0, exponent(random)));
    values.push_back(std::strtod(text, nullptr));
  }
  // The value texts the writer writes, without a file for each.
  for (const double value : values)
    ASSERT_EQ(sequencefile::ValueText(value).toStdString(), conv::NumberText(value).toStdString())
        << QByteArray::number(value, 'g', 17).constData();
}

TEST(SequenceWriter, EscapesEveryCharacterOutsidePrintableAscii) {
  // The number of digits carries meaning. &#x80; is a byte of the Western code page, the euro
  // sign, so the control character U+0080 has to be written with four digits. In CR CR LF the
  // first CR has no LF behind it and becomes &#13;, while the pair after it becomes the single
  // &#x0D; that a read turns into a line end again. Half a surrogate pair is no character by
  // itself and becomes a question mark.
  const struct {
    QString text;
    const char *escaped;
  } cases[] = {
      {QStringLiteral("<&%>"), "&lt;&amp;&#x25;&gt;"},
      {QStringLiteral("'\""), "&apos;&quot;"},
      {QStringLiteral("one\r\ntwo"), "one&#x0D;two"},
      {QStringLiteral("a\tb"), "a&#x09;b"},
      {QStringLiteral("a\nb"), "a&#x0A;b"},
      // A carriage return that ends no line is kept apart from a line end.
      {QStringLiteral("a\rb"), "a&#13;b"},
      {QStringLiteral("\r\r\n"), "&#13;&#x0D;"},
      {QString(QChar(0)), "&#x00;"},
      {QString(QChar(127)), "&#x7F;"},
      {QString::fromUtf8("\u00e9\u00ff"), "&#xE9;&#xFF;"},
      // Characters of the Western code page are written as its bytes ...
      {QString::fromUtf8("\u20ac\u201c\u0178"), "&#x80;&#x93;&#x9F;"},
      // ... and the control characters it does not have, and everything
      // beyond it, as their code points with four digits or more, so nothing
      // is lost.
      {QString(QChar(0x80)), "&#x0080;"},
      {QString(QChar(0x81)), "&#x81;"},
      {QString::fromUtf8("\u03a9"), "&#x03A9;"},
      {QString::fromUtf8("\U0001F600"), "&#x1F600;"},
      {QString(QChar(0xD800)), "?"},
      {QString(), ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(sequencefile::XmlEscape(c.text), QByteArray(c.escaped)) << c.escaped;
}

TEST(SequenceWriter, RewritesTheLastRunDateInOneForm) {
  // A month name in either letter case, a day without its zero and the ISO order all end as day,
  // month and year in digits. 31-Feb-2004 has the right shape but is no date; like yesterday it is
  // kept as text and not dropped, and kept text is escaped.
  const struct {
    const char *stored, *written;
  } cases[] = {
      {"05-Mar-2004", "05-03-2004"},
      {"5-mar-2004", "05-03-2004"},
      {"05-03-2004", "05-03-2004"},
      {"2004-03-05", "05-03-2004"},
      {"", ""},
      {"yesterday", "yesterday"},
      {"31-Feb-2004", "31-Feb-2004"},
      {"1 < 2", "1 &lt; 2"},
  };
  TestPlugins plugins;
  for (const auto &c : cases) {
    CmdFields doc;
    SetTarget(doc, QStringLiteral("Date.obs"));
    doc.FileInfo().LastRunDate = QString::fromLatin1(c.stored);
    ASSERT_TRUE(doc.SaveFile(&plugins.templates));
    EXPECT_TRUE(testsupport::ReadFile(DataDir() + "/Date.obs")
                    .contains("    <lastrundate>" + QByteArray(c.written) + "</lastrundate>\r\n"))
        << c.stored;
  }
}

TEST(SequenceWriter, EscapesTheValidationTextWhetherTheDriverDidOrNot) {
  // The first two cases must give the same file, escaped once whatever the driver did. Text that
  // is not such a block is escaped as a whole. The expected texts have one line end more than the
  // validation texts, and with no validation text that line end is all there is.
  const struct {
    const char *validation, *expected;
  } cases[] = {
      // A setting value and message as they are.
      {"      <inifile inifilename=\"Pellion.ini\" section=\"S\" key=\"K\" paramindex=\"1\" message=\"A & B\">\r\n"
       "        <value>1 < 2 & 3</value>\r\n"
       "      </inifile>\r\n",
       "      <inifile inifilename=\"Pellion.ini\" section=\"S\" key=\"K\" paramindex=\"1\" message=\"A &amp; B\">\r\n"
       "        <value>1 &lt; 2 &amp; 3</value>\r\n"
       "      </inifile>\r\n\r\n"},
      // The same, escaped by the driver already: not escaped twice.
      {"      <inifile inifilename=\"Pellion.ini\" section=\"S\" key=\"K\" paramindex=\"1\" message=\"A &amp; B\">\r\n"
       "        <value>1 &lt; 2 &amp; 3</value>\r\n"
       "      </inifile>\r\n",
       "      <inifile inifilename=\"Pellion.ini\" section=\"S\" key=\"K\" paramindex=\"1\" message=\"A &amp; B\">\r\n"
       "        <value>1 &lt; 2 &amp; 3</value>\r\n"
       "      </inifile>\r\n\r\n"},
      // Anything else is kept as text.
      {"oops <b>", "oops &lt;b&gt;\r\n"},
      {"", "\r\n"},
  };
  TestPlugins plugins;
  for (const auto &c : cases) {
    CmdFields doc;
    SetTarget(doc, QStringLiteral("Validation.obs"));
    doc.FileInfo().ObjectModules()->Add(QStringLiteral("Pellion"))->ValidationXML = QString::fromLatin1(c.validation);
    ASSERT_TRUE(doc.SaveFile(&plugins.templates));
    const QByteArray file = testsupport::ReadFile(DataDir() + "/Validation.obs");
    // Reaches from the line before the block to the closing tag, so nothing extra can stand on
    // either side of it.
    const QByteArray block = "<sequencevalid>False</sequencevalid>\r\n" + QByteArray(c.expected) + "    </validation>";
    EXPECT_TRUE(file.contains(block)) << c.validation;

    // The file has to be readable even in the case whose text holds a tag that never closes.
    CmdFields back;
    SetTarget(back, QStringLiteral("Validation.obs"));
    EXPECT_TRUE(back.ReadFile(&plugins.templates)) << back.LastError().toStdString();
  }
}

TEST(SequenceWriter, LeavesOutOnlyTheRunStateRecord) {
  TestPlugins plugins;
  CmdFields doc;
  SetTarget(doc, QStringLiteral("Query.obs"));
  add(doc, "", "MAINSEQUENCE.1", "Main Sequence");
  // QUERY begins the name here, not the key. A writer that looked for the word anywhere in the key
  // would drop this global value.
  add(doc, "MAINSEQUENCE.1", "GLOBALVALUE.QUERYCOUNT", "Count of queries");
  add(doc, "", "QUERY", "run state");
  ASSERT_TRUE(doc.SaveFile(&plugins.templates));
  const QByteArray file = testsupport::ReadFile(DataDir() + "/Query.obs");
  EXPECT_TRUE(file.contains("template=\"GLOBALVALUE\" index=\"QUERYCOUNT\""));
  EXPECT_FALSE(file.contains("run state"));
}

TEST(SequenceWriter, KeepsTheChildrenOfACommandWhoseTemplateIsNotLoaded) {
  TestPlugins plugins;
  CmdFields doc;
  SetTarget(doc, QStringLiteral("Unknown.obs"));
  add(doc, "", "MAINSEQUENCE.1", "Main Sequence");
  // No template is loaded for WIDGET, so the writer has no module name to give and the attribute
  // is empty. The six and eight blanks of indentation in the checks show that NOTE.3 is still
  // written inside it.
  add(doc, "MAINSEQUENCE.1", "WIDGET.2", "Not installed here");
  add(doc, "WIDGET.2", "NOTE.3", "Kept");
  ASSERT_TRUE(doc.SaveFile(&plugins.templates));
  const QByteArray file = testsupport::ReadFile(DataDir() + "/Unknown.obs");
  EXPECT_TRUE(file.contains("      <command module=\"\" template=\"WIDGET\" index=\"2\""));
  EXPECT_TRUE(file.contains("        <command module=\"Intrinsic\" template=\"NOTE\" index=\"3\""));
}

TEST(SequenceWriter, ShowsItsProgressWindowWhileItWritesAndClosesIt) {
  TestPlugins plugins;
  CmdFields doc;
  buildGoldenDocument(doc);
  QString title, caption;
  int max = -1;
  // The window is gone again when SaveFile returns, so the test looks at it from within, when the
  // writer asks the ASPIRATE command for its module name. If this never ran, max would still be -1
  // and both texts empty, and the checks would fail.
  plugins.cmd("ASPIRATE").onModuleName = [&] {
    if (QWidget *w = VisibleProgressWindow()) {
      title = w->windowTitle();
      const auto *bar = w->findChild<ZKProgressBar *>(QStringLiteral("prgFile"));
      caption = bar ? bar->Caption() : QString();
      max = bar ? bar->Max() : -1;
    }
  };
  ASSERT_TRUE(doc.SaveFile(&plugins.templates));
  EXPECT_EQ(title, "Saving Golden.obs");
  EXPECT_EQ(caption, "Saving file");
  EXPECT_EQ(max, doc.Count());
  EXPECT_EQ(VisibleProgressWindow(), nullptr);
}

TEST(SequenceWriter, ATargetThatCannotBeCreatedFailsWithAReason) {
  TestPlugins plugins;
  CmdFields doc;
  doc.FileInfo().Path = DataDir() + "/no such folder";
  doc.FileInfo().Filename = QStringLiteral("x.obs");
  EXPECT_FALSE(doc.SaveFile(&plugins.templates));
  EXPECT_TRUE(doc.LastError().contains("x.obs")) << doc.LastError().toStdString();
  EXPECT_EQ(VisibleProgressWindow(), nullptr);
  EXPECT_FALSE(QFile::exists(doc.FileInfo().FullPath()));
}

// A save writes its new text to a temporary file beside the old one: onto a
// file the user may write, in a folder the user may not write, it is
// refused; the message names that folder (not only the file, which the
// user could change), and the file keeps its bytes.
TEST(SequenceWriter, ASaveIntoAFolderThatTakesNoNewFileNamesTheFolder) {
  // Reachable by everyone; the folder is written by its owner alone, the
  // file by everyone.
  ASSERT_TRUE(QFile::setPermissions(DataDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                   QFile::ExeGroup));
  const QString folder = DataDir() + "/locked";
  ASSERT_TRUE(QDir().mkpath(folder));
  // The mode is set explicitly because the one a new folder gets depends on the process's umask;
  // the same goes for the file's 0666 below.
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  const QByteArray previous = "previous contents\r\n";
  const QString path = testsupport::WriteFile(folder + "/Kept.obs", previous);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);

  TestPlugins plugins;
  CmdFields doc;
  AddRoots(doc, plugins);
  AddCommand(doc, plugins, "ASPIRATE", "MAINSEQUENCE.1");
  doc.FileInfo().Path = folder;
  doc.FileInfo().Filename = QStringLiteral("Kept.obs");
  const QString expected = "The file \"" + path +
                           "\" could not be written: no temporary file can be made in the folder \"" + folder +
                           "\": Permission denied";

  enum : int { Refused = 0, Unreachable = 77, Saved = 1, OtherMessage = 2 };
  QString why;
  const auto code = testsupport::AsUnprivilegedUser(
      [&]() -> int {
        // Tried first because a user who cannot reach the file at all would be refused for another
        // reason, which would prove nothing about the folder.
        if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0)
          return Unreachable;
        if (doc.SaveFile(&plugins.templates))
          return Saved;
        if (doc.LastError() == expected)
          return Refused;
        std::fprintf(stderr, "message: %s\n", qPrintable(doc.LastError()));
        return OtherMessage;
      },
      why);
  // Without a code there is no outcome to judge, so the test is skipped with the reason and does
  // not fail.
  if (!code)
    GTEST_SKIP() << why.toStdString();
  if (*code == Unreachable)
    GTEST_SKIP() << "the test folder cannot be reached by the user nobody";
  EXPECT_EQ(*code, Refused);
  EXPECT_EQ(testsupport::ReadFile(path), previous);
  // Hidden files are listed too, so a temporary file left behind shows even if its name begins
  // with a dot.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Kept.obs"});
}

// A save that fails part way (here: the file size limit of the process is
// reached) must leave the previous file exactly as it was.
TEST(SequenceWriter, AFailedSaveKeepsThePreviousFile) {
  TestPlugins plugins;
  CmdFields doc;
  SetTarget(doc, QStringLiteral("Kept.obs"));
  AddRoots(doc, plugins);
  // 200 commands take more than the 8192 bytes allowed below, so the limit is met while the new
  // file is being written.
  for (int i = 0; i < 200; ++i)
    AddCommand(doc, plugins, "ASPIRATE", "MAINSEQUENCE.1");
  const QByteArray previous(6000, 'x');
  testsupport::WriteFile(doc.FileInfo().FullPath(), previous);

  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going past the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
  // the write fails with an ordinary error that SaveFile can report.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered. With a lower hard limit, an ordinary process could not raise
  // it again afterwards.
  small.rlim_cur = 8192;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = doc.SaveFile(&plugins.templates);
  // Put back before the checks, because the limit holds for the whole process and would also cut
  // off what the test framework writes to a file.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved);
  EXPECT_FALSE(doc.LastError().isEmpty());
  EXPECT_EQ(testsupport::ReadFile(doc.FileInfo().FullPath()), previous);
  EXPECT_EQ(QDir(DataDir()).entryList(QDir::Files), QStringList{"Kept.obs"});
}

// A full disk, small file or large: the old file stays byte for byte and the
// message says why, in the system's words.
TEST(SequenceWriter, ASaveOnAFullDiskKeepsThePreviousFileAndSaysWhy) {
  // The first round sets a pretended amount of free space, the second fills a real file system of
  // 4 MiB. Where that one cannot be made, its round is left out with a printed reason and the
  // first still counts.
  for (const bool real : {false, true}) {
    std::unique_ptr<testsupport::SmallFileSystem> fs;
    QString folder = DataDir();
    if (real) {
      fs = std::make_unique<testsupport::SmallFileSystem>(4 * 1024 * 1024);
      if (fs->Path().isEmpty()) {
        std::printf("real full disk left out: %s\n", qPrintable(fs->Reason()));
        continue;
      }
      folder = fs->Path();
    }
    for (const int commands : {0, 400}) {
      TestPlugins plugins;
      CmdFields doc;
      AddRoots(doc, plugins);
      for (int i = 0; i < commands; ++i)
        AddCommand(doc, plugins, "ASPIRATE", "MAINSEQUENCE.1");
      doc.FileInfo().Path = folder;
      doc.FileInfo().Filename = QStringLiteral("Kept%1.obs").arg(commands);
      const QByteArray previous = "previous contents\r\n";
      // Written before the disk is filled, when there is still room for it.
      testsupport::WriteFile(doc.FileInfo().FullPath(), previous);
      if (fs)
        fs->Fill();
      else
        AtomicSave::SetFreeSpaceForTesting(10);
      const bool saved = doc.SaveFile(&plugins.templates);
      // Reset at once, since the setting belongs to the class and not to this document, and would
      // also stop the second save below. A real disk gets its room back for the same reason.
      AtomicSave::SetFreeSpaceForTesting(std::nullopt);
      if (fs)
        fs->Free();
      EXPECT_FALSE(saved) << real << ' ' << commands;
      EXPECT_TRUE(doc.LastError().endsWith("No space left on device")) << doc.LastError().toStdString();
      EXPECT_EQ(testsupport::ReadFile(doc.FileInfo().FullPath()), previous) << real << ' ' << commands;
      EXPECT_FALSE(QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ').contains(".tmp"));
      // With room again the same document saves.
      EXPECT_TRUE(doc.SaveFile(&plugins.templates)) << doc.LastError().toStdString();
    }
  }
}

} // namespace
