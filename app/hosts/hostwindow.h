#pragma once
// What the run, options and add-in windows share: they carry the editing
// frame of a plug-in form. The window takes the form's frame into picFrame,
// sizes itself around it with a row of buttons and a status bar, and holds
// that size; the plug-in reaches the window back through IHostWindow to
// report unsaved changes, write status text and guard long operations
// against a close. Every window gives the frame back to its form when it is
// released, since the form outlives it and the next host wires it again.

#include "hostinterfaces.h"
#include "hostlayout.h"
#include "hostrunstate.h"
#include "hostshell.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>

class ICmds;
class QLabel;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTreeView;

class HostWindow : public QWidget, public IHostWindow, public IRunStateHost {
  Q_OBJECT
public:
  ~HostWindow() override;

  // The key under which the main window lists this window.
  int Tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  QWidget *picFrame() const { return picFrame_; }
  // The view picFrame shows in: the room the window has for the page, with
  // scroll bars where the page is larger.
  QScrollArea *PageView() const { return pageView_; }
  QWidget *picButtons() const { return picButtons_; }
  QStatusBar *sbStatusBar() const { return sbStatusBar_; }
  QTreeView *TreeView1() const { return treeView_; }
  // Element `index` of the button array; null when the window has no such button.
  QPushButton *cmdButton(int index) const;
  // The status panel at 1-based position `panel`.
  QLabel *Panel(int panel) const;
  // The embedded frame, while it is here.
  QWidget *EmbeddedFrame() const { return frame_; }
  // The size the window keeps (its client size once wired).
  QSize HeldSize() const { return heldSize_; }
  // The size the window takes for its page where the document area allows
  // it (with room for the page's scroll bars); the least size that keeps its
  // buttons, the page's buttons across (the page may scroll down, never
  // sideways past them) and the page's scroll bars in sight. The main window's
  // arrangements read these: they may give the window any size between the
  // two; the page scrolls inside, and the window keeps no more than it needs.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // IHostWindow: windows without the changed indicator keep nothing here.
  bool Changed() const override { return changed_; }
  void setChanged(bool changed) override;
  void setDisableClose(bool disable) override { disableClose_ = disable; }
  bool DisableClose() const { return disableClose_; }
  // IRunStateHost: the main window's editor is running its sequence.
  bool RunExecuting() const override;

protected:
  HostWindow(HostShell *shell, std::shared_ptr<ICmds> cmds, bool changedIndicator, QWidget *parent);

  HostShell &shell() { return shell_ ? *shell_ : bareShell_; }
  // The main program's shell, which outlives the window (null without one).
  HostShell *lastingShell() const { return shell_; }
  HostEditor *editor() { return shell().ActiveEditor(); }
  const std::shared_ptr<ICmds> &cmds() const { return cmds_; }

  // Adds the buttons of the given indexes (captions in the current language).
  void addButtons(std::initializer_list<int> indexes);
  // The button Enter presses wherever the focus is in the window (unless it
  // is on another button, which Enter presses then), and the one Escape
  // presses; without an Escape button Escape closes the window.
  void setKeyButtons(int enterButton, std::optional<int> escapeButton);
  // Adds a status panel; the first of a window with the changed indicator
  // is the narrow "CHANGED" panel.
  QLabel *addPanel(const QString &key, bool stretch);
  QLabel *panelByKey(const QString &key) const;
  // Writes a panel as the shell's panel setter does: no picture, the text
  // followed by one blank.
  static void SetPanel(QLabel *panel, const QString &text);
  // Shows or clears the "CHANGED" panel without touching the kept value.
  void showChangedPanel(bool changed);

  // Moves the form's frame into picFrame at its own size and shows it.
  void embedFrame(QWidget *frame);
  // Gives the frame back to the widget it came from.
  void giveFrameBack();
  // Tab goes through the page's fields before the window's buttons (the
  // frame comes into the window after them), also as the page adds
  // controls.
  void putButtonsLastInTabOrder();
  // The keyboard goes to the page's first field (the page itself when it
  // has none).
  void focusFirstField();
  // Gives every button, named field, frame and tab of the window an access
  // key of its own, leaving the main window's menus their letters (the
  // window stands in the main window, where Alt and a letter would reach
  // both); again whenever the page shows other controls (a tool's next
  // step).
  void giveAccessKeys();
  // Sizes the window around the frame (no larger than the document area
  // leaves room for: the page scrolls inside it then), centres it in the
  // main window's client area (the main program then moves a window of its
  // document area to the cascade place it opens at), places the button row
  // and holds the size.
  void fitWindow(hostlayout::Kind kind, bool showButtons = true, bool showStatusBar = true);

  // The close guard of the windows that keep unsaved changes: refused while
  // DisableClose is set; with changes, "Save changes ?" (Yes calls save,
  // Cancel refuses). A refused close gives the focus to TreeView1.
  enum class CloseAnswer { Busy, Cancelled, Close };
  CloseAnswer confirmClose(const QString &title, const std::function<void()> &save);
  // The main window's editor becomes the active window again.
  void returnToEditor();

  void changeEvent(QEvent *event) override;
  // An arrangement of the main window's windows gives the window a new fixed
  // size: the page view and the buttons are laid out inside it.
  void resizeEvent(QResizeEvent *event) override;
  // F1 does what the window's Help button does; Enter and Escape press the
  // buttons setKeyButtons named.
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

  bool changed_ = false;
  bool disableClose_ = false;

private:
  void holdSize();
  // What the window's layout is worked out from, as the page is now.
  hostlayout::Input layoutInput() const;
  // The layout of the window with at most `room` inside it.
  hostlayout::Result layoutIn(const QSize &room) const;
  // Places the page view, the buttons and the status bar as `out` has them.
  void applyLayout(const hostlayout::Result &out);
  // Sizes the window around picFrame as fitWindow asked, at `topLeft` of
  // its area or centred there.
  void placeWindow(std::optional<QPoint> topLeft);
  // The embedded page asks for more room than it has: picFrame and the
  // window grow (never shrink), where the window is.
  void growToPage();

  HostShell *shell_;
  HostShell bareShell_;
  std::shared_ptr<ICmds> cmds_;
  bool changedIndicator_;
  int tag_ = 0;
  QScrollArea *pageView_;
  QWidget *picFrame_;
  QWidget *picButtons_;
  QStatusBar *sbStatusBar_;
  QTreeView *treeView_;
  std::map<int, QPushButton *> buttons_;
  std::optional<int> enterButton_;
  std::optional<int> escapeButton_;
  std::vector<std::pair<QString, QLabel *>> panels_;
  QPointer<QWidget> frame_;
  QPointer<QWidget> frameHome_;
  QSize heldSize_;
  QSize wantedSize_;
  hostlayout::Input fit_;
  bool fitted_ = false;
  bool buttonsLast_ = false;
  bool keysGiven_ = false;
};
