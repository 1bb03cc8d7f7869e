#pragma once
// The program's help window: the pages of a compressed help file with their
// contents, index and full-text search, back and forward. One window serves
// the whole program; every request for help brings it up at the topic.
//
// The help engine keeps its collection (which help files it knows, the
// search index) in a file that must be writable: it lives in the user's data
// folder and is made at the first use.

#include "platform_export.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>

class QHelpEngine;
class QLineEdit;
class QTabWidget;
class QTextBrowser;

class ORBELLE_PLATFORM_EXPORT HelpWindow : public QMainWindow {
  Q_OBJECT
public:
  // The window for a help file, made (and the file registered in the
  // collection) at the first call; nullptr with `error` set when the file is
  // missing or cannot be read.
  static HelpWindow *ForFile(const QString &helpFile, QString *error);
  // The window when one is open, else nullptr.
  static HelpWindow *Current();
  static void CloseCurrent();

  ~HelpWindow() override;

  // The page of a help context; empty when the file has no topic for it.
  // A plug-in's own page (found by its module's name) comes first: the add-in
  // tools' context numbers repeat the commands', and some commands have none.
  QUrl TopicUrl(int contextId, const QString &module = QString()) const;
  QUrl ContentsUrl() const;
  void ShowUrl(const QUrl &url);
  void ShowSearch();
  QUrl CurrentUrl() const;
  QString HelpFile() const { return helpFile_; }
  QHelpEngine *Engine() const { return engine_; }

private:
  HelpWindow(const QString &helpFile, const QString &collectionFile);
  bool setUp(QString *error);
  void buildWindow();
  void syncContents(const QUrl &url);

  QString helpFile_;
  QString collectionFile_;
  QString namespace_;
  QHelpEngine *engine_ = nullptr;
  QTabWidget *tabs_ = nullptr;
  QTextBrowser *browser_ = nullptr;
  QLineEdit *indexFilter_ = nullptr;
  bool indexed_ = false;
};
