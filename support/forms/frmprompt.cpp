#include "frmprompt.h"

#include "accessiblealert.h"
#include "keyboardaccess.h"
#include "twips.h"
#include "waiting.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {
QString DesignMessage(PromptLayout layout) {
  return layout == PromptLayout::Collect
             ? QStringLiteral("Please insert the Fenrix tip magazine and close the door and safety shield")
             : QStringLiteral("Please remove the Fenrix tip magazine and close the door and safety shield");
}
} // namespace

QString ContinueCaption() { return QStringLiteral("&Continue"); }

frmPrompt::frmPrompt(PromptLayout layout, qint32 helpContextId)
    : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), helpContextId_(helpContextId) {
  setObjectName(QStringLiteral("frmPrompt"));
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  const bool collect = layout == PromptLayout::Collect;
  const int clientW = TwipsToPixels(this, 6540);
  const int clientH = TwipsToPixels(this, collect ? 2445 : 2130);
  setFixedSize(clientW, clientH);

  auto *image = new QLabel(this);
  image->setObjectName(QStringLiteral("Image1"));
  image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  PlaceInTwips(image, 240, 240, 480, 480);

  message_ = new QLabel(DesignMessage(layout), this);
  message_->setObjectName(QStringLiteral("lblField_0"));
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(13.5);
  message_->setFont(font);
  PlaceInTwips(message_, 840, 240, 5385, collect ? 1395 : 915);

  continue_ = new QPushButton(ContinueCaption(), this);
  continue_->setObjectName(QStringLiteral("Continue"));
  if (collect)
    PlaceInTwips(continue_, 2400, 1800, 1575, 495);
  else
    PlaceInTwips(continue_, 2483, 1320, 1575, 495);
  QObject::connect(continue_, &QPushButton::clicked, this, [this] { ContinuePressed = true; });
  // Continue is the answer Enter gives.
  continue_->setDefault(true);
  accessiblealert::MarkAsAlert(this);

  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(clientW / 2, clientH / 2));
  }
}

void frmPrompt::Ask() {
  // Where the keyboard was, to give it back there: the first time the
  // window asks (it may ask again while it still has the keyboard).
  if (QWidget *focus = QApplication::focusWidget(); focus && focus->window() != this)
    before_ = focus;
  setAccessibleDescription(message_->text());
  show();
  raise();
  if (continue_->isVisible() && continue_->isEnabled()) {
    activateWindow();
    continue_->setFocus(Qt::ActiveWindowFocusReason);
  }
  accessiblealert::Announce(this);
}

void frmPrompt::GiveKeyboardBack() {
  const QWidget *focus = QApplication::focusWidget();
  const bool hasKeyboard = isActiveWindow() || (focus && focus->window() == this);
  const QPointer<QWidget> back = before_;
  before_ = nullptr;
  if (!hasKeyboard || !back || !back->isVisible())
    return;
  back->activateWindow();
  if (back->isEnabled())
    back->setFocus(Qt::ActiveWindowFocusReason);
}

void frmPrompt::keyPressEvent(QKeyEvent *event) {
  if (keyboardaccess::IsEnterKey(*event) && continue_->isVisible() && continue_->isEnabled()) {
    continue_->click();
    event->accept();
    return;
  }
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (event->key() == Qt::Key_Escape && plain && stop_ && isVisible()) {
    event->accept();
    // The question may end the run, and the run this window with it.
    const QPointer<frmPrompt> self = this;
    const std::function<void()> stop = stop_;
    stop();
    if (self && self->isVisible() && continue_->isVisible() && continue_->isEnabled()) {
      activateWindow();
      continue_->setFocus(Qt::ActiveWindowFocusReason);
    }
    return;
  }
  QWidget::keyPressEvent(event);
}

void frmPrompt::closeEvent(QCloseEvent *event) {
  // The run waits on this window: the operator may only answer it.
  if (closing_)
    event->accept();
  else
    event->ignore();
}

namespace {
// How often a loaded prompt looks whether its run is still going.
constexpr int kWatchMs = 100;
} // namespace

PromptWindow::PromptWindow(PromptLayout layout, qint32 helpContextId) : layout_(layout), helpContextId_(helpContextId) {
  watch_.setInterval(kWatchMs);
  QObject::connect(&watch_, &QTimer::timeout, &watch_, [this] {
    if (RunIsOver())
      Unload();
  });
}

PromptWindow::~PromptWindow() { Unload(); }

void PromptWindow::setStop(Stop stop) {
  stop_ = std::move(stop);
  if (window_)
    window_->setStop(stop_);
}

bool PromptWindow::Show(const std::optional<QString> &message, bool manual) {
  if (!window_) {
    window_ = std::make_unique<frmPrompt>(layout_, helpContextId_);
    window_->setStop(stop_);
  }
  if (message)
    window_->Message()->setText(*message);
  window_->ContinueButton()->setVisible(manual);
  window_->ContinueButton()->setEnabled(manual);
  window_->ContinueButton()->setText(ContinueCaption());
  if (title_)
    window_->setWindowTitle(title_());
  window_->Ask();
  if (runOver_)
    watch_.start();
  if (!manual)
    return !RunIsOver();
  window_->ContinuePressed = false;
  // Continue ends the wait, and so does the end of the run (the operator's
  // Stop and Cancel, a fault of the line): the run cannot go on from here,
  // and a wait that only Continue could end would hold the run open behind
  // a prompt nobody needs. A window unloaded meanwhile ends it too.
  const QPointer<frmPrompt> shown = window_.get();
  waiting::WaitUntil([shown] { return !shown || shown->ContinuePressed; }, -1, [this] { return RunIsOver(); });
  return !RunIsOver();
}

void PromptWindow::Unload() {
  watch_.stop();
  if (!window_)
    return;
  window_->GiveKeyboardBack();
  window_->AllowClose();
  window_->close();
  window_.reset();
}
