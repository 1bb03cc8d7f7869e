/*
 * Checks for tests what the keyboard reaches in a window. One function sends real Tab presses and
 * follows the application's focus widget; the other presses nothing and returns a text for each
 * access key problem it finds. An empty fault list means nothing was found, while an empty round
 * means no control had the focus at the start.
 */
#include "keyboardreach.h"

#include "accesskeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QTest>
#include <QWidget>

namespace testsupport {

QList<QWidget *> TabRound(int most, bool backwards) {
  QList<QWidget *> reached;
  QWidget *first = QApplication::focusWidget();
  if (!first)
    return reached;
  reached << first;
  for (int i = 0; i < most; ++i) {
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
      break;
    QTest::keyClick(focus, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QWidget *next = QApplication::focusWidget();
    // A return to the first control ends the round. A cycle that passes it by runs on until `most`
    // presses, with contains() keeping repeats out of the list.
    if (!next || next == first)
      break;
    if (!reached.contains(next))
      reached << next;
  }
  return reached;
}

QStringList AccessKeyFaults(QWidget *window, const QSet<QChar> &taken) {
  QStringList faults;
  QHash<QChar, QString> owners;
  const auto check = [&](const QWidget *control, const QString &caption) {
    const QString plain = accesskeys::Plain(caption);
    if (plain.trimmed().isEmpty())
      return;
    const QChar key = accesskeys::KeyOf(caption);
    const QString who = QStringLiteral("%1 \"%2\"").arg(control->objectName(), caption);
    if (key.isNull()) {
      faults << who + QStringLiteral(": no access key");
      return;
    }
    if (taken.contains(key))
      faults << who + QStringLiteral(": the letter of a menu");
    if (owners.contains(key))
      faults << who + QStringLiteral(": the letter of ") + owners.value(key);
    // insert() replaces the earlier owner, so a third control with the same letter is reported
    // against the second.
    owners.insert(key, who);
  };
  for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
    if (button->isVisibleTo(window) && !button->text().isEmpty())
      check(button, button->text());
  for (const QLabel *label : window->findChildren<QLabel *>())
    if (label->isVisibleTo(window) && label->buddy())
      check(label, label->text());
  return faults;
}

} // namespace testsupport
