/*
 * Builds the pump page and carries its two values, the pump caption and the speed step, between
 * the controls, the command record and the instrument file. LoadDefaultValues fills the controls
 * from the file, and AddCmdFields copies whatever they hold at that moment into a new record.
 * GetFields lays a record over the defaults and SetFields writes the controls back. Running and
 * validating go to the free functions of the namespace, with run_ carrying the fill from one call
 * to the next.
 */
#include "frmcmd.h"

#include "cmdfields.h"
#include "conversions.h"
#include "currentrecords.h"
#include "fields.h"
#include "formlanguage.h"
#include "inihelper.h"
#include "listhelpers.h"
#include "pumprecords.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>

namespace pumpcontrol {

namespace {
const QString kSettings = QStringLiteral("Settings_PumpControl");

const LanguageStrings &PumpStrings() {
  static const LanguageStrings table = CmdLanguageStrings(
      CmdPlugin::PumpControl, {{1215, "Pump"}, {1216, "Pump speed"}, {1219, "Slow"}, {1220, "Fast"}});
  return table;
}

QString FieldName(int index) { return ControlArrayName(QStringLiteral("lblField"), index); }
} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::PumpControl, PumpStrings()) {
  setHelpContextID(9012);
  QWidget *frame = Frame();
  auto *grid = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Pump Control"));
  grid->addWidget(picture, 0, 0);
  grid->addWidget(title, 0, 1, 1, 3);

  auto label = [frame](int index, const char *text) { return AddFieldLabel(frame, index, QString::fromLatin1(text)); };
  cboPump_ = new QComboBox(frame);
  cboPump_->setObjectName(QStringLiteral("cboPump"));
  cboPump_->setMinimumWidth(200);
  grid->addWidget(label(15, "Pump"), 1, 1);
  grid->addWidget(cboPump_, 1, 2, 1, 3);

  grid->addWidget(label(19, "Slow"), 2, 2);
  auto *fast = label(20, "Fast");
  fast->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(fast, 2, 4);
  hsbSpeed_ = new QSlider(Qt::Horizontal, frame);
  hsbSpeed_->setObjectName(QStringLiteral("hsbSpeed"));
  // Set before valueChanged is connected, so the slider's move from 0 to 1 marks nothing modified.
  // LoadDefaultValues may replace both bounds with configured ones.
  hsbSpeed_->setRange(1, 5);
  hsbSpeed_->setTickPosition(QSlider::TicksBelow);
  hsbSpeed_->setMinimumWidth(200);
  grid->addWidget(label(16, "Pump speed"), 3, 1);
  grid->addWidget(hsbSpeed_, 3, 2, 1, 3);
  speedText_ = label(3, "50 %");
  speedText_->setAlignment(Qt::AlignCenter);
  grid->addWidget(speedText_, 4, 3);
  grid->setRowStretch(5, 1);
  grid->setColumnStretch(5, 1);

  QObject::connect(hsbSpeed_, &QSlider::valueChanged, frame, [this] {
    ShowSpeedText();
    MarkModified();
  });
  // Choosing another pump is an edit like any other.
  QObject::connect(cboPump_, &QComboBox::currentIndexChanged, frame, [this] { MarkModified(); });
}

void frmCmd::ShowSpeedText() { speedText_->setText(GetSpeedPercentText(qint16(hsbSpeed_->value()))); }

// The order matters: the pump list is filled before an entry is selected, and both bounds are set
// before the speed, because a slider clamps its value to the current range. With SpeedMax 10 and a
// stored speed of 8, setting the speed first would leave 5.
void frmCmd::LoadDefaultValues() {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  FillListFromIni(cboPump_, QStringLiteral("PumpControl"), 1, QStringLiteral("NCFILL"));
  cboPump_->setCurrentIndex(FindListIndex(ini.ReadValue(kSettings, QStringLiteral("Pump"), file, QString()), cboPump_));
  // A text that gives no number leaves the bound the slider already has.
  if (const auto min = conv::ToInt32(
          ini.ReadValue(QStringLiteral("PumpControl"), QStringLiteral("SpeedMin"), file, QStringLiteral("1"))))
    hsbSpeed_->setMinimum(*min);
  if (const auto max = conv::ToInt32(
          ini.ReadValue(QStringLiteral("PumpControl"), QStringLiteral("SpeedMax"), file, QStringLiteral("5"))))
    hsbSpeed_->setMaximum(*max);
  // Without a stored speed the fallback is the minimum just set, not a fixed 1.
  if (const auto speed = conv::ToInt16(
          ini.ReadValue(kSettings, QStringLiteral("PumpSpeed"), file, QString::number(hsbSpeed_->minimum()))))
    hsbSpeed_->setValue(*speed);
  // The slider emits valueChanged only when its value really changes, so the label is refreshed
  // here for a default equal to the present value.
  ShowSpeedText();
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  if (auto pump = record->Add(cboPump_->currentText(), QStringLiteral("cboPump")))
    pump->Caption = QStringLiteral("Pump");
  if (auto speed = record->Add(QVariant::fromValue(qint16(hsbSpeed_->value())), QStringLiteral("hsbSpeed")))
    speed->Caption = QStringLiteral("Speed");
  record->Text = SummaryText(*record, Title());
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  // A record that is not on the page leaves the controls alone; only its tree text and its changed
  // flag are set.
  if (ShowsOnPage(oCmdFields)) {
    // Defaults go in first, so a record lacking one of the two fields shows the default and not
    // the value of the command shown before.
    LoadDefaultValues();
    const QList<QWidget *> controls = Controls();
    for (const char *key : {"cboPump", "hsbSpeed"})
      if (const auto field = record->Item(QString::fromLatin1(key)))
        SetControlValue(controls, *field, field->Value);
  }
  record->Text = SummaryText(*record, Title());
  // Cleared last, because filling the controls runs MarkModified through their signals.
  record->Changed = false;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  record->SetValue(QStringLiteral("cboPump"), cboPump_->currentText());
  record->SetValue(QStringLiteral("hsbSpeed"), QVariant::fromValue(qint16(hsbSpeed_->value())));
  // Follows the SetValue calls because SummaryText reads the pump from the record, not from the
  // list box.
  record->Text = SummaryText(*record, Title());
}

void frmCmd::SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  ini.WriteValue(kSettings, QStringLiteral("Pump"), file, VariantText(record->Value(QStringLiteral("cboPump"))));
  // The speed is written only when it is a number that fits 16 bits; otherwise the default stored
  // earlier stays. The pump caption is written in either case.
  if (const auto number = VariantNumber(record->Value(QStringLiteral("hsbSpeed"))))
    if (const auto speed = conv::ToInt16(*number))
      ini.WriteValue(kSettings, QStringLiteral("PumpSpeed"), file, QString::number(*speed));
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  // The qualified name is needed: a plain Execute would find this member function first.
  return pumpcontrol::Execute(oCmdFields, sKey, run_);
}

bool frmCmd::ValidateFields(Fields &oFields, bool) { return ValidatePumpControl(oFields); }

} // namespace pumpcontrol
