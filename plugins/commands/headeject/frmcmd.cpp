/*
 * Builds the page, which holds a title and one fixed sentence, and keeps the command's record in
 * step with the commands before it. The nest arrives as a key in a VALIDATE register, and
 * SetFields turns it into the key of a stage position. Validation and execution load the current
 * records anew and pass them to the free functions of the namespace. Between the passes of a run
 * only run_ carries anything over, so one page object has to serve them all.
 */
#include "frmcmd.h"

#include "cmdfields.h"
#include "currentrecords.h"
#include "fields.h"
#include "formlanguage.h"
#include "headeject.h"
#include "recordreaders.h"
#include "runstate.h"
#include "twips.h"

#include <QLabel>

namespace headeject {

namespace {
const LanguageStrings &PageStrings() {
  // Built once, on the first call; being static, it can be returned by reference.
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::HeadEject, {});
  return table;
}
// Narrows to 16 bits so that the variant holds a qint16, which limits it to -32768 to 32767.
QVariant Int(int value) { return QVariant::fromValue(qint16(value)); }
} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::HeadEject, PageStrings()) {
  QWidget *frame = Frame();
  frame->setMinimumSize(TwipsToPixels(frame, 7080), TwipsToPixels(frame, 2655));
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Eject Pipette Head"));
  PlaceInTwips(picture, 120, 120, 480, 480);
  // Wide enough for the title in any font the screen substitutes for Arial.
  PlaceInTwips(title, 735, 195, 6000, 330);
  QLabel *text = AddFieldLabel(
      frame, 0, QStringLiteral("Eject into a pipette head nest determined by a preceding head collect command"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PlaceInTwips(text, 720, 1140, 6135, 510);
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  record->Add(Int(1), runstate::key::Eject);
  record->Add(Int(0), QStringLiteral("VALIDATE:Register1"));
  record->Add(true, QStringLiteral("VALIDATE:Register1Locked"));
  record->Add(Int(0), QStringLiteral("VALIDATE:Register2"));
  record->Add(Int(0), QStringLiteral("VALIDATE:Register3"));
  record->Add(Int(0), QStringLiteral("VALIDATE:Register5"));
  record->Add(Int(0), QStringLiteral("VALIDATE:Register7"));
  record->Add(true, QStringLiteral("VALIDATE:Register7Locked"));
  record->Text = QStringLiteral("Eject Pipette Head");
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  // The writes below only refresh fixed values, so the Changed mark is put back as it was found.
  const bool changed = record->Changed;
  record->SetValue(QStringLiteral("VALIDATE:Register1"), Int(0));
  record->SetValue(QStringLiteral("VALIDATE:Register2"), Int(0));
  record->Text = QStringLiteral("Eject Pipette Head");
  record->Changed = changed;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  record->SetValue(QStringLiteral("VALIDATE:Register1"), Int(0));
  record->SetValue(QStringLiteral("VALIDATE:Register2"), Int(0));
  CurrentRecords records;
  LoadCurrentRecords(records);
  // Register5 holds the nest key; an empty one is looked up as nest 0. The nest names its stage
  // position, and that position's key goes into Register7.
  QString nestKey = record->Value(QStringLiteral("VALIDATE:Register5")).toString();
  if (nestKey.isEmpty())
    nestKey = QStringLiteral("0");
  const NestTypeRecord nest = ReadNestRecord(records, nestKey, {}, {});
  const PositionRecord position = ReadStagePosition(records, {}, nest.StagePosition, {});
  record->SetValue(QStringLiteral("VALIDATE:Register7"), Int(position.Key.toInt()));
  record->Text = QStringLiteral("Eject Pipette Head");
}

std::shared_ptr<Fields> frmCmd::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                          const QString &sKey, bool &bResetHidden) {
  auto entry = CmdFormBase::AddToList(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
  // headeject::Execute returns no text unless runstate::Query finds its record in the run list, so
  // this follows once the base class has added the entry.
  runstate::EnsureQuery(oChildCmdFields);
  return entry;
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) {
  CurrentRecords records;
  LoadCurrentRecords(records);
  return headeject::ValidateFields(oFields, records, bAutoCorrect);
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  // Loaded for each pass, because a pass can change the installed head and tip.
  CurrentRecords records;
  LoadCurrentRecords(records);
  return headeject::Execute(oCmdFields, sKey, records, run_);
}

} // namespace headeject
