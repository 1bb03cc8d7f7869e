#include "titlebarwidth.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>

namespace {
// Styles elide a title a little short of the label's room (Fusion by 14
// pixels); a few more for the margins of the text itself.
constexpr int kTitleSlack = 16;
} // namespace

int TitleBarWidth(const QMdiSubWindow &sub) {
  const QString title = sub.windowTitle();
  QStyleOptionTitleBar option;
  option.initFrom(&sub);
  option.text = title;
  option.icon = sub.windowIcon();
  option.titleBarFlags = sub.windowFlags();
  option.titleBarState = sub.windowState();
  option.subControls = QStyle::SC_All;
  const int height = sub.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &sub);
  // What the bar's buttons and borders take does not grow with the width.
  constexpr int kProbe = 2000;
  option.rect = QRect(0, 0, kProbe, height);
  const QRect label = sub.style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, &sub);
  const int around = kProbe - label.width();
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  const int plain = QFontMetrics(font).horizontalAdvance(title);
  font.setBold(true);
  const int bold = QFontMetrics(font).horizontalAdvance(title);
  return std::max(around, 0) + std::max(plain, bold) + kTitleSlack;
}
