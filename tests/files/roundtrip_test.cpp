// Whatever a document holds comes back from its file: random documents are
// saved, read and saved again; the two files are identical and the document
// read equals the one saved.
#include "fakeplugins.h"
#include "filetestutil.h"
#include "passwordcodec.h"
#include "sequencefile.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace filetest;
using testsupport::DataDir;

// Validation text as the driver gives it (already escaped), for a setting
// whose value holds characters XML reserves.
const QString kValidation =
    QStringLiteral("      <inifile inifilename=\"Pellion.ini\" section=\"Special\" key=\"Value\" paramindex=\"1\" "
                   "message=\"Saved %SAVEDVALUE%, now %CURRENTVALUE% ('x' &amp; y)\">\r\n"
                   "        <value>B &amp; &lt;C&gt;</value>\r\n"
                   "      </inifile>\r\n");

// Draws documents from one generator that each draw moves on, so one draw more or less changes all
// that comes after it for the same seed. fill builds the tree first and then sets texts, flags and
// values. The messages of the tests give the seed, which is enough to build a failing document
// again.
class RandomDocuments {
public:
  explicit RandomDocuments(quint32 seed) : rng_(seed) {}

  // Gives 0 to n - 1, so n must be above 0. Lists are drawn from by their size and must therefore
  // hold something: bodies starts with one key, and withAssignments is tested before use.
  int below(int n) { return int(rng_.bounded(n)); }
  bool chance(int percent) { return below(100) < percent; }

  // Up to 29 pieces: four in ten printable ASCII, four in ten from the first 256 code points, two
  // in ten from the list. The list has texts that a read could mistake, such as the six plain
  // characters &#x0D;, which must not come back as a line end. Neighbouring pieces can join too: a
  // CR and then an LF make one line end.
  QString text(bool allowBar = true) {
    static const QStringList specials = {"&",
                                         "<",
                                         ">",
                                         "%",
                                         "'",
                                         "\"",
                                         "\r\n",
                                         "\r",
                                         "\n",
                                         "\t",
                                         "&#x0D;",
                                         "&amp;",
                                         "]]>",
                                         "|",
                                         "%SAVEDVALUE%",
                                         " ",
                                         "  ",
                                         "\xe2\x82\xac",
                                         "\xce\xa9",
                                         "\xf0\x9f\x98\x80",
                                         "\xef\xb7\x90",
                                         "\xc2\x80",
                                         "\xef\xbf\xbe"};
    QString s;
    const int n = below(30);
    for (int i = 0; i < n; ++i) {
      const int pick = below(10);
      if (pick < 4)
        s += QChar(char16_t(32 + below(95)));
      else if (pick < 8)
        s += QChar(char16_t(below(256))); // every character from 0 to 255
      else
        s += QString::fromUtf8(specials.at(below(specials.size())).toUtf8());
    }
    // Done at the end because a bar can come from each of the three kinds of piece.
    if (!allowBar)
      s.remove(u'|');
    return s;
  }

  // The type matters as much as the value, since expectSameDocument compares type ids. fromValue
  // fixes the width of a number, which decides whether the file says integer or long.
  QVariant value() {
    switch (below(10)) {
    case 0: return text();
    case 1: return QVariant::fromValue<qint16>(qint16(rng_.generate()));
    case 2: return QVariant::fromValue<qint32>(qint32(rng_.generate()));
    case 3: return chance(50);
    case 4: {
      // Half the doubles are raw bits, which can reach infinities and the extremes of the range;
      // the rest are plain ones from 0 to 99.999. NaN is drawn again because it is not equal to
      // itself, and the comparison after the read would fail.
      double d;
      do {
        const quint64 bits = rng_.generate64();
        std::memcpy(&d, &bits, sizeof d);
      } while (std::isnan(d));
      return chance(50) ? d : double(below(100000)) / 1000.0;
    }
    case 5: {
      float f;
      do {
        const quint32 bits = rng_.generate();
        std::memcpy(&f, &bits, sizeof f);
      } while (std::isnan(f));
      return QVariant::fromValue<float>(f);
    }
    // Days stop at 28, which each month has, so that no date is invalid.
    case 6: return QDate(1 + below(9999), 1 + below(12), 1 + below(28));
    case 7:
      return QDateTime(QDate(1900 + below(200), 1 + below(12), 1 + below(28)),
                       QTime(below(24), below(60), below(60), chance(50) ? below(1000) : 0),
                       chance(50) ? Qt::UTC : Qt::LocalTime);
    case 8: return QTime(below(24), below(60), below(60), below(1000));
    // (A value never set is stored as "empty", which a file does not
    // restore: the field then takes its form's default.)
    default: return QString();
    }
  }

  // A sequence of some commands (or of `commands`) nested as the editor
  // allows.
  void fill(CmdFields &doc, const TestPlugins &plugins, int commands = -1) {
    AddRoots(doc, plugins, kValidation);
    // bodies holds the keys that general commands are put under, withAssignments those that can
    // take a GLOBALVALUEASSIGN. A loop goes into both, a subroutine only into the first, ASPIRATE
    // and DISPENSE only into the second.
    QStringList bodies = {"MAINSEQUENCE.1"};
    QStringList withAssignments;
    const int count = commands < 0 ? below(40) : commands;
    for (int i = 0; i < count; ++i) {
      // Kinds 5 to 7 end in the last branch, and so does kind 2 as long as nothing can hold an
      // assignment.
      const int kind = below(8);
      std::shared_ptr<Fields> r;
      if (kind == 0) {
        r = AddCommand(doc, plugins, "SUBROUTINE", "SUBROUTINESECTION.2");
        bodies << r->Key;
      } else if (kind == 1) {
        r = AddCommand(doc, plugins, "REPEATLOOP", bodies.at(below(bodies.size())));
        bodies << r->Key;
        withAssignments << r->Key;
      } else if (kind == 2 && !withAssignments.isEmpty()) {
        r = AddCommand(doc, plugins, "GLOBALVALUEASSIGN", withAssignments.at(below(withAssignments.size())));
      } else if (kind == 3) {
        // About one name in ten begins with QUERY, because the record with the key QUERY is left
        // out of a file and a global value with such a name must not be. The name can be empty or
        // hold markup, and becomes part of the key.
        const QString name = chance(10) ? QStringLiteral("QUERY") + text() : text();
        r = doc.Add(&plugins.form("GLOBALVALUE"), "MAINSEQUENCE.1", "GLOBALVALUE." + name);
        if (!doc.Item(r->Key) || doc.Item(r->Key) != r)
          continue; // a name already taken
      } else if (kind == 4) {
        r = AddCommand(doc, plugins, "NOTE", bodies.at(below(bodies.size())));
      } else {
        r = AddCommand(doc, plugins, chance(50) ? "ASPIRATE" : "DISPENSE", bodies.at(below(bodies.size())));
        withAssignments << r->Key;
      }
    }
    for (const auto &r : doc) {
      r->Text = text();
      r->Selected = chance(50);
      r->Valid = chance(50);
      // The file holds a fail text only for an invalid command; a bar in it
      // stands for a line end.
      r->FailText = r->Valid ? QString() : text(false);
      for (const auto &field : *r)
        if (!field->Key.contains("HIDDEN:") && !field->Key.contains("Current"))
          field->Value = value();
    }
    ::FileInfo &info = doc.FileInfo();
    info.Description = text();
    info.LastRunDuration = text();
    // A run date in another form is rewritten on saving and would not compare equal. It is
    // therefore empty, already in the file's form through FileRunDate, or a text whose start keeps
    // it from being a date.
    switch (below(3)) {
    case 0: info.LastRunDate = QString(); break;
    case 1: info.LastRunDate = sequencefile::FileRunDate(QDate(2000 + below(30), 1 + below(12), 1 + below(28))); break;
    default: info.LastRunDate = QStringLiteral("not run: ") + text(); break;
    }
    info.EditLock = qint16(below(2));
    info.RunLock = qint16(below(2));
    info.SequenceValid = chance(50);
  }

private:
  QRandomGenerator rng_;
};

std::string describe(const QVariant &v) {
  return (sequencefile::TypeName(v) + u':' + sequencefile::ValueText(v)).toStdString();
}

// A failed ASSERT leaves only this function and not the test, which is why the loop over the seeds
// asks HasFailure. With equal counts and each saved key found again, the read document has no
// record too many.
void expectSameDocument(const CmdFields &saved, CmdFields &read, quint32 seed) {
  ASSERT_EQ(read.Count(), saved.Count()) << "seed " << seed;
  for (const auto &r : saved) {
    const auto back = read.Item(r->Key);
    ASSERT_TRUE(back) << "seed " << seed << " " << r->Key.toStdString();
    EXPECT_EQ(back->Key, r->Key);
    EXPECT_EQ(back->ParentKey, r->ParentKey) << r->Key.toStdString();
    EXPECT_EQ(back->Text, r->Text) << r->Key.toStdString();
    EXPECT_EQ(back->Selected, r->Selected);
    EXPECT_EQ(back->Valid, r->Valid);
    EXPECT_EQ(back->FailText, r->FailText) << r->Key.toStdString();
    EXPECT_FALSE(back->Changed);
    for (const auto &field : *r) {
      if (field->Key.contains("HIDDEN:") || field->Key.contains("Current"))
        continue;
      const QVariant value = back->Value(field->Key);
      // Tested apart from the value because variants of different number types can be equal: a
      // short that came back as a long would pass the next check.
      EXPECT_EQ(value.typeId(), field->Value.typeId()) << "seed " << seed << " " << describe(field->Value);
      EXPECT_TRUE(value == field->Value) << "seed " << seed << " " << describe(field->Value) << " came back as "
                                         << describe(value);
    }
    // Children in the same order.
    QStringList savedChildren, readChildren;
    for (const auto &c : saved.Children(r->Key))
      savedChildren << c->Key;
    for (const auto &c : read.Children(r->Key))
      readChildren << c->Key;
    EXPECT_EQ(readChildren, savedChildren) << r->Key.toStdString();
  }
  const ::FileInfo &a = saved.FileInfo();
  const ::FileInfo &b = read.FileInfo();
  EXPECT_EQ(b.Description, a.Description);
  EXPECT_EQ(b.LastRunDate, a.LastRunDate);
  EXPECT_EQ(b.LastRunDuration, a.LastRunDuration);
  EXPECT_EQ(b.EditLock, a.EditLock);
  EXPECT_EQ(b.RunLock, a.RunLock);
  EXPECT_EQ(b.SequenceValid, a.SequenceValid) << b.SequenceFailText().toStdString();
}

TEST(SequenceFileRoundTrip, RandomDocumentsComeBackWhole) {
  // Written before the reads, which check the stored setting against it. kValidation asks for
  // paramindex 1 of the key Value; counted from 0, that item differs from the stored value only in
  // letter case and the blanks around it, and a valid sequence must still come back valid.
  testsupport::WriteFile(DataDir() + "/Pellion.ini", "[Special]\r\nValue=a, b & <c> ,d\r\n");
  for (quint32 seed = 1; seed <= 60; ++seed) {
    TestPlugins plugins;
    CmdFields doc;
    RandomDocuments(seed).fill(doc, plugins);
    SetTarget(doc, QStringLiteral("first.obs"));
    ASSERT_TRUE(doc.SaveFile(&plugins.templates)) << doc.LastError().toStdString();

    CmdFields read;
    SetTarget(read, QStringLiteral("first.obs"));
    ASSERT_TRUE(read.ReadFile(&plugins.templates)) << "seed " << seed << ": " << read.LastError().toStdString();
    expectSameDocument(doc, read, seed);

    // As the editor does after opening a file: the module's validation text
    // is the driver's again.
    read.FileInfo().ObjectModules()->Item("Pellion")->ValidationXML = kValidation;
    SetTarget(read, QStringLiteral("second.obs"));
    ASSERT_TRUE(read.SaveFile(&plugins.templates));
    const QByteArray first = testsupport::ReadFile(DataDir() + "/first.obs");
    QByteArray second = testsupport::ReadFile(DataDir() + "/second.obs");
    // The file holds its own name, so this one difference between the two is evened out before the
    // bytes are compared.
    second.replace("<filename>second.obs</filename>", "<filename>first.obs</filename>");
    ASSERT_EQ(first, second) << "seed " << seed;
    if (HasFailure())
      break;
  }
}

// Large enough that the reader gives the parse of the commands it has read
// back to the system as it goes.
TEST(SequenceFileRoundTrip, ALargeDocumentComesBackWhole) {
  testsupport::WriteFile(DataDir() + "/Pellion.ini", "[Special]\r\nValue=a, b & <c> ,d\r\n");
  const quint32 seed = 7;
  TestPlugins plugins;
  CmdFields doc;
  RandomDocuments(seed).fill(doc, plugins, 5000);
  SetTarget(doc, QStringLiteral("large.obs"));
  ASSERT_TRUE(doc.SaveFile(&plugins.templates)) << doc.LastError().toStdString();
  // Guards the test's own premise: more than 5 MiB, 5242880 bytes, from 5000 commands means over
  // 1000 bytes for each on average.
  EXPECT_GT(testsupport::ReadFile(DataDir() + "/large.obs").size(), 5 * 1024 * 1024);
  CmdFields read;
  SetTarget(read, QStringLiteral("large.obs"));
  ASSERT_TRUE(read.ReadFile(&plugins.templates)) << read.LastError().toStdString();
  expectSameDocument(doc, read, seed);
}

TEST(SequenceFileRoundTrip, DeepNestingComesBack) {
  TestPlugins plugins;
  CmdFields doc;
  AddRoots(doc, plugins);
  QString parent = QStringLiteral("MAINSEQUENCE.1");
  // Each loop becomes the parent of the next, so after 600 rounds parent is the key of the
  // innermost one. The count then finds a lost level, and the innermost record's parent shows that
  // the nesting held to the end.
  for (int i = 0; i < 600; ++i)
    parent = AddCommand(doc, plugins, "REPEATLOOP", parent)->Key;
  SetTarget(doc, QStringLiteral("deep.obs"));
  ASSERT_TRUE(doc.SaveFile(&plugins.templates));
  CmdFields read;
  SetTarget(read, QStringLiteral("deep.obs"));
  ASSERT_TRUE(read.ReadFile(&plugins.templates)) << read.LastError().toStdString();
  EXPECT_EQ(read.Count(), doc.Count());
  EXPECT_EQ(read.Item(parent)->ParentKey, doc.Item(parent)->ParentKey);
}

TEST(SequenceFileRoundTrip, ALockPasswordOpensTheFileItWasSavedWith) {
  TestPlugins plugins;
  CmdFields doc;
  AddRoots(doc, plugins);
  doc.FileInfo().Password.Set(QStringLiteral("SECRET"));
  doc.FileInfo().EditLock = 1;
  SetTarget(doc, QStringLiteral("locked.obs"));
  ASSERT_TRUE(doc.SaveFile(&plugins.templates));
  const QByteArray file = testsupport::ReadFile(DataDir() + "/locked.obs");
  EXPECT_FALSE(file.contains("SECRET"));

  CmdFields read;
  SetTarget(read, QStringLiteral("locked.obs"));
  ASSERT_TRUE(read.ReadFile(&plugins.templates));
  EXPECT_TRUE(read.FileInfo().Password.Verify(QStringLiteral("SECRET")));
  // Begins with the right password, so a comparison of the first characters alone would accept it.
  // The empty password has to fail too.
  EXPECT_FALSE(read.FileInfo().Password.Verify(QStringLiteral("SECRET2")));
  EXPECT_FALSE(read.FileInfo().Password.Verify(QString()));

  // Saved again unchanged, the file keeps the same stored password; saving
  // the first document again does not change its file either.
  SetTarget(read, QStringLiteral("again.obs"));
  ASSERT_TRUE(read.SaveFile(&plugins.templates));
  // Writes over locked.obs, whose first bytes are kept in file. The stored password must come out
  // the same each time for both comparisons to hold.
  ASSERT_TRUE(doc.SaveFile(&plugins.templates));
  QByteArray again = testsupport::ReadFile(DataDir() + "/again.obs");
  again.replace("again.obs", "locked.obs");
  EXPECT_EQ(again, file);
  EXPECT_EQ(testsupport::ReadFile(DataDir() + "/locked.obs"), file);
}

} // namespace
