/*
 * Builds the page where an export's text template is put together and its destination chosen, a
 * file, a global value or both, and moves the page's content to and from the command's record.
 * ShowFields loads a record into the controls and SetFields stores them back. Loading goes through
 * pendingPage_, so SetFields and AddCmdFields call ShowPendingPage before they read a control. The
 * template is remembered both as stored and as the box shows it, which lets OutputText return
 * unedited text exactly. Execute works from the record alone.
 */
#include "frmcmd.h"

#include "checkfollow.h"
#include "cmdfields.h"
#include "dialogs.h"
#include "fields.h"
#include "formlanguage.h"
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>

namespace globalvalueexport {

namespace {
const LanguageStrings &ExportStrings() {
  // Built on the first call rather than at program start, so it does not depend on the order in
  // which other files' statics are initialised.
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::GlobalValueExport, {{1215, "Comments"}});
  return table;
}

// The position of a type here is also the index of its list in cboInsertValue_: 1 is Dynamic and
// shows kDynamic. ShowInsertList and InsertValue rely on this, so both orders must change
// together.
const QStringList kValueTypes{QStringLiteral("Global value"), QStringLiteral("Dynamic"), QStringLiteral("Separator"),
                              QStringLiteral("Line end")};
const QStringList kDynamic{QStringLiteral("DATE_SHORT"), QStringLiteral("DATE_LONG"), QStringLiteral("TIME_SHORT"),
                           QStringLiteral("TIME_LONG")};
// The empty first entry is the one ResetForm selects, so this list starts out blank.
const QStringList kSeparators{
    QString(),           QStringLiteral(","),     QStringLiteral("TAB"),    QStringLiteral(":"),
    QStringLiteral(";"), QStringLiteral("SPACE"), QStringLiteral("DELETE"), QStringLiteral("Escape")};
const QStringList kLineEnds{QString(), QStringLiteral("CR"), QStringLiteral("LF"), QStringLiteral("CRLF")};

bool IsTrue(const Fields &record, const QString &key) { return runstate::FieldIsTrue(&record, key); }
QString Text(const Fields &record, const QString &key) { return VariantText(record.Value(key)); }
} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::GlobalValueExport, ExportStrings()) {
  setHelpContextID(8015);
  QWidget *frame = Frame();
  auto *page = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Export Global Value"));
  page->addWidget(picture, 0, 0);
  page->addWidget(title, 0, 1);

  // The index ties a label to the rest of the class: PageCaptions and EnableExportControls find
  // labels by it. Label 12, for example, is "Append" in all three places.
  auto label = [](QWidget *parent, int index, const char *text) {
    return AddFieldLabel(parent, index, QString::fromLatin1(text));
  };
  auto named = [](auto *widget, const QString &name) {
    widget->setObjectName(name);
    return widget;
  };
  auto frameOf = [&](QWidget *parent, int index, const char *caption) {
    return named(new QGroupBox(QString::fromLatin1(caption), parent),
                 ControlArrayName(QStringLiteral("fraField"), index));
  };

  // The template and what can be inserted into it.
  auto *exportFrame = frameOf(frame, 2, "Export value");
  auto *exportGrid = new QGridLayout(exportFrame);
  auto *insertFrame = frameOf(exportFrame, 3, "Insert value");
  auto *insertGrid = new QGridLayout(insertFrame);
  cboValueType_ = named(new QComboBox(insertFrame), QStringLiteral("cboValueType"));
  // Filled before its signal is connected: adding the first items selects index 0, and
  // ShowInsertList would then reach for four lists that are not created yet.
  cboValueType_->addItems(kValueTypes);
  insertGrid->addWidget(label(insertFrame, 1, "Type"), 0, 0);
  insertGrid->addWidget(cboValueType_, 0, 1);
  for (int i = 0; i < 4; ++i) {
    auto *combo = named(new QComboBox(insertFrame), ControlArrayName(QStringLiteral("cboInsertValue"), i));
    // The separators and line ends may also be typed.
    combo->setEditable(i >= 2);
    // Typed text is used as it stands, since InsertValue reads currentText, but it does not join
    // the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // One name for the four: whichever shows is the value the type gives.
    combo->setAccessibleName(QStringLiteral("Value to insert"));
    insertGrid->addWidget(combo, 0, 2); // all four in one place, one shown
    cboInsertValue_[std::size_t(i)] = combo;
  }
  cboInsertValue_[1]->addItems(kDynamic);
  cboInsertValue_[2]->addItems(kSeparators);
  cboInsertValue_[3]->addItems(kLineEnds);
  cmdInsert_ =
      named(new QPushButton(QStringLiteral("Insert"), insertFrame), ControlArrayName(QStringLiteral("cmdButton"), 0));
  insertGrid->addWidget(cmdInsert_, 0, 3);
  insertGrid->setColumnStretch(2, 1);
  txtOutput_ = named(new QPlainTextEdit(exportFrame), kOutput);
  txtOutput_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtOutput_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtOutput_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The Tab key moves to the next control instead of typing a tab into the template.
  txtOutput_->setTabChangesFocus(true);
  exportGrid->addWidget(insertFrame, 0, 0, 1, 2);
  exportGrid->addWidget(label(exportFrame, 9, "Output"), 1, 0, Qt::AlignTop);
  exportGrid->addWidget(txtOutput_, 1, 1);
  page->addWidget(exportFrame, 1, 0, 1, 2);

  // Where the text goes.
  auto *locationFrame = frameOf(frame, 0, "Export location");
  auto *location = new QGridLayout(locationFrame);
  chkFile_ = named(new QCheckBox(locationFrame), kFile);
  txtFilename_ = named(new QLineEdit(locationFrame), kFilename);
  txtFilePath_ = named(new QPlainTextEdit(locationFrame), kFilePath);
  txtFilePath_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtFilePath_->setFixedHeight(txtFilename_->sizeHint().height() * 2);
  txtFilePath_->setTabChangesFocus(true);
  cmdBrowse_ =
      named(new QPushButton(QStringLiteral("..."), locationFrame), ControlArrayName(QStringLiteral("cmdButton"), 1));
  optAppend_ = named(new QRadioButton(locationFrame), kAppend);
  optOverwrite_ = named(new QRadioButton(locationFrame), kOverwrite);
  chkGlobalValue_ = named(new QCheckBox(locationFrame), kToGlobalValue);
  cboGlobalValue_ = named(new QComboBox(locationFrame), kGlobalValue);
  txtComments_ = named(new QPlainTextEdit(locationFrame), kComments);
  txtComments_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtComments_->setFixedHeight(txtFilename_->sizeHint().height() * 3);
  txtComments_->setTabChangesFocus(true);
  location->addWidget(chkFile_, 0, 0);
  location->addWidget(label(locationFrame, 2, "File"), 0, 1);
  location->addWidget(label(locationFrame, 0, "File name"), 1, 1);
  location->addWidget(txtFilename_, 1, 2, 1, 2);
  location->addWidget(label(locationFrame, 3, "File path"), 2, 1, Qt::AlignTop);
  location->addWidget(txtFilePath_, 2, 2);
  location->addWidget(cmdBrowse_, 2, 3, Qt::AlignTop);
  auto *modes = new QHBoxLayout;
  modes->addWidget(optAppend_);
  modes->addWidget(label(locationFrame, 12, "Append"));
  modes->addWidget(optOverwrite_);
  modes->addWidget(label(locationFrame, 13, "Overwrite"));
  modes->addStretch(1);
  location->addLayout(modes, 3, 2, 1, 2);
  location->addWidget(chkGlobalValue_, 4, 0);
  location->addWidget(label(locationFrame, 4, "Global Value"), 4, 1);
  location->addWidget(label(locationFrame, 5, "Name"), 5, 1);
  location->addWidget(cboGlobalValue_, 5, 2, 1, 2);
  location->addWidget(label(locationFrame, 15, "Comments"), 6, 0, 1, 2, Qt::AlignTop);
  location->addWidget(txtComments_, 6, 2, 1, 2);
  location->setColumnStretch(2, 1);
  page->addWidget(locationFrame, 2, 0, 1, 2);
  page->setRowStretch(1, 1);
  page->setColumnStretch(1, 1);
  auto *modeGroup = new QButtonGroup(locationFrame);
  modeGroup->addButton(optAppend_);
  modeGroup->addButton(optOverwrite_);
  // Takes the larger of each dimension: a size hint of 600 x 400 gives 600 x 520.
  frame->resize(frame->sizeHint().expandedTo(QSize(560, 520)));

  const auto changed = [this] { MarkModified(); };
  // Choosing a type or a value to insert does not mark the command as modified. Pressing Insert
  // does, through the textChanged signal of txtOutput_.
  QObject::connect(cboValueType_, &QComboBox::currentIndexChanged, frame, [this](int type) { ShowInsertList(type); });
  QObject::connect(cmdInsert_, &QPushButton::clicked, frame, [this] { InsertValue(); });
  QObject::connect(cmdBrowse_, &QPushButton::clicked, frame, [this] { BrowseExportFile(); });
  for (QCheckBox *box : {chkFile_, chkGlobalValue_})
    FollowCheck(box, frame, [this] {
      EnableExportControls();
      MarkModified();
    });
  QObject::connect(cboGlobalValue_, &QComboBox::currentIndexChanged, frame, changed);
  for (QRadioButton *button : {optAppend_, optOverwrite_})
    QObject::connect(button, &QRadioButton::toggled, frame, changed);
  QObject::connect(txtFilename_, &QLineEdit::textChanged, frame, changed);
  for (QPlainTextEdit *box : {txtFilePath_, txtOutput_, txtComments_})
    QObject::connect(box, &QPlainTextEdit::textChanged, frame, changed);
  // The four lists share one grid cell, so three must be hidden. The type is already at index 0,
  // and setting it again would send no signal to do this.
  ShowInsertList(0);
  chkFile_->setChecked(true);
  optAppend_->setChecked(true);
  EnableExportControls();
}

Captions frmCmd::PageCaptions() const {
  Captions captions;
  captions.Title = Title();
  captions.Filename = FieldLabel(0);
  captions.File = FieldLabel(2);
  captions.FilePath = FieldLabel(3);
  captions.GlobalValue = FieldLabel(4);
  captions.Output = FieldLabel(9);
  captions.Append = FieldLabel(12);
  captions.Overwrite = FieldLabel(13);
  captions.Comments = FieldLabel(15);
  return captions;
}

// A type of -1, which a combo box reports when nothing is selected, hides all four lists.
void frmCmd::ShowInsertList(int type) {
  for (int i = 0; i < int(cboInsertValue_.size()); ++i)
    cboInsertValue_[std::size_t(i)]->setVisible(i == type);
}

// Works on CurrentDocument(), so the command must be made current first, as ShowFields does with
// SetCurrent.
void frmCmd::ResetForm() {
  FillGlobalValueCombo(cboGlobalValue_, CurrentDocument());
  CopyListToCombo(cboGlobalValue_, cboInsertValue_[0], false);
  if (cboGlobalValue_->count() > 0)
    cboGlobalValue_->setCurrentIndex(0);
  txtComments_->clear();
  // The list of global values is empty when the document has none; -1 then leaves it without a
  // selection.
  for (QComboBox *combo : cboInsertValue_)
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
  cboValueType_->setCurrentIndex(0);
  ShowInsertList(0);
  chkFile_->setChecked(true);
  txtFilename_->clear();
  txtFilePath_->clear();
  optAppend_->setChecked(true);
  txtOutput_->clear();
  // Cleared together with the box. A leftover pair would make OutputText return an earlier
  // command's stored text as soon as the box happened to show the same text again.
  shownOutput_.clear();
  shownBoxText_.clear();
  EnableExportControls();
}

// The file half and the global value half are switched independently, so both, one or neither can
// be active. The labels beside the two check boxes, 2 and 4, are left alone, so they stay readable
// when their half is off.
void frmCmd::EnableExportControls() {
  const bool file = chkFile_->isChecked();
  for (int index : {0, 3, 12, 13})
    if (auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), index)))
      label->setEnabled(file);
  EnableControl(txtFilename_, file);
  EnableControl(txtFilePath_, file);
  optAppend_->setEnabled(file);
  optOverwrite_->setEnabled(file);
  cmdBrowse_->setEnabled(file);
  const bool global = chkGlobalValue_->isChecked();
  EnableControl(cboGlobalValue_, global);
  if (auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), 5)))
    label->setEnabled(global);
}

void frmCmd::InsertValue() {
  // Is -1 when no type is selected, which must not be used as an array index.
  const int type = cboValueType_->currentIndex();
  if (type < 0 || type >= int(cboInsertValue_.size()))
    return;
  // The box shows line breaks as line feeds.
  QString text = InsertedText(type, cboInsertValue_[std::size_t(type)]->currentText());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  InsertAtCaret(text);
}

void frmCmd::InsertAtCaret(const QString &text) {
  QTextCursor cursor = txtOutput_->textCursor();
  // A selection is not replaced: the text goes in front of it.
  cursor.setPosition(cursor.selectionStart());
  cursor.insertText(text);
  // textCursor() returned a copy, so the visible caret moves only when the cursor is handed back.
  // Focus then leaves the Insert button, so typing can go on in the template.
  txtOutput_->setTextCursor(cursor);
  txtOutput_->setFocus();
}

void frmCmd::BrowseExportFile() {
  QString folder = txtFilePath_->toPlainText();
  // The slash lets folder and name be joined directly: "/data" and "out.txt" give "/data/out.txt".
  // An empty folder stays empty, because a slash alone would mean the root.
  if (!folder.isEmpty() && !folder.endsWith(u'/'))
    folder += u'/';
  FileDialogRequest request;
  request.mode = FileDialogRequest::Save;
  request.title = QStringLiteral("Browse for export file");
  request.folder = folder;
  request.fileName = folder + txtFilename_->text();
  request.filters = QStringList{QStringLiteral("All files (*)")};
  // Picking an existing file is normal here, as the command can append to it, and the choice
  // itself only fills the two boxes.
  request.overwritePrompt = false;
  request.kind = QStringLiteral("GlobalValueExport");
  const QString chosen = ChooseFile(request);
  if (chosen.isEmpty()) {
    // The added slash is kept even when no file is chosen. The comparison avoids setting an
    // identical text, which would mark the command as modified.
    if (folder != txtFilePath_->toPlainText())
      txtFilePath_->setPlainText(folder);
    return;
  }
  // "/data/out.txt" is split into "/data/" and "out.txt". Without any slash the index is -1, so
  // the path becomes empty and the whole text is the name.
  const qsizetype slash = chosen.lastIndexOf(u'/');
  txtFilePath_->setPlainText(chosen.left(slash + 1));
  txtFilename_->setText(chosen.mid(slash + 1));
}

QString frmCmd::BuildCommandText() const {
  // The namespace has to be written out, because inside the class the plain name finds this member
  // instead of the free function.
  return globalvalueexport::BuildCommandText(Title(), StoredLineBreaks(txtComments_->toPlainText()));
}

// The box turns every line break into a line feed, so its text alone cannot tell how the breaks
// were stored. As long as it still reads as it did after loading, the stored text is returned:
// "a\r\nb" shows as "a\nb" but comes back as "a\r\nb". An edit that is undone counts as unedited
// too.
QString frmCmd::OutputText() const {
  const QString shown = txtOutput_->toPlainText();
  return shown == shownBoxText_ ? shownOutput_ : StoredLineBreaks(shown);
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // Only the file name, path, mode and template are taken from the page; everything else in the
  // new record comes from the defaults of NewExport.
  NewExport values;
  values.Filename = txtFilename_->text();
  values.FilePath = txtFilePath_->toPlainText();
  values.Append = optAppend_->isChecked();
  values.Overwrite = optOverwrite_->isChecked();
  values.Output = OutputText();
  AddRecordFields(*record, values, PageCaptions());
}

// Takes the captions from the page but none of its inputs, so the result does not depend on which
// command is showing.
void frmCmd::StoredDefaults(Fields &record) { AddRecordFields(record, NewExport(), PageCaptions()); }

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  // A command read from a file is named by its comments as the box would
  // give them back; its page shows the global values read before it.
  pendingPage_.GetFields(oCmdFields, sKey, [&](Fields &record) {
    const QString comments = Text(record, kComments);
    // Keeps the last comment with its converted form, so consecutive commands with equal comments
    // are converted once.
    if (!readComments_ || readComments_->first != comments)
      readComments_.emplace(comments, PlainTextBoxText(comments));
    record.Text = globalvalueexport::BuildCommandText(Title(), StoredLineBreaks(readComments_->second));
    return listtext::Keys(oCmdFields.GlobalValueList);
  });
}

void frmCmd::ShowFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  // Filling the controls fires the signals connected to MarkModified. The flag is saved here and
  // put back at the end, so showing a command does not change whether it counts as changed.
  const bool wasChanged = record->Changed;
  ResetForm();
  chkFile_->setChecked(IsTrue(*record, kFile));
  chkGlobalValue_->setChecked(IsTrue(*record, kToGlobalValue));
  txtFilename_->setText(Text(*record, kFilename));
  txtFilePath_->setPlainText(Text(*record, kFilePath));
  shownOutput_ = Text(*record, kOutput);
  txtOutput_->setPlainText(shownOutput_);
  // Read back from the box right after filling it, since OutputText needs the text as the box
  // returns it, not as it was stored.
  shownBoxText_ = txtOutput_->toPlainText();
  txtComments_->setPlainText(Text(*record, kComments));
  // Overwrite wins if both flags are set. With neither set, the Append chosen by ResetForm
  // remains.
  if (IsTrue(*record, kOverwrite))
    optOverwrite_->setChecked(true);
  else if (IsTrue(*record, kAppend))
    optAppend_->setChecked(true);
  // Needs the list that ResetForm filled, and replaces the first entry selected there.
  SelectStoredName(cboGlobalValue_, Text(*record, kGlobalValue));
  EnableExportControls();
  // Built from the page's comment box, so it must follow the filling of txtComments_.
  record->Text = BuildCommandText();
  record->Changed = wasChanged;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  // Without this the controls could still hold another command's values, which would then be
  // written into this record.
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // Disabled controls are stored as well, so a file name or a chosen global value survives while
  // its check box is off.
  record->SetValue(kFile, chkFile_->isChecked());
  record->SetValue(kFilename, txtFilename_->text());
  record->SetValue(kFilePath, txtFilePath_->toPlainText());
  record->SetValue(kAppend, optAppend_->isChecked());
  record->SetValue(kOverwrite, optOverwrite_->isChecked());
  record->SetValue(kToGlobalValue, chkGlobalValue_->isChecked());
  record->SetValue(kGlobalValue, cboGlobalValue_->currentText());
  record->SetValue(kOutput, OutputText());
  record->SetValue(kComments, StoredLineBreaks(txtComments_->toPlainText()));
  record->Text = BuildCommandText();
}

// Edits on the page count only once SetFields has stored them. The last argument is ignored, so a
// test run does the same as a real one.
QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  return globalvalueexport::Execute(oCmdFields, sKey);
}

} // namespace globalvalueexport
