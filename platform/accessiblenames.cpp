#include "accessiblenames.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

namespace accessiblenames {

namespace {

// A caption's text as it reads: an "&" marks a mnemonic, "&&" is an "&".
QString WithoutMnemonic(QString text) {
  text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

// A list box as the toolkit describes it, but named like any other control:
// its accessible name, else its buddy label. Its value is the entry shown.
class AccessibleListBox final : public QAccessibleWidget {
public:
  explicit AccessibleListBox(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value)
      return box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText();
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    QAccessible::State shown = QAccessibleWidget::state();
    shown.expandable = true;
    shown.expanded = box()->view() && box()->view()->isVisible();
    shown.editable = box()->isEditable();
    return shown;
  }
  // The list that drops down, and the edit box of an editable one.
  int childCount() const override { return box()->lineEdit() ? 2 : 1; }
  QAccessibleInterface *child(int index) const override {
    if (index == 0)
      return QAccessible::queryAccessibleInterface(box()->view());
    if (index == 1 && box()->lineEdit())
      return QAccessible::queryAccessibleInterface(box()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface *child) const override {
    if (!child)
      return -1;
    if (child->object() == box()->view())
      return 0;
    if (box()->lineEdit() && child->object() == box()->lineEdit())
      return 1;
    return -1;
  }
  QAccessibleInterface *focusChild() const override {
    if (QLineEdit *edit = box()->lineEdit())
      return QAccessible::queryAccessibleInterface(edit);
    return QAccessibleWidget::focusChild();
  }
  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(const QString &action) override {
    if (action != showMenuAction() && action != pressAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    if (box()->view() && box()->view()->isVisible())
      box()->hidePopup();
    else
      box()->showPopup();
  }

private:
  QComboBox *box() const { return static_cast<QComboBox *>(object()); }
};

// An option button is a radio button to a screen reader whether or not Qt
// keeps it exclusive. (The toolkit calls one that is not auto-exclusive a
// check box; our pages keep some pairs apart by hand, since a stored command
// may choose neither.) Named like a button: its accessible name, its own
// text, else its buddy label.
class AccessibleOptionButton final : public QAccessibleWidget {
public:
  explicit AccessibleOptionButton(QRadioButton *option) : QAccessibleWidget(option, QAccessible::RadioButton) {
    addControllingSignal(QStringLiteral("toggled(bool)"));
  }

  QString text(QAccessible::Text kind) const override {
    QString text;
    if (kind == QAccessible::Name) {
      text = widget()->accessibleName();
      if (text.isEmpty())
        text = WithoutMnemonic(option()->text());
    }
    return text.isEmpty() ? QAccessibleWidget::text(kind) : text;
  }
  QAccessible::State state() const override {
    QAccessible::State shown = QAccessibleWidget::state();
    shown.checkable = true;
    shown.checked = option()->isChecked();
    shown.pressed = option()->isDown();
    return shown;
  }
  QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled())
      names << toggleAction();
    return names + QAccessibleWidget::actionNames();
  }
  void doAction(const QString &action) override {
    if (action == toggleAction() || action == pressAction()) {
      if (widget()->isEnabled())
        option()->click();
      return;
    }
    QAccessibleWidget::doAction(action);
  }
  QStringList keyBindingsForAction(const QString &action) const override {
    if (action == toggleAction() || action == pressAction())
      if (const QKeySequence key = option()->shortcut(); !key.isEmpty())
        return {key.toString()};
    return QAccessibleWidget::keyBindingsForAction(action);
  }

private:
  QRadioButton *option() const { return static_cast<QRadioButton *>(object()); }
};

// A frame reads as its own caption. (The toolkit names a frame without an
// accessible name as it names any control: by the caption of the frame it
// stands in, so every frame inside another read as the outer one.) A frame
// with a check box of its own is left to the toolkit.
class AccessibleFrame final : public QAccessibleWidget {
public:
  explicit AccessibleFrame(QGroupBox *frame) : QAccessibleWidget(frame, QAccessible::Grouping) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
      return WithoutMnemonic(static_cast<QGroupBox *>(object())->title());
    return QAccessibleWidget::text(kind);
  }
};

// A pop-up menu opened on its own (the command tree's), not from the menu
// bar or another menu, and on screen.
QList<QMenu *> OpenContextMenus() {
  QList<QMenu *> menus;
  for (QWidget *window : QApplication::topLevelWidgets()) {
    auto *menu = qobject_cast<QMenu *>(window);
    if (!menu || !menu->isVisible())
      continue;
    bool fromAMenu = false;
    for (const QObject *owner : menu->menuAction()->associatedObjects())
      fromAMenu = fromAMenu || qobject_cast<const QMenu *>(owner) || qobject_cast<const QMenuBar *>(owner);
    if (!fromAMenu)
      menus << menu;
  }
  return menus;
}

// The program as a screen reader walks it: its windows, and a pop-up menu
// while it is open. The toolkit lists no pop-up among the program's
// windows: the menus of the menu bar are found through the bar, but a
// context menu would be found nowhere, its items unseen.
class AccessibleProgram final : public QAccessibleApplication {
public:
  int childCount() const override { return QAccessibleApplication::childCount() + OpenContextMenus().size(); }
  QAccessibleInterface *child(int index) const override {
    const int windows = QAccessibleApplication::childCount();
    if (index < windows)
      return QAccessibleApplication::child(index);
    const QList<QMenu *> menus = OpenContextMenus();
    return index - windows < menus.size() ? QAccessible::queryAccessibleInterface(menus.at(index - windows)) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface *child) const override {
    if (const int window = QAccessibleApplication::indexOfChild(child); window >= 0)
      return window;
    const int menu = OpenContextMenus().indexOf(qobject_cast<QMenu *>(child ? child->object() : nullptr));
    return menu < 0 ? -1 : QAccessibleApplication::childCount() + menu;
  }
};

// The view inside a scroll area (a text box's, a table's, a page's) hands
// the focus to the scroll area, and the toolkit tells it as focused with it:
// a screen reader heard an unnamed filler take the focus beside the control
// that has it. The control alone is told as focused.
class AccessibleScrollView final : public QAccessibleWidget {
public:
  explicit AccessibleScrollView(QWidget *view) : QAccessibleWidget(view, QAccessible::Client) {}
  QAccessible::State state() const override {
    QAccessible::State shown = QAccessibleWidget::state();
    shown.focused = false;
    shown.focusable = false;
    return shown;
  }
};

// A holder whose focus proxy takes the keyboard for it: a tab widget (its
// page tabs), a button box (its default button). The toolkit tells the
// holder as focused beside the control that has the keyboard, and a screen
// reader heard an unnamed panel take the focus: the control alone is.
class AccessibleProxyHolder final : public QAccessibleWidget {
public:
  AccessibleProxyHolder(QWidget *holder, QAccessible::Role role) : QAccessibleWidget(holder, role) {}
  QAccessible::State state() const override {
    QAccessible::State shown = QAccessibleWidget::state();
    shown.focused = false;
    shown.focusable = false;
    return shown;
  }
};

// ---------------------------------------------------------------- one focus at a time

// Whether `owner` has the keyboard as a user meets it: the focus of the
// active window, with no pop-up menu open over it (a list that drops down
// is a pop-up window of its own).
bool HoldsKeyboard(const QWidget *owner) {
  const QWidget *popup = QApplication::activePopupWidget();
  // A menu never takes the focus: the keys go to the open one in front.
  if (qobject_cast<const QMenu *>(owner))
    return popup == owner;
  if (!owner || !owner->hasFocus())
    return false;
  return !popup || popup == owner->window();
}

// Whether `iface` is still the interface registered under `id`.
bool Registered(QAccessible::Id id, const QAccessibleInterface *iface) {
  return iface && id && QAccessible::accessibleInterface(id) == iface;
}

// The toolkit's own interface of a control or of a part of it, seen as it
// is but for its focus: told as focused only while `owner` holds the
// keyboard. The toolkit's own interface is asked each time (it may go with
// a change of the control's items, and is then no longer valid).
class OneFocusSeen : public QAccessibleInterface {
public:
  OneFocusSeen(QWidget *owner, QAccessibleInterface *inner, QAccessible::Id innerId)
      : owner_(owner), inner_(inner), innerId_(innerId) {}

  QAccessibleInterface *inner() const { return owner_ && Registered(innerId_, inner_) ? inner_ : nullptr; }

  bool isValid() const override { return inner() && inner()->isValid(); }
  QWindow *window() const override { return inner() ? inner()->window() : nullptr; }
  QString text(QAccessible::Text kind) const override { return inner() ? inner()->text(kind) : QString(); }
  void setText(QAccessible::Text kind, const QString &text) override {
    if (inner())
      inner()->setText(kind, text);
  }
  QRect rect() const override { return inner() ? inner()->rect() : QRect(); }
  QAccessible::Role role() const override { return inner() ? inner()->role() : QAccessible::NoRole; }
  QAccessible::State state() const override {
    if (!inner()) {
      QAccessible::State gone;
      gone.invalid = true;
      return gone;
    }
    QAccessible::State shown = inner()->state();
    shown.focused = shown.focused && HoldsKeyboard(owner_);
    return shown;
  }
  void *interface_cast(QAccessible::InterfaceType type) override {
    return inner() ? inner()->interface_cast(type) : nullptr;
  }

protected:
  QPointer<QWidget> owner_;
  QAccessibleInterface *inner_;
  QAccessible::Id innerId_;
};

// A cell of an item view or a tab of a tab bar as the toolkit describes
// it, told as focused only while its view or bar has the keyboard. The
// toolkit's own cell is asked each time (it may go with a change of the
// view's items, and this one is then no longer valid).
class OneFocusChild final : public OneFocusSeen {
public:
  OneFocusChild(QWidget *owner, QAccessibleInterface *inner, QAccessible::Id innerId)
      : OneFocusSeen(owner, inner, innerId) {}

  QObject *object() const override { return nullptr; }
  QAccessibleInterface *focusChild() const override { return nullptr; }
  QAccessibleInterface *childAt(int x, int y) const override { return inner() ? inner()->childAt(x, y) : nullptr; }
  QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(owner_.data()); }
  QAccessibleInterface *child(int index) const override { return inner() ? inner()->child(index) : nullptr; }
  int childCount() const override { return inner() ? inner()->childCount() : 0; }
  int indexOfChild(const QAccessibleInterface *child) const override {
    return inner() ? inner()->indexOfChild(child) : -1;
  }
};

// How a holder of parts tells its own focus.
enum class Holder {
  // An item view, a tab bar: focused while it has the keyboard.
  Control,
  // The menu bar or a menu: never; its item that the keys are on is. (On
  // the screen a menu opened from the bar takes the keyboard itself once an
  // arrow key moves in it, and was told as focused beside its entry.)
  Menu,
  // A window, or a window's frame inside the main window: never focused,
  // active while the keyboard is in it. (The toolkit tells a window's
  // frame in the document area as focused beside the control inside it.)
  Window,
};

// An item view (a tree, a list, a table), a tab bar, a menu or the menu bar
// as the toolkit describes it, with one difference: its current cell, tab or
// item is told as focused only while the view, bar or menu itself has the
// keyboard. The toolkit tells the current cell of every view, the current
// tab of every bar and the active item of a menu as focused whether or not
// anything of it has the keyboard: a screen reader heard the tree of each
// editor behind the one in front, of a closed help window, a page tab beside
// the field that had the keyboard, or the menu bar's item and the entry of
// the menu open under it, each as focused. Cells, tabs and items are the
// toolkit's own, each seen through one of these. A window is seen through
// one too, for its own state.
class OneFocusHolder final : public OneFocusSeen {
public:
  OneFocusHolder(QWidget *owner, QAccessibleInterface *inner, Holder kind)
      : OneFocusSeen(owner, inner, QAccessible::uniqueId(inner)), kind_(kind) {}
  ~OneFocusHolder() override {
    for (const Child &child : std::as_const(children_))
      if (Registered(child.id, child.proxy))
        QAccessible::deleteAccessibleInterface(child.id);
    if (Registered(innerId_, inner_))
      QAccessible::deleteAccessibleInterface(innerId_);
  }

  QObject *object() const override { return owner_; }
  QString text(QAccessible::Text kind) const override {
    const QString text = OneFocusSeen::text(kind);
    if (kind == QAccessible::Name && text.isEmpty())
      if (const QComboBox *box = ListBoxOf(owner_))
        if (QAccessibleInterface *named = QAccessible::queryAccessibleInterface(const_cast<QComboBox *>(box)))
          return named->text(QAccessible::Name);
    return text;
  }
  QAccessible::State state() const override {
    QAccessible::State shown = OneFocusSeen::state();
    if (kind_ == Holder::Menu) {
      shown.focused = false;
    } else if (kind_ == Holder::Window && inner() && owner_ &&
               (owner_->isWindow() || qobject_cast<const QMdiSubWindow *>(owner_.data()))) {
      const QAccessible::State own = inner()->state();
      shown.active = own.active || own.focused;
      shown.focused = false;
    }
    return shown;
  }
  QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
  relations(QAccessible::Relation match) const override {
    return inner() ? inner()->relations(match) : QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>();
  }
  QAccessibleInterface *focusChild() const override { return inner() ? wrap(inner()->focusChild()) : nullptr; }
  QAccessibleInterface *childAt(int x, int y) const override {
    return inner() ? wrap(inner()->childAt(x, y)) : nullptr;
  }
  QAccessibleInterface *parent() const override { return inner() ? inner()->parent() : nullptr; }
  QAccessibleInterface *child(int index) const override { return inner() ? wrap(inner()->child(index)) : nullptr; }
  int childCount() const override { return inner() ? inner()->childCount() : 0; }
  int indexOfChild(const QAccessibleInterface *child) const override {
    if (!inner())
      return -1;
    if (const auto *seen = dynamic_cast<const OneFocusChild *>(child))
      child = seen->inner();
    return child ? inner()->indexOfChild(child) : -1;
  }
  QColor foregroundColor() const override { return inner() ? inner()->foregroundColor() : QColor(); }
  QColor backgroundColor() const override { return inner() ? inner()->backgroundColor() : QColor(); }

private:
  struct Child {
    const QAccessibleInterface *inner = nullptr;
    OneFocusChild *proxy = nullptr;
    QAccessible::Id id = 0;
  };

  // The list that drops down from `view`'s list box, or null.
  static const QComboBox *ListBoxOf(const QWidget *view) {
    for (const QWidget *up = view ? view->parentWidget() : nullptr; up; up = up->parentWidget())
      if (const auto *box = qobject_cast<const QComboBox *>(up))
        return box->view() == view ? box : nullptr;
    return nullptr;
  }

  // A control inside (a tab bar's scroll buttons, a window's fields) tells
  // its own focus; a cell, a tab or a menu's item is seen through a
  // OneFocusChild.
  QAccessibleInterface *wrap(QAccessibleInterface *child) const {
    if (!child || kind_ == Holder::Window || (child->object() && child->object()->isWidgetType()))
      return child;
    const QAccessible::Id innerId = QAccessible::uniqueId(child);
    if (const auto found = children_.constFind(innerId); found != children_.cend()) {
      if (found->inner == child && Registered(found->id, found->proxy))
        return found->proxy;
      if (Registered(found->id, found->proxy))
        QAccessible::deleteAccessibleInterface(found->id);
      children_.erase(found);
    }
    // Cells that went with the view's items leave their stand-ins behind.
    for (auto it = children_.begin(); it != children_.end();)
      if (!it->proxy->inner()) {
        if (Registered(it->id, it->proxy))
          QAccessible::deleteAccessibleInterface(it->id);
        it = children_.erase(it);
      } else {
        ++it;
      }
    auto *proxy = new OneFocusChild(owner_, child, innerId);
    children_.insert(innerId, Child{child, proxy, QAccessible::registerAccessibleInterface(proxy)});
    return proxy;
  }

  Holder kind_;
  mutable QHash<QAccessible::Id, Child> children_;
};

// The toolkit's own interface of an item view, a tab bar, a menu or a
// window, wrapped.
QAccessibleInterface *OneFocusFor(QWidget *owner, Holder kind) {
  static bool asking = false;
  if (asking)
    return nullptr;
  asking = true;
  // Made and kept by the toolkit's own factory (this one answers nothing
  // meanwhile); the wrapper takes its place for the control.
  QAccessibleInterface *inner = QAccessible::queryAccessibleInterface(owner);
  asking = false;
  return inner ? new OneFocusHolder(owner, inner, kind) : nullptr;
}

bool IsScrollView(const QObject *object) {
  const auto *area = qobject_cast<const QAbstractScrollArea *>(object->parent());
  return area && object->objectName() == QLatin1String("qt_scrollarea_viewport") && area->viewport() == object;
}

QAccessibleInterface *ControlFactory(const QString &className, QObject *object) {
  if (object && object == QCoreApplication::instance() && qobject_cast<QApplication *>(object))
    return new AccessibleProgram;
  if (!object || !object->isWidgetType())
    return nullptr;
  if (className == QLatin1String("QComboBox"))
    if (auto *box = qobject_cast<QComboBox *>(object))
      return new AccessibleListBox(box);
  if (className == QLatin1String("QGroupBox"))
    if (auto *frame = qobject_cast<QGroupBox *>(object); frame && !frame->isCheckable())
      return new AccessibleFrame(frame);
  if (className == QLatin1String("QRadioButton"))
    if (auto *option = qobject_cast<QRadioButton *>(object))
      return new AccessibleOptionButton(option);
  if (className == QLatin1String("QTabWidget") && qobject_cast<QTabWidget *>(object))
    return new AccessibleProxyHolder(static_cast<QWidget *>(object), QAccessible::Client);
  if (className == QLatin1String("QDialogButtonBox") && qobject_cast<QDialogButtonBox *>(object))
    return new AccessibleProxyHolder(static_cast<QWidget *>(object), QAccessible::Grouping);
  if (className == QLatin1String("QWidget") && IsScrollView(object))
    return new AccessibleScrollView(static_cast<QWidget *>(object));
  // Asked first for the most derived class: the toolkit's own interface
  // (made for a base class further up) is wrapped then.
  auto *widget = static_cast<QWidget *>(object);
  if (qobject_cast<QMenuBar *>(object) || qobject_cast<QMenu *>(object))
    return OneFocusFor(widget, Holder::Menu);
  if (qobject_cast<QAbstractItemView *>(object) || qobject_cast<QTabBar *>(object))
    return OneFocusFor(widget, Holder::Control);
  if (widget->isWindow() || qobject_cast<QMdiSubWindow *>(object))
    return OneFocusFor(widget, Holder::Window);
  return nullptr;
}

// ---------------------------------------------------------------- labels

bool InsideListBox(const QWidget *widget, const QWidget *page) {
  for (const QWidget *up = widget->parentWidget(); up && up != page; up = up->parentWidget())
    if (qobject_cast<const QComboBox *>(up) || qobject_cast<const QAbstractSpinBox *>(up))
      return true;
  return false;
}

// A check or option box whose caption is a label beside it.
bool IsUncaptionedButton(const QWidget *widget) {
  const auto *check = qobject_cast<const QCheckBox *>(widget);
  const auto *option = qobject_cast<const QRadioButton *>(widget);
  const QString text = check ? check->text() : option ? option->text() : QString();
  return (check || option) && text.trimmed().isEmpty();
}

// An edit box, a list or the like: what a label before it captions.
bool IsBox(const QWidget *widget) {
  return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget) ||
         qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
         qobject_cast<const QPlainTextEdit *>(widget);
}

bool NeedsName(const QWidget *widget, const QWidget *page) {
  if (!widget->accessibleName().isEmpty() || InsideListBox(widget, page))
    return false;
  return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget) ||
         qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
         qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractItemView *>(widget) ||
         qobject_cast<const QAbstractSlider *>(widget) || IsUncaptionedButton(widget);
}

// What captions a control: a label, or a check or option box's own text
// (for the list beside it). Only a label can be a buddy.
struct Caption {
  QLabel *label = nullptr;
  QString text;
  explicit operator bool() const { return !text.isEmpty(); }
};

Caption CaptionOf(QWidget *widget) {
  if (auto *label = qobject_cast<QLabel *>(widget)) {
    const QString text = label->text().simplified();
    return text.isEmpty() ? Caption{} : Caption{label, text};
  }
  if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)) {
    return {nullptr, WithoutMnemonic(static_cast<QAbstractButton *>(widget)->text()).simplified()};
  }
  return {};
}

// A label's text as it reads: a mnemonic marks no letter of it.
QString Spoken(const QLabel *label) {
  return (label->buddy() ? WithoutMnemonic(label->text()) : label->text()).simplified();
}

Caption CaptionOf(QLayoutItem *item) { return item && item->widget() ? CaptionOf(item->widget()) : Caption{}; }

// Where an item (a widget's or a nested layout's) sits in a layout.
struct Place {
  QLayout *layout = nullptr;
  int index = -1;
};

Place Find(QLayout *layout, const QLayoutItem *wanted, QWidget *widget) {
  if (!layout)
    return {};
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem *item = layout->itemAt(i);
    if (item == wanted || (widget && item->widget() == widget))
      return {layout, i};
    if (const Place inside = Find(item->layout(), wanted, widget); inside.layout)
      return inside;
  }
  return {};
}

enum class Side { Before, After };

// Before: the nearest caption on the item's left in its row (the row's
// caption when other controls stand between). After: the label right after
// it, with nothing but space between.
Caption Beside(const Place &place, Side side) {
  if (auto *grid = qobject_cast<QGridLayout *>(place.layout)) {
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(place.index, &row, &column, &rows, &columns);
    const int step = side == Side::Before ? -1 : 1;
    for (int c = side == Side::Before ? column - 1 : column + columns; c >= 0 && c < grid->columnCount(); c += step) {
      QLayoutItem *item = grid->itemAtPosition(row, c);
      if (!item || item->spacerItem())
        continue;
      const Caption caption = CaptionOf(item);
      if (side == Side::After)
        return caption.label ? caption : Caption{};
      if (caption)
        return caption;
    }
    return {};
  }
  if (auto *form = qobject_cast<QFormLayout *>(place.layout)) {
    int row = 0;
    QFormLayout::ItemRole role = QFormLayout::LabelRole;
    form->getItemPosition(place.index, &row, &role);
    return side == Side::Before && role == QFormLayout::FieldRole ? CaptionOf(form->itemAt(row, QFormLayout::LabelRole))
                                                                  : Caption{};
  }
  if (auto *box = qobject_cast<QBoxLayout *>(place.layout)) {
    const bool across = box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft;
    // In a column only the label above captions what is below it.
    if (!across && side == Side::After)
      return {};
    const bool mirrored = box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop;
    const int step = (side == Side::Before) != mirrored ? -1 : 1;
    for (int i = place.index + step; i >= 0 && i < box->count(); i += step) {
      QLayoutItem *item = box->itemAt(i);
      if (item->spacerItem())
        continue;
      const Caption caption = CaptionOf(item);
      if (side == Side::After) {
        // After a check box, a label followed by a box is that box's caption
        // ("[x] Volume [5] uL"): the check box takes the caption of its row.
        QLayoutItem *next = i + step >= 0 && i + step < box->count() ? box->itemAt(i + step) : nullptr;
        QWidget *own = box->itemAt(place.index)->widget();
        if (qobject_cast<QCheckBox *>(own) && next && next->widget() && IsBox(next->widget()))
          return {};
        return caption.label ? caption : Caption{};
      }
      if (caption || !across)
        return caption;
    }
  }
  return {};
}

// The caption before the item, else the caption of the row its own layout
// stands in (a row of pieces in a column of captions), outwards.
Caption Before(QLayout *top, Place place) {
  while (place.layout) {
    if (const Caption caption = Beside(place, Side::Before))
      return caption;
    if (place.layout == top)
      break;
    place = Find(top, place.layout, nullptr);
  }
  return {};
}

// The heading of the grid the control stands in: a label across the top.
Caption Heading(const Place &place) {
  auto *grid = qobject_cast<QGridLayout *>(place.layout);
  if (!grid || grid->columnCount() < 2)
    return {};
  for (int i = 0; i < grid->count(); ++i) {
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(i, &row, &column, &rows, &columns);
    if (row == 0 && column == 0 && columns == grid->columnCount())
      return qobject_cast<QLabel *>(grid->itemAt(i)->widget()) ? CaptionOf(grid->itemAt(i)) : Caption{};
  }
  return {};
}

// A control placed by position: the label on its line, before it (a check
// or option box: after it).
Caption OnItsLine(QWidget *control, Side side) {
  const QRect own = control->geometry();
  Caption found;
  int nearest = 0;
  for (QLabel *label : control->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
    const QRect at = label->geometry();
    const int overlap = std::min(at.bottom(), own.bottom()) - std::max(at.top(), own.top());
    if (overlap * 2 < std::min(at.height(), own.height()))
      continue;
    // A label's box may reach under the control: its middle decides.
    const int gap = side == Side::Before ? own.left() - at.center().x() : at.center().x() - own.right();
    if (gap < 0 || (found && gap >= nearest))
      continue;
    if (const Caption caption = CaptionOf(label)) {
      found = caption;
      nearest = gap;
    }
  }
  return found;
}

Caption CaptionFor(QWidget *control) {
  QWidget *parent = control->parentWidget();
  QLayout *top = parent ? parent->layout() : nullptr;
  const Place place = Find(top, nullptr, control);
  const bool button = IsUncaptionedButton(control);
  if (!place.layout) {
    if (!parent)
      return {};
    if (const Caption caption = OnItsLine(control, button ? Side::After : Side::Before))
      return caption;
    return OnItsLine(control, button ? Side::Before : Side::After);
  }
  if (button)
    if (const Caption after = Beside(place, Side::After))
      return after;
  if (const Caption before = Before(top, place))
    return before;
  if (!button)
    if (const Caption after = Beside(place, Side::After))
      return after;
  return Heading(place);
}

} // namespace

void InstallControlInterfaces() {
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  QAccessible::installFactory(ControlFactory);
}

void NameByTitle(QWidget *window, const QList<QWidget *> &others) {
  const auto name = [window, others](const QString &title) {
    window->setAccessibleName(title);
    for (QWidget *other : others)
      if (other)
        other->setAccessibleName(title);
  };
  name(window->windowTitle());
  QObject::connect(window, &QWidget::windowTitleChanged, window, name);
}

void NameByLabels(QWidget *page) {
  if (!page)
    return;
  QSet<const QWidget *> labelled;
  for (const QLabel *label : page->findChildren<QLabel *>())
    if (label->buddy())
      labelled.insert(label->buddy());
  for (QWidget *control : page->findChildren<QWidget *>()) {
    if (labelled.contains(control) || !NeedsName(control, page))
      continue;
    const Caption caption = CaptionFor(control);
    if (!caption)
      continue;
    // A label becomes the buddy of what it captions, so the name follows its
    // text; one that captions another already, or whose "&" would turn into
    // a mnemonic, lends its text, as does a check or option box.
    QLabel *label = caption.label;
    if (label && !label->buddy() && !label->text().contains(QLatin1Char('&'))) {
      label->setBuddy(control);
      labelled.insert(control);
    } else {
      control->setAccessibleName(label ? Spoken(label) : caption.text);
    }
  }
  // The text inside an editable list is a control of its own to a screen
  // reader (the one that has the focus): it reads as the list.
  for (QComboBox *list : page->findChildren<QComboBox *>()) {
    QLineEdit *edit = list->lineEdit();
    if (!edit || !edit->accessibleName().isEmpty())
      continue;
    if (QAccessibleInterface *named = QAccessible::queryAccessibleInterface(list))
      edit->setAccessibleName(named->text(QAccessible::Name));
  }
}

} // namespace accessiblenames
