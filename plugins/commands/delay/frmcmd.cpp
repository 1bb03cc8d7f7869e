/*
 * Shows a delay on its page, carries its values between controls and record, and keeps the
 * defaults of new commands in the Settings_Pause section of the instrument file. GetFields fills
 * the page from the record on top of the defaults, SetFields takes the page back into the record,
 * and SaveDefaultValues writes the defaults from the record, not from the page. The record's text
 * is made from its own fields and the label captions, so the fields have to be written before it.
 * The run's pause text and the range check come from the functions of delay.h.
 */
#include "frmcmd.h"

#include "checkfollow.h"
#include "cmdfields.h"
#include "conversions.h"
#include "currentrecords.h"
#include "fields.h"
#include "formlanguage.h"
#include "inihelper.h"
#include "listhelpers.h"
#include "optionpair.h"
#include "runstate.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>

#include <cmath>

namespace delay {

namespace {
const QString kSection = QStringLiteral("Settings_Pause");

// Built at the first call and kept, so the reference stays good for the rest of the program.
const LanguageStrings &DelayStrings() {
  static const LanguageStrings table = CmdLanguageStrings(
      CmdPlugin::Delay,
      {{1200, "Duration"}, {1201, "seconds"}, {1202, "Wait for user"}, {1203, "Sound alarm when pause complete"}});
  return table;
}

QString FieldName(int index) { return ControlArrayName(QStringLiteral("lblField"), index); }
} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::Delay, DelayStrings()) {
  setHelpContextID(9006);
  QWidget *frame = Frame();
  auto *grid = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Delay"));
  grid->addWidget(picture, 0, 0);
  grid->addWidget(title, 0, 1, 1, 4);

  auto label = [frame](int index, const char *text) { return AddFieldLabel(frame, index, QString::fromLatin1(text)); };
  // Either option may be chosen, or neither (a stored command can say so),
  // so the two are kept apart by hand rather than by Qt's exclusive group.
  optDelay_ = new QRadioButton(frame);
  optDelay_->setObjectName(QStringLiteral("optDelay"));
  optDelay_->setChecked(true);
  txtSeconds_ = new QLineEdit(QStringLiteral("1"), frame);
  txtSeconds_->setObjectName(QStringLiteral("txtSeconds"));
  txtSeconds_->setMaximumWidth(80);
  txtSeconds_->setAccessibleName(QStringLiteral("Duration (seconds)")); // "Duration" is the option's
  udSeconds_ = new QScrollBar(Qt::Vertical, frame);
  udSeconds_->setObjectName(QStringLiteral("udSeconds"));
  udSeconds_->setRange(1, 3600);
  udSeconds_->setValue(1);
  // Puts the high end of the range at the top of the bar.
  udSeconds_->setInvertedAppearance(true);
  udSeconds_->setInvertedControls(true);
  udSeconds_->setFixedSize(16, txtSeconds_->sizeHint().height());
  chkAlarm_ = new QCheckBox(frame);
  chkAlarm_->setObjectName(QStringLiteral("chkAlarm"));
  optPressKey_ = new QRadioButton(frame);
  optPressKey_->setObjectName(QStringLiteral("optPressKey"));
  txtUserMessage_ = new QPlainTextEdit(frame);
  txtUserMessage_->setObjectName(QStringLiteral("txtUserMessage"));
  // Named as its field is: the page has no caption for it.
  txtUserMessage_->setAccessibleName(QStringLiteral("User message"));
  // Tab goes on to the next control, as in every other box of the page.
  txtUserMessage_->setTabChangesFocus(true);

  grid->addWidget(optDelay_, 1, 0);
  grid->addWidget(label(0, "Duration"), 1, 1);
  grid->addWidget(txtSeconds_, 1, 2);
  grid->addWidget(udSeconds_, 1, 3);
  grid->addWidget(label(1, "seconds"), 1, 4);
  grid->addWidget(chkAlarm_, 2, 0);
  grid->addWidget(label(3, "Sound alarm when pause complete"), 2, 1, 1, 4);
  grid->addWidget(optPressKey_, 3, 0);
  grid->addWidget(label(2, "Wait for user"), 3, 1, 1, 4);
  grid->addWidget(txtUserMessage_, 4, 0, 1, 6);
  grid->setColumnStretch(5, 1);

  // The handlers are connected last, so the starting values set above do not mark the page as
  // modified. From here on a change made by code runs them just as one made by the user does.
  KeepOptionsApart(optDelay_, optPressKey_, frame, [this] {
    EnableDelayControls();
    MarkModified();
  });
  FollowCheck(chkAlarm_, frame, [this] { MarkModified(); });
  QObject::connect(txtSeconds_, &QLineEdit::textChanged, frame, [this] { MarkModified(); });
  QObject::connect(txtUserMessage_, &QPlainTextEdit::textChanged, frame, [this] { MarkModified(); });
  // The link goes one way: moving the bar rewrites the text, but typing seconds does not move the
  // bar. The text box is what gets stored.
  QObject::connect(udSeconds_, &QScrollBar::valueChanged, frame,
                   [this](int value) { txtSeconds_->setText(QString::number(value)); });
}

// Read from the labels at each call, so the texts follow a change of language. It needs the four
// labels made in the constructor; index 2 is the wait and 3 the alarm, although the alarm stands
// higher on the page.
Captions frmCmd::PageCaptions() const {
  Captions captions;
  captions.Title = Title();
  captions.Duration = Control<QLabel>(FieldName(0))->text();
  captions.Seconds = Control<QLabel>(FieldName(1))->text();
  captions.WaitForUser = Control<QLabel>(FieldName(2))->text();
  captions.Alarm = Control<QLabel>(FieldName(3))->text();
  return captions;
}

// Seconds and alarm, with their labels 1 and 3, are usable only while the timed delay is chosen.
// The two options and the message stay usable either way, as a wait has a message too.
void frmCmd::EnableDelayControls() {
  const bool timed = optDelay_->isChecked();
  EnableControl(txtSeconds_, timed);
  udSeconds_->setEnabled(timed);
  Control<QLabel>(FieldName(1))->setEnabled(timed);
  chkAlarm_->setEnabled(timed);
  Control<QLabel>(FieldName(3))->setEnabled(chkAlarm_->isEnabled());
}

void frmCmd::LoadDefaultValues() {
  // Starts from the bar's present limits, so an end for which the rules give no whole number stays
  // as it is. Narrowing the range can move the bar's value, which rewrites the seconds text; the
  // stored seconds are therefore read after this.
  const Range range = PauseTimeRange({udSeconds_->minimum(), udSeconds_->maximum()});
  udSeconds_->setMinimum(range.Min);
  udSeconds_->setMaximum(range.Max);

  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  const QList<QWidget *> controls = Controls();
  // Wraps a default in a field that has only its key, so it reaches the control through
  // SetControlValue, the way GetFields shows a stored value.
  auto show = [&](const char *control, const QVariant &value) {
    Field field;
    field.Key = QString::fromLatin1(control);
    SetControlValue(controls, field, value);
  };
  if (const auto timed =
          conv::ToBoolean(ini.ReadValue(kSection, QStringLiteral("Delay"), file, QStringLiteral("True"))))
    show("optDelay", *timed);
  txtSeconds_->setText(
      ini.ReadValue(kSection, QStringLiteral("DelaySeconds"), file, QString::number(udSeconds_->minimum())));
  // The alarm is read as a number, unlike the two options, which are read as booleans;
  // SaveDefaultValues writes "1" or "0" for all three. Where no value comes out, the control stays
  // as it is.
  if (const auto alarm = conv::StepRound(
          conv::LeadingNumber(ini.ReadValue(kSection, QStringLiteral("Alarm"), file, QStringLiteral("0")))))
    show("chkAlarm", *alarm);
  if (const auto wait =
          conv::ToBoolean(ini.ReadValue(kSection, QStringLiteral("PressKey"), file, QStringLiteral("False"))))
    show("optPressKey", *wait);
  txtUserMessage_->setPlainText(ini.ReadValue(kSection, QStringLiteral("UserMessage"), file, QString()));
  // Called outright because an option that already had its default value sends no change, and the
  // enabled states would then not be renewed.
  EnableDelayControls();
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  const Captions captions = PageCaptions();
  auto add = [&](const QVariant &value, const char *key, const QString &caption) {
    if (auto field = record->Add(value, QString::fromLatin1(key)))
      field->Caption = caption;
  };
  add(optDelay_->isChecked(), "optDelay", captions.Duration);
  add(conv::LeadingNumber(txtSeconds_->text()), "txtSeconds", captions.Seconds);
  // Anything but unchecked counts as on. The value is stored as a boolean, which gives the "True"
  // or "False" in the pause text.
  add(chkAlarm_->checkState() != Qt::Unchecked, "chkAlarm", captions.Alarm);
  add(optPressKey_->isChecked(), "optPressKey", captions.WaitForUser);
  add(txtUserMessage_->toPlainText(), "txtUserMessage", QStringLiteral("User message"));
  record->Text = SummaryText(*record, captions);
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  // When the record is not the one to show, the controls stay untouched, and only its text and
  // changed flag are renewed.
  if (ShowsOnPage(oCmdFields)) {
    LoadDefaultValues();
    const QList<QWidget *> controls = Controls();
    // The defaults are on the page already, so a field the record lacks keeps its default there
    // instead of the value of the command shown before.
    for (const char *key : {"optDelay", "optPressKey", "txtSeconds", "chkAlarm", "txtUserMessage"}) {
      const auto field = record->Item(QString::fromLatin1(key));
      if (!field)
        continue;
      SetControlValue(controls, *field, field->Value);
    }
  }
  record->Text = SummaryText(*record, PageCaptions());
  // Cleared last, after the control handlers have run, since showing a command is no change to it.
  record->Changed = false;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  record->SetValue(QStringLiteral("optDelay"), optDelay_->isChecked());
  record->SetValue(QStringLiteral("optPressKey"), optPressKey_->isChecked());
  // The sign is dropped: "-5" is stored as 5. The text box itself is not rewritten.
  record->SetValue(QStringLiteral("txtSeconds"), std::fabs(conv::LeadingNumber(txtSeconds_->text())));
  record->SetValue(QStringLiteral("chkAlarm"), chkAlarm_->checkState() != Qt::Unchecked);
  record->SetValue(QStringLiteral("txtUserMessage"), txtUserMessage_->toPlainText());
  record->Text = SummaryText(*record, PageCaptions());
}

void frmCmd::SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  auto flag = [&](const char *key) {
    return runstate::FieldIsTrue(record, QString::fromLatin1(key)) ? QStringLiteral("1") : QStringLiteral("0");
  };
  ini.WriteValue(kSection, QStringLiteral("Delay"), file, flag("optDelay"));
  ini.WriteValue(kSection, QStringLiteral("DelaySeconds"), file,
                 VariantText(record->Value(QStringLiteral("txtSeconds"))));
  ini.WriteValue(kSection, QStringLiteral("Alarm"), file, flag("chkAlarm"));
  ini.WriteValue(kSection, QStringLiteral("PressKey"), file, flag("optPressKey"));
  ini.WriteValue(kSection, QStringLiteral("UserMessage"), file,
                 VariantText(record->Value(QStringLiteral("txtUserMessage"))));
}

// The test mode flag is not used; the page only supplies the captions, and the values come from
// the run list.
QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  return delay::Execute(oCmdFields, sKey, PageCaptions());
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) {
  // The limits are read afresh, never taken from whatever the page last
  // showed for another command or file.
  return ValidateDelay(oFields, bAutoCorrect, PauseTimeRange());
}

} // namespace delay
