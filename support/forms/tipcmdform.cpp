#include "tipcmdform.h"

#include "cmdfields.h"
#include "currentrecords.h"
#include "fields.h"
#include "recordreaders.h"
#include "runstate.h"
#include "tipchange.h"

#include <QRadioButton>

TipCmdForm::TipCmdForm(CmdPlugin plugin, LanguageStrings strings, PromptLayout layout, qint32 helpContextId)
    : CmdFormBase(plugin, std::move(strings)), prompt_(layout, helpContextId) {
  setHelpContextID(helpContextId);
}

std::shared_ptr<Fields> TipCmdForm::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                              const QString &sKey, bool &bResetHidden) {
  auto entry = CmdFormBase::AddToList(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
  runstate::EnsureQuery(oChildCmdFields);
  return entry;
}

QString TipCmdForm::RegisterKind(const Fields &record) {
  QHash<QString, QString> &kinds =
      *moduleKinds_.Get([] { return std::make_shared<QHash<QString, QString>>(); });
  const QString type = tipchange::RegisterType(record, 3);
  const auto known = kinds.constFind(type);
  if (known != kinds.constEnd())
    return *known;
  CurrentRecords records;
  LoadCurrentRecords(records);
  const QString kind = ReadCageRecord(records, type, QString()).Kind;
  kinds.insert(type, kind);
  return kind;
}

void TipCmdForm::ShowContinueFields(const Fields &record, const QString &moduleKind) {
  options_.Set(runstate::FieldIsTrue(&record, QStringLiteral("optManual")),
               runstate::FieldIsTrue(&record, QStringLiteral("optAutomatic")));
  options_.Enable(moduleKind == u"MICROTITER");
}

void TipCmdForm::StoreContinueFields(Fields &record, const QString &moduleKind) {
  tipchange::StoreContinueFields(record, moduleKind, options_.Manual->isChecked(), options_.Automatic->isChecked());
}

void TipCmdForm::LoadContinueDefaults(const QString &section) {
  const tipchange::ContinueDefaults defaults = tipchange::ReadContinueDefaults(section);
  options_.Set(defaults.Manual, defaults.Automatic);
}
