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

// The document area a window of the main window opens in, also before the
// window has been given its frame there.
const QMdiArea *DocumentArea(const QWidget *form, const QWidget *main) {
  if (const QMdiSubWindow *frame = FrameOf(form))
    return frame->mdiArea();
  // The main program hands its document area itself as the window the
  // host windows belong to.
  if (const auto *area = qobject_cast<const QMdiArea *>(main))
    return area;
  return main ? main->findChild<QMdiArea *>() : nullptr;
}

// The title bar and borders of a frame in the document area: the frame's
// own, or, before it has one, those of a frame the area would give it.
QMargins FrameMargins(const QWidget *form) {
  if (const QMdiSubWindow *frame = FrameOf(form))
    return frame->contentsMargins();
  // A frame reckons its borders once it has a parent; one under a widget
  // of its own is never listed in the area.
  QWidget holder;
  const QMdiSubWindow probe(&holder);
  return probe.contentsMargins();
}

} // namespace

QSize AreaSize(const QWidget *form, const QWidget *main) {
  if (const QMdiArea *area = DocumentArea(form, main))
    return area->viewport()->size();
  return OwnArea(form, main).size();
}

QSize Room(const QWidget *form, const QWidget *main) {
  const QSize area = AreaSize(form, main);
  if (!DocumentArea(form, main))
    return area;
  const QMargins margins = FrameMargins(form);
  return area.shrunkBy(margins);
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
    const QPoint place = topLeft.value_or(hostlayout::Centred(area, frame->size()));
    frame->move(hostlayout::KeptInside(area, frame->size(), place));
    return;
  }
  form->resize(client);
  const QRect area = OwnArea(form, main);
  const QPoint place = hostlayout::KeptInside(area.size(), form->size(),
                                              topLeft.value_or(hostlayout::Centred(area.size(), form->size())));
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
