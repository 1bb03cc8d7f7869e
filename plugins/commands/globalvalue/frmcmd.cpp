/*
 * Edits a global value's name, caption, type, default and prompt flag, and renames the stored
 * record when its key changes. The text box txtDefault_ holds the default for every type; for a
 * Boolean the check box covers it and writes True or False into it. PageValues and PageCaptions
 * gather the page for storing, and ShowFields does the reverse. Commands that are read may wait in
 * pendingPage_, so methods that use the boxes load it first. While SetFields renames, renaming_
 * keeps LoadDefaultValues from emptying the page.
 */
#include "frmcmd.h"

#include "checkfollow.h"
#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "formlanguage.h"
#include "listhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

namespace globalvalue {

namespace {
// Field label n goes with string 1200 + n, so label 4 is Name (1204). The type texts 1400 to 1402
// are loaded in Prepare as 400 to 402.
const LanguageStrings &GlobalValueStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::GlobalValue, {{1200, "Caption"},
                                                                                   {1201, "Value type"},
                                                                                   {1202, "Prompt for input"},
                                                                                   {1203, "Default value"},
                                                                                   {1204, "Name"},
                                                                                   {1400, "Numeric"},
                                                                                   {1401, "Text"},
                                                                                   {1402, "Boolean"}});
  return table;
}

// Keeps the name box to the name rule on every edit, typed or pasted.
class NameValidator final : public QValidator {
public:
  using QValidator::QValidator;
  // The text is corrected in place and always accepted, so a character the rule does not allow is
  // dropped from the input instead of the whole edit being refused.
  State validate(QString &input, int &) const override {
    input = NameText(input);
    return Acceptable;
  }
};

// A value that cannot be read as a Boolean counts as false.
bool IsTrue(const QVariant &value) { return conv::ToBoolean(VariantText(value)).value_or(false); }
} // namespace

frmCmd::frmCmd() : frmCmd(GlobalValueStrings()) {}

frmCmd::frmCmd(LanguageStrings strings) : CmdFormBase(CmdPlugin::GlobalValue, std::move(strings)) {
  setHelpContextID(8013);
  QWidget *frame = Frame();
  auto *grid = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Global Value"));
  grid->addWidget(picture, 0, 0);
  grid->addWidget(title, 0, 1, 1, 2);

  auto edit = [frame](const char *name) {
    auto *box = new QLineEdit(frame);
    box->setObjectName(QString::fromLatin1(name));
    return box;
  };
  auto check = [frame](const char *name) {
    // The text of a check box is the label beside it.
    auto *box = new QCheckBox(frame);
    box->setObjectName(QString::fromLatin1(name));
    return box;
  };
  txtName_ = edit("txtName");
  // The box is the validator's parent and so deletes it; ShowFields can take it off and put it
  // back without losing it.
  txtName_->setValidator(new NameValidator(txtName_));
  txtCaption_ = edit("txtCaption");
  cboValueType_ = new QComboBox(frame);
  cboValueType_->setObjectName(QStringLiteral("cboValueType"));
  txtDefault_ = edit("txtDefault");
  chkDefault_ = check("chkDefault");
  chkPrompt_ = check("chkPrompt");

  const int narrow = 120;
  txtName_->setFixedWidth(narrow);
  cboValueType_->setFixedWidth(narrow);
  txtDefault_->setFixedWidth(narrow);
  txtCaption_->setMinimumWidth(2 * narrow);
  grid->addWidget(AddFieldLabel(frame, 4, QStringLiteral("Name")), 1, 0);
  grid->addWidget(txtName_, 1, 1);
  grid->addWidget(AddFieldLabel(frame, 0, QStringLiteral("Caption")), 2, 0);
  grid->addWidget(txtCaption_, 2, 1, 1, 2);
  grid->addWidget(AddFieldLabel(frame, 1, QStringLiteral("Value type")), 3, 0);
  grid->addWidget(cboValueType_, 3, 1);
  grid->addWidget(AddFieldLabel(frame, 3, QStringLiteral("Default value")), 4, 0);
  // The check box takes the place of the text box for a Boolean value.
  grid->addWidget(txtDefault_, 4, 1);
  grid->addWidget(chkDefault_, 4, 1);
  grid->addWidget(AddFieldLabel(frame, 2, QStringLiteral("Prompt for input")), 5, 0);
  grid->addWidget(chkPrompt_, 5, 1);
  grid->setRowStretch(6, 1);
  grid->setColumnStretch(2, 1);
  // The page starts without a Boolean type, so of the two controls in the shared cell the text box
  // is the one to show.
  chkDefault_->hide();
  frame->resize(320, 220);

  QObject::connect(cboValueType_, &QComboBox::currentIndexChanged, frame, [this] {
    ShowDefaultControl();
    MarkModified();
  });
  FollowCheck(chkDefault_, frame, [this] { DefaultClicked(); });
  for (QLineEdit *box : {txtName_, txtCaption_, txtDefault_})
    QObject::connect(box, &QLineEdit::textChanged, frame, [this] { MarkModified(); });
  FollowCheck(chkPrompt_, frame, [this] { MarkModified(); });
}

FormLoadResult frmCmd::Prepare() {
  ShowPendingPage();
  // Refilling the list would otherwise fire currentIndexChanged, which swaps the default controls
  // and marks the command modified.
  const QSignalBlocker quiet(cboValueType_);
  cboValueType_->clear();
  // The order matters, because the type is known by its row: PageValues uses the row as an index
  // into kTypeWords, and ShowDefaultControl compares it with kBooleanType.
  for (int number : {400, 401, 402})
    cboValueType_->addItem(LoadLanguageString(number));
  cboValueType_->setCurrentIndex(0);
  return FormLoadResult::Ok();
}

void frmCmd::ShowDefaultControl() {
  const bool boolean = cboValueType_->currentIndex() == kBooleanType;
  chkDefault_->setHidden(!boolean);
  txtDefault_->setHidden(boolean);
}

void frmCmd::DefaultClicked() {
  // isHidden tells whether the box itself was hidden, whereas isVisible would also be false while
  // the whole form is not on screen. For other types the hidden box must not overwrite the typed
  // default.
  if (!chkDefault_->isHidden())
    txtDefault_->setText(chkDefault_->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
  MarkModified();
}

// The check box is hidden before it is ticked below. DefaultClicked then finds it hidden and
// leaves txtDefault_ empty instead of writing True into it.
void frmCmd::ResetForm() {
  chkDefault_->hide();
  txtDefault_->show();
  txtName_->clear();
  txtCaption_->clear();
  txtDefault_->clear();
  // Before Prepare has run the list has no rows to select.
  if (cboValueType_->count() > 0)
    cboValueType_->setCurrentIndex(0);
  chkDefault_->setChecked(true);
  chkPrompt_->setChecked(true);
}

void frmCmd::LoadDefaultValues() {
  // The record made for a new name is filled from the stored one; the page
  // goes on showing what was stored, so that storing it again (the editor
  // may keep the command shown) cannot write an emptied page over it.
  if (renaming_)
    return;
  // The reset page is the same whatever value it showed.
  pendingPage_.Forget();
  ResetForm();
}

Captions frmCmd::PageCaptions() const {
  Captions captions;
  captions.Title = Title();
  captions.Name = FieldLabel(4);
  captions.Caption = FieldLabel(0);
  captions.ValueType = FieldLabel(1);
  captions.Default = FieldLabel(3);
  captions.Prompt = FieldLabel(2);
  return captions;
}

Page frmCmd::PageValues() const {
  Page page;
  page.Name = txtName_->text();
  page.Caption = txtCaption_->text();
  // An index outside the list falls back to the first word. With nothing selected the index is -1,
  // so the first type is stored and never an empty one.
  page.ValueType = kTypeWords.value(cboValueType_->currentIndex(), kTypeWords.first());
  // This holds for a Boolean too, since DefaultClicked copies the tick into the text box.
  page.Default = txtDefault_->text();
  page.Prompt = chkPrompt_->isChecked();
  return page;
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  // PageValues reads the boxes, so a waiting command has to be in them first.
  ShowPendingPage();
  if (const auto record = oCmdFields.Item(sKey))
    AddRecordFields(*record, PageValues(), PageCaptions());
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  // A value read from a file is named by its caption as the box would show it.
  pendingPage_.GetFields(oCmdFields, sKey, [this](Fields &record) {
    // The caption is cut to what the box can hold, which gives the same text as ShowFields later
    // makes from the box.
    record.Text = RecordText(PageCaptions(), VariantText(record.Value(kCaption)).left(txtCaption_->maxLength()));
  });
}

void frmCmd::ShowFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  // Setting the controls below fires MarkModified, so the flag is kept and restored once the page
  // is filled.
  const bool wasChanged = record->Changed;
  ResetForm();
  {
    // A stored name is shown as it stands: only the user's edits follow the
    // name rule, so showing an older value never renames it.
    const QValidator *rule = txtName_->validator();
    txtName_->setValidator(nullptr);
    txtName_->setText(VariantText(record->Value(kName)));
    txtName_->setValidator(rule);
  }
  txtCaption_->setText(VariantText(record->Value(kCaption)));
  QStringList shown;
  for (int i = 0; i < cboValueType_->count(); ++i)
    shown << cboValueType_->itemText(i);
  // The type is set before the default, so the right control is already in place when the default
  // arrives.
  cboValueType_->setCurrentIndex(TypeIndex(VariantText(record->Value(kValueType)), shown));
  txtDefault_->setText(VariantText(record->Value(kDefault)));
  // A stored False unticks the box, and DefaultClicked writes the same False back. A default that
  // is no Boolean leaves the tick set by ResetForm.
  if (const auto flag = conv::ToBoolean(txtDefault_->text()))
    chkDefault_->setChecked(*flag);
  chkPrompt_->setChecked(IsTrue(record->Value(kPrompt)));
  record->Text = RecordText(PageCaptions(), txtCaption_->text());
  record->Changed = wasChanged;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  ShowPendingPage();
  if (!oCmdFields.Item(sKey))
    return;
  Page page = PageValues();
  const Captions captions = PageCaptions();
  // The page is passed as a variable and its name and caption are put back into the boxes, so the
  // page shows what StorePage left in them.
  const QString newKey = StorePage(oCmdFields, sKey, page, captions);
  txtName_->setText(page.Name);
  txtCaption_->setText(page.Caption);
  // An unchanged key means the record is already stored in its place, and nothing has to move.
  if (newKey == sKey)
    return;
  // The flag covers only the call to Rename. Left on, it would stop LoadDefaultValues from
  // resetting the page for the next new command.
  renaming_ = true;
  const auto renamed = Rename(oCmdFields, this, sKey, newKey);
  renaming_ = false;
  // The page follows the record to its new key only if the rename gave a result.
  if (renamed)
    SetCurrent(oCmdFields, newKey);
}

void frmCmd::SetField(Field &oField, const QVariant &vValue) {
  ShowPendingPage();
  // The list shows the language's texts of the stored words.
  if (oField.Key.compare(kValueType, Qt::CaseInsensitive) == 0) {
    // The row is found from the stored word, as the list may show another language. The base
    // method is skipped for this field, so its value has to be set here as well.
    cboValueType_->setCurrentIndex(TypeIndex(VariantText(vValue)));
    oField.Value = vValue;
    return;
  }
  CmdFormBase::SetField(oField, vValue);
}

} // namespace globalvalue
