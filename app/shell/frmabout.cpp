/*
 * Lays out a frameless box over a picture, with white labels and an OK button at fixed designed
 * positions. The constructor does all the building and reads the driver just once, so later
 * changes in the driver do not reach an open box. With no title bar to hold, the two mouse
 * handlers move the window, sharing the press point in grab_.
 */
#include "frmabout.h"

#include "icmds.h"
#include "shapedwindow.h"
#include "shellicons.h"
#include "twips.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

frmAbout::frmAbout(QWidget *mainWindow, ICmds *oCmds) : QDialog(mainWindow, Qt::FramelessWindowHint | Qt::Dialog) {
  setObjectName(QStringLiteral("frmAbout"));
  // The box draws no title bar, but a screen reader names a window by its
  // title.
  setWindowTitle(QStringLiteral("About Orbelle"));
  setModal(true);
  const QRect outline = shapedwindow::DesignedRect(0, 0, 7182, 6300);
  shapedwindow::Shape(this, shellicons::Artwork(outline.size(), shellicons::ArtworkLayout::About));
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(9.75);
  QFont bold = font;
  bold.setBold(true);
  auto label = [this](const char *name, const QString &text, const QRect &rect, const QFont &f) {
    auto *l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(rect);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #FFFFFF; background: transparent;"));
    return l;
  };
  lblVersion = label("lblVersion", QStringLiteral("Orbelle ") + shapedwindow::ProgramVersion(),
                     shapedwindow::DesignedRect(182, 1456, 3864, 322), bold);
  // This text stays when there is no driver or its caption is empty.
  lblModule =
      label("lblModule", QStringLiteral("Module loading..."), shapedwindow::DesignedRect(182, 1806, 6630, 322), bold);
  if (oCmds && !oCmds->Caption().isEmpty())
    lblModule->setText(oCmds->Caption() + QStringLiteral(" v") + oCmds->Version());
  lblDisclaimer = label("lblDisclaimer",
                        tr("Warning: this program is protected by copyright law. Unauthorised copying or "
                           "distribution of this program, or of any part of it, is prohibited."),
                        TwipsRect(240, 4680, 4755, 1620), font);
  lblDisclaimer->setWordWrap(true);
  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("cmdButton_0"));
  ok->setGeometry(shapedwindow::DesignedRect(5992, 4928, 1095, 375));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // A main window 1000 wide and a box 400 wide give x = 300, wherever the main window stands on
  // the screen.
  if (mainWindow) {
    // Placed by the main window's size only, as the box always was.
    move((mainWindow->width() - width()) / 2, (mainWindow->height() - height()) / 2);
  }
}

// The box can be dragged by its picture.
void frmAbout::mousePressEvent(QMouseEvent *event) { grab_ = event->position().toPoint(); }
// The press point is relative to the box, so taking it from the pointer's screen position gives
// the new top left corner: pressed at (10, 5) with the pointer now at (300, 200), the box goes to
// (290, 195).
void frmAbout::mouseMoveEvent(QMouseEvent *event) {
  if (event->buttons() & Qt::LeftButton)
    move(event->globalPosition().toPoint() - grab_);
}
