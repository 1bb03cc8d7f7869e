#include "frmcmd.h"

#include "cmdfields.h"
#include "conversions.h"
#include "currentrecords.h"
#include "dropdowncombo.h"
#include "fields.h"
#include "formlanguage.h"
#include "imagecombo.h"
#include "inihelper.h"
#include "liquidkit.h"
#include "listhelpers.h"
#include "recordreaders.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>

#include <QSignalBlocker>
#include <QStyle>

#include <cmath>
#include <map>

namespace aspirate {

namespace {

QString LabelName(int index) { return ControlArrayName(QStringLiteral("lblField"), index); }

// One row of the page: widgets in order, each a control or a label.
struct Piece {
  enum Type { Label, Check, Option, Edit, List, Image, Stretch } type;
  const char *name; // control name, or the label's caption
  int label = -1;   // label index
};

} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::Aspirate, CmdLanguageStrings(CmdPlugin::Aspirate)) {
  setHelpContextID(9001);
  QWidget *frame = Frame();
  auto *grid = new QGridLayout(frame);
  auto *picture = new QLabel(frame);
  picture->setObjectName(QStringLiteral("imgCmdLarge"));
  auto *title = new QLabel(QStringLiteral("Aspirate"), frame);
  title->setObjectName(QStringLiteral("lblTitle"));
  QFont big(QStringLiteral("Arial"));
  big.setPointSizeF(14.25);
  title->setFont(big);
  grid->addWidget(title, 0, 0, 1, 2);
  grid->addWidget(picture, 0, 2, Qt::AlignRight);

  auto *heightGroup = new QButtonGroup(frame);
  auto *offsetGroup = new QButtonGroup(frame);
  using P = Piece;
  const std::vector<std::pair<int, std::vector<Piece>>> rows = {
      {3, {{P::List, "cboLiquidType"}}},
      {16, {{P::Check, "chkPreAirGap"}, {P::Edit, "txtPreAirGap"}, {P::Label, "uL", 15}}},
      {18, {{P::Option, "optPredefinedHeight"}, {P::Label, "Predefined", 12}, {P::Image, "cboAspirateHeight"}}},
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
      {5,
       {{P::Check, "chkOverstroke"},
        {P::Edit, "txtOverstroke"},
        {P::Label, "uL", 11},
        {P::Label, "Return volume", 10},
        {P::Edit, "txtOverstrokeReturn"},
        {P::Label, "uL", 4}}},
      {0, {{P::Edit, "txtVolume"}, {P::Label, "uL", 1}}},
      {7, {{P::Check, "chkDwellTime"}, {P::Edit, "txtDwellTime"}, {P::Label, "seconds", 14}}},
      {9, {{P::Check, "chkTipTouch"}, {P::Image, "cboTipTouch"}}},
      {6, {{P::Check, "chkPostAirGap"}, {P::Edit, "txtPostAirGap"}, {P::Label, "uL", 2}}},
  };
  const std::map<int, const char *> rowCaptions = {{3, "Liquid Type"},
                                                   {16, "Pre-Air Gap"},
                                                   {18, "Aspirate Height"},
                                                   {25, "Tip Offset"},
                                                   {5, "Aspirate with overstroke"},
                                                   {0, "Aspirate Volume"},
                                                   {7, "Dwell time"},
                                                   {9, "Tip touch"},
                                                   {6, "Post Air Gap"}};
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
        (name.endsWith(u"Height") ? heightGroup : offsetGroup)->addButton(option);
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
        auto *combo = name == u"cboLiquidType" ? new DropDownCombo(frame) : new QComboBox(frame);
        combo->setMinimumWidth(name == u"cboLiquidType" ? 200 : 90);
        widget = combo;
        break;
      }
      case P::Image: {
        auto *combo = new ImageCombo(frame);
        combo->setMinimumWidth(170);
        widget = combo;
        break;
      }
      case P::Stretch: break;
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

  // The page as designed, before any defaults are loaded.
  Option("optPredefinedHeight")->setChecked(true);
  Option("optPredefinedOffset")->setChecked(true);
  Edit("txtPreAirGap")->setText(QStringLiteral("5"));
  Edit("txtOverstroke")->setText(QStringLiteral("5"));
  Edit("txtOverstrokeReturn")->setText(QStringLiteral("2"));
  Edit("txtDwellTime")->setText(QStringLiteral("1"));
  Edit("txtPostAirGap")->setText(QStringLiteral("5"));

  // Event handling: every handler ends by marking the shown command changed.
  const auto onToggle = [&](const char *name, auto handler) {
    QObject::connect(Check(name) ? static_cast<QAbstractButton *>(Check(name))
                                 : static_cast<QAbstractButton *>(Option(name)),
                     &QAbstractButton::toggled, frame, [this, handler] {
                       handler();
                       MarkModified();
                     });
  };
  const auto airGapClick = [this](const char *name) {
    return [this, name] {
      if (Check(name)->isChecked()) {
        Check("chkOverstroke")->setChecked(false);
        EnableOverstrokeControls();
      }
      EnablePostAirGapControls();
      EnablePreAirGapControls();
    };
  };
  onToggle("chkPreAirGap", airGapClick("chkPreAirGap"));
  onToggle("chkPostAirGap", airGapClick("chkPostAirGap"));
  onToggle("chkOverstroke", [this] {
    if (Check("chkOverstroke")->isChecked()) {
      Check("chkPostAirGap")->setChecked(false);
      EnablePostAirGapControls();
      EnablePreAirGapControls();
    }
    EnableOverstrokeControls();
  });
  onToggle("chkDwellTime", [this] { EnableDwellTimeControls(); });
  onToggle("chkTipTouch", [this] { EnableTipTouchControls(); });
  for (const char *name : {"chkPositionOffset", "optPredefinedOffset", "optSpecificOffset"})
    onToggle(name, [this] { EnablePositionOffsetControls(); });
  for (const char *name : {"optPredefinedHeight", "optSpecificHeight"})
    onToggle(name, [this] { EnableHeightControls(); });
  for (const char *name : {"cboLiquidType", "cboAspirateHeight", "cboPredefinedOffset", "cboTipTouch", "cboZAxisOffset",
                           "cboXAxisOffset", "cboYAxisOffset"})
    QObject::connect(Combo(name), &QComboBox::currentIndexChanged, frame, [this] { MarkModified(); });
  for (const char *name : {"txtPreAirGap", "txtZAxisOffset", "txtXAxisOffset", "txtYAxisOffset", "txtOverstroke",
                           "txtOverstrokeReturn", "txtVolume", "txtDwellTime", "txtPostAirGap"})
    QObject::connect(Edit(name), &QLineEdit::textChanged, frame, [this] { MarkModified(); });
  QObject::connect(static_cast<DropDownCombo *>(Combo("cboLiquidType")), &DropDownCombo::dropDown, frame,
                   [this] { RefillLiquids(); });
}

QCheckBox *frmCmd::Check(const char *name) const { return Control<QCheckBox>(QString::fromLatin1(name)); }
QRadioButton *frmCmd::Option(const char *name) const { return Control<QRadioButton>(QString::fromLatin1(name)); }
QLineEdit *frmCmd::Edit(const char *name) const { return Control<QLineEdit>(QString::fromLatin1(name)); }
QComboBox *frmCmd::Combo(const char *name) const { return Control<QComboBox>(QString::fromLatin1(name)); }
ImageCombo *frmCmd::Image(const char *name) const { return Control<ImageCombo>(QString::fromLatin1(name)); }
QWidget *frmCmd::Label(int index) const { return Control<QWidget>(LabelName(index)); }

PageLists frmCmd::Lists() const {
  return {Image("cboAspirateHeight"), Image("cboPredefinedOffset"), Image("cboTipTouch")};
}

FormLoadResult frmCmd::Prepare() {
  liquidkit::FillHeightList(Image("cboAspirateHeight"));
  liquidkit::FillOffsetPositionList(Image("cboPredefinedOffset"));
  // The tip-touch list is filled with the defaults; Execute needs it before.
  FillTipTouchList(Image("cboTipTouch"), true);
  return FormLoadResult::Ok();
}

// Enabling rules ----------------------------------------------------------------

void frmCmd::EnablePostAirGapControls() {
  const bool on = Check("chkPostAirGap")->isChecked();
  EnableControl(Edit("txtPostAirGap"), on);
  EnableControl(Label(2), on);
}

void frmCmd::EnablePreAirGapControls() {
  const bool on = Check("chkPreAirGap")->isChecked();
  EnableControl(Edit("txtPreAirGap"), on);
  EnableControl(Label(15), on);
}

void frmCmd::EnableTipTouchControls() { EnableControl(Image("cboTipTouch"), Check("chkTipTouch")->isChecked()); }

void frmCmd::EnableOverstrokeControls() {
  const bool on = Check("chkOverstroke")->isChecked();
  for (QWidget *control : {static_cast<QWidget *>(Edit("txtOverstroke")),
                           static_cast<QWidget *>(Edit("txtOverstrokeReturn")), Label(11), Label(10), Label(4)})
    EnableControl(control, on);
}

void frmCmd::EnableDwellTimeControls() {
  const bool on = Check("chkDwellTime")->isChecked();
  EnableControl(Label(14), on);
  EnableControl(Edit("txtDwellTime"), on);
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

void frmCmd::EnableHeightControls() {
  EnableControl(Image("cboAspirateHeight"), Option("optPredefinedHeight")->isChecked());
  const bool specific = Option("optSpecificHeight")->isChecked();
  for (QWidget *control : {static_cast<QWidget *>(Combo("cboZAxisOffset")),
                           static_cast<QWidget *>(Edit("txtZAxisOffset")), Label(13), Label(17)})
    EnableControl(control, specific);
  if (specific)
    Image("cboAspirateHeight")->setCurrentIndex(0);
}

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

void frmCmd::RefillLiquids() {
  QComboBox *list = Combo("cboLiquidType");
  const QString shown = list->currentText();
  {
    const QSignalBlocker quiet(list);
    FillListFromIni(list, QStringLiteral("Volumetric"));
  }
  const auto index = FindComboIndex(list, shown);
  Show(QStringLiteral("cboLiquidType"), list->itemText(index ? *index : 0));
}

QVariant frmCmd::ControlValue(const FieldRow &row, bool signKept) const {
  switch (row.Type) {
  case Kind::Liquid: return Combo("cboLiquidType")->currentText();
  case Kind::Check: return Control<QCheckBox>(row.Key)->checkState() != Qt::Unchecked;
  case Kind::Text: {
    const double number = liquidkit::TextBoxNumber(Control<QLineEdit>(row.Key)->text());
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
    QVariant value = row.Type == Kind::Liquid ? QVariant(QString()) : ControlValue(row, true);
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
  for (const FieldRow &row : EditedFields()) {
    const auto field = record->Item(row.Key);
    if (!field)
      continue;
    if (row.Type == Kind::Direction) {
      ShowDirection(row.Key, field->Value.toString());
    } else if (row.Type == Kind::Liquid) {
      // The entry of that name whatever its case, the first for "".
      Show(row.Key, field->Value.toString());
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
  for (const FieldRow &row : EditedFields()) {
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
        ini.WriteValue(SettingsSection(), row.IniKey, file, DefaultText(fieldRow, field->Value));
  }
}

void frmCmd::LoadDefaultValues() {
  {
    QComboBox *list = Combo("cboLiquidType");
    const QSignalBlocker quiet(list);
    FillListFromIni(list, QStringLiteral("Volumetric"));
  }
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  const auto apply = [&](const DefaultRow &row) {
    const QString text = ini.ReadValue(SettingsSection(), row.IniKey, file, row.HardDefault);
    Kind kind = Kind::Text;
    for (const FieldRow &fieldRow : FieldTable())
      if (fieldRow.Key == row.Field)
        kind = fieldRow.Type;
    switch (kind) {
    case Kind::Liquid: Show(row.Field, text); break;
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
  EnableOverstrokeControls();
  EnableDwellTimeControls();
  EnablePositionOffsetControls();
  EnableHeightControls();
  EnableTipTouchControls();
  EnablePostAirGapControls();
  EnablePreAirGapControls();
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  return aspirate::Execute(oCmdFields, sKey, Lists());
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) {
  return aspirate::Validate(oFields, bAutoCorrect, Lists());
}

} // namespace aspirate
