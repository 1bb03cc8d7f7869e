#pragma once
// Shows the program's help files. The help files of the original are not
// shipped; a file that exists is opened with the desktop's viewer, and when
// it does not the caller is told so it can say it in the status bar.

#include "platform_export.h"

#include <QString>

class ORBELLE_PLATFORM_EXPORT HelpViewer {
public:
  QString HelpFile;
  // Returns false when the help file is missing or cannot be shown;
  // LastMessage then holds the text to show.
  bool ShowContextHelp(int contextId);
  bool ShowHelpPage(int page);
  QString LastMessage() const { return lastMessage_; }

private:
  bool open();
  QString lastMessage_;
};
