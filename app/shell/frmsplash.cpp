/*
 * Builds a frameless splash window shaped by its artwork, lays two white labels over it and
 * centres it on the primary screen. The labels' texts can be changed from outside through the
 * public pointers.
 */
#include "frmsplash.h"

#include "shapedwindow.h"
#include "shellicons.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

frmSplash::frmSplash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmSplash"));
  // Closing deletes the object, so it has to be created with new, and a pointer kept elsewhere
  // dangles after a double click.
  setAttribute(Qt::WA_DeleteOnClose);
  const QRect outline = shapedwindow::DesignedRect(0, 0, 8218, 5488);
  shapedwindow::Shape(this, shellicons::Artwork(outline.size(), shellicons::ArtworkLayout::Splash));
  auto label = [this](const char *name, const QString &text, const QRect &rect) {
    auto *l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(rect);
    l->setStyleSheet(QStringLiteral("color: #FFFFFF; background: transparent;"));
    return l;
  };
  lblVersion = label("lblVersion", shapedwindow::ProgramVersion(), shapedwindow::DesignedRect(1545, 2968, 6390, 285));
  lblModule =
      label("lblModule", QStringLiteral("Module loading..."), shapedwindow::DesignedRect(1545, 3416, 6390, 285));
  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    // The screen's left and top are added because its origin need not be 0: left 1920, width 1000
    // and a window 400 wide give x = 2220.
    const QRect available = screen->geometry();
    move(available.left() + (available.width() - width()) / 2, available.top() + (available.height() - height()) / 2);
  }
}

void frmSplash::mouseDoubleClickEvent(QMouseEvent *) { close(); }
