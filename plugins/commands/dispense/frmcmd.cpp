#include "frmcmd.h"

#include "cmdfields.h"
#include "conversions.h"
#include "currentrecords.h"
#include "fields.h"
#include "formlanguage.h"
#include "imagecombo.h"
#include "inihelper.h"
#include "liquidkit.h"
#include "listhelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>

#include <cmath>
#include <map>

namespace dispense {

namespace {

QString LabelName(int index) { return ControlArrayName(QStringLiteral("lblField"), index); }

// The number at the start of a text box's text: an optional sign, digits and
// a "." decimal part; 0 when there is none ("12ab" 12, "1,5" 1).
double TextBoxNumber(const QString &text) {
  static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
  const auto match = leading.match(text);
  return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

// One row of the page: widgets in order, each a control or a label.
struct Piece {
  enum Type { Label, Check, Option, Edit, List, Image } type;
  const char *name; // control name, or the label's caption
  int label = -1;   // label index
};

} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::Dispense, CmdLanguageStrings(CmdPlugin::Dispense)) {
  setHelpContextID(9002);
  QWidget *frame = Frame();
  auto *grid = new QGridLayout(frame);
  auto *picture = new QLabel(frame);
  picture->setObjectName(QStringLiteral("imgCmdLarge"));
  auto *title = new QLabel(QStringLiteral("Dispense"), frame);
  title->setObjectName(QStringLiteral("lblTitle"));
  QFont big(QStringLiteral("Arial"));
  big.setPointSizeF(14.25);
  title->setFont(big);
  grid->addWidget(title, 0, 0, 1, 2);
  grid->addWidget(picture, 0, 2, Qt::AlignRight);

  auto *heightGroup = new QButtonGroup(frame);
  auto *offsetGroup = new QButtonGroup(frame);
  auto *modeGroup = new QButtonGroup(frame);
  using P = Piece;
  const std::vector<std::pair<int, std::vector<Piece>>> rows = {
      {18, {{P::Option, "optPredefinedHeight"}, {P::Label, "Predefined", 12}, {P::Image, "cboDispenseHeight"}}},
      {-1,
       {{P::Option, "optSpecificHeight"},
        {P::Label, "Specific", 8},
        {P::List, "cboZAxisOffset"},
        {P::Label, "by", 13},
        {P::Edit, "txtZAxisOffset"},
        {P::Label, "mm", 17}}},
      {25,
       {{P::Check, "chkPositionOffset"},
        {P::Option, "optPredefinedOffset"},
        {P::Label, "Predefined", 19},
        {P::Image, "cboPredefinedOffset"}}},
      {-1,
       {{P::Option, "optSpecificOffset"},
        {P::Label, "Specific", 20},
        {P::List, "cboXAxisOffset"},
        {P::Label, "by", 24},
        {P::Edit, "txtXAxisOffset"},
        {P::Label, "mm", 23}}},
      {-1, {{P::List, "cboYAxisOffset"}, {P::Label, "by", 22}, {P::Edit, "txtYAxisOffset"}, {P::Label, "mm", 21}}},
      {3, {{P::Option, "optDispenseAll"}, {P::Label, "All", 10}}},
      {-1,
       {{P::Option, "optBlowOut"}, {P::Label, "All with blowout", 4}, {P::Edit, "txtBlowOut"}, {P::Label, "uL", 5}}},
      {-1, {{P::Option, "optVolume"}, {P::Label, "Specific volume", 11}, {P::Edit, "txtVolume"}, {P::Label, "uL", 2}}},
      {0, {{P::Check, "chkDwellTime"}, {P::Edit, "txtDwellTime"}, {P::Label, "seconds", 14}}},
      {6, {{P::Check, "chkTipTouch"}, {P::Image, "cboTipTouch"}}},
  };
  const std::map<int, const char *> rowCaptions = {
      {18, "Dispense height"}, {25, "Tip Offset"}, {3, "Dispense volume"}, {0, "Dwell time"}, {6, "Tip touch"}};
  int line = 1;
  for (const auto &[captionLabel, pieces] : rows) {
    if (captionLabel >= 0) {
      auto *caption = new QLabel(QString::fromLatin1(rowCaptions.at(captionLabel)), frame);
      caption->setObjectName(LabelName(captionLabel));
      grid->addWidget(caption, line, 0);
    }
    auto *box = new QHBoxLayout;
    if (QString::fromLatin1(pieces.front().name) == u"cboYAxisOffset") {
      // The Y offset lines up under the X offset of the row above.
      const int gap = frame->style()->layoutSpacing(QSizePolicy::DefaultType, QSizePolicy::DefaultType, Qt::Horizontal);
      box->addSpacing(Option("optSpecificOffset")->sizeHint().width() + Label(20)->sizeHint().width() + gap);
    }
    for (const Piece &piece : pieces) {
      const QString name = QString::fromLatin1(piece.name);
      QWidget *widget = nullptr;
      switch (piece.type) {
      case P::Label:
        widget = new QLabel(name, frame);
        widget->setObjectName(LabelName(piece.label));
        break;
      case P::Check: widget = new QCheckBox(frame); break;
      case P::Option: {
        auto *option = new QRadioButton(frame);
        QButtonGroup *group = name.endsWith(u"Height")   ? heightGroup
                              : name.endsWith(u"Offset") ? offsetGroup
                                                         : modeGroup;
        group->addButton(option);
        widget = option;
        break;
      }
      case P::Edit: {
        auto *edit = new QLineEdit(frame);
        edit->setMaximumWidth(70);
        widget = edit;
        break;
      }
      case P::List: {
        auto *combo = new QComboBox(frame);
        combo->setMinimumWidth(90);
        widget = combo;
        break;
      }
      case P::Image: {
        auto *combo = new ImageCombo(frame);
        combo->setMinimumWidth(170);
        widget = combo;
        break;
      }
      }
      if (piece.type != P::Label)
        widget->setObjectName(name);
      box->addWidget(widget);
    }
    box->addStretch();
    grid->addLayout(box, line, 1, 1, 2);
    ++line;
  }
  grid->setRowStretch(line, 1);
  grid->setColumnStretch(2, 1);

  Combo("cboZAxisOffset")->addItems({QStringLiteral("Above"), QStringLiteral("Below")});
  Combo("cboXAxisOffset")->addItems({QStringLiteral("Left"), QStringLiteral("Right")});
  Combo("cboYAxisOffset")->addItems({QStringLiteral("Backward"), QStringLiteral("Forward")});
  for (const char *name : {"cboZAxisOffset", "cboXAxisOffset", "cboYAxisOffset"})
    Combo(name)->setCurrentIndex(-1);

  // The page as designed, before any defaults are loaded: no mode chosen.
  Option("optPredefinedHeight")->setChecked(true);
  Option("optPredefinedOffset")->setChecked(true);
  modeGroup->setExclusive(true);
  Edit("txtBlowOut")->setText(QStringLiteral("1"));
  Edit("txtVolume")->setText(QStringLiteral("1"));
  Edit("txtDwellTime")->setText(QStringLiteral("1"));

  // Event handling: every handler ends by marking the shown command changed.
  const auto onToggle = [&](const char *name, auto handler) {
    QObject::connect(Check(name) ? static_cast<QAbstractButton *>(Check(name))
                                 : static_cast<QAbstractButton *>(Option(name)),
                     &QAbstractButton::toggled, frame, [this, handler] {
                       handler();
                       MarkModified();
                     });
  };
  for (const char *name : {"optPredefinedHeight", "optSpecificHeight"})
    onToggle(name, [this] { EnableHeightControls(); });
  for (const char *name : {"chkPositionOffset", "optPredefinedOffset", "optSpecificOffset"})
    onToggle(name, [this] { EnablePositionOffsetControls(); });
  for (const char *name : {"optDispenseAll", "optBlowOut", "optVolume"})
    onToggle(name, [this] {
      EnableBlowOutControls();
      EnableVolumeControls();
    });
  onToggle("chkDwellTime", [this] { EnableDwellTimeControls(); });
  onToggle("chkTipTouch", [this] { EnableTipTouchControls(); });
  for (const char *name : {"cboDispenseHeight", "cboPredefinedOffset", "cboTipTouch", "cboZAxisOffset",
                           "cboXAxisOffset", "cboYAxisOffset"})
    QObject::connect(Combo(name), &QComboBox::currentIndexChanged, frame, [this] { MarkModified(); });
  for (const char *name :
       {"txtZAxisOffset", "txtXAxisOffset", "txtYAxisOffset", "txtBlowOut", "txtVolume", "txtDwellTime"})
    QObject::connect(Edit(name), &QLineEdit::textChanged, frame, [this] { MarkModified(); });
}

QCheckBox *frmCmd::Check(const char *name) const { return Control<QCheckBox>(QString::fromLatin1(name)); }
QRadioButton *frmCmd::Option(const char *name) const { return Control<QRadioButton>(QString::fromLatin1(name)); }
QLineEdit *frmCmd::Edit(const char *name) const { return Control<QLineEdit>(QString::fromLatin1(name)); }
QComboBox *frmCmd::Combo(const char *name) const { return Control<QComboBox>(QString::fromLatin1(name)); }
ImageCombo *frmCmd::Image(const char *name) const { return Control<ImageCombo>(QString::fromLatin1(name)); }
QWidget *frmCmd::Label(int index) const { return Control<QWidget>(LabelName(index)); }

PageLists frmCmd::Lists() const {
  return {Image("cboDispenseHeight"), Image("cboPredefinedOffset"), Image("cboTipTouch")};
}

FormLoadResult frmCmd::Prepare() {
  liquidkit::FillHeightList(Image("cboDispenseHeight"));
  liquidkit::FillOffsetPositionList(Image("cboPredefinedOffset"));
  // The tip-touch list is filled with the defaults; Execute needs it before.
  FillTipTouchList(Image("cboTipTouch"), true);
  return FormLoadResult::Ok();
}

// Enabling rules ----------------------------------------------------------------

void frmCmd::EnableHeightControls() {
  EnableControl(Image("cboDispenseHeight"), Option("optPredefinedHeight")->isChecked());
  const bool specific = Option("optSpecificHeight")->isChecked();
  for (QWidget *control : {static_cast<QWidget *>(Combo("cboZAxisOffset")),
                           static_cast<QWidget *>(Edit("txtZAxisOffset")), Label(13), Label(17)})
    EnableControl(control, specific);
  if (specific)
    Image("cboDispenseHeight")->setCurrentIndex(0);
}

void frmCmd::EnablePositionOffsetControls() {
  const bool p = Check("chkPositionOffset")->isChecked();
  Option("optPredefinedOffset")->setEnabled(p);
  EnableControl(Label(19), p);
  EnableControl(Image("cboPredefinedOffset"), p && Option("optPredefinedOffset")->isChecked());
  Option("optSpecificOffset")->setEnabled(p);
  EnableControl(Label(20), p);
  const bool specific = p && Option("optSpecificOffset")->isChecked();
  for (QWidget *control :
       {static_cast<QWidget *>(Combo("cboXAxisOffset")), static_cast<QWidget *>(Edit("txtXAxisOffset")),
        static_cast<QWidget *>(Combo("cboYAxisOffset")), static_cast<QWidget *>(Edit("txtYAxisOffset")), Label(22),
        Label(24), Label(21), Label(23)})
    EnableControl(control, specific);
}

void frmCmd::EnableBlowOutControls() {
  const bool on = Option("optBlowOut")->isChecked();
  EnableControl(Edit("txtBlowOut"), on);
  EnableControl(Label(5), on);
}

void frmCmd::EnableVolumeControls() {
  const bool on = Option("optVolume")->isChecked();
  EnableControl(Edit("txtVolume"), on);
  EnableControl(Label(2), on);
}

void frmCmd::EnableDwellTimeControls() {
  const bool on = Check("chkDwellTime")->isChecked();
  EnableControl(Label(14), on);
  EnableControl(Edit("txtDwellTime"), on);
}

void frmCmd::EnableTipTouchControls() { EnableControl(Image("cboTipTouch"), Check("chkTipTouch")->isChecked()); }

// Values ----------------------------------------------------------------------

void frmCmd::Show(const QString &key, const QVariant &value) {
  Field field;
  field.Key = key;
  SetControlValue(Controls(), field, value);
}

void frmCmd::ShowDirection(const QString &key, const QString &text) {
  QComboBox *combo = Control<QComboBox>(key);
  if (!combo || combo->count() == 0)
    return;
  const auto index = FindComboIndex(combo, text);
  Show(key, combo->itemText(index ? *index : 0));
}

QVariant frmCmd::ControlValue(const FieldRow &row, bool signKept) const {
  switch (row.Type) {
  case Kind::Check: return Control<QCheckBox>(row.Key)->checkState() != Qt::Unchecked;
  case Kind::Text: {
    const double number = TextBoxNumber(Control<QLineEdit>(row.Key)->text());
    return signKept ? number : std::fabs(number);
  }
  case Kind::Option: return Control<QRadioButton>(row.Key)->isChecked();
  case Kind::Image: {
    const int index = Control<ImageCombo>(row.Key)->currentIndex();
    return index < 0 ? QVariant() : QVariant::fromValue(qint32(index + 1));
  }
  case Kind::Direction: return Control<QComboBox>(row.Key)->currentText();
  case Kind::Register: return QVariant::fromValue(qint16(0));
  }
  return {};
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
  const QList<QWidget *> controls = Controls();
  for (const FieldRow &row : LoadOrder()) {
    const auto field = record->Item(row.Key);
    if (!field)
      continue;
    if (row.Type == Kind::Direction) {
      ShowDirection(row.Key, field->Value.toString());
    } else {
      Field shown = *field;
      SetControlValue(controls, shown, field->Value);
    }
  }
  record->Text = SummaryText(*record, Title());
  record->Changed = false;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  for (const FieldRow &row : LoadOrder()) {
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
    if (const FieldRow *fieldRow = FindRow(row.Field); field && fieldRow)
      ini.WriteValue(SettingsSection(), row.IniKey, file, DefaultText(*fieldRow, field->Value));
  }
}

void frmCmd::LoadDefaultValues() {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  const auto apply = [&](const DefaultRow &row) {
    const QString text = ini.ReadValue(SettingsSection(), row.IniKey, file, row.HardDefault);
    const FieldRow *fieldRow = FindRow(row.Field);
    switch (fieldRow ? fieldRow->Type : Kind::Text) {
    case Kind::Check: {
      // PositionOffset must be a number as a whole; the others take the
      // leading number. Either is taken to the nearest whole, halves to even.
      const auto number = row.Field == u"chkPositionOffset" ? conv::LocaleNumber(text)
                                                            : std::optional<double>(conv::LeadingNumber(text));
      if (const auto state = number ? conv::ToInt32(*number) : std::nullopt; state && (*state == 0 || *state == 1))
        Show(row.Field, *state);
      break;
    }
    case Kind::Option:
      if (conv::ToBoolean(text))
        Show(row.Field, text);
      break;
    case Kind::Image: Show(row.Field, conv::LeadingNumber(text)); break;
    case Kind::Direction: ShowDirection(row.Field, text); break;
    case Kind::Text: Show(row.Field, text); break;
    case Kind::Register: break;
    }
  };
  const auto &table = DefaultTable();
  size_t i = 0;
  for (; i < table.size() && table[i].IniKey != u"TipTouch"; ++i)
    apply(table[i]);
  FillTipTouchList(Image("cboTipTouch"), true);
  for (; i < table.size(); ++i)
    apply(table[i]);
  EnableBlowOutControls();
  EnableVolumeControls();
  EnablePositionOffsetControls();
  EnableHeightControls();
  EnableTipTouchControls();
  EnableDwellTimeControls();
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  return dispense::Execute(oCmdFields, sKey, Lists());
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) {
  return dispense::Validate(oFields, bAutoCorrect, Lists());
}

} // namespace dispense
