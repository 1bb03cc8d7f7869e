// Nothing a user saved is lost: long texts, commands that are not installed
// here, records the reader cannot keep (and says so), the edit lock, CDATA
// and entity references.
#include "fakeplugins.h"
#include "filetestutil.h"
#include "sequencefile.h"
#include "testsupport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace filetest;
using testsupport::DataDir;

// A sequence file whose main sequence holds `commands`.
QByteArray sequenceFile(const QByteArray &commands, const QByteArray &editLock = "False") {
  return "<?xml version=\"1.0\"?>\r\n<sequencefile>\r\n  <header application=\"Orbelle\" version=\"1.0.0\">\r\n"
         "    <editlock>" +
         editLock +
         "</editlock>\r\n  </header>\r\n  <modules>\r\n  </modules>\r\n  <sequence>\r\n"
         "    <command module=\"Intrinsic\" template=\"MAINSEQUENCE\" index=\"1\" selected=\"True\" valid=\"True\">\r\n"
         "      <caption>Main Sequence</caption>\r\n" +
         commands + "    </command>\r\n  </sequence>\r\n</sequencefile>\r\n";
}

QByteArray command(const char *templateKey, int index, const QByteArray &inside = "") {
  return "<command module=\"Intrinsic\" template=\"" + QByteArray(templateKey) + "\" index=\"" +
         QByteArray::number(index) + "\" selected=\"False\" valid=\"True\"><caption>" + templateKey + "</caption>" +
         inside + "</command>\r\n";
}

QByteArray noteCommand(int index, const QByteArray &value) {
  return command("NOTE", index, "<field name=\"txtNote\" type=\"string\"><value>" + value + "</value></field>");
}

struct Opened {
  TestPlugins plugins;
  CmdFields doc;
  bool ok = false;
  // With `keepsDefaults` the Aspirate form keeps its defaults, so that
  // commands alike share their values as they do with the real forms.
  explicit Opened(const QString &name, bool keepsDefaults = false) {
    plugins.form("ASPIRATE").keepsDefaults = keepsDefaults;
    AddRoots(doc, plugins);
    SetTarget(doc, name);
    ok = doc.ReadFile(&plugins.templates);
  }
  bool SaveAs(const QString &name) {
    SetTarget(doc, name);
    return doc.SaveFile(&plugins.templates);
  }
};

Opened *open(const QByteArray &bytes, const char *name = "keep.obs") {
  testsupport::WriteFile(DataDir() + u'/' + QLatin1String(name), bytes);
  return new Opened(QLatin1String(name));
}

// The text of a Note after a save and a read.
QString noteRoundTrip(const QString &text) {
  TestPlugins plugins;
  CmdFields doc;
  AddRoots(doc, plugins);
  AddCommand(doc, plugins, "NOTE", "MAINSEQUENCE.1")->SetValue("txtNote", text);
  AddCommand(doc, plugins, "NOTE", "MAINSEQUENCE.1")->Text = text;
  SetTarget(doc, "long.obs");
  EXPECT_TRUE(doc.SaveFile(&plugins.templates)) << doc.LastError().toStdString();
  Opened back("long.obs");
  EXPECT_TRUE(back.ok) << back.doc.LastError().toStdString();
  const auto note = back.doc.Item("NOTE.3");
  const auto second = back.doc.Item("NOTE.4");
  if (!note || !second)
    return QStringLiteral("<missing>");
  EXPECT_TRUE(second->Text == text); // a caption keeps its text too
  return note->Value("txtNote").toString();
}

QString repeated(const QString &piece, int minSize) {
  QString s;
  while (s.size() < minSize)
    s += piece;
  return s;
}

TEST(KeepingWhatWasSaved, TextsLongerThanOneReadComeBackWhole) {
  QString allHigh;
  for (int c = 128; c < 256; ++c)
    allHigh += QChar(char16_t(c));
  const struct {
    const char *name;
    QString text;
  } cases[] = {
      {"CR LF", repeated(QStringLiteral("line\r\n"), 200000)},
      {"LF", repeated(QStringLiteral("line\n"), 200000)},
      {"CR", repeated(QStringLiteral("line\r"), 200000)},
      {"128-255", repeated(allHigh, 200000)},
      {"euro", repeated(QStringLiteral("x\u20AC"), 200000)},
      {"references as text", repeated(QStringLiteral("&#x0D;&amp;]]>--"), 200000)},
  };
  for (const auto &c : cases) {
    const QString back = noteRoundTrip(c.text);
    EXPECT_EQ(back.size(), c.text.size()) << c.name;
    EXPECT_TRUE(back == c.text) << c.name;
  }
}

TEST(KeepingWhatWasSaved, ACommandThatIsNotInstalledOpensAndIsSavedAsItWas) {
  const QByteArray widget =
      "      <command module=\"Gadgets\" template=\"WIDGET\" index=\"6\" selected=\"True\" valid=\"True\">\r\n"
      "        <caption>Widget &amp; more</caption>\r\n"
      "        <field name=\"txtWidget\" type=\"string\">\r\n          <value>Hello&#x0D;there &#x80;</value>\r\n"
      "        </field>\r\n"
      "        <field name=\"curPrice\" type=\"currency\">\r\n          <value>12.50</value>\r\n        </field>\r\n"
      "        <field name=\"dblVolume\" type=\"double\">\r\n          <value>1.50</value>\r\n        </field>\r\n"
      "        <command module=\"Intrinsic\" template=\"NOTE\" index=\"7\" selected=\"False\" valid=\"True\">\r\n"
      "          <caption>Inside</caption>\r\n"
      "          <field name=\"txtNote\" type=\"string\">\r\n            <value>kept</value>\r\n          </field>\r\n"
      "        </command>\r\n"
      "      </command>\r\n";
  const QByteArray invalidWidget =
      QByteArray(widget)
          .replace("index=\"6\"", "index=\"8\"")
          .replace("valid=\"True\">\r\n        <caption>Widget", "valid=\"False\">\r\n        <caption>Widget")
          .replace("index=\"7\"", "index=\"9\"")
          .replace("&amp; more</caption>\r\n", "&amp; more</caption>\r\n        <failtext>one|two</failtext>\r\n");
  std::unique_ptr<Opened> f(open(sequenceFile(widget + invalidWidget)));
  ASSERT_TRUE(f->ok) << f->doc.LastError().toStdString();
  EXPECT_TRUE(f->doc.ReadWarnings().isEmpty()) << f->doc.ReadWarnings().join(u'\n').toStdString();

  const auto record = f->doc.Item("WIDGET.6");
  ASSERT_TRUE(record);
  ASSERT_TRUE(record->NotInstalled);
  EXPECT_FALSE(record->Valid);
  EXPECT_TRUE(record->FailText.contains("\"WIDGET\"")) << record->FailText.toStdString();
  EXPECT_TRUE(record->FailText.contains("not installed"));
  EXPECT_EQ(record->Text, "Widget & more");
  EXPECT_EQ(record->Value("txtWidget"), QVariant(QStringLiteral("Hello\r\nthere \u20AC")));
  EXPECT_EQ(record->Value("curPrice"), QVariant(QStringLiteral("12.50")));
  ASSERT_TRUE(f->doc.Item("NOTE.7"));
  EXPECT_EQ(f->doc.Item("NOTE.7")->ParentKey, "WIDGET.6");
  EXPECT_FALSE(f->doc.Item("NOTE.7")->NotInstalled);
  EXPECT_FALSE(f->doc.Item("WIDGET.8")->Valid);

  // Saved twice: both files hold the commands exactly as they were read.
  ASSERT_TRUE(f->SaveAs("saved.obs"));
  const QByteArray saved = testsupport::ReadFile(DataDir() + "/saved.obs");
  EXPECT_TRUE(saved.contains(widget + invalidWidget)) << saved.toStdString();
  Opened again("saved.obs");
  ASSERT_TRUE(again.ok);
  ASSERT_TRUE(again.SaveAs("again.obs"));
  EXPECT_TRUE(testsupport::ReadFile(DataDir() + "/again.obs").contains(widget + invalidWidget));
}

TEST(KeepingWhatWasSaved, RecordsThatCannotBeKeptAreNamedInTheWarnings) {
  const struct {
    const char *name;
    QByteArray commands;
    QStringList absent;   // keys the document must not hold
    QStringList present;  // keys it must
    QStringList warnings; // one piece of each warning, in order
  } cases[] = {
      {"a key held twice",
       command("REPEATLOOP", 5, noteCommand(6, "first")) + command("REPEATLOOP", 5, noteCommand(7, "second")),
       {"NOTE.7"},
       {"REPEATLOOP.5", "NOTE.6"},
       {"\"REPEATLOOP\" (REPEATLOOP.5) was left out: the file holds its key a second time",
        "(NOTE.7) was left out: it is inside \"REPEATLOOP\" (REPEATLOOP.5), which was left out"}},
      {"a command inside one that takes none",
       noteCommand(5, "outer").replace("</command>", noteCommand(6, "inner") + "</command>"),
       {"NOTE.6"},
       {"NOTE.5"},
       {"(NOTE.6) was left out: it is inside \"NOTE.5\", which takes no commands inside it"}},
  };
  for (const auto &c : cases) {
    std::unique_ptr<Opened> f(open(sequenceFile(c.commands)));
    ASSERT_TRUE(f->ok) << c.name;
    for (const QString &key : c.absent)
      EXPECT_FALSE(f->doc.Item(key)) << c.name << " " << key.toStdString();
    for (const QString &key : c.present)
      EXPECT_TRUE(f->doc.Item(key)) << c.name << " " << key.toStdString();
    const QStringList warnings = f->doc.ReadWarnings();
    ASSERT_EQ(warnings.size(), c.warnings.size()) << c.name << ": " << warnings.join(u'\n').toStdString();
    for (int i = 0; i < warnings.size(); ++i)
      EXPECT_TRUE(warnings[i].contains(c.warnings[i])) << c.name << ": " << warnings[i].toStdString();
    // A read that keeps everything leaves no warnings from before.
    testsupport::WriteFile(DataDir() + "/clean.obs", sequenceFile(noteCommand(99, "x")));
    SetTarget(f->doc, "clean.obs");
    ASSERT_TRUE(f->doc.ReadFile(&f->plugins.templates));
    EXPECT_TRUE(f->doc.ReadWarnings().isEmpty()) << c.name;
  }
}

// An older-format file: header, then records of parent key, key, selection
// and the Note's text.
QByteArray legacyText(const QString &text) {
  const QByteArray bytes = text.toLatin1();
  QByteArray out(2, '\0');
  qToLittleEndian<qint16>(qint16(bytes.size()), out.data());
  return out + bytes;
}
QByteArray legacyInt(qint16 value) {
  QByteArray out(2, '\0');
  qToLittleEndian<qint16>(value, out.data());
  return out;
}

TEST(KeepingWhatWasSaved, AnOlderFormatRecordWithoutItsParentIsNamed) {
  QByteArray file = legacyText("Orbelle");
  for (const char *t : {"a", "b", "caption", "", ""})
    file += legacyText(QString::fromLatin1(t));
  file += legacyInt(0) + legacyInt(0) + legacyText("");
  file += legacyText("MAINSEQUENCE.1") + legacyText("NOTE.5") + legacyInt(-1) + legacyText("kept");
  file += legacyText("NOTE.77") + legacyText("NOTE.6") + legacyInt(0) + legacyText("orphan");
  file += legacyText("MAINSEQUENCE.1") + legacyText("NOTE.5") + legacyInt(0) + legacyText("twice");
  std::unique_ptr<Opened> f(open(file, "old.obs"));
  ASSERT_TRUE(f->ok) << f->doc.LastError().toStdString();
  ASSERT_TRUE(f->doc.Item("NOTE.5"));
  EXPECT_EQ(f->doc.Item("NOTE.5")->Value("txtNote"), QVariant(QStringLiteral("kept")));
  EXPECT_FALSE(f->doc.Item("NOTE.6"));
  const QStringList warnings = f->doc.ReadWarnings();
  ASSERT_EQ(warnings.size(), 2) << warnings.join(u'\n').toStdString();
  EXPECT_TRUE(warnings[0].contains("\"NOTE.6\" was left out: it belongs to \"NOTE.77\", which is not in the file"));
  EXPECT_TRUE(warnings[1].contains("\"NOTE.5\" was left out: the file holds its key a second time"));
}

TEST(KeepingWhatWasSaved, TheReaderAndCheckEditLockAgreeOnTheLock) {
  const struct {
    const char *text;
    bool locked;
  } cases[] = {{"True", true},   {" True ", true},   {"true", true}, {"-1", true},     {"1", true},
               {"False", false}, {" false ", false}, {"0", false},   {"maybe", false}, {"", false}};
  for (const auto &c : cases) {
    std::unique_ptr<Opened> f(open(sequenceFile(noteCommand(5, "x"), c.text)));
    ASSERT_TRUE(f->ok) << c.text;
    EXPECT_EQ(f->doc.FileInfo().EditLock != 0, c.locked) << c.text;
    EXPECT_EQ(f->doc.CheckEditLock(DataDir() + "/keep.obs"), c.locked) << c.text;
  }
}

TEST(KeepingWhatWasSaved, CdataKeepsItsTextAndUnknownEntitiesRefuseTheFile) {
  // References inside CDATA are text, also when the section spans reads.
  const QByteArray longCdata = QByteArray("a&#x41;b&lt;").repeated(20000);
  const struct {
    QByteArray value;
    QString expected;
  } kept[] = {
      {"<![CDATA[a&#x41;b]]>", QStringLiteral("a&#x41;b")},
      {"x&#x41;<![CDATA[&amp;]]>&#x42;<!-- &#x43; -->", QStringLiteral("xA&amp;B")},
      {"<![CDATA[" + longCdata + "]]>&#x41;", QString::fromLatin1(longCdata) + u'A'},
  };
  for (const auto &c : kept) {
    std::unique_ptr<Opened> f(open(sequenceFile(noteCommand(5, c.value))));
    ASSERT_TRUE(f->ok) << f->doc.LastError().toStdString();
    EXPECT_TRUE(f->doc.Item("NOTE.5")->Value("txtNote").toString() == c.expected) << c.value.left(60).toStdString();
  }
  const QByteArray withEntity = "<?xml version=\"1.0\"?>\r\n<!DOCTYPE sequencefile [\r\n"
                                "  <!ENTITY x SYSTEM \"other.txt\">\r\n]>\r\n" +
                                sequenceFile(noteCommand(5, "A&x;B")).mid(23);
  for (const QByteArray &bytes : {withEntity, sequenceFile(noteCommand(5, "A&x;B"))}) {
    std::unique_ptr<Opened> f(open(bytes));
    EXPECT_FALSE(f->ok);
    EXPECT_TRUE(f->doc.LastError().contains("\"x\"")) << f->doc.LastError().toStdString();
    EXPECT_FALSE(f->doc.Item("NOTE.5"));
  }
}

TEST(KeepingWhatWasSaved, TheKindOfALargeFileWithoutLineEndsIsToldFromItsStart) {
  const QString path = testsupport::WriteFile(DataDir() + "/big.obs", QByteArray(8 << 20, 'a'));
  EXPECT_EQ(sequencefile::GetSequenceFileKind(path), sequencefile::NotASequenceFile);
  // The declaration at the start of a file without CR still counts.
  const QString xml =
      testsupport::WriteFile(DataDir() + "/lf.obs", "<?xml version=\"1.0\"?>\n" + QByteArray(1 << 20, ' '));
  EXPECT_EQ(sequencefile::GetSequenceFileKind(xml), sequencefile::XmlSequenceFile);
}

// A field that was never set is saved as "empty", reads back unset and is
// saved as "empty" again.
TEST(KeepingWhatWasSaved, AnUnsetValueStaysUnsetThroughASaveAndARead) {
  TestPlugins plugins;
  CmdFields doc;
  AddRoots(doc, plugins);
  AddCommand(doc, plugins, "NOTE", "MAINSEQUENCE.1")->SetValue("txtNote", QVariant());
  SetTarget(doc, "unset.obs");
  ASSERT_TRUE(doc.SaveFile(&plugins.templates)) << doc.LastError().toStdString();
  const QByteArray first = testsupport::ReadFile(DataDir() + "/unset.obs");
  ASSERT_TRUE(first.contains("<field name=\"txtNote\" type=\"empty\">")) << first.toStdString();

  std::unique_ptr<Opened> back(open(first, "unset.obs"));
  ASSERT_TRUE(back->ok) << back->doc.LastError().toStdString();
  const QVariant value = back->doc.Item("NOTE.3")->Value("txtNote");
  EXPECT_FALSE(value.isValid()) << value.typeName();
  ASSERT_TRUE(back->SaveAs("unset.obs"));
  EXPECT_EQ(testsupport::ReadFile(DataDir() + "/unset.obs"), first);
}

// An edit of a command read from a file to a value QVariant holds equal to
// the one it had (-0 for 0, the same number in another type, the same
// instant in another zone) is saved, whether the file holds that command
// alone or beside a like one whose values the read shares with it; the
// like one keeps its own value.
TEST(KeepingWhatWasSaved, AnEditToAnEqualButDifferentValueIsSaved) {
  const QDateTime utc(QDate(2004, 3, 5), QTime(14, 3, 59), Qt::UTC);
  const struct {
    const char *field;
    QVariant held;
    QVariant edit;
  } cases[] = {
      {"txtVolume", 0.0, -0.0},
      {"txtVolume", -0.0, 0.0},
      {"txtRatio", QVariant::fromValue(0.0f), QVariant::fromValue(-0.0f)},
      {"txtCount", QVariant::fromValue<qint16>(1), QVariant::fromValue<qint32>(1)},
      {"txtSteps", QVariant::fromValue<qint32>(1), 1.0},
      {"txtVolume", 1.0, QVariant::fromValue(1.0f)},
      {"chkEnabled", true, QVariant::fromValue<qint16>(1)},
      {"txtName", QStringLiteral("1"), QVariant::fromValue<qint32>(1)},
      {"txtWhen", utc, utc.toOffsetFromUtc(3600)},
  };
  const auto exactly = [](const QVariant &v) {
    return (sequencefile::TypeName(v) + u' ' + sequencefile::ValueText(v)).toStdString();
  };
  for (const auto &c : cases) {
    // One command alone, or either of two alike.
    for (const auto &[commands, edited] : {std::pair{1, 3}, std::pair{2, 3}, std::pair{2, 4}}) {
      SCOPED_TRACE(std::string(c.field) + " " + exactly(c.held) + " to " + exactly(c.edit) + ", command " +
                   std::to_string(edited - 2) + " of " + std::to_string(commands));
      {
        TestPlugins plugins;
        CmdFields doc;
        AddRoots(doc, plugins);
        for (int i = 0; i < commands; ++i)
          AddCommand(doc, plugins, "ASPIRATE", "MAINSEQUENCE.1")->SetValue(c.field, c.held);
        SetTarget(doc, "same.obs");
        ASSERT_TRUE(doc.SaveFile(&plugins.templates)) << doc.LastError().toStdString();
      }
      Opened read("same.obs", /*keepsDefaults=*/true);
      ASSERT_TRUE(read.ok) << read.doc.LastError().toStdString();
      const QString editedKey = "ASPIRATE." + QString::number(edited);
      const QString otherKey = "ASPIRATE." + QString::number(7 - edited);
      if (commands == 2) // the second takes the values of the first: what the edit must not be lost to
        EXPECT_TRUE(read.doc.Item("ASPIRATE.4")->SharesFields());
      ASSERT_TRUE(read.doc.Item(editedKey)->SetValue(c.field, c.edit));
      EXPECT_EQ(exactly(read.doc.Item(editedKey)->Value(c.field)), exactly(c.edit));
      ASSERT_TRUE(read.SaveAs("same.obs"));

      Opened saved("same.obs");
      ASSERT_TRUE(saved.ok) << saved.doc.LastError().toStdString();
      EXPECT_EQ(exactly(saved.doc.Item(editedKey)->Value(c.field)), exactly(c.edit));
      if (commands == 2)
        EXPECT_EQ(exactly(saved.doc.Item(otherKey)->Value(c.field)), exactly(c.held));
    }
  }
}

// Opening a file into a document that already holds its procedure section
// leaves that section's unsaved changes marked as unsaved.
TEST(KeepingWhatWasSaved, AHeldSectionKeepsItsChangedFlagWhenAFileNamesItAgain) {
  {
    TestPlugins plugins;
    CmdFields saved;
    AddRoots(saved, plugins);
    AddCommand(saved, plugins, "SUBROUTINE", "SUBROUTINESECTION.2");
    SetTarget(saved, "procedures.obs");
    ASSERT_TRUE(saved.SaveFile(&plugins.templates)) << saved.LastError().toStdString();
  }
  for (const bool changed : {true, false}) {
    TestPlugins plugins;
    CmdFields doc;
    AddRoots(doc, plugins);
    doc.Item("SUBROUTINESECTION.2")->Changed = changed;
    doc.Item("MAINSEQUENCE.1")->Changed = true;
    SetTarget(doc, "procedures.obs");
    ASSERT_TRUE(doc.ReadFile(&plugins.templates)) << doc.LastError().toStdString();
    ASSERT_TRUE(doc.Item("SUBROUTINE.3"));
    EXPECT_EQ(doc.Item("SUBROUTINESECTION.2")->Changed, changed);
    // The main sequence takes the file's values, so it is as the file has it.
    EXPECT_FALSE(doc.Item("MAINSEQUENCE.1")->Changed);
    EXPECT_FALSE(doc.Item("SUBROUTINE.3")->Changed);
  }
}

// An Aspirate command whose field elements are those of the form, in its
// order, and one the form lacks; `field` is written with `type` and `text`.
QByteArray aspirateCommand(int index, const char *field, const char *type, const QByteArray &text) {
  const struct {
    const char *name;
    const char *type;
    const char *text;
  } elements[] = {
      {"txtName", "string", "Sample 1"}, {"txtCount", "integer", "9"},      {"txtSteps", "long", "1200"},
      {"chkEnabled", "boolean", "True"}, {"txtWhen", "date", "2004-03-05"}, {"txtVolume", "double", "12.5"},
      {"txtRatio", "single", "0.25"},    {"txtUnset", "empty", ""},         {"txtElsewhere", "string", "x"},
  };
  QByteArray inside;
  for (const auto &e : elements) {
    const bool given = QByteArray(e.name) == field;
    inside += "<field name=\"" + QByteArray(e.name) + "\" type=\"" + QByteArray(given ? type : e.type) + "\"><value>" +
              (given ? text : QByteArray(e.text)) + "</value></field>\r\n";
  }
  return "<command module=\"Pellion\" template=\"ASPIRATE\" index=\"" + QByteArray::number(index) +
         "\" selected=\"True\" valid=\"True\"><caption>Aspirate</caption>\r\n" + inside + "</command>\r\n";
}

// Every field of a record as "key type text", in its order.
QStringList fieldsOf(const Fields &record) {
  QStringList out;
  for (const Field &field : record.ReadOnly())
    out << field.Key + u' ' + sequencefile::TypeName(field.Value) + u' ' + sequencefile::ValueText(field.Value);
  return out;
}

// A command reads the same beside a like command as on its own. One whose
// field elements differ from those of the command before it in a value
// alone takes that command's values and reads the value that differs; a
// text of its own that does not convert must then leave the field as a read
// of the command alone leaves it (at the form's default, or for a number at
// its text), never at the value of the command before. A third command
// like the second takes the second's values whole.
TEST(KeepingWhatWasSaved, ACommandReadsTheSameBesideALikeOneAsAlone) {
  const struct {
    const char *field;
    const char *type;
    QByteArray before;
    QByteArray failing;
  } cases[] = {
      {"chkEnabled", "boolean", "0", ""},
      {"chkEnabled", "boolean", "False", "x"},
      {"chkEnabled", "boolean", "0", "+-1"},
      {"chkEnabled", "boolean", "0", "Yes"},
      {"txtWhen", "date", "2010-01-02", "not a date"},
      {"txtWhen", "date", "2010-01-02T08:30:00", ""},
      {"txtWhen", "date", "08:30:00", "25:99"},
      {"txtCount", "integer", "7", "x"},
      {"txtCount", "integer", "7", ""},
      {"txtSteps", "long", "7", "99999999999"},
      {"txtVolume", "double", "2.5", "+-1"},
      {"txtRatio", "single", "0.5", "1e300"},
      {"txtName", "currency", "5", "6"},
      {"chkEnabled", "variant", "0", "1"},
      {"txtName", "string", "Before", ""},
      {"txtUnset", "empty", "", "x"},
  };
  const auto defaults = AllTypeFields();
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.type + " \"" + c.before.toStdString() + "\" then \"" +
                 c.failing.toStdString() + "\"");
    testsupport::WriteFile(DataDir() + "/pair.obs", sequenceFile(aspirateCommand(3, c.field, c.type, c.before) +
                                                                 aspirateCommand(4, c.field, c.type, c.failing) +
                                                                 aspirateCommand(5, c.field, c.type, c.failing)));
    testsupport::WriteFile(DataDir() + "/alone.obs", sequenceFile(aspirateCommand(4, c.field, c.type, c.failing)));
    Opened pair("pair.obs", /*keepsDefaults=*/true);
    Opened alone("alone.obs", /*keepsDefaults=*/true);
    ASSERT_TRUE(pair.ok) << pair.doc.LastError().toStdString();
    ASSERT_TRUE(alone.ok) << alone.doc.LastError().toStdString();
    const QStringList expected = fieldsOf(*alone.doc.Item("ASPIRATE.4"));
    EXPECT_EQ(fieldsOf(*pair.doc.Item("ASPIRATE.4")), expected);
    EXPECT_EQ(fieldsOf(*pair.doc.Item("ASPIRATE.5")), expected);
    // The first command keeps its own value.
    Opened first("pair.obs");
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(fieldsOf(*pair.doc.Item("ASPIRATE.3")), fieldsOf(*first.doc.Item("ASPIRATE.3")));
    // Read alone, a text that does not convert leaves the form's value
    // (numbers aside, which keep their text).
    if (!sequencefile::IsNumberType(QString::fromLatin1(c.type)) &&
        !sequencefile::ParseValue(QString::fromLatin1(c.type), QString::fromLatin1(c.failing))) {
      const auto made =
          std::find_if(defaults.begin(), defaults.end(), [&](const auto &d) { return d.first == c.field; });
      ASSERT_NE(made, defaults.end());
      const QVariant value = alone.doc.Item("ASPIRATE.4")->Value(c.field);
      EXPECT_EQ(value.typeId(), made->second.typeId());
      EXPECT_EQ(value, made->second);
    }
  }
}

} // namespace
