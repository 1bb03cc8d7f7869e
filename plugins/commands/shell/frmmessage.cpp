#include "frmmessage.h"

#include "shell.h"
#include "twips.h"
#include "waiting.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace shell {

namespace {
constexpr int kLabelLeft = 840;   // twips, right of the picture
constexpr int kLabelWidth = 4200; // twips
constexpr int kMargin = 120;      // twips
constexpr int kBelowLabel = 500;  // twips the window is taller than its message
} // namespace

frmMessage::frmMessage()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmMessage"));
  setWindowTitle(QStringLiteral("Execute External Application"));
  imgIcon_ = new QLabel(this);
  imgIcon_->setObjectName(QStringLiteral("imgIcon"));
  imgIcon_->setGeometry(TwipsToPixels(this, kMargin), TwipsToPixels(this, kMargin), 32, 32);
  lblField_ = new QLabel(this);
  lblField_->setObjectName(QStringLiteral("lblField_0"));
  lblField_->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
  lblField_->setWordWrap(true);
  lblField_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setInterval(5000);
  QObject::connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
}

void frmMessage::ShowFor(const QString &message, const QPixmap &picture, qint64 pid) {
  closing_ = false;
  imgIcon_->setPixmap(picture);
  lblField_->setText(message);
  const int left = TwipsToPixels(this, kLabelLeft);
  const int top = TwipsToPixels(this, kMargin);
  const int width = TwipsToPixels(this, kLabelWidth);
  const int height = lblField_->heightForWidth(width);
  lblField_->setGeometry(left, top, width, height);
  setFixedSize(left + width + TwipsToPixels(this, kMargin), height + TwipsToPixels(this, kBelowLabel));
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  setProcessHandle(pid);
  show();
  timer_->start();
}

void frmMessage::Tick() {
  if (ProcessRunning(processHandle_))
    return;
  timer_->stop();
  waiting::Wait(2.0);
  // Taken over by a later command during the pause: it watches its own program.
  if (timer_->isActive())
    return;
  Unload();
}

void frmMessage::Unload() {
  closing_ = true;
  close();
}

void frmMessage::closeEvent(QCloseEvent *event) {
  // The window tells the operator a program is still running; only its own
  // check closes it.
  if (closing_)
    event->accept();
  else
    event->ignore();
}

} // namespace shell
