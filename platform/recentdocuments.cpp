/*
 * Records a document in the desktop's recently-used list, an XBEL file that other programs write
 * too. Add parses the whole list or starts an empty one, finds or makes the bookmark of the path,
 * refreshes its stamps, MIME type and this program's entry, and writes the tree back through
 * AtomicSave. Bookmarks and entries of other programs stay in the tree and are written out again.
 * The result is false for an empty path or list name, a list that cannot be opened or parsed, or a
 * failed save.
 */
#include "recentdocuments.h"

#include "atomicsave.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace recentdocuments {

namespace {

const QString kBookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString kApplication = QStringLiteral("Orbelle");

// The command line that opens a listed file: the program that is running,
// by its real path, so an installed copy is named as well as a build. A path
// with blanks or other reserved characters is quoted as desktop entries
// quote their arguments.
QString ExecLine() {
  QString program = QCoreApplication::applicationFilePath();
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  if (std::any_of(program.cbegin(), program.cend(), [](QChar c) { return reserved.contains(c); })) {
    QString quoted;
    for (QChar c : program) {
      // Inside double quotes these four characters keep a special meaning, so each gets a
      // backslash; the other reserved ones need only the quotes.
      if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
        quoted += u'\\';
      quoted += c;
    }
    program = u'"' + quoted + u'"';
  }
  // The list keeps the line shell-quoted, as other writers of it do.
  QString line = program + QStringLiteral(" %f");
  // A single quote cannot stand inside a single-quoted shell string, so each one closes the
  // string, adds an escaped quote and opens it again: /opt/it's/Orbelle ends as
  // '"/opt/it'\''s/Orbelle" %f'.
  line.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
  return u'\'' + line + u'\'';
}

// The Z is literal text, so the time must be turned to UTC first. Milliseconds are padded to six
// digits: 12:30:05.042 becomes 12:30:05.042000Z.
QString Stamp(const QDateTime &when) { return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z")); }

QDomDocument EmptyList() {
  QDomDocument doc;
  doc.appendChild(
      doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
  QDomElement root = doc.createElement(QStringLiteral("xbel"));
  root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
  root.setAttribute(QStringLiteral("xmlns:bookmark"), kBookmarkNs);
  root.setAttribute(QStringLiteral("xmlns:mime"), kMimeNs);
  doc.appendChild(root);
  return doc;
}

// The first child element of `parent` with the qualified name, made when missing.
QDomElement Child(QDomDocument &doc, QDomElement parent, const QString &name) {
  // QDomElement is a handle on a shared node, so what is appended through the by-value parent
  // lands in the document itself.
  QDomElement child = parent.firstChildElement(name);
  if (child.isNull()) {
    child = doc.createElement(name);
    parent.appendChild(child);
  }
  return child;
}

// Where the list's elements name their namespaces ("bookmark:", "mime:"):
// other writers use the same prefixes, which the list declares on its root.
void DeclarePrefixes(QDomElement root) {
  if (!root.hasAttribute(QStringLiteral("xmlns:bookmark")))
    root.setAttribute(QStringLiteral("xmlns:bookmark"), kBookmarkNs);
  if (!root.hasAttribute(QStringLiteral("xmlns:mime")))
    root.setAttribute(QStringLiteral("xmlns:mime"), kMimeNs);
}

} // namespace

QString SequenceMimeType() { return QStringLiteral("application/x-orbelle-sequence"); }

QString DefaultFile() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  // The base directory specification has relative paths in this variable ignored, so they fall
  // back to the home folder like an unset one.
  if (data.isEmpty() || QDir::isRelativePath(data))
    data = QDir::homePath() + QStringLiteral("/.local/share");
  return data + QStringLiteral("/recently-used.xbel");
}

bool Add(const QString &path, const QString &mimeType, const QString &xbelFile, const QDateTime &when) {
  if (path.isEmpty() || xbelFile.isEmpty())
    return false;
  QDomDocument doc;
  QFile existing(xbelFile);
  if (existing.exists()) {
    if (!existing.open(QIODevice::ReadOnly))
      return false;
    // A list that is not one (damaged, another format) is not overwritten.
    if (!doc.setContent(&existing) || doc.documentElement().tagName() != QLatin1String("xbel"))
      return false;
    existing.close();
  } else {
    doc = EmptyList();
  }
  QDomElement root = doc.documentElement();
  DeclarePrefixes(root);

  const QString href = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
  const QString stamp = Stamp(when);
  QDomElement bookmark;
  for (QDomElement b = root.firstChildElement(QStringLiteral("bookmark")); !b.isNull();
       b = b.nextSiblingElement(QStringLiteral("bookmark")))
    if (b.attribute(QStringLiteral("href")) == href) {
      bookmark = b;
      break;
    }
  if (bookmark.isNull()) {
    bookmark = doc.createElement(QStringLiteral("bookmark"));
    bookmark.setAttribute(QStringLiteral("href"), href);
    // Set only here: a document listed again keeps its first "added" stamp, while the two stamps
    // below move each time.
    bookmark.setAttribute(QStringLiteral("added"), stamp);
    root.appendChild(bookmark);
  }
  bookmark.setAttribute(QStringLiteral("modified"), stamp);
  bookmark.setAttribute(QStringLiteral("visited"), stamp);

  QDomElement info = Child(doc, bookmark, QStringLiteral("info"));
  // An info element may hold metadata of several owners; only the block with the freedesktop owner
  // is changed.
  QDomElement metadata;
  for (QDomElement m = info.firstChildElement(QStringLiteral("metadata")); !m.isNull();
       m = m.nextSiblingElement(QStringLiteral("metadata")))
    if (m.attribute(QStringLiteral("owner")) == QLatin1String("http://freedesktop.org")) {
      metadata = m;
      break;
    }
  if (metadata.isNull()) {
    metadata = doc.createElement(QStringLiteral("metadata"));
    metadata.setAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    info.appendChild(metadata);
  }
  // setContent parses without namespace processing here, so prefixed names are found as plain
  // text, prefix included.
  Child(doc, metadata, QStringLiteral("mime:mime-type")).setAttribute(QStringLiteral("type"), mimeType);
  QDomElement applications = Child(doc, metadata, QStringLiteral("bookmark:applications"));
  QDomElement application;
  for (QDomElement a = applications.firstChildElement(QStringLiteral("bookmark:application")); !a.isNull();
       a = a.nextSiblingElement(QStringLiteral("bookmark:application")))
    if (a.attribute(QStringLiteral("name")) == kApplication) {
      application = a;
      break;
    }
  if (application.isNull()) {
    application = doc.createElement(QStringLiteral("bookmark:application"));
    application.setAttribute(QStringLiteral("name"), kApplication);
    application.setAttribute(QStringLiteral("count"), 0);
    applications.appendChild(application);
  }
  application.setAttribute(QStringLiteral("exec"), ExecLine());
  application.setAttribute(QStringLiteral("modified"), stamp);
  // A new entry starts at 0 and so leaves with 1; a count that is missing or no number also reads
  // as 0.
  application.setAttribute(QStringLiteral("count"), application.attribute(QStringLiteral("count")).toInt() + 1);

  // On a fresh account the folder of the list may not exist yet.
  QDir().mkpath(QFileInfo(xbelFile).absolutePath());
  return AtomicSave::Save(xbelFile, doc.toByteArray(2));
}

} // namespace recentdocuments
