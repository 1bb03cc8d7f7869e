#pragma once
// Where the keyboard goes when a window closes: back to the control that had
// it before the window opened (the sequence tree, a toolbox button, a field of
// the window below), or, where that control is gone, to the first control of
// the window in front. One rule for every window of the program: dialogs and
// message boxes, the help window, the print preview, and the run, options,
// tool and validation windows that stand in the main window's document area.
//
// A window manager usually activates some window when one closes, and the
// toolkit hands the keyboard to whatever follows the closed window's control
// in the Tab order, which inside the document area is a control of another
// window (a button of a window behind, the editor's own frame). Without a
// window manager no window is active at all and no key reaches the program.
// Either way the keyboard is put back where the user left it, unless a
// window opened since has taken it on purpose.
//
// Where the user left it is the control that had the keyboard when the
// window opened, also when work had just disabled that control (the editor
// held by a validation, a print, a tool talking to the instrument), which
// hands the keyboard on to the next control or to nothing: the control
// still disabled when the window goes has the keyboard back once the work
// lets it go. A window opened since by the user's action (a file opened
// from the closing file dialog, a new sequence, a tool, a file handed
// over) that stands in front keeps the front: no older window is brought
// back over it.
//
// A window that takes no keyboard (a progress window) gives none back. And
// a hand-back brings another window forward at most once per user action
// (a key or mouse button pressed): a window coming forward may do work
// that opens and closes a window of its own, whose hand-back must not
// bring the other window forward again, and so on without end.
//
// Install once the application object exists; it watches every window from
// then on.

#include "platform_export.h"

class QWidget;

namespace focusreturn {

ORBELLE_PLATFORM_EXPORT void Install();

// A control the keyboard can rest on and a screen reader can tell apart:
// shown, enabled, taking the focus, named, and no mere holder of other
// controls (a window, a frame, a scroll area, a page).
ORBELLE_PLATFORM_EXPORT bool IsNamedControl(const QWidget *widget);

// The first control of `window` (in its Tab order) that IsNamedControl
// accepts; nullptr when it has none.
ORBELLE_PLATFORM_EXPORT QWidget *FirstNamedControl(QWidget *window);

// The user brings `window` (one already open: a window of the document
// area chosen from the Window menu) to the front again: when it closes, the
// keyboard goes back to the control the user had it on just before.
ORBELLE_PLATFORM_EXPORT void BroughtToFront(QWidget *window);

// Gives `control` the keyboard: its window (and its window in the main
// window's document area) comes to the front first.
ORBELLE_PLATFORM_EXPORT void GiveKeyboard(QWidget *control);

} // namespace focusreturn
