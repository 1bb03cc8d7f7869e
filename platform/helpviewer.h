#pragma once
// Shows the program's help: the compressed help file (orbelle.qch) in the
// program's help window, at the topic of a help context number. When the
// file is missing or holds no such topic, the caller is told so it can say
// it in the status bar.

#include "platform_export.h"

#include <QString>

class ORBELLE_PLATFORM_EXPORT HelpViewer {
public:
  // The help file; empty for the program's own (installlayout::HelpFile()).
  QString HelpFile;

  // Page numbers of ShowHelpPage besides a context number.
  static constexpr int Contents = 0;
  static constexpr int Search = -2;

  // Opens the help window at the topic of the context (0: the contents).
  // Returns false when the help file is missing or has no topic for it;
  // LastMessage then holds the text to show.
  bool ShowContextHelp(int contextId);
  // The topic of a plug-in (an add-in tool, a command): the page of its
  // module when the help file has one, else the context's.
  bool ShowModuleHelp(int contextId, const QString &module);
  // As ShowContextHelp; Search (-2) opens the full-text search.
  bool ShowHelpPage(int page);
  QString LastMessage() const { return lastMessage_; }

  // The help file used when HelpFile is empty.
  static QString ProgramHelpFile();
  // Closes the help window (the program's end, tests).
  static void CloseHelpWindow();

private:
  QString lastMessage_;
};
