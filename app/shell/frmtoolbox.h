#pragma once
// The command toolbox: one button per command type, in two columns under a
// title, docked on a side of the main window or floating. Clicking a button
// asks the editor the toolbox works for (its Parent) to add that command.
// The side it docks on and its floating position are kept in Orbelle.ini
// [General] ToolboxDocking, ToolboxLeft and ToolboxTop (twips) whenever the
// user moves it.

#include "toolboxbuttons.h"

#include <QDockWidget>
#include <QPointer>
#include <memory>

class CmdTemplates;
class IEditorWindow;
class QGridLayout;
class QScrollArea;
class QTimer;
class QToolButton;
class frmMain;

class frmToolBox final : public QDockWidget {
  Q_OBJECT
public:
  explicit frmToolBox(frmMain &main);

  // "" when floating, else "LEFT", "RIGHT", "TOP" or "BOTTOM".
  QString Docked;

  // The editor the toolbox works for; may be none. Setting an editor shows
  // "Current file '<caption>'" in the main window's status bar. The main
  // window sets it whenever an editor window becomes active (an editor may
  // set it too); setting none leaves the panel as it was.
  IEditorWindow *Parent() const;
  void SetParent(IEditorWindow *editor);

  // Rebuilds images and buttons.
  void BuildToolbar(const CmdTemplates *oCmdTemplates, int iSize, bool bShowCaptions);
  const std::vector<ToolboxButton> &Buttons() const { return buttons_; }
  QToolButton *Button(const QString &key) const;
  // The command images, used by the editor trees and the clipboard window.
  const QHash<QString, QPixmap> &imgToolbox() const { return images_; }
  int IconSize() const { return iconSize_; }

  // Places the toolbox as Docked says (a side name, or floating at
  // FloatPosition, in pixels). Does not write the settings.
  void ApplyDocking();
  QPoint FloatPosition;

  // Enables or disables the whole button bar (a run does so).
  void setButtonsEnabled(bool enabled);

  // The button F6 gives the focus to: the one that had it last, else the
  // first; nullptr when none can take it.
  QToolButton *FocusTarget() const;

private:
  void buttonClicked(const QString &key, const QString &toolTip);
  void saveDocking();
  void saveFloatPosition();
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  // The arrow keys move between the buttons as they stand in their rows.
  bool moveFocus(QToolButton *from, int key);

  frmMain &main_;
  QPointer<QWidget> parent_;
  QScrollArea *ssToolbox_ = nullptr;
  QWidget *tbrToolBox_ = nullptr;
  QGridLayout *grid_ = nullptr;
  std::vector<ToolboxButton> buttons_;
  QHash<QString, QToolButton *> buttonWidgets_;
  QPointer<QToolButton> lastFocused_;
  QHash<QString, QPixmap> images_;
  int iconSize_ = 16;
  bool placing_ = false;
  QTimer *moveTimer_ = nullptr;
};
