#pragma once
// Tab order as a page reads, where the order the controls were made in
// differs (a button made after the field below the one it stands beside).

#include <QWidget>

#include <initializer_list>

// Tab goes from each control of `controls` to the next, in the given order.
inline void TabInOrder(std::initializer_list<QWidget *> controls) {
  QWidget *before = nullptr;
  for (QWidget *control : controls) {
    if (before)
      QWidget::setTabOrder(before, control);
    before = control;
  }
}
