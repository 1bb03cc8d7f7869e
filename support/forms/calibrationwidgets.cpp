/*
 * Makes the small controls the calibration pages are assembled from, with object names and
 * accessible names set on creation. Labels go through PageLabel, so they all wrap; NameByLabels
 * runs last, once a grid is filled.
 */
#include "calibrationwidgets.h"

#include "formlanguage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace calibration {

QLabel *TitleLabel(QWidget *parent, const QString &text) {
  QLabel *title = PageLabel(parent, QStringLiteral("lblTitle"), text);
  QFont bold = title->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  title->setFont(bold);
  return title;
}

QLabel *PageLabel(QWidget *parent, const QString &name, const QString &caption) {
  auto *label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

QLabel *FieldLabel(QWidget *parent, int index, const QString &caption) {
  return PageLabel(parent, ControlArrayName(QStringLiteral("lblField"), index), caption);
}

QLineEdit *PositionBox(QWidget *parent, const QString &name) {
  auto *box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setReadOnly(true);
  return box;
}

QComboBox *JogStepList(QWidget *parent, const QString &name) {
  auto *list = new QComboBox(parent);
  list->setObjectName(name);
  // Adding items to an empty combo box selects the first, so a new list starts at "0.1 mm".
  list->addItems({QStringLiteral("0.1 mm"), QStringLiteral("1 mm"), QStringLiteral("10 mm"), QStringLiteral("100 mm")});
  return list;
}

QAbstractButton *ArrowButton(Qt::ArrowType type, const QString &name) {
  auto *button = new QToolButton;
  button->setArrowType(type);
  button->setAccessibleName(name);
  return button;
}

// Links a row only if column 0 holds a label and column 1 a widget that is not itself a label.
// Empty cells and nested layouts are skipped, and a control spanning further columns is still
// found.
void NameByLabels(QGridLayout *grid) {
  for (int row = 0; row < grid->rowCount(); ++row) {
    QLayoutItem *first = grid->itemAtPosition(row, 0);
    QLayoutItem *second = grid->itemAtPosition(row, 1);
    auto *label = first ? qobject_cast<QLabel *>(first->widget()) : nullptr;
    QWidget *control = second ? second->widget() : nullptr;
    if (label && control && !qobject_cast<QLabel *>(control))
      label->setBuddy(control);
  }
}

} // namespace calibration
