// The MIME type of sequence files as the desktop reads it back: the package
// file compiled by update-mime-database into a data folder of its own; the
// compiled magic holds the file's first bytes above the priority of plain
// XML, and Qt's MIME database (the freedesktop.org one) knows the type and
// gives it to the samples by name.

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>

#include <gtest/gtest.h>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

TEST(SequenceMimeType, KnownByNameAndByItsFirstBytes) {
  const QString share = testsupport::DataDir() + "/share";
  ASSERT_TRUE(QDir().mkpath(share + "/mime/packages"));
  ASSERT_TRUE(QFile::copy(ORBELLE_MIME_XML, share + "/mime/packages/orbelle-sequence.xml"));
  QProcess update;
  update.start(ORBELLE_UPDATE_MIME_DATABASE, {share + "/mime"});
  ASSERT_TRUE(update.waitForFinished(60000));
  ASSERT_EQ(update.exitCode(), 0) << update.readAllStandardError().toStdString();
  ASSERT_TRUE(QFile::exists(share + "/mime/application/x-orbelle-sequence.xml"));

  // Read before Qt's database is first used by this test process.
  qputenv("XDG_DATA_DIRS", (share + ":/usr/share").toUtf8());
  const QMimeDatabase db;
  const QMimeType type = db.mimeTypeForName("application/x-orbelle-sequence");
  ASSERT_TRUE(type.isValid());
  EXPECT_EQ(type.comment(), "Orbelle sequence");
  EXPECT_TRUE(type.inherits("application/xml"));
  EXPECT_EQ(type.globPatterns(), QStringList{"*.obs"});

  const QString sample = testsupport::CopyFixture("samples/platetransfer.obs");
  EXPECT_EQ(db.mimeTypeForFile(sample, QMimeDatabase::MatchExtension).name(), "application/x-orbelle-sequence");

  // The compiled magic: both first-bytes matches, each within the start of
  // every sample, at a priority above XML's (40).
  const QByteArray magic = testsupport::ReadFile(share + "/mime/magic");
  const QByteArray section("[60:application/x-orbelle-sequence]\n");
  ASSERT_TRUE(magic.contains(section)) << magic.toStdString();
  for (const char *sampleName : {"platetransfer.obs", "procedureloop.obs", "washmix.obs"}) {
    SCOPED_TRACE(sampleName);
    const QByteArray head = testsupport::ReadFile(testsupport::Fixture(QStringLiteral("samples/") + sampleName));
    const qsizetype comment = head.indexOf("<!-- Orbelle sequence file -->");
    EXPECT_TRUE(comment >= 0 && comment <= 64);
    const qsizetype doctype = head.indexOf("<!DOCTYPE sequencefile");
    EXPECT_TRUE(doctype >= 0 && doctype <= 256);
  }
  EXPECT_TRUE(magic.contains(QByteArray(">0=") + QByteArray("\0\x1e", 2) + "<!-- Orbelle sequence file -->+65"));
  EXPECT_TRUE(magic.contains(QByteArray(">0=") + QByteArray("\0\x16", 2) + "<!DOCTYPE sequencefile+257"));
}

} // namespace
