#pragma once
// Access keys (the underlined letters that Alt reaches) for the captions of
// a window: one letter each and no two alike. A caption whose letter is
// free keeps it; one whose letter is taken (or that has none, as captions
// read from the language tables come) gets the first free letter of its
// caption, a word's first letter before the others; one with no free letter
// keeps its caption without a key rather than share one.
//
// A window that the main window places in its document area shares the
// keyboard with the main window's menu bar: Alt and a menu's letter would
// reach both, so neither would answer. Such a window leaves those letters to
// the menus.

#include "platform_export.h"

#include <QList>
#include <QSet>
#include <QStringList>

class QWidget;

namespace accesskeys {

// The captions with their keys, in the order given; letters in `taken`
// (lower case) belong to others.
ORBELLE_PLATFORM_EXPORT QStringList Unique(const QStringList &captions, QSet<QChar> taken = {});

// The access key of a caption in lower case ("&&" is a plain "&"); a null
// character for none.
ORBELLE_PLATFORM_EXPORT QChar KeyOf(const QString &caption);

// The letters of the menu bar of the window that holds `mainWindow`; with
// none given, of the program's main window (none without a menu bar).
ORBELLE_PLATFORM_EXPORT QSet<QChar> MenuBarLetters(const QWidget *mainWindow);

// Gives the buttons, the labels that name a control (their buddy) and the
// check-box group boxes among `controls` keys of their own, in the order
// given; other widgets are passed over.
ORBELLE_PLATFORM_EXPORT void Give(const QList<QWidget *> &controls, const QSet<QChar> &taken = {});

// Gives every caption of `window` that Alt can reach a key of its own, as
// Give does, in the order the window holds them: its buttons, the labels
// that name a control, the check-box group boxes, the frames whose title
// has a key (which leads to their first control) and the tabs of its tab
// bars. Controls a window hides (a wizard's other steps, a button row it
// does not show) are passed over and keep what they have; the pages of a
// tab or stacked page that is not in front are given keys too, since a user
// turns to them: each page's own beside those of the controls around the
// pages (only one page shows at a time). Run again as a window shows other
// controls, it keeps every key that is still free.
ORBELLE_PLATFORM_EXPORT void GiveWindow(QWidget *window, const QSet<QChar> &taken = {});

// A caption as it reads: no key marked, "&&" a plain "&".
ORBELLE_PLATFORM_EXPORT QString Plain(const QString &caption);

} // namespace accesskeys
