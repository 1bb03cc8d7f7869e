#include "frmcmd.h"

#include "cmdfields.h"
#include "fields.h"
#include "formlanguage.h"
#include "globalvaluekit.h"

#include <QGridLayout>
#include <QLabel>

namespace globalvalueassign {

namespace {
const LanguageStrings &AssignStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::GlobalValueAssign);
  return table;
}
} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::GlobalValueAssign, AssignStrings()) {
  setHelpContextID(8014);
  QWidget *frame = Frame();
  auto *grid = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Assign Global Value"));
  grid->addWidget(picture, 0, 0);
  grid->addWidget(title, 0, 1);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);
}

Captions frmCmd::PageCaptions() const {
  Captions captions;
  captions.Title = Title();
  return captions;
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // A new assignment names the first global value of the document last shown.
  NewAssignment values;
  if (const CmdFields *document = CurrentDocument()) {
    for (const QString &key : listtext::Keys(document->GlobalValueList)) {
      if (const auto global = document->Item(key)) {
        values.GlobalValue = global->Value(QStringLiteral("txtName")).toString();
        values.Caption = global->Value(QStringLiteral("txtCaption")).toString();
        break;
      }
    }
  }
  AddRecordFields(*record, values, PageCaptions());
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  const bool wasChanged = record->Changed;
  record->Text = BuildCommandText(Title(), record->Value(kComments).toString(), record->Value(kCaption).toString());
  record->Changed = wasChanged;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  record->SetValue(kParent, record->ParentKey);
  record->SetValue(kFieldIndex, QVariant::fromValue<qint32>(record->Value(kFieldIndex).toInt()));
  record->Text = BuildCommandText(Title(), record->Value(kComments).toString(), record->Value(kCaption).toString());
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  return globalvalueassign::Execute(oCmdFields, sKey);
}

std::shared_ptr<Fields> frmCmd::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                          const QString &sKey, bool &bResetHidden) {
  auto entry = CmdFormBase::AddToList(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
  runList_ = &oChildCmdFields;
  return entry;
}

bool frmCmd::ValidateFields(Fields &oFields, bool) {
  oFields.Valid = true;
  oFields.FailText.clear();
  return true;
}

} // namespace globalvalueassign
