/*
 * An application-wide event filter maps each close event's receiver to a frame and, while work is
 * under way, swallows the event and queues that frame. The first frame queued schedules
 * closeWaiting, which empties the queue and repeats the closes. A repeated close that sends a
 * close event passes through the same filter, so it waits again if new work has begun.
 */
#include "wiring/closeguard.h"

#include "waiting.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiSubWindow>

#include <utility>

CloseGuard::CloseGuard(std::function<void(const QString &)> status, QObject *parent)
    : QObject(parent), status_(std::move(status)) {
  qApp->installEventFilter(this);
}

CloseGuard::~CloseGuard() {
  // qApp is null once the application object is gone, and then there is no filter to remove.
  if (qApp)
    qApp->removeEventFilter(this);
}

void CloseGuard::setMainWindow(QWidget *main, Rule rule) {
  main_ = main;
  setRule(main, std::move(rule));
}

void CloseGuard::setRule(QWidget *window, Rule rule) {
  rules_.insert(window, std::move(rule));
  // The key is a raw address: a stale entry would hand its rule to a later window allocated there.
  connect(window, &QObject::destroyed, this, [this, window] { rules_.remove(window); });
}

QString CloseGuard::WaitingText() { return QStringLiteral("Working... the window closes when the work ends"); }

bool CloseGuard::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Close)
    if (QWidget *frame = guarded(watched))
      return onClose(frame, static_cast<QCloseEvent *>(event));
  return QObject::eventFilter(watched, event);
}

QWidget *CloseGuard::guarded(QObject *watched) const {
  auto *widget = qobject_cast<QWidget *>(watched);
  if (!widget)
    return nullptr;
  if (widget == main_)
    return widget;
  if (auto *sub = qobject_cast<QMdiSubWindow *>(widget))
    return sub;
  // The window inside a child window frame closes with its frame.
  if (auto *sub = qobject_cast<QMdiSubWindow *>(widget->parentWidget()); sub && sub->widget() == widget)
    return sub;
  return nullptr;
}

const CloseGuard::Rule *CloseGuard::ruleOf(QWidget *frame) const {
  auto found = rules_.constFind(frame);
  // A rule set on the child window frame wins over one set on the widget inside it.
  if (found == rules_.cend())
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame); sub && sub->widget())
      found = rules_.constFind(sub->widget());
  return found == rules_.cend() ? nullptr : &found.value();
}

bool CloseGuard::onClose(QWidget *frame, QCloseEvent *event) {
  if (!waiting::WorkUnderWay()) {
    // Made now, from the top: nothing waits for it any more.
    waiting_.removeAll(frame);
    return false;
  }
  const Rule *rule = ruleOf(frame);
  if (rule && rule->refusesItself && rule->refusesItself())
    return false;
  // Returning true below only stops delivery; ignoring the event is what makes QWidget::close()
  // report that the window stayed.
  event->ignore();
  // Read before the append, so a second frame joining the queue schedules no second callback.
  const bool first = waiting_.isEmpty();
  if (!waiting_.contains(frame))
    waiting_.append(frame);
  if (rule && rule->tellWaiting) {
    rule->tellWaiting();
  } else if (status_) {
    status_(WaitingText());
    toldWaiting_ = true;
  }
  if (first)
    waiting::WhenIdle(this, [this] { closeWaiting(); });
  return true;
}

void CloseGuard::closeWaiting() {
  // Emptied before any close runs, so a frame that must wait again enters a fresh queue and
  // schedules its own callback.
  QList<QPointer<QWidget>> due = std::exchange(waiting_, {});
  // The closes are made now: whether they go ahead or the user keeps a
  // window, the status no longer says that one waits.
  if (std::exchange(toldWaiting_, false) && status_)
    status_(QString());
  // The program's close asks every window itself, in its order.
  if (main_ && due.contains(main_))
    due = {main_};
  // An earlier close in this loop may have destroyed a later window, which leaves its QPointer
  // null.
  for (const QPointer<QWidget> &window : std::as_const(due)) {
    if (!window)
      continue;
    if (const Rule *rule = ruleOf(window); rule && rule->closeAfterWork)
      rule->closeAfterWork();
    else
      window->close();
  }
}
