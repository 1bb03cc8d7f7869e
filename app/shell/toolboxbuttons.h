#pragma once
// What the command toolbox shows for a set of command templates: one button
// per command that is not a root, the intrinsic commands first; a filler
// completes an odd row of two before the separator that starts the
// instrument commands, and another completes the last row.

#include <QHash>
#include <QPixmap>
#include <QString>
#include <vector>

class CmdTemplates;

struct ToolboxButton {
  enum Kind { Command, Filler, Separator } kind = Command;
  QString key;     // the template key; empty for fillers and the separator
  QString toolTip; // the command's title followed by one blank
  QString caption; // the title's first word, only when captions are shown
  QString title;   // the command's title (the pop-up menu's item text)
  bool enabled = true;
};

// The buttons, in order. Templates without a form count with an empty title.
std::vector<ToolboxButton> BuildToolboxButtons(const CmdTemplates *templates, bool showCaptions);

// The command images: for every template (roots included) its image under
// its key and the invalid image under the key followed by "INVALID", and
// the drag pictures "DRAG" and "NODRAG".
QHash<QString, QPixmap> BuildToolboxImages(const CmdTemplates *templates, int size);
