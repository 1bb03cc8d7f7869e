#include "keyboardaccess.h"

#include "accesskeys.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace keyboardaccess {

namespace {

const char kHidden[] = "orbelleHiddenFromScreenReaders";

class KeyPressFilter final : public QObject {
public:
  KeyPressFilter(QObject *parent, std::function<bool(const QKeyEvent &)> pressed)
      : QObject(parent), pressed_(std::move(pressed)) {}
  bool eventFilter(QObject *, QEvent *event) override {
    return event->type() == QEvent::KeyPress && pressed_(*static_cast<QKeyEvent *>(event));
  }

private:
  std::function<bool(const QKeyEvent &)> pressed_;
};

class HiddenControl final : public QAccessibleWidget {
public:
  explicit HiddenControl(QWidget *widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.invisible = true;
    state.offscreen = true;
    state.focusable = false;
    state.focused = false;
    return state;
  }
  QString text(QAccessible::Text) const override { return {}; }
  int childCount() const override { return 0; }
  QAccessibleInterface *child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

QAccessibleInterface *HiddenFactory(const QString &, QObject *object) {
  if (!object || !object->isWidgetType() || !object->property(kHidden).toBool())
    return nullptr;
  return new HiddenControl(static_cast<QWidget *>(object));
}

class ButtonKeys final : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
      return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!IsEnterKey(*key) || key->isAutoRepeat())
      return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    const auto *push = qobject_cast<QPushButton *>(watched);
    // A dialog's own buttons answer Enter as the toolkit has them do; check
    // and option boxes are ticked with Space, not Enter.
    if (!button || (!push && !qobject_cast<QToolButton *>(watched)) || (push && push->autoDefault()))
      return false;
    if (!button->hasFocus() || !button->isEnabled() || !button->isVisible())
      return false;
    button->click();
    return true;
  }
};

} // namespace

void InstallButtonKeys() {
  static bool installed = false;
  if (installed || !qApp)
    return;
  installed = true;
  qApp->installEventFilter(new ButtonKeys(qApp));
}

void HideFromScreenReaders(QWidget *control) {
  static bool installed = false;
  if (!installed) {
    installed = true;
    QAccessible::installFactory(HiddenFactory);
  }
  if (control)
    control->setProperty(kHidden, true);
}

bool IsContextMenuKey(const QKeyEvent &event) {
  return event.key() == Qt::Key_F10 && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

bool IsEnterKey(const QKeyEvent &event) {
  return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
         (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void OnKeyPress(QWidget &watched, std::function<bool(const QKeyEvent &)> pressed) {
  watched.installEventFilter(new KeyPressFilter(&watched, std::move(pressed)));
}

void OpenMenuByKey(QMenu &menu, const QPoint &globalPos) {
  menu.popup(globalPos);
  // The menu's own Down key with nothing chosen yet: its first item, told
  // to a screen reader as the focus, without opening that item's submenu.
  if (menu.isVisible() && !menu.activeAction()) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&menu, &down);
  }
}

QString WithAccessKey(const QString &caption, QChar letter) {
  if (!accesskeys::KeyOf(caption).isNull())
    return caption;
  qsizetype at = -1;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption.at(i).toLower() != letter.toLower())
      continue;
    const bool wordStart = i == 0 || !caption.at(i - 1).isLetterOrNumber();
    if (wordStart) {
      at = i;
      break;
    }
    if (at < 0)
      at = i;
  }
  return at < 0 ? caption : caption.left(at) + u'&' + caption.mid(at);
}

bool CloseOnEscape(QWidget &window, QKeyEvent &event) {
  if (event.key() != Qt::Key_Escape || event.modifiers() != Qt::NoModifier)
    return false;
  window.close();
  event.accept();
  return true;
}

} // namespace keyboardaccess
