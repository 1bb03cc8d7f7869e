// The parse of a sequence file: our own tokenizer and Qt's stream reader give
// the same parsed document, element for element and character for
// character, or the tokenizer leaves the file to Qt's reader; it never takes
// a file that Qt's reader refuses.
#include "sequencexml.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using sequencefile::ParsedXml;

constexpr int kMaxDepth = 1024;

struct Outcome {
  bool fastTook = false;
  bool qtTook = false;
  QString qtError;
};

// Parses the bytes both ways; fails the test where they differ.
Outcome parseBothWays(const QByteArray &bytes, int maxDepth = kMaxDepth) {
  QByteArray data = bytes;
  QBuffer buffer(&data);
  EXPECT_TRUE(buffer.open(QIODevice::ReadOnly));
  Outcome outcome;
  const auto fast = ParsedXml::ParseFast(buffer, maxDepth);
  const auto qt = ParsedXml::ParseWithQt(buffer, maxDepth, outcome.qtError);
  outcome.fastTook = fast.has_value();
  outcome.qtTook = qt.has_value();
  // The commands counted while parsing are the commands the tree holds.
  for (const auto *tree : {&fast, &qt})
    if (*tree && (*tree)->Root() != ParsedXml::kNone) {
      const ParsedXml &xml = **tree;
      EXPECT_EQ(xml.Count(sequencefile::kCommand),
                xml.Count(sequencefile::kCommand, xml.Root()) + (xml.Name(xml.Root()) == sequencefile::kCommand));
    }
  if (fast) {
    EXPECT_TRUE(qt.has_value()) << "Qt's reader refuses what the tokenizer took: " << outcome.qtError.toStdString();
    if (qt) {
      EXPECT_TRUE(*fast == *qt) << "the two parses differ";
    }
  }
  // Parse itself gives the same as Qt's reader, its reason included.
  QString error;
  const auto parsed = ParsedXml::Parse(buffer, maxDepth, error);
  EXPECT_EQ(parsed.has_value(), qt.has_value());
  if (parsed && qt) {
    EXPECT_TRUE(*parsed == *qt);
  }
  if (!qt) {
    EXPECT_EQ(error, outcome.qtError);
  }
  return outcome;
}

QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(XmlParse, EveryStoredSequenceFileParsesAlikeBothWays) {
  int files = 0;
  for (const char *folder : {ORBELLE_SOURCE_DIR "/fuzz/corpus/xml", ORBELLE_FIXTURES_DIR}) {
    QDirIterator it(QString::fromUtf8(folder), {QStringLiteral("*.obs"), QStringLiteral("*.xml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      SCOPED_TRACE(path.toStdString());
      const Outcome outcome = parseBothWays(readFile(path));
      // What the program writes is read by the tokenizer itself.
      if (outcome.qtTook) {
        EXPECT_TRUE(outcome.fastTook);
      }
      ++files;
    }
  }
  EXPECT_GT(files, 10);
}

// Every cut of a written file: a damaged file is left to Qt's reader.
TEST(XmlParse, CutFilesAreLeftToQtsReader) {
  const QByteArray golden = readFile(QStringLiteral(ORBELLE_FIXTURES_DIR "/files/golden.obs"));
  ASSERT_FALSE(golden.isEmpty());
  for (qsizetype cut = 0; cut < golden.size() - 20; cut += 37) {
    SCOPED_TRACE(cut);
    const Outcome outcome = parseBothWays(golden.left(cut));
    EXPECT_FALSE(outcome.fastTook);
    EXPECT_FALSE(outcome.qtTook);
  }
}

// A file handed over a few bytes at a time, and one whose size said at the
// start is not what it holds (it grew or shrank while read).
class PieceByPiece final : public QBuffer {
public:
  PieceByPiece(QByteArray *data, qint64 piece, qint64 saidSize) : QBuffer(data), piece_(piece), saidSize_(saidSize) {}
  qint64 size() const override { return saidSize_ < 0 ? QBuffer::size() : saidSize_; }
  int reads = 0;

protected:
  qint64 readData(char *data, qint64 maxSize) override {
    ++reads;
    return QBuffer::readData(data, qMin(maxSize, piece_));
  }

private:
  qint64 piece_;
  qint64 saidSize_;
};

struct Case {
  const char *what;
  QByteArray xml;
  bool fastTakes; // whether the tokenizer reads it itself
};

const char kDtd[] = "<!DOCTYPE a [\r\n  <!ELEMENT a (b, c*, (d | e)+)?>\r\n  <!ELEMENT b (#PCDATA)>\r\n"
                    "  <!ELEMENT c (#PCDATA | d)*>\r\n  <!ELEMENT d EMPTY>\r\n  <!ELEMENT e ANY>\r\n"
                    "  <!-- a comment -->\r\n  <?p x?>\r\n  <!ATTLIST a\r\n    x CDATA #REQUIRED\r\n"
                    "    y CDATA #IMPLIED>\r\n]>\r\n";

QByteArray withDtd(const char *body) { return QByteArray(kDtd) + body; }

const Case kCases[] = {
    // Line ends, as text and in attributes.
    {"line ends in text", "<a>x\r\ny\rz\r\n\n</a>", true},
    {"line ends in attributes", "<a b=\"1\r\n2\r3\t4\n5\" c='x\"y'/>", true},
    {"a CR before a tag", "<a>x\r<b/>\r</a>", true},
    // References, the five entities and the marker character.
    {"references to control characters", "<a b='&#x0D;&#1;&#x9;'>&#x09;&#13;&#0;&#x0D;&#x80;&#x10FFFF;</a>", true},
    {"the five entities", "<a q='&quot;&apos;&lt;&gt;&amp;'>&quot;&apos;&lt;&gt;&amp;</a>", true},
    {"the marker character", "<a b='\xEF\xB7\x90'>\xEF\xB7\x90<![CDATA[\xEF\xB7\x90]]><!-- \xEF\xB7\x90 --></a>", true},
    {"references in CDATA and comments", "<a><![CDATA[&#x41;]]><!-- &#x42; -->&#x43;</a>", true},
    {"a reference out of range", "<a>&#x110000;</a>", false},
    {"a reference without digits", "<a>&#x;</a>", false},
    {"an entity of the document type", "<!DOCTYPE a [<!ENTITY e \"v\">]><a>&e;</a>", false},
    {"an undeclared entity", "<a>&nbsp;</a>", false},
    {"an ampersand alone", "<a>a & b</a>", false},
    // CDATA, comments and processing instructions.
    {"CDATA with brackets", "<a><![CDATA[x]]y]]]&amp;<b>\r\n]]></a>", true},
    {"empty and blank CDATA", "<a> <![CDATA[]]> <![CDATA[  ]]> </a>", true},
    {"comments and instructions between elements",
     "<?xml version=\"1.0\"?>\r\n<!-- c -->\r\n<?p x?>\r\n<a>\r\n  <!-- c -->\r\n  <b/> <?p?> \r\n</a>\r\n<!-- end "
     "-->\r\n",
     true},
    {"blanks around a comment", "<a>x <!-- c --> <b/> <!-- c --> </a>", true},
    {"a comment with two dashes", "<a><!-- a -- b --></a>", false},
    {"an instruction with a reference", "<a><?p &#x41;?></a>", false},
    {"an instruction opening a comment", "<a><?p <!-- ?>&#x41;</a>", false},
    {"a declaration out of place", "<a><?xml version='1.0'?></a>", false},
    {"]]> in text", "<a>x]]>y</a>", false},
    // White space and elements.
    {"white space around elements", "<a>  <b>  </b>  x  <c/>\t\n</a>", true},
    {"blanks inside tags", "<a\tb = '1'\r\n  c=\"2\" ></a\r\n>", true},
    {"names with dots and dashes", "<a.b-c_d e.f-g='1'/>", true},
    {"> and ]]> in an attribute", "<a b='x>y]]>z'/>", true},
    // Equal values are held once, however they are spelled.
    {"values equal once decoded",
     "<a><b x='&gt;123456789' y='>123456789'/><b x='abcdefgh1' y='abcdefgh2' z='abcdefgh1'/>"
     "<b x='\xC4\x80"
     "abcdefgh' y='\xC4\x81"
     "abcdefgh' z='\xC4\x80"
     "abcdefgh'/><b x='abcdefgh\xC4\x80' y='abcdefgh'/>"
     "<b x='\xC3\xA9t\xC3\xA9' y='&#xE9;t&#xE9;'/><b x='a\tb' y='a b' z='a\r\nb'/></a>",
     true},
    {"< in an attribute", "<a b='<'/>", false},
    {"a repeated attribute", "<a b='1' b='2'/>", false},
    {"a namespace", "<a xmlns:p='u'><p:b/></a>", false},
    {"a default namespace", "<a xmlns='u'/>", false},
    {"a mismatched end tag", "<a><b></c></a>", false},
    {"an end tag a byte longer", "<a><b></bc></a>", false},
    {"an end tag a byte shorter", "<a><bc></b></a>", false},
    {"long names and a blank before '>'", "<abcdefghijk><abcdefgh></abcdefgh ><l/></abcdefghijk\t>", true},
    {"text after the document element", "<a/>x", false},
    {"a second document element", "<a/><b/>", false},
    {"a control character", "<a>\x01</a>", false},
    {"a noncharacter", "<a>\xEF\xBF\xBE</a>", false},
    {"a command naming nothing", "<sequencefile><command><caption/></command></sequencefile>", false},
    // The declaration, the byte-order mark, encodings and code-page bytes.
    {"a byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>", true},
    {"a full declaration", "<?xml  version = '1.0' encoding = 'utf-8' standalone = 'no' ?><a/>", true},
    {"UTF-8 text", "<a b='\xC3\xA9'>\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E</a>", true},
    {"code-page bytes", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a b='\xE9'>\xE9\x80\x81\x9D</a>", true},
    {"code-page bytes without a declaration", "<a>\xE9</a>", true},
    {"another declared encoding", "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xC3\xA9</a>", false},
    {"another version", "<?xml version='1.1'?><a/>", false},
    {"a declaration after white space", " <?xml version='1.0'?><a/>", false},
    // The document type.
    {"a document type", withDtd("<a x='1'><b>t</b><c><d/></c><e/></a>"), true},
    {"a document type without a subset", "<!DOCTYPE a>\r\n<a/>", true},
    {"an attribute default", "<!DOCTYPE a [<!ATTLIST a b CDATA \"d\">]><a/>", false},
    {"a token attribute", "<!DOCTYPE a [<!ATTLIST a b NMTOKEN #IMPLIED>]><a b=' x '/>", false},
    {"an external document type", "<!DOCTYPE a SYSTEM \"a.dtd\"><a/>", false},
    {"a content model mixing separators", "<!DOCTYPE a [<!ELEMENT a (b,c|d)>]><a/>", false},
    {"a document type after the element", "<a/><!DOCTYPE a>", false},
    {"nothing", "", false},
    {"white space only", " \r\n", false},
    // An element of one text, taken with its end tag at once where the text
    // is plain.
    {"leaf texts plain and not",
     "<a><v>x</v><v></v><v> </v><v>x&amp;y</v><v>&#x41;</v><v>x<![CDATA[<y>]]></v><v>x<!--c-->y</v>"
     "<v>x\r\ny\r</v><v>\xC3\xA9</v><v>x]y</v><v>]]</v><v>x<w/>y</v><v b='1'>x</v><v>x</v ><v>x</v\r\n>"
     "<value>x</value><abcdefghi>x</abcdefghi><abcdefgh>x</abcdefgh></a>",
     true},
    {"a leaf whose end tag is longer", "<a><v>x</vw></a>", false},
    {"a leaf whose end tag is shorter", "<a><vw>x</v></a>", false},
    {"a leaf whose end tag is another", "<a><v>x</w></a>", false},
    {"a leaf whose end tag is cut", "<a><v>x</v", false},
    {"]]> in a leaf", "<a><v>x]]>y</v></a>", false},
    // Tags that come again, byte for byte, read as they did the first time.
    {"tags again",
     "<a><b c='1' d=\"x\"/><b c='1' d=\"x\"/><b c='1' d=\"x\">t</b><b c='1' d=\"x\">t</b><b/><b/>"
     "<b c='>'/><b c='>'/><b c=''/><e f='g'/><b c=''/><b c='&amp;'/><b c='&amp;'/>"
     "<b c='abcdefghijklmnopqrstuvwxyz0123456789'/><e f='h'/><b c='abcdefghijklmnopqrstuvwxyz0123456789'/>"
     "<b c='1' d='2' e='3' f='4' g='5'/><b c='1' d='2' e='3' f='4' g='5'/>"
     "<bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb cccccccccccccccccccccc='1'/>"
     "<bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb cccccccccccccccccccccc='1'/></a>",
     true},
    {"a tag again after a second document element", "<a x='1'></a><a x='1'></a>", false},
    {"a repeated attribute again", "<a><b c='1'/><b c='1' c='1'/></a>", false},
    {"a command naming nothing again, outside a command",
     "<s><command template='T' index='1'><command module='m'/></command><command module='m'/></s>", false},
};

TEST(XmlParse, TrickyDocumentsParseAlikeOrAreLeftToQtsReader) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = parseBothWays(c.xml);
    EXPECT_EQ(outcome.fastTook, c.fastTakes) << outcome.qtError.toStdString();
  }
}

// The same, with room enough behind each tag for every way of taking it at
// once, and read in pieces of every size up to some past the longest
// stretch taken at once, so that each piece ends inside every token.
TEST(XmlParse, TrickyDocumentsParseAlikeInPiecesOfEverySize) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    QByteArray xml = c.xml + QByteArray(80, ' ');
    const Outcome outcome = parseBothWays(xml);
    EXPECT_EQ(outcome.fastTook, c.fastTakes) << outcome.qtError.toStdString();
    if (!outcome.fastTook)
      continue;
    QBuffer whole(&xml);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QString error;
    const auto expected = ParsedXml::ParseWithQt(whole, kMaxDepth, error);
    ASSERT_TRUE(expected);
    const bool utf8 = QString::fromUtf8(xml).toUtf8() == xml;
    for (qint64 piece = 1; piece <= 100; ++piece) {
      SCOPED_TRACE(piece);
      PieceByPiece pieces(&xml, piece, -1);
      ASSERT_TRUE(pieces.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
      // The code page is told from the first piece read: a file in it may
      // be left to Qt's reader when that piece holds none of its bytes.
      const auto fast = ParsedXml::ParseFast(pieces, kMaxDepth);
      if (utf8) {
        ASSERT_TRUE(fast);
      }
      if (fast) {
        EXPECT_TRUE(*fast == *expected);
      }
    }
  }
}

// Tags alike but for one byte, anywhere in them, each met twice: none is
// taken for another. So many that some are kept in the same place.
TEST(XmlParse, TagsAlikeButForOneByteAreToldApart) {
  const QByteArray tag = "<abcdefghi jklmnopq='rstuvwxyz0123456789ABCDEFGHIJ'/>";
  QByteArrayList tags;
  for (qsizetype at = 1; at < tag.size() - 2; ++at)
    if (QChar::isLetterOrNumber(tag.at(at)))
      for (const char c : QByteArray("0123456789KLMNOPQRSTUVWXYZklmnopqrstuvwxyz")) {
        if (QChar::isDigit(c) && (tag.at(at - 1) == '<' || tag.at(at - 1) == ' '))
          continue; // no name begins with one
        QByteArray other = tag;
        other[at] = c;
        tags << other;
      }
  const QByteArray all = tags.join("\r\n");
  const Outcome outcome = parseBothWays("<a>" + all + all + "</a>" + QByteArray(80, ' '));
  EXPECT_TRUE(outcome.fastTook) << outcome.qtError.toStdString();
}

TEST(XmlParse, TooDeepNestingIsLeftToQtsReader) {
  // The second time the same tag is met too.
  for (const char *xml :
       {"<a><b><c><d/></c></b></a>", "<a><b/><b><b><b/></b></b></a>                                  "
                                     "                                                            "}) {
    SCOPED_TRACE(xml);
    const Outcome outcome = parseBothWays(xml, 3);
    EXPECT_FALSE(outcome.fastTook);
    EXPECT_EQ(outcome.qtError, "elements are nested too deeply");
  }
}

// Texts and attributes far longer than a piece of the file read at once,
// with line ends and references where pieces meet.
TEST(XmlParse, LongTextsParseAlike) {
  QByteArray text;
  for (int i = 0; text.size() < 1200 * 1024; ++i)
    text += i % 7 == 0 ? QByteArray("&#x0D;\r\n") : i % 11 == 0 ? QByteArray("\xC3\xA9 &amp;\r") : QByteArray("abc ");
  const QByteArray documents[] = {
      "<a>" + text + "</a>",
      "<a b='" + text + "'/>",
      "<a><![CDATA[" + text + "]]></a>",
      "<a>" + QByteArray(70000, ' ') + "<b/>" + QByteArray(70000, ' ') + "x" + QByteArray(70000, ' ') + "</a>",
  };
  for (const QByteArray &document : documents) {
    const Outcome outcome = parseBothWays(document);
    EXPECT_TRUE(outcome.fastTook);
  }
}

TEST(XmlParse, AFileReadInPiecesOrOfAnotherSizeThanSaidParsesAlike) {
  // Several times what is read at once, with line ends, references and
  // values that repeat.
  QByteArray xml = "<?xml version=\"1.0\"?>\r\n<sequencefile>\r\n  <sequence>\r\n";
  for (int i = 0; xml.size() < 700 * 1024; ++i)
    xml += "    <command template=\"NOTE\" index=\"" + QByteArray::number(i) + "\">\r\n      <caption>Note " +
           QByteArray::number(i) +
           " &amp; &#x0D;\xC3\xA9</caption>\r\n      <field name=\"txtNote\" type=\"string\">\r\n" + "        <value>" +
           QByteArray(i % 50, 'x') + "</value>\r\n      </field>\r\n    </command>\r\n";
  xml += "  </sequence>\r\n</sequencefile>\r\n";
  QBuffer whole(&xml);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  QString error;
  const auto expected = ParsedXml::ParseWithQt(whole, kMaxDepth, error);
  ASSERT_TRUE(expected) << error.toStdString();

  const struct {
    qint64 piece;
    qint64 saidSize; // -1 the true size
  } cases[] = {
      {xml.size(), -1}, {4093, -1}, {7, -1}, {xml.size(), 0}, {65536, xml.size() / 3}, {xml.size(), 4 * xml.size()}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.piece);
    SCOPED_TRACE(c.saidSize);
    PieceByPiece file(&xml, c.piece, c.saidSize);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    const auto fast = ParsedXml::ParseFast(file, kMaxDepth);
    ASSERT_TRUE(fast);
    EXPECT_TRUE(*fast == *expected);
    EXPECT_GE(file.reads, xml.size() / c.piece);
  }
}

// A reader that releases each command once read, as the sequence reader
// does, still finds everything after it as a parse kept whole has it: the
// parent, the next siblings, their attributes and texts.
class ReleasingWalk {
public:
  ReleasingWalk(const ParsedXml &whole, ParsedXml &released, ParsedXml::Node probe = ParsedXml::kNone,
                std::function<void()> atProbe = {})
      : whole_(whole), released_(released), probe_(probe), atProbe_(std::move(atProbe)) {}

  void visit(ParsedXml::Node node) {
    ++visited_;
    if (node == probe_ && atProbe_)
      atProbe_();
    ASSERT_EQ(released_.Name(node), whole_.Name(node)) << "element " << node;
    for (const qint32 name :
         {qint32(sequencefile::kTemplate), qint32(sequencefile::kIndex), qint32(sequencefile::kName)})
      ASSERT_EQ(released_.Attribute(node, name), whole_.Attribute(node, name)) << "element " << node;
    if (released_.Name(node) != sequencefile::kCommand)
      ASSERT_EQ(released_.Text(node), whole_.Text(node)) << "element " << node;
    for (ParsedXml::Node child = released_.FirstChild(node), next = ParsedXml::kNone; child != ParsedXml::kNone;
         child = next) {
      next = released_.NextSibling(child, node);
      ASSERT_EQ(next, whole_.NextSibling(child, node));
      visit(child);
      if (released_.Name(child) == sequencefile::kCommand)
        released_.Release(child);
    }
  }
  int visited() const { return visited_; }

private:
  const ParsedXml &whole_;
  ParsedXml &released_;
  ParsedXml::Node probe_; // where atProbe_ is called, before its element is read
  std::function<void()> atProbe_;
  int visited_ = 0;
};

void Walk(QByteArray xml);

TEST(XmlParse, ReleasingCommandsOnceReadLeavesTheRestWhole) {
  // Large enough that whole pages of every part of the parse are given back,
  // with sections inside sections, so that released stretches meet and nest:
  // here and there, and in every command (each command's own start tag and
  // fields then lie between the commands inside it and those before it).
  for (const int sectionEvery : {7, 1}) {
    SCOPED_TRACE(sectionEvery);
    QByteArray xml = "<sequencefile><header><filecaption>kept</filecaption></header><sequence>"
                     "<command template='MAINSEQUENCE' index='1'><caption>Main</caption>";
    int index = 2;
    const auto command = [&](auto &&self, int depth) -> void {
      const QByteArray i = QByteArray::number(index++);
      xml += "<command template='T" + QByteArray::number(depth) + "' index='" + i + "'><caption>Command " + i +
             "</caption>";
      for (int f = 0; f < 4; ++f)
        xml += "<field name='f" + QByteArray::number(f) + "' type='string'><value>" + i + " &amp; " +
               QByteArray(40, char('a' + f)) + "</value></field>";
      if (depth < 2 && index % sectionEvery == 0)
        for (int k = 0; k < 3; ++k)
          self(self, depth + 1);
      xml += "</command>";
    };
    while (index < 6000)
      command(command, 0);
    xml += "</command><command template='LAST' index='0'><caption>after all</caption></command></sequence>"
           "<trailer name='end'>the last text</trailer></sequencefile>";
    Walk(xml);
  }
}

// The walk of ReleasingCommandsOnceReadLeavesTheRestWhole over one file.
void Walk(QByteArray xml) {
  // The parse is far smaller than what is given back by default: the walk
  // is made with memory given back from the first byte, and as by default.
  for (const bool fast : {true, false})
    for (const qint64 releasingFrom : {qint64(0), ParsedXml::kReleasingFrom}) {
      SCOPED_TRACE(fast ? "own tokenizer" : "Qt's reader");
      SCOPED_TRACE(releasingFrom);
      QBuffer buffer(&xml);
      ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
      QString error;
      const auto whole = ParsedXml::ParseWithQt(buffer, kMaxDepth, error);
      auto released = fast ? ParsedXml::ParseFast(buffer, kMaxDepth) : ParsedXml::ParseWithQt(buffer, kMaxDepth, error);
      ASSERT_TRUE(whole && released) << error.toStdString();
      released->SetReleasingFrom(releasingFrom);
      // Where the text of a command in the middle of the file is held.
      ParsedXml::Node middle = released->SubtreeEnd(released->Root()) / 2;
      while (released->Name(middle) != sequencefile::kValue)
        ++middle;
      const auto page = quintptr(sysconf(_SC_PAGESIZE));
      const quintptr middleText = (quintptr(released->TextView(middle).data()) + page - 1) / page * page;
      const auto resident = [&] {
        unsigned char pages = 0;
        EXPECT_EQ(mincore(reinterpret_cast<void *>(middleText), page, &pages), 0);
        return (pages & 1) != 0;
      };
      // The last command inside the main sequence: by the time it is read,
      // the middle of the file has gone back, not only once the main
      // sequence itself is released.
      const ParsedXml::Node main = whole->FirstDescendant(whole->Root(), sequencefile::kCommand);
      ParsedXml::Node last = ParsedXml::kNone;
      for (ParsedXml::Node child = whole->FirstChild(main); child != ParsedXml::kNone;
           child = whole->NextSibling(child, main))
        if (whole->Name(child) == sequencefile::kCommand)
          last = child;
      bool residentAtLast = true;
      ReleasingWalk walk(*whole, *released, last, [&] { residentAtLast = resident(); });
      walk.visit(released->Root());
      EXPECT_EQ(residentAtLast, releasingFrom != 0);
      EXPECT_GT(walk.visited(), 6000 * 6);
      // What no command holds is still there once every command is released.
      const ParsedXml::Node root = released->Root();
      EXPECT_EQ(released->Name(root), sequencefile::kSequenceFile);
      EXPECT_EQ(released->Text(released->FirstDescendant(root, sequencefile::kFilecaption)), "kept");
      // The texts of the commands in the middle of the file have gone back to
      // the system, where the parse is large enough to give memory back.
      EXPECT_EQ(resident(), releasingFrom != 0);
    }
}

} // namespace
