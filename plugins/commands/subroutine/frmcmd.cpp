/*
 * Shows one name box for a procedure and keeps the command's name field and tree text in step with
 * it. Creating and storing a command pass the name through UniqueName, then write the result to
 * the box, the field and the tree text. Reading takes the stored name as it is, and fills the box
 * only when the command is shown on the page.
 */
#include "frmcmd.h"

#include "appdata.h"
#include "cmdfields.h"
#include "fields.h"
#include "formlanguage.h"
#include "subroutine.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace subroutine {

namespace {
const LanguageStrings &PluginStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::SubRoutine, {{1200, "Title"}, {1401, "Untitled"}});
  return table;
}
} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::SubRoutine, PluginStrings()) {
  setHelpContextID(8005);
  QWidget *frame = Frame();
  auto *layout = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Procedure"));
  auto *label = AddFieldLabel(frame, 0, QStringLiteral("Name"));
  txtName_ = new QLineEdit(QStringLiteral("Sub Routine"), frame);
  txtName_->setObjectName(QStringLiteral("txtName"));
  layout->addWidget(picture, 0, 0);
  layout->addWidget(title, 0, 1, 1, 2);
  layout->addWidget(label, 1, 0);
  layout->addWidget(txtName_, 1, 1, 1, 2);
  layout->setRowStretch(2, 1);
  layout->setColumnStretch(2, 1);
  frame->resize(420, 160);
  // textChanged also fires when code calls setText with a different text, so filling the box
  // reaches MarkModified just as typing does.
  QObject::connect(txtName_, &QLineEdit::textChanged, txtName_, [this] { MarkModified(); });
}

QString frmCmd::DefaultHelpFile() const { return DataFolderHelpFile(); }

QString frmCmd::DefaultName() const { return LoadLanguageString(401); }

void frmCmd::SetNodeText(Fields &record) const { record.Text = Title() + u' ' + txtName_->text(); }

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  txtName_->setText(DefaultName());
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  if (auto field = record->Add(txtName_->text(), kNameField))
    field->Caption = FieldLabel(0);
  // The command's own key is left out of the comparison, because its field already holds the
  // default name. With "Untitled" used by another procedure, this one becomes "Untitled (2)".
  txtName_->setText(UniqueName(oCmdFields, DefaultName(), sKey));
  record->SetValue(kNameField, txtName_->text());
  SetNodeText(*record);
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  // Put back on both ways out, so that reading a command does not alter whether it counts as
  // changed.
  const bool savedChanged = record->Changed;
  if (!ShowsOnPage(oCmdFields)) {
    // A procedure read from a file: its tree text comes from its name alone.
    const QVariant name = record->Value(kNameField);
    record->Text = Title() + u' ' + (name.isValid() ? name.toString() : DefaultName());
    record->Changed = savedChanged;
    return;
  }
  // Set first, so a command without a name field shows the default and not the name left by the
  // previous command.
  txtName_->setText(DefaultName());
  const QVariant name = record->Value(kNameField);
  if (name.isValid())
    txtName_->setText(name.toString());
  SetNodeText(*record);
  record->Changed = savedChanged;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // An emptied box falls back to the default name before the check for duplicates, so no procedure
  // is stored with an empty name typed by the user.
  if (txtName_->text().isEmpty())
    txtName_->setText(DefaultName());
  txtName_->setText(UniqueName(oCmdFields, txtName_->text(), sKey));
  record->SetValue(kNameField, txtName_->text());
  SetNodeText(*record);
}

std::shared_ptr<Fields> frmCmd::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                          const QString &sKey, bool &bResetHidden) {
  // Expand puts the children into the run list itself; the null result adds no entry for the
  // procedure.
  Expand(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
  return nullptr;
}

} // namespace subroutine
