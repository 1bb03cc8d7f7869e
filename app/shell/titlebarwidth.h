#pragma once
// How wide a child window of the document area must be for its title bar
// to show its whole title beside the bar's buttons. The arrangements give
// no window less: a title cut to nothing leaves the user guessing which
// window is which.

class QMdiSubWindow;

// The least frame width at which `sub`'s title bar shows its title uncut
// (in the bold face some styles draw it in, with the room a style leaves
// around an elided title).
int TitleBarWidth(const QMdiSubWindow &sub);
