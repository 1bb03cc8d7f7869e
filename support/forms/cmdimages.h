#pragma once
// The pictures of a command: the toolbox and tree icons, and the small
// pictures of the tip-touch list.
//
// Every command has four pictures, known by the names of their resources:
//   "IMGCMDSMALL", "IMGCMDINVALIDSMALL"  16 by 16 pixels
//   "IMGCMDLARGE", "IMGCMDINVALIDLARGE"  32 by 32 pixels
// the command's picture when it is valid and when it is not. They are drawn
// in code from one 32-unit design per command, so the two sizes always
// match: a rounded tile in the colour of the command's group with a white
// symbol; the invalid look is the same picture with a red cross badge in the
// lower right corner.

#include "cmdplugins.h"

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QVariant>

class QPainterPath;

class CmdImages final {
public:
  explicit CmdImages(CmdPlugin plugin) : plugin_(plugin) {}

  CmdPlugin Plugin() const { return plugin_; }

  // Size 16 gives IMGCMDSMALL (valid) or IMGCMDINVALIDSMALL, size 32
  // IMGCMDLARGE or IMGCMDINVALIDLARGE, as a QPixmap in the variant; any
  // other size gives an empty variant.
  QVariant GetCmdImage(qint16 iSize, bool bValid) const;

  // The picture of a resource name, compared without regard to case (an
  // image control named imgCmdLarge shows IMGCMDLARGE); a null pixmap for a
  // name the command does not carry.
  QPixmap Resource(const QString &name) const;

private:
  QPixmap picture(int size, bool valid) const;

  CmdPlugin plugin_;
  mutable QHash<int, QPixmap> cache_;
};

// The same without keeping an object.
QVariant GetCmdImage(CmdPlugin plugin, qint16 iSize, bool bValid);

// A freshly drawn command picture (size in pixels, any size).
QPixmap DrawCmdPicture(CmdPlugin plugin, int size, bool valid);

// The 16-pixel picture of a tip-touch location key ("LEFT", "RIGHT", "TOP",
// "BOTTOM", "TOPLEFT", "TOPRIGHT", "BOTTOMLEFT", "BOTTOMRIGHT",
// "WELLBOTTOM"): a well seen from above with a dot where the tip touches.
// A null pixmap for another key.
QPixmap TipTouchPicture(const QString &key, int size = 16);
// The outline of a well seen from the side (walls and a rounded bottom) on a
// 16-unit square, as the well-bottom pictures draw it.
QPainterPath WellSidePath();
