#include "frmcmd.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "formlanguage.h"
#include "imagecombo.h"
#include "inihelper.h"
#include "liquidkit.h"
#include "listhelpers.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <cmath>

namespace mix {

namespace {

QString LabelName(int index) { return ControlArrayName(QStringLiteral("lblField"), index); }

const LanguageStrings &MixStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::Mix, {{1101, "Mix"},
                                                                           {1200, "Cycles"},
                                                                           {1201, "ul"},
                                                                           {1202, "Volume"},
                                                                           {1205, "Blow out"},
                                                                           {1206, "Volume"},
                                                                           {1207, "ul"},
                                                                           {1208, "Height"}});
  return table;
}

} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::Mix, MixStrings()) {
  setHelpContextID(9004);
  QWidget *frame = Frame();
  auto *grid = new QGridLayout(frame);
  auto *picture = new QLabel(frame);
  picture->setObjectName(QStringLiteral("imgCmdLarge"));
  auto *title = new QLabel(QStringLiteral("Mix"), frame);
  title->setObjectName(QStringLiteral("lblTitle"));
  QFont big(QStringLiteral("Arial"));
  big.setPointSizeF(14.25);
  title->setFont(big);
  grid->addWidget(title, 0, 0, 1, 2);
  grid->addWidget(picture, 0, 2, Qt::AlignRight);

  const auto label = [&](int index, const char *caption) {
    auto *l = new QLabel(QString::fromLatin1(caption), frame);
    l->setObjectName(LabelName(index));
    return l;
  };
  const auto edit = [&](const char *name, const char *text) {
    auto *e = new QLineEdit(QString::fromLatin1(text), frame);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(70);
    return e;
  };
  const auto check = [&](const char *name) {
    auto *c = new QCheckBox(frame);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  const auto image = [&](const char *name) {
    auto *c = new ImageCombo(frame);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumWidth(170);
    return c;
  };
  const auto row = [&](int line, QLabel *caption, std::initializer_list<QWidget *> widgets) {
    grid->addWidget(caption, line, 0);
    auto *box = new QHBoxLayout;
    for (QWidget *w : widgets)
      box->addWidget(w);
    box->addStretch();
    grid->addLayout(box, line, 1, 1, 2);
  };
  row(1, label(0, "Cycles"), {edit("txtMixCycles", "1")});
  row(2, label(2, "Volume"), {edit("txtMixVolume", "5"), label(1, "uL")});
  row(3, label(3, "Aspirate height"), {image("cboAspirateHeight")});
  row(4, label(12, "Dispense height"), {image("cboDispenseHeight")});
  row(5, label(5, "Blow out"), {check("chkBlowOut"), label(6, "Volume"), edit("txtBlowOut", "5"), label(7, "uL")});
  row(6, label(4, "Tip touch"), {check("chkTipTouch"), image("cboTipTouch")});
  grid->setRowStretch(7, 1);
  grid->setColumnStretch(2, 1);

  QObject::connect(Check("chkBlowOut"), &QCheckBox::toggled, frame, [this] {
    UpdateBlowOutControls();
    MarkModified();
  });
  QObject::connect(Check("chkTipTouch"), &QCheckBox::toggled, frame, [this] {
    UpdateTipTouchControls();
    MarkModified();
  });
  for (const char *name : {"txtMixCycles", "txtMixVolume", "txtBlowOut"})
    QObject::connect(Edit(name), &QLineEdit::textChanged, frame, [this] { MarkModified(); });
  for (const char *name : {"cboAspirateHeight", "cboDispenseHeight", "cboTipTouch"})
    QObject::connect(Image(name), &QComboBox::currentIndexChanged, frame, [this] { MarkModified(); });
}

QCheckBox *frmCmd::Check(const char *name) const { return Control<QCheckBox>(QString::fromLatin1(name)); }
QLineEdit *frmCmd::Edit(const char *name) const { return Control<QLineEdit>(QString::fromLatin1(name)); }
ImageCombo *frmCmd::Image(const char *name) const { return Control<ImageCombo>(QString::fromLatin1(name)); }
QWidget *frmCmd::Label(int index) const { return Control<QWidget>(LabelName(index)); }

PageLists frmCmd::Lists() const {
  return {Image("cboAspirateHeight"), Image("cboDispenseHeight"), Image("cboTipTouch")};
}

FormLoadResult frmCmd::Prepare() {
  // Execution and validation read the lists before any command is shown.
  liquidkit::FillHeightList(Image("cboAspirateHeight"));
  liquidkit::FillHeightList(Image("cboDispenseHeight"));
  FillTipTouchList(Image("cboTipTouch"), false);
  return FormLoadResult::Ok();
}

void frmCmd::UpdateBlowOutControls() {
  const bool on = Check("chkBlowOut")->isChecked();
  EnableControl(Edit("txtBlowOut"), on);
  EnableControl(Label(6), on);
  EnableControl(Label(7), on);
}

void frmCmd::UpdateTipTouchControls() { EnableControl(Image("cboTipTouch"), Check("chkTipTouch")->isChecked()); }

void frmCmd::Show(const QString &key, const QVariant &value) {
  Field field;
  field.Key = key;
  SetControlValue(Controls(), field, value);
}

QVariant frmCmd::ControlValue(const FieldRow &row, bool signKept) const {
  switch (row.Type) {
  case Kind::Check: return Control<QCheckBox>(row.Key)->checkState() != Qt::Unchecked;
  case Kind::Text: {
    const double number = liquidkit::TextBoxNumber(Control<QLineEdit>(row.Key)->text());
    return signKept ? number : std::fabs(number);
  }
  case Kind::Image: {
    const int index = Control<ImageCombo>(row.Key)->currentIndex();
    return index < 0 ? QVariant() : QVariant::fromValue(qint32(index + 1));
  }
  case Kind::Register: return QVariant::fromValue(qint16(0));
  }
  return {};
}

void frmCmd::LoadDefaultValues() {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  const auto read = [&](const char *iniKey) {
    for (const DefaultRow &row : DefaultTable())
      if (row.IniKey == QLatin1String(iniKey))
        return ini.ReadValue(SettingsSection(), row.IniKey, file, row.HardDefault);
    return QString();
  };
  const auto selectItem = [&](const char *field, const char *iniKey) {
    ImageCombo *combo = Image(field);
    const auto index = conv::ToInt32(conv::LeadingNumber(read(iniKey)));
    if (index && *index >= 1 && *index <= combo->count())
      combo->setCurrentIndex(*index - 1);
  };
  const auto checkState = [&](const char *field, const char *iniKey) {
    const auto state = conv::ToInt32(conv::LeadingNumber(read(iniKey)));
    if (state && *state >= 0 && *state <= 2)
      Show(QString::fromLatin1(field), *state != 0);
  };
  liquidkit::FillHeightList(Image("cboAspirateHeight"));
  selectItem("cboAspirateHeight", "AspirateHeight");
  liquidkit::FillHeightList(Image("cboDispenseHeight"));
  selectItem("cboDispenseHeight", "DispenseHeight");
  Edit("txtMixCycles")->setText(read("MixCycles"));
  Edit("txtMixVolume")->setText(read("MixVolume"));
  checkState("chkBlowOut", "BlowOut");
  Edit("txtBlowOut")->setText(read("BlowOutVolume"));
  FillTipTouchList(Image("cboTipTouch"), false);
  checkState("chkTipTouch", "TipTouch");
  selectItem("cboTipTouch", "TipTouchLocation");
  UpdateBlowOutControls();
  UpdateTipTouchControls();
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  for (const FieldRow &row : FieldTable()) {
    const QVariant value = ControlValue(row, true);
    if (!value.isValid())
      continue;
    if (auto field = record->Add(value, row.Key); field && !row.Caption.isEmpty())
      field->Caption = row.Caption;
  }
  record->Text = SummaryText(*record, Title());
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  LoadDefaultValues();
  for (const char *key : {"txtMixCycles", "txtMixVolume", "chkBlowOut", "txtBlowOut", "chkTipTouch", "cboTipTouch",
                          "cboAspirateHeight", "cboDispenseHeight"}) {
    const auto field = record->Item(QString::fromLatin1(key));
    if (!field)
      continue;
    if (QLatin1String(key).startsWith(QLatin1String("chk")))
      Show(field->Key, liquidkit::Number(field->Value) != 0);
    else
      Show(field->Key, field->Value);
  }
  record->Text = SummaryText(*record, Title());
  record->Changed = false;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // The cycle count becomes a whole, non-negative number on the page first.
  QLineEdit *cycles = Edit("txtMixCycles");
  cycles->setText(QString::number(std::fabs(std::floor(liquidkit::TextBoxNumber(cycles->text()) + 0.5)), 'f', 0));
  for (const FieldRow &row : FieldTable()) {
    if (row.Type == Kind::Register)
      continue;
    const QVariant value = ControlValue(row, false);
    if (value.isValid())
      record->SetValue(row.Key, value);
  }
  record->Text = SummaryText(*record, Title());
}

void frmCmd::SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  for (const DefaultRow &row : DefaultTable()) {
    const auto field = record->Item(row.Field);
    if (!field)
      continue;
    for (const FieldRow &fieldRow : FieldTable())
      if (fieldRow.Key == row.Field)
        ini.WriteValue(SettingsSection(), row.IniKey, file, DefaultText(fieldRow.Type, field->Value));
  }
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  return mix::Execute(oCmdFields, sKey, Lists());
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) {
  return mix::Validate(oFields, bAutoCorrect, Lists());
}

} // namespace mix
