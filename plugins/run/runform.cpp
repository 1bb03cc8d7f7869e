/*
 * Builds the run page's widgets in code and then acts as the engine's view: the engine writes
 * progress, times and messages through the setters here, while the half-second timer calls back
 * into the engine's ClockTick. The widgets live in one frame that the host can move into its own
 * window. Letting go of the parent commands, by a null setObjectParent or by destruction, ends in
 * Unload, which stops the clock and closes the link.
 */
#include "runform.h"

#include "formlanguage.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "zkprogressbar.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The page was laid out in twips; 15 twips make a pixel on a common screen.
constexpr int Px(int twips) { return twips / 15; }

// Captions pass an index of 0 or more and get a control-array name and 1800 twips (120 pixels) of
// width; value labels pass -1, keep their plain name and get 4800 twips (320 pixels).
QLabel *AddLabel(QWidget *parent, const QString &name, int index, int left, int top, const QString &text) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(index >= 0 ? ControlArrayName(name, index) : name);
  label->setGeometry(Px(left), Px(top), Px(index >= 0 ? 1800 : 4800), Px(300));
  return label;
}

} // namespace

frmRun::frmRun() {
  setObjectName(QStringLiteral("frmRun"));
  setWindowTitle(QStringLiteral("Run Sequence File"));
  auto *frame = new QWidget(this);
  frame->setObjectName(QStringLiteral("picFrame"));
  frame->setGeometry(Px(120), Px(120), Px(7140), Px(5415));
  picFrame_ = frame;

  // The captions share this one name, by which the width loop below tells them from the value
  // labels.
  const QString field = QStringLiteral("lblField");
  AddLabel(frame, field, 0, 120, 120, QStringLiteral("Sequence File"));
  lblFilename_ = AddLabel(frame, QStringLiteral("lblFilename"), -1, 2040, 120, {});
  AddLabel(frame, field, 4, 120, 480, QStringLiteral("Last Run Date"));
  lblLastRunDate_ = AddLabel(frame, QStringLiteral("lblLastRunDate"), -1, 2040, 480, {});
  AddLabel(frame, field, 5, 120, 840, QStringLiteral("Last Run Duration"));
  lblLastRunDuration_ = AddLabel(frame, QStringLiteral("lblLastRunDuration"), -1, 2040, 840, {});
  AddLabel(frame, field, 2, 120, 1200, QStringLiteral("Estimated time remaining"));
  lblDuration_ = AddLabel(frame, QStringLiteral("lblDuration"), -1, 2040, 1200, {});
  AddLabel(frame, field, 1, 120, 1560, QStringLiteral("Progress"));
  ZKProgressBar1_ = new ZKProgressBar(frame);
  ZKProgressBar1_->setObjectName(QStringLiteral("ZKProgressBar1"));
  ZKProgressBar1_->setGeometry(Px(2040), Px(1560), Px(3135), Px(300));
  Frame1_ = new QGroupBox(frame);
  Frame1_->setObjectName(QStringLiteral("Frame1"));
  Frame1_->setGeometry(Px(120), Px(2040), Px(6735), Px(3135));
  txtUserMessage_ = new QPlainTextEdit(Frame1_);
  txtUserMessage_->setObjectName(QStringLiteral("txtUserMessage"));
  txtUserMessage_->setReadOnly(true);
  // The message a pause shows; its frame has no caption to name it by.
  txtUserMessage_->setAccessibleName(QStringLiteral("User message"));
  auto *layout = new QVBoxLayout(Frame1_);
  layout->addWidget(txtUserMessage_);

  // The texts must be loaded before the captions are measured, or the value column would be placed
  // for the wrong language.
  LoadFormLanguage(this, engine_.Strings());
  // Captions keep their own width in any font and language: the value
  // column starts after the widest of them.
  int valueLeft = Px(2040);
  for (QLabel *caption : frame->findChildren<QLabel *>()) {
    if (SplitControlName(caption->objectName()).Name != field)
      continue;
    caption->resize(caption->sizeHint().width(), Px(300));
    // With the usual left edge of 8 pixels, a caption 150 wide gives 8 + 150 + 8 = 166, past the
    // default 136, so the values start at 166.
    valueLeft = std::max(valueLeft, caption->x() + caption->width() + Px(120));
  }
  for (QWidget *value : std::initializer_list<QWidget *>{lblFilename_, lblLastRunDate_, lblLastRunDuration_,
                                                         lblDuration_, ZKProgressBar1_})
    value->move(valueLeft, value->y());
  // The bar reads as its caption, in the language the page shows.
  if (auto *progress = frame->findChild<QLabel *>(ControlArrayName(field, 1)))
    ZKProgressBar1_->setAccessibleName(progress->text());
  Timer1_.setObjectName(QStringLiteral("Timer1"));
  Timer1_.setInterval(500);
  connect(&Timer1_, &QTimer::timeout, this, [this] { engine_.ClockTick(); });
}

frmRun::~frmRun() {
  // The clock stops and the link closes while the labels the engine writes to still exist.
  Unload();
  // The host took the page into its own window: it goes with the form.
  delete picFrame_.data();
}

void frmRun::Unload() {
  Timer1_.stop();
  // The local copy keeps the commands alive for the link calls below, after the engine has dropped
  // its own. A second call finds no parent and returns early.
  const auto cmds = engine_.ObjectParent();
  engine_.setObjectParent(nullptr);
  if (!cmds)
    return;
  if (const auto link = cmds->MachineControl()) {
    link->setPortOpen(false);
    link->setAbort(true);
  }
}

void frmRun::setObjectParent(const std::shared_ptr<ICmds> &cmds) {
  // Null is the host's way to release the page; a new parent replaces the old one without closing
  // its link.
  if (!cmds) {
    Unload();
    return;
  }
  engine_.setObjectParent(cmds);
}

void frmRun::setFormParent(QObject *host) { engine_.setHost(host); }

void frmRun::StartRun(bool bTestMode, const QString &sTestKey) { engine_.StartRun(bTestMode, sTestKey); }

void frmRun::SetProgressMax(qint32 max) { ZKProgressBar1_->SetMax(max); }
void frmRun::SetProgressValue(qint32 value) { ZKProgressBar1_->SetValue(value); }
void frmRun::SetDurationText(const QString &text) { lblDuration_->setText(text); }
void frmRun::SetUserMessage(const QString &text) { txtUserMessage_->setPlainText(text); }

void frmRun::SetClockRunning(bool on) {
  // Starting a timer that already runs begins its 500 ms interval again.
  if (on)
    Timer1_.start();
  else
    Timer1_.stop();
}

void frmRun::SetFileTexts(const QString &file, const QString &lastRunDate, const QString &lastRunDuration) {
  lblFilename_->setText(file);
  lblLastRunDate_->setText(lastRunDate);
  lblLastRunDuration_->setText(lastRunDuration);
}

void frmRun::Beep() { alarm_.Play(); }
