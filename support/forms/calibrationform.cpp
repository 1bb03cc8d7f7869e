#include "calibrationform.h"

#include "formlanguage.h"
#include "icmds.h"
#include "imachinecontrol.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QPushButton>

namespace {

// Every calibration tool has the same help topic.
constexpr qint32 kHelpContext = 9014;

} // namespace

CalibrationFormBase::CalibrationFormBase(const char *title)
    : AddInFormBase(kHelpContext, LanguageStrings{{1101, title}}, LinkOnRelease::Close) {
  setWindowTitle(QString::fromLatin1(title));
}

CalibrationFormBase::~CalibrationFormBase() {
  if (ObjectParent())
    if (const auto link = ObjectParent()->MachineControl())
      link->setPortOpen(false);
}

void CalibrationFormBase::AddButton(QWidget *parent, int index, QAbstractButton *button) {
  button->setParent(parent);
  button->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), index));
  buttons_.insert(index, button);
  QObject::connect(button, &QAbstractButton::clicked, this, [this, index] { cmdButton_Click(index); });
}

QPushButton *CalibrationFormBase::AddPushButton(QWidget *parent, int index, const QString &caption) {
  auto *button = new QPushButton(caption);
  AddButton(parent, index, button);
  return button;
}

QGroupBox *CalibrationFormBase::AddPage(const QString &name, const QString &caption) {
  auto *page = new QGroupBox(caption, Frame());
  page->setObjectName(name);
  return page;
}

void CalibrationFormBase::ApplyButtons(const CurrentRecords &records, std::span<const calibration::EnableRow> rows,
                                       bool busy) {
  for (const auto &[index, enabled] : calibration::EnableButtons(records, rows, busy))
    if (QAbstractButton *button = buttons_.value(index))
      button->setEnabled(enabled);
}

void CalibrationFormBase::SetAbort(bool abort) {
  if (const auto link = ObjectParent() ? ObjectParent()->MachineControl() : nullptr)
    link->setAbort(abort);
}

void CalibrationFormBase::TransferCalibration(bool upload, const std::function<QString()> &text) {
  if (upload) {
    const QString notCompleted = QStringLiteral("Upload to Pellion not completed");
    if (RefuseDuringRun()) {
      SetStatusText(notCompleted);
      return;
    }
    SetStatusText(QStringLiteral("Updating the Pellion's memory..."));
    if (calibration::SendGuarded(*this, text()) != TextOutcome::Completed) {
      // The values are stored; the instrument did not get them all.
      SetStatusText(notCompleted);
      return;
    }
  }
  SetStatusText(QString());
  SetHostChanged(false);
}
