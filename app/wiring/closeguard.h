#pragma once
// One rule for every close in the program: no window is freed while work
// that may use it is on the stack. Work lets window events through only by
// yielding (waiting.h), so a close of the main window or of a window in its
// document area that arrives while work is under way comes from inside that
// work, whatever started it. Such a close is refused for now, the user is
// told that the window waits, and the close is made again once the work has
// ended, from the main event loop's own turn: the window's own close (its
// "Save changes ?" and the rest) runs then. Dialogs, message boxes and the
// other windows a work opens for itself close freely.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QCloseEvent;
class QWidget;

class CloseGuard final : public QObject {
  Q_OBJECT
public:
  // What a window of the program does about a close that has to wait.
  struct Rule {
    // True while the window refuses a close by itself (a run under way):
    // the close reaches it then, and it says why it stays.
    std::function<bool()> refusesItself;
    // Tells the user that the window closes when the work ends. Unset, the
    // status bar (`status`) says so.
    std::function<void()> tellWaiting;
    // Makes the close that waited once the work has ended. Unset, the
    // window is closed.
    std::function<void()> closeAfterWork;
  };

  // Watches the closes of the whole application from now on; `status` shows
  // a text in the main window's status bar.
  explicit CloseGuard(std::function<void(const QString &)> status, QObject *parent = nullptr);
  ~CloseGuard() override;

  // The main window: a close of it that waits closes the program when the
  // work ends (every other close waiting is part of that one).
  void setMainWindow(QWidget *main, Rule rule);
  // A rule of its own for a window in the document area (the window or its
  // child window frame); it goes with the window.
  void setRule(QWidget *window, Rule rule);

  // What the status bar says of a window that closes when the work ends.
  static QString WaitingText();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The frame the close is made on (the child window of a document area
  // window, or the main window); nullptr for the windows that close freely.
  QWidget *guarded(QObject *watched) const;
  const Rule *ruleOf(QWidget *frame) const;
  bool onClose(QWidget *frame, QCloseEvent *event);
  // The closes that waited are made now, the main window's alone when it
  // waits too.
  void closeWaiting();

  std::function<void(const QString &)> status_;
  QPointer<QWidget> main_;
  QHash<const QObject *, Rule> rules_;
  QList<QPointer<QWidget>> waiting_;
  // The status bar says that a window closes when the work ends.
  bool toldWaiting_ = false;
};
