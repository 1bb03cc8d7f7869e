#pragma once
// What the keyboard does across the program's windows, beside what the
// toolkit does by itself.
//
// InstallButtonKeys: Enter (Return or the keypad's Enter) presses the push
// or tool button that has the focus, wherever it stands: in a dialog the
// toolkit does so itself, but the program's own windows (the editor, the
// run, options and tool windows inside the main window) are no dialogs.
// Installed once the application object exists.
//
// HideFromScreenReaders: a control that only ever holds the focus for the
// program (never for the user) is reported as invisible and nameless.
//
// InstallOptionGroups: a group of option buttons is one Tab stop, entered
// on its chosen button (the first as the window reads when none is chosen),
// and the arrow keys move the choice inside it. The toolkit leaves the Tab
// stop on whichever button of a group last had the focus: Tab entered a
// page's group on a button not chosen, a screen reader said "not checked",
// and Space there changed the choice. Installed once the application object
// exists.
//
// IsContextMenuKey: Shift+F10, the keyboard's other way to a context menu
// besides the Menu key (which the window system already turns into a
// context-menu event).

#include "platform_export.h"

#include <QList>
#include <QString>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QMenu;
class QPoint;
class QWidget;

namespace keyboardaccess {

ORBELLE_PLATFORM_EXPORT void InstallButtonKeys();

ORBELLE_PLATFORM_EXPORT void HideFromScreenReaders(QWidget *control);

ORBELLE_PLATFORM_EXPORT void InstallOptionGroups();

// The option buttons that make one choice with `option`, as the window
// reads them (top to bottom, left to right): the buttons of its button group
// (also one that is not exclusive: a pair a page keeps apart by hand, since
// a stored command may choose neither), else the auto-exclusive option
// buttons of its parent. Only `option` when it stands alone.
ORBELLE_PLATFORM_EXPORT QList<QAbstractButton *> OptionGroupOf(QAbstractButton *option);

// Makes the chosen button of each group of option buttons in `window` the
// group's one Tab stop.
ORBELLE_PLATFORM_EXPORT void ChosenOptionsTakeTab(QWidget *window);

ORBELLE_PLATFORM_EXPORT bool IsContextMenuKey(const QKeyEvent &event);

// Enter or Return with no modifier but the keypad's.
ORBELLE_PLATFORM_EXPORT bool IsEnterKey(const QKeyEvent &event);

// Gives the key presses of `watched` to `pressed` before the widget sees
// them; `pressed` takes those it handles (true). Lives as long as `watched`.
ORBELLE_PLATFORM_EXPORT void OnKeyPress(QWidget &watched, std::function<bool(const QKeyEvent &)> pressed);

// Escape closes a window that has nothing to cancel but itself: true (the
// event taken) when the key was Escape.
ORBELLE_PLATFORM_EXPORT bool CloseOnEscape(QWidget &window, QKeyEvent &event);

// A pop-up menu opened from the keyboard (the Menu key, Shift+F10) at a
// screen position: it starts on its first item, as a menu of the menu bar
// does, so the keyboard and a screen reader are in it at once (a submenu
// there is not opened).
ORBELLE_PLATFORM_EXPORT void OpenMenuByKey(QMenu &menu, const QPoint &globalPos);

// A caption with its access key on `letter`: the first of that letter
// (either case) that begins a word, else the first anywhere. A caption
// that has a key already, or lacks the letter (another language's), is
// kept as it is.
ORBELLE_PLATFORM_EXPORT QString WithAccessKey(const QString &caption, QChar letter);

} // namespace keyboardaccess
