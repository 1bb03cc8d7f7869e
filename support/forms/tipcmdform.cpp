#include "tipcmdform.h"

#include "cmdfields.h"
#include "currentrecords.h"
#include "fields.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "irun.h"
#include "recordreaders.h"
#include "runstate.h"
#include "tipchange.h"

#include <QRadioButton>

#include <optional>

TipCmdForm::TipCmdForm(CmdPlugin plugin, LanguageStrings strings, PromptLayout layout, qint32 helpContextId)
    : CmdFormBase(plugin, std::move(strings)), prompt_(layout, helpContextId) {
  setHelpContextID(helpContextId);
  // The prompt reads as the command that asks.
  prompt_.setTitle([this] { return Title(); });
}

void TipCmdForm::setObjectParent(const std::shared_ptr<ICmds> &cmds) {
  if (!cmds) {
    // The driver goes (the program closing): no run outlives it.
    prompt_.setRunOver([] { return true; });
    prompt_.setStop(nullptr);
    return;
  }
  // Escape at the prompt is the run window's Stop: the run form asks its
  // question, and a Cancel there aborts the run this prompt waits in.
  prompt_.setStop([driver = std::weak_ptr<ICmds>(cmds)] {
    const std::shared_ptr<ICmds> held = driver.lock();
    const std::shared_ptr<IRun> run = held ? held->Run() : nullptr;
    if (const std::shared_ptr<IRunForm> form = run ? run->Form() : nullptr)
      form->PauseRun();
  });
  // Held weakly: the driver holds the command templates that hold this form.
  prompt_.setRunOver([driver = std::weak_ptr<ICmds>(cmds)] {
    const std::shared_ptr<ICmds> held = driver.lock();
    const std::shared_ptr<IMachineControl> link = held ? held->MachineControl() : nullptr;
    // A run keeps the abort flag down from its start to its end; a driver
    // gone or without a link runs nothing.
    return !link || link->Abort();
  });
}

std::shared_ptr<Fields> TipCmdForm::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                              const QString &sKey, bool &bResetHidden) {
  auto entry = CmdFormBase::AddToList(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
  runstate::EnsureQuery(oChildCmdFields);
  return entry;
}

namespace {
// A whole number stored in a register, read in place; nothing for a value
// of any other type.
std::optional<qint64> StoredWholeNumber(const Field *field) {
  if (!field)
    return std::nullopt;
  const void *data = field->Value.constData();
  switch (field->Value.typeId()) {
  case QMetaType::Short: return *static_cast<const qint16 *>(data);
  case QMetaType::Int: return *static_cast<const qint32 *>(data);
  case QMetaType::LongLong: return *static_cast<const qint64 *>(data);
  default: return std::nullopt;
  }
}
} // namespace

QString TipCmdForm::RegisterKind(const Fields &record) {
  static const QString kRegister = QStringLiteral("VALIDATE:Register3");
  return RegisterKind(record, record.Find(kRegister));
}

QString TipCmdForm::RegisterKind(const Fields &record, const Field *register3) {
  ModuleKinds &kinds = *moduleKinds_.Get([] { return std::make_shared<ModuleKinds>(); });
  // A number's type is its text (as RegisterType reads it).
  const std::optional<qint64> number = StoredWholeNumber(register3);
  if (number)
    if (const auto known = kinds.byNumber.constFind(*number); known != kinds.byNumber.cend())
      return *known;
  const QString type = number ? QString::number(*number) : tipchange::RegisterType(record, 3);
  QString kind;
  if (const auto known = kinds.byType.constFind(type); known != kinds.byType.cend()) {
    kind = *known;
  } else {
    CurrentRecords records;
    LoadCurrentRecords(records);
    kind = ReadCageRecord(records, type, QString()).Kind;
    kinds.byType.insert(type, kind);
  }
  if (number)
    kinds.byNumber.insert(*number, kind);
  return kind;
}

void TipCmdForm::ShowContinueFields(const Fields &record, const QString &moduleKind) {
  ShowContinueFields(record.Find(QStringLiteral("optManual")), record.Find(QStringLiteral("optAutomatic")), moduleKind);
}

void TipCmdForm::ShowContinueFields(const Field *manual, const Field *automatic, const QString &moduleKind) {
  options_.Set(manual && runstate::IsTrue(manual->Value), automatic && runstate::IsTrue(automatic->Value));
  options_.Enable(moduleKind == u"MICROTITER");
}

void TipCmdForm::StoreContinueFields(Fields &record, const QString &moduleKind) {
  tipchange::StoreContinueFields(record, moduleKind, options_.Manual->isChecked(), options_.Automatic->isChecked());
}

void TipCmdForm::LoadContinueDefaults(const QString &section) {
  const tipchange::ContinueDefaults defaults = tipchange::ReadContinueDefaults(section);
  options_.Set(defaults.Manual, defaults.Automatic);
}

OperatorPrompt &TipCmdForm::PromptFor(const CmdFields &runList) {
  if (runstate::Walking(runList))
    return walkPrompt_;
  return prompt_;
}
