#include "focusreturn.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace focusreturn {

namespace {

// A window that never takes the keyboard (a progress window shown while a
// file is read): it took nothing, so its close gives nothing back. A page
// that reads another file as its editor comes forward would otherwise hand
// the keyboard back to the editor left behind, which comes forward, reads
// its own page's file, and so on without end.
bool TakesKeyboard(const QWidget *window) {
  return !window->testAttribute(Qt::WA_ShowWithoutActivating) &&
         !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

// A window that opens and closes on its own: a top-level window (dialogs,
// the help window, a floating toolbox) or a window of the main window's
// document area. Menus, tool tips and the splash come and go without
// taking the keyboard from anything.
bool IsOwnWindow(const QWidget *widget) {
  if (qobject_cast<const QMdiSubWindow *>(widget))
    return true;
  if (!widget->isWindow())
    return false;
  switch (widget->windowType()) {
  case Qt::Popup:
  case Qt::ToolTip:
  case Qt::SplashScreen:
  case Qt::Desktop: return false;
  default: return true;
  }
}

// The window a control belongs to, as a user sees windows: its window in the
// document area when it stands in one, else its top-level window.
QWidget *HoldingWindow(QWidget *widget) {
  for (QWidget *w = widget; w; w = w->parentWidget())
    if (qobject_cast<QMdiSubWindow *>(w) || w->isWindow())
      return w;
  return nullptr;
}

bool Inside(const QWidget *area, const QWidget *widget) {
  return area && widget && (area == widget || area->isAncestorOf(widget));
}

// The program's main window, the window in front when no other is.
QWidget *MainWindow() {
  for (QWidget *top : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow *>(top) && top->isVisible() && top->findChild<QMdiArea *>())
      return top;
  return nullptr;
}

// The window the keyboard belongs in once another has gone: a modal window
// waiting for an answer, else the active window of the main window's
// document area, else the main window itself.
QWidget *WindowInFront() {
  if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
    return modal;
  QWidget *active = QApplication::activeWindow();
  if (!active || !active->isVisible())
    active = MainWindow();
  if (!active)
    return nullptr;
  if (auto *area = active->findChild<QMdiArea *>())
    if (QMdiSubWindow *sub = area->activeSubWindow(); sub && sub->isVisible() && !sub->isMinimized())
      return sub;
  return active;
}

// The user pressing a key or a mouse button: what starts a user action.
bool StartsUserAction(const QEvent *event) {
  switch (event->type()) {
  case QEvent::ShortcutOverride:
  case QEvent::Shortcut: return true;
  case QEvent::KeyPress:
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::NonClientAreaMouseButtonPress: return event->spontaneous();
  default: return false;
  }
}

// Whether giving `control` the keyboard brings another window of the
// program forward: a window of the document area that is not its area's
// active one, or a top-level window other than the active one. With no
// window active at all (no window manager), activating the control's
// window only gives the program the keyboard again.
bool BringsForward(const QWidget *control) {
  const QWidget *active = QApplication::activeWindow();
  if (active && control->window() != active)
    return true;
  for (const QWidget *w = control->parentWidget(); w; w = w->parentWidget())
    if (const auto *sub = qobject_cast<const QMdiSubWindow *>(w))
      if (const QMdiArea *area = sub->mdiArea(); area && area->activeSubWindow() != sub)
        return true;
  return false;
}

// A move of the keyboard the user made: Tab, a click, an access key.
bool ByTheUser(Qt::FocusReason reason) {
  switch (reason) {
  case Qt::MouseFocusReason:
  case Qt::TabFocusReason:
  case Qt::BacktabFocusReason:
  case Qt::ShortcutFocusReason: return true;
  default: return false;
  }
}

class FocusReturn final : public QObject {
public:
  explicit FocusReturn(QObject *parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this, &FocusReturn::focusMoved);
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (StartsUserAction(event))
      ++action_;
    if (!watched->isWidgetType())
      return false;
    switch (event->type()) {
    case QEvent::FocusIn:
      if (ByTheUser(static_cast<QFocusEvent *>(event)->reason()))
        waiting_ = {};
      return false;
    case QEvent::EnabledChange:
    case QEvent::Show:
      // A control waiting to have the keyboard back may be usable again.
      if (waiting_.control && Inside(static_cast<QWidget *>(watched), waiting_.control))
        QTimer::singleShot(0, this, [this] { giveBackWaiting(); });
      break;
    default: break;
    }
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
      return false;
    auto *window = static_cast<QWidget *>(watched);
    if (event->spontaneous() || !IsOwnWindow(window))
      return false;
    if (!TakesKeyboard(window)) {
      if (event->type() == QEvent::Hide)
        QTimer::singleShot(0, this, [this] { settlePassing(); });
      return false;
    }
    if (event->type() == QEvent::Show)
      opened(window);
    else
      closed(window);
    return false;
  }

private:
  struct Opened {
    QPointer<QWidget> before; // the control the window took the keyboard from
    quint64 order = 0;        // when it opened, among the windows watched
  };

  // The keyboard moved. A control disabled while it had it (the editor's
  // tree while work holds the editor) hands it on down the Tab order, or to
  // nothing: it is still the control the user left it on, and the one a
  // window opened meanwhile took the keyboard from. Any other move is made
  // on purpose.
  void focusMoved(QWidget *old, QWidget *now) {
    QWidget *oldWindow = old ? HoldingWindow(old) : nullptr;
    // Held from the user for a while: disabled, or taken out of sight with
    // the page it stands on (a command page taken down and put up again
    // by work on the file) inside a window still shown.
    const bool held = old && (!old->isEnabled() || !old->isVisible());
    const bool pushed = held && oldWindow && oldWindow->isVisible() && (!now || HoldingWindow(now) == oldWindow);
    if (!pushed) {
      // The toolkit passing the keyboard on among the holders of that
      // window (its bare frames) is part of the same push: the control
      // left is still the one the user was on.
      if (left_.control && now && !IsNamedControl(now) && HoldingWindow(now) == HoldingWindow(left_.control)) {
        left_.now = now;
        return;
      }
      left_ = {};
    } else {
      // Handed on again (the control it went to was disabled in turn): the
      // first control is still the one the user left.
      if (!left_.control || left_.now != old)
        left_.control = old;
      left_.now = now;
    }
    // The controls the user had the keyboard on, the latest last: a window
    // of the document area takes the keyboard as it becomes visible, before
    // it is told as shown.
    QWidget *user = pushed && left_.control ? left_.control.data() : now;
    if (!user)
      return;
    history_.removeAll(nullptr);
    if (!history_.isEmpty() && history_.constLast() == user)
      return;
    history_.append(user);
    while (history_.size() > kHistory)
      history_.removeFirst();
  }

  // The control the user had the keyboard on before `window` took it: the
  // latest still in sight outside the window (a control disabled by work
  // since counts).
  QWidget *userControlBefore(const QWidget *window) const {
    for (auto it = history_.crbegin(); it != history_.crend(); ++it) {
      QWidget *control = *it;
      if (control && !Inside(window, control) && !Inside(control, window) && (control->isVisible() || Held(control)))
        return control;
    }
    return nullptr;
  }

public:
  // The user brought `window` to the front again: closed, it gives the
  // keyboard back to the control the user had it on just before.
  void broughtToFront(QWidget *window) {
    const auto found = windows_.find(window);
    if (found == windows_.end())
      return;
    if (QWidget *before = userControlBefore(window))
      found->before = before;
  }

private:
  void opened(QWidget *window) {
    // Shown again without a hide between (its main window coming back):
    // it still took the keyboard from where it first did.
    if (windows_.contains(window))
      return;
    Opened entry;
    entry.order = ++opened_;
    waiting_ = {};
    // Not a control of the window itself, nor of one it stands in (a
    // window of the document area shown again inside its main window).
    entry.before = userControlBefore(window);
    if (!watched_.contains(window)) {
      watched_.insert(window);
      // A window deleted while shown closes without hiding first.
      connect(window, &QObject::destroyed, this, [this](QObject *gone) {
        watched_.remove(gone);
        if (const auto found = windows_.constFind(gone); found != windows_.constEnd()) {
          const Opened entry = found.value();
          windows_.erase(found);
          QTimer::singleShot(0, this, [this, entry] { settle(entry, nullptr); });
        }
      });
    }
    windows_.insert(window, entry);
  }

  void closed(QWidget *window) {
    const auto found = windows_.constFind(window);
    if (found == windows_.constEnd())
      return;
    const Opened gone = found.value();
    windows_.erase(found);
    const QPointer<QWidget> goneWindow = window;
    // Once the toolkit and the window's own close have done: the window may
    // still hand the keyboard elsewhere as it goes.
    QTimer::singleShot(0, this, [this, gone, goneWindow] { settle(gone, goneWindow); });
  }

  // The keyboard is where a window opened after the closed one put it: that
  // window took it on purpose (the run window a validation opens, a message
  // the close asked).
  bool TakenSince(quint64 order, const QWidget *goneWindow) const {
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !focus->isVisible() || Inside(goneWindow, focus))
      return false;
    for (auto it = windows_.constBegin(); it != windows_.constEnd(); ++it) {
      auto *window = static_cast<QWidget *>(it.key());
      if (it.value().order > order && window->isVisible() && Inside(window, focus) && IsNamedControl(focus))
        return true;
    }
    return false;
  }

  // The newest window opened after `order` that is still shown and stands
  // in front: a file opened from the dialog that closed, a new sequence, a
  // tool started, a file handed over. Null when there is none.
  QWidget *OpenedSinceInFront(quint64 order, QWidget *front) const {
    QWidget *newest = nullptr;
    quint64 newestOrder = order;
    for (auto it = windows_.constBegin(); it != windows_.constEnd(); ++it) {
      auto *window = static_cast<QWidget *>(it.key());
      if (it.value().order > newestOrder && window->isVisible()) {
        newest = window;
        newestOrder = it.value().order;
      }
    }
    return newest && front && (Inside(newest, front) || Inside(front, newest)) ? newest : nullptr;
  }

  // The control a window of its own gives the keyboard to: the one it had
  // last, else its first named control.
  static QWidget *ControlOf(QWidget *window) {
    if (QWidget *last = window->focusWidget(); last && IsNamedControl(last))
      return last;
    return FirstNamedControl(window);
  }

  void settle(const Opened &gone, const QPointer<QWidget> &goneWindow) {
    // A window closing because the program ends, or one hidden while a
    // menu is open, leaves the keyboard alone.
    if (QApplication::closingDown() || QApplication::activePopupWidget())
      return;
    if (goneWindow && goneWindow->isVisible())
      return; // shown again meanwhile
    if (TakenSince(gone.order, goneWindow))
      return;
    QWidget *front = WindowInFront();
    QWidget *back = gone.before;
    // A window the user's action opened since stands in front: the keyboard
    // goes into it, and no older window comes back over it.
    if (QWidget *since = OpenedSinceInFront(gone.order, front); since && !Inside(since, back)) {
      QWidget *focus = QApplication::focusWidget();
      if (focus && Inside(since, focus) && IsNamedControl(focus) && QApplication::activeWindow())
        return;
      if (QWidget *control = ControlOf(since))
        giveBack(control);
      return;
    }
    // A window waiting for an answer keeps the keyboard inside it.
    const QWidget *modal = QApplication::activeModalWidget();
    const bool backUsable = back && IsNamedControl(back) && (!modal || Inside(modal, back));
    // Disabled for now by work that holds it (a pass, a print, a tool
    // talking to the instrument): it has the keyboard back once the work
    // lets it go.
    if (back && !backUsable && !modal && Waits(back))
      waiting_ = {back, gone.order};
    QWidget *target = backUsable ? back : nullptr;
    if (!target) {
      QWidget *focus = QApplication::focusWidget();
      // Nothing to give back: a control the keyboard rests on already, in
      // the window in front, keeps it.
      if (focus && IsNamedControl(focus) && QApplication::activeWindow() && Inside(front, focus))
        return;
      if (front && front->focusWidget() && IsNamedControl(front->focusWidget()))
        target = front->focusWidget();
      else
        target = FirstNamedControl(front);
    }
    if (target && (target != QApplication::focusWidget() || !QApplication::activeWindow()))
      giveBack(target);
  }

  // Every hand-back of the keyboard passes here. Bringing a window forward
  // makes that window's work run (an editor draws its page again, which may
  // read a file under a window of its own), and a window closed by that
  // work gives the keyboard back in turn: two windows could hand it to each
  // other without end. So a hand-back brings a window forward at most once
  // per user action (a key or mouse button pressed); after that it gives
  // the keyboard only to a control of the window already in front, and
  // otherwise leaves it where it is.
  void giveBack(QWidget *control) {
    if (!control)
      return;
    if (BringsForward(control)) {
      if (broughtForwardIn_ == action_)
        return;
      broughtForwardIn_ = action_;
    }
    GiveKeyboard(control);
  }

  // A window that took no keyboard has gone. Where a window manager would
  // not keep the program active (or none runs), its going may leave no
  // window active: the window in front has the keyboard again, on the
  // control it had. It is never handed to another window.
  void settlePassing() {
    if (QApplication::closingDown() || QApplication::activePopupWidget() || QApplication::activeWindow())
      return;
    if (QWidget *front = WindowInFront())
      giveBack(ControlOf(front));
  }

  // A control that is only held from the keyboard for a while: disabled, or
  // out of sight with its page, in a window that is shown.
  static bool Held(QWidget *control) {
    const QWidget *window = HoldingWindow(control);
    return window && window != control && window->isVisible() && (!control->isEnabled() || !control->isVisible());
  }
  static bool Waits(QWidget *control) { return Held(control); }

  void giveBackWaiting() {
    const Waiting waiting = waiting_;
    if (!waiting.control || !IsNamedControl(waiting.control) || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
      return;
    waiting_ = {};
    // Unless a window opened since stands in front, or the keyboard has
    // gone to another window meanwhile.
    QWidget *front = WindowInFront();
    if (OpenedSinceInFront(waiting.order, front))
      return;
    QWidget *focus = QApplication::focusWidget();
    const QWidget *home = HoldingWindow(waiting.control);
    if (focus && !Inside(home, focus))
      return;
    giveBack(waiting.control);
  }

  struct Waiting {
    QPointer<QWidget> control; // the control to have the keyboard back
    quint64 order = 0;         // of the window whose close gave it back
  };
  struct Left {
    QPointer<QWidget> control; // the control the user left the keyboard on
    QPointer<QWidget> now;     // where the toolkit put it when that was disabled
  };

  QHash<QObject *, Opened> windows_;
  QSet<QObject *> watched_;
  quint64 opened_ = 0;
  // User actions counted so far, and the one in which a hand-back last
  // brought a window forward (none yet: an action not counted).
  quint64 action_ = 0;
  quint64 broughtForwardIn_ = ~quint64{0};
  Left left_;
  Waiting waiting_;
  static constexpr qsizetype kHistory = 8;
  QList<QPointer<QWidget>> history_;
};

// What only holds other controls, or shows nothing a user acts on.
bool IsHolderRole(QAccessible::Role role) {
  switch (role) {
  case QAccessible::NoRole:
  case QAccessible::Client:
  case QAccessible::Pane:
  case QAccessible::Window:
  case QAccessible::Grouping:
  case QAccessible::Border:
  case QAccessible::Whitespace:
  case QAccessible::ToolBar:
  case QAccessible::StatusBar:
  case QAccessible::ScrollBar:
  case QAccessible::Separator: return true;
  default: return false;
  }
}

} // namespace

bool IsNamedControl(const QWidget *widget) {
  if (!widget || widget->isWindow() || !widget->isVisible() || !widget->isEnabled() ||
      widget->focusPolicy() == Qt::NoFocus)
    return false;
  // Not under a window of the document area that is minimised or hidden.
  if (const QWidget *window = HoldingWindow(const_cast<QWidget *>(widget)); !window || !window->isVisible())
    return false;
  QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget));
  if (!reader || !reader->isValid() || IsHolderRole(reader->role()))
    return false;
  return !reader->text(QAccessible::Name).trimmed().isEmpty();
}

QWidget *FirstNamedControl(QWidget *window) {
  if (!window)
    return nullptr;
  for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
    if (window->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && IsNamedControl(w))
      return w;
  return nullptr;
}

void GiveKeyboard(QWidget *control) {
  if (!control)
    return;
  // Each window of the document area it stands in comes to the front, from
  // the outside in.
  QList<QMdiSubWindow *> subs;
  for (QWidget *w = control->parentWidget(); w; w = w->parentWidget())
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
      subs.prepend(sub);
  // The control is the one its window gives the keyboard to from the start:
  // work that runs as its window comes forward (and may open and close a
  // window of its own) hands the keyboard back there, not to the control
  // the window had before, which would bring that one's window forward.
  control->setFocus(Qt::ActiveWindowFocusReason);
  control->window()->activateWindow();
  for (QMdiSubWindow *sub : subs)
    if (QMdiArea *area = sub->mdiArea(); area && area->activeSubWindow() != sub)
      area->setActiveSubWindow(sub);
  control->setFocus(Qt::ActiveWindowFocusReason);
}

namespace {
QPointer<FocusReturn> &Installed() {
  static QPointer<FocusReturn> installed;
  return installed;
}
} // namespace

void Install() {
  if (Installed() || !qApp)
    return;
  Installed() = new FocusReturn(qApp);
  qApp->installEventFilter(Installed());
}

void BroughtToFront(QWidget *window) {
  if (Installed() && window)
    Installed()->broughtToFront(window);
}

} // namespace focusreturn
