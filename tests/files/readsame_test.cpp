// What a read makes of a varied file, record by record and field by field:
// keys, parents, flags, texts, every field's key, caption, type and value,
// commands that are not installed, nested commands, a key held twice, and
// what the document records beside them. The table below is the reader's
// result written out, so that any change to how records are made from a
// file shows here as the line that differs.
#include "fakeplugins.h"
#include "filetestutil.h"
#include "sequencefile.h"
#include "testsupport.h"
#include "unreadnumber.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using namespace filetest;
using testsupport::DataDir;

// Values repeat across commands and across types ("5" as a text, a whole
// number and a real one; "True" as a text and a flag), names come in other
// letter cases and other orders than the form's, a field is named twice,
// and texts carry references and run past the lengths that are shared.
constexpr char kVaried[] = R"(<?xml version="1.0"?>
<sequencefile>
  <header application="Orbelle" version="1.0.0">
    <filecaption>Varied</filecaption>
    <editlock>False</editlock>
  </header>
  <modules>
    <module progid="Pellion"/>
  </modules>
  <sequence>
    <command module="Intrinsic" template="MAINSEQUENCE" index="1" selected="True" valid="True">
      <caption>Main Sequence</caption>
      <command module="Pellion" template="ASPIRATE" index="3" selected="1" valid="False">
        <caption>Aspirate &amp; more</caption>
        <failtext>one|two</failtext>
        <field name="txtName" type="string"><value>5</value></field>
        <field name="txtCount" type="integer"><value>5</value></field>
        <field name="txtSteps" type="long"><value>-70000</value></field>
        <field name="chkEnabled" type="boolean"><value>True</value></field>
        <field name="txtWhen" type="date"><value>2004-03-05T14:03:59.250</value></field>
        <field name="txtVolume" type="double"><value>5</value></field>
        <field name="txtRatio" type="single"><value>0.1</value></field>
        <field name="txtUnset" type="empty"><value></value></field>
        <field name="txtExtra" type="string"><value>not the form's</value></field>
        <field name="HIDDEN:CurrentValue" type="string"><value>True</value></field>
      </command>
      <command module="Pellion" template="DISPENSE" index="4" selected="False" valid="True">
        <caption>5</caption>
        <field name="TXTRATIO" type="single"><value>NaN</value></field>
        <field name="txtcount" type="integer"><value>40000</value></field>
        <field name="txtSteps" type="long"><value>99999999999</value></field>
        <field name="chkEnabled" type="boolean"><value>perhaps</value></field>
        <field name="txtVolume" type="double"><value> 2.5 </value></field>
        <field name="txtWhen" type="date"><value>2004-03-05</value></field>
        <field name="txtName" type="currency"><value>12.50</value></field>
        <field name="txtUnset" type="integer"><value>many</value></field>
        <field name="txtName" type="string"><value>second &#x0D;wins&#x80;</value></field>
        <command module="Intrinsic" template="GLOBALVALUEASSIGN" index="5" selected="True" valid="True">
          <caption>Assign</caption>
          <field name="chkUpdateGlobalValueBefore" type="boolean"><value>1</value></field>
          <field name="txtName" type="string"><value>True</value></field>
        </command>
      </command>
      <command module="Intrinsic" template="REPEATLOOP" index="6" selected="True" valid="True">
        <caption>Loop</caption>
        <command/>
        <command module="Intrinsic" template="NOTE" index="7" selected="False" valid="True">
          <caption>Note</caption>
          <field name="txtNote" type="string"><value>A text long enough to be nobody's shared copy of it, over sixty-four characters</value></field>
        </command>
      </command>
      <command module="Gadgets" template="WIDGET" index="8" selected="True" valid="True">
        <caption>Widget</caption>
        <failtext>a|b</failtext>
        <field name="txtWidget" type="string"><value>Hello&#x0D;there</value></field>
        <field name="curPrice" type="currency"><value>12.50</value></field>
        <field name="dblVolume" type="double"><value>1.50</value></field>
        <field name="intCount" type="integer"><value>5</value></field>
        <field name="intBad" type="integer"><value>many</value></field>
        <command module="Intrinsic" template="NOTE" index="9" selected="True" valid="False">
          <caption>Inside</caption>
          <field name="txtNote" type="string"><value>5</value></field>
        </command>
      </command>
      <command module="Intrinsic" template="REPEATLOOP" index="6" selected="True" valid="True">
        <caption>Again</caption>
        <command module="Intrinsic" template="NOTE" index="10" selected="True" valid="True">
          <caption>Lost</caption>
        </command>
      </command>
      <command module="Intrinsic" template="GLOBALVALUE" index="Max &amp; Min" selected="True" valid="True">
        <caption>Max</caption>
        <field name="txtName" type="string"><value>Max</value></field>
      </command>
      <command module="Intrinsic" template="NOTE" index="20x" selected="True" valid="True">
        <caption>Last</caption>
        <field name="txtNote" type="integer"><value>5</value></field>
      </command>
    </command>
  </sequence>
</sequencefile>
)";

// The reader's result for kVaried.
const char *const kExpected[] = {
    R"(MAINSEQUENCE.1 <> "Main Sequence" changed=0 selected=1 valid=1 fail="")",
    R"(  and 11 as the form made them)",
    R"(SUBROUTINESECTION.2 <> "Procedures" changed=0 selected=1 valid=1 fail="")",
    R"(  and 11 as the form made them)",
    R"(ASPIRATE.3 <MAINSEQUENCE.1> "Aspirate & more" changed=0 selected=1 valid=0 fail="one\r\ntwo")",
    R"(  txtName [Name] QString "5")",
    R"(  txtSteps [Steps] int "-70000")",
    R"(  txtWhen [When] QDateTime "2004-03-05T14:03:59.250")",
    R"(  txtVolume [Volume] double "5")",
    R"(  txtRatio [Ratio] float "0.1")",
    R"(  HIDDEN:CurrentValue [DEN:CurrentValue] QString "True")",
    R"(  and 5 as the form made them)",
    R"(DISPENSE.4 <MAINSEQUENCE.1> "5" changed=0 selected=0 valid=1 fail="")",
    R"(  txtName [Name] QString "second \r\nwins\u20ac")",
    R"(  txtCount [Count] int "40000")",
    R"(  txtSteps [Steps] unread long "99999999999")",
    R"(  txtWhen [When] QDate "2004-03-05")",
    R"(  txtVolume [Volume] double "2.5")",
    R"(  txtRatio [Ratio] unread single "NaN")",
    R"(  txtUnset [Unset] unread integer "many")",
    R"(  and 4 as the form made them)",
    R"(GLOBALVALUEASSIGN.5 <DISPENSE.4> "Assign" changed=0 selected=1 valid=1 fail="")",
    R"(  chkUpdateGlobalValueBefore [UpdateGlobalValueBefore] bool "True")",
    R"(  txtName [Name] QString "True")",
    R"(  and 11 as the form made them)",
    R"(REPEATLOOP.6 <MAINSEQUENCE.1> "Loop" changed=0 selected=1 valid=1 fail="")",
    R"(  and 11 as the form made them)",
    R"(NOTE.7 <REPEATLOOP.6> "Note" changed=0 selected=0 valid=1 fail="")",
    R"(  txtNote [Note] QString "A text long enough to be nobody's shared copy of it, over sixty-four characters")",
    R"(WIDGET.8 <MAINSEQUENCE.1> "Widget" changed=0 selected=1 valid=0 fail="The command "WIDGET" is not installed.")",
    R"(  stored WIDGET module=Gadgets valid=True fail=a|b)",
    R"(  stored txtWidget string "Hello\r\nthere")",
    R"(  stored curPrice currency "12.50")",
    R"(  stored dblVolume double "1.50")",
    R"(  stored intCount integer "5")",
    R"(  stored intBad integer "many")",
    R"(  txtWidget [] QString "Hello\r\nthere")",
    R"(  curPrice [] QString "12.50")",
    R"(  dblVolume [] double "1.5")",
    R"(  intCount [] short "5")",
    R"(  intBad [] QString "many")",
    R"(NOTE.9 <WIDGET.8> "Inside" changed=0 selected=1 valid=0 fail="")",
    R"(  txtNote [Note] QString "5")",
    R"(GLOBALVALUE.Max & Min <MAINSEQUENCE.1> "Max" changed=0 selected=1 valid=1 fail="")",
    R"(  txtName [Name] QString "Max")",
    R"(  and 10 as the form made them)",
    R"(NOTE.20x <MAINSEQUENCE.1> "Last" changed=0 selected=1 valid=1 fail="")",
    R"(  txtNote [Note] short "5")",
};

// An unread value is looked for first because it still has a stored type to show: 99999999999 does
// not fit the long that txtSteps is stored as, and its line says unread long. A variant that holds
// nothing has no type name, and the word unset stands in for it.
QString typeOf(const QVariant &value) {
  if (const UnreadNumber *unread = AsUnreadNumber(value))
    return "unread " + unread->Type;
  return QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "unset");
}

QString flag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// A text on one line of plain characters: line ends and others as escapes.
QString plain(const QString &text) {
  QString out;
  for (const QChar c : text) {
    if (c == u'\r')
      out += QLatin1String("\\r");
    else if (c == u'\n')
      out += QLatin1String("\\n");
    else if (c.unicode() < 32 || c.unicode() > 126)
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    else
      out += c;
  }
  return out;
}

// Every record and field as lines of text, in document order. Fields the
// read left as the form made them are counted, not listed.
QStringList describe(const CmdFields &doc, const TestPlugins &plugins) {
  // The lines follow the order of the document, and the test compares them by position, so a
  // record that has moved shows as well as one that has changed.
  QStringList lines;
  for (const auto &r : doc) {
    // All seven texts go in through one arg call, which fills the places in a single pass. In a
    // chain of calls, a caption holding something like %2 would be taken for a place and filled by
    // the next text.
    lines << QStringLiteral("%1 <%2> \"%3\" changed=%4 selected=%5 valid=%6 fail=\"%7\"")
                 .arg(r->Key, r->ParentKey, plain(r->Text), flag(r->Changed), flag(r->Selected), flag(r->Valid),
                      plain(r->FailText));
    // The command as the file gave it, for one without a template. WIDGET's stored line says
    // valid=True and fail=a|b, while the record itself is invalid and carries the message about
    // the command. An absent fail text shows as a dash, to tell it from an empty one.
    if (const auto &stored = r->NotInstalled) {
      lines << QStringLiteral("  stored %1 module=%2 valid=%3 fail=%4")
                   .arg(stored->templateKey, stored->module, stored->valid, stored->failText.value_or("-"));
      // These are the file's own texts, before conversion: dblVolume is stored as 1.50 and listed
      // again below as the double 1.5.
      for (const auto &f : stored->fields)
        lines << QStringLiteral("  stored %1 %2 \"%3\"").arg(f.name, f.type, plain(f.text));
    }
    // The template name is the part of the key before the first dot, so GLOBALVALUE.Max & Min
    // gives GLOBALVALUE. Without a dot indexOf gives -1 and left returns the whole key.
    const auto cmd = plugins.templates.Item(r->Key.left(r->Key.indexOf(u'.')));
    // Null when the template is not known. No field then counts as a default and each one is
    // listed, as WIDGET's five are.
    const FakeForm *form = cmd ? &plugins.form(cmd->Key()) : nullptr;
    int asMade = 0;
    for (int i = 1; i <= r->Count(); ++i) {
      const auto f = r->Item(i);
      // A field is untouched only if key, value, type and caption all agree with the default at
      // the same position; Item counts from 1, Defaults from 0. The type needs its own test
      // because variants of different number types can compare equal, such as a short 5 and an int
      // 5. The caption is the key without its first three characters: txtName gives Name,
      // HIDDEN:CurrentValue gives DEN:CurrentValue.
      const bool made = form && i <= int(form->Defaults().size()) && form->Defaults()[size_t(i - 1)].first == f->Key &&
                        form->Defaults()[size_t(i - 1)].second == f->Value &&
                        form->Defaults()[size_t(i - 1)].second.typeId() == f->Value.typeId() &&
                        f->Caption == f->Key.mid(3);
      if (made) {
        ++asMade;
        continue;
      }
      lines << QStringLiteral("  %1 [%2] %3 \"%4\"%5")
                   .arg(f->Key, f->Caption, typeOf(f->Value), plain(sequencefile::ValueText(f->Value)),
                        f->PostXML ? QStringLiteral(" post") : QString());
    }
    // Listed and counted fields add up to the record's total: ASPIRATE.3 lists 6 and counts 5,
    // DISPENSE.4 lists 7 and counts 4, 11 each. With a count of zero the line is left out, as for
    // NOTE.7.
    if (asMade > 0)
      lines << QStringLiteral("  and %1 as the form made them").arg(asMade);
  }
  return lines;
}

TEST(ReadingTheSame, EveryRecordAndFieldOfAVariedFile) {
  testsupport::WriteFile(DataDir() + "/varied.obs", QByteArray(kVaried).replace("\n", "\r\n"));
  TestPlugins plugins;
  CmdFields doc;
  // The file has no SUBROUTINESECTION command, yet the table expects SUBROUTINESECTION.2: it is
  // one of the roots put in here, and the read must leave it in place.
  AddRoots(doc, plugins);
  SetTarget(doc, "varied.obs");
  ASSERT_TRUE(doc.ReadFile(&plugins.templates)) << doc.LastError().toStdString();

  const QStringList lines = describe(doc, plugins);
  // Runs to the end of the longer list, so that a line too many or too few is reported and not
  // passed over. One missing line shifts all that follow, so the first difference is the one to
  // look at.
  const qsizetype n = std::max<qsizetype>(lines.size(), std::size(kExpected));
  for (qsizetype i = 0; i < n; ++i)
    EXPECT_EQ(i < lines.size() ? lines[i] : QStringLiteral("<none>"),
              i < qsizetype(std::size(kExpected)) ? QString::fromUtf8(kExpected[i]) : QStringLiteral("<none>"))
        << "line " << i + 1;
  // The first holder of a key stays. The second REPEATLOOP.6 is dropped with its content: NOTE.10
  // is not moved under the first loop, and gets a warning of its own that names the command it
  // went with.
  EXPECT_EQ(
      doc.ReadWarnings(),
      QStringList(
          {R"(The command "Again" (REPEATLOOP.6) was left out: the file holds its key a second time.)",
           R"(The command "Lost" (NOTE.10) was left out: it is inside "Again" (REPEATLOOP.6), which was left out.)"}));
  // 20 comes from the index 20x: its leading digits count, although the key keeps the x. The other
  // numbers used as an index go no higher than 10.
  EXPECT_EQ(doc.CurrentKey(), 20);
  // The key stands between bars. GLOBALVALUEASSIGN.5 is not in the list, though its template name
  // begins the same way.
  EXPECT_EQ(doc.GlobalValueList, "|GLOBALVALUE.Max & Min|");
  EXPECT_EQ(doc.LastLoadedKey, "MAINSEQUENCE.1");
}

} // namespace
