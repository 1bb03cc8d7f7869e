#include "accessiblenames.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSet>
#include <QTextEdit>

namespace accessiblenames {

namespace {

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

QAccessibleInterface *ListBoxFactory(const QString &className, QObject *object) {
  if (className == QLatin1String("QComboBox") && object && object->isWidgetType())
    if (auto *box = qobject_cast<QComboBox *>(object))
      return new AccessibleListBox(box);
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

bool NeedsName(const QWidget *widget, const QWidget *page) {
  if (!widget->accessibleName().isEmpty() || InsideListBox(widget, page))
    return false;
  return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget) ||
         qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
         qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractItemView *>(widget) ||
         IsUncaptionedButton(widget);
}

QLabel *Caption(QLayoutItem *item) {
  auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
  return label && !label->text().trimmed().isEmpty() ? label : nullptr;
}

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

// The label right before or after the item, with nothing but space between.
QLabel *Beside(const Place &place, Side side) {
  if (auto *grid = qobject_cast<QGridLayout *>(place.layout)) {
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(place.index, &row, &column, &rows, &columns);
    const int step = side == Side::Before ? -1 : 1;
    for (int c = side == Side::Before ? column - 1 : column + columns; c >= 0 && c < grid->columnCount(); c += step) {
      QLayoutItem *item = grid->itemAtPosition(row, c);
      if (!item || item->spacerItem())
        continue;
      return Caption(item);
    }
    return nullptr;
  }
  if (auto *form = qobject_cast<QFormLayout *>(place.layout)) {
    int row = 0;
    QFormLayout::ItemRole role = QFormLayout::LabelRole;
    form->getItemPosition(place.index, &row, &role);
    return side == Side::Before && role == QFormLayout::FieldRole ? Caption(form->itemAt(row, QFormLayout::LabelRole))
                                                                  : nullptr;
  }
  if (auto *box = qobject_cast<QBoxLayout *>(place.layout)) {
    const bool across = box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft;
    // In a column only the label above captions what is below it.
    if (!across && side == Side::After)
      return nullptr;
    const bool mirrored = box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop;
    const int step = (side == Side::Before) != mirrored ? -1 : 1;
    for (int i = place.index + step; i >= 0 && i < box->count(); i += step) {
      QLayoutItem *item = box->itemAt(i);
      if (item->spacerItem())
        continue;
      return Caption(item);
    }
  }
  return nullptr;
}

// The label before the item, else the caption of the row its own layout
// stands in (a row of pieces in a column of captions), outwards.
QLabel *Before(QLayout *top, Place place) {
  while (place.layout) {
    if (QLabel *label = Beside(place, Side::Before))
      return label;
    if (place.layout == top)
      break;
    place = Find(top, place.layout, nullptr);
  }
  return nullptr;
}

QLabel *LabelFor(QWidget *control) {
  QWidget *parent = control->parentWidget();
  QLayout *top = parent ? parent->layout() : nullptr;
  const Place place = Find(top, nullptr, control);
  if (!place.layout)
    return nullptr;
  if (IsUncaptionedButton(control)) {
    if (QLabel *after = Beside(place, Side::After))
      return after;
    return Before(top, place);
  }
  if (QLabel *before = Before(top, place))
    return before;
  return Beside(place, Side::After);
}

// A label's text as it reads: a mnemonic marks no letter of it.
QString Spoken(const QLabel *label) {
  QString text = label->text();
  if (label->buddy()) {
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  }
  return text.simplified();
}

} // namespace

void InstallListBoxNames() {
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  QAccessible::installFactory(ListBoxFactory);
}

void NameByLabels(QWidget *page) {
  if (!page)
    return;
  const QList<QLabel *> labels = page->findChildren<QLabel *>();
  QSet<const QWidget *> labelled;
  for (const QLabel *label : labels)
    if (label->buddy())
      labelled.insert(label->buddy());
  for (QWidget *control : page->findChildren<QWidget *>()) {
    if (labelled.contains(control) || !NeedsName(control, page))
      continue;
    QLabel *label = LabelFor(control);
    if (!label)
      continue;
    // A label becomes the buddy of what it captions, so the name follows its
    // text; one that captions another already, or whose "&" would turn into
    // a mnemonic, lends its text.
    if (!label->buddy() && !label->text().contains(QLatin1Char('&'))) {
      label->setBuddy(control);
      labelled.insert(control);
    } else {
      control->setAccessibleName(Spoken(label));
    }
  }
}

} // namespace accessiblenames
