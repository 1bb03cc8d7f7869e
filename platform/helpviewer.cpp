/*
 * Turns a context number, module name or search request into a page of the single shared help
 * window, which HelpWindow reuses or rebuilds per file, keeping the failure text in lastMessage_.
 */
#include "helpviewer.h"

#include "helpwindow.h"
#include "installlayout.h"

#include <QFileInfo>

QString HelpViewer::ProgramHelpFile() { return installlayout::HelpFile(); }

void HelpViewer::CloseHelpWindow() { HelpWindow::CloseCurrent(); }

bool HelpViewer::ShowContextHelp(int contextId) { return ShowModuleHelp(contextId, QString()); }

bool HelpViewer::ShowModuleHelp(int contextId, const QString &module) {
  const QString file = HelpFile.isEmpty() ? ProgramHelpFile() : HelpFile;
  HelpWindow *window = HelpWindow::ForFile(file, &lastMessage_);
  if (!window)
    return false;
  const QUrl topic = window->TopicUrl(contextId, module);
  if (topic.isEmpty()) {
    // The contents at least, and the status bar says what is missing.
    window->ShowUrl(window->ContentsUrl());
    lastMessage_ = QStringLiteral("No help topic %1 in %2").arg(contextId).arg(QFileInfo(file).fileName());
    // False although the window is now open, so the caller still shows the message.
    return false;
  }
  window->ShowUrl(topic);
  // ForFile writes the text only on failure, so an earlier failure's message would otherwise
  // remain.
  lastMessage_.clear();
  return true;
}

bool HelpViewer::ShowHelpPage(int page) {
  // Contents (0) goes this way too: TopicUrl(0) yields the contents page.
  if (page != Search)
    return ShowContextHelp(page);
  const QString file = HelpFile.isEmpty() ? ProgramHelpFile() : HelpFile;
  HelpWindow *window = HelpWindow::ForFile(file, &lastMessage_);
  if (!window)
    return false;
  window->ShowSearch();
  lastMessage_.clear();
  return true;
}
