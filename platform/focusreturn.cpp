#include "focusreturn.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace focusreturn {

namespace {

// A window that asks something and goes: a dialog, modal or not.
bool IsDialog(const QWidget *widget) {
  if (!widget->isWindow())
    return false;
  const Qt::WindowType type = widget->windowType();
  return type == Qt::Dialog || type == Qt::Sheet || (type == Qt::Window && widget->isModal());
}

class FocusReturn final : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (!watched->isWidgetType() || (event->type() != QEvent::Show && event->type() != QEvent::Hide))
      return false;
    auto *dialog = static_cast<QWidget *>(watched);
    if (!IsDialog(dialog))
      return false;
    if (event->type() == QEvent::Show) {
      // The control the dialog takes the keyboard from (not one of another
      // dialog it opens on top of itself).
      QWidget *focus = QApplication::focusWidget();
      if (focus && focus->window() != dialog)
        before_.insert(dialog, focus);
      return false;
    }
    const QPointer<QWidget> back = before_.take(dialog);
    before_.removeIf([](const auto &entry) { return entry.value().isNull(); });
    const QPointer<QWidget> gone = dialog;
    if (!back)
      return false;
    // Once the toolkit has done with the hide: only when nothing else has
    // taken the keyboard meanwhile.
    QTimer::singleShot(0, this, [back, gone] {
      if (!back || !back->isVisible() || !back->isEnabled())
        return;
      // Only a keyboard that went nowhere: a window the toolkit (or the
      // window manager) has made active keeps what it chose.
      const QWidget *active = QApplication::activeWindow();
      const QWidget *focus = QApplication::focusWidget();
      const bool lost = !active || active == gone || !focus || focus->window() == gone;
      if (!lost)
        return;
      if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != back->window())
        return;
      back->activateWindow();
      back->setFocus(Qt::ActiveWindowFocusReason);
    });
    return false;
  }

private:
  QHash<QObject *, QPointer<QWidget>> before_;
};

} // namespace

void Install() {
  static bool installed = false;
  if (installed || !qApp)
    return;
  installed = true;
  qApp->installEventFilter(new FocusReturn(qApp));
}

} // namespace focusreturn
