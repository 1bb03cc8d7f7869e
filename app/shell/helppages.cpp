/*
 * Turns a help context number into the path of an HTML page and opens that page through a
 * temporary viewer, leaving the caller's HelpFile unchanged.
 */
#include "helppages.h"

#include "helpviewer.h"

#include <QFileInfo>

namespace helppages {

QString PagePath(const QString &helpFile, int context) {
  if (helpFile.isEmpty())
    return {};
  const QFileInfo file(helpFile);
  // Only the last suffix goes: /p/a.b.chm leads to the folder /p/a.b.
  const QString folder = file.absolutePath() + QLatin1Char('/') + file.completeBaseName();
  QString page;
  if (context == 0)
    page = QStringLiteral("index.html");
  else if (context == -2)
    page = QStringLiteral("search.html");
  else
    page = QString::number(context) + QStringLiteral(".html");
  return folder + QLatin1Char('/') + page;
}

QString Show(HelpViewer &viewer, int context) {
  const QString page = PagePath(viewer.HelpFile, context);
  if (page.isEmpty() || !QFileInfo(page).isFile())
    return QStringLiteral("No help page %1 is installed").arg(page.isEmpty() ? QString::number(context) : page);
  // The viewer opens one file; it is handed the page and keeps its help file.
  HelpViewer pageViewer;
  pageViewer.HelpFile = page;
  // The message is read from the temporary viewer, which is gone after the return.
  return pageViewer.ShowHelpPage(context) ? QString() : pageViewer.LastMessage();
}

} // namespace helppages
