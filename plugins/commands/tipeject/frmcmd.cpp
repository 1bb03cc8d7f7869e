#include "frmcmd.h"

#include "cmdfields.h"
#include "currentrecords.h"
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

QString RegisterKind(const Fields &record) {
  CurrentRecords records;
  LoadCurrentRecords(records);
  return ReadCageRecord(records, tipchange::RegisterType(record, 3), QString()).Kind;
}
} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::TipEject, TipEjectStrings()) {
  setHelpContextID(9014);
  QWidget *frame = Frame();
  frame->setMinimumSize(TwipsToPixels(frame, 7080), TwipsToPixels(frame, 2655));
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Eject Pipette Tip"));
  PlaceInTwips(picture, 120, 120, 480, 480);
  PlaceInTwips(title, 735, 195, 2370, 330);
  PlaceInTwips(AddFieldLabel(frame, 0, QStringLiteral("Eject previously loaded pipette tips")), 720, 1140, 5295, 255);
  options_ = ContinueOptions::Build(frame, 1560, [this] { MarkModified(); });
}

void frmCmd::LoadDefaultValues() {
  const tipchange::ContinueDefaults defaults = tipchange::ReadContinueDefaults(kSection);
  options_.Set(defaults.Manual, defaults.Automatic);
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  if (const auto record = oCmdFields.Item(sKey))
    AddFieldSet(*record);
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  const QString kind = RegisterKind(*record);
  options_.Set(runstate::FieldIsTrue(record, QStringLiteral("optManual")),
               runstate::FieldIsTrue(record, QStringLiteral("optAutomatic")));
  record->SetValue(QStringLiteral("VALIDATE:Register2"), QVariant::fromValue(qint16(0)));
  options_.Enable(kind == u"MICROTITER");
  record->Text = SummaryText();
  record->Changed = false;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  tipchange::StoreContinueFields(*record, RegisterKind(*record), options_.Manual->isChecked(),
                                 options_.Automatic->isChecked());
  record->SetValue(QStringLiteral("VALIDATE:Register2"), QVariant::fromValue(qint16(0)));
  record->Text = SummaryText();
}

void frmCmd::SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) {
  if (const auto record = oCmdFields.Item(sKey))
    tipchange::SaveContinueDefaults(kSection, *record);
}

std::shared_ptr<Fields> frmCmd::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                          const QString &sKey, bool &bResetHidden) {
  auto entry = CmdFormBase::AddToList(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
  if (!oChildCmdFields.Item(runstate::QueryKey()))
    oChildCmdFields.Add(nullptr, QString(), runstate::QueryKey());
  return entry;
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) {
  return tipeject::ValidateFields(oFields, bAutoCorrect);
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  return tipeject::Execute(oCmdFields, sKey, state_, prompt_);
}

} // namespace tipeject
