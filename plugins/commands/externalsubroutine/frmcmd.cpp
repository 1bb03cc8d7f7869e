/*
 * Shows the external file a command names, with its stored date, time and size, and moves these
 * values between page and record. A command that is read may wait in pendingPage_ until the page
 * is needed, so SetFields, Select and Reload first call ShowPendingPage. The size has no visible
 * place and travels in a hidden label. ValidateFields checks the record it is given, not the
 * boxes, and turns the change notice and the Reload button on or off together.
 */
#include "frmcmd.h"

#include "appdata.h"
#include "checkfollow.h"
#include "cmdfields.h"
#include "externalsubroutine.h"
#include "fields.h"
#include "fileinfo.h"
#include "formlanguage.h"
#include "hostinterfaces.h"
#include "taborder.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace externalsubroutine {

namespace {
// Field label n goes with string 1200 + n: label 3 is Filename (1203) and label 5 is File time
// (1205). In the same way LoadLanguageString(401) goes with 1401, and buttons 0 and 1 with 1700
// and 1701.
const LanguageStrings &PluginStrings() {
  static const LanguageStrings table =
      CmdLanguageStrings(CmdPlugin::ExternalSubRoutine,
                         {{1200, "File date"},
                          {1201, "Check file date/time"},
                          {1203, "Filename"},
                          {1204, "Path"},
                          {1205, "File time"},
                          {1401, "The external file has changed since the last time it was referenced from this file."},
                          {1700, "Select"},
                          {1701, "Reload"}});
  return table;
}

QLabel *ValueLabel(QWidget *parent, const QString &name) {
  auto *label = new QLabel(parent);
  label->setObjectName(name);
  label->setFrameShape(QFrame::StyledPanel);
  label->setMinimumWidth(120);
  return label;
}
} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::ExternalSubRoutine, PluginStrings()) {
  setHelpContextID(8009);
  QWidget *frame = Frame();
  auto *layout = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("External Procedure File"));
  txtFilename_ = new QLineEdit(frame);
  // The controls for the stored values carry their field keys as object names, so control and
  // field go by the same name.
  txtFilename_->setObjectName(kFilenameField);
  txtPath_ = new QLineEdit(frame);
  txtPath_->setObjectName(kPathField);
  lblFileDate_ = ValueLabel(frame, kDateField);
  lblFileTime_ = ValueLabel(frame, kTimeField);
  lblFileSize_ = ValueLabel(frame, kSizeField);
  // The size is not meant to be read by the user. The label only carries it from ShowFields or
  // ShowStamp to SetFields.
  lblFileSize_->hide();
  chkCheckFile_ = new QCheckBox(frame);
  chkCheckFile_->setObjectName(kCheckField);
  chkCheckFile_->setChecked(true);
  lblFileChanged_ = new QLabel(frame);
  lblFileChanged_->setObjectName(QStringLiteral("lblFileChanged"));
  lblFileChanged_->setWordWrap(true);
  lblFileChanged_->setStyleSheet(QStringLiteral("color: #b00000"));
  auto *select = new QPushButton(QStringLiteral("Select"), frame);
  select->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), 0));
  reload_ = new QPushButton(QStringLiteral("Reload"), frame);
  reload_->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), 1));
  // Reload appears only when ShowChanged reports a changed file.
  reload_->hide();

  layout->addWidget(picture, 0, 0);
  layout->addWidget(title, 0, 1, 1, 3);
  layout->addWidget(AddFieldLabel(frame, 3, QStringLiteral("Filename")), 1, 0);
  layout->addWidget(txtFilename_, 1, 1, 1, 2);
  layout->addWidget(select, 1, 3);
  layout->addWidget(AddFieldLabel(frame, 4, QStringLiteral("Path")), 2, 0);
  layout->addWidget(txtPath_, 2, 1, 1, 3);
  layout->addWidget(AddFieldLabel(frame, 0, QStringLiteral("File date")), 3, 0);
  layout->addWidget(lblFileDate_, 3, 1);
  layout->addWidget(AddFieldLabel(frame, 5, QStringLiteral("File time")), 4, 0);
  layout->addWidget(lblFileTime_, 4, 1);
  layout->addWidget(chkCheckFile_, 5, 0, Qt::AlignRight);
  layout->addWidget(AddFieldLabel(frame, 1, QStringLiteral("Check file date/time")), 5, 1, 1, 3);
  layout->addWidget(lblFileChanged_, 6, 0, 1, 3);
  layout->addWidget(reload_, 6, 3);
  // Tab as the page reads: the name and its Select button, then the path.
  TabInOrder({txtFilename_, select, txtPath_, chkCheckFile_, reload_});
  layout->setRowStretch(7, 1);
  layout->setColumnStretch(2, 1);
  frame->resize(460, 260);

  // The signals are connected after the starting values are set, so building the page does not
  // mark a command as modified. The boxes serve as context objects, which ends each connection
  // with its box.
  QObject::connect(txtFilename_, &QLineEdit::textChanged, txtFilename_, [this] { MarkModified(); });
  QObject::connect(txtPath_, &QLineEdit::textChanged, txtPath_, [this] { MarkModified(); });
  FollowCheck(chkCheckFile_, chkCheckFile_, [this] { MarkModified(); });
  QObject::connect(select, &QPushButton::clicked, select, [this] { Select(); });
  QObject::connect(reload_, &QPushButton::clicked, reload_, [this] { Reload(); });
}

QString frmCmd::DefaultHelpFile() const { return DataFolderHelpFile(); }

QString frmCmd::BaseFolder(const Fields *record) const {
  const CmdFields *document = record ? DocumentOf(*record) : CurrentDocument();
  // With no open sequence the folder is empty, and the callers pass that on as it is.
  return document ? document->FileInfo().Path : QString();
}

// The check box and the change notice are left alone; AddCmdFields relies on the check box keeping
// its state.
void frmCmd::ClearForm() {
  txtFilename_->clear();
  txtPath_->clear();
  lblFileDate_->clear();
  lblFileTime_->clear();
  lblFileSize_->clear();
}

// The name comes from the box, not the record, so the box must be filled before this is called.
void frmCmd::SetNodeText(Fields &record) const { record.Text = Title() + u' ' + txtFilename_->text(); }

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // Of the page only the check box outlasts the clearing: the command kept
  // for the page puts its own there instead of being loaded.
  if (const Fields *kept = pendingPage_.Kept()) {
    // The state is taken over before Forget, because the kept command is reached through
    // pendingPage_.
    chkCheckFile_->setChecked(flowcontrol::IsSet(*kept, kCheckField));
    pendingPage_.Forget();
  }
  ClearForm();
  // The texts are read after ClearForm, so the new record starts with an empty name, path and
  // stamp. Only the check state is carried over from the page.
  const QList<QPair<QString, QString>> fields = {{kFilenameField, txtFilename_->text()},
                                                 {kPathField, txtPath_->text()},
                                                 {kDateField, lblFileDate_->text()},
                                                 {kTimeField, lblFileTime_->text()}};
  for (const auto &[key, value] : fields)
    record->Add(value, key);
  record->Add(chkCheckFile_->checkState() != Qt::Unchecked, kCheckField);
  record->Add(lblFileSize_->text(), kSizeField);
  const QList<QPair<QString, int>> captions = {
      {kFilenameField, 3}, {kPathField, 4}, {kDateField, 0}, {kTimeField, 5}, {kCheckField, 1}};
  for (const auto &[key, label] : captions)
    if (auto field = record->Item(key))
      field->Caption = FieldLabel(label);
  // The size has no label on the page to take a caption from, so its caption is fixed here.
  if (auto field = record->Item(kSizeField))
    field->Caption = QStringLiteral("File size");
  SetNodeText(*record);
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  // A command read from a file is named by its file as the box would show it.
  pendingPage_.GetFields(oCmdFields, sKey, [this](Fields &record) {
    // A line edit cuts its text at maxLength. Cutting the stored name the same way gives the text
    // SetNodeText would give once the command is shown.
    record.Text = Title() + u' ' + record.Value(kFilenameField).toString().left(txtFilename_->maxLength());
  });
}

void frmCmd::ShowFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  // Filling the boxes fires textChanged and with it MarkModified. The flag is saved here and put
  // back at the end, so that merely showing a command does not count as an edit.
  const bool savedChanged = record->Changed;
  ClearForm();
  txtFilename_->setText(record->Value(kFilenameField).toString());
  txtPath_->setText(record->Value(kPathField).toString());
  lblFileDate_->setText(record->Value(kDateField).toString());
  lblFileTime_->setText(record->Value(kTimeField).toString());
  lblFileSize_->setText(record->Value(kSizeField).toString());
  chkCheckFile_->setChecked(flowcontrol::IsSet(*record, kCheckField));
  SetNodeText(*record);
  record->Changed = savedChanged;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  // Without this the boxes could still hold the command shown before, and its values would be
  // written over this record.
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  record->SetValue(kFilenameField, txtFilename_->text());
  record->SetValue(kPathField, txtPath_->text());
  record->SetValue(kDateField, lblFileDate_->text());
  record->SetValue(kTimeField, lblFileTime_->text());
  record->SetValue(kCheckField, chkCheckFile_->checkState() != Qt::Unchecked);
  // The size goes in with Put, unlike the fields above, since a record from an older file may have
  // no size field yet.
  record->Put(kSizeField, lblFileSize_->text());
  SetNodeText(*record);
}

// Only the labels change here; the record gets the new stamp when SetFields runs.
void frmCmd::ShowStamp(const QString &path) {
  const flowcontrol::FileStamp stamp = flowcontrol::ReadFileStamp(path);
  lblFileDate_->setText(stamp.Date);
  lblFileTime_->setText(stamp.Time);
  lblFileSize_->setText(stamp.Size);
}

void frmCmd::ShowChanged(bool changed) {
  lblFileChanged_->setText(changed ? LoadLanguageString(401) : QString());
  reload_->setVisible(changed);
}

bool frmCmd::ValidateFields(Fields &oFields, bool) {
  // The editor checks every command of its tree through this one page,
  // whatever sequence the page shows: each is taken beside its own sequence.
  ShowChanged(Check(oFields, BaseFolder(&oFields)));
  // Check has set Valid by now. A changed file shows the notice in either case, but the result is
  // false only when the record's check option is set: changed and unticked gives the notice and
  // true.
  return oFields.Valid;
}

void frmCmd::Select() {
  // The waiting command is loaded first, so that a later load cannot replace the file chosen here.
  ShowPendingPage();
  QString name;
  QString folder;
  ::FileInfo info;
  const QString chosen = info.GetFileName(name, folder, ::FileInfo::ShowOpen);
  if (!chosen.isEmpty()) {
    txtFilename_->setText(name);
    txtPath_->setText(folder);
  }
  ShowStamp(chosen);
  MarkModified();
}

void frmCmd::Reload() {
  ShowPendingPage();
  // The path is built from the boxes as they stand, with the folder of the sequence shown, since
  // no record is passed to BaseFolder.
  ShowStamp(flowcontrol::SequenceFilePath(txtPath_->text(), txtFilename_->text(), BaseFolder()));
  ShowChanged(false);
  if (const auto record = CurrentRecord())
    record->Changed = false;
  // Without an editor the page is still updated, but no procedures are loaded.
  if (auto *editor = host::Editor(Host()))
    editor->LoadExternalFile();
}

} // namespace externalsubroutine
