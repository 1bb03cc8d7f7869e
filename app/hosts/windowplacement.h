#pragma once
// Where a window of the main program goes. A window shown inside the main
// window is carried by a child window of the document area; sizing or
// moving the window itself there would only shift it inside that frame
// (its toolbar slides under the title bar and an empty band opens), so the
// size and place are given to the frame, and the window fills it.
//
// Places are relative to the area the window opens in: the document area
// for a child window, the main window's client area (or, without one, the
// screen) for a window of its own. A window is kept inside that area: one
// that would reach past an edge moves back in, and one larger than the area
// lies at its top left, so that its title bar shows (the window itself
// keeps what it holds in reach, see Room).

#include <QPoint>
#include <QSize>
#include <optional>

class QWidget;

namespace windowplacement {

// The size of the area `form` opens in.
QSize AreaSize(const QWidget *form, const QWidget *main);

// The largest inner size `form` can have with its frame inside its area
// (the document area less the frame's title bar and borders).
QSize Room(const QWidget *form, const QWidget *main);

// Gives `form` the inner size `client` and puts its frame's top left at
// `topLeft` of its area, or centres the frame there when no place is given;
// either way kept inside the area as far as the size allows.
void Place(QWidget *form, const QSize &client, const QWidget *main, std::optional<QPoint> topLeft = std::nullopt);

// Centres a window of its own over the inner area of the window it belongs
// to; nothing without an owner.
void CentreOver(QWidget &window, const QWidget *owner);

} // namespace windowplacement
