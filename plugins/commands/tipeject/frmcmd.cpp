#include "frmcmd.h"

#include "cmdfields.h"
#include "currentrecords.h"
#include "fieldkeys.h"
#include "fields.h"
#include "formlanguage.h"
#include "recordreaders.h"
#include "runstate.h"
#include "tipchange.h"
#include "twips.h"

#include <QLabel>
#include <QRadioButton>

namespace tipeject {

namespace {
const QString kSection = QStringLiteral("Settings_TipEject");

const LanguageStrings &TipEjectStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::TipEject);
  return table;
}

} // namespace

frmCmd::frmCmd() : TipCmdForm(CmdPlugin::TipEject, TipEjectStrings(), PromptLayout::Eject, 9014) {
  QWidget *frame = Frame();
  frame->setMinimumSize(TwipsToPixels(frame, 7080), TwipsToPixels(frame, 2655));
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Eject Pipette Tip"));
  PlaceInTwips(picture, 120, 120, 480, 480);
  // Wide enough for the title in any font the screen substitutes for Arial.
  PlaceInTwips(title, 735, 195, 6000, 330);
  PlaceInTwips(AddFieldLabel(frame, 0, QStringLiteral("Eject previously loaded pipette tips")), 720, 1140, 5295, 255);
  options_ = ContinueOptions::Build(frame, 1560, [this] { MarkModified(); });
}

void frmCmd::LoadDefaultValues() { LoadContinueDefaults(kSection); }

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  if (const auto record = oCmdFields.Item(sKey))
    AddFieldSet(*record);
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  static const FieldKeys<4> keys({"optManual", "optAutomatic", "VALIDATE:Register2", "VALIDATE:Register3"});
  const auto [manual, automatic, register2, register3] = keys.Read(*record);
  // Set through the record: a command sharing its values with others
  // keeps sharing them while the register stays as it was.
  if (register2)
    record->SetValue(keys.Key(2), QVariant::fromValue(qint16(0)));
  // A command read from a file is brought up to date from its values; the
  // page is loaded when the command is shown.
  if (ShowsOnPage(oCmdFields))
    ShowContinueFields(manual, automatic, RegisterKind(*record, register3));
  record->Text = SummaryText();
  record->Changed = false;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  StoreContinueFields(*record, RegisterKind(*record));
  record->SetValue(QStringLiteral("VALIDATE:Register2"), QVariant::fromValue(qint16(0)));
  record->Text = SummaryText();
}

void frmCmd::SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) {
  if (const auto record = oCmdFields.Item(sKey))
    tipchange::SaveContinueDefaults(kSection, *record);
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) {
  return tipeject::ValidateFields(oFields, bAutoCorrect);
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  return tipeject::Execute(oCmdFields, sKey, state_, PromptFor(oCmdFields));
}

} // namespace tipeject
