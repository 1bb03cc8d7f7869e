/*
 * Runs the page on which the teach tool is moved to a nest's reference, jogged into place and
 * saved. The constructor builds the pages; after that, ToolButton and the overrides called by the
 * base classes lead each action to a step here. The steps look up the chosen nest again through
 * the list's item number, and a save takes its numbers from the text boxes, so list and boxes
 * carry the state between a move and a save. ShowPositionPage has to load the records and fill the
 * list before a step can read a nest.
 */
#include "frmaddin.h"

#include "calibrationframes.h"
#include "calibrationwidgets.h"
#include "conversions.h"
#include "dialogs.h"
#include "formlanguage.h"
#include "icmds.h"
#include "imachinecontrol.h"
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
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace calibratenest {

namespace {

const QString kDesignCaption = QStringLiteral("Pipette Head Nest Calibration");
const QString kSaveTitle = QStringLiteral("Save Nest X and Y Positions");
const QString kEjectTitle = QStringLiteral("Eject Teach Tool");
// The values are given by position, so they must follow the order in which TeachButtons declares
// its members.
const calibration::TeachButtons kTeachButtons{10, 3, 5, 8, 7};

// The movement buttons in the order they are set: the serial-dilute arrows
// only on the serial-dilute module, the Z arrows on a Z axis, the rest always.
std::span<const calibration::EnableRow> NestEnableRows() {
  using calibration::AxisName;
  // Static because the returned span only points at the rows; a plain local array would be gone
  // when the caller reads it.
  static const calibration::EnableRow rows[] = {
      {13, std::nullopt, true}, {14, std::nullopt, true}, {12, std::nullopt, true},
      {15, std::nullopt, true}, {6, AxisName::Z},         {9, AxisName::Z},
      {2, std::nullopt},        {1, std::nullopt},        {0, std::nullopt}};
  return rows;
}

// A box's number as whole steps (" steps" ends the number), halves to even.
qint32 BoxSteps(const QString &text) { return conv::ToInt32(conv::LeadingNumber(text)).value_or(0); }

} // namespace

frmAddIn::frmAddIn()
    : TeachToolFormBase("Calibrate Pipette Head Nest Locations", NestEnableRows(),
                        QStringLiteral("AxisCalibratedSDNest"), {3, 4, 8, 11}, kTeachButtons) {
  LoadingScope loading(*this);
  setWindowTitle(kDesignCaption);
  BuildPages({QStringLiteral("cboNestType"),
              QStringLiteral("Nest type"),
              QString(),
              QStringLiteral("txtSDXReference"),
              QStringLiteral("txtSDYReference"),
              QStringLiteral("SD X"),
              QStringLiteral("SD Y"),
              {{2, QStringLiteral("Move to Position")},
               {1, QStringLiteral("Home All")},
               {0, QStringLiteral("Eject Teach Tool")},
               {16, QStringLiteral("Stop")},
               {11, QStringLiteral("Load Factory Default Settings")}},
              3},
             {QStringLiteral("Label4"), QStringLiteral("Label1"), QStringLiteral("Label2"), QStringLiteral("Label3")});
  LoadLanguage();
  PageShown(calibration::TeachPage::Initial);
}

// Returns true for an index dealt with here and false for any other. The move (2) and stop (16)
// buttons are laid out in the constructor but get false, which leaves them to the caller.
bool frmAddIn::ToolButton(int index) {
  switch (index) {
  case 1:
    HomeAll();
    Button(0)->setEnabled(true);
    return true;
  case 11: LoadFactoryDefaultsNest(); return true;
  case 0:
    ApplyButtons(true);
    EjectTeachTool();
    ApplyButtons(false);
    // Whatever became of the teach tool, the operator confirms it again.
    pages_.ShowWarning(*this);
    return true;
  default: return false;
  }
}

// The item number travels as the entry's data, not its row. With nothing selected the data is
// invalid and converts to 0, so the result is "0" rather than an empty text.
QString frmAddIn::ChosenNestItem() const { return QString::number(position_.List->currentData().toInt()); }

TextOutcome frmAddIn::MoveTo(calibration::MoveMode mode) {
  // Works on a copy of the boxes, which is shown again whatever the outcome, so an aborted move
  // also refreshes the page.
  calibration::PositionBoxes boxes = Boxes();
  const PositionRecord location = ReadChosenNest(records_, ChosenNestItem()).Position;
  const TextOutcome outcome = calibration::MoveToPosition(*this, records_, mode, location, locationFlag_, boxes, homed_,
                                                          calibration::MoveVariant::SerialDilute);
  ShowBoxes(boxes);
  return outcome;
}

// --- The teach-tool pages' steps ---

void frmAddIn::EjectHeadToStage() {
  // The teach tool made the installed head leaves the installed tip alone.
  calibration::EjectHeadToStage(*this, records_, calibration::FactoryByName(records_), calibration::TeachToolTip::Keep);
}

// --- The calibration page ---

void frmAddIn::ShowPositionPage() {
  LoadCurrentRecords(records_);
  // The Z calibration is taken last, after the nest.
  records_.ZCalibration = ReadZCalibration(records_, QString());
  {
    LoadingScope loading(*this);
    {
      QComboBox *nests = position_.List;
      // Filling the list and preselecting the current nest would otherwise emit index changes
      // half-way; ShowNestPositions is called once below, when the list is complete.
      const QSignalBlocker block(nests);
      FillListFromIni(nests, QStringLiteral("NestType"));
      if (nests->count())
        nests->setCurrentIndex(FindListIndex(records_.Nest.Caption, nests));
    }
    // MoveTo hands this flag to the shared move, so a newly shown page starts out as not homed.
    homed_ = false;
    ResetStepLists();
    ApplyButtons(true);
    // The rows behind ApplyButtons include buttons 2 and 1, so these two lines must follow it to
    // have the last word.
    Button(2)->setEnabled(true);
    Button(1)->setEnabled(true);
    ShowNestPositions();
  }
  // Comes last, so that filling the page is not left standing as a change made by the operator.
  SetHostChanged(false);
}

void frmAddIn::ShowNestPositions() {
  const ChosenNest chosen = ReadChosenNest(records_, ChosenNestItem());
  if (const std::optional<Pair> pair = ReferencePair(records_, chosen.Position, Calibrated()))
    ShowReference(pair->first, pair->second);
  // MoveTo passes this flag on without working it out again, so it has to be renewed whenever
  // another nest is chosen.
  locationFlag_ = chosen.Position.LowerStage;
  ResetStepLists();
}

void frmAddIn::EjectTeachTool() {
  const QString prompt = QStringLiteral("This feature will eject the teach tool to a location within the\r\n"
                                        "current nest. Please remove any pipette heads currently stored within the\r\n"
                                        "nest and click [OK] to continue or [Cancel] to cancel this process.");
  if (ShowMessageDialogue(prompt, msgbox::OKCancel, kEjectTitle) != msgbox::OK)
    return;
  const ChosenNest chosen = ReadChosenNest(records_, ChosenNestItem());
  const std::optional<HeadTypeRecord> tool = TeachTool(records_);
  if (!tool)
    return;
  // Without a teach tool or a put-down height the step ends here quietly: nothing is sent and the
  // installed head stays recorded.
  const std::optional<QString> text = EjectTeachToolText(records_, chosen, *tool);
  if (!text)
    return;
  // Only a tool that was put down all the way has left the module.
  if (calibration::SendGuarded(*this, *text) == TextOutcome::Completed)
    records_.Ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), DefaultInstrumentFile(),
                            QStringLiteral("0"));
}

// Turns the jogged position into one difference and applies it to all the nests, not just the
// chosen one. With a factory X of 1000, a shown reference of 1020 and a current X of 1050, the
// difference is 50, not 30, because TaughtDifference measures from the factory value.
void frmAddIn::SaveNestPositions() {
  if (!ConfirmSave(calibration::SerialDiluteSaveQuestion(QStringLiteral("location within each Nest")), kSaveTitle))
    return;
  const ChosenNest chosen = ReadChosenNest(records_, ChosenNestItem());
  const Pair shown{BoxSteps(position_.XReference->text()), BoxSteps(position_.YReference->text())};
  const Pair current{BoxSteps(jog_.XCurrent->text()), BoxSteps(jog_.YCurrent->text())};
  const Pair difference = TaughtDifference(records_, chosen.Position, current, shown);
  // A failed write here or below returns before CompleteSave, so no upload text is asked for after
  // an incomplete save.
  if (const std::optional<QString> failed = SaveNestLocations(records_, difference))
    return ReportNotSaved(QStringLiteral("location"), *failed, kSaveTitle);
  if (const std::optional<QString> failed = RestoreNestSlots(records_))
    return ReportNotSaved(QStringLiteral("nest"), *failed, kSaveTitle);
  CompleteSave([this] { return UploadText(records_); });
}

void frmAddIn::LoadFactoryDefaultsNest() {
  LoadFactoryDefaults(calibration::FactoryDefaultsQuestion(QStringLiteral("X or Y axis")));
}

} // namespace calibratenest
