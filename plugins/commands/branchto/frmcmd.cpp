/*
 * Runs the page on which the user chooses the procedure to call, in the open sequence or in
 * another sequence file, and carries the choice between the controls and the call's fields.
 * GetFields shows a record, SetFields writes the page back, and the run list and validation work
 * is passed on to Expand, Validate and MissingTarget. The procedure list is filled on demand, with
 * keyList_ holding the matching keys for TargetFromForm. Two flags guard against re-entry: busy_
 * silences the click handlers while code sets the controls, and loading_ makes ResetForm,
 * GetFields and SetField return at once while a list or file is being read.
 */
#include "frmcmd.h"

#include "appdata.h"
#include "branchto.h"
#include "checkfollow.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "fields.h"
#include "fileinfo.h"
#include "flowcontrol.h"
#include "formlanguage.h"
#include "hostinterfaces.h"
#include "icmds.h"
#include "listhelpers.h"
#include "taborder.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace branchto {

namespace {
// Built on the first call and shared by all pages made afterwards.
const LanguageStrings &PluginStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::BranchTo, {{1200, "Groups"},
                                                                                {1201, "In this file"},
                                                                                {1202, "In a different file"},
                                                                                {1203, "Filename"},
                                                                                {1204, "Path"},
                                                                                {1205, "Procedure"},
                                                                                {1402, "None selected"},
                                                                                {1403, "Local procedures"},
                                                                                {1700, "Browse"},
                                                                                {1701, "Load list"}});
  return table;
}

// A drop-down list that says when it is about to open, so its entries can be
// filled at that moment.
class DropDownCombo final : public QComboBox {
public:
  DropDownCombo(QWidget *parent, std::function<void()> onDropDown)
      : QComboBox(parent), onDropDown_(std::move(onDropDown)) {}
  // The callback runs before the base class opens the popup, so the popup already shows the new
  // entries.
  void showPopup() override {
    onDropDown_();
    QComboBox::showPopup();
  }

private:
  std::function<void()> onDropDown_;
};

// Clicks on a label act as clicks on the box beside it.
class LabelClick final : public QObject {
public:
  // The label is the parent and deletes this object, which is why the constructor of the page can
  // create it without keeping a pointer.
  LabelClick(QLabel *label, std::function<void()> onClick) : QObject(label), onClick_(std::move(onClick)) {
    label->installEventFilter(this);
  }
  // The event is passed on after the callback, so the label still handles its own mouse release.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::MouseButtonRelease)
      onClick_();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> onClick_;
};

// Sets a flag for the length of a scope and puts back the value it found, on early returns too.
// Holds can nest: an inner one that finds true restores true, and only the outermost clears the
// flag. The flag must outlive the hold.
class FlagHold {
public:
  explicit FlagHold(bool &flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~FlagHold() { flag_ = saved_; }
  // A copy would restore the flag a second time, at the wrong moment.
  FlagHold(const FlagHold &) = delete;
  FlagHold &operator=(const FlagHold &) = delete;

private:
  bool &flag_;
  bool saved_;
};

} // namespace

// Builds the page once; Qt's parent widgets own the controls, so the member pointers are never
// deleted here. Controls that stand for a stored field carry the field's name as object name, and
// other methods look up labels and buttons by their names. The signals are connected last, after
// the controls are in place.
frmCmd::frmCmd() : CmdFormBase(CmdPlugin::BranchTo, PluginStrings()) {
  setHelpContextID(8001);
  QWidget *frame = Frame();
  auto *layout = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Call Procedure"));
  // One choice of two: option buttons (the fields keep their names and
  // their Boolean values).
  chkThisFile_ = new QRadioButton(frame);
  chkThisFile_->setObjectName(kThisFileField);
  chkDifferentFile_ = new QRadioButton(frame);
  chkDifferentFile_->setObjectName(kDifferentFileField);
  // The group is exclusive by default, so checking one option unchecks the other. GetFields has to
  // suspend this for a call with neither option set.
  fileChoice_ = new QButtonGroup(frame);
  fileChoice_->addButton(chkThisFile_);
  fileChoice_->addButton(chkDifferentFile_);
  auto *thisFileLabel = AddFieldLabel(frame, 1, QStringLiteral("In this file"));
  auto *differentFileLabel = AddFieldLabel(frame, 2, QStringLiteral("In a different file"));
  cboGroup_ = new DropDownCombo(frame, [this] { GroupDropDown(); });
  cboGroup_->setObjectName(QStringLiteral("cboGroup"));
  cboList_ = new DropDownCombo(frame, [this] { ListDropDown(); });
  cboList_->setObjectName(kTargetField);

  auto *external = new QGroupBox(QStringLiteral("External File"), frame);
  external->setObjectName(QStringLiteral("Frame1"));
  auto *externalLayout = new QGridLayout(external);
  txtFilename_ = new QLineEdit(external);
  txtFilename_->setObjectName(kFilenameField);
  txtPath_ = new QLineEdit(external);
  txtPath_->setObjectName(kPathField);
  auto *browse = new QPushButton(QStringLiteral("Browse"), external);
  // The index in the name, 0 here and 1 for the load button, is how SetControlStates finds both
  // buttons again.
  browse->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), 0));
  auto *loadList = new QPushButton(QStringLiteral("Load list"), external);
  loadList->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), 1));
  externalLayout->addWidget(AddFieldLabel(external, 3, QStringLiteral("Filename")), 0, 0);
  externalLayout->addWidget(txtFilename_, 0, 1);
  externalLayout->addWidget(browse, 0, 2);
  externalLayout->addWidget(AddFieldLabel(external, 4, QStringLiteral("Path")), 1, 0);
  externalLayout->addWidget(txtPath_, 1, 1);
  externalLayout->addWidget(loadList, 1, 2);

  layout->addWidget(picture, 0, 0);
  layout->addWidget(title, 0, 1, 1, 3);
  layout->addWidget(chkThisFile_, 1, 0, Qt::AlignRight);
  layout->addWidget(thisFileLabel, 1, 1, 1, 3);
  layout->addWidget(AddFieldLabel(frame, 0, QStringLiteral("Groups")), 2, 1);
  layout->addWidget(cboGroup_, 2, 2, 1, 2);
  layout->addWidget(chkDifferentFile_, 3, 0, Qt::AlignRight);
  layout->addWidget(differentFileLabel, 3, 1, 1, 3);
  layout->addWidget(external, 4, 1, 1, 3);
  layout->addWidget(AddFieldLabel(frame, 5, QStringLiteral("Procedure")), 5, 1);
  layout->addWidget(cboList_, 5, 2, 1, 2);
  // Row 6 is empty and takes the spare height, which keeps the rows above together at the top.
  layout->setRowStretch(6, 1);
  layout->setColumnStretch(3, 1);
  frame->resize(460, 300);
  // Tab goes as the page reads: each option with what it chooses under it,
  // the file's name and path each with its button, then the procedure.
  TabInOrder({chkThisFile_, cboGroup_, chkDifferentFile_, txtFilename_, browse, txtPath_, loadList, cboList_});

  // Either option chosen, however it comes, chooses its file; the other is
  // cleared by the choice (a chosen option stays chosen when clicked).
  FollowCheck(chkThisFile_, chkThisFile_, [this](bool on) {
    // The option that gets cleared reports too, with on false. Acting on that would choose the
    // very file the user has just left.
    if (on)
      ThisFileClick();
  });
  FollowCheck(chkDifferentFile_, chkDifferentFile_, [this](bool on) {
    if (on)
      DifferentFileClick();
  });
  new LabelClick(thisFileLabel, [this] { ThisFileClick(); });
  new LabelClick(differentFileLabel, [this] { DifferentFileClick(); });
  // activated comes from the user's choice and not from filling the list in code, so GetFields and
  // the list fillers do not set off GroupClick.
  QObject::connect(cboGroup_, &QComboBox::activated, cboGroup_, [this] { GroupClick(); });
  QObject::connect(cboList_, &QComboBox::activated, cboList_, [this] { MarkModified(); });
  // Unlike activated, textChanged also fires for setText and clear, so MarkModified runs while
  // code fills these boxes. GetFields therefore puts the record's Changed flag back when it ends.
  QObject::connect(txtFilename_, &QLineEdit::textChanged, txtFilename_, [this] { MarkModified(); });
  QObject::connect(txtPath_, &QLineEdit::textChanged, txtPath_, [this] { MarkModified(); });
  QObject::connect(browse, &QPushButton::clicked, browse, [this] { Browse(); });
  QObject::connect(loadList, &QPushButton::clicked, loadList, [this] { LoadList(); });
}

QString frmCmd::DefaultHelpFile() const { return DataFolderHelpFile(); }

// ---- page state ---------------------------------------------------------------

void frmCmd::ClearProcedureList() {
  // Leaves the single entry for no choice and no keys. TargetFromForm then finds an empty key at
  // element 0, which stands for no procedure. The list and keyList_ must change together, or
  // entries would be paired with the wrong keys.
  cboList_->clear();
  cboList_->addItem(NoneSelected());
  cboList_->setCurrentIndex(0);
  keyList_.clear();
}

// Needed apart from SetControlStates, which turns the list off for a call in this file. GroupClick
// and GetFields turn it on once a group is there to choose from.
void frmCmd::EnableProcedureList(bool enabled) {
  if (auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), 5)))
    label->setEnabled(enabled);
  EnableControl(cboList_, enabled);
}

// Works out what is enabled from the two options alone, so callers must set the options first.
// With this file chosen, the groups are on and the file controls and the procedure list are off;
// with a different file it is the other way round.
void frmCmd::SetControlStates() {
  const bool thisFile = chkThisFile_->isChecked();
  const bool differentFile = chkDifferentFile_->isChecked();
  for (int i = 0; i < 2; ++i)
    if (auto *button = Control<QPushButton>(ControlArrayName(QStringLiteral("cmdButton"), i)))
      button->setEnabled(differentFile);
  EnableControl(cboGroup_, thisFile);
  if (auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), 0)))
    label->setEnabled(thisFile);
  if (auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), 5)))
    label->setEnabled(!thisFile);
  EnableControl(cboList_, differentFile);
  if (auto *external = Control<QGroupBox>(QStringLiteral("Frame1")))
    external->setEnabled(differentFile);
  EnableControl(txtFilename_, differentFile);
  EnableControl(txtPath_, differentFile);
}

void frmCmd::ResetForm() {
  // While a list is filled or a file is read, the page keeps what it shows.
  if (loading_)
    return;
  {
    // Showing a command chooses no file of the user's.
    const FlagHold busy(busy_);
    // Checking the option sends its signal, and without the hold ThisFileClick would run and mark
    // the call as modified.
    chkThisFile_->setChecked(true);
    chkDifferentFile_->setChecked(false);
  }
  txtFilename_->clear();
  txtPath_->clear();
  ClearProcedureList();
  // Comes last because it reads the options set above.
  SetControlStates();
}

void frmCmd::FillGroupList() {
  cboGroup_->clear();
  // Both fixed entries carry 0 as their data, so TargetFromForm tells them apart by their text.
  // External files carry their number, which is above 0.
  cboGroup_->addItem(NoneSelected(), 0);
  cboGroup_->addItem(LocalProcedures(), 0);
  const CmdFields *document = CurrentDocument();
  if (!document)
    return;
  for (const auto &record : *document) {
    if (!record->Key.startsWith(kExternalKeyPart))
      continue;
    const qsizetype dot = record->Key.indexOf(u'.');
    // The number after the dot is kept as the entry's data: "EXTERNALSUBROUTINE.4" gives 4, from
    // which TargetFromForm and ListDropDown build the same key again. A key without a dot gives 0.
    cboGroup_->addItem(record->Text, dot < 0 ? 0 : record->Key.mid(dot + 1).toInt());
  }
}

// Lists the procedures directly under one parent record and collects their keys in the same order.
// Entry 0 is the one for no choice, so the key of entry n is element n - 1 of keyList_.
void frmCmd::FillProcedureList(const QString &parentKey) {
  const FlagHold loading(loading_);
  ClearProcedureList();
  const CmdFields *document = CurrentDocument();
  if (!document)
    return;
  for (const auto &record : *document) {
    // An external file can have the same parent as a procedure, but it is a group and not
    // something to call.
    if (record->ParentKey != parentKey || record->Key.startsWith(kExternalKeyPart))
      continue;
    cboList_->addItem(record->Text);
    // Each key ends with a bar, so two procedures give "SUBROUTINE.3|SUBROUTINE.7|" and splitting
    // leaves an empty third element, which no entry refers to.
    keyList_ += record->Key + u'|';
  }
}

// The text in the tree is the title and the procedure, with the file put before it for a call
// elsewhere: file "wash.seq" and procedure "Rinse" give the title followed by "wash.seq/Rinse". It
// reads the controls, so they must already show this record.
void frmCmd::SetNodeText(Fields &record) const {
  record.Text = chkThisFile_->isChecked() ? Title() + u' ' + cboList_->currentText()
                                          : Title() + u' ' + txtFilename_->text() + u'/' + cboList_->currentText();
}

// Does for a record what GetFields does through the page, without touching a control: the stored
// target is brought into its keyed form and the tree text is set. A call into another file keeps
// its target as it is, since that is a bare name.
void frmCmd::UpdateFromValues(const CmdFields &document, Fields &record) const {
  const QString stored = record.Value(kTargetField).toString();
  if (!flowcontrol::IsSet(record.Value(kThisFileField))) {
    record.Text = Title() + u' ' + record.Value(kFilenameField).toString() + u'/' + stored;
    return;
  }
  const QString title = Title();
  // Recently parsed targets are looked up first, which spares parsing when many calls share a
  // target. The title must match too, because the kept text starts with it.
  for (const auto &updated : updated_)
    if (updated && updated->stored == stored && updated->title == title) {
      // An empty value means that parsing found no parent key, and the stored target was left
      // alone then as well.
      if (!updated->value.isEmpty())
        record.SetValue(kTargetField, updated->value);
      record.Text = updated->text;
      return;
    }
  const Target target = ParseTarget(stored, &document);
  QString value;
  if (!target.ParentKey.isEmpty()) {
    value = TargetValue(target.ParentKey, target.ProcedureKey, target.Text);
    record.SetValue(kTargetField, value);
  }
  // With neither key nor text there is no choice, and the tree shows the same words as the empty
  // list.
  const bool none = target.ProcedureKey.isEmpty() && target.Text.isEmpty();
  record.Text = title + u' ' + (none ? NoneSelected() : target.Text);
  // One looked up in the document by its text is not kept.
  if (HoldsKeys(stored) && !none) {
    updated_[nextUpdated_] = UpdatedTarget{stored, title, value, record.Text};
    // The slots are used in a ring: after the last one the index returns to 0 and the oldest
    // target is replaced.
    nextUpdated_ = (nextUpdated_ + 1) % kTargetsKept;
  }
}

// Builds the stored target from the group, the chosen entry and keyList_. Without a group there is
// no parent key, the procedure key stays empty too, and the text alone is passed on.
QString frmCmd::TargetFromForm() const {
  QString parentKey;
  const int groupData = cboGroup_->currentData().toInt();
  const QString group = cboGroup_->currentText();
  // A number above 0 stands for an external file; any other group text than the one for no choice
  // means the procedures of this sequence.
  if (groupData > 0)
    parentKey = kExternalKeyPart + u'.' + QString::number(groupData);
  else if (!group.isEmpty() && group != NoneSelected())
    parentKey = kSectionKey;
  QString procedureKey;
  if (!parentKey.isEmpty()) {
    const QStringList keys = keyList_.split(u'|');
    const int index = cboList_->currentIndex();
    // A list filled on opening starts with the entry for no choice, so index 2 belongs to element
    // 1. A list of one entry comes from GetFields, whose only entry has the key at element 0, or
    // from ClearProcedureList, where element 0 is empty.
    const int element = cboList_->count() == 1 ? 0 : index - 1;
    if (element >= 0 && element < keys.size())
      procedureKey = keys.at(element);
    // An imported procedure keeps its leading key part when the file is
    // loaded again; only its second number changes.
    const CmdFields *document = CurrentDocument();
    if (parentKey.startsWith(kExternalKeyPart) && document && !procedureKey.isEmpty() &&
        !document->Item(procedureKey)) {
      // The search starts at 11, just past "SUBROUTINE.", to find the second dot. For
      // "SUBROUTINE.4.9" that is position 12 and the lead is "SUBROUTINE.4"; without a second dot
      // the whole key is the lead.
      qsizetype p = procedureKey.indexOf(u'.', 11);
      if (p < 0)
        p = procedureKey.size();
      const QString lead = procedureKey.left(p);
      for (const auto &record : *document)
        if (record->Key.left(p) == lead) {
          // The first record in document order with this lead supplies the current key.
          procedureKey = record->Key;
          break;
        }
    }
  }
  return TargetValue(parentKey, procedureKey, cboList_->currentText());
}

// ---- members --------------------------------------------------------------------

void frmCmd::AddCallFields(Fields &record, const CallValues &values, bool described) const {
  record.Add(values.thisFile, kThisFileField);
  record.Add(values.differentFile, kDifferentFileField);
  record.Add(values.filename, kFilenameField);
  record.Add(values.path, kPathField);
  record.Add(values.target, kTargetField);
  // Without the description just the values are added, and captions and tree text are left to
  // others.
  if (!described)
    return;
  const QList<QPair<QString, int>> captions = {
      {kThisFileField, 1}, {kDifferentFileField, 2}, {kFilenameField, 3}, {kPathField, 4}, {kTargetField, 5}};
  for (const auto &[key, label] : captions)
    if (auto field = record.Item(key))
      field->Caption = FieldLabel(label);
  record.Text =
      values.thisFile ? Title() + u' ' + values.target : Title() + u' ' + values.filename + u'/' + values.target;
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  // Puts the page into its starting state first, because the new fields take their values from the
  // controls.
  ResetForm();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // Entry 0 of the procedure list is the one for no choice, as ClearProcedureList leaves it.
  // Captions and text are skipped while a list or file is being loaded.
  AddCallFields(*record,
                {chkThisFile_->isChecked(), chkDifferentFile_->isChecked(), txtFilename_->text(), txtPath_->text(),
                 cboList_->itemText(0)},
                !loading_);
}

// Gives a record the starting values without using the controls, so the page can go on showing
// another call.
void frmCmd::StoredDefaults(Fields &record) {
  // What ResetForm puts on the page.
  AddCallFields(record, {true, false, QString(), QString(), NoneSelected()}, true);
}

// Makes the record current and shows it. The record's target may be rewritten in keyed form and
// its tree text is renewed, but neither counts as a change by the user, so Changed ends as it
// began.
void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  if (loading_)
    return;
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  const bool savedChanged = record->Changed;
  if (!ShowsOnPage(oCmdFields)) {
    // A call read from a file: its target and tree text come from its
    // values alone; the page is loaded when the call is shown.
    UpdateFromValues(oCmdFields, *record);
    record->Changed = savedChanged;
    return;
  }
  ResetForm();
  {
    // Shown as stored, also a call that chose neither file.
    const FlagHold busy(busy_);
    // An exclusive group refuses to uncheck its checked button, so a call with neither option set
    // could not be shown without lifting the rule for a moment.
    fileChoice_->setExclusive(false);
    chkThisFile_->setChecked(flowcontrol::IsSet(record->Value(kThisFileField)));
    chkDifferentFile_->setChecked(flowcontrol::IsSet(record->Value(kDifferentFileField)));
    fileChoice_->setExclusive(true);
  }
  txtFilename_->setText(record->Value(kFilenameField).toString());
  txtPath_->setText(record->Value(kPathField).toString());
  const QString stored = record->Value(kTargetField).toString();
  if (chkThisFile_->isChecked()) {
    const Target target = ParseTarget(stored, &oCmdFields);
    // A target given by a bare name is stored with its keys once a parent has been found for it.
    if (!target.ParentKey.isEmpty())
      record->SetValue(kTargetField, TargetValue(target.ParentKey, target.ProcedureKey, target.Text));
    const FlagHold busy(busy_);
    // Both lists get just the entry in use; the full lists are filled when the user opens them.
    cboGroup_->clear();
    cboList_->clear();
    keyList_.clear();
    if (target.ParentKey.isEmpty() && target.Text.isEmpty()) {
      cboGroup_->addItem(NoneSelected(), 0);
    } else if (target.ParentKey == kSectionKey) {
      cboGroup_->addItem(LocalProcedures(), 0);
    } else if (const auto parent = oCmdFields.Item(target.ParentKey); parent && !target.ParentKey.isEmpty()) {
      const qsizetype dot = parent->Key.indexOf(u'.');
      const int number = parent->Key.startsWith(kExternalKeyPart) && dot >= 0 ? parent->Key.mid(dot + 1).toInt() : 0;
      cboGroup_->addItem(parent->Text, number);
    }
    // A target with text but no known parent adds no group, and the list stays empty.
    if (cboGroup_->count() > 0)
      cboGroup_->setCurrentIndex(0);
    if (target.ProcedureKey.isEmpty() && target.Text.isEmpty()) {
      cboList_->addItem(NoneSelected());
    } else {
      cboList_->addItem(target.Text);
      // One entry with one key, the case TargetFromForm reads at element 0, so writing back an
      // untouched call yields the same procedure.
      keyList_ = target.ProcedureKey + u'|';
    }
    cboList_->setCurrentIndex(0);
    // ResetForm has left the procedure list off, as it does for this file.
    if (cboGroup_->currentText() != NoneSelected())
      EnableProcedureList(true);
  } else {
    ClearProcedureList();
    SetControlStates();
    // The stored name is added after the entry for no choice and selected. The other file is not
    // read for this, so the name is shown even if the file is gone.
    cboList_->addItem(stored);
    cboList_->setCurrentIndex(cboList_->count() - 1);
  }
  SetNodeText(*record);
  // Must stay the last step, since filling the controls above can mark the call as modified.
  record->Changed = savedChanged;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  const FlagHold busy(busy_);
  record->SetValue(kThisFileField, chkThisFile_->isChecked());
  record->SetValue(kDifferentFileField, chkDifferentFile_->isChecked());
  record->SetValue(kFilenameField, txtFilename_->text());
  record->SetValue(kPathField, txtPath_->text());
  // A call in this file stores parent key, procedure key and text. A call into another file stores
  // the bare name, because that is what its procedure is searched by.
  record->SetValue(kTargetField, chkThisFile_->isChecked() ? TargetFromForm() : cboList_->currentText());
  SetNodeText(*record);
}

void frmCmd::SetField(Field &oField, const QVariant &vValue) {
  // Values that arrive while a list or file is loading are dropped.
  if (!loading_)
    CmdFormBase::SetField(oField, vValue);
}

std::shared_ptr<Fields> frmCmd::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                          const QString &sKey, bool &bResetHidden) {
  // Expand puts the entries into the run list itself, so there is none to return.
  Expand(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
  return nullptr;
}

bool frmCmd::ValidateFields(Fields &oFields, bool) {
  // A failure noted when the run list was built comes first, and then the target is not looked up.
  if (!Validate(oFields))
    return false;
  // The editor's check of the call it shows: its procedure must be there.
  CmdFields *document = CurrentDocument();
  // Compares addresses: the further check is for the very record the page shows, not for a copy of
  // it or an entry of the run list.
  if (document && CurrentRecord().get() == &oFields) {
    auto *editor = host::Editor(Host());
    const auto templates = editor ? editor->CmdTemplates() : nullptr;
    struct EditorCmds final : ICmds {
      std::shared_ptr<::CmdTemplates> templates;
      std::shared_ptr<::CmdTemplates> CmdTemplates() override { return templates; }
    } cmds;
    cmds.templates = templates;
    if (const QString missing = MissingTarget(&cmds, *document, oFields); !missing.isEmpty()) {
      oFields.Valid = false;
      oFields.FailText = missing + QStringLiteral("\r\n");
      return false;
    }
  }
  return true;
}

// ---- the user's actions -----------------------------------------------------------

void frmCmd::ThisFileClick() {
  // Setting the options below sends their signals, which lead back here; the flag ends that second
  // round.
  if (busy_)
    return;
  const FlagHold busy(busy_);
  // The listed names belong to the file chosen before, and so do the filename and path cleared
  // further down.
  ClearProcedureList();
  chkThisFile_->setChecked(true);
  chkDifferentFile_->setChecked(false);
  SetControlStates();
  txtFilename_->clear();
  txtPath_->clear();
  MarkModified();
}

void frmCmd::DifferentFileClick() {
  if (busy_)
    return;
  const FlagHold busy(busy_);
  chkDifferentFile_->setChecked(true);
  chkThisFile_->setChecked(false);
  // Follows the options it reads. The filename and path are left alone, as they are what the user
  // fills in next.
  SetControlStates();
  ClearProcedureList();
  MarkModified();
}

void frmCmd::GroupClick() {
  if (busy_)
    return;
  // The procedures shown belong to the previous group. The new ones are filled in by ListDropDown
  // when the list is opened.
  ClearProcedureList();
  EnableProcedureList(cboGroup_->currentText() != NoneSelected());
  MarkModified();
}

void frmCmd::ListDropDown() {
  // For another file the list keeps what LoadList or GetFields put there; opening it reads
  // nothing.
  if (!chkThisFile_->isChecked())
    return;
  if (cboGroup_->currentText() == LocalProcedures())
    FillProcedureList(kSectionKey);
  else
    FillProcedureList(kExternalKeyPart + u'.' + QString::number(cboGroup_->currentData().toInt()));
}

void frmCmd::Browse() {
  ClearProcedureList();
  QString name;
  QString folder;
  ::FileInfo info;
  // An empty answer means no file was picked, and the filename and path stay.
  if (info.GetFileName(name, folder, ::FileInfo::ShowOpen).isEmpty())
    return;
  txtFilename_->setText(name);
  txtPath_->setText(folder);
}

// Reads the named file and offers its procedures by name. keyList_ stays empty, since a call into
// another file is stored by name and the keys of that file are of no use here.
void frmCmd::LoadList() {
  ClearProcedureList();
  CmdFields other;
  {
    // While the file is read, calls to this form's ResetForm, GetFields and SetField do nothing,
    // so the reading cannot overwrite the page.
    const FlagHold loading(loading_);
    other.FileInfo().Filename = txtFilename_->text();
    other.FileInfo().Path = txtPath_->text();
    auto *editor = host::Editor(Host());
    const auto templates = editor ? editor->CmdTemplates() : nullptr;
    const CmdFields *caller = CurrentDocument();
    // Uses the same resolving as the run does, with the open sequence's path as a further input,
    // so the list comes from the file the call will go to.
    flowcontrol::ResolveSequenceFile(txtPath_->text(), txtFilename_->text(),
                                     caller ? caller->FileInfo().Path : QString(), other.FileInfo().Path,
                                     other.FileInfo().Filename);
    // If the file cannot be read, the list keeps its single entry for no choice.
    if (!other.ReadFile(templates.get()))
      return;
  }
  for (const auto &record : other) {
    const qsizetype dot = record->Key.indexOf(u'.');
    // Takes the whole part before the dot, which leaves out the section record and external files.
    if (dot >= 0 && record->Key.left(dot) == QLatin1String("SUBROUTINE"))
      cboList_->addItem(record->Value(QStringLiteral("txtName")).toString());
  }
}

} // namespace branchto
