/*
 * Lets two option buttons clear each other through their toggled signals instead of Qt's own
 * exclusiveness, which is switched off for both.
 */
#include "optionpair.h"

#include <QButtonGroup>
#include <QRadioButton>

void KeepOptionsApart(QRadioButton *first, QRadioButton *second, QObject *context, std::function<void()> changed) {
  MarkOptionPair(first, second, context);
  for (QRadioButton *option : {first, second}) {
    QRadioButton *other = option == first ? second : first;
    option->setAutoExclusive(false);
    // With exclusiveness off, a click on a chosen option has already toggled it off when clicked
    // arrives; this turns it on again.
    QObject::connect(option, &QRadioButton::clicked, context, [option] { option->setChecked(true); });
    QObject::connect(option, &QRadioButton::toggled, context, [other, changed](bool on) {
      if (on)
        other->setChecked(false);
      changed();
    });
  }
}

void MarkOptionPair(QRadioButton *first, QRadioButton *second, QObject *context) {
  auto *pair = new QButtonGroup(context);
  pair->setExclusive(false);
  pair->addButton(first);
  pair->addButton(second);
}
