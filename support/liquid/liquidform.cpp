/*
 * Builds the pages of the liquid commands from tables of rows and moves values between their
 * controls, the command records and the defaults in the instrument file. AddRows creates the
 * widgets and names them after their fields, and the lookups, the show and store methods and the
 * enabling methods all find them again by those names. Loading a record first shows the defaults
 * and then the record's own fields over them; storing reads the controls back and renews the
 * record's summary text. Registers are fields without a control, so the paths that show or store a
 * page leave them out.
 */
#include "liquidform.h"

#include "checkfollow.h"
#include "cmdfields.h"
#include "conversions.h"
#include "currentrecords.h"
#include "dropdowncombo.h"
#include "fields.h"
#include "formlanguage.h"
#include "imagecombo.h"
#include "inihelper.h"
#include "listhelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>

#include <cmath>

namespace liquidkit {

namespace {

QString LabelName(int index) { return ControlArrayName(QStringLiteral("lblField"), index); }

} // namespace

// The height and offset rows read "(o) Specific [Above] by [2] mm": their
// labels do not tell the lists and boxes apart, so each is named after its
// field.
std::vector<PageRow> HeightRows(const char *caption, const char *heightList) {
  using P = Piece;
  // The label numbers 13 and 17 are the ones EnableHeightRows looks up, so a change here has to be
  // made there too. A caption label of -1 gives a row without a caption.
  return {{18,
           caption,
           {{P::Option, "optPredefinedHeight", -1, "Predefined height"},
            {P::Label, "Predefined", 12},
            {P::Image, heightList, -1, caption}}},
          {-1,
           nullptr,
           {{P::Option, "optSpecificHeight", -1, "Specific height"},
            {P::Label, "Specific", 8},
            {P::List, "cboZAxisOffset", -1, "Z axis offset"},
            {P::Label, "by", 13},
            {P::Edit, "txtZAxisOffset", -1, "Z axis offset (mm)"},
            {P::Label, "mm", 17}}}};
}

std::vector<PageRow> TipOffsetRows() {
  using P = Piece;
  // EnablePositionOffsetRows finds labels 19 to 24 by number, and AddRows measures label 20 to
  // indent the Y row. The X row has to stay ahead of the Y row, whose indent is taken from widgets
  // that must already exist.
  return {{25,
           "Tip Offset",
           {{P::Check, "chkPositionOffset"},
            {P::Option, "optPredefinedOffset", -1, "Predefined offset"},
            {P::Label, "Predefined", 19},
            {P::Image, "cboPredefinedOffset", -1, "Predefined offset position"}}},
          {-1,
           nullptr,
           {{P::Option, "optSpecificOffset", -1, "Specific offset"},
            {P::Label, "Specific", 20},
            {P::List, "cboXAxisOffset", -1, "X axis offset"},
            {P::Label, "by", 24},
            {P::Edit, "txtXAxisOffset", -1, "X axis offset (mm)"},
            {P::Label, "mm", 23}}},
          {-1,
           nullptr,
           {{P::List, "cboYAxisOffset", -1, "Y axis offset"},
            {P::Label, "by", 22},
            {P::Edit, "txtYAxisOffset", -1, "Y axis offset (mm)"},
            {P::Label, "mm", 21}}}};
}

LiquidFormBase::LiquidFormBase(CmdPlugin plugin, LanguageStrings strings, int helpContextId, const QString &title)
    : CmdFormBase(plugin, std::move(strings)) {
  setHelpContextID(helpContextId);
  QWidget *frame = Frame();
  grid_ = new QGridLayout(frame);
  auto *picture = new QLabel(frame);
  picture->setObjectName(QStringLiteral("imgCmdLarge"));
  auto *titleLabel = new QLabel(title, frame);
  titleLabel->setObjectName(QStringLiteral("lblTitle"));
  QFont big(QStringLiteral("Arial"));
  big.setPointSizeF(14.25);
  titleLabel->setFont(big);
  grid_->addWidget(titleLabel, 0, 0, 1, 2);
  grid_->addWidget(picture, 0, 2, Qt::AlignRight);
}

// Can be called repeatedly, each call going on at nextLine_. A row puts its caption in column 0
// and its pieces, left to right, in a box across columns 1 and 2. Every row needs at least one
// piece, as the first is looked at unconditionally.
void LiquidFormBase::AddRows(const std::vector<PageRow> &rows,
                             const std::function<QButtonGroup *(const QString &name)> &group) {
  QWidget *frame = Frame();
  grid_->setRowStretch(nextLine_, 0); // the stretch moves below the new rows
  for (const PageRow &row : rows) {
    if (row.captionLabel >= 0) {
      auto *caption = new QLabel(QString::fromLatin1(row.caption), frame);
      caption->setObjectName(LabelName(row.captionLabel));
      grid_->addWidget(caption, nextLine_, 0);
    }
    auto *box = new QHBoxLayout;
    if (QString::fromLatin1(row.pieces.front().name) == u"cboYAxisOffset") {
      // The Y offset lines up under the X offset of the row above.
      const int gap = frame->style()->layoutSpacing(QSizePolicy::DefaultType, QSizePolicy::DefaultType, Qt::Horizontal);
      box->addSpacing(Option("optSpecificOffset")->sizeHint().width() + Label(20)->sizeHint().width() + gap);
    }
    for (const Piece &piece : row.pieces) {
      const QString name = QString::fromLatin1(piece.name);
      QWidget *widget = nullptr;
      switch (piece.type) {
      case Piece::Label:
        widget = new QLabel(name, frame);
        widget->setObjectName(LabelName(piece.label));
        break;
      case Piece::Check: widget = new QCheckBox(frame); break;
      case Piece::Option: {
        auto *option = new QRadioButton(frame);
        // Radio buttons with the same parent exclude each other by default, and here they all sit
        // in the frame. A button group of its own keeps one pair, such as the height options,
        // independent of another, such as the offset options.
        if (group)
          if (QButtonGroup *buttons = group(name))
            buttons->addButton(option);
        widget = option;
        break;
      }
      case Piece::Edit: {
        auto *edit = new QLineEdit(frame);
        edit->setMaximumWidth(70);
        widget = edit;
        break;
      }
      case Piece::List: {
        auto *combo = new QComboBox(frame);
        combo->setMinimumWidth(90);
        widget = combo;
        break;
      }
      case Piece::LiquidList: {
        auto *combo = new DropDownCombo(frame);
        combo->setMinimumWidth(200);
        widget = combo;
        break;
      }
      case Piece::Image: {
        auto *combo = new ImageCombo(frame);
        combo->setMinimumWidth(170);
        widget = combo;
        break;
      }
      }
      // For a label, name is the text it shows; it already has its object name from its number.
      if (piece.type != Piece::Label)
        widget->setObjectName(name);
      // Gives screen readers a name for controls that have no text of their own.
      if (piece.spoken)
        widget->setAccessibleName(QString::fromLatin1(piece.spoken));
      box->addWidget(widget);
    }
    box->addStretch();
    grid_->addLayout(box, nextLine_, 1, 1, 2);
    ++nextLine_;
  }
  // The empty line below the last row takes up the spare height, which keeps the rows together at
  // the top.
  grid_->setRowStretch(nextLine_, 1);
  grid_->setColumnStretch(2, 1);
}

QCheckBox *LiquidFormBase::Check(const char *name) const { return Control<QCheckBox>(QString::fromLatin1(name)); }
QRadioButton *LiquidFormBase::Option(const char *name) const {
  return Control<QRadioButton>(QString::fromLatin1(name));
}
QLineEdit *LiquidFormBase::Edit(const char *name) const { return Control<QLineEdit>(QString::fromLatin1(name)); }
QComboBox *LiquidFormBase::Combo(const char *name) const { return Control<QComboBox>(QString::fromLatin1(name)); }
ImageCombo *LiquidFormBase::Image(const char *name) const { return Control<ImageCombo>(QString::fromLatin1(name)); }
QWidget *LiquidFormBase::Label(int index) const { return Control<QWidget>(LabelName(index)); }

// Both signals also fire when code changes a control, so filling the page calls MarkModified as
// well as the user's own edits do.
void LiquidFormBase::MarkOnChange(std::initializer_list<const char *> lists,
                                  std::initializer_list<const char *> edits) {
  for (const char *name : lists)
    QObject::connect(Combo(name), &QComboBox::currentIndexChanged, Frame(), [this] { MarkModified(); });
  for (const char *name : edits)
    QObject::connect(Edit(name), &QLineEdit::textChanged, Frame(), [this] { MarkModified(); });
}

// Works for a check box or a radio button, whichever bears the name. The handler runs before
// MarkModified, so dependent controls are already enabled or disabled by then. It is captured by
// copy, because it is called long after this method has returned.
void LiquidFormBase::OnToggle(const char *name, const std::function<void()> &handler) {
  QAbstractButton *button =
      Check(name) ? static_cast<QAbstractButton *>(Check(name)) : static_cast<QAbstractButton *>(Option(name));
  FollowCheck(button, Frame(), [this, handler] {
    handler();
    MarkModified();
  });
}

// Wraps the key in a temporary field so that a value without a record, such as a default, takes
// the same path to its control as a stored one.
void LiquidFormBase::Show(const QString &key, const QVariant &value) {
  Field field;
  field.Key = key;
  SetControlValue(Controls(), field, value);
}

void LiquidFormBase::ShowDirection(const QString &key, const QString &text) {
  QComboBox *combo = Control<QComboBox>(key);
  if (!combo || combo->count() == 0)
    return;
  // A text the list lacks shows the first entry, so a direction list that has entries never ends
  // up without a choice.
  const auto index = FindComboIndex(combo, text);
  Show(key, combo->itemText(index ? *index : 0));
}

// Reads the control named after the row's key, which must exist for every kind but Register. An
// invalid result means there is nothing to store, and the callers then skip the field.
QVariant LiquidFormBase::ControlValue(const FieldRow &row, bool signKept) const {
  switch (row.Type) {
  case FieldKind::Liquid:
  case FieldKind::Direction: return Control<QComboBox>(row.Key)->currentText();
  case FieldKind::Check: return Control<QCheckBox>(row.Key)->checkState() != Qt::Unchecked;
  case FieldKind::Text: {
    // The direction list beside a box carries the sign, so without signKept only the size is
    // returned: "-2.5" gives 2.5, and -2.5 with signKept.
    const double number = conv::LeadingDecimal(Control<QLineEdit>(row.Key)->text());
    return signKept ? number : std::fabs(number);
  }
  case FieldKind::Option: return Control<QRadioButton>(row.Key)->isChecked();
  case FieldKind::Image: {
    // Image numbers are stored from 1: the first entry gives 1, and no selection gives an invalid
    // value.
    const int index = Control<ImageCombo>(row.Key)->currentIndex();
    return index < 0 ? QVariant() : QVariant::fromValue(qint32(index + 1));
  }
  // Has no control to read; this is the starting value a new record gets.
  case FieldKind::Register: return QVariant::fromValue(qint16(0));
  }
  return {};
}

void LiquidFormBase::AddRowFields(Fields &record, const std::vector<FieldRow> &rows) const {
  for (const FieldRow &row : rows) {
    // A new command holds what its page shows, the liquid included.
    const QVariant value = ControlValue(row, true);
    if (!value.isValid())
      continue;
    if (auto field = record.Add(value, row.Key); field && !row.Caption.isEmpty())
      field->Caption = row.Caption;
  }
}

void LiquidFormBase::StoreRowFields(Fields &record, const std::vector<FieldRow> &rows) const {
  for (const FieldRow &row : rows) {
    // ControlValue would give 0 here and wipe out what the record holds in its register.
    if (row.Type == FieldKind::Register)
      continue;
    const QVariant value = ControlValue(row, false);
    // With no image selected the value is invalid, and the record keeps the one it had.
    if (value.isValid())
      record.SetValue(row.Key, value);
  }
}

void LiquidFormBase::ShowRowFields(const Fields &record, const std::vector<FieldRow> &rows) {
  const QList<QWidget *> controls = Controls();
  for (const FieldRow &row : rows) {
    const auto field = record.Item(row.Key);
    // A field the record lacks leaves its control alone, so after GetFields it still shows the
    // default.
    if (!field)
      continue;
    if (row.Type == FieldKind::Direction) {
      ShowDirection(row.Key, field->Value.toString());
    } else if (row.Type == FieldKind::Liquid) {
      // The entry of that name whatever its case, the first for "".
      Show(row.Key, field->Value.toString());
    } else {
      Field shown = *field;
      SetControlValue(controls, shown, field->Value);
    }
  }
}

void LiquidFormBase::SaveDefaultRows(const Fields &record, const QString &section,
                                     const std::vector<DefaultRow> &defaults, const std::vector<FieldRow> &rows,
                                     const std::function<QString(const FieldRow &, const QVariant &)> &text) const {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  for (const DefaultRow &row : defaults) {
    const auto field = record.Item(row.Field);
    // A default is written only when the record holds the field and the table knows its kind;
    // otherwise the file keeps its entry.
    if (const FieldRow *fieldRow = FindRow(rows, row.Field); field && fieldRow)
      ini.WriteValue(section, row.IniKey, file, text(*fieldRow, field->Value));
  }
}

void LiquidFormBase::ApplyDefaultRows(const QString &section, const std::vector<DefaultRow> &defaults,
                                      const std::vector<FieldRow> &rows) {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  for (const DefaultRow &row : defaults) {
    // The list needs its entries before the default is shown, or there would be nothing to select.
    if (row.IniKey == u"TipTouch")
      FillTipTouchList(Image("cboTipTouch"), true);
    const QString text = ini.ReadValue(section, row.IniKey, file, row.HardDefault);
    const FieldRow *fieldRow = FindRow(rows, row.Field);
    // A default whose field has no row in the table is shown as plain text.
    switch (fieldRow ? fieldRow->Type : FieldKind::Text) {
    case FieldKind::Liquid: Show(row.Field, text); break;
    case FieldKind::Check: {
      // PositionOffset must be a number as a whole; the others take the
      // leading number. Either is taken to the nearest whole, halves to even.
      const auto number = row.Field == u"chkPositionOffset" ? conv::LocaleNumber(text)
                                                            : std::optional<double>(conv::LeadingNumber(text));
      // Other numbers leave the box as it is: "1.4" becomes 1 and ticks it, while "1.5" becomes 2
      // and is ignored.
      if (const auto state = number ? conv::ToInt32(*number) : std::nullopt; state && (*state == 0 || *state == 1))
        Show(row.Field, *state);
      break;
    }
    case FieldKind::Option:
      // A text that does not read as a Boolean leaves the radio button as it was.
      if (conv::ToBoolean(text))
        Show(row.Field, text);
      break;
    case FieldKind::Image: Show(row.Field, conv::LeadingNumber(text)); break;
    case FieldKind::Direction: ShowDirection(row.Field, text); break;
    case FieldKind::Text: Show(row.Field, text); break;
    case FieldKind::Register: break;
    }
  }
}

std::vector<FieldRow> LiquidFormBase::ShownRows() const {
  std::vector<FieldRow> rows;
  for (const FieldRow &row : FieldRows())
    if (row.Type != FieldKind::Register)
      rows.push_back(row);
  return rows;
}

void LiquidFormBase::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // Uses all rows, registers included, so that a new record starts with every field that has a
  // value. The summary is made from the record and therefore has to follow.
  AddRowFields(*record, FieldRows());
  record->Text = Summary(*record);
}

void LiquidFormBase::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  if (ShowsOnPage(oCmdFields)) {
    // Defaults go first because the record's fields are shown over them; in the other order they
    // would replace the stored values. When the page is not showing this command, the controls are
    // left alone and only the summary is renewed.
    LoadDefaultValues();
    ShowRowFields(*record, ShownRows());
  }
  record->Text = Summary(*record);
  // Comes last, so that nothing done while filling the page leaves the record marked as changed.
  record->Changed = false;
}

void LiquidFormBase::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // Registers are left out, and numbers lose their sign here, unlike in AddCmdFields.
  StoreRowFields(*record, ShownRows());
  record->Text = Summary(*record);
}

void LiquidFormBase::SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) {
  if (const auto record = oCmdFields.Item(sKey))
    SaveDefaultRows(*record, DefaultsSection(), DefaultRows(), FieldRows(),
                    [this](const FieldRow &row, const QVariant &value) { return StoredText(row, value); });
}

void LiquidFormBase::EnableHeightRows(const char *heightList) {
  EnableControl(Image(heightList), Option("optPredefinedHeight")->isChecked());
  const bool specific = Option("optSpecificHeight")->isChecked();
  for (QWidget *control : {static_cast<QWidget *>(Combo("cboZAxisOffset")),
                           static_cast<QWidget *>(Edit("txtZAxisOffset")), Label(13), Label(17)})
    EnableControl(control, specific);
  // A specific height puts the unused image list back to its first entry, which ControlValue then
  // reads as 1.
  if (specific)
    Image(heightList)->setCurrentIndex(0);
}

// The check box governs the whole block, and within it the two options decide which half can be
// used. Disabling changes no values, so ticking the box again brings back the earlier choice.
// Unlike EnableHeightRows, this does not reset the image list when the specific option is chosen.
void LiquidFormBase::EnablePositionOffsetRows() {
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

} // namespace liquidkit
