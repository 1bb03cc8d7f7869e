// The sequence file reader: the document a file gives, the check of the
// saved instrument settings, damaged files, and the edit lock of a file.
#include "fakeplugins.h"
#include "filetestutil.h"
#include "numbertexts.h"
#include "sequencefile.h"
#include "testsupport.h"
#include "unreadnumber.h"
#include "zkprogressbar.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

using namespace filetest;
using testsupport::CopyFixture;
using testsupport::DataDir;

// Opens a file as the sequence editor does: the two roots first, then the file.
struct OpenedFile {
  TestPlugins plugins;
  CmdFields doc;
  bool ok = false;

  explicit OpenedFile(const QString &name, bool withRoots = true) {
    if (withRoots) {
      AddRoots(doc, plugins);
      doc.FileInfo().ObjectModules()->Remove(QStringLiteral("Pellion"));
    }
    SetTarget(doc, name);
    ok = doc.ReadFile(&plugins.templates);
  }
  std::shared_ptr<Fields> operator[](const char *key) const { return doc.Item(QString::fromLatin1(key)); }
};

QStringList recordKeys(const CmdFields &doc) {
  QStringList keys;
  for (const auto &r : doc)
    keys << r->Key + u'<' + r->ParentKey;
  return keys;
}

TEST(SequenceReader, ReadsTheRecordsOfAFileInOrder) {
  CopyFixture("files/golden.obs");
  testsupport::WriteFile(DataDir() + "/Pellion.ini", "[HeadType]\r\nInstalled=3\r\n");
  OpenedFile f("golden.obs");
  ASSERT_TRUE(f.ok) << f.doc.LastError().toStdString();

  EXPECT_EQ(recordKeys(f.doc), QStringList({"MAINSEQUENCE.1<", "SUBROUTINESECTION.2<", "ASPIRATE.3<MAINSEQUENCE.1",
                                            "GLOBALVALUEASSIGN.4<ASPIRATE.3", "REPEATLOOP.5<MAINSEQUENCE.1",
                                            "NOTE.6<REPEATLOOP.5", "GLOBALVALUE.Max & Min<MAINSEQUENCE.1"}));
  for (const auto &r : f.doc)
    EXPECT_FALSE(r->Changed) << r->Key.toStdString();

  const auto aspirate = f["ASPIRATE.3"];
  EXPECT_EQ(aspirate->Text, "Aspirate 50% <fast>");
  EXPECT_TRUE(aspirate->Selected);
  EXPECT_FALSE(aspirate->Valid);
  EXPECT_EQ(aspirate->FailText, "Volume too low\r\nCheck the tip");
  // Fields the file holds take its values; fields the form makes that the
  // file does not name keep the form's defaults.
  EXPECT_EQ(aspirate->Value("txtName"), QVariant(QStringLiteral("Sample")));
  EXPECT_EQ(aspirate->Value("HIDDEN:CurrentValue"), QVariant(QStringLiteral("run state")));
  EXPECT_EQ(aspirate->Value("txtVolume"), QVariant(0.5));
  EXPECT_FALSE(aspirate->Item("cboLiquid")); // the form makes no such field
  EXPECT_EQ(f["NOTE.6"]->Value("txtNote"), QVariant(QStringLiteral("Hello")));
  EXPECT_FALSE(f["GLOBALVALUEASSIGN.4"]->Selected);

  const ::FileInfo &info = f.doc.FileInfo();
  EXPECT_EQ(info.Description, "Plate <A> & \"B\"");
  EXPECT_EQ(info.LastRunDate, "05-03-2004");
  EXPECT_EQ(info.LastRunDuration, "00:12:30");
  EXPECT_TRUE(info.Password.IsEmpty());
  EXPECT_EQ(info.EditLock, 1);
  EXPECT_EQ(info.RunLock, 0);
  EXPECT_TRUE(info.SequenceValid);
  EXPECT_EQ(info.SequenceFailText(), "");
  ASSERT_EQ(f.doc.FileInfo().ObjectModules()->Count(), 1);
  EXPECT_EQ(f.doc.FileInfo().ObjectModules()->Item(1)->UsageCount(), 2);

  // The next key follows the largest number of the file.
  EXPECT_EQ(f.doc.NextKey(), 7);
  EXPECT_EQ(f.doc.GlobalValueList, "|GLOBALVALUE.Max & Min|");
  // Each command was handed to its form once, in file order.
  EXPECT_EQ(f.plugins.form("ASPIRATE").getFieldsKeys, QStringList{"ASPIRATE.3"});
  EXPECT_EQ(f.plugins.form("MAINSEQUENCE").getFieldsKeys, QStringList{"MAINSEQUENCE.1"});
  EXPECT_EQ(f.doc.LastLoadedKey, "SUBROUTINESECTION.2");
}

// A small sequence file with one Note command whose field and caption are
// given, and the file's other parts as a save writes them.
QByteArray noteFile(const QByteArray &fieldType, const QByteArray &value, const QByteArray &caption = "Note",
                    const QByteArray &validation = "", const QByteArray &valid = "True", const QByteArray &extra = "") {
  return "<?xml version=\"1.0\"?>\r\n\r\n<sequencefile>\r\n  <header application=\"Orbelle\" version=\"1.0.0\">\r\n"
         "    <runlock>True</runlock>\r\n    <editlock>False</editlock>\r\n"
         "    <validation>\r\n      <sequencevalid>" +
         valid + "</sequencevalid>\r\n" + validation +
         "    </validation>\r\n  </header>\r\n  <modules>\r\n  </modules>\r\n  <sequence>\r\n"
         "    <command module=\"Intrinsic\" template=\"NOTE\" index=\"42\" selected=\"True\" valid=\"False\">\r\n"
         "      <caption>" +
         caption +
         "</caption>\r\n      <failtext>one|two</failtext>\r\n"
         "      <field name=\"txtNote\" type=\"" +
         fieldType + "\">\r\n        <value>" + value + "</value>\r\n      </field>\r\n" + extra +
         "    </command>\r\n  </sequence>\r\n</sequencefile>\r\n";
}

std::shared_ptr<Fields> readNote(OpenedFile &f) { return f["NOTE.42"]; }

TEST(SequenceReader, RestoresEachValueTypeFromItsText) {
  const struct {
    const char *type;
    QByteArray text;
    QVariant expected;
  } cases[] = {
      {"string", "one&#x0D;two", QStringLiteral("one\r\ntwo")},
      {"string", "one&#13;two&#x0A;three", QStringLiteral("one\rtwo\nthree")},
      {"string", "  spaced  ", QStringLiteral("  spaced  ")},
      {"string", "&#x01;&#x00;&#x1F;&#x7F;", QString::fromUtf16(u"\x01\x00\x1f\x7f", 4)},
      {"string", "&#xE9;&#x80;&#x0080;&#x03A9;&#x1F600;", QString::fromUtf8("\u00e9\u20ac\u0080\u03a9\U0001F600")},
      {"string", "&lt;&amp;&gt;&apos;&quot;&#x25;", QStringLiteral("<&>'\"%")},
      {"integer", "5", QVariant::fromValue<qint16>(5)},
      {"integer", "40000", QVariant::fromValue<qint32>(40000)},
      {"long", "-70000", QVariant::fromValue<qint32>(-70000)},
      {"boolean", "True", true},
      {"boolean", "0", false},
      {"double", "0.123456789", 0.123456789},
      // Blanks around a number and a plus sign are read past; a number
      // longer than any written is still read whole.
      {"long", " +12 ", QVariant::fromValue<qint32>(12)},
      {"single", "&#x09;1e3&#x0D;", QVariant::fromValue<float>(1000.0f)},
      {"double", QByteArray("0.") + QByteArray(150, '0') + "1", 1e-151},
      {"single", "0.1", QVariant::fromValue<float>(0.1f)},
      {"date", "2004-03-05", QDate(2004, 3, 5)},
      {"date", "2004-03-05T14:03:59.250", QDateTime(QDate(2004, 3, 5), QTime(14, 3, 59, 250))},
      // A number that does not read is kept as written, for validation to
      // refuse and a save to keep; other texts that do not convert, and
      // types the file does not restore, leave the value the form gave.
      {"integer", "many", UnreadNumberValue("integer", "many")},
      {"long", "99999999999", UnreadNumberValue("long", "99999999999")},
      {"single", "NaN", UnreadNumberValue("single", "NaN")},
      {"double", "inf", UnreadNumberValue("double", "inf")},
      {"single", "1e300", UnreadNumberValue("single", "1e300")},
      {"integer", "&#xE9;5", UnreadNumberValue("integer", QStringLiteral("\u00e95"))},
      {"boolean", "perhaps", QString()},
      {"currency", "5", QString()},
      // A value that was never set reads back unset.
      {"empty", "", QVariant()},
  };
  for (const auto &c : cases) {
    testsupport::WriteFile(DataDir() + "/note.obs", noteFile(c.type, c.text));
    OpenedFile f("note.obs");
    ASSERT_TRUE(f.ok) << c.type << " " << c.text.constData() << ": " << f.doc.LastError().toStdString();
    const QVariant value = readNote(f)->Value("txtNote");
    EXPECT_EQ(value.typeId(), c.expected.typeId()) << c.type << " " << c.text.constData();
    EXPECT_EQ(value, c.expected) << c.type << " " << c.text.constData();
  }
}

// A number field is read as a number only when the whole of its text is one
// by the conversion rules; any other text (a doubled sign, a sign after or
// inside the digits, ...) is kept as written and saved back as it was, and
// a flag that does not read leaves the form's value.
TEST(SequenceReader, ANumberIsReadOnlyWhenTheWholeTextIsOne) {
  for (const auto &c : testsupport::kNumberTexts) {
    for (const QString type : {"integer", "long", "double", "single", "boolean"}) {
      SCOPED_TRACE(type.toStdString() + " \"" + c.text + "\"");
      testsupport::WriteFile(DataDir() + "/note.obs", noteFile(type.toLatin1(), c.text));
      OpenedFile f("note.obs");
      ASSERT_TRUE(f.ok) << f.doc.LastError().toStdString();
      const QVariant value = readNote(f)->Value("txtNote");
      if (!c.number) {
        EXPECT_EQ(value, type == u"boolean" ? QVariant(QString()) : UnreadNumberValue(type, c.text));
        if (type == u"boolean")
          continue;
        ASSERT_TRUE(f.doc.SaveFile(&f.plugins.templates)) << f.doc.LastError().toStdString();
        EXPECT_TRUE(testsupport::ReadFile(DataDir() + "/note.obs")
                        .contains("type=\"" + type.toLatin1() + "\">\r\n        <value>" + c.text + "</value>"));
        continue;
      }
      const double whole = std::nearbyint(*c.number); // half to even
      if (type == u"integer")
        EXPECT_EQ(value, QVariant::fromValue<qint16>(qint16(whole)));
      else if (type == u"long")
        EXPECT_EQ(value, QVariant::fromValue<qint32>(qint32(whole)));
      else if (type == u"double")
        EXPECT_EQ(value, QVariant(*c.number));
      else if (type == u"single")
        EXPECT_FLOAT_EQ(value.value<float>(), float(*c.number));
      else
        EXPECT_EQ(value, QVariant(*c.number != 0));
      if (type == u"single")
        EXPECT_EQ(value.typeId(), QMetaType::Float);
    }
  }
}

// A no-edit save writes each double and single as the settings files write
// a number: plain digits while the first significant digit stands from the
// fourth place after the point to the fifteenth before it, else one digit,
// the others after a point, "E", a sign and two digits at least. The digits
// are the fewest that read back as the very value in its type (a single's
// own few), so what a save writes comes back exactly and a second save
// writes it again, in either locale.
TEST(SequenceReader, ANoEditSaveWritesNumbersInTheSettingsForm) {
  const float kSingleMax = std::numeric_limits<float>::max();
  const float kSingleMin = std::numeric_limits<float>::min();
  const float kSingleLeast = std::numeric_limits<float>::denorm_min();
  const struct {
    const char *type;
    QByteArray written;
    double value; // as the type holds it
    QByteArray saved;
  } cases[] = {
      {"double", "100000", 1e5, "100000"},
      {"double", "1e+05", 1e5, "100000"}, // as an earlier save wrote it
      {"double", "1000000", 1e6, "1000000"},
      {"double", "3000000", 3e6, "3000000"},
      {"double", "0.0001", 1e-4, "0.0001"},
      {"double", "0.00001", 1e-5, "1E-05"},
      {"double", "1e-05", 1e-5, "1E-05"},
      {"double", "0.000123", 1.23e-4, "0.000123"},
      {"double", "1E+20", 1e20, "1E+20"},
      {"double", "1E-20", 1e-20, "1E-20"},
      {"double", "-2.5E-07", -2.5e-7, "-2.5E-07"},
      {"double", "123456789012345", 123456789012345.0, "123456789012345"},
      {"double", "999999999999999", 999999999999999.0, "999999999999999"},
      {"double", "1E+15", 1e15, "1E+15"},
      {"double", "1234567890123456", 1234567890123456.0, "1.234567890123456E+15"},
      {"double", "12.50", 12.5, "12.5"},
      {"double", "-7", -7.0, "-7"},
      {"double", "0", 0.0, "0"},
      {"double", "-0", -0.0, "-0"},
      // More than fifteen digits, kept: the value comes back exactly.
      {"double", "0.30000000000000004", 0.1 + 0.2, "0.30000000000000004"},
      {"double", "100000000000000.5", 1e14 + 0.5, "100000000000000.5"},
      {"double", "1.7976931348623157E+308", std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
      {"double", "2.2250738585072014E-308", std::numeric_limits<double>::min(), "2.2250738585072014E-308"},
      {"double", "5E-324", std::numeric_limits<double>::denorm_min(), "5E-324"},
      {"single", "100000", 1e5, "100000"},
      {"single", "1e+06", 1e6, "1000000"},
      {"single", "0.0001", double(1e-4f), "0.0001"},
      {"single", "0.00001", double(1e-5f), "1E-05"},
      {"single", "1E+20", double(1e20f), "1E+20"},
      {"single", "1E-20", double(1e-20f), "1E-20"},
      {"single", "0.1", double(0.1f), "0.1"},
      {"single", "16777216", 16777216.0, "16777216"},
      // Fifteen digits are more than a single holds: its nearest value, in
      // the single's own digits.
      {"single", "123456789012345", double(123456789012345.0f), "123456790000000"},
      {"single", "3.4028235E+38", double(kSingleMax), "3.4028235E+38"},
      {"single", "3.40282347E+38", double(kSingleMax), "3.4028235E+38"},
      {"single", "-3.4028235E+38", -double(kSingleMax), "-3.4028235E+38"},
      {"single", "1.1754944E-38", double(kSingleMin), "1.1754944E-38"},
      {"single", "1E-45", double(kSingleLeast), "1E-45"},
      {"single", "-0", -0.0, "-0"},
  };
  const auto sameValue = [](const QVariant &value, const char *type, double expected) {
    if (QByteArray(type) == "single")
      return value.typeId() == QMetaType::Float &&
             std::bit_cast<quint32>(value.value<float>()) == std::bit_cast<quint32>(float(expected));
    return value.typeId() == QMetaType::Double &&
           std::bit_cast<quint64>(value.toDouble()) == std::bit_cast<quint64>(expected);
  };
  for (const QLocale &locale :
       {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
    QLocale::setDefault(locale);
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.type) + " \"" + c.written.toStdString() + "\" in " + locale.name().toStdString());
      testsupport::WriteFile(DataDir() + "/note.obs", noteFile(c.type, c.written));
      {
        OpenedFile f("note.obs");
        ASSERT_TRUE(f.ok) << f.doc.LastError().toStdString();
        EXPECT_TRUE(sameValue(readNote(f)->Value("txtNote"), c.type, c.value));
        ASSERT_TRUE(f.doc.SaveFile(&f.plugins.templates)) << f.doc.LastError().toStdString();
      }
      const QByteArray first = testsupport::ReadFile(DataDir() + "/note.obs");
      EXPECT_TRUE(first.contains("type=\"" + QByteArray(c.type) + "\">\r\n        <value>" + c.saved + "</value>"))
          << first.toStdString();
      OpenedFile again("note.obs");
      ASSERT_TRUE(again.ok) << again.doc.LastError().toStdString();
      EXPECT_TRUE(sameValue(readNote(again)->Value("txtNote"), c.type, c.value));
      ASSERT_TRUE(again.doc.SaveFile(&again.plugins.templates)) << again.doc.LastError().toStdString();
      EXPECT_EQ(testsupport::ReadFile(DataDir() + "/note.obs"), first);
    }
  }
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A fail text comes back with its line breaks as CR LF pairs however the
// file writes them (line ends of the file, references in either form, or a
// reference and a line end), and a save writes each pair as "|"; a single
// line feed or carriage return stays what it is, whichever way its
// reference is written ("&#x0D;" alone is one carriage return here: a fail
// text writes its pairs as "|"). A carriage return written as it is, not
// as a reference, is a line end of the file, as XML reads one. A command
// whose plug-in is not installed here is written back alike.
TEST(SequenceReader, AFailTextLineBreakIsOneWhicheverWayItIsWritten) {
  const struct {
    QByteArray written;
    QString read;
    QByteArray saved;
  } cases[] = {
      {"x\r\ny", "x\r\ny", "x|y"},
      {"x\ny", "x\r\ny", "x|y"},
      {"x&#x0D;&#x0A;y", "x\r\ny", "x|y"},
      {"x&#x0d;&#x0a;y", "x\r\ny", "x|y"},
      {"x&#13;&#10;y", "x\r\ny", "x|y"},
      {"x&#13;&#x0A;y", "x\r\ny", "x|y"},
      {"x&#x0D;&#10;y", "x\r\ny", "x|y"},
      {"x&#x0D;\r\ny", "x\r\ny", "x|y"},
      {"x&#13;\ny", "x\r\ny", "x|y"},
      {"x|y", "x\r\ny", "x|y"},
      {"x\ry", "x\r\ny", "x|y"},
      {"a&#13;&#10;b&#x0D;&#x0A;c\r\nd|e", "a\r\nb\r\nc\r\nd\r\ne", "a|b|c|d|e"},
      {"x&#x0D;&#x0A;&#x0A;y", "x\r\n\ny", "x|&#x0A;y"},
      {"x&#x0A;y", "x\ny", "x&#x0A;y"},
      {"x&#13;y", "x\ry", "x&#13;y"},
      {"x&#x0D;y", "x\ry", "x&#13;y"},
      {"x&#x0d;y", "x\ry", "x&#13;y"},
      {"x&#xD;y", "x\ry", "x&#13;y"},
      {"x&#x000D;y", "x\ry", "x&#13;y"},
      {"x&#0013;y", "x\ry", "x&#13;y"},
      {"x&#x0D;", "x\r", "x&#13;"},
      {"&#x0D;&#x0D;", "\r\r", "&#13;&#13;"},
      {"x&#13;&#13;&#10;y", "x\r\r\ny", "x&#13;|y"},
      {"x&#x0D;&#x0D;&#x0A;y", "x\r\r\ny", "x&#13;|y"},
      {"x&#x0D;&#13;\r\ny", "x\r\r\ny", "x&#13;|y"},
      {"x&#x0D;|y", "x\r\r\ny", "x&#13;|y"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.written.toStdString());
    for (const bool installed : {true, false}) {
      QByteArray file =
          noteFile("string", "x").replace("<failtext>one|two</failtext>", "<failtext>" + c.written + "</failtext>");
      if (!installed)
        file.replace("template=\"NOTE\"", "template=\"ELSEWHERE\"");
      testsupport::WriteFile(DataDir() + "/note.obs", file);
      OpenedFile f("note.obs");
      ASSERT_TRUE(f.ok) << f.doc.LastError().toStdString();
      if (installed)
        EXPECT_EQ(readNote(f)->FailText, c.read);
      ASSERT_TRUE(f.doc.SaveFile(&f.plugins.templates)) << f.doc.LastError().toStdString();
      EXPECT_TRUE(testsupport::ReadFile(DataDir() + "/note.obs").contains("<failtext>" + c.saved + "</failtext>\r\n"))
          << installed << "\n"
          << testsupport::ReadFile(DataDir() + "/note.obs").toStdString();
    }
  }
}

TEST(SequenceReader, ReadsCaptionFailTextFlagsAndLocks) {
  testsupport::WriteFile(DataDir() + "/note.obs", noteFile("string", "x", "first&#x0D;second&#x09;"));
  OpenedFile f("note.obs");
  ASSERT_TRUE(f.ok);
  const auto note = readNote(f);
  EXPECT_EQ(note->Text, "first\r\nsecond\t");
  EXPECT_EQ(note->FailText, "one\r\ntwo");
  EXPECT_TRUE(note->Selected);
  EXPECT_FALSE(note->Valid);
  EXPECT_EQ(note->ParentKey, "");
  EXPECT_EQ(f.doc.FileInfo().RunLock, 1);
  EXPECT_EQ(f.doc.FileInfo().EditLock, 0);
  EXPECT_EQ(f.doc.NextKey(), 43);
}

TEST(SequenceReader, ComparesTheSavedSettingsWithTheCurrentOnes) {
  testsupport::WriteFile(DataDir() + "/Pellion.ini", "[HeadType]\r\nInstalled=200, 7 ,x\r\n");
  const auto block = [](const char *file, const char *param, const char *saved, const char *message) {
    return "      <inifile inifilename=\"" + QByteArray(file) +
           "\" section=\"HeadType\" key=\"Installed\" paramindex=\"" + param + "\" message=\"" + message +
           "\">\r\n        <value>" + saved + "</value>\r\n      </inifile>\r\n";
  };
  const struct {
    QByteArray validation;
    QByteArray savedValid;
    bool valid;
    const char *failText;
  } cases[] = {
      {block("Pellion.ini", "0", " 200 ", "m"), "True", true, ""},
      {block("Pellion.ini", "1", "7", "m"), "True", true, ""},
      {block("Pellion.ini", "2", "X", "m"), "True", true, ""},
      {block("Pellion.ini", "0", "250", "Saved %SAVEDVALUE%, now %CURRENTVALUE%"), "True", false,
       "Saved 250, now 200\r\n"},
      {block("Pellion.ini", "0", "250", "A") + block("Pellion.ini", "1", "8", "B"), "True", false, "A\r\nB\r\n"},
      // A field beyond the value is compared as an empty text.
      {block("Pellion.ini", "5", "", "m"), "True", true, ""},
      {block("Pellion.ini", "5", "1", "m"), "True", false, "m\r\n"},
      // A missing file or key reads as empty.
      {block("Other.ini", "0", "", "m"), "True", true, ""},
      // A file saved as invalid stays invalid.
      {block("Pellion.ini", "0", "200", "m"), "False", false, ""},
      // Only a plain file name of the settings folder is looked at.
      {block("../Pellion.ini", "0", "200", "Outside %CURRENTVALUE%."), "True", false, "Outside .\r\n"},
      {block("/etc/Pellion.ini", "0", "", "m"), "True", false, "m\r\n"},
  };
  for (const auto &c : cases) {
    testsupport::WriteFile(DataDir() + "/note.obs", noteFile("string", "x", "Note", c.validation, c.savedValid));
    OpenedFile f("note.obs");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.doc.FileInfo().SequenceValid, c.valid) << c.validation.toStdString();
    EXPECT_EQ(f.doc.FileInfo().SequenceFailText(), c.failText) << c.validation.toStdString();
  }
}

TEST(SequenceReader, ListsAssignmentsByTheirOwnSettingsAsRead) {
  const QByteArray assignment =
      "    <command module=\"Intrinsic\" template=\"GLOBALVALUEASSIGN\" index=\"43\" selected=\"True\" "
      "valid=\"True\">\r\n      <caption>Assign</caption>\r\n"
      "      <field name=\"chkUpdateGlobalValueAfter\" type=\"boolean\">\r\n        <value>True</value>\r\n"
      "      </field>\r\n    </command>\r\n";
  // Under a command that takes global values.
  testsupport::WriteFile(
      DataDir() + "/note.obs",
      noteFile("string", "x", "Note", "", "True", assignment).replace("template=\"NOTE\"", "template=\"ASPIRATE\""));
  OpenedFile f("note.obs");
  ASSERT_TRUE(f.ok);
  ASSERT_TRUE(f["GLOBALVALUEASSIGN.43"]);
  EXPECT_EQ(f["GLOBALVALUEASSIGN.43"]->ParentKey, "ASPIRATE.42");
  ASSERT_TRUE(f.doc.GlobalValuePostChange());
  EXPECT_EQ(f.doc.GlobalValuePostChange()->Item("ASPIRATE.42"), "|GLOBALVALUEASSIGN.43|");
  EXPECT_EQ(f.doc.GlobalValuePreChange()->Item("ASPIRATE.42"), "");
  EXPECT_TRUE(f.doc.ReadWarnings().isEmpty());
}

TEST(SequenceReader, GivesTheFileMainSequenceToTheOneAlreadyThere) {
  CopyFixture("files/golden.obs");
  TestPlugins plugins;
  CmdFields doc;
  AddRoots(doc, plugins);
  doc.Item("MAINSEQUENCE.1")->SetValue("txtName", QStringLiteral("before"));
  SetTarget(doc, "golden.obs");
  ASSERT_TRUE(doc.ReadFile(&plugins.templates));
  EXPECT_EQ(doc.Count(), 7);
  EXPECT_EQ(doc.Item("MAINSEQUENCE.1")->Value("txtName"), QVariant(QStringLiteral("before")));
  EXPECT_EQ(doc.Item(1)->Key, "MAINSEQUENCE.1");
}

TEST(SequenceReader, ShowsItsProgressWindowWhileItReadsAndClosesIt) {
  CopyFixture("files/golden.obs");
  TestPlugins plugins;
  CmdFields doc;
  SetTarget(doc, "golden.obs");
  QString title, caption;
  int max = -1;
  plugins.form("NOTE").onGetFields = [&](CmdFields &, const QString &) {
    if (QWidget *w = VisibleProgressWindow()) {
      title = w->windowTitle();
      const auto *bar = w->findChild<ZKProgressBar *>(QStringLiteral("prgFile"));
      caption = bar->Caption();
      max = bar->Max();
    }
  };
  ASSERT_TRUE(doc.ReadFile(&plugins.templates));
  EXPECT_EQ(title, "Loading golden.obs");
  EXPECT_EQ(caption, "Loading file");
  EXPECT_EQ(max, 7);
  EXPECT_EQ(VisibleProgressWindow(), nullptr);
}

// What the document holds, to show that a failed read changed nothing.
QString snapshot(CmdFields &doc) {
  QString s;
  for (const auto &r : doc) {
    s += r->Key + u'|' + r->ParentKey + u'|' + r->Text + u'|' + QString::number(r->Selected) +
         QString::number(r->Valid) + QString::number(r->Changed) + r->FailText + u'\n';
    for (const auto &field : *r)
      s += QStringLiteral("  ") + field->Key + u'=' + sequencefile::TypeName(field->Value) + u':' +
           sequencefile::ValueText(field->Value) + u'\n';
  }
  const ::FileInfo &info = doc.FileInfo();
  s += info.Description + u'|' + info.LastRunDate + u'|' + info.LastRunDuration + u'|' + info.Password.StoredText() +
       u'|' + QString::number(info.EditLock) + QString::number(info.RunLock) + QString::number(info.SequenceValid) +
       info.SequenceFailText() + u'|' + QString::number(doc.FileInfo().ObjectModules()->Count()) + u'|' +
       QString::number(doc.CurrentKey()) + u'|' + doc.GlobalValueList + u'|' + doc.LastLoadedKey;
  return s;
}

TEST(SequenceReader, RefusesADamagedFileAndLeavesTheDocumentAsItWas) {
  const struct {
    const char *fixture, *reason;
  } cases[] = {
      {"files/truncated.obs", "damaged"},
      {"files/broken.obs", "damaged"},
      {"files/undeclared_entity.obs", "damaged"},
      {"files/wrong_root.obs", "not a sequence file"},
      {"files/not_a_sequence.txt", "not a sequence file"},
      {"files/empty.obs", "not a sequence file"},
      {"files/legacy_truncated.obs", "ends early"},
      {"files/legacy_header_cut.obs", "ends early"},
      {"files/legacy_unknown_template.obs", "\"WIDGET\", which is not installed"},
      {"files/legacy_key_without_number.obs", "has no number"},
  };
  for (const auto &c : cases) {
    const QString path = CopyFixture(c.fixture);
    TestPlugins plugins;
    CmdFields doc;
    AddRoots(doc, plugins);
    doc.FileInfo().Description = QStringLiteral("as before");
    SetTarget(doc, QFileInfo(path).fileName());
    const QString before = snapshot(doc);
    EXPECT_FALSE(doc.ReadFile(&plugins.templates)) << c.fixture;
    EXPECT_TRUE(doc.LastError().contains(QString::fromLatin1(c.reason)))
        << c.fixture << ": " << doc.LastError().toStdString();
    EXPECT_TRUE(doc.LastError().contains(QFileInfo(path).fileName())) << c.fixture;
    EXPECT_EQ(snapshot(doc), before) << c.fixture;
    EXPECT_EQ(VisibleProgressWindow(), nullptr) << c.fixture;
  }
}

TEST(SequenceReader, AMissingFileIsAFailureWithAReason) {
  TestPlugins plugins;
  CmdFields doc;
  SetTarget(doc, "absent.obs");
  EXPECT_FALSE(doc.ReadFile(&plugins.templates));
  EXPECT_TRUE(doc.LastError().contains("could not be opened"));
  EXPECT_EQ(doc.Count(), 0);
}

TEST(SequenceReader, RefusesNestingDeeperThanAnySequenceHas) {
  QByteArray open, close;
  for (int i = 0; i < 5000; ++i) {
    open += "<command module=\"Intrinsic\" template=\"NOTE\" index=\"" + QByteArray::number(i + 1) +
            "\" selected=\"True\" valid=\"True\"><caption>x</caption>";
    close += "</command>";
  }
  testsupport::WriteFile(DataDir() + "/deep.obs", "<?xml version=\"1.0\"?>\r\n<sequencefile><sequence>" + open + close +
                                                      "</sequence></sequencefile>\r\n");
  OpenedFile f("deep.obs");
  EXPECT_FALSE(f.ok);
  EXPECT_TRUE(f.doc.LastError().contains("nested too deeply"));
  EXPECT_EQ(f.doc.Count(), 2);
}

TEST(SequenceReader, AnUnreadNumberIsSavedBackAsItWasWritten) {
  testsupport::WriteFile(DataDir() + "/note.obs", noteFile("single", "ten"));
  OpenedFile f("note.obs");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(readNote(f)->Value("txtNote").toString(), "ten") << "shown as its text";
  SetTarget(f.doc, "again.obs");
  ASSERT_TRUE(f.doc.SaveFile(&f.plugins.templates));
  const QByteArray saved = testsupport::ReadFile(DataDir() + "/again.obs");
  EXPECT_TRUE(saved.contains("<field name=\"txtNote\" type=\"single\">")) << saved.constData();
  EXPECT_TRUE(saved.contains("<value>ten</value>")) << saved.constData();
}

TEST(SequenceReader, RefusesACommandThatNamesNeitherTemplateNorIndex) {
  testsupport::WriteFile(DataDir() + "/nameless.obs",
                         "<?xml version=\"1.0\"?>\r\n<sequencefile>\r\n  <sequence>\r\n"
                         "    <command selected=\"True\" valid=\"True\">\r\n      <caption>x</caption>\r\n"
                         "    </command>\r\n  </sequence>\r\n</sequencefile>\r\n");
  OpenedFile f("nameless.obs");
  EXPECT_FALSE(f.ok);
  EXPECT_TRUE(f.doc.LastError().contains("nameless.obs")) << f.doc.LastError().toStdString();
  EXPECT_TRUE(f.doc.LastError().contains("line 4 has neither a template nor an index"))
      << f.doc.LastError().toStdString();
  EXPECT_EQ(f.doc.Count(), 2) << "nothing was read";

  // An empty one inside a command is passed over, as it always was.
  testsupport::WriteFile(DataDir() + "/inner.obs",
                         "<?xml version=\"1.0\"?>\r\n<sequencefile><sequence>"
                         "<command module=\"Intrinsic\" template=\"NOTE\" index=\"3\" selected=\"True\" "
                         "valid=\"True\"><caption>x</caption><command/></command></sequence></sequencefile>\r\n");
  OpenedFile inner("inner.obs");
  EXPECT_TRUE(inner.ok) << inner.doc.LastError().toStdString();
  EXPECT_NE(inner["NOTE.3"], nullptr);
}

TEST(SequenceReader, KindOfFile) {
  using namespace sequencefile;
  EXPECT_EQ(GetSequenceFileKind(testsupport::Fixture("files/golden.obs")), XmlSequenceFile);
  EXPECT_EQ(GetSequenceFileKind(testsupport::Fixture("files/wrong_root.obs")), XmlSequenceFile);
  EXPECT_EQ(GetSequenceFileKind(testsupport::Fixture("files/legacy.obs")), LegacySequenceFile);
  EXPECT_EQ(GetSequenceFileKind(testsupport::Fixture("files/legacy_header_cut.obs")), LegacySequenceFile);
  EXPECT_EQ(GetSequenceFileKind(testsupport::Fixture("files/not_a_sequence.txt")), NotASequenceFile);
  EXPECT_EQ(GetSequenceFileKind(testsupport::Fixture("files/empty.obs")), NotASequenceFile);
  EXPECT_EQ(GetSequenceFileKind(DataDir() + "/absent.obs"), NotASequenceFile);
  // "<?xml" on the first line only.
  EXPECT_EQ(GetSequenceFileKind(testsupport::WriteFile(DataDir() + "/late.obs", "text\r\n<?xml version=\"1.0\"?>")),
            NotASequenceFile);
  // A long first line is looked at as far as 64 KB, however it is read.
  const QByteArray pad(5000, ' ');
  const struct {
    const char *name;
    QByteArray text;
    SequenceFileKind kind;
  } longLines[] = {
      {"after_pad.obs", pad + "<?xml version=\"1.0\"?>\r\n<sequencefile/>", XmlSequenceFile},
      {"across_pieces.obs", QByteArray(4093, ' ') + "<?xml version=\"1.0\"?>", XmlSequenceFile},
      {"pad_then_cr.obs", pad + "\r<?xml version=\"1.0\"?>", NotASequenceFile},
      {"past_limit.obs", QByteArray(64 * 1024, ' ') + "<?xml version=\"1.0\"?>", NotASequenceFile},
  };
  for (const auto &c : longLines)
    EXPECT_EQ(GetSequenceFileKind(testsupport::WriteFile(DataDir() + "/" + c.name, c.text)), c.kind) << c.name;
}

TEST(SequenceReader, TellsTheEditLockOfAFileWithoutLoadingIt) {
  CmdFields doc;
  const struct {
    QString path;
    bool locked;
  } cases[] = {
      {testsupport::Fixture("files/golden.obs"), true},
      {testsupport::WriteFile(DataDir() + "/open.obs", noteFile("string", "x")), false},
      {testsupport::Fixture("files/legacy.obs"), true},
      {testsupport::Fixture("files/legacy_unlocked.obs"), false},
      {testsupport::Fixture("files/legacy_header_cut.obs"), false},
      {testsupport::Fixture("files/not_a_sequence.txt"), false},
      {DataDir() + "/absent.obs", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(doc.CheckEditLock(c.path), c.locked) << c.path.toStdString();
  EXPECT_EQ(doc.Count(), 0);
}

} // namespace
