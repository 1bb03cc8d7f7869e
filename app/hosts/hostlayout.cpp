#include "hostlayout.h"

#include <algorithm>
#include <cmath>

namespace hostlayout {

namespace {

// The view of a frame in at most `room`: the frame's own size while it
// fits, else the room, with a scroll bar along each side the frame passes
// (a bar across takes height from the view and may bring the other along).
QSize View(const QSize &frame, const QSize &room, int bar) {
  if (!room.isValid())
    return frame;
  bool down = frame.height() > room.height();
  const bool across = frame.width() + (down ? bar : 0) > room.width();
  down = down || (across && frame.height() + bar > room.height());
  const QSize wanted(frame.width() + (down ? bar : 0), frame.height() + (across ? bar : 0));
  // However small the room, the view keeps room for its bars.
  const QSize least(down ? 2 * bar : 0, across ? 2 * bar : 0);
  return wanted.boundedTo(room).expandedTo(least);
}

// The room the view has in a window of at most `room`: less than nothing
// is no room at all (the view then keeps only its scroll bars).
QSize Inner(const QSize &room, int across, int down) {
  return QSize(std::max(0, room.width() - across), std::max(0, room.height() - down));
}

// What the window has around the page's view: across, its margin; down,
// its button row and status bar.
QSize Around(const Input &in) {
  if (in.kind == Kind::AddIn) {
    const int buttons = in.showButtons ? in.buttons.height() : 0;
    const int status = in.showStatusBar ? in.statusHeight : 0;
    return QSize(TwipsToPixels(125), buttons + status);
  }
  return QSize(TwipsToPixels(100), TwipsToPixels(150) + in.buttonHeight + in.statusHeight);
}

} // namespace

Result Layout(const Input &in) {
  Result out;
  const QSize around = Around(in);
  const QSize room = in.room.isValid() ? Inner(in.room, around.width(), around.height()) : QSize();
  out.view = View(in.frame, room, in.scrollBarExtent);
  if (in.kind == Kind::AddIn) {
    const int margin = around.width();
    // A page narrower than the button row still leaves every button inside the window.
    const int rowWidth = in.showButtons ? in.buttons.width() + 2 * margin : 0;
    out.client = QSize(qMax(out.view.width() + margin, rowWidth), out.view.height() + around.height());
    out.buttons = QPoint(out.client.width() - in.buttons.width() - margin, out.view.height());
  } else {
    out.client = QSize(qMax(out.view.width(), in.buttons.width()) + around.width(), out.view.height() + around.height());
    out.buttons = QPoint(static_cast<int>(std::lround((out.client.width() - in.buttons.width()) * 0.5)),
                         out.view.height() + TwipsToPixels(50));
  }
  out.statusTop = out.client.height() - (in.kind == Kind::AddIn && !in.showStatusBar ? 0 : in.statusHeight);
  return out;
}

Result Least(const Input &in) {
  Input least = in;
  const int bar = in.scrollBarExtent;
  const int page = std::clamp(in.pageButtonsRight, 0, in.frame.width());
  least.room = QSize(page + bar, 2 * bar) + Around(in);
  return Layout(least);
}

QPoint Centred(const QSize &area, const QSize &size) {
  return QPoint(static_cast<int>(std::floor((area.width() - size.width()) * 0.5)),
                static_cast<int>(std::floor((area.height() - size.height()) * 0.5)));
}

QPoint KeptInside(const QSize &area, const QSize &size, const QPoint &place) {
  const auto along = [](int at, int length, int room) { return std::max(0, std::min(at, room - length)); };
  return QPoint(along(place.x(), size.width(), area.width()), along(place.y(), size.height(), area.height()));
}

} // namespace hostlayout
