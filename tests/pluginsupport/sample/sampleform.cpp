/*
 * Builds a small command page in code and carries its two values, a time and a beep switch,
 * between the controls, the INI defaults and a command's record. The controls hold the working
 * values: defaults are loaded into them, new records are filled from them, and GetFields and
 * SetFields copy between them and an existing record. Controls are found by object name, so the
 * names given in the constructor must match those used in the other methods.
 */
#include "sampleform.h"

#include "appdata.h"
#include "cmdfields.h"
#include "fields.h"
#include "formlanguage.h"
#include "inihelper.h"
#include "rangerule.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>

namespace supportsample {

namespace {
// Built on the first call and kept until the program ends, so the reference handed to the base
// class stays valid.
const LanguageStrings &SampleStrings() {
  static const LanguageStrings table =
      CmdLanguageStrings(CmdPlugin::Delay, {{1200, "Time (seconds)"}, {1601, "Beep when done"}});
  return table;
}
} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::Delay, SampleStrings()) {
  QWidget *frame = Frame();
  auto *title = new QLabel(QStringLiteral("Designed title"), frame);
  title->setObjectName(QStringLiteral("lblTitle"));
  auto *label = new QLabel(QStringLiteral("Designed label"), frame);
  label->setObjectName(ControlArrayName(QStringLiteral("lblField"), 0));
  auto *time = new QLineEdit(frame);
  time->setObjectName(QStringLiteral("txtTime"));
  auto *beep = new QCheckBox(QStringLiteral("Designed beep"), frame);
  beep->setObjectName(ControlArrayName(QStringLiteral("chkBeep"), 1));
  auto *picture = new QLabel(frame);
  picture->setObjectName(QStringLiteral("imgCmdLarge"));
  auto *help = new QLabel(frame);
  help->setObjectName(QStringLiteral("lblHelpFile"));
  frame->resize(320, 120);
  // These signals also fire when code sets a control, not just when the user does; GetFields has
  // to allow for that. The control is the connection's context, so the connection ends with it.
  QObject::connect(time, &QLineEdit::textChanged, time, [this] { MarkModified(); });
  QObject::connect(beep, &QCheckBox::toggled, beep, [this] { MarkModified(); });
}

FormLoadResult frmCmd::Prepare() {
  LoadDefaultValues();
  return FormLoadResult::Ok();
}

// With no stored value the time is "1" and the beep is off. Any beep text other than "0" ticks the
// box.
void frmCmd::LoadDefaultValues() {
  const QString ini = AppDataFile(QStringLiteral("Pellion.ini"));
  IniHelper reader;
  Control<QLineEdit>(QStringLiteral("txtTime"))
      ->setText(reader.ReadValue(QStringLiteral("Settings_Delay"), QStringLiteral("Time"), ini, QStringLiteral("1")));
  Control<QCheckBox>(QStringLiteral("chkBeep_1"))
      ->setChecked(reader.ReadValue(QStringLiteral("Settings_Delay"), QStringLiteral("Beep"), ini,
                                    QStringLiteral("0")) != QLatin1String("0"));
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  // Filling the controls below runs the change handlers, which mark the record just made current.
  // Its flag is saved here and put back at the end, so that merely showing a command does not
  // count as an edit.
  const bool wasChanged = record->Changed;
  Control<QLineEdit>(QStringLiteral("txtTime"))->setText(record->Value(QStringLiteral("txtTime")).toString());
  Control<QCheckBox>(QStringLiteral("chkBeep_1"))->setChecked(record->Value(QStringLiteral("chkBeep_1")).toBool());
  record->Changed = wasChanged;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  record->SetValue(QStringLiteral("txtTime"), Control<QLineEdit>(QStringLiteral("txtTime"))->text());
  record->SetValue(QStringLiteral("chkBeep_1"), Control<QCheckBox>(QStringLiteral("chkBeep_1"))->isChecked());
}

QString frmCmd::DefaultHelpFile() const {
  // Shown so the tests can see which folder the module found for itself.
  const QString file = CmdFormBase::DefaultHelpFile();
  Control<QLabel>(QStringLiteral("lblHelpFile"))->setText(file);
  return file;
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // The label's text becomes the caption, with which CheckFieldRange begins its message.
  if (auto field = record->Add(Control<QLineEdit>(QStringLiteral("txtTime"))->text(), QStringLiteral("txtTime")))
    field->Caption = Control<QLabel>(QStringLiteral("lblField_0"))->text();
  record->Add(Control<QCheckBox>(QStringLiteral("chkBeep_1"))->isChecked(), QStringLiteral("chkBeep_1"));
}

// A corrected value still leaves a message, so the record is invalid in that pass. With correction
// on, a time of 4000 becomes 3600 and Valid is false; the next check finds 3600 within the bounds,
// and Valid is true. Clearing FailText first keeps messages from piling up.
bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) {
  oFields.FailText.clear();
  if (auto field = oFields.Item(QStringLiteral("txtTime")))
    oFields.FailText += CheckFieldRange(*field, 0, 3600, bAutoCorrect);
  oFields.Valid = oFields.FailText.isEmpty();
  return oFields.Valid;
}

} // namespace supportsample
