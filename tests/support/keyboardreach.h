#pragma once
// What a user without a mouse reaches in a window: the controls Tab goes
// round from where the focus is, and the access keys (Alt and a letter) of
// its buttons and captions.

#include <QList>
#include <QSet>
#include <QStringList>

class QWidget;

namespace testsupport {

// Presses Tab (Shift+Tab when `backwards`) from the control that has the
// focus until it comes back there, at most `most` times; the controls
// reached, in order, starting with the first.
QList<QWidget *> TabRound(int most = 40, bool backwards = false);

// The access keys of `window` that a user could not rely on: a button or a
// label that names a control without one, two with the same letter, one
// with a letter in `taken` (the main window's menus). Only controls in sight.
QStringList AccessKeyFaults(QWidget *window, const QSet<QChar> &taken = {});

} // namespace testsupport
