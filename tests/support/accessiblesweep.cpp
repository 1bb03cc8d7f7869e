#include "accessiblesweep.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>

namespace testsupport {

namespace {

const QGroupBox *GroupOf(const QWidget *widget) {
  for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
    if (const auto *group = qobject_cast<const QGroupBox *>(up))
      return group;
  return nullptr;
}

QAccessibleInterface *Accessible(QWidget *control) { return QAccessible::queryAccessibleInterface(control); }

// What a list or an edit box shows: its entry, its text. A list without
// entries is given one, so that a name taken from the value would show.
QString ShownValue(QWidget *control) {
  if (auto *list = qobject_cast<QComboBox *>(control)) {
    if (list->currentText().isEmpty()) {
      list->addItem(QStringLiteral("0.1 mm"));
      list->setCurrentIndex(list->count() - 1);
    }
    return list->currentText();
  }
  if (auto *edit = qobject_cast<QLineEdit *>(control))
    return edit->text();
  return {};
}

// Named by something of its own: an accessible name, a label that is its
// buddy, a button's own text.
bool OwnName(const QWidget *control) {
  if (!control->accessibleName().isEmpty())
    return true;
  if (const auto *button = qobject_cast<const QAbstractButton *>(control); button && !button->text().isEmpty())
    return true;
  for (const QLabel *label : control->window()->findChildren<QLabel *>())
    if (label->buddy() == control)
      return true;
  return false;
}

bool InsideAList(const QWidget *control) {
  for (const QWidget *up = control->parentWidget(); up; up = up->parentWidget())
    if (qobject_cast<const QComboBox *>(up) || qobject_cast<const QAbstractSpinBox *>(up))
      return true;
  return false;
}

bool Reachable(const QWidget *control) {
  return (control->focusPolicy() & Qt::TabFocus) && !control->focusProxy() && !qobject_cast<const QLabel *>(control) &&
         !InsideAList(control);
}

// Something that only holds controls: a scroll area, a frame, a plain
// widget. Tab goes from control to control, never to one of these.
bool IsHolder(const QWidget *control) {
  const QLatin1String kind(control->metaObject()->className());
  return qobject_cast<const QScrollArea *>(control) || kind == QLatin1String("QWidget") ||
         kind == QLatin1String("QFrame");
}

bool IsSwitch(const QWidget *control) {
  return qobject_cast<const QCheckBox *>(control) || qobject_cast<const QRadioButton *>(control);
}

// A check box turns on the value of the box after it, and an option button
// the amount typed after it: each pair reads as one setting. A list after
// an option button holds a choice of its own ("( ) Incremental [pattern]")
// and needs a name of its own.
bool SwitchesOn(const QWidget *control, const QWidget *after) {
  if (qobject_cast<const QCheckBox *>(control))
    return true;
  return qobject_cast<const QRadioButton *>(control) && !qobject_cast<const QComboBox *>(after);
}

// The role a control must report, by what it is; -1 for a kind not listed.
int ExpectedRole(const QWidget *control) {
  using R = QAccessible::Role;
  if (qobject_cast<const QRadioButton *>(control))
    return R::RadioButton;
  if (qobject_cast<const QCheckBox *>(control))
    return R::CheckBox;
  if (const auto *button = qobject_cast<const QAbstractButton *>(control))
    return button->isCheckable() ? -1 : R::Button;
  if (qobject_cast<const QScrollBar *>(control))
    return R::ScrollBar;
  if (qobject_cast<const QAbstractSlider *>(control))
    return R::Slider;
  if (qobject_cast<const QComboBox *>(control))
    return R::ComboBox;
  if (qobject_cast<const QAbstractSpinBox *>(control))
    return R::SpinBox;
  // A page to be read (a help topic) is a document, not a label.
  if (qobject_cast<const QTextBrowser *>(control))
    return R::Document;
  if (qobject_cast<const QLineEdit *>(control) || qobject_cast<const QPlainTextEdit *>(control) ||
      qobject_cast<const QTextEdit *>(control))
    return R::EditableText;
  if (qobject_cast<const QTableView *>(control))
    return R::Table;
  if (qobject_cast<const QTreeView *>(control))
    return R::Tree;
  if (qobject_cast<const QListView *>(control))
    return R::List;
  return -1;
}

// Controls of one page that share a name because they mean the same: boxes
// that stand in one place for one value, one shown at a time.
const struct {
  const char *module;
  QStringList controls;
} kSameMeaning[] = {
    {"OBGlobalValue", {"txtDefault", "chkDefault"}},
    {"OBGlobalValueAssign", {"txtValueFixed", "chkValueFixed"}},
    {"OBGlobalValueExport", {"cboInsertValue_0", "cboInsertValue_1", "cboInsertValue_2", "cboInsertValue_3"}},
};

bool SameMeaning(const QString &module, const QString &a, const QString &b) {
  for (const auto &same : kSameMeaning)
    if (module == QLatin1String(same.module) && same.controls.contains(a) && same.controls.contains(b))
      return true;
  return false;
}

// The parts of a tool's page that it shows together (the others one at a
// time).
const struct {
  const char *module;
  QStringList parts;
} kShownTogether[] = {
    {"OBPCalibrateXY", {"fraPosition", "fraStage", "fraZAxis"}},
    {"OBPCalibrateSDXY", {"fraPosition", "fraStage", "fraZAxis"}},
    {"OBPCalibrateNest", {"fraPosition", "fraStage", "fraZAxis"}},
    {"OBPCalibrateS", {"fraPosition", "fraStage", "fraZAxis"}},
    {"OBPCalibrate", {"fraPipettingModule", "fraCalibrationSteps"}},
};

// The page of a tab widget that holds `control`, if any.
const QWidget *TabPageOf(const QWidget *control, const QWidget *frame) {
  for (const QWidget *up = control; up && up != frame; up = up->parentWidget())
    if (const QWidget *stack = up->parentWidget(); stack && qobject_cast<const QTabWidget *>(stack->parentWidget()))
      return up;
  return nullptr;
}

// Where a name must be told apart: the window or page, all of it, since a
// screen reader reads what stands side by side; a tab of a tab widget is
// read apart, and so is each part of a tool's page (its frames, shown one at
// a time) unless the tool shows them together.
const QWidget *RegionOf(const QString &module, const QWidget *control, const QWidget *frame, Parts parts) {
  if (const QWidget *tab = TabPageOf(control, frame))
    return tab;
  if (parts == Parts::Together)
    return frame;
  const QWidget *part = control;
  while (part->parentWidget() && part->parentWidget() != frame)
    part = part->parentWidget();
  if (part->parentWidget() != frame || part == control)
    return frame;
  for (const auto &together : kShownTogether)
    if (module == QLatin1String(together.module) && together.parts.contains(part->objectName()))
      for (const QWidget *first : frame->findChildren<QWidget *>(together.parts.first(), Qt::FindDirectChildrenOnly))
        return first;
  return part;
}

} // namespace

QString AccessibleNameOf(QWidget *control) {
  QAccessibleInterface *accessible = Accessible(control);
  return accessible ? accessible->text(QAccessible::Name) : QString();
}

void AccessibleSweep::Page(const QString &module, QWidget *frame, const std::vector<ExpectedName> &expected,
                           Parts parts) {
  ++pages;
  // The reachable controls of each group, in the order they were made.
  QHash<const QWidget *, QList<QWidget *>> groups;
  QList<const QWidget *> order;
  for (QWidget *control : frame->findChildren<QWidget *>()) {
    if (!Reachable(control) || (shownOnly && !control->isVisibleTo(frame)))
      continue;
    ++controls;
    const QString value = ShownValue(control);
    const QString name = AccessibleNameOf(control);
    const QGroupBox *group = GroupOf(control);
    const QString where = QStringLiteral("%1: %2 (%3) \"%4\"")
                              .arg(module,
                                   control->objectName().isEmpty() && control->parentWidget()
                                       ? QStringLiteral("a control in ") + control->parentWidget()->objectName()
                                       : control->objectName(),
                                   QLatin1String(control->metaObject()->className()), name);
    for (const ExpectedName &e : expected)
      if (module == QLatin1String(e.module) && control->objectName() == QLatin1String(e.control)) {
        ++checked;
        if (name != QLatin1String(e.name))
          wrong << QStringLiteral("%1: %2 is \"%3\", not \"%4\"")
                       .arg(module, control->objectName(), name, QLatin1String(e.name));
      }
    if (IsHolder(control))
      wrong << where + QStringLiteral(": a holder of controls is a Tab stop");
    else if (name.trimmed().isEmpty())
      wrong << where + QStringLiteral(": no name");
    else if (group && name == group->title() && !OwnName(control))
      wrong << where + QStringLiteral(": the caption of its group");
    else if (!value.isEmpty() && name == value)
      wrong << where + QStringLiteral(": the value it shows");
    // The text of an editable list holds the focus: it reads as the list.
    if (const auto *list = qobject_cast<const QComboBox *>(control); list && list->lineEdit()) {
      if (const QString text = AccessibleNameOf(list->lineEdit()); text != name)
        wrong << where + QStringLiteral(": its text reads \"%1\"").arg(text);
    }
    // Tab leaves every control: a table moves inside by the arrow keys, an
    // edit box of several lines leaves its tabs to be typed another way.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(control); view && view->tabKeyNavigation())
      wrong << where + QStringLiteral(": Tab does not leave it");
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(control);
        edit && !edit->isReadOnly() && !edit->tabChangesFocus())
      wrong << where + QStringLiteral(": Tab does not leave it");
    if (const auto *edit = qobject_cast<const QTextEdit *>(control);
        edit && !edit->isReadOnly() && !edit->tabChangesFocus())
      wrong << where + QStringLiteral(": Tab does not leave it");
    const int role = ExpectedRole(control);
    QAccessibleInterface *accessible = Accessible(control);
    if (role >= 0 && (!accessible || int(accessible->role()) != role))
      wrong << where + QStringLiteral(": role %1, not %2").arg(accessible ? int(accessible->role()) : -1).arg(role);
    const QWidget *key = RegionOf(module, control, frame, parts);
    if (!groups.contains(key))
      order << key;
    groups[key] << control;
  }
  // A group reads as its own caption.
  for (QGroupBox *group : frame->findChildren<QGroupBox *>()) {
    if (shownOnly && !group->isVisibleTo(frame))
      continue;
    QString title = group->title();
    title.replace(QLatin1String("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
    if (!title.trimmed().isEmpty() && AccessibleNameOf(group) != title)
      wrong << QStringLiteral("%1: group %2 \"%3\" reads \"%4\"")
                   .arg(module, group->objectName(), title, AccessibleNameOf(group));
  }
  for (const QWidget *key : order) {
    const QList<QWidget *> &members = groups[key];
    for (int i = 0; i < members.size(); ++i)
      for (int j = i + 1; j < members.size(); ++j) {
        QWidget *a = members[i];
        QWidget *b = members[j];
        const QString name = AccessibleNameOf(a);
        if (name.isEmpty() || name != AccessibleNameOf(b))
          continue;
        const bool switchAndItsBox = j == i + 1 && SwitchesOn(a, b) && !IsSwitch(b);
        if (switchAndItsBox || SameMeaning(module, a->objectName(), b->objectName()))
          continue;
        wrong << QStringLiteral("%1: %2 and %3 are both \"%4\"").arg(module, a->objectName(), b->objectName(), name);
      }
  }
}

namespace {
// What a screen reader is told holds the focus in `window`: every object
// of its accessible tree (controls and what the toolkit shows of their
// insides, a scroll area's view say) that says it is focused, and what has
// the keyboard. The cells of a table or a list are left out: they read as
// what they show.
QList<QWidget *> FocusedObjects(QWidget *window) {
  QList<QWidget *> focused;
  QList<QAccessibleInterface *> open{QAccessible::queryAccessibleInterface(window)};
  while (!open.isEmpty()) {
    QAccessibleInterface *at = open.takeLast();
    if (!at || !at->isValid() || !at->object() || !at->object()->isWidgetType())
      continue;
    auto *widget = static_cast<QWidget *>(at->object());
    if (widget != window && at->state().focused && !focused.contains(widget))
      focused << widget;
    for (int i = 0; i < at->childCount(); ++i)
      open << at->child(i);
  }
  if (QWidget *focus = QApplication::focusWidget(); focus && window->isAncestorOf(focus) && !focused.contains(focus))
    focused << focus;
  return focused;
}
} // namespace

namespace {
// What is wrong with `focused` being told as focused: "" when it is a
// control a user can see and a screen reader names.
QString FocusedFault(QWidget *focused) {
  QAccessibleInterface *reader = Accessible(focused);
  if (!reader || !reader->isValid())
    return QStringLiteral("is told as focused and has no reader interface");
  if (!focused->isVisible() || reader->state().invisible)
    return QStringLiteral("is told as focused and is hidden");
  switch (reader->role()) {
  case QAccessible::Client:
  case QAccessible::Pane:
  case QAccessible::Window:
  case QAccessible::Grouping:
  case QAccessible::Border:
  case QAccessible::Whitespace:
  case QAccessible::LayeredPane:
  case QAccessible::Separator:
  case QAccessible::NoRole: return QStringLiteral("is told as focused and only holds or fills (a holder, a filler)");
  default: break;
  }
  if (reader->text(QAccessible::Name).trimmed().isEmpty())
    return QStringLiteral("is told as focused and has no name");
  return {};
}
} // namespace

namespace {
// Every object under `root` (`root` itself left out) said to be focused.
QStringList FocusedUnder(QAccessibleInterface *root) {
  QStringList told;
  QSet<QAccessibleInterface *> seen;
  const QObject *window = root ? root->object() : nullptr;
  QList<QAccessibleInterface *> open{root};
  while (!open.isEmpty()) {
    QAccessibleInterface *at = open.takeLast();
    if (!at || seen.contains(at) || !at->isValid())
      continue;
    seen.insert(at);
    // The current cell or tab of a view or bar that has the keyboard reads
    // with it, as the one place the keys go.
    const bool withItsControl = !at->object() && at->parent() && at->parent()->state().focused;
    if (at->object() != window && at->state().focused && !withItsControl) {
      const QObject *object = at->object();
      told << QStringLiteral("%1 \"%2\"")
                  .arg(object ? QString::fromLatin1(object->metaObject()->className())
                              : QStringLiteral("a cell, tab or item of ") +
                                    QString::fromLatin1(at->parent() && at->parent()->object()
                                                            ? at->parent()->object()->metaObject()->className()
                                                            : "?"),
                       at->text(QAccessible::Name));
    }
    for (int i = 0; i < at->childCount(); ++i)
      open << at->child(i);
  }
  return told;
}
} // namespace

QStringList FocusedReads(QWidget *window) { return FocusedUnder(QAccessible::queryAccessibleInterface(window)); }

QStringList FocusedInTheProgram() { return FocusedUnder(QAccessible::queryAccessibleInterface(qApp)); }

QStringList FocusedFaults(QWidget *window) {
  QStringList faults;
  for (QWidget *focused : FocusedObjects(window))
    if (const QString fault = FocusedFault(focused); !fault.isEmpty())
      faults << QStringLiteral("%1 (%2, %3x%4) in %5 %6")
                    .arg(focused->objectName(), QLatin1String(focused->metaObject()->className()))
                    .arg(focused->width())
                    .arg(focused->height())
                    .arg(focused->parentWidget() ? focused->parentWidget()->objectName() : QString(), fault);
  return faults;
}

void AccessibleSweep::Window(const QString &module, QWidget *window, const std::vector<ExpectedName> &expected) {
  if (AccessibleNameOf(window).trimmed().isEmpty())
    wrong << module + QStringLiteral(": the window has no name");
  // The focus is told as a named control a user can see: a hidden control,
  // an unnamed one, or a holder or filler said to be focused reads as
  // nothing at all.
  for (const QString &fault : FocusedFaults(window))
    wrong << module + QStringLiteral(": ") + fault;
  // One thing has the keyboard: a screen reader told of two cannot say
  // which one the keys go to.
  if (const QStringList told = FocusedReads(window); told.size() > 1)
    wrong << module + QStringLiteral(": %1 objects are told as focused: %2").arg(told.size()).arg(told.join(u", "));
  const bool all = shownOnly;
  shownOnly = true;
  Page(module, window, expected);
  shownOnly = all;
}

} // namespace testsupport
