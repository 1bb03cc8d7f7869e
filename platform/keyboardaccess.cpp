#include "keyboardaccess.h"

#include "accesskeys.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QToolButton>

#include <algorithm>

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

// ---------------------------------------------------------------- option groups

bool IsOption(const QObject *object) { return qobject_cast<const QRadioButton *>(object); }

bool Reachable(const QAbstractButton *option) {
  return option->isEnabled() && option->isVisibleTo(option->window()) && option->focusPolicy() != Qt::NoFocus;
}

// The button of a group that Tab stops at: the chosen one, else the first
// that can take the keyboard.
QAbstractButton *TabStopOf(const QList<QAbstractButton *> &group) {
  for (QAbstractButton *option : group)
    if (option->isChecked() && Reachable(option))
      return option;
  for (QAbstractButton *option : group)
    if (Reachable(option))
      return option;
  return group.isEmpty() ? nullptr : group.first();
}

// A button that cannot take the keyboard at all is left so.
void GiveTabStop(const QList<QAbstractButton *> &group) {
  if (group.size() < 2)
    return;
  const QAbstractButton *stop = TabStopOf(group);
  for (QAbstractButton *option : group) {
    const int policy = option->focusPolicy();
    if (policy == Qt::NoFocus)
      continue;
    const int wanted = option == stop ? policy | Qt::TabFocus : policy & ~Qt::TabFocus;
    if (wanted != policy)
      option->setFocusPolicy(Qt::FocusPolicy(wanted));
  }
}

bool KeptApartByHand(const QAbstractButton *option) { return option->group() && !option->group()->exclusive(); }

// An arrow key in a group the toolkit does not keep exclusive: the choice
// moves to the button before or after, as in any other group (the toolkit
// would take the key for Tab, and the buttons that are no Tab stop could
// not be reached).
bool MoveChoice(QAbstractButton *option, const QKeyEvent &key) {
  if (!KeptApartByHand(option) || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return false;
  int step = 0;
  switch (key.key()) {
  case Qt::Key_Up:
  case Qt::Key_Left: step = -1; break;
  case Qt::Key_Down:
  case Qt::Key_Right: step = 1; break;
  default: return false;
  }
  QList<QAbstractButton *> group = OptionGroupOf(option);
  group.removeIf([option](const QAbstractButton *other) { return other != option && !Reachable(other); });
  const qsizetype next = group.indexOf(option) + step;
  if (next >= 0 && next < group.size()) {
    QAbstractButton *chosen = group.at(next);
    chosen->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    chosen->click();
  }
  return true;
}

class OptionGroups final : public QObject {
public:
  using QObject::QObject;

  void Chosen() {
    if (auto *option = qobject_cast<QAbstractButton *>(sender()))
      GiveTabStop(OptionGroupOf(option));
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
    case QEvent::Polish:
      // A choice made by the program (a stored command shown) moves the
      // Tab stop as well as one made by the user.
      if (auto *option = qobject_cast<QRadioButton *>(watched))
        connect(option, &QAbstractButton::toggled, this, &OptionGroups::Chosen, Qt::UniqueConnection);
      break;
    case QEvent::Show:
      if (auto *option = qobject_cast<QRadioButton *>(watched))
        GiveTabStop(OptionGroupOf(option));
      break;
    case QEvent::KeyPress: {
      const auto *key = static_cast<QKeyEvent *>(event);
      const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
      // The toolkit moves the stop to whichever button took the keyboard
      // last; put each back before Tab looks for the next stop.
      if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
          watched->isWidgetType()) {
        ChosenOptionsTakeTab(static_cast<QWidget *>(watched)->window());
        return false;
      }
      if (auto *option = qobject_cast<QRadioButton *>(watched); option && option->hasFocus())
        return MoveChoice(option, *key);
      break;
    }
    default: break;
    }
    return false;
  }
};

} // namespace

QList<QAbstractButton *> OptionGroupOf(QAbstractButton *option) {
  if (!option)
    return {};
  QList<QAbstractButton *> group;
  if (const QButtonGroup *buttons = option->group()) {
    for (QAbstractButton *member : buttons->buttons())
      if (IsOption(member))
        group << member;
  } else if (option->autoExclusive() && option->parentWidget()) {
    // The toolkit's own rule for buttons that exclude each other unasked.
    for (QAbstractButton *member : option->parentWidget()->findChildren<QAbstractButton *>())
      if (IsOption(member) && member->autoExclusive() && !member->group())
        group << member;
  }
  if (!group.contains(option))
    return {option};
  const QWidget *window = option->window();
  const auto place = [window](const QAbstractButton *member) {
    const QPoint at = member->mapTo(window, QPoint(0, 0));
    return std::pair(at.y() + member->height() / 2, at.x());
  };
  std::stable_sort(group.begin(), group.end(),
                   [&place](const QAbstractButton *a, const QAbstractButton *b) { return place(a) < place(b); });
  return group;
}

void ChosenOptionsTakeTab(QWidget *window) {
  if (!window)
    return;
  QSet<const QAbstractButton *> done;
  for (QRadioButton *option : window->findChildren<QRadioButton *>()) {
    if (done.contains(option))
      continue;
    const QList<QAbstractButton *> group = OptionGroupOf(option);
    for (const QAbstractButton *member : group)
      done.insert(member);
    GiveTabStop(group);
  }
}

namespace {
// One filter of the kind over the whole application, once it exists.
template <class Filter> void InstallOnce() {
  static bool installed = false;
  if (installed || !qApp)
    return;
  installed = true;
  qApp->installEventFilter(new Filter(qApp));
}
} // namespace

void InstallOptionGroups() { InstallOnce<OptionGroups>(); }

void InstallButtonKeys() { InstallOnce<ButtonKeys>(); }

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
