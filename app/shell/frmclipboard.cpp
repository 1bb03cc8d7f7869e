/*
 * Builds a window filled to its edges by a tree without a header, which starts empty and is public
 * for others to fill.
 */
#include "frmclipboard.h"

#include "twips.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

frmClipBoard::frmClipBoard(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmClipBoard"));
  setWindowTitle(QStringLiteral("Clipboard"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tvwList = new QTreeWidget(this);
  tvwList->setObjectName(QStringLiteral("tvwList"));
  tvwList->setHeaderHidden(true);
  layout->addWidget(tvwList);
  resize(TwipsToPixels(3500), TwipsToPixels(4500));
}
