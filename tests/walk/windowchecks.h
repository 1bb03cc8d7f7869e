#pragma once
// What a user needs of a window inside the main window: every button of it
// can be brought into sight. A button is reachable when no widget between it
// and the document area cuts it off, and the document area's scroll bars
// can bring it into view (a scroll area inside a page counts as bringing its
// contents into view too). The answers are sentences naming what is wrong,
// so a failing test reads as a finding.

#include <QRect>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QMdiArea;
class QScrollBar;
class QWidget;

namespace windowchecks {

// Why `widget` cannot be brought into sight in `area`; "" when it can.
QString Unreachable(const QWidget *widget, const QMdiArea &area);

// The findings for every shown button inside `window` (its push buttons,
// tool buttons, check boxes and the like), leaving out those inside `skip`.
QStringList UnreachableButtons(const QWidget &window, const QMdiArea &area, const QWidget *skip = nullptr);

// A pane that its own scroll bars move inside a view (the sequence editor's
// command pane): why a button inside it cannot be brought into the part of
// the view the bars leave free; "" when it can.
struct ScrolledPane {
  const QWidget *pane = nullptr;
  const QWidget *view = nullptr;
  const QWidget *horizontal = nullptr; // the bar (or its strip) along the bottom
  const QScrollBar *horizontalBar = nullptr;
  const QWidget *vertical = nullptr; // the bar along the right
  const QScrollBar *verticalBar = nullptr;
};
QStringList UnreachableInPane(const ScrolledPane &pane);

// A page laid out by layouts that was given less room than its layouts need
// (its minimum size hint), so they squeeze or clip its controls; "" when not.
QString Squeezed(const QWidget &page);

// The controls of `page` that are cut at a side where it shows in `view`
// (an ancestor of it): a label or a button narrower than its text, a
// control reaching past the left or right edge of a widget that holds it or
// of `view`. Heights are not looked at: the view may scroll a page up and
// down, never sideways. Only shown controls count.
QStringList CutSideways(const QWidget &page, const QWidget &view);

// Why the title bar of each window of the document area is not wholly in
// sight (outside the area, or under a window in front of it), and which
// windows share a top left corner.
QStringList HiddenTitleBars(const QMdiArea &area);

// How many of the direct children of `pane` are shown.
int ShownChildren(const QWidget &pane);

} // namespace windowchecks
