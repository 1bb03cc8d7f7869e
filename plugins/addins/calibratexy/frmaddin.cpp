/*
 * Teaches the stage axes from a first page and a calibration page that share one button handler.
 * Continue asks the instrument for its configuration and hands over ShowPositionPage, which loads
 * the records, fills the list and shows the reference of the chosen location. A save compares the
 * current boxes with that location's reference, applies the difference to the stored locations,
 * uploads them and refreshes the reference boxes. The selected entry's data identifies the
 * location throughout, and the flag stored when it is shown is what the next move uses.
 */
#include "frmaddin.h"

#include "calibrationwidgets.h"
#include "conversions.h"
#include "dialogs.h"
#include "formlanguage.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "listhelpers.h"
#include "positionlist.h"
#include "recordreaders.h"
#include "xy.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace calibratexy {

namespace {

constexpr const char *kTitle = "Calibrate Stage X and Y Locations";
const QString kSaveTitle = QStringLiteral("Save X and Y Axis Positions");

} // namespace

frmAddIn::frmAddIn()
    : ReferenceFormBase(kTitle, calibration::StageEnableRows(), Axes::Stage, QStringLiteral("AxisCalibratedXY")) {
  LoadingScope loading(*this);
  BuildPage();
  LoadLanguage();
}

void frmAddIn::BuildPage() {
  using namespace calibration;
  QVBoxLayout *layout = TitledLayout();

  fraInitial_ = AddPage(QStringLiteral("fraInitial"), QString());
  auto *initial = new QVBoxLayout(fraInitial_);
  initial->addWidget(PageLabel(fraInitial_, QStringLiteral("Label4"),
                               QStringLiteral("Please ensure that the Pellion is switched on and is in Remote Mode "
                                              "before you continue with this calibration.")));
  AddContinueRow(fraInitial_, initial, 8, QStringLiteral("Continue"), Adder());
  layout->addWidget(fraInitial_);

  BuildCalibrationPage(layout, {QStringLiteral("cboPosn"),
                                QStringLiteral("Position"),
                                QString(),
                                QStringLiteral("txtXReference"),
                                QStringLiteral("txtYReference"),
                                QStringLiteral("X"),
                                QStringLiteral("Y"),
                                {{2, QStringLiteral("Move to Position")},
                                 {1, QStringLiteral("Home All")},
                                 {16, QStringLiteral("Stop")},
                                 {0, QStringLiteral("Load Factory Default Settings")}}});
  // These frames stay hidden until Continue is pressed, leaving only the first page visible.
  for (QGroupBox *frame : {fraPosition_, fraStage_, fraZAxis_})
    frame->setVisible(false);
}

// Stop, factory defaults and save are settled in the first switch and return before the run check.
// What is left must be a known moving button, or the click is ignored.
void frmAddIn::cmdButton_Click(int index) {
  // Each click starts with the abort flag cleared, so an earlier Stop does not carry over into the
  // next action; Stop itself sets it again just below.
  SetAbort(false);
  switch (index) {
  case 16: SetAbort(true); return;
  case 0: LoadFactoryDefaultsXY(); return;
  case 4:
    // The save checks for a run itself before its upload: the values are
    // stored all the same.
    SaveXYPositions();
    return;
  default: break;
  }
  // Continue counts as a move here too. The jog indexes come from the shared stage table, so a
  // button added there is accepted without a change here. RefuseDuringRun is asked only for these
  // indexes, as the condition below short-circuits.
  const bool moves =
      index == 8 || index == 1 || index == 2 || calibration::FindJogButton(calibration::StageJogButtons(), index);
  // Nothing moves the instrument while a run executes.
  if (!moves || RefuseDuringRun())
    return;
  switch (index) {
  case 8:
    // ShowPositionPage is passed as a callback, so the list and boxes are set up by the shared
    // step, separately from the switch of visible frames that follows.
    calibration::RetrieveConfiguration(*this, [this] { ShowPositionPage(); });
    // The calibration page comes up whatever the instrument answered.
    fraInitial_->setVisible(false);
    for (QGroupBox *frame : {fraPosition_, fraStage_, fraZAxis_})
      frame->setVisible(true);
    break;
  case 1: HomeAll(); break;
  case 2: MoveToLocation(false); break;
  // Only jog indexes can arrive here, because the test above has turned away everything else.
  default: Jog(index); break;
  }
}

// Takes the location from the list and the flag last stored by ShowXYPositions, so that must have
// run for the present selection. The shared step works on a local set of boxes, which is shown
// afterwards even if the move did not complete.
TextOutcome frmAddIn::MoveTo(calibration::MoveMode mode) {
  calibration::PositionBoxes boxes = Boxes();
  const QString item = QString::number(position_.List->currentData().toInt());
  // The Stage variant is what sets this call apart from the serial-dilute tool's move.
  const TextOutcome outcome = calibration::MoveToPosition(*this, records_, mode, item, locationFlag_, boxes, homed_,
                                                          calibration::MoveVariant::Stage);
  ShowBoxes(boxes);
  return outcome;
}

// --- The calibration page ---

void frmAddIn::ShowPositionPage() {
  // The records are reloaded before the list is filled, since both the list and the references are
  // read through them.
  LoadCurrentRecords(records_);
  {
    // This scope covers the filling and the selection, and ends before the changed flag is
    // cleared.
    LoadingScope loading(*this);
    FillPositionList();
    const PositionRecord stage2 = ReadStagePosition(records_, QString(), QStringLiteral("STAGE2"), QString());
    // STAGE2 is the starting location; an empty list is left without a selection.
    if (position_.List->count() > 0)
      position_.List->setCurrentIndex(FindListIndex(stage2.Caption, position_.List));
    ResetStepLists();
    ApplyButtons(true);
    Button(2)->setEnabled(true);
    // Called directly, so the boxes are filled for the starting location without depending on a
    // signal from the list.
    ShowXYPositions();
  }
  SetHostChanged(false);
}

void frmAddIn::FillPositionList() {
  // Holds back the index changes that adding entries would emit. The block ends with this
  // function, so the caller's own selection is not covered by it.
  const QSignalBlocker block(position_.List);
  // Every stored location can be taught.
  ::FillPositionList(position_.List, records_, [](const PositionRecord &) { return std::optional<int>(0); });
}

void frmAddIn::ShowXYPositions() {
  // The axis records are read again before the reference is worked out from records_.
  LoadAxisRecords(records_, QString(), QString());
  const QString item = QString::number(position_.List->currentData().toInt());
  const PositionRecord location = ReadStagePosition(records_, item, QString(), QString());
  // A location without a reference leaves the reference boxes as they were, but the flag and the
  // step lists below still follow the new selection.
  if (const std::optional<XY> shown = ShownReference(records_, location, Calibrated()))
    ShowReference(shown->first, shown->second);
  locationFlag_ = location.LowerStage;
  ResetStepLists();
}

void frmAddIn::SaveXYPositions() {
  // The difference is taken against the chosen location's reference: with
  // no location, or none with a reference, there is nothing to work it out
  // from (and saving would reset every location).
  const QString item = QString::number(position_.List->currentData().toInt());
  // Without a selection the data would convert to 0 and location "0" would be read, so the index
  // is tested first and an empty name stands for no location.
  const QString name =
      position_.List->currentIndex() < 0 ? QString() : ReadStagePosition(records_, item, QString(), QString()).Name;
  const XY current{BoxSteps(jog_.XCurrent->text()), BoxSteps(jog_.YCurrent->text())};
  // Tried before the question, so the operator is not asked to confirm a save that has nothing to
  // work from.
  if (!TaughtDifference(records_, name, current)) {
    ShowMessageDialogue(QStringLiteral("Nothing to save"), msgbox::OKOnly, kSaveTitle);
    return;
  }
  if (!ConfirmSave(calibration::StageSaveQuestion(), kSaveTitle))
    return;
  // Uses the position read before the question. The check above found a difference for the same
  // name and position, and (0, 0) only fills in if this second call finds none.
  const XY difference = TaughtDifference(records_, name, current).value_or(XY{0, 0});
  // A location that cannot be written ends the save here: no upload follows and the reference
  // boxes are not refreshed.
  if (const std::optional<QString> failed = SaveLocations(records_, difference))
    return ReportNotSaved(QStringLiteral("location"), *failed, kSaveTitle);
  CompleteSave([this] { return UploadText(records_); });
  // The reference boxes show what is stored now; the current boxes already
  // show where the stage stands.
  const PositionRecord saved = ReadStagePosition(records_, item, QString(), QString());
  // The location is read again because the save has rewritten it. The two boxes are set directly,
  // where ShowXYPositions would also reset the step lists.
  if (const std::optional<XY> shown = ShownReference(records_, saved, Calibrated())) {
    position_.XReference->setText(QString::number(shown->first));
    position_.YReference->setText(QString::number(shown->second));
  }
}

void frmAddIn::LoadFactoryDefaultsXY() {
  LoadFactoryDefaults(calibration::FactoryDefaultsQuestion(QStringLiteral("stage X or Y axis")));
}

} // namespace calibratexy
