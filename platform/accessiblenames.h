#pragma once
// What a screen reader says a control is.
//
// InstallControlInterfaces: a list box is named by its purpose like every
// other control, by its own accessible name or the label that is its buddy
// (the toolkit's own description of a list box names it by the entry it
// shows on this desktop, so two lists of step sizes would both read
// "0.1 mm"); an option button says it is a radio button even where a page
// keeps a pair apart by hand (the toolkit would call it a check box); a
// pop-up menu opened on its own (the command tree's) is among the program's
// windows while it is open, with its items, as the menu bar's menus are
// found through the bar; a holder that hands the keyboard on to a control
// of its own (a tab widget to its page tabs, a button box to its default
// button) is not told as focused beside that control; the current cell of
// a tree, list or table and the current tab of a tab bar are told as
// focused only while that view or bar has the keyboard (no menu open over
// it); the menu bar's item only while the bar has the keyboard and no menu
// is open, an open menu's entry only while that menu is the one in front,
// the menu bar itself never; a window, and a window's frame inside the main
// window, is told as active, never as focused beside the control inside it;
// so that one object at a time is. The list that drops down from a list box
// reads as the list box. Installed once the application object exists,
// before the first window.
//
// NameByLabels gives the edit boxes, lists, sliders and check and option
// boxes of a page built in layouts the caption they stand beside: a box the
// label beside it (left, or in the row's caption column), a check or option box
// without a text of its own the label after it. A control named already (an
// accessible name, a label that is its buddy, a button's own text) keeps its
// name; the edit box of an editable list takes the list's name. Run again,
// it names only what was added since.

#include "platform_export.h"

#include <QList>

class QWidget;

namespace accessiblenames {

ORBELLE_PLATFORM_EXPORT void InstallControlInterfaces();

ORBELLE_PLATFORM_EXPORT void NameByLabels(QWidget *page);

// A window that the main window places in its document area is no
// top-level window there, and the toolkit names only those by their title:
// `window` and `others` (its page, say) are named by its title, now and
// whenever it changes.
ORBELLE_PLATFORM_EXPORT void NameByTitle(QWidget *window, const QList<QWidget *> &others = {});

} // namespace accessiblenames
