#pragma once
// Answers each operator prompt of a run (insert the tips, take them off)
// with its Continue button, as an operator at the instrument would.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace testsupport {

class OperatorHand {
public:
  OperatorHand() {
    QObject::connect(&timer_, &QTimer::timeout, [] {
      for (QWidget *top : QApplication::topLevelWidgets())
        for (QPushButton *next : top->findChildren<QPushButton *>())
          if (next->isVisible() && next->isEnabled() && next->text().remove(u'&') == u"Continue") {
            QTest::mouseClick(next, Qt::LeftButton);
            return;
          }
    });
    timer_.start(100);
  }

private:
  QTimer timer_;
};

} // namespace testsupport
