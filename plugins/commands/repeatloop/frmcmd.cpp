/*
 * Carries a loop's title, iteration count and reset option between the page and its record, and
 * lays the loop out for the run. The tree text is made from the controls when the loop is on the
 * page and from the record's values when it is not. AddToList returns no entry of its own: it
 * either records a refusal or lets Expand add the children for each pass.
 */
#include "frmcmd.h"

#include "appdata.h"
#include "checkfollow.h"
#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "flowcontrol.h"
#include "formlanguage.h"
#include "repeatloop.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace repeatloop {

namespace {
const LanguageStrings &PluginStrings() {
  static const LanguageStrings table =
      CmdLanguageStrings(CmdPlugin::RepeatLoop, {{1200, "Loop"}, {1201, "Title"}, {1202, "iterations"}});
  return table;
}
} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::RepeatLoop, PluginStrings()) {
  setHelpContextID(8002);
  QWidget *frame = Frame();
  auto *layout = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Group Commands"));
  txtTitle_ = new QLineEdit(frame);
  txtTitle_->setObjectName(kTitleField);
  txtLoop_ = new QLineEdit(QStringLiteral("1"), frame);
  txtLoop_->setObjectName(kCountField);
  chkResetCounter_ = new QCheckBox(frame);
  chkResetCounter_->setObjectName(kResetField);
  chkResetCounter_->setChecked(true);

  layout->addWidget(picture, 0, 0);
  layout->addWidget(title, 0, 1, 1, 3);
  layout->addWidget(AddFieldLabel(frame, 1, QStringLiteral("Title")), 1, 0);
  layout->addWidget(txtTitle_, 1, 1, 1, 3);
  layout->addWidget(AddFieldLabel(frame, 0, QStringLiteral("Loop")), 2, 0);
  layout->addWidget(txtLoop_, 2, 1);
  layout->addWidget(AddFieldLabel(frame, 2, QStringLiteral("iterations")), 2, 2);
  layout->addWidget(chkResetCounter_, 3, 0, Qt::AlignRight);
  layout->addWidget(AddFieldLabel(frame, 16, kResetCaption), 3, 1, 1, 3);
  layout->setRowStretch(4, 1);
  layout->setColumnStretch(3, 1);
  frame->resize(420, 180);

  // Connected after the starting values are set, so building the page marks nothing modified.
  QObject::connect(txtTitle_, &QLineEdit::textChanged, txtTitle_, [this] { MarkModified(); });
  QObject::connect(txtLoop_, &QLineEdit::textChanged, txtLoop_, [this] { MarkModified(); });
  FollowCheck(chkResetCounter_, chkResetCounter_, [this] { MarkModified(); });
}

QString frmCmd::DefaultHelpFile() const { return DataFolderHelpFile(); }

// On a page that showed other values this sets off the change signals, so GetFields saves the
// record's changed flag before calling it.
void frmCmd::ClearForm() {
  txtTitle_->clear();
  txtLoop_->setText(QStringLiteral("1"));
  chkResetCounter_->setChecked(true);
}

// Reads the controls and not the record, so the page has to show this loop before the call.
void frmCmd::SetNodeText(Fields &record) const {
  record.Text = NodeText(Title(), txtTitle_->text(), txtLoop_->text(), FieldLabel(2));
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // Has to come before the fields are added, since they are read from the controls: an empty
  // title, a count of 1 and the reset option on.
  ClearForm();
  const qint16 count = conv::ToInt16(conv::LeadingNumber(txtLoop_->text())).value_or(1);
  record->Add(txtTitle_->text(), kTitleField);
  record->Add(QVariant::fromValue<qint16>(count), kCountField);
  record->Add(true, kResetField);
  if (auto field = record->Item(kTitleField))
    field->Caption = FieldLabel(1);
  if (auto field = record->Item(kCountField))
    field->Caption = FieldLabel(2);
  if (auto field = record->Item(kResetField))
    field->Caption = kResetCaption;
  SetNodeText(*record);
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  // Clearing and filling the controls runs MarkModified; the flag saved here is put back at the
  // end, so loading a loop neither marks it changed nor hides an earlier edit.
  const bool savedChanged = record->Changed;
  if (!ShowsOnPage(oCmdFields)) {
    // A loop read from a file: its tree text comes from its values alone
    // (what the page would show of them); the page is loaded when the loop
    // is shown.
    const QVariant title = record->Value(kTitleField);
    const QVariant count = record->Value(kCountField);
    // A missing count is taken as "1", the same text ClearForm puts in the box, so both ways of
    // loading give the same tree line.
    record->Text = NodeText(Title(), title.isValid() ? title.toString() : QString(),
                            count.isValid() ? count.toString() : QStringLiteral("1"), FieldLabel(2));
    record->Changed = savedChanged;
    return;
  }
  ClearForm();
  // A field missing from the record keeps the value ClearForm has just set.
  if (const auto title = record->Item(kTitleField))
    txtTitle_->setText(title->Value.toString());
  if (const auto count = record->Item(kCountField))
    txtLoop_->setText(count->Value.toString());
  if (const auto reset = record->Item(kResetField))
    chkResetCounter_->setChecked(flowcontrol::IsSet(reset->Value));
  SetNodeText(*record);
  record->Changed = savedChanged;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  record->SetValue(kTitleField, txtTitle_->text());
  // A count that does not fit keeps the count stored before.
  if (const auto count = conv::ToInt16(conv::LeadingNumber(txtLoop_->text())))
    record->SetValue(kCountField, QVariant::fromValue<qint16>(*count));
  // Compared with Unchecked, so a partially checked box would count as set as well.
  record->SetValue(kResetField, chkResetCounter_->checkState() != Qt::Unchecked);
  SetNodeText(*record);
}

std::shared_ptr<Fields> frmCmd::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                          const QString &sKey, bool &bResetHidden) {
  // A count the validation refuses is not laid out as nothing at all: the
  // run list carries the refusal, so the run does not start.
  if (const auto loop = oCmdFields.Item(sKey)) {
    // Catches only a count that can be read and lies below 0, such as -3. One that cannot be read
    // gives an empty refusal here and is reported by Expand instead.
    if (const QString refusal = CountRefusal(*loop); !refusal.isEmpty()) {
      flowcontrol::AddFailedEntry(oCmdFields, oChildCmdFields, sKey, refusal);
      return nullptr;
    }
  }
  Expand(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
  return nullptr;
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) { return Validate(oFields, bAutoCorrect); }

} // namespace repeatloop
