// The calibration tool's conversations with the instrument: the check that
// opens a calibration, the move to the reference location, the jogs and the
// teach tool's ejection into the head nest.
//
// Every line goes out through SendMachineCommand. A motion text is sent as
// the tool sends it: a refused line is sent again while the link's Abort
// stays clear, three times in all, and the text then ends aborted.

#include "frmaddin.h"

#include "conversions.h"
#include "dialogs.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "inihelper.h"
#include "instrumenttext.h"
#include "listhelpers.h"
#include "recordreaders.h"
#include "retrieveconfiguration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <utility>

namespace calibrate {

namespace {

const QString kBeyondLimit = QStringLiteral("Movement beyond maximum allowed for this axis");
constexpr int kTriesPerLine = 3;

} // namespace

bool frmAddIn::RetrieveConfiguration() {
  const ModuleBoxes boxes = Boxes();
  const qint32 kind = kind_;
  return ::RetrieveConfiguration(*this, records_,
                                 [boxes, kind](const QString &cageKind) { return CheckModule(kind, boxes, cageKind); });
}

TextOutcome frmAddIn::RunBatch(const QString &text, double waitSeconds) {
  ICmds *cmds = ObjectParent().get();
  const auto link = cmds ? cmds->MachineControl() : nullptr;
  if (link)
    link->setAbort(false);
  SendTextPolicy policy;
  policy.TriesPerLine = kTriesPerLine;
  if (waitSeconds > 0 && link) {
    // The wait follows every try of a line, a refused one too, but not the
    // try that ends the text aborted (the link gave up, or the line was
    // refused for the last time).
    auto tries = std::make_shared<std::pair<QString, int>>();
    policy.Send = [this, link, waitSeconds, tries](const QString &line, QString &reply) {
      if (tries->first != line)
        *tries = {line, 0};
      const bool taken = SendMachineCommand(link.get(), line, reply);
      const bool last = !taken && (link->Abort() || ++tries->second >= kTriesPerLine);
      if (taken)
        tries->second = 0;
      if (!last) {
        if (lineWait_)
          lineWait_(waitSeconds);
        else
          IniHelper().Wait(waitSeconds);
      }
      return taken;
    };
  }
  return SendCommandText(cmds, text, policy);
}

void frmAddIn::SetMoving(bool moving) {
  moving_ = moving;
  SetDisableClose(moving);
}

void frmAddIn::EjectTeachTool() {
  const QString question = QStringLiteral("This feature will eject the teach tool to a location within the\r\n"
                                          "selected nest. Please remove any pipette heads currently stored within\r\n"
                                          "the nest and click [OK] to continue or [Cancel] to cancel this process.");
  if (MsgBox(question, msgbox::OKCancel + msgbox::Exclamation, QStringLiteral("Eject Teach Tool")) != msgbox::OK)
    return;
  SetTitle(QStringLiteral("Pellion Calibration : Eject Teach Tool"));
  fraPosition_->show();
  ApplyEnableButtons(true, false);
  InstallTeachTool(QStringLiteral("1_CH_SHORT"));
  ShowStartFrames(false);
  FillPositionList();
  SelectNestEntry();
  ShowPosition();
}

bool frmAddIn::MoveToCalibrationLocation() {
  const NestTypeRecord nest = ReadNestRecord(records_, QString(), selectedPosition_.PositionType, QString());
  const std::optional<int> item = FindTeachTool(records_, QStringLiteral("1_CH_SHORT"));
  if (!item)
    return false;
  const HeadTypeRecord head = ReadHeadRecord(records_, QString::number(*item), QString());
  // The search read the teach tool's axes; the installed ones hold for the
  // move.
  LoadAxisRecords(records_, QString(), QString());
  const std::optional<qint32> zBase = GetZReference(records_, selectedPosition_.LowerStage, true, true);
  if (!zBase)
    return false;
  const std::optional<QString> text = EjectionText(records_, selectedPosition_, nest, head, *zBase);
  if (!text)
    return false;
  // Only a text that ran to its end leaves the tool in the nest: after an
  // abort the head is still the teach tool.
  if (RunBatch(*text) != TextOutcome::Completed)
    return false;
  records_.Ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), DefaultInstrumentFile(),
                          QStringLiteral("0"));
  return true;
}

void frmAddIn::MoveToPosition(int buttonIndex) {
  if (RefuseDuringRun())
    return;
  SetMoving(true);
  ApplyEnableButtons(false, false);
  QString text;
  if (buttonIndex == 7) {
    SetStatusText(QStringLiteral("Homing all axes"));
    text = QStringLiteral("HOME ALL\r\n");
  } else {
    if (kind_ == kEjectTeachTool && MoveToCalibrationLocation()) {
      UpdateCalibrationButtons();
      ShowStartFrames(true);
      fraPosition_->hide();
    }
    SetStatusText(QStringLiteral("Moving to this position"));
    text = MoveLines(kind_, records_, selectedPosition_, target_, chkMicrotiter_->isChecked());
  }
  if (RunBatch(text) == TextOutcome::Completed) {
    ApplyEnableButtons(true, true);
    SetStatusText(QString());
  } else {
    // The jog and save controls stay off until a move completes; the status
    // text says where it stopped.
    ApplyEnableButtons(true, false);
  }
  SetMoving(false);
}

void frmAddIn::JogAxis(int buttonIndex) {
  const std::optional<JogButton> button = JogButtonOf(buttonIndex);
  if (!button)
    return;
  if (RefuseDuringRun())
    return;
  SetMoving(true);
  ApplyEnableButtons(false, false);
  // The taught value now differs from the stored one: the host offers to
  // save it when the page is left.
  SetChanged();
  auto *list = PageFrame()->findChild<QComboBox *>(button->StepList);
  auto *box = PageFrame()->findChild<QLineEdit *>(button->Box);
  const double step = list ? conv::LeadingNumber(list->currentText()) : 0;
  const double current = box ? conv::LeadingNumber(box->text()) : 0;
  const std::optional<qint32> target =
      JogAxisTarget(buttonIndex, records_, selectedPosition_.LowerStage, step, current);
  if (!target || !box) {
    SetStatusText(kBeyondLimit);
    ApplyEnableButtons(true, true);
    SetMoving(false);
    return;
  }
  box->setText(JogBoxText(buttonIndex, *target));
  SetStatusText(QStringLiteral("Moving to new position"));
  RunBatch(instrument::Move(button->AxisWord, qint64(*target)) + QStringLiteral("\r\n"));
  ApplyEnableButtons(true, true);
  SetStatusText(QString());
  SetMoving(false);
}

} // namespace calibrate
