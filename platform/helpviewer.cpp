#include "helpviewer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool HelpViewer::open() {
  if (HelpFile.isEmpty() || !QFileInfo(HelpFile).isFile()) {
    lastMessage_ = QStringLiteral("Help file %1 not found").arg(QFileInfo(HelpFile).fileName());
    return false;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(HelpFile))) {
    lastMessage_ = QStringLiteral("Help file %1 cannot be shown").arg(QFileInfo(HelpFile).fileName());
    return false;
  }
  lastMessage_.clear();
  return true;
}

bool HelpViewer::ShowContextHelp(int) { return open(); }
bool HelpViewer::ShowHelpPage(int) { return open(); }
