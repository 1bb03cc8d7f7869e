/*
 * Changes a check box or option button by one of five routes and reports whether its state really
 * flipped, by comparing it with the state read beforehand.
 */
#include "checkways.h"

#include <QAccessible>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace testsupport {

const char *WayName(Way way) {
  switch (way) {
  case Way::Click: return "a mouse click";
  case Way::Space: return "the space bar";
  case Way::Toggle: return "an accessible Toggle";
  case Way::Press: return "an accessible Press";
  case Way::Program: return "the program";
  }
  return "";
}

// An option button already on in an exclusive group stays on however it is pushed, so the result
// is then false.
bool ChangeBox(QAbstractButton *box, Way way) {
  const bool was = box->isChecked();
  switch (way) {
  case Way::Click: {
    // Where the box takes a click: its square and its caption.
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    option.iconSize = box->iconSize();
    const bool radio = qobject_cast<QRadioButton *>(box) != nullptr;
    // The box may be laid out wider than its caption, and a click in the middle of the whole
    // widget could then miss; the style's click area is what the box itself tests against.
    const QRect area = box->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonClickRect : QStyle::SE_CheckBoxClickRect, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, area.center());
    break;
  }
  case Way::Space: QTest::keyClick(box, Qt::Key_Space); break;
  case Way::Toggle:
  case Way::Press: {
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
    if (!accessible || !accessible->actionInterface())
      return false;
    // Toggle has taken effect when this returns, while Press only starts the push, hence the wait
    // of up to 2000 ms that follows.
    accessible->actionInterface()->doAction(way == Way::Toggle ? QAccessibleActionInterface::toggleAction()
                                                               : QAccessibleActionInterface::pressAction());
    // A press clicks as a moment's push of the box.
    if (way == Way::Press && !QTest::qWaitFor([&] { return box->isChecked() != was; }, 2000))
      return false;
    break;
  }
  case Way::Program: box->setChecked(!was); break;
  }
  return box->isChecked() != was;
}

} // namespace testsupport
