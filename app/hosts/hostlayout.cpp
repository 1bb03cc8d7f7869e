#include "hostlayout.h"

#include <cmath>

namespace hostlayout {

Result Layout(const Input &in) {
  Result out;
  if (in.kind == Kind::AddIn) {
    const int buttons = in.showButtons ? in.buttons.height() : 0;
    const int status = in.showStatusBar ? in.statusHeight : 0;
    // A page narrower than the button row still leaves every button inside the window.
    const int rowWidth = in.showButtons ? in.buttons.width() + 2 * TwipsToPixels(125) : 0;
    out.client = QSize(qMax(in.frame.width() + TwipsToPixels(125), rowWidth), in.frame.height() + buttons + status);
    out.buttons = QPoint(out.client.width() - in.buttons.width() - TwipsToPixels(125), in.frame.height());
  } else {
    out.client = QSize(qMax(in.frame.width(), in.buttons.width()) + TwipsToPixels(100),
                       in.frame.height() + TwipsToPixels(150) + in.buttonHeight + in.statusHeight);
    out.buttons = QPoint(static_cast<int>(std::lround((out.client.width() - in.buttons.width()) * 0.5)),
                         in.frame.height() + TwipsToPixels(50));
  }
  out.statusTop = out.client.height() - (in.kind == Kind::AddIn && !in.showStatusBar ? 0 : in.statusHeight);
  return out;
}

QPoint Centred(const QSize &area, const QSize &size) {
  return QPoint(static_cast<int>(std::floor((area.width() - size.width()) * 0.5)),
                static_cast<int>(std::floor((area.height() - size.height()) * 0.5)));
}

} // namespace hostlayout
