/*
 * Builds the page of a script command and runs the script. The page side fills controls from a
 * record and writes them back, and a record read while another is still pending is brought up to
 * date through `read_` without touching the controls. Both sides share one script engine, so each
 * path sets the language from its own record before it loads a file. Showing a command only
 * declares its script to the engine, while Execute adds the code and calls the chosen procedure.
 * AddToList leaves a note for the Execute that follows it, which tells a list build from a run.
 */
#include "frmcmd.h"

#include "cmdfields.h"
#include "dialogs.h"
#include "fields.h"
#include "formlanguage.h"
#include "globalvaluelists.h"
#include "icmds.h"
#include "listhelpers.h"
#include "runlistbuild.h"
#include "runstate.h"
#include "taborder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace scriptfileexecute {

namespace {
// The table is built at the first call and stays for the life of the program, so the reference
// handed to the base class in the constructor remains valid.
const LanguageStrings &ScriptStrings() {
  static const LanguageStrings table =
      CmdLanguageStrings(CmdPlugin::ScriptFileExecute, {{1214, "Run this command once at the start of file execution"},
                                                        {1215, "Run this command during file execution"},
                                                        {1216, "Return value"}});
  return table;
}

QString Text(const Fields &record, const QString &key) { return VariantText(record.Value(key)); }

// The designed captions of the labels lblField(0) to lblField(16).
const char *const kLabels[] = {"File name",
                               "File path",
                               "Language",
                               "Name",
                               "Parameter 1",
                               "Type",
                               "Parameter 2",
                               "Type",
                               "Parameter 3",
                               "Type",
                               "Parameter 4",
                               "Type",
                               "Parameter 5",
                               "Type",
                               "Run this command once at the start of file execution",
                               "Run this command during file execution",
                               "Return value"};

void SelectListIndex(QComboBox *combo, const QString &text) { combo->setCurrentIndex(FindListIndex(text, combo)); }
} // namespace

// Builds the controls first and connects their signals last, so that setting up lists and defaults
// does not count as a change by the user. The object names of the boxes and lists are the field
// keys of the record, and the labels are found again by their index in EnableArgumentControls.
frmCmd::frmCmd() : CmdFormBase(CmdPlugin::ScriptFileExecute, ScriptStrings()) {
  setHelpContextID(8011);
  QWidget *frame = Frame();
  auto *page = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Script File Execution"));
  page->addWidget(picture, 0, 0);
  page->addWidget(title, 0, 1);
  // The index picks both the caption and the label's number, so the order of kLabels must match
  // the numbers used below.
  auto label = [](QWidget *parent, int index) {
    return AddFieldLabel(parent, index, QString::fromLatin1(kLabels[index]));
  };
  auto edit = [](QWidget *parent, const QString &name) {
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
  };
  auto list = [](QWidget *parent, const QString &name, const QStringList &items) {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    return combo;
  };

  // The script.
  auto *script = new QGroupBox(QStringLiteral("Script"), frame);
  script->setObjectName(QStringLiteral("Frame2"));
  auto *s = new QGridLayout(script);
  optRunOnce_ = new QRadioButton(script);
  optRunOnce_->setObjectName(kRunOnce);
  optRunDuring_ = new QRadioButton(script);
  optRunDuring_->setObjectName(kRunDuring);
  // A new page starts with exactly one of the two run modes chosen. Nothing is connected yet, so
  // this does not mark the page as modified.
  optRunDuring_->setChecked(true);
  cboLanguage_ = list(script, kLanguage, kLanguages);
  txtFilename_ = edit(script, kFilename);
  txtFilePath_ = edit(script, kFilePath);
  cmdLoad_ = new QPushButton(QStringLiteral("Load"), script);
  cmdLoad_->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), 0));
  cmdBrowse_ = new QPushButton(QStringLiteral("..."), script);
  cmdBrowse_->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), 1));
  s->addWidget(optRunOnce_, 0, 0);
  s->addWidget(label(script, 14), 0, 1, 1, 3);
  s->addWidget(optRunDuring_, 1, 0);
  s->addWidget(label(script, 15), 1, 1, 1, 3);
  s->addWidget(label(script, 2), 2, 1);
  s->addWidget(cboLanguage_, 2, 2);
  s->addWidget(label(script, 0), 3, 1);
  s->addWidget(txtFilename_, 3, 2);
  s->addWidget(cmdLoad_, 3, 3);
  s->addWidget(label(script, 1), 4, 1);
  s->addWidget(txtFilePath_, 4, 2);
  s->addWidget(cmdBrowse_, 4, 3);
  s->setColumnStretch(2, 1);
  page->addWidget(script, 1, 0, 1, 2);
  // Tab as the frame reads: each box with the button beside it.
  TabInOrder({txtFilename_, cmdLoad_, txtFilePath_, cmdBrowse_});

  // The procedure.
  auto *procedure = new QGroupBox(QStringLiteral("Procedure"), frame);
  procedure->setObjectName(QStringLiteral("Frame1"));
  auto *p = new QGridLayout(procedure);
  cboProcedure_ = list(procedure, kProcedure, {});
  p->addWidget(label(procedure, 3), 0, 0);
  p->addWidget(cboProcedure_, 0, 1);
  // Row i holds parameter i + 1. Its caption label is 2 * (i + 1) + 2 and its type label the one
  // after: row 0 uses labels 4 and 5, row 4 uses 12 and 13. EnableArgumentControls repeats this
  // sum, so the two must change together.
  for (int i = 0; i < kMaxArguments; ++i) {
    txtParam_[i] = edit(procedure, ParamKey(i + 1));
    cboParamType_[i] = list(procedure, ParamTypeKey(i + 1), kTypes);
    p->addWidget(label(procedure, 2 * (i + 1) + 2), i + 1, 0);
    p->addWidget(txtParam_[i], i + 1, 1);
    p->addWidget(label(procedure, 2 * (i + 1) + 3), i + 1, 2);
    p->addWidget(cboParamType_[i], i + 1, 3);
    // Each row's "Type" is the type of its parameter.
    cboParamType_[i]->setAccessibleName(QStringLiteral("Parameter %1 type").arg(i + 1));
  }
  cboReturn_ = list(procedure, kReturnType, kTypes);
  p->addWidget(label(procedure, 16), kMaxArguments + 1, 2);
  p->addWidget(cboReturn_, kMaxArguments + 1, 3);
  p->setColumnStretch(1, 1);
  page->addWidget(procedure, 2, 0, 1, 2);
  page->setRowStretch(3, 1);
  page->setColumnStretch(1, 1);
  frame->resize(frame->sizeHint());

  // From here on each change of a control, by the user or by code, runs MarkModified. ShowFields
  // therefore saves and restores the record's Changed flag around filling the page.
  const auto changed = [this] { MarkModified(); };
  for (QLineEdit *box : {txtFilename_, txtFilePath_})
    QObject::connect(box, &QLineEdit::textChanged, frame, changed);
  for (int i = 0; i < kMaxArguments; ++i) {
    QObject::connect(txtParam_[i], &QLineEdit::textChanged, frame, changed);
    QObject::connect(cboParamType_[i], &QComboBox::currentIndexChanged, frame, changed);
  }
  for (QComboBox *combo : {cboLanguage_, cboReturn_})
    QObject::connect(combo, &QComboBox::currentIndexChanged, frame, changed);
  for (QRadioButton *option : {optRunOnce_, optRunDuring_})
    QObject::connect(option, &QRadioButton::toggled, frame, changed);
  // Choosing a procedure also switches the argument rows, since the number of usable rows follows
  // from its argument count.
  QObject::connect(cboProcedure_, &QComboBox::currentIndexChanged, frame, [this] {
    EnableArgumentControls();
    MarkModified();
  });
  QObject::connect(cmdLoad_, &QPushButton::clicked, frame, [this] { LoadScript(); });
  QObject::connect(cmdBrowse_, &QPushButton::clicked, frame, [this] { BrowseScriptFile(); });
}

frmCmd::~frmCmd() { engine_.Reset(); }

FormLoadResult frmCmd::Prepare() {
  engine_.Apply(ScriptControlSettings::Read());
  return FormLoadResult::Ok();
}

// Joins folder and name from the boxes, not from the record, so a pending command must be shown
// before this is asked.
QString frmCmd::ShownFileName() const { return ScriptFileName(txtFilePath_->text(), txtFilename_->text()); }

QString frmCmd::BuildCommandText() const {
  return TreeText(Title(), txtFilename_->text(), cboProcedure_->currentText());
}

void frmCmd::ApplyLanguage(const QString &listText) {
  // A language the control does not serve leaves the one it has.
  engine_.SetLanguage(GetScriptLanguage(listText));
}

// Reads the file, hands its text to the engine and refills the procedure list. The list shows what
// the engine holds, which can include procedures of files loaded earlier, while the returned list
// has only those this file defines. After a failure the list is still refilled, and `failure` is
// written only when the caller passed one.
QList<ScriptProcedure> frmCmd::LoadScriptFile(const QString &fileName, ScriptUse use, QString *failure) {
  QList<ScriptProcedure> defined;
  // The run list a run starts from is built in a read pass: its entries
  // read their script once.
  const auto read = ReadScriptFileText(fileName);
  const std::optional<QString> &code = read->Code;
  // Only a run adds the text to the engine, which runs its module-level
  // statements; the page lists what the parser reads.
  if (!code) {
    if (failure)
      *failure = read->Failure;
  } else if (!(use == ScriptUse::Run ? engine_.AddCode(*code, &defined) : engine_.Declare(*code, &defined))) {
    if (failure)
      *failure = QStringLiteral("the script does not compile: ") + ErrorReason(engine_);
  }
  {
    // Without the blocker the clearing and the first added name would run the handler on a
    // half-filled list.
    const QSignalBlocker quiet(cboProcedure_);
    cboProcedure_->clear();
    for (const ScriptProcedure &p : engine_.Procedures())
      cboProcedure_->addItem(p.Name);
  }
  if (cboProcedure_->count() > 0) {
    // The first name added has already become current while signals were blocked, so setting index
    // 0 again would signal nothing. Going through -1 makes it a real change. The handler runs for
    // both steps, the first time with an empty procedure name.
    cboProcedure_->setCurrentIndex(-1);
    cboProcedure_->setCurrentIndex(0); // runs the click handler
  }
  return defined;
}

// Leaves the file boxes and the language alone. The emptied procedure list also makes the next
// ShowFields load the file again, even when its name and folder match the boxes.
void frmCmd::ClearScript() {
  {
    const QSignalBlocker quiet(cboProcedure_);
    cboProcedure_->clear();
  }
  for (int i = 0; i < kMaxArguments; ++i) {
    txtParam_[i]->clear();
    cboParamType_[i]->setCurrentIndex(0);
  }
  engine_.Reset();
}

// The order matters: the pending command is shown first so that the boxes hold its values, the
// language is set before the file is parsed, and the old procedures are cleared before the new
// ones are listed. The rows are switched last, from the procedure now current.
void frmCmd::LoadScript() {
  ShowPendingPage();
  ApplyLanguage(cboLanguage_->currentText());
  ClearScript();
  LoadScriptFile(ShownFileName(), ScriptUse::List);
  EnableArgumentControls();
}

// Works on copies of the two boxes and writes both back at the end. After a cancelled dialog the
// name is unchanged, while the folder comes back with forward slashes and a closing one: "C:\lab"
// becomes "C:/lab/". The procedure list, the argument rows and the engine are cleared in either
// case.
void frmCmd::BrowseScriptFile() {
  ShowPendingPage();
  QString name = txtFilename_->text();
  QString folder = txtFilePath_->text();
  folder.replace(u'\\', u'/');
  if (!folder.isEmpty() && !folder.endsWith(u'/'))
    folder += u'/';
  FileDialogRequest request;
  request.mode = FileDialogRequest::Open;
  request.title = QStringLiteral("Browse for scripting file");
  request.folder = folder;
  request.fileName = folder + name;
  request.filters = {QStringLiteral("All files (*)")};
  request.kind = QStringLiteral("Script");
  const QString chosen = ChooseFile(request);
  if (!chosen.isEmpty()) {
    QString path = chosen;
    path.replace(u'\\', u'/');
    // The slash stays with the folder: "C:/lab/run.vbs" has its last slash at 6, which gives the
    // name "run.vbs" and the folder "C:/lab/". Without a slash the index is -1, so the whole path
    // is the name and the folder is empty.
    const qsizetype slash = path.lastIndexOf(u'/');
    name = path.mid(slash + 1);
    folder = path.left(slash + 1);
  }
  txtFilename_->setText(name);
  txtFilePath_->setText(folder);
  ClearScript();
}

// A procedure the engine does not know, such as a stored name whose file is missing, leaves the
// rows as they were. Otherwise a row is on when its index is below the argument count: with 2
// arguments rows 0 and 1 are on, with their labels 4 to 7, and the rest are off.
void frmCmd::EnableArgumentControls() {
  const auto procedure = engine_.FindProcedure(cboProcedure_->currentText());
  if (!procedure)
    return;
  for (int i = 0; i < kMaxArguments; ++i) {
    const bool on = procedure->NumArgs > i;
    for (int index : {2 * (i + 1) + 2, 2 * (i + 1) + 3})
      if (auto *l = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), index)))
        l->setEnabled(on);
    EnableControl(txtParam_[i], on);
    EnableControl(cboParamType_[i], on);
  }
}

// Completes a record with the fields it lacks and leaves the values of fields it already has.
// Captions and the tree text are set in either case.
void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // A new command names the file the page shows, or would show once the
  // command kept for it is loaded.
  const bool kept = pendingPage_.Holds();
  QList<std::pair<QString, QVariant>> fields = {
      {kFilename, kept ? read_.Name : txtFilename_->text()},
      {kFilePath, kept ? read_.Folder : txtFilePath_->text()},
      {kLanguage, kLanguages.first()},
      {kProcedure, QString()},
  };
  for (int i = 1; i <= kMaxArguments; ++i) {
    fields.append({ParamKey(i), QString()});
    fields.append({ParamTypeKey(i), kText});
  }
  // The order of this list is tied to captionLabel below, which is matched by position. The return
  // value is entry 14 and has no label of its own, hence the -1 there. RunOnceLocked comes last,
  // beyond the end of captionLabel, and gets no caption.
  fields.append({kReturnValue, QString()});
  fields.append({kRunOnce, optRunOnce_->isChecked()});
  fields.append({kRunDuring, optRunDuring_->isChecked()});
  fields.append({kReturnType, kText});
  fields.append({runstate::key::RunOnceLocked, false});
  for (const auto &[key, value] : fields)
    if (!record->Item(key))
      record->Add(value, key);
  // Captions from the labels, in field order.
  const int captionLabel[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, -1, 14, 15, 16};
  for (int i = 0; i < int(std::size(captionLabel)); ++i)
    if (const auto field = record->Item(fields[i].first))
      field->Caption = captionLabel[i] < 0 ? QStringLiteral("Return value") : FieldLabel(captionLabel[i]);
  record->Text = Title();
}

// These are fixed values, unlike those of AddCmdFields, which takes the file names and the run
// mode from the page. The two lists must name the same fields.
void frmCmd::StoredDefaults(Fields &record) {
  // A command from an older file that lacks a field gets a new command's
  // value for it, never what the page shows for another command.
  record.Add(QString(), kFilename);
  record.Add(QString(), kFilePath);
  record.Add(kLanguages.first(), kLanguage);
  record.Add(QString(), kProcedure);
  for (int i = 1; i <= kMaxArguments; ++i) {
    record.Add(QString(), ParamKey(i));
    record.Add(kText, ParamTypeKey(i));
  }
  record.Add(QString(), kReturnValue);
  record.Add(false, kRunOnce);
  record.Add(true, kRunDuring);
  record.Add(kText, kReturnType);
  record.Add(false, runstate::key::RunOnceLocked);
}

// Passes the record to the pending page, with ShowRead as the way to update a record whose display
// is put off. ShowFields is what the pending page calls to fill the controls.
void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  pendingPage_.GetFields(oCmdFields, sKey, [this](Fields &record) { ShowRead(record); });
}

// Does for the record what ShowFields does, with `read_` in place of the controls. Each call
// leaves `read_` as the page would be after showing this record, so the next record is compared
// with this one and not with the stale boxes.
void frmCmd::ShowRead(Fields &record) {
  // With nothing pending the controls are current, so they are the starting point. Once a command
  // is held, `read_` is already ahead of them and must not be overwritten.
  if (!pendingPage_.Holds()) {
    read_.Name = txtFilename_->text();
    read_.Folder = txtFilePath_->text();
    read_.Procedures.clear();
    for (int i = 0; i < cboProcedure_->count(); ++i)
      read_.Procedures.append(cboProcedure_->itemText(i));
  }
  const QString storedName = Text(record, kFilename);
  const QString storedFolder = Text(record, kFilePath);
  // As the page: another file (folder or name) than the one shown is loaded.
  const bool reload = read_.Procedures.isEmpty() || storedName != read_.Name || storedFolder != read_.Folder ||
                      engine_.Procedures().isEmpty();
  // The boxes cut a longer text to their maximum length, so the copy is cut too. The reload test
  // above has to come first, as it needs the names of the previous record.
  read_.Name = storedName.left(txtFilename_->maxLength());
  read_.Folder = storedFolder.left(txtFilePath_->maxLength());
  if (reload) {
    ApplyLanguage(Text(record, kLanguage));
    if (const auto code = ReadScriptFile(ScriptFileName(read_.Folder, read_.Name)))
      engine_.Declare(*code);
    // The engine's whole list is taken, also when the file could not be read, just as
    // LoadScriptFile fills the combo box.
    read_.Procedures.clear();
    for (const ScriptProcedure &p : engine_.Procedures())
      read_.Procedures.append(p.Name);
  }
  // The stored procedure as the list shows it: the first for none, one the
  // list lacks added to it.
  const QString stored = Text(record, kProcedure);
  // With the list "Main", "Init", an empty stored name shows "Main" and "init" shows "Init" in the
  // script's own spelling. A stored "Other" is appended and shown as it is. With no procedures and
  // no stored name the result is empty.
  QString shown = stored.isEmpty() ? read_.Procedures.value(0) : QString();
  for (qsizetype i = 0; i < read_.Procedures.size() && shown.isEmpty() && !stored.isEmpty(); ++i)
    if (read_.Procedures.at(i).compare(stored, Qt::CaseInsensitive) == 0)
      shown = read_.Procedures.at(i);
  if (shown.isEmpty() && !stored.isEmpty()) {
    read_.Procedures.append(stored);
    shown = stored;
  }
  record.Text = TreeText(Title(), read_.Name, shown);
}

// Makes the record current and fills the controls from it. The file is loaded only when needed, so
// moving between commands that use the same script does not parse it each time.
void frmCmd::ShowFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  const bool wasChanged = record->Changed;
  const QString storedName = Text(*record, kFilename);
  const QString storedFolder = Text(*record, kFilePath);
  // Another file (folder or name) than the one shown is loaded again.
  const bool reload = cboProcedure_->count() == 0 || storedName != txtFilename_->text() ||
                      storedFolder != txtFilePath_->text() || engine_.Procedures().isEmpty();
  txtFilename_->setText(storedName);
  txtFilePath_->setText(storedFolder);
  SelectListIndex(cboLanguage_, Text(*record, kLanguage));
  if (reload) {
    ApplyLanguage(Text(*record, kLanguage));
    LoadScriptFile(ShownFileName(), ScriptUse::List);
  }
  // A stored procedure the list lacks (its file is missing here) is shown
  // as an extra entry, so storing the page keeps it.
  SelectStoredName(cboProcedure_, Text(*record, kProcedure));
  // Called directly because selecting a name that is already current sends no signal, and the rows
  // would then keep an earlier state.
  EnableArgumentControls();
  for (int i = 0; i < kMaxArguments; ++i) {
    txtParam_[i]->setText(ValueText(record->Value(ParamKey(i + 1))));
    SelectListIndex(cboParamType_[i], Text(*record, ParamTypeKey(i + 1)));
  }
  optRunOnce_->setChecked(runstate::FieldIsTrue(record, kRunOnce));
  optRunDuring_->setChecked(runstate::FieldIsTrue(record, kRunDuring));
  SelectListIndex(cboReturn_, Text(*record, kReturnType));
  record->Text = BuildCommandText();
  // Filling the controls ran MarkModified through their signals. Putting the flag back keeps a
  // command that was only looked at from counting as edited.
  record->Changed = wasChanged;
}

// Writes the controls into the record. The pending command has to be shown first, or the values of
// the command shown before it would be stored here.
void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  record->SetValue(kFilename, txtFilename_->text());
  record->SetValue(kFilePath, txtFilePath_->text());
  record->SetValue(kLanguage, cboLanguage_->currentText());
  record->SetValue(kProcedure, cboProcedure_->currentText());
  for (int i = 0; i < kMaxArguments; ++i) {
    // The argument is stored as a value of its chosen type, not as the typed text, so a text that
    // does not convert is not kept as it was typed.
    record->SetValue(ParamKey(i + 1), ConvertValue(txtParam_[i]->text(), cboParamType_[i]->currentText()));
    record->SetValue(ParamTypeKey(i + 1), cboParamType_[i]->currentText());
  }
  record->SetValue(kRunOnce, optRunOnce_->isChecked());
  record->SetValue(kRunDuring, optRunDuring_->isChecked());
  // Storing the page discards the result of an earlier run: the field becomes whatever an empty
  // text converts to in the chosen return type.
  record->SetValue(kReturnValue, ConvertValue(QString(), cboReturn_->currentText()));
  record->SetValue(kReturnType, cboReturn_->currentText());
  record->Text = BuildCommandText();
}

// Keeps the part of the key before its first dot and adds the child list's next number: "12.3"
// with next key 40 gives "12.40".
QString frmCmd::RunListEntryKey(CmdFields &oChildCmdFields, const QString &sKey) {
  return sKey.section(u'.', 0, 0) + u'.' + QString::number(oChildCmdFields.NextKey());
}

// Notes the key, the list and the driver of the new entry for the Execute that follows. Without an
// entry the key is cleared, so an earlier note does not linger. The driver is a plain pointer that
// is not owned, and Execute drops it on first use.
std::shared_ptr<Fields> frmCmd::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                          const QString &sKey, bool &bResetHidden) {
  auto entry = CmdFormBase::AddToList(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
  buildKey_ = entry ? entry->Key : QString();
  buildList_ = DocumentRef(oChildCmdFields);
  buildCmds_ = oIcmds;
  return entry;
}

// Runs the entry's script and stores the result in its return value field. An empty text means
// there is nothing to report to the run. The checks come in a fixed order: the kind of pass,
// whether this is the list build, whether scripts may run at all, and last the run-once lock.
QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  // The query passes get nothing, and no post-query pass is asked for.
  const runstate::Pass pass = runstate::EndPassWithoutQueries(oCmdFields);
  if (pass == runstate::Pass::Query || pass == runstate::Pass::PostQuery)
    return {};
  // The Execute right after AddToList made the entry is the build's.
  const bool building = sKey == buildKey_ && buildList_.Is(oCmdFields);
  ICmds *buildLog = building ? buildCmds_ : nullptr;
  if (building) {
    buildKey_.clear();
    buildList_.reset();
    buildCmds_ = nullptr;
  }
  const auto entry = oCmdFields.Item(sKey);
  if (!entry)
    return {};
  // A list built to check the sequence runs no script: only the list a run
  // starts from does, as part of that run.
  if (building && !runlistbuild::ForRun(buildLog))
    return {};
  // After a failure the operator chose to go on: the result stays as it
  // was. Validation's walk runs no script.
  if (!building && (runstate::Ignored(oCmdFields) || runstate::Walking(oCmdFields)))
    return {};
  // The lock is set before the script starts, so a script that fails is not tried again either. It
  // comes after the checks above, so building a list merely to check the sequence does not use up
  // the single run.
  if (runstate::FieldIsTrue(entry, kRunOnce)) {
    if (runstate::FieldIsTrue(entry, runstate::key::RunOnceLocked))
      return {};
    entry->SetValue(runstate::key::RunOnceLocked, true);
  }

  const QString fileName = ScriptFileName(Text(*entry, kFilePath), Text(*entry, kFilename));
  const QString procedureName = Text(*entry, kProcedure);
  ApplyLanguage(Text(*entry, kLanguage));
  QString failure;
  // The language has been set from the entry just before, because the engine is shared and may
  // still be in that of another command. Loading for a run also executes the module-level
  // statements, before the procedure is called.
  const QList<ScriptProcedure> defined = LoadScriptFile(fileName, ScriptUse::Run, &failure);
  if (failure.isEmpty()) {
    // Only a procedure of the entry's own file runs, never one of the same
    // name that another file left in the engine.
    const auto own = std::find_if(defined.begin(), defined.end(), [&](const ScriptProcedure &p) {
      return p.Name.compare(procedureName, Qt::CaseInsensitive) == 0;
    });
    if (own == defined.end()) {
      failure = QStringLiteral("the file has no such procedure");
    } else if (own->NumArgs > kMaxArguments) {
      failure = QStringLiteral("the procedure takes %1 arguments, at most %2 can be passed")
                    .arg(own->NumArgs)
                    .arg(kMaxArguments);
    } else {
      // Exactly as many arguments are passed as the procedure takes. Values in rows beyond that
      // stay in the entry and are ignored. Each is converted again from its text by the row's
      // type, with rows counted from 1.
      QList<ScriptValue> args;
      for (int i = 1; i <= own->NumArgs; ++i)
        args.append(ToScriptValue(ConvertValue(Text(*entry, ParamKey(i)), Text(*entry, ParamTypeKey(i)))));
      ScriptValue result;
      if (engine_.Run(own->Name, args, result))
        entry->SetValue(kReturnValue, FromScriptValue(result));
      else
        failure = ErrorReason(engine_);
    }
  }
  // Turns the result into the chosen return type by way of its text. This also happens after a
  // failure, where it acts on the value the field held before, since only a successful call
  // replaces it.
  entry->SetValue(kReturnValue, ConvertValue(ValueText(entry->Value(kReturnValue)), Text(*entry, kReturnType)));
  if (failure.isEmpty())
    return {};
  const QString text = FailureText(fileName, procedureName, failure);
  // During the build the failure goes to the driver's log and the caller gets an empty text. In a
  // run the query-fail state is raised first and the text is returned.
  if (building) {
    if (buildLog)
      buildLog->LogText(text);
    return {};
  }
  runstate::RaiseQueryFail(oCmdFields);
  return text;
}

// The verdict depends only on the file, the language and the procedure name, so argument values
// are not checked. Nothing is corrected, and a passing check clears the fail text of an earlier
// one.
bool frmCmd::ValidateFields(Fields &oFields, bool) {
  const std::optional<QString> failure = verdicts_.Verdict(Text(oFields, kFilePath), Text(oFields, kFilename),
                                                           Text(oFields, kLanguage), Text(oFields, kProcedure));
  oFields.FailText = failure ? *failure + QStringLiteral("\r\n") : QString();
  oFields.Valid = !failure;
  return oFields.Valid;
}

} // namespace scriptfileexecute
