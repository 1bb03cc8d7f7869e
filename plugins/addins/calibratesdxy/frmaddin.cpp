/*
 * Runs the pages on which the serial-dilute axes are taught. ShowPositionPage reloads the records
 * and fills the location list, ShowSDXYPositions turns the chosen entry into a reference pair, and
 * the save turns the boxes' numbers into one difference that SaveLocations applies to the stored
 * locations. The number held as the list entry's data is the link: moving, showing and saving each
 * read the location through it. Showing a location also sets the flag that the next move uses, so
 * it has to come before the move.
 */
#include "frmaddin.h"

#include "calibrationwidgets.h"
#include "conversions.h"
#include "dialogs.h"
#include "formlanguage.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "positionlist.h"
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

namespace calibratesdxy {

namespace {

constexpr const char *kTitle = "Calibrate Serial Dilute Locations";
const QString kSaveTitle = QStringLiteral("Save Serial Dilute X and Y Axis Positions");

// The cast drops any fraction towards zero, so a leading number of 12.9 gives 12 and -12.9 gives
// -12.
qint32 LeadingSteps(const QString &text) { return static_cast<qint32>(conv::LeadingNumber(text)); }

} // namespace

frmAddIn::frmAddIn()
    : TeachToolFormBase(kTitle, calibration::SerialDiluteEnableRows(), QStringLiteral("AxisCalibratedSDXY"),
                        {4, 5, 10, 11, 0}) {
  LoadingScope loading(*this);
  BuildPages({QStringLiteral("cboPosn"),
              QStringLiteral("Position"),
              QStringLiteral("txtCurrentHead"),
              QStringLiteral("txtSDXReference"),
              QStringLiteral("txtSDYReference"),
              QStringLiteral("SD X"),
              QStringLiteral("SD Y"),
              {{2, QStringLiteral("Move to Position")},
               {1, QStringLiteral("Home All")},
               {16, QStringLiteral("Stop")},
               {10, QStringLiteral("Load Factory Default Settings")}}});
  position_.Head->setText(QStringLiteral("Teach Tool"));
  LoadLanguage();
  PageShown(calibration::TeachPage::Initial);
  // The lookups keep a reference to records_, not a copy, so they see later reloads. It is a
  // base-class member and is destroyed after factory_, which keeps the reference valid for the
  // form's whole life.
  factory_ = FactoryFromFile(records_);
}

// The result says whether the index was dealt with here; false leaves the other buttons to the
// caller. Index 10 is the factory-defaults button laid out in the constructor.
bool frmAddIn::ToolButton(int index) {
  if (index != 10)
    return false;
  LoadFactoryDefaultsSDXY();
  return true;
}

TextOutcome frmAddIn::MoveTo(calibration::MoveMode mode) {
  calibration::PositionBoxes boxes = Boxes();
  // With nothing selected the data is an invalid variant, which converts to 0, so the item asked
  // for is "0".
  const QString item = QString::number(position_.List->currentData().toInt());
  const TextOutcome outcome = calibration::MoveToPosition(*this, records_, mode, item, locationFlag_, boxes, homed_);
  // Done whatever the outcome, so the boxes show what the shared step left in them even after a
  // move that did not complete.
  ShowBoxes(boxes);
  return outcome;
}

// --- The teach-tool pages' steps ---

void frmAddIn::EjectHeadToStage() { calibration::EjectHeadToStage(*this, records_, factory_.ByName); }

// --- The calibration page ---

void frmAddIn::ShowPositionPage() {
  // Comes first because the head caption and the channel count used for the reference pair are
  // taken from these records.
  LoadCurrentRecords(records_);
  {
    // The inner block ends this scope before the changed flag is cleared below, so the flag is
    // reset only after the whole set-up.
    LoadingScope loading(*this);
    position_.Head->setText(records_.Head.Caption);
    FillPositionList();
    const PositionRecord stage2 = ReadStagePosition(records_, QString(), QStringLiteral("STAGE2"), QString());
    // findText gives -1 when the caption is not listed, and the max turns that into the first
    // entry. The match ignores case. An empty caption, as when no STAGE2 is stored, also selects
    // the first entry.
    const int at = std::max(0, position_.List->findText(stage2.Caption, Qt::MatchFixedString));
    position_.List->setCurrentIndex(stage2.Caption.isEmpty() ? 0 : at);
    ResetStepLists();
    ApplyButtons(true);
    Button(2)->setEnabled(true);
    Button(1)->setEnabled(true);
    // FillPositionList dealt with the first entry; this shows the pair of the entry selected since
    // then.
    ShowSDXYPositions();
  }
  SetHostChanged(false);
}

void frmAddIn::FillPositionList() {
  LoadingScope loading(*this);
  // Filling and selecting would otherwise emit index changes for half-built lists; LocationChosen
  // is called once by hand at the end instead.
  const QSignalBlocker block(position_.List);
  // Every stored location can be taught.
  ::FillPositionList(position_.List, records_, [](const PositionRecord &) { return std::optional<int>(0); });
  // An empty list gets -1, meaning no selection, since index 0 would not exist.
  position_.List->setCurrentIndex(position_.List->count() ? 0 : -1);
  LocationChosen();
}

void frmAddIn::ShowSDXYPositions() {
  const QString item = QString::number(position_.List->currentData().toInt());
  const PositionRecord location = ReadStagePosition(records_, item, QString(), QString());
  // Here any value but "0" counts as calibrated.
  const bool calibrated = records_.Ini.ReadValue(QStringLiteral("DeviceType"), QStringLiteral("AxisCalibratedSDXY"),
                                                 DefaultInstrumentFile(), QStringLiteral("0")) != QLatin1String("0");
  // The channel count of the current head picks which of the location's three pairs is shown. A
  // missing flag reads as "0" and so leads to the factory pair.
  const Pair pair = ReferencePair(location, records_.Head.Channels, calibrated, factory_);
  ShowReference(pair.first, pair.second);
  // MoveTo passes this flag on, so it must follow the selection.
  locationFlag_ = location.LowerStage;
  ResetStepLists();
}

void frmAddIn::SaveSDXYPositions() {
  if (!ConfirmSave(calibration::SerialDiluteSaveQuestion(QStringLiteral("serial dilute location")), kSaveTitle))
    return;
  const QString item = QString::number(position_.List->currentData().toInt());
  const PositionRecord chosen = ReadStagePosition(records_, item, QString(), QString());
  const Pair current{LeadingSteps(jog_.XCurrent->text()), LeadingSteps(jog_.YCurrent->text())};
  // Only a fallback base: TaughtDifference uses the factory pair of the chosen location when there
  // is one.
  const Pair shown{LeadingSteps(position_.XReference->text()), LeadingSteps(position_.YReference->text())};
  const Pair difference = TaughtDifference(chosen, records_.Head.Channels, current, shown, factory_);
  // On a failure the upload is skipped, while locations written before the failing one keep their
  // new values.
  if (const std::optional<QString> failed = SaveLocations(records_, difference, factory_))
    return ReportNotSaved(QStringLiteral("location"), *failed, kSaveTitle);
  // Must follow SaveLocations, because the text is meant to carry the positions just stored.
  CompleteSave([this] { return UploadText(records_); });
}

void frmAddIn::LoadFactoryDefaultsSDXY() {
  LoadFactoryDefaults(calibration::FactoryDefaultsQuestion(QStringLiteral("serial dilute X or Y axis")));
}

} // namespace calibratesdxy
