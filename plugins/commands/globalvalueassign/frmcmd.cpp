/*
 * Builds the Assign Global Value page and carries an assignment between its controls and its
 * record. AddCmdFields gives a new record its fields from the page, ShowFields fills the controls
 * from a record, and SetFields writes them back. GetFields only names a command that was read and
 * leaves its page pending, so the methods that read the controls call ShowPendingPage first.
 * Changes to the controls run handlers that mark the page modified and enable the boxes that
 * belong to the chosen options. Running the command needs none of this: Execute works from the
 * record.
 */
#include "frmcmd.h"

#include "checkfollow.h"
#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "formlanguage.h"
#include "globalvaluekit.h"
#include "globalvaluelists.h"
#include "listhelpers.h"
#include "runstate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>

namespace globalvalueassign {

namespace {
const LanguageStrings &AssignStrings() {
  // Built on the first call and shared by every page made after it.
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::GlobalValueAssign);
  return table;
}

// SetFields stores the whole entry, explanation included, and ShowFields selects by that text. A
// changed wording would no longer equal what existing records hold.
const QStringList kOperators{QStringLiteral("=   (is equal to)"), QStringLiteral(">   (is greater than)"),
                             QStringLiteral("<   (is less than)"), QStringLiteral("<> (is not equal to)")};
// InsertCalculationParameter takes only the first character of an entry, so each one must begin
// with its operator.
const QStringList kOperands{QStringLiteral("+ (add)"), QStringLiteral("-  (subtract)"), QStringLiteral("* (multiply)"),
                            QStringLiteral("/  (divide)")};

// Typed calculations are upper case: the names of global values are.
class UpperCase final : public QValidator {
public:
  using QValidator::QValidator;
  // Rewrites the input in place and refuses nothing; the line edit takes over the changed text.
  State validate(QString &input, int &) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

// Sets a box's text as stored, without the typing rule of its validator.
void SetStoredText(QLineEdit *box, const QString &text) {
  // The line edit applies its validator to setText as well, so with the rule in place a stored
  // "dose + 1" would show as "DOSE + 1". The validator itself is not deleted by being taken off,
  // so the same one can be put back.
  const QValidator *rule = box->validator();
  box->setValidator(nullptr);
  box->setText(text);
  box->setValidator(rule);
}

bool IsTrue(const Fields &record, const QString &key) { return runstate::FieldIsTrue(&record, key); }
QString Text(const Fields &record, const QString &key) { return VariantText(record.Value(key)); }

// True when every name the expression uses is a global value of `document`,
// so its normal form drops none of them.
bool NamesAllKnown(const QString &expression, const CmdFields &document) {
  QString spaced = expression;
  // Blanks around the operators let one split separate names that were typed without them: "A+2*B"
  // gives A, +, 2, * and B, of which only A and B are looked up. An empty expression has no pieces
  // and counts as known.
  for (const QChar op : {u'+', u'-', u'/', u'*'})
    spaced.replace(op, QString(u' ') + op + u' ');
  for (const QString &piece : spaced.split(u' ', Qt::SkipEmptyParts)) {
    if (piece == u'+' || piece == u'-' || piece == u'/' || piece == u'*' || conv::LeadingNumber(piece) > 0)
      continue;
    if (!globalvalues::GlobalValueRecord(document, piece))
      return false;
  }
  return true;
}
} // namespace

// The parent's field list is built each time it drops down.
class frmCmd::FieldCombo final : public QComboBox {
public:
  FieldCombo(frmCmd &form, QWidget *parent) : QComboBox(parent), form_(form) {}
  void showPopup() override {
    // The list must be filled before the base class opens it, or it would show the entries of the
    // previous opening.
    form_.FillFieldCombo();
    QComboBox::showPopup();
  }

private:
  frmCmd &form_;
};

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::GlobalValueAssign, AssignStrings()) {
  setHelpContextID(8014);
  QWidget *frame = Frame();
  auto *page = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Assign Global Value"));
  page->addWidget(picture, 0, 0);
  page->addWidget(title, 0, 1);

  // The index is the label's lblField number. PageCaptions and the Enable methods find labels by
  // the same numbers, so a renumbered label must be changed there too.
  auto label = [](QWidget *parent, int index, const char *text) {
    return AddFieldLabel(parent, index, QString::fromLatin1(text));
  };
  // Returns the plain QWidget, which the helpers below cast back to the type they have just
  // created.
  auto named = [](QWidget *widget, const char *name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
  };
  auto group = [](QWidget *parent, const QString &name, const char *caption) {
    auto *box = new QGroupBox(QString::fromLatin1(caption), parent);
    box->setObjectName(name);
    return box;
  };
  auto list = [&](QWidget *parent, const char *name) {
    auto *combo = new QComboBox(parent);
    named(combo, name);
    return combo;
  };
  auto check = [&](QWidget *parent, const char *name) {
    return static_cast<QCheckBox *>(named(new QCheckBox(parent), name));
  };
  auto option = [&](QWidget *parent, const char *name) {
    return static_cast<QRadioButton *>(named(new QRadioButton(parent), name));
  };
  auto edit = [&](QWidget *parent, const char *name) {
    return static_cast<QLineEdit *>(named(new QLineEdit(parent), name));
  };

  // The command the assignment hangs below.
  fraCommand_ = group(frame, ControlArrayName(QStringLiteral("fraField"), 1), "Associated command");
  auto *command = new QGridLayout(fraCommand_);
  cboGlobalValue_ = list(fraCommand_, "cboGlobalValue");
  txtCaption_ = edit(fraCommand_, "txtCaption");
  txtCaption_->setReadOnly(true);
  EnableControl(txtCaption_, false);
  // Comes after EnableControl so that it has the last word: the read-only caption cannot be typed
  // over, but its text can still be selected and copied.
  txtCaption_->setEnabled(true);
  chkLinkToField_ = check(fraCommand_, "chkLinkToField");
  cboField_ = new FieldCombo(*this, fraCommand_);
  cboField_->setObjectName(QStringLiteral("cboField"));
  txtComments_ = edit(fraCommand_, "txtComments");
  command->addWidget(label(fraCommand_, 0, "Global value"), 0, 0);
  command->addWidget(cboGlobalValue_, 0, 1);
  command->addWidget(txtCaption_, 0, 2);
  command->addWidget(chkLinkToField_, 1, 0, Qt::AlignRight);
  command->addWidget(label(fraCommand_, 6, "Link to field"), 1, 1);
  command->addWidget(label(fraCommand_, 1, "Associated field"), 2, 0);
  command->addWidget(cboField_, 2, 1);
  command->addWidget(label(fraCommand_, 15, "Comments"), 3, 0);
  command->addWidget(txtComments_, 3, 1, 1, 2);
  page->addWidget(fraCommand_, 1, 0, 1, 2);

  // When.
  auto *condition = group(frame, QStringLiteral("Frame1"), "Assign condition");
  auto *when = new QGridLayout(condition);
  optAlways_ = option(condition, "optAlways");
  optIf_ = option(condition, "optIf");
  cboIfWhen_ = list(condition, "cboIfWhen");
  cboIfOperand_ = list(condition, "cboIfOperand");
  cboIfOperand_->addItems(kOperators);
  cboIfValue_ = list(condition, "cboIfValue");
  cboIfValue_->setEditable(true);
  // Pressing Enter on a typed value must not add it to the list, which holds the names of global
  // values.
  cboIfValue_->setInsertPolicy(QComboBox::NoInsert);
  chkUpdateGlobalValueBefore_ = check(condition, "chkUpdateGlobalValueBefore");
  chkUpdateField_ = check(condition, "chkUpdateField");
  chkUpdateGlobalValueAfter_ = check(condition, "chkUpdateGlobalValueAfter");
  when->addWidget(optAlways_, 0, 0);
  when->addWidget(label(condition, 8, "Always assign"), 0, 1, 1, 3);
  when->addWidget(optIf_, 1, 0);
  when->addWidget(label(condition, 3, "Conditional assignment"), 1, 1, 1, 3);
  when->addWidget(label(condition, 9, "Only when"), 2, 1);
  when->addWidget(cboIfWhen_, 2, 2);
  when->addWidget(cboIfOperand_, 2, 3);
  when->addWidget(cboIfValue_, 2, 4);
  when->addWidget(chkUpdateGlobalValueBefore_, 3, 0);
  when->addWidget(label(condition, 14, "Update global value before associated command is processed"), 3, 1, 1, 4);
  when->addWidget(chkUpdateField_, 4, 0);
  when->addWidget(label(condition, 2, "Update field value"), 4, 1, 1, 4);
  when->addWidget(chkUpdateGlobalValueAfter_, 5, 0);
  when->addWidget(label(condition, 19, "Update global value after associated command is processed"), 5, 1, 1, 4);
  page->addWidget(condition, 2, 0, 1, 2);
  auto *conditionGroup = new QButtonGroup(condition);
  conditionGroup->addButton(optAlways_);
  conditionGroup->addButton(optIf_);

  // Which value.
  auto *value = group(frame, ControlArrayName(QStringLiteral("fraField"), 2), "Value");
  auto *source = new QGridLayout(value);
  optValueCurrent_ = option(value, "optValueCurrent");
  optValueFixed_ = option(value, "optValueFixed");
  optValueCalculate_ = option(value, "optValueCalculate");
  txtValueFixed_ = edit(value, "txtValueFixed");
  chkValueFixed_ = check(value, "chkValueFixed");
  txtValueCalculate_ = edit(value, "txtValueCalculate");
  // The box is the validator's parent, so Qt deletes the two together.
  txtValueCalculate_->setValidator(new UpperCase(txtValueCalculate_));
  fraInsert_ = group(value, ControlArrayName(QStringLiteral("fraField"), 3), "Insert parameter");
  auto *insert = new QGridLayout(fraInsert_);
  cboValueOperand_ = list(fraInsert_, "cboValueOperand");
  cboValueOperand_->addItems(kOperands);
  cboValueParameter_ = list(fraInsert_, "cboValueParameter");
  cmdInsert_ = new QPushButton(QStringLiteral("Insert"), fraInsert_);
  cmdInsert_->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), 0));
  insert->addWidget(label(fraInsert_, 10, "Operand"), 0, 0);
  insert->addWidget(cboValueOperand_, 0, 1);
  insert->addWidget(label(fraInsert_, 11, "Parameter"), 0, 2);
  insert->addWidget(cboValueParameter_, 0, 3);
  insert->addWidget(cmdInsert_, 0, 4);
  source->addWidget(optValueCurrent_, 0, 0);
  source->addWidget(label(value, 5, "Use the current value"), 0, 1, 1, 2);
  source->addWidget(optValueFixed_, 1, 0);
  source->addWidget(label(value, 4, "Use a fixed value"), 1, 1);
  source->addWidget(label(value, 12, "Value"), 2, 1);
  // The check box takes the place of the text box for a Boolean value.
  source->addWidget(txtValueFixed_, 2, 2);
  source->addWidget(chkValueFixed_, 2, 2);
  source->addWidget(optValueCalculate_, 3, 0);
  source->addWidget(label(value, 7, "Calculate a new numeric value"), 3, 1, 1, 2);
  source->addWidget(label(value, 13, "Value"), 4, 1);
  source->addWidget(txtValueCalculate_, 4, 2);
  source->addWidget(fraInsert_, 5, 1, 1, 2);
  page->addWidget(value, 3, 0, 1, 2);
  // Boxes whose captions repeat on the page are named for a screen reader
  // by what they hold.
  txtCaption_->setAccessibleName(QStringLiteral("Global value caption"));
  cboIfOperand_->setAccessibleName(QStringLiteral("Only when comparison"));
  cboIfValue_->setAccessibleName(QStringLiteral("Only when value"));
  txtValueFixed_->setAccessibleName(QStringLiteral("Fixed value"));
  chkValueFixed_->setAccessibleName(QStringLiteral("Fixed value"));
  txtValueCalculate_->setAccessibleName(QStringLiteral("Calculated value"));
  page->setRowStretch(4, 1);
  page->setColumnStretch(1, 1);
  // The page starts with the text box in the shared grid cell; GlobalValueChosen swaps the two by
  // the type of the value.
  chkValueFixed_->hide();
  auto *sourceGroup = new QButtonGroup(value);
  sourceGroup->addButton(optValueCurrent_);
  sourceGroup->addButton(optValueFixed_);
  sourceGroup->addButton(optValueCalculate_);
  // Chosen before any signal is connected, so building the page does not count as an edit. For the
  // same reason the three Enable methods are called directly at the end of the constructor.
  optAlways_->setChecked(true);
  optValueCurrent_->setChecked(true);
  frame->resize(frame->sizeHint());

  // The frame is the context object of the connections, so Qt drops them when the frame is
  // destroyed and no handler runs for a page that is gone.
  const auto changed = [this] { MarkModified(); };
  // Has a handler of its own, because another global value also changes the caption and may swap
  // the fixed-value box; that handler marks the page modified itself.
  QObject::connect(cboGlobalValue_, &QComboBox::currentIndexChanged, frame, [this] { GlobalValueChosen(); });
  for (QComboBox *combo : {cboField_, cboIfWhen_, cboIfOperand_, cboIfValue_})
    QObject::connect(combo, &QComboBox::currentIndexChanged, frame, changed);
  // Typing into the box does not have to change its current index, so the edited text needs its
  // own signal.
  QObject::connect(cboIfValue_, &QComboBox::editTextChanged, frame, changed);
  for (QRadioButton *button : {optAlways_, optIf_})
    QObject::connect(button, &QRadioButton::toggled, frame, [this] {
      MarkModified();
      EnableConditionControls();
    });
  // The toggled signal comes from the button going off as well as from the one going on. The
  // handler may run twice for one click, which does no harm since it reads the state afresh.
  for (QRadioButton *button : {optValueCurrent_, optValueFixed_, optValueCalculate_})
    QObject::connect(button, &QRadioButton::toggled, frame, [this] {
      MarkModified();
      EnableValueControls();
    });
  FollowCheck(chkLinkToField_, frame, [this] {
    EnableLinkControls();
    EnableValueControls();
    MarkModified();
  });
  for (QCheckBox *box : {chkUpdateField_, chkUpdateGlobalValueBefore_, chkUpdateGlobalValueAfter_})
    FollowCheck(box, frame, changed);
  // The text box holds the fixed value for every type, and SetFields stores only its text. The
  // check box therefore has to pass its state on as a word, even while the text box is hidden.
  FollowCheck(chkValueFixed_, frame,
              [this](bool on) { txtValueFixed_->setText(on ? QStringLiteral("True") : QStringLiteral("False")); });
  for (QLineEdit *box : {txtComments_, txtValueFixed_, txtValueCalculate_})
    QObject::connect(box, &QLineEdit::textChanged, frame, changed);
  QObject::connect(cmdInsert_, &QPushButton::clicked, frame, [this] { InsertCalculationParameter(); });
  EnableValueControls();
  EnableConditionControls();
  EnableLinkControls();
}

// Reads the captions off the page's labels, so a record's captions are in the language the page
// shows. Labels 10, 11 and 13 are not taken over.
Captions frmCmd::PageCaptions() const {
  Captions captions;
  captions.Title = Title();
  captions.GlobalValue = FieldLabel(0);
  captions.AssociatedField = FieldLabel(1);
  captions.UpdateField = FieldLabel(2);
  captions.Conditional = FieldLabel(3);
  captions.FixedValue = FieldLabel(4);
  captions.CurrentValue = FieldLabel(5);
  captions.LinkToField = FieldLabel(6);
  captions.Calculate = FieldLabel(7);
  captions.Always = FieldLabel(8);
  captions.OnlyWhen = FieldLabel(9);
  captions.Value = FieldLabel(12);
  captions.Before = FieldLabel(14);
  captions.Comments = FieldLabel(15);
  captions.After = FieldLabel(19);
  return captions;
}

std::shared_ptr<Fields> frmCmd::GlobalValueOfPage() const {
  const CmdFields *document = CurrentDocument();
  // Gives nullptr when no document is current as well as when the shown name has no record, so
  // callers check just once.
  return document ? globalvalues::GlobalValueRecord(*document, cboGlobalValue_->currentText()) : nullptr;
}

void frmCmd::GlobalValueChosen() {
  const auto global = GlobalValueOfPage();
  // Without a record the caption box keeps its previous text. ShownCaption follows the same rule
  // and must change along with this.
  if (global)
    txtCaption_->setText(Text(*global, QStringLiteral("txtCaption")));
  // A name without a record is shown with the text box.
  const bool boolean = global && Text(*global, QStringLiteral("cboValueType")) == globalvalues::kBoolean;
  // The two boxes share one grid cell, so exactly one of them may be visible.
  chkValueFixed_->setHidden(!boolean);
  txtValueFixed_->setHidden(boolean);
  MarkModified();
}

void frmCmd::EnableValueControls() {
  // The state comes from the option buttons alone, so this can be called at any time and as often
  // as needed.
  const bool fixed = optValueFixed_->isChecked();
  EnableControl(txtValueFixed_, fixed);
  chkValueFixed_->setEnabled(fixed);
  if (auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), 12)))
    label->setEnabled(fixed);
  const bool calculate = optValueCalculate_->isChecked();
  EnableControl(txtValueCalculate_, calculate);
  if (auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), 13)))
    label->setEnabled(calculate);
  fraInsert_->setEnabled(calculate);
  EnableControl(cboValueOperand_, calculate);
  EnableControl(cboValueParameter_, calculate);
  for (int index : {10, 11})
    if (auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), index)))
      label->setEnabled(calculate);
  cmdInsert_->setEnabled(calculate);
}

void frmCmd::EnableConditionControls() {
  // Only the enabled state changes here; the condition's entries stay as they are while "always"
  // is chosen, and SetFields stores them.
  const bool on = optIf_->isChecked();
  for (QComboBox *combo : {cboIfWhen_, cboIfOperand_, cboIfValue_})
    EnableControl(combo, on);
  if (auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), 9)))
    label->setEnabled(on);
}

void frmCmd::EnableLinkControls() {
  const bool on = chkLinkToField_->isChecked();
  EnableControl(cboField_, on);
  for (int index : {1, 2})
    if (auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), index)))
      label->setEnabled(on);
  chkUpdateField_->setEnabled(on);
  // Without a link there is no field to update. The tick is not remembered: turning the link on
  // again leaves this box off.
  if (!on)
    chkUpdateField_->setChecked(false);
}

void frmCmd::ResetForm() {
  // Must be filled first, since the three lists below are copied from it.
  FillGlobalValueCombo(cboGlobalValue_, CurrentDocument());
  CopyListToCombo(cboGlobalValue_, cboValueParameter_, false);
  CopyListToCombo(cboGlobalValue_, cboIfWhen_, false);
  CopyListToCombo(cboGlobalValue_, cboIfValue_, true);
  // The link is ticked before the update box: while the link is off, EnableLinkControls clears
  // that box. The associated field is not reset here; ShowFields replaces it itself.
  chkLinkToField_->setChecked(true);
  txtComments_->clear();
  chkUpdateField_->setChecked(true);
  chkUpdateGlobalValueBefore_->setChecked(false);
  chkUpdateGlobalValueAfter_->setChecked(false);
  optAlways_->setChecked(true);
  optValueCurrent_->setChecked(true);
  txtValueFixed_->clear();
  txtValueCalculate_->clear();
  EnableValueControls();
  EnableLinkControls();
}

QString frmCmd::BuildCommandText() const {
  // GetFields builds the same text from the record for a command whose page is still pending; the
  // two must stay alike.
  return globalvalueassign::BuildCommandText(Title(), txtComments_->text(), txtCaption_->text());
}

void frmCmd::FillFieldCombo() {
  // The list is made afresh each time it opens, but the choice is the
  // operator's: it stays as it was until another entry is picked (closing
  // the list with Escape picks none), and opening the list is no edit.
  const int chosen = cboField_->currentIndex();
  const QString chosenText = cboField_->currentText();
  const QVariant chosenData = cboField_->currentData();
  // Clearing and refilling would otherwise signal index changes, and the page would be marked
  // modified just by opening the list.
  const QSignalBlocker quiet(cboField_);
  cboField_->clear();
  addParentFields();
  // No field chosen yet (a new assignment holds the empty text): none is
  // chosen by opening the list either.
  if (chosen < 0 || chosenText.isEmpty()) {
    cboField_->setCurrentIndex(-1);
    return;
  }
  int again = -1;
  // Caption and field number must both match, because two fields of the parent may bear the same
  // caption: with "Volume" as fields 3 and 7, a choice of 7 must not turn into 3. The numbers are
  // compared as integers, so a different stored variant type does not matter.
  for (int i = 0; i < cboField_->count() && again < 0; ++i)
    if (cboField_->itemText(i) == chosenText && cboField_->itemData(i).toInt() == chosenData.toInt())
      again = i;
  // A field no longer offered (another global value type chosen since)
  // stays chosen as an entry of its own, as a stored one is shown.
  if (again < 0) {
    // Added with its old number, so SetFields stores the same field as before.
    cboField_->addItem(chosenText, chosenData);
    again = cboField_->count() - 1;
  }
  cboField_->setCurrentIndex(again);
}

void frmCmd::addParentFields() {
  const auto global = GlobalValueOfPage();
  const QString type = global ? Text(*global, QStringLiteral("cboValueType")) : QString();
  const CmdFields *document = CurrentDocument();
  const auto shown = CurrentRecord();
  // The record is looked up again in the document by its key, and the parent is found from that
  // one. Any missing link in the chain leaves the list empty.
  const auto stored = document && shown ? document->Item(shown->Key) : nullptr;
  const auto parent = document && stored ? document->Item(stored->ParentKey) : nullptr;
  if (!parent)
    return;
  // Fields count from 1. The number becomes the entry's data and is later stored as kFieldIndex,
  // so skipped fields must be counted too: if field 1 is hidden, the first entry offered carries
  // 2.
  for (int i = 1; i <= parent->Count(); ++i) {
    const auto field = parent->Item(i);
    // Neither the run's own fields nor those a command keeps without a
    // caption (the validation registers) are fields to link to: an entry
    // without a name could not be chosen knowingly.
    if (field->Key.contains(QLatin1String("HIDDEN")) || field->Caption.isEmpty())
      continue;
    // Only fields whose value is of the chosen global value's type are offered, which is why the
    // list is rebuilt each time it opens.
    if (globalvalues::TypeClass(field->Value) == type)
      cboField_->addItem(field->Caption, i);
  }
}

void frmCmd::InsertCalculationParameter() {
  const int p = txtValueCalculate_->cursorPosition();
  // With the cursor at the end of "DOSE", "* (multiply)" and FACTOR insert " * FACTOR ", which
  // gives "DOSE * FACTOR ". The blanks keep operator and name apart from the text on either side.
  const QString s = u' ' + cboValueOperand_->currentText().left(1) + u' ' + cboValueParameter_->currentText() + u' ';
  const QString old = txtValueCalculate_->text();
  txtValueCalculate_->setText(old.left(p) + s + old.mid(p));
  // setText moves the cursor to the end, so it is put back just behind the inserted part. In the
  // example that is 4 + 10 = 14, and the next insertion carries on from there.
  txtValueCalculate_->setCursorPosition(p + int(s.size()));
  txtValueCalculate_->setFocus();
}

void frmCmd::LoadDefaultValues() {
  // The reset leaves the caption box as it was: as the command kept for the
  // page would leave it, instead of loading that command.
  if (pendingPage_.Holds()) {
    // Taken over before the pending command is forgotten: from then on GetFields starts from the
    // caption box and no longer from readCaption_.
    txtCaption_->setText(readCaption_);
    pendingPage_.Forget();
  }
  ResetForm();
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  // The values below are read from the controls, so a pending command has to reach the page first.
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // A run-list entry is filled from its command; the page, which may show
  // another assignment, is left alone.
  if (!bAddingToList && cboGlobalValue_->count() > 0)
    cboGlobalValue_->setCurrentIndex(0);
  // Read after the first entry has been chosen: if that changed the choice, GlobalValueChosen has
  // already run inside setCurrentIndex, and the caption belongs to the name.
  NewAssignment values;
  values.GlobalValue = cboGlobalValue_->currentText();
  values.Caption = txtCaption_->text();
  values.Always = optAlways_->isChecked();
  values.If = optIf_->isChecked();
  values.ValueCurrent = optValueCurrent_->isChecked();
  values.ValueFixed = optValueFixed_->isChecked();
  values.ValueCalculate = optValueCalculate_->isChecked();
  values.IfOperand = cboIfOperand_->currentText();
  AddRecordFields(*record, values, PageCaptions());
  record->Text = BuildCommandText();
}

// Uses a default assignment instead of the controls, so the result does not depend on which
// command the page shows. Only the captions come from the page.
void frmCmd::StoredDefaults(Fields &record) { AddRecordFields(record, NewAssignment(), PageCaptions()); }

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  // A command read from a file is named by its comments, or by the caption
  // its page comes to show; the page shows its command and the global
  // values read before it.
  pendingPage_.GetFields(oCmdFields, sKey, [&](Fields &record) {
    // While a page is pending, the caption box is out of date. Commands read in a row therefore
    // each start from the caption the one before would have left, as if every page had been shown.
    const QString before = pendingPage_.Holds() ? readCaption_ : txtCaption_->text();
    readCaption_ = ShownCaption(oCmdFields, record, before);
    // Cut to the length the comments box accepts, so the text equals the one ShowFields builds
    // from that box later.
    record.Text = globalvalueassign::BuildCommandText(Title(), Text(record, kComments).left(txtComments_->maxLength()),
                                                      readCaption_);
    // The keys the page depends on: the global values listed so far and the parent, whose text and
    // fields the page shows.
    QStringList context = listtext::Keys(oCmdFields.GlobalValueList);
    context.append(record.ParentKey);
    return context;
  });
}

// Works out the caption the box would hold after ShowFields without touching any control. The
// caption comes in by value and is replaced only by names that have a record, so the order of the
// choices below decides the result.
QString frmCmd::ShownCaption(const CmdFields &document, const Fields &record, QString caption) const {
  const auto choose = [&](const QString &name) {
    if (const auto global = globalvalues::GlobalValueRecord(document, name))
      caption = Text(*global, QStringLiteral("txtCaption")).left(txtCaption_->maxLength());
  };
  // The list filled afresh chooses its first entry, then none; then the
  // stored name is chosen (the first entry for none; a name the list lacks
  // is added).
  QStringList names;
  // A listed key without a record adds no name, so the first name is that of the first record
  // found.
  for (const QString &key : listtext::Keys(document.GlobalValueList))
    if (const auto global = document.Item(key))
      names.append(global->Value(QStringLiteral("txtName")).toString());
  if (!names.isEmpty())
    choose(names.first());
  const QString stored = Text(record, kGlobalValue);
  if (stored.isEmpty()) {
    if (!names.isEmpty())
      choose(names.first());
    return caption;
  }
  for (const QString &name : names)
    if (name.compare(stored, Qt::CaseInsensitive) == 0) {
      // Uses the list's spelling of the name, since that is the entry that would be selected.
      choose(name);
      return caption;
    }
  // If this name has no record, the caption of the first entry stays. With DOSE, captioned "Dose",
  // first in the list and an unknown stored name, the result is "Dose".
  choose(stored);
  return caption;
}

void frmCmd::ShowFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  // Filling the controls runs the handlers that mark the page modified. The flag is put back at
  // the end, so showing a command is no edit.
  const bool wasChanged = record->Changed;
  const auto parent = oCmdFields.Item(record->ParentKey);
  fraCommand_->setTitle(QStringLiteral("Association for : ") + (parent ? parent->Text : QString()));
  // The lists must be filled before the stored names are selected in them, and options the record
  // does not set fall back to the reset state.
  ResetForm();
  SelectStoredName(cboGlobalValue_, Text(*record, kGlobalValue));
  chkLinkToField_->setChecked(IsTrue(*record, kLinkToField));
  cboField_->clear();
  // The stored field is shown as a single entry with its number, without reading the parent.
  // FillFieldCombo builds the full list when it is opened and finds this choice again by text and
  // number.
  cboField_->addItem(Text(*record, kField), record->Value(kFieldIndex));
  cboField_->setCurrentIndex(0);
  txtComments_->setText(Text(*record, kComments));
  if (IsTrue(*record, kIf))
    optIf_->setChecked(true);
  else if (IsTrue(*record, kAlways))
    optAlways_->setChecked(true);
  // Called directly, because setChecked on a button that is already checked sends no signal.
  EnableConditionControls();
  SelectStoredName(cboIfWhen_, Text(*record, kIfWhen));
  SelectStoredName(cboIfOperand_, Text(*record, kIfOperand));
  // A typed value, or a name no longer in the list, shows as typed text.
  const QString ifValue = Text(*record, kIfValue);
  int entry = -1;
  // Starts at 1 because entry 0 is the one used below for typed text, so a match there could not
  // be told from no match.
  for (int i = 1; i < cboIfValue_->count() && !ifValue.isEmpty(); ++i)
    if (cboIfValue_->itemText(i).compare(ifValue, Qt::CaseInsensitive) == 0)
      entry = i;
  if (entry > 0) {
    cboIfValue_->setCurrentIndex(entry);
  } else {
    cboIfValue_->setCurrentIndex(0);
    // Must follow setCurrentIndex, which replaces the edit text with the text of the entry.
    cboIfValue_->setEditText(ifValue);
  }
  // Set after the link box, since EnableLinkControls clears this one when the link is off.
  chkUpdateField_->setChecked(IsTrue(*record, kUpdateField));
  chkUpdateGlobalValueBefore_->setChecked(IsTrue(*record, kBefore));
  chkUpdateGlobalValueAfter_->setChecked(IsTrue(*record, kAfter));
  if (IsTrue(*record, kValueCurrent))
    optValueCurrent_->setChecked(true);
  else if (IsTrue(*record, kValueFixed))
    optValueFixed_->setChecked(true);
  txtValueFixed_->setText(Text(*record, kFixedValue));
  if (const auto global = GlobalValueOfPage();
      global && Text(*global, QStringLiteral("cboValueType")) == globalvalues::kBoolean)
    if (const auto flag = conv::ToBoolean(txtValueFixed_->text())) {
      // Without the blocker the check box would write "True" or "False" over the stored text, so
      // merely showing the command could change its wording. A text that ToBoolean cannot read
      // leaves the box as it was.
      const QSignalBlocker quiet(chkValueFixed_);
      chkValueFixed_->setChecked(*flag);
    }
  // Tested on its own and last: the buttons exclude each other, so a record with several of these
  // flags set shows as a calculation.
  if (IsTrue(*record, kValueCalculate))
    optValueCalculate_->setChecked(true);
  SetStoredText(txtValueCalculate_, Text(*record, kCalculation));
  record->Text = BuildCommandText();
  record->Changed = wasChanged;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  // If a command is still pending, the controls hold the values of an earlier one, and those would
  // be stored here.
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // The normal form is written back only when it drops no name: a
  // calculation naming a value the document does not hold (yet) is kept as
  // typed and read by the same rules when it runs.
  const QString typed = txtValueCalculate_->text();
  // The normal form goes into the box first, so the page and the record show the same calculation
  // afterwards.
  if (NamesAllKnown(typed, oCmdFields))
    SetStoredText(txtValueCalculate_, globalvalues::CalculateValue(typed, oCmdFields).Text);
  record->SetValue(kParent, record->ParentKey);
  record->SetValue(kGlobalValue, cboGlobalValue_->currentText());
  record->SetValue(kCaption, txtCaption_->text());
  // Any state but unchecked counts as ticked, a partly checked one included.
  record->SetValue(kLinkToField, chkLinkToField_->checkState() != Qt::Unchecked);
  record->SetValue(kField, cboField_->currentText());
  // With no field chosen the combo has no data, and toInt would store 0. The record then keeps the
  // number it had, although the field text above is stored as empty.
  if (cboField_->currentIndex() >= 0)
    record->SetValue(kFieldIndex, QVariant::fromValue<qint32>(cboField_->currentData().toInt()));
  record->SetValue(kComments, txtComments_->text());
  // The boxes of options that are not chosen are stored too. A fixed value, for example, is still
  // there when the user switches to a calculation and back.
  record->SetValue(kAlways, optAlways_->isChecked());
  record->SetValue(kIf, optIf_->isChecked());
  record->SetValue(kIfWhen, cboIfWhen_->currentText());
  record->SetValue(kIfOperand, cboIfOperand_->currentText());
  record->SetValue(kIfValue, cboIfValue_->currentText());
  record->SetValue(kUpdateField, chkUpdateField_->checkState() != Qt::Unchecked);
  record->SetValue(kBefore, chkUpdateGlobalValueBefore_->checkState() != Qt::Unchecked);
  record->SetValue(kAfter, chkUpdateGlobalValueAfter_->checkState() != Qt::Unchecked);
  record->SetValue(kValueCurrent, optValueCurrent_->isChecked());
  record->SetValue(kValueFixed, optValueFixed_->isChecked());
  record->SetValue(kFixedValue, txtValueFixed_->text());
  record->SetValue(kValueCalculate, optValueCalculate_->isChecked());
  record->SetValue(kCalculation, txtValueCalculate_->text());
  // Built last, from the comments and caption that have just been stored.
  record->Text = BuildCommandText();
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  // The controls play no part in a run: the free function gets only the list and the key.
  return globalvalueassign::Execute(oCmdFields, sKey);
}

std::shared_ptr<Fields> frmCmd::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                          const QString &sKey, bool &bResetHidden) {
  auto entry = CmdFormBase::AddToList(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
  // Remembers the list the entry went into, after the base class has added it.
  runList_ = DocumentRef(oChildCmdFields);
  return entry;
}

bool frmCmd::ValidateFields(Fields &oFields, bool) {
  // Every assignment passes. The message is cleared along with the flag, so no earlier failure
  // text stays behind.
  oFields.Valid = true;
  oFields.FailText.clear();
  return true;
}

} // namespace globalvalueassign
