#pragma once
// The window that shows the command clipboard as a tree. The editors' cut
// and copy rebuild its tree; the main window shows it (Edit > View
// Clipboard) and enables Paste while the tree holds a node. Closing it by
// its close box only hides it, so its contents and its Window-menu entry
// stay; it is unloaded with the main window.

#include <QWidget>

class QTreeWidget;

class frmClipBoard final : public QWidget {
  Q_OBJECT
public:
  explicit frmClipBoard(QWidget *parent = nullptr);
  QTreeWidget *tvwList = nullptr;
};
