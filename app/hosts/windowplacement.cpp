#include "windowplacement.h"

#include "hostlayout.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

namespace windowplacement {

namespace {

QMdiSubWindow *FrameOf(const QWidget *form) {
  return form ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr;
}

// The area of a window of its own, in screen coordinates.
QRect OwnArea(const QWidget *form, const QWidget *main) {
  if (main)
    return QRect(main->mapToGlobal(main->contentsRect().topLeft()), main->contentsRect().size());
  const QScreen *screen = form && form->screen() ? form->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

} // namespace

QSize AreaSize(const QWidget *form, const QWidget *main) {
  if (const QMdiSubWindow *frame = FrameOf(form))
    if (const QMdiArea *area = frame->mdiArea())
      return area->viewport()->size();
  return OwnArea(form, main).size();
}

void Place(QWidget *form, const QSize &client, const QWidget *main, std::optional<QPoint> topLeft) {
  if (!form)
    return;
  if (QMdiSubWindow *frame = FrameOf(form)) {
    // The frame's title bar and borders are its contents margins.
    const QMargins margins = frame->contentsMargins();
    const QSize outer = client.grownBy(margins);
    frame->resize(outer);
    form->resize(client);
    const QSize area = AreaSize(form, main);
    frame->move(topLeft.value_or(hostlayout::Centred(area, frame->size())));
    return;
  }
  form->resize(client);
  const QRect area = OwnArea(form, main);
  const QPoint place = topLeft.value_or(hostlayout::Centred(area.size(), form->size()));
  form->move(form->isWindow() ? area.topLeft() + place : place);
}

void CentreOver(QWidget &window, const QWidget *owner) {
  if (!owner)
    return;
  const QRect area = owner->contentsRect();
  const QPoint origin = owner->mapToGlobal(area.topLeft());
  window.move(origin.x() + (area.width() - window.width()) / 2, origin.y() + (area.height() - window.height()) / 2);
}

} // namespace windowplacement
