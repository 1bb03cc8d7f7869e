/*
 * Builds the page on which a Shell command is edited, moves its values between widgets and command
 * record, and hands validation and the run to functions of the shell namespace. A record reaches
 * the widgets through ShowFields, which GetFields may put off through pendingPage_; code that then
 * reads or changes the page calls ShowPendingPage first. PageSettings takes the widgets' state
 * back out, for SetFields and AddCmdFields. Validation and the run work from the stored record,
 * not from the widgets. AddToList comes before Execute in a run, since it keeps the driver that
 * Execute logs to.
 */
#include "frmcmd.h"

#include "appdata.h"
#include "checkfollow.h"
#include "cmdfields.h"
#include "dialogs.h"
#include "fields.h"
#include "formlanguage.h"
#include "frmmessage.h"
#include "hostinterfaces.h"
#include "icmds.h"
#include "listhelpers.h"
#include "runstate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace shell {

namespace {
// The table is built on the first call and lives until the program ends, so the reference handed
// to the base class stays valid.
const LanguageStrings &ShellStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::Shell, {{1200, "Filename"},
                                                                             {1201, "Parameters"},
                                                                             {1202, "Wait until complete"},
                                                                             {1203, "Size"},
                                                                             {1204, "Message to display"},
                                                                             {1400, "Program files"},
                                                                             {1401, "All files"},
                                                                             {1402, "Select application file"},
                                                                             {1403, "Unable to find file"},
                                                                             {1701, "Select"}});
  return table;
}

bool IsTrue(const Fields &record, const QString &key) { return runstate::FieldIsTrue(&record, key); }
QString Text(const Fields &record, const QString &key) { return VariantText(record.Value(key)); }
} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::Shell, ShellStrings()) {
  setHelpContextID(8008);
  QWidget *frame = Frame();
  auto *page = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Execute External Application"));
  page->addWidget(picture, 0, 0);
  page->addWidget(title, 0, 1);
  auto label = [](QWidget *parent, int index, const char *text) {
    return AddFieldLabel(parent, index, QString::fromLatin1(text));
  };
  // Gives the widget its object name and returns it with its own type, so that creating, naming
  // and storing it fit in one statement.
  auto named = [](auto *widget, const QString &name) {
    widget->setObjectName(name);
    return widget;
  };

  auto *application = named(new QGroupBox(QStringLiteral("Application"), frame), QStringLiteral("fraApplication"));
  auto *app = new QGridLayout(application);
  txtFilename_ = named(new QLineEdit(application), kFilename);
  cmdSelect_ =
      named(new QPushButton(QStringLiteral("Select"), application), ControlArrayName(QStringLiteral("cmdButton"), 1));
  txtParameters_ = named(new QLineEdit(application), kParameters);
  // The box has no text of its own; its caption is the separate label 2 placed beside it.
  chkWait_ = named(new QCheckBox(application), kWait);
  app->addWidget(label(application, 0, "Filename"), 0, 0);
  app->addWidget(txtFilename_, 0, 1);
  app->addWidget(cmdSelect_, 0, 2);
  app->addWidget(label(application, 1, "Parameters"), 1, 0);
  app->addWidget(txtParameters_, 1, 1, 1, 2);
  auto *wait = new QHBoxLayout;
  wait->addWidget(chkWait_);
  wait->addWidget(label(application, 2, "Wait until complete"), 1);
  app->addLayout(wait, 2, 1, 1, 2);
  app->setColumnStretch(1, 1);
  page->addWidget(application, 1, 0, 1, 2);

  auto *window = named(new QGroupBox(QStringLiteral("Window"), frame), QStringLiteral("fraWindow"));
  auto *win = new QGridLayout(window);
  optViewVisible_ = named(new QRadioButton(QStringLiteral("Visible"), window), kViewVisible);
  optViewHidden_ = named(new QRadioButton(QStringLiteral("Hidden"), window), kViewHidden);
  optWindowNormal_ = named(new QRadioButton(QStringLiteral("Normal"), window), kWindowNormal);
  optWindowMinimized_ = named(new QRadioButton(QStringLiteral("Minimized"), window), kWindowMinimized);
  optWindowMaximized_ = named(new QRadioButton(QStringLiteral("Maximized"), window), kWindowMaximized);
  txtMessage_ = named(new QPlainTextEdit(window), kMessage);
  // Without this the Tab key would type a tab into the message instead of moving on to the next
  // control.
  txtMessage_->setTabChangesFocus(true);
  win->addWidget(optViewVisible_, 0, 0);
  win->addWidget(label(window, 3, "Size"), 0, 1);
  win->addWidget(optWindowNormal_, 0, 2);
  win->addWidget(optWindowMinimized_, 1, 2);
  win->addWidget(optWindowMaximized_, 2, 2);
  win->addWidget(optViewHidden_, 3, 0);
  QLabel *messageCaption = label(window, 4, "Message to display");
  messageCaption->setBuddy(txtMessage_); // the caption above it names it for a screen reader
  win->addWidget(messageCaption, 3, 1, 1, 2);
  win->addWidget(txtMessage_, 4, 1, 1, 2);
  win->setColumnStretch(2, 1);
  page->addWidget(window, 2, 0, 1, 2);
  page->setRowStretch(3, 1);
  page->setColumnStretch(1, 1);
  // All five radio buttons have the same parent, and Qt would by itself let only one of the five
  // be on. The two groups separate the choices, so that Hidden and Minimized, for example, can be
  // chosen together.
  auto *view = new QButtonGroup(window);
  view->addButton(optViewVisible_);
  view->addButton(optViewHidden_);
  auto *size = new QButtonGroup(window);
  for (QRadioButton *button : {optWindowNormal_, optWindowMinimized_, optWindowMaximized_})
    size->addButton(button);
  // The size hint, but at least 480 by 360: a hint of 400 by 500 gives 480 by 500.
  frame->resize(frame->sizeHint().expandedTo(QSize(480, 360)));

  const auto changed = [this] { MarkModified(); };
  for (QLineEdit *box : {txtFilename_, txtParameters_})
    QObject::connect(box, &QLineEdit::textChanged, frame, changed);
  QObject::connect(txtMessage_, &QPlainTextEdit::textChanged, frame, changed);
  FollowCheck(chkWait_, frame, changed);
  for (QRadioButton *button : {optViewVisible_, optViewHidden_})
    QObject::connect(button, &QRadioButton::toggled, frame, [this](bool on) {
      if (!on)
        return; // the other button of the pair reports the choice
      // Either button of the pair can bring control here, so the state is read from Visible and
      // not taken from the signal's argument.
      EnableWindowControls(optViewVisible_->isChecked());
      MarkModified();
    });
  // A change of size toggles two buttons, one off and one on; reacting only to the one switched on
  // marks the record once for each choice.
  for (QRadioButton *button : {optWindowNormal_, optWindowMinimized_, optWindowMaximized_})
    QObject::connect(button, &QRadioButton::toggled, frame, [this](bool on) {
      if (on)
        MarkModified();
    });
  QObject::connect(cmdSelect_, &QPushButton::clicked, frame, [this] { SelectProgram(); });
  // Comes last because it touches nearly every input widget and finds two of the labels by their
  // object names.
  ResetForm();
}

// Defined here, where frmmessage.h is included: the header only declares frmMessage, and the
// unique_ptr needs the complete type to delete it.
frmCmd::~frmCmd() = default;

// Label 3, the size caption, has no place in Captions and is left out.
Captions frmCmd::PageCaptions() const {
  Captions captions;
  captions.Title = Title();
  captions.Filename = FieldLabel(0);
  captions.Parameters = FieldLabel(1);
  captions.Wait = FieldLabel(2);
  captions.Message = FieldLabel(4);
  return captions;
}

void frmCmd::ResetForm() {
  txtFilename_->clear();
  txtParameters_->clear();
  txtMessage_->clear();
  chkWait_->setChecked(true);
  optViewVisible_->setChecked(true);
  optWindowNormal_->setChecked(true);
  // Needed besides the toggled handler: when Visible is already chosen, setChecked changes
  // nothing, emits no signal and the handler does not run.
  EnableWindowControls(true);
}

// Size choice and message are opposites: Visible enables the three size buttons and disables the
// message, Hidden does the reverse. Only the enabling changes; a disabled control keeps its value,
// and PageSettings still reads it.
void frmCmd::EnableWindowControls(bool visible) {
  // The labels are not kept as members, so they are looked up by name, and one that is not found
  // is skipped.
  if (auto *size = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), 3)))
    size->setEnabled(visible);
  for (QRadioButton *button : {optWindowNormal_, optWindowMinimized_, optWindowMaximized_})
    button->setEnabled(visible);
  if (auto *message = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), 4)))
    message->setEnabled(!visible);
  EnableControl(txtMessage_, !visible);
}

void frmCmd::SelectProgram() {
  // A command still waiting to be shown is loaded first; loaded later, it would replace the file
  // name chosen here.
  ShowPendingPage();
  FileDialogRequest request;
  request.mode = FileDialogRequest::Open;
  request.title = LoadLanguageString(402);
  request.folder = AppDataFile(QStringLiteral("data"));
  // Both entries have the pattern "*", so either one lists files whatever their extension.
  request.filters =
      QStringList{LoadLanguageString(400) + QStringLiteral(" (*)"), LoadLanguageString(401) + QStringLiteral(" (*)")};
  request.overwritePrompt = false;
  request.kind = QStringLiteral("Program");
  // A chosen name goes in through setText, whose textChanged signal marks the record modified just
  // as typing would.
  const QString chosen = ChooseFile(request);
  // Cancelled: the name stays.
  if (!chosen.isEmpty())
    txtFilename_->setText(chosen);
}

// Reads the widgets as they stand and does not load a pending command; the callers do that
// beforehand.
Settings frmCmd::PageSettings() const {
  Settings values;
  values.Filename = txtFilename_->text();
  values.Parameters = txtParameters_->text();
  values.Wait = chkWait_->isChecked();
  values.ViewVisible = optViewVisible_->isChecked();
  values.WindowNormal = optWindowNormal_->isChecked();
  values.WindowMinimized = optWindowMinimized_->isChecked();
  values.WindowMaximized = optWindowMaximized_->isChecked();
  values.ViewHidden = optViewHidden_->isChecked();
  // toPlainText separates lines with a bare line feed, so the text is converted to the line breaks
  // used in the record.
  values.Message = StoredLineBreaks(txtMessage_->toPlainText());
  return values;
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  ShowPendingPage();
  if (const auto record = oCmdFields.Item(sKey))
    AddRecordFields(*record, PageSettings(), PageCaptions());
}

// Takes a default Settings instead of the page's state, so values of whatever command is on show
// cannot get into the defaults.
void frmCmd::StoredDefaults(Fields &record) { AddRecordFields(record, Settings(), PageCaptions()); }

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  // A command read from a file is named by its program as the box would show it.
  pendingPage_.GetFields(oCmdFields, sKey, [this](Fields &record) {
    // The box cuts a longer name at its maximum length, 32767 characters by Qt's default. Cutting
    // here as well gives the same node text that ShowFields later takes from the box.
    record.Text = NodeText(Title(), Text(record, kFilename).left(txtFilename_->maxLength()));
  });
}

// When there is no record for the key, the page is left as it was. Otherwise it is reset first, so
// a choice the record does not set falls back to the reset state.
void frmCmd::ShowFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  // Noted before the reset, whose handlers mark the record changed.
  const bool wasChanged = record->Changed;
  ResetForm();
  txtFilename_->setText(Text(*record, kFilename));
  txtParameters_->setText(Text(*record, kParameters));
  txtMessage_->setPlainText(Text(*record, kMessage));
  chkWait_->setChecked(IsTrue(*record, kWait));
  // Hidden wins when the record has both set; with neither set, Visible remains from the reset.
  if (IsTrue(*record, kViewHidden))
    optViewHidden_->setChecked(true);
  else if (IsTrue(*record, kViewVisible))
    optViewVisible_->setChecked(true);
  // Normal is tested last, so a record with both Normal and Minimized set shows Minimized. With
  // none of the three set, Normal remains from the reset.
  if (IsTrue(*record, kWindowMinimized))
    optWindowMinimized_->setChecked(true);
  else if (IsTrue(*record, kWindowMaximized))
    optWindowMaximized_->setChecked(true);
  else if (IsTrue(*record, kWindowNormal))
    optWindowNormal_->setChecked(true);
  EnableWindowControls(optViewVisible_->isChecked());
  // Named from the box and not from the record, so the tree shows the name as the box holds it.
  record->Text = NodeText(Title(), txtFilename_->text());
  // Filling the widgets ran the change handlers. Putting the flag back means that merely showing a
  // command does not mark it changed, while one that was already changed stays so.
  record->Changed = wasChanged;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  // Must come before the page is read: otherwise the widgets could still hold another command's
  // values, and these would be written into this record.
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  const Settings values = PageSettings();
  record->SetValue(kFilename, values.Filename);
  record->SetValue(kParameters, values.Parameters);
  record->SetValue(kWait, values.Wait);
  record->SetValue(kViewVisible, values.ViewVisible);
  record->SetValue(kWindowNormal, values.WindowNormal);
  record->SetValue(kWindowMinimized, values.WindowMinimized);
  record->SetValue(kWindowMaximized, values.WindowMaximized);
  record->SetValue(kViewHidden, values.ViewHidden);
  record->SetValue(kMessage, values.Message);
  record->Text = NodeText(Title(), values.Filename);
}

std::shared_ptr<Fields> frmCmd::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                          const QString &sKey, bool &bResetHidden) {
  // Kept for the log callback in Execute; the pointer is not owned, so the driver has to outlive
  // the run.
  runCmds_ = oIcmds;
  return CmdFormBase::AddToList(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  // The qualified name is needed because the member function hides the free function of the same
  // name. Both callbacks capture this page, which must exist for as long as they can be called.
  return shell::Execute(
      oCmdFields, sKey,
      [this](const QString &text, qint64 pid) {
        // The window is created at the first message and then reused, so a later command takes
        // over the same window with its own text and process.
        if (!message_)
          message_ = std::make_unique<frmMessage>();
        message_->ShowFor(text, Images().Resource(QStringLiteral("IMGCMDLARGE")), pid);
      },
      [this](const QString &text) {
        // Without an earlier AddToList there is no driver and the log line is skipped; the status
        // text is set either way.
        if (runCmds_)
          runCmds_->LogText(text);
        host::SetStatusText(Host(), text);
      });
}

// The parameters are checked only once the program has passed, so one reason is reported at a
// time. Valid and FailText are written on success too, which clears the failure text of an earlier
// check.
bool frmCmd::ValidateFields(Fields &oFields, bool) {
  QString failure = CheckProgram(Text(oFields, kFilename), LoadLanguageString(403));
  if (failure.isEmpty())
    failure = CheckParameters(Text(oFields, kParameters));
  oFields.Valid = failure.isEmpty();
  oFields.FailText = failure;
  return failure.isEmpty();
}

// The number comes from the run list and not from the command's own key: a next key of 7 gives
// "SHELL.7".
QString frmCmd::RunListEntryKey(CmdFields &oChildCmdFields, const QString &) {
  return Plugin().KeyText() + u'.' + QString::number(oChildCmdFields.NextKey());
}

} // namespace shell
