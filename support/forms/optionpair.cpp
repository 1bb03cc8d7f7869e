#include "optionpair.h"

#include <QRadioButton>

void KeepOptionsApart(QRadioButton *first, QRadioButton *second, QObject *context, std::function<void()> changed) {
  for (QRadioButton *option : {first, second}) {
    QRadioButton *other = option == first ? second : first;
    option->setAutoExclusive(false);
    QObject::connect(option, &QRadioButton::clicked, context, [option] { option->setChecked(true); });
    QObject::connect(option, &QRadioButton::toggled, context, [other, changed](bool on) {
      if (on)
        other->setChecked(false);
      changed();
    });
  }
}
