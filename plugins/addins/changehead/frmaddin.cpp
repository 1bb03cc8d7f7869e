/*
 * Builds the page that shows the loaded head and tips and offers new ones, and keeps newHead_ and
 * newTip_ equal to what the lists show. The head choice governs the tips: picking a head reads its
 * record and rebuilds the tip list to fit it. The two tick boxes enable their rows and are read
 * again by the steps in changehead.cpp, which decide by them what to change and record. The lists
 * stay empty until LoadDefaults has loaded the current records.
 */
#include "frmaddin.h"

#include "checkfollow.h"
#include "formlanguage.h"
#include "listhelpers.h"
#include "recordreaders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace changehead {

namespace {

const QString kAborted =
    QStringLiteral("Head and tip change aborted.\r\n\r\nClick the 'Start' button to restart the process.");

LanguageStrings ToolStrings() { return LanguageStrings{{1101, "Change Pipette Head and Tips"}}; }

// The index becomes part of the object name, so callers have to pass different ones for the name
// to stay unique on the page.
QLabel *FieldLabel(QWidget *parent, int index, const QString &caption) {
  auto *label = new QLabel(caption, parent);
  label->setObjectName(ControlArrayName(QStringLiteral("lblField"), index));
  return label;
}

} // namespace

// The loading scope lasts through building and translation; meanwhile the two list handlers return
// at once, as there are no records to read from yet.
frmAddIn::frmAddIn() : WizardFormBase(3016, ToolStrings(), kAborted) {
  LoadingScope loading(*this);
  BuildPage();
  LoadLanguage();
}

frmAddIn::~frmAddIn() = default;

void frmAddIn::BuildPage() {
  QWidget *page = Frame();
  auto *layout = new QVBoxLayout(page);
  layout->addWidget(AddTitle(page, QStringLiteral("Change Head and Tips")));

  auto *current = new QGroupBox(QStringLiteral("Currently Loaded"), page);
  current->setObjectName(QStringLiteral("Frame1"));
  auto *currentGrid = new QGridLayout(current);
  txtCurrentHeadType_ = new QLineEdit(current);
  txtCurrentHeadType_->setObjectName(QStringLiteral("txtCurrentHeadType"));
  txtCurrentHeadType_->setReadOnly(true);
  txtCurrentTipType_ = new QLineEdit(current);
  txtCurrentTipType_->setObjectName(QStringLiteral("txtCurrentTipType"));
  txtCurrentTipType_->setReadOnly(true);
  currentGrid->addWidget(FieldLabel(current, 0, QStringLiteral("Head Type")), 0, 0);
  currentGrid->addWidget(txtCurrentHeadType_, 0, 1);
  currentGrid->addWidget(FieldLabel(current, 2, QStringLiteral("Tip Type")), 1, 0);
  currentGrid->addWidget(txtCurrentTipType_, 1, 1);
  layout->addWidget(current);

  auto *next = new QGroupBox(QStringLiteral("Change To..."), page);
  next->setObjectName(QStringLiteral("Frame2"));
  auto *nextGrid = new QGridLayout(next);
  chkChangeHead_ = new QCheckBox(QStringLiteral("Change Head"), next);
  chkChangeHead_->setObjectName(QStringLiteral("chkChangeHead"));
  // Ticked before FollowCheck is attached further down, because the handler works on the label and
  // the list that are created after this line.
  chkChangeHead_->setChecked(true);
  cboHeadType_ = new QComboBox(next);
  cboHeadType_->setObjectName(QStringLiteral("cboHeadType"));
  lblHeadType_ = FieldLabel(next, 3, QStringLiteral("Head Type"));
  chkChangeTips_ = new QCheckBox(QStringLiteral("Change Tips"), next);
  chkChangeTips_->setObjectName(QStringLiteral("chkChangeTips"));
  chkChangeTips_->setChecked(true);
  cboTipType_ = new QComboBox(next);
  cboTipType_->setObjectName(QStringLiteral("cboTipType"));
  lblTipType_ = FieldLabel(next, 4, QStringLiteral("Tip Type"));
  nextGrid->addWidget(chkChangeHead_, 0, 0);
  nextGrid->addWidget(lblHeadType_, 0, 1);
  nextGrid->addWidget(cboHeadType_, 0, 2);
  nextGrid->addWidget(chkChangeTips_, 1, 0);
  nextGrid->addWidget(lblTipType_, 1, 1);
  nextGrid->addWidget(cboTipType_, 1, 2);
  nextGrid->setColumnStretch(2, 1);
  layout->addWidget(next);
  // Both frames caption their rows "Head Type" and "Tip Type": a screen
  // reader tells the loaded from the new.
  txtCurrentHeadType_->setAccessibleName(QStringLiteral("Loaded Head Type"));
  txtCurrentTipType_->setAccessibleName(QStringLiteral("Loaded Tip Type"));
  cboHeadType_->setAccessibleName(QStringLiteral("New Head Type"));
  cboTipType_->setAccessibleName(QStringLiteral("New Tip Type"));

  QLabel *message =
      AddMessageLine(page, QStringLiteral("Click the 'Start' button to begin the Head change process. You "
                                          "can stop the process at any time by clicking the 'Stop' "
                                          "button."));
  // Leaves room for five text lines, since the step messages are longer than one or two.
  message->setMinimumHeight(message->fontMetrics().height() * 5);
  layout->addWidget(message);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(AddStartButton(page));
  buttons->addWidget(AddStopButton(page));
  layout->addLayout(buttons);

  // A click on a box also acts when the page ticks it itself.
  FollowCheck(chkChangeHead_, this, [this] { ChangeHeadClicked(); });
  FollowCheck(chkChangeTips_, this, [this] { ChangeTipsClicked(); });
  // activated comes only from the operator's own choice, not from setCurrentIndex, so filling a
  // list does not set off these handlers. It also comes when the same entry is picked again, and
  // picking the same head again puts the tip choice back to the first fitting one.
  connect(cboHeadType_, &QComboBox::activated, this, [this] { HeadTypeClicked(); });
  connect(cboTipType_, &QComboBox::activated, this, [this] { TipTypeClicked(); });
  // Only the width has a lower limit: a hint of 420 by 390 gives 480 by 390.
  page->resize(page->sizeHint().expandedTo(QSize(480, 0)));
}

// The installed head and tips are written by step 7 of the change, so only the host's changed mark
// is cleared here.
void frmAddIn::SaveChanges() { SetHostChanged(false); }

// Unticking only disables the row; newHead_ keeps the last chosen record.
void frmAddIn::ChangeHeadClicked() {
  const bool on = chkChangeHead_->isChecked();
  EnableControl(lblHeadType_, on);
  EnableControl(cboHeadType_, on);
}

// Also called directly by FillNewTipList, which unticks the box when no tip fits the head and
// ticks it when one does.
void frmAddIn::ChangeTipsClicked() {
  const bool on = chkChangeTips_->isChecked();
  EnableControl(lblTipType_, on);
  EnableControl(cboTipType_, on);
}

// newTip_ has to be emptied before the refill: FillNewTipList takes the first fitting tip only
// when none is set, and would otherwise look for the old caption in the new list. Changing from a
// 96 to a 384 channel head thus selects the first tip of that kind marked Head384.
void frmAddIn::HeadTypeClicked() {
  if (Loading())
    return;
  newHead_ = ReadHeadRecord(records_, cboHeadType_->currentData().toString(), QString());
  newTip_ = TipTypeRecord{};
  FillNewTipList();
}

void frmAddIn::TipTypeClicked() {
  if (Loading())
    return;
  // Read by the entry number stored with the item, not by the caption, so the record matches the
  // chosen row even if two captions are alike.
  newTip_ = ReadTipRecord(records_, cboTipType_->currentData().toString(), QString());
}

} // namespace changehead
