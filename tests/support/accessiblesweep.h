#pragma once
// What a screen reader hears in a window or on a page: every control the
// keyboard reaches has
// - a name of its own: not none, not the caption of the group it stands in
//   (which Qt falls back to for a control without one), and for a list or an
//   edit box not the value it shows;
// - for an editable list, the same name on the text inside it (which holds
//   the focus);
// - the role of what it is (an option button is a radio button even where
//   the page keeps a pair apart by hand, a slider a slider);
// - a name no other control of its group (or of its part of a page) shares,
//   unless both mean the same: a screen reader names the group as it enters
//   it, so names need only be told apart within one. A check or option box
//   and the box it switches on right after it read as one setting ("[x]
//   Dwell time [1] seconds"); an option button and a list after it do not
//   (the list holds a choice of its own).
// No scroll area, frame or plain holder of controls is a Tab stop.
// - Tab leaves it: no table keeps Tab for its cells, no edit box of
//   several lines types it.
// A window itself has a name (its title), and nothing in it is told to a
// screen reader as focused but a named control in sight: nothing hidden,
// nothing without a name, no holder or filler (a scroll area's view, a tab
// widget or button box beside the control inside it that has the keyboard).
// A page to be read (a help topic) reads as a document.

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace testsupport {

// A name as it is meant: control `control` of `module` reads `name`.
struct ExpectedName {
  const char *module;
  const char *control;
  const char *name;
};

// What a screen reader calls the control: its accessible name.
QString AccessibleNameOf(QWidget *control);

// Every object of `window` a screen reader is told is focused, controls and
// the cells and tabs inside them alike, each as its kind and name: one at
// most, however many windows are open. The current cell or tab of a view or
// bar that has the keyboard reads as one with it.
QStringList FocusedReads(QWidget *window);

// The same over the whole program as a screen reader walks it from the
// application: every window, the menu bar's items and menus, a pop-up menu.
QStringList FocusedInTheProgram();

// What a screen reader is told has the keyboard in `window` and is no
// named control in sight (hidden, without a name, a holder or a filler),
// each with what is wrong with it; empty when there is none.
QStringList FocusedFaults(QWidget *window);

// Whether the parts of a page (the frames right under it) are read
// together, as on a command page or in a window, or one at a time, as a
// tool shows its steps.
enum class Parts { Together, Apart };

struct AccessibleSweep {
  QStringList wrong;
  int pages = 0;
  int controls = 0;
  int checked = 0;
  // Only the controls in sight of the page or window swept.
  bool shownOnly = false;

  // The reachable controls under `frame`, told by `module` in what is wrong.
  void Page(const QString &module, QWidget *frame, const std::vector<ExpectedName> &expected = {},
            Parts parts = Parts::Together);
  // A window: its own name, then its controls in sight (a window is swept
  // in each state it shows; a page with the parts it may show, all of them).
  void Window(const QString &module, QWidget *window, const std::vector<ExpectedName> &expected = {});
};

} // namespace testsupport
