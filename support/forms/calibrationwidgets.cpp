#include "calibrationwidgets.h"

#include "formlanguage.h"

#include <QComboBox>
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
  list->addItems({QStringLiteral("0.1 mm"), QStringLiteral("1 mm"), QStringLiteral("10 mm"), QStringLiteral("100 mm")});
  return list;
}

QAbstractButton *ArrowButton(Qt::ArrowType type) {
  auto *button = new QToolButton;
  button->setArrowType(type);
  return button;
}

} // namespace calibration
