/*
 * Pins a window's size by setting its minimum and maximum alike. The hook is a child of the
 * window, so it dies with it and needs no separate list. As an event filter it sets or lifts the
 * limits when the window state changes.
 */
#include "windowhooks.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace windowhooks {

namespace {

class SizeHook final : public QObject {
public:
  SizeHook(QWidget *window) : QObject(window), window_(window), size_(window->size()) {
    setObjectName(QStringLiteral("windowhooks::SizeHook"));
    apply();
    window->installEventFilter(this);
  }
  void release() {
    window_->setMinimumSize(0, 0);
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::WindowStateChange)
      apply();
    return false;
  }

private:
  void apply() {
    if (window_->isMaximized()) {
      release();
    } else {
      window_->setMinimumSize(size_);
      window_->setMaximumSize(size_);
    }
  }
  QWidget *window_;
  QSize size_;
};

// Without Q_OBJECT the class shares QObject's meta-object, so the name alone tells the hook from
// other direct children.
SizeHook *FindHook(QWidget *window) {
  return window->findChild<SizeHook *>(QStringLiteral("windowhooks::SizeHook"), Qt::FindDirectChildrenOnly);
}

} // namespace

void HookForm(QWidget *window) {
  // A window hooked twice keeps the size of its first hooking.
  if (window && !FindHook(window))
    new SizeHook(window);
}

void UnhookForm(QWidget *window) {
  if (!window)
    return;
  if (SizeHook *hook = FindHook(window)) {
    // Deleting the hook alone would leave the size limits on the window.
    hook->release();
    delete hook;
  }
}

} // namespace windowhooks
