/*
 * Follows a widget up through its parents, carrying its rectangle into each parent's coordinates,
 * and puts into a sentence the first place where it is cut off. PressableButtons chooses the
 * buttons; Unreachable then judges them against the document area, and UnreachableInPane against a
 * pane moved by separate scroll bars. The other checks compare text widths, layout needs and the
 * stacking of windows. Nothing is stored between calls and no widget is altered, so the answers
 * hold for the geometry at the moment of the call. An empty string or list means nothing was
 * found.
 */
#include "windowchecks.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTextDocument>
#include <QWidget>

#include <map>
#include <vector>

namespace windowchecks {

namespace {

// A push button with object name "save" and text "&Save" gives: QPushButton save "Save". The
// mnemonic mark is removed from the copy that text() returns, so the button itself keeps it.
QString Name(const QWidget *widget) {
  if (!widget)
    return QStringLiteral("(none)");
  QString name = widget->objectName();
  if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && !button->text().isEmpty())
    name += QStringLiteral(" \"%1\"").arg(button->text().remove(u'&'));
  return QStringLiteral("%1%2").arg(QLatin1String(widget->metaObject()->className()),
                                    name.isEmpty() ? QString() : QLatin1Char(' ') + name);
}

QString RectText(const QRect &r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Whether a scroll bar of `length` pixels of view can bring [from, from+size)
// of content (in view coordinates at the bar's present value) into sight.
bool Scrollable(const QScrollBar *bar, int viewLength, int from, int size) {
  // Something longer than the view can never be seen whole, wherever the bar stands.
  if (size > viewLength)
    return false;
  // Without a bar the range collapses to 0..0, so the content must already lie inside the view.
  const int value = bar ? bar->value() : 0;
  const int minimum = bar ? bar->minimum() : 0;
  const int maximum = bar ? bar->maximum() : 0;
  // Adding the bar's value turns a view coordinate into a content coordinate. With a view of 400,
  // a bar of 0..200 standing at 50 and a 40 pixel button at 500, the button spans 550 to 590,
  // within the 600 that can be reached.
  const int start = from + value;
  return start >= minimum && start + size <= maximum + viewLength;
}

} // namespace

// Climbs from the button to the area's viewport and returns at the first obstacle, so a button
// blocked twice is reported for the inner cause.
QString Unreachable(const QWidget *button, const QMdiArea &area) {
  QRect r = button->rect();
  const QWidget *child = button;
  for (const QWidget *parent = button->parentWidget(); parent; parent = parent->parentWidget()) {
    // A window's pos() is in screen coordinates, not its parent's, so adding it would spoil the
    // rectangle.
    if (!child->isWindow())
      r.translate(child->pos());
    // This test must come before the one for scroll areas: QMdiArea is a scroll area too, and its
    // viewport would otherwise be treated as a page's, skipping the check of the bars' range.
    if (parent == area.viewport()) {
      const QRect view = area.viewport()->rect();
      const bool across = Scrollable(area.horizontalScrollBar(), view.width(), r.x(), r.width());
      const bool down = Scrollable(area.verticalScrollBar(), view.height(), r.y(), r.height());
      if (across && down)
        return {};
      return QStringLiteral("%1 lies at %2 in the document area (%3 wide, %4 high) and cannot be scrolled into sight")
          .arg(Name(button), RectText(r))
          .arg(view.width())
          .arg(view.height());
    }
    // A page's own scroll area brings what it holds into sight.
    if (const auto *scroll = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
        scroll && scroll->viewport() == parent) {
      // From here up, the part showing in the viewport stands for the button. If it is scrolled
      // wholly out of sight, the entire viewport stands for it, since the button may come to rest
      // anywhere there; the outer widgets must then leave all of it uncut.
      r = r.intersected(parent->rect());
      if (r.isEmpty())
        r = parent->rect();
    }
    // A subwindow's contents rectangle leaves out its frame and title bar, so a button sliding
    // under the title bar counts as cut off.
    QRect inside = parent->rect();
    if (const auto *frame = qobject_cast<const QMdiSubWindow *>(parent))
      inside = frame->contentsRect();
    if (!inside.contains(r))
      return QStringLiteral("%1 at %2 is cut off by %3 (%4)")
          .arg(Name(button), RectText(r), Name(parent), RectText(inside));
    // Meeting a top-level window before the viewport means the area's scroll bars have no effect
    // on the button.
    if (parent->isWindow())
      return QStringLiteral("%1 lies in a window of its own, outside the document area").arg(Name(button));
    child = parent;
  }
  return QStringLiteral("%1 is not inside the document area").arg(Name(button));
}

namespace {

// The buttons a user can press: shown, of some size, not the arrows that
// come with scroll bars, spin boxes and tab bars.
std::vector<const QAbstractButton *> PressableButtons(const QWidget &window, const QWidget *skip) {
  // Works on a window that has not been shown yet, because isVisibleTo asks whether the button
  // would appear if the window did.
  std::vector<const QAbstractButton *> buttons;
  for (const QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
    if (!button->isVisibleTo(&window) || button->width() <= 0 || button->height() <= 0)
      continue;
    if (skip && skip->isAncestorOf(button))
      continue;
    // Looks at the direct parent alone. A button on a page inside a scroll area has the viewport
    // or the page as its parent and is kept.
    if (button->parentWidget() &&
        (qobject_cast<QAbstractScrollArea *>(button->parentWidget()) || button->parentWidget()->inherits("QTabBar")))
      continue;
    buttons.push_back(button);
  }
  return buttons;
}

} // namespace

// Both p.pane and p.view must be set; the bars may be null. Each button gives at most one finding.
QStringList UnreachableInPane(const ScrolledPane &p) {
  QStringList findings;
  QRect free = p.view->rect();
  if (p.vertical && p.vertical->isVisibleTo(p.view))
    free.setRight(p.vertical->x() - 1);
  if (p.horizontal && p.horizontal->isVisibleTo(p.view))
    free.setBottom(p.horizontal->y() - 1);
  // The limits are in pane coordinates, counting a bar's maximum as the furthest shift of the
  // pane. If the vertical bar starts at x 484, 484 pixels are free; a horizontal maximum of 100
  // puts the limit at 584. A bar that is not shown adds nothing.
  const int reachRight =
      free.width() +
      (p.horizontalBar && p.horizontal && p.horizontal->isVisibleTo(p.view) ? p.horizontalBar->maximum() : 0);
  const int reachBottom =
      free.height() + (p.verticalBar && p.vertical && p.vertical->isVisibleTo(p.view) ? p.verticalBar->maximum() : 0);
  for (const QAbstractButton *button : PressableButtons(*p.pane, nullptr)) {
    QRect r = button->rect();
    const QWidget *child = button;
    QString cut;
    // The pane's own rectangle is tested before the loop ends, which leaves r in pane coordinates
    // for the comparison below.
    for (const QWidget *parent = button->parentWidget(); parent && child != p.pane; parent = parent->parentWidget()) {
      r.translate(child->pos());
      if (!parent->rect().contains(r)) {
        cut = QStringLiteral("%1 at %2 is cut off by %3 (%4)")
                  .arg(Name(button), RectText(r), Name(parent), RectText(parent->rect()));
        break;
      }
      child = parent;
    }
    // right() and bottom() name the last pixel inside, so with a limit of 584 a right edge of 583
    // still fits and 584 does not.
    if (cut.isEmpty() && (r.right() >= reachRight || r.bottom() >= reachBottom))
      cut = QStringLiteral("%1 at %2 of the pane lies beyond what its scroll bars reach (%3x%4)")
                .arg(Name(button), RectText(r))
                .arg(reachRight)
                .arg(reachBottom);
    if (!cut.isEmpty())
      findings << cut;
  }
  return findings;
}

QStringList UnreachableButtons(const QWidget &window, const QMdiArea &area, const QWidget *skip) {
  QStringList findings;
  for (const QAbstractButton *button : PressableButtons(window, skip)) {
    const QString finding = Unreachable(button, area);
    if (!finding.isEmpty())
      findings << finding;
  }
  return findings;
}

// A shortage in one direction is enough: a 300x200 page whose layout needs 320x180 is reported.
QString Squeezed(const QWidget &page) {
  if (!page.layout())
    return {};
  const QSize need = page.minimumSizeHint();
  if (page.width() >= need.width() && page.height() >= need.height())
    return {};
  return QStringLiteral("%1 is %2x%3 but its layout needs at least %4x%5")
      .arg(Name(&page))
      .arg(page.width())
      .arg(page.height())
      .arg(need.width())
      .arg(need.height());
}

namespace {

// A control a user reads or works: not a part of another control (the box
// of an editable combo, the arrows of a tab bar or a scroll bar).
bool IsControl(const QWidget *widget, const QWidget &page) {
  // The climb stops below the page, so a page that is itself a scroll area does not disqualify its
  // own controls.
  for (const QWidget *up = widget->parentWidget(); up && up != &page; up = up->parentWidget())
    if (qobject_cast<const QComboBox *>(up) || qobject_cast<const QAbstractSpinBox *>(up) ||
        qobject_cast<const QAbstractScrollArea *>(up) || qobject_cast<const QTabBar *>(up))
      return false;
  return qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget) ||
         qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget) ||
         qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QGroupBox *>(widget);
}

// Why the text of a label or button does not fit its width; "" when it does.
QString TextCut(const QWidget *widget) {
  QString text;
  int room = widget->width();
  if (const auto *label = qobject_cast<const QLabel *>(widget)) {
    // Rich text holds markup and wrapped text takes several lines, so the one-line width measured
    // below would be wrong for both.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (label->wordWrap() || label->text().isEmpty() || rich)
      return {};
    text = label->text();
    // An indent of -1 means that none was set, hence the clamp: 100 pixels of contents with margin
    // 2 and indent -1 leave 96.
    room = label->contentsRect().width() - 2 * qMax(0, label->margin()) - qMax(0, label->indent());
  } else if (qobject_cast<const QCheckBox *>(widget) || qobject_cast<const QRadioButton *>(widget)) {
    const auto *box = static_cast<const QAbstractButton *>(widget);
    if (box->text().isEmpty())
      return {};
    text = box->text();
    room = widget->width() - widget->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
  } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
    if (button->text().isEmpty())
      return {};
    text = button->text();
    room = widget->width() - 2 * widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
  } else {
    // Line edits, combo boxes, spin boxes and group boxes are judged by their position alone, in
    // CutSideways.
    return {};
  }
  text.remove(u'&');
  const int needs = widget->fontMetrics().horizontalAdvance(text);
  if (needs <= room)
    return {};
  return QStringLiteral("%1 shows %2 of the %3 pixels of its text").arg(Name(widget)).arg(room).arg(needs);
}

} // namespace

QStringList CutSideways(const QWidget &page, const QWidget &view) {
  QStringList findings;
  // Unless the view is an ancestor, the climb below would never meet it and would run on to the
  // top-level window.
  if (!view.isAncestorOf(&page))
    return {QStringLiteral("%1 does not show in %2").arg(Name(&page), Name(&view))};
  for (const QWidget *widget : page.findChildren<QWidget *>()) {
    if (!widget->isVisible() || !IsControl(widget, page))
      continue;
    if (const QString cut = TextCut(widget); !cut.isEmpty()) {
      // A control whose text is cut gets that one finding; its edges are not examined as well.
      findings << cut;
      continue;
    }
    // Sideways through every widget that holds it, up to the view.
    QRect r = widget->rect();
    const QWidget *child = widget;
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
      r.translate(child->pos());
      // In a parent 200 wide, a 50 pixel control at x 150 ends at pixel 199 and fits; one pixel
      // more is cut.
      if (r.left() < 0 || r.right() >= parent->width()) {
        findings << QStringLiteral("%1 at %2 is cut at a side by %3 (%4 wide)")
                        .arg(Name(widget), RectText(r), Name(parent))
                        .arg(parent->width());
        break;
      }
      if (parent == &view)
        break;
      child = parent;
    }
  }
  return findings;
}

QStringList HiddenTitleBars(const QMdiArea &area) {
  QStringList findings;
  const QRect inside = area.viewport()->rect();
  // Stacking order runs from back to front, so the windows after index i are those that can cover
  // window i.
  const QList<QMdiSubWindow *> windows = area.subWindowList(QMdiArea::StackingOrder);
  std::map<std::pair<int, int>, QString> corners;
  for (int i = 0; i < windows.size(); ++i) {
    const QMdiSubWindow *window = windows[i];
    if (!window->isVisible() || window->isMinimized())
      continue;
    const QRect titleBar(window->pos(), QSize(window->width(), window->contentsMargins().top()));
    if (!inside.contains(titleBar)) {
      findings << QStringLiteral("the title bar of \"%1\" at %2 leaves the document area (%3x%4)")
                      .arg(window->windowTitle(), RectText(titleBar))
                      .arg(inside.width())
                      .arg(inside.height());
    }
    // Geometries of the windows in front are cut out of the title bar, and losing a single pixel
    // is enough for a finding.
    QRegion shown(titleBar);
    for (int above = i + 1; above < windows.size(); ++above)
      if (windows[above]->isVisible() && !windows[above]->isMinimized())
        shown -= windows[above]->geometry();
    if (shown != QRegion(titleBar))
      findings << QStringLiteral("the title bar of \"%1\" at %2 lies partly under a window in front of it")
                      .arg(window->windowTitle(), RectText(titleBar));
    const auto corner = std::make_pair(window->x(), window->y());
    // The first window at a corner stays in the map, so three windows at one place give two
    // findings, both naming the first.
    if (const auto same = corners.find(corner); same != corners.end())
      findings << QStringLiteral("\"%1\" and \"%2\" share the top left corner %3,%4")
                      .arg(same->second, window->windowTitle())
                      .arg(corner.first)
                      .arg(corner.second);
    else
      corners.emplace(corner, window->windowTitle());
  }
  return findings;
}

int ShownChildren(const QWidget &pane) {
  int shown = 0;
  // Children are counted as they would appear with the pane shown, so the number is right for a
  // hidden pane too.
  for (const QWidget *child : pane.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
    shown += child->isVisibleTo(&pane) ? 1 : 0;
  return shown;
}

} // namespace windowchecks
