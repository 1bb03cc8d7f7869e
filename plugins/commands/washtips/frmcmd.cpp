/*
 * Shows a wash command on a form page and moves its values between the controls, the stored record
 * and the settings file. GetFields loads the defaults and lays the record's fields over them,
 * SetFields goes the other way through WriteFields, and AddCmdFields makes a new record from
 * whatever the page shows. The aspirate location drives the page: changing it decides which
 * reservoir controls can be used and refills the dispense list. LoadDefaultValues loads records_,
 * which must be in place before the location lists are filled or ReservoirSelected is asked.
 */
#include "frmcmd.h"

#include "checkfollow.h"
#include "cmdfields.h"
#include "conversions.h"
#include "fieldkeys.h"
#include "fields.h"
#include "formlanguage.h"
#include "imagecombo.h"
#include "inihelper.h"
#include "listhelpers.h"
#include "optionpair.h"
#include "pumprecords.h"
#include "recordreaders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSlider>

namespace washtips {

namespace {

const LanguageStrings &WashTipsStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::WashTips, {});
  return table;
}

// The 16-pixel picture of a predefined height: a well seen from the side
// with a bar at the height the tips go to.
QPixmap HeightPicture(const QString &key) {
  // A new pixmap has undefined contents, so it is cleared before painting. The bar is two pixels
  // high: WELLBOTTOM puts it on rows 12 and 13, directly above the well floor on row 14, ASPIRATE
  // on rows 9 and 10, and other keys on rows 5 and 6.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawLine(3, 1, 3, 14);
  painter.drawLine(12, 1, 12, 14);
  painter.drawLine(3, 14, 12, 14);
  const int level = key == QLatin1String("WELLBOTTOM") ? 12 : key == QLatin1String("ASPIRATE") ? 9 : 5;
  painter.fillRect(QRect(5, level, 6, 2), QColor(0, 90, 200));
  return pixmap;
}

// The fields of the page, in the order a command holds them.
constexpr const char *kPageFields[] = {
    "txtCycles",           "chkPreAirGap",   "txtPreAirGap",        "txtVolume",
    "cboAspirateLocation", "cboVesselType",  "optPredefinedHeight", "cboAspirateHeight",
    "optSpecificHeight",   "txtZAxisOffset", "txtFillCycles",       "hsbSpeed",
    "cboDispenseLocation", "chkBlowOut",     "txtBlowOut",          "chkTipTouch"};

// A partly checked box counts as ticked.
bool Ticked(const QCheckBox *box) { return box->checkState() != Qt::Unchecked; }

} // namespace

// Lays out the page, sets the disabled state it starts in and connects the signals last, so that
// building the controls does not mark the command as modified. The object names are the same
// strings as the keys in kPageFields: SetControlValue gets only a key and the list of controls, so
// a renamed control would lose its field.
frmCmd::frmCmd() : CmdFormBase(CmdPlugin::WashTips, WashTipsStrings()) {
  setHelpContextID(9007);
  QWidget *frame = Frame();
  auto *grid = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Wash Tips"));
  grid->addWidget(picture, 0, 0);
  grid->addWidget(title, 0, 1, 1, 5);

  // The index is the label's number in the lblField array, not its place on the page.
  // SetLabelEnabled, ShowSpeedText and the captions find labels by these numbers, so renumbering
  // one here means changing them there too.
  auto label = [frame](int index, const char *text) { return AddFieldLabel(frame, index, QString::fromLatin1(text)); };
  auto edit = [frame](const char *name, const char *text) {
    auto *e = new QLineEdit(QString::fromLatin1(text), frame);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(90);
    return e;
  };
  auto check = [frame](const char *name) {
    auto *c = new QCheckBox(frame);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  auto combo = [frame](QComboBox *c, const char *name) {
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumWidth(200);
    return c;
  };

  txtCycles_ = edit("txtCycles", "1");
  grid->addWidget(label(0, "Wash Cycles"), 1, 1);
  grid->addWidget(txtCycles_, 1, 2);

  chkPreAirGap_ = check("chkPreAirGap");
  txtPreAirGap_ = edit("txtPreAirGap", "5");
  grid->addWidget(chkPreAirGap_, 2, 0);
  grid->addWidget(label(16, "Pre-Air Gap"), 2, 1);
  grid->addWidget(txtPreAirGap_, 2, 2);
  grid->addWidget(label(15, "uL"), 2, 3);

  txtVolume_ = edit("txtVolume", "5");
  grid->addWidget(label(1, "Wash Volume"), 3, 1);
  grid->addWidget(txtVolume_, 3, 2);
  grid->addWidget(label(2, "uL"), 3, 3);

  cboAspirateLocation_ = combo(new QComboBox(frame), "cboAspirateLocation");
  grid->addWidget(label(8, "Aspirate Location"), 4, 1);
  grid->addWidget(cboAspirateLocation_, 4, 2, 1, 3);

  cboVesselType_ = combo(new QComboBox(frame), "cboVesselType");
  grid->addWidget(label(10, "Vessel Type"), 5, 2, Qt::AlignRight);
  grid->addWidget(cboVesselType_, 5, 3, 1, 3);

  // The two height options are kept apart by hand, as a stored command may
  // choose neither.
  optPredefinedHeight_ = new QRadioButton(frame);
  optPredefinedHeight_->setObjectName(QStringLiteral("optPredefinedHeight"));
  optPredefinedHeight_->setChecked(true);
  cboAspirateHeight_ = new ImageCombo(frame);
  combo(cboAspirateHeight_, "cboAspirateHeight");
  auto *predefined = new QHBoxLayout;
  predefined->addWidget(optPredefinedHeight_);
  predefined->addWidget(label(12, "Predefined"));
  grid->addWidget(label(18, "Aspirate Height"), 6, 2, Qt::AlignRight);
  grid->addLayout(predefined, 6, 3);
  grid->addWidget(cboAspirateHeight_, 6, 4, 1, 2);

  optSpecificHeight_ = new QRadioButton(frame);
  optSpecificHeight_->setObjectName(QStringLiteral("optSpecificHeight"));
  txtZAxisOffset_ = edit("txtZAxisOffset", "");
  auto *specific = new QHBoxLayout;
  specific->addWidget(optSpecificHeight_);
  specific->addWidget(label(11, "Below Reservoir Top by"));
  grid->addLayout(specific, 7, 3);
  grid->addWidget(txtZAxisOffset_, 7, 4);
  // "(o) Predefined", "(o) Below Reservoir Top by [2] mm": named for a screen
  // reader after what they choose and hold (the box's label is its unit).
  optPredefinedHeight_->setAccessibleName(QStringLiteral("Predefined height"));
  optSpecificHeight_->setAccessibleName(QStringLiteral("Specific height"));
  txtZAxisOffset_->setAccessibleName(QStringLiteral("Below reservoir top (mm)"));
  grid->addWidget(label(17, "mm"), 7, 5);

  txtFillCycles_ = edit("txtFillCycles", "");
  grid->addWidget(label(23, "Fill Reservoir Every"), 8, 2, 1, 2, Qt::AlignRight);
  grid->addWidget(txtFillCycles_, 8, 4);
  grid->addWidget(label(26, "Wash Cycles"), 8, 5);

  hsbSpeed_ = new QSlider(Qt::Horizontal, frame);
  hsbSpeed_->setObjectName(QStringLiteral("hsbSpeed"));
  // The range also lifts the slider's starting value from 0 to 1. Stored speeds are compared with
  // these limits before they are shown, so a wider range takes effect there by itself.
  hsbSpeed_->setRange(1, 5);
  hsbSpeed_->setTickPosition(QSlider::TicksBelow);
  hsbSpeed_->setMinimumWidth(160);
  auto *speed = new QGridLayout;
  speed->addWidget(label(19, "Slow"), 0, 0);
  auto *fast = label(20, "Fast");
  fast->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  speed->addWidget(fast, 0, 2);
  speed->addWidget(hsbSpeed_, 1, 0, 1, 3);
  auto *percent = label(14, "50 %");
  percent->setAlignment(Qt::AlignCenter);
  speed->addWidget(percent, 2, 1);
  grid->addWidget(label(21, "Pump Speed"), 9, 2, 1, 2, Qt::AlignRight);
  grid->addLayout(speed, 9, 4, 1, 2);

  cboDispenseLocation_ = combo(new QComboBox(frame), "cboDispenseLocation");
  grid->addWidget(label(4, "Dispense Location"), 10, 1);
  grid->addWidget(cboDispenseLocation_, 10, 2, 1, 3);

  chkBlowOut_ = check("chkBlowOut");
  txtBlowOut_ = edit("txtBlowOut", "5");
  grid->addWidget(chkBlowOut_, 11, 0);
  grid->addWidget(label(5, "Blow Out"), 11, 1);
  grid->addWidget(txtBlowOut_, 11, 2);
  grid->addWidget(label(7, "uL"), 11, 3);

  chkTipTouch_ = check("chkTipTouch");
  grid->addWidget(chkTipTouch_, 12, 0);
  grid->addWidget(label(3, "Tip Touch (against side of chimney)"), 12, 1, 1, 4);
  grid->setRowStretch(13, 1);
  grid->setColumnStretch(6, 1);

  // Design state: the volumes of the ticked options and the Z offset are off.
  EnableControl(txtPreAirGap_, false);
  SetLabelEnabled(15, false);
  EnableControl(txtZAxisOffset_, false);
  SetLabelEnabled(17, false);
  EnableControl(txtFillCycles_, false);
  EnableControl(txtBlowOut_, false);
  SetLabelEnabled(7, false, false);
  SetLabelEnabled(26, false);

  const auto modified = [this] { MarkModified(); };
  // The order matters. EnableHeightControls looks at whether the two height options are enabled,
  // which EnableReservoirControls has just decided. Refilling the dispense list drops the choice
  // made there, so a stored dispense location has to be set after the aspirate location.
  QObject::connect(cboAspirateLocation_, &QComboBox::currentIndexChanged, frame, [this] {
    EnableReservoirControls();
    EnableHeightControls();
    EnableFillControls();
    FillDispenseLocationList();
    MarkModified();
  });
  FollowCheck(chkPreAirGap_, frame, [this] {
    EnablePreAirGapControls();
    MarkModified();
  });
  FollowCheck(chkBlowOut_, frame, [this] {
    EnableBlowOutControls();
    MarkModified();
  });
  KeepOptionsApart(optPredefinedHeight_, optSpecificHeight_, frame, [this] {
    EnableHeightControls();
    MarkModified();
  });
  QObject::connect(hsbSpeed_, &QSlider::valueChanged, frame, [this] {
    ShowSpeedText();
    MarkModified();
  });
  // The cast gives the braced list a single element type; with an ImageCombo pointer beside
  // QComboBox pointers the loop would not compile.
  for (QComboBox *list : {static_cast<QComboBox *>(cboAspirateHeight_), cboDispenseLocation_, cboVesselType_})
    QObject::connect(list, &QComboBox::currentIndexChanged, frame, modified);
  FollowCheck(chkTipTouch_, frame, modified);
  for (QLineEdit *text : {txtCycles_, txtPreAirGap_, txtVolume_, txtZAxisOffset_, txtFillCycles_, txtBlowOut_})
    QObject::connect(text, &QLineEdit::textChanged, frame, modified);
}

// The height list does not depend on records_, so it is filled here and not with the other lists.
// LoadDefaultValues checks the stored height against the number of entries and would select
// nothing in an empty list.
FormLoadResult frmCmd::Prepare() {
  FillHeightList();
  return FormLoadResult::Ok();
}

// The texts come from the labels on the page, so the summary uses the same wording as the page.
Captions frmCmd::PageCaptions() const {
  Captions captions;
  captions.Title = Title();
  captions.Cycles = FieldLabel(0);
  captions.BlowOut = FieldLabel(5);
  return captions;
}

// The values and captions in the braces identify a summary that can be used again. If SummaryText
// comes to depend on another field, that field has to join them, or a command could show a text
// made for other values.
QString frmCmd::Summary(const Fields &record) const {
  static const FieldKeys<2> keys({"txtCycles", "chkBlowOut"});
  const auto [cycles, blowOut] = keys.Read(record);
  const Captions captions = PageCaptions();
  return summaries_.Text({ValueOf(cycles), ValueOf(blowOut), captions.Title, captions.Cycles, captions.BlowOut},
                         [&] { return SummaryText(record, captions); });
}

// With colour set the label goes through EnableControl like the input boxes, otherwise only its
// enabled state changes. Label 7, the blow-out unit, is switched without colour in both places
// that touch it. An index without a label is ignored.
void frmCmd::SetLabelEnabled(int index, bool enabled, bool colour) {
  auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), index));
  if (!label)
    return;
  if (colour)
    EnableControl(label, enabled);
  else
    label->setEnabled(enabled);
}

void frmCmd::ShowSpeedText() {
  if (auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), 14)))
    label->setText(GetSpeedPercentText(qint16(hsbSpeed_->value())));
}

// The position number goes in as item data, where ReservoirSelected reads it back. Clearing a
// filled list and adding the first entry both change the current index, so the handler for a new
// location already runs during the fill.
void frmCmd::FillAspirateLocationList() {
  cboAspirateLocation_->clear();
  for (const ListEntry &entry : AspirateLocations(records_))
    cboAspirateLocation_->addItem(entry.Text, entry.Number);
}

void frmCmd::FillVesselTypeList() {
  cboVesselType_->clear();
  for (const ListEntry &entry : ReservoirVessels(records_))
    cboVesselType_->addItem(entry.Text, entry.Number);
}

// A command stores the place in this list counted from 1, so the order of HeightItems gives stored
// heights their meaning. Putting a new item in front of others would shift the commands already
// saved.
void frmCmd::FillHeightList() {
  cboAspirateHeight_->clear();
  for (const HeightItem &item : HeightItems())
    cboAspirateHeight_->AddItem(item.Key, item.Text, QIcon(HeightPicture(item.Key)));
  cboAspirateHeight_->setCurrentIndex(0);
}

// Both the entry selected and whether the user may change it follow from the aspirate location's
// place in its list. An earlier dispense choice is not kept.
void frmCmd::FillDispenseLocationList() {
  cboDispenseLocation_->clear();
  for (const ListEntry &entry : DispenseLocations())
    cboDispenseLocation_->addItem(entry.Text, entry.Number);
  const int aspirate = cboAspirateLocation_->currentIndex();
  cboDispenseLocation_->setCurrentIndex(DispenseIndexFor(aspirate));
  cboDispenseLocation_->setEnabled(DispenseChoosable(aspirate));
}

// The selected entry's number is looked up among the stage positions, and the name found there
// decides, not the text in the list. With nothing selected the answer is no.
bool frmCmd::ReservoirSelected() const {
  const int index = cboAspirateLocation_->currentIndex();
  if (index < 0)
    return false;
  const QString number = QString::number(cboAspirateLocation_->itemData(index).toInt());
  return ReadStagePosition(records_, number, QString(), QString()).Name == QLatin1String("RESERVOIR");
}

void frmCmd::EnablePreAirGapControls() {
  const bool on = Ticked(chkPreAirGap_);
  EnableControl(txtPreAirGap_, on);
  SetLabelEnabled(15, on);
}

void frmCmd::EnableBlowOutControls() {
  const bool on = Ticked(chkBlowOut_);
  EnableControl(txtBlowOut_, on);
  SetLabelEnabled(7, on, false);
}

// Covers the vessel type and the two height options, but not the boxes that belong to the options.
// EnableHeightControls has to follow to bring those into line.
void frmCmd::EnableReservoirControls() {
  const bool on = ReservoirSelected();
  SetLabelEnabled(10, on);
  EnableControl(cboVesselType_, on);
  SetLabelEnabled(18, on);
  optPredefinedHeight_->setEnabled(on);
  optSpecificHeight_->setEnabled(on);
  SetLabelEnabled(12, on);
  SetLabelEnabled(11, on);
}

// A box is usable only when its option is both enabled and chosen. Away from the reservoir both
// options are disabled, so both boxes go off while the choice itself is kept. If neither option is
// chosen, both are off as well.
void frmCmd::EnableHeightControls() {
  const bool specific = optSpecificHeight_->isEnabled() && optSpecificHeight_->isChecked();
  EnableControl(txtZAxisOffset_, specific);
  SetLabelEnabled(17, specific);
  EnableControl(cboAspirateHeight_, optPredefinedHeight_->isEnabled() && optPredefinedHeight_->isChecked());
}

// Labels 23 and 26 stand around the fill cycles box; 21, 19, 14 and 20 belong to the pump speed
// slider.
void frmCmd::EnableFillControls() {
  const bool on = ReservoirSelected();
  for (int index : {23, 26, 21, 19, 14, 20})
    SetLabelEnabled(index, on);
  EnableControl(hsbSpeed_, on);
  EnableControl(txtFillCycles_, on);
}

// Fills the page from the settings file. A number, flag or option that cannot be read or is out of
// range leaves its control as it was, while the text boxes take the stored text unchecked. The
// records come first because the lists are built from them.
void frmCmd::LoadDefaultValues() {
  LoadCurrentRecords(records_);
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  const QList<QWidget *> controls = Controls();
  const auto read = [&](const char *key, const char *missing) {
    return ini.ReadValue(kSettings, QString::fromLatin1(key), file, QString::fromLatin1(missing));
  };
  // Only the key of this temporary field is filled in, to tell SetControlValue which control is
  // meant; no command is touched.
  const auto show = [&](const char *control, const QVariant &value) {
    Field field;
    field.Key = QString::fromLatin1(control);
    SetControlValue(controls, field, value);
  };
  // A stored flag "1"/"0" is read as a whole number, a box that cannot take
  // the number keeps its state.
  const auto showFlag = [&](const char *control, const char *key) {
    if (const auto whole = conv::ToInt16(conv::LeadingNumber(read(key, "0"))))
      show(control, *whole);
  };
  const auto showOption = [&](const char *control, const char *key, const char *missing) {
    if (const auto on = conv::ToBoolean(read(key, missing)))
      show(control, *on);
  };

  txtCycles_->setText(read("Cycles", "1"));
  showFlag("chkPreAirGap", "PreAirGap");
  txtPreAirGap_->setText(read("PreAirGapVolume", "1"));
  txtVolume_->setText(read("Volume", "1"));

  FillAspirateLocationList();
  // This runs the location handler only if the index really changes, so the dispense list and the
  // enabled states are set again by hand further down.
  cboAspirateLocation_->setCurrentIndex(FindListIndex(read("AspirateLocation", ""), cboAspirateLocation_));
  FillVesselTypeList();
  cboVesselType_->setCurrentIndex(FindListIndex(read("VesselType", ""), cboVesselType_));

  showOption("optPredefinedHeight", "AspiratePredefinedHeight", "1");
  // The stored height counts from 1 and the list from 0, so "3" selects index 2. Zero or a number
  // beyond the list leaves the selection alone.
  if (const auto height = conv::ToInt32(conv::LeadingNumber(read("AspiratePredefinedHeightValue", "1"))))
    if (*height >= 1 && *height <= cboAspirateHeight_->count())
      cboAspirateHeight_->setCurrentIndex(*height - 1);
  showOption("optSpecificHeight", "AspirateSpecificHeight", "0");
  txtZAxisOffset_->setText(read("AspirateZOffset", ""));
  txtFillCycles_->setText(read("FillPumpCycleCount", "1"));
  if (const auto speed = conv::ToInt32(read("FillPumpSpeed", "1")))
    if (*speed >= hsbSpeed_->minimum() && *speed <= hsbSpeed_->maximum())
      hsbSpeed_->setValue(*speed);
  // Setting the slider to the value it already has sends no signal, and the label would then still
  // show its design text.
  ShowSpeedText();

  // No dispense location is read from the settings; it follows from the aspirate location chosen
  // above.
  FillDispenseLocationList();

  showFlag("chkBlowOut", "BlowOut");
  txtBlowOut_->setText(read("BlowOutVolume", "1"));
  showFlag("chkTipTouch", "TipTouch");

  // The reservoir state has to be settled before the height controls, which depend on it.
  EnablePreAirGapControls();
  EnableReservoirControls();
  EnableHeightControls();
  EnableBlowOutControls();
  EnableFillControls();
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // With the label texts given in the constructor these become "Wash Volume (uL)" and "Blow Out
  // Wash Volume (uL)".
  const QString volumeCaption = FieldLabel(1) + QStringLiteral(" (") + FieldLabel(2) + u')';
  const QString blowOutCaption = FieldLabel(5) + u' ' + FieldLabel(1) + QStringLiteral(" (") + FieldLabel(2) + u')';
  // The caption is set only when Add returns a field and there is a text for it; the VALIDATE
  // registers are added without one.
  const auto add = [&](const QVariant &value, const char *key, const QString &caption) {
    if (auto field = record->Add(value, QString::fromLatin1(key)); field && !caption.isEmpty())
      field->Caption = caption;
  };
  const auto number = [](const QLineEdit *text) { return conv::LeadingNumber(text->text()); };
  add(number(txtCycles_), "txtCycles", FieldLabel(0));
  add(Ticked(chkPreAirGap_), "chkPreAirGap", QStringLiteral("Pre-Air Gap"));
  add(number(txtPreAirGap_), "txtPreAirGap", QStringLiteral("Pre-Air Gap Volume (uL)"));
  add(number(txtVolume_), "txtVolume", volumeCaption);
  add(cboAspirateLocation_->currentText(), "cboAspirateLocation", QStringLiteral("Aspirate Location"));
  add(cboVesselType_->currentText(), "cboVesselType", QStringLiteral("Aspirate Vessel Type"));
  add(optPredefinedHeight_->isChecked(), "optPredefinedHeight", QStringLiteral("Aspirate Predefined Height"));
  // The list index is stored counted from 1, so a list with nothing selected is stored as 0.
  add(QVariant::fromValue(qint32(cboAspirateHeight_->currentIndex() + 1)), "cboAspirateHeight",
      QStringLiteral("Aspirate Predefined Height"));
  add(optSpecificHeight_->isChecked(), "optSpecificHeight", QStringLiteral("Aspirate Specific Height"));
  add(number(txtZAxisOffset_), "txtZAxisOffset", QStringLiteral("Aspirate Specific Height (mm)"));
  add(number(txtFillCycles_), "txtFillCycles", QStringLiteral("Fill Cycle"));
  add(QVariant::fromValue(qint16(hsbSpeed_->value())), "hsbSpeed", QStringLiteral("Fill Pump Speed"));
  add(cboDispenseLocation_->currentText(), "cboDispenseLocation", QStringLiteral("Dispense Location"));
  add(Ticked(chkBlowOut_), "chkBlowOut", FieldLabel(5));
  add(number(txtBlowOut_), "txtBlowOut", blowOutCaption);
  add(Ticked(chkTipTouch_), "chkTipTouch", QStringLiteral("Tip touch"));
  add(QVariant::fromValue(qint16(0)), "VALIDATE:Register1", QString());
  add(QVariant::fromValue(qint16(0)), "VALIDATE:Register2", QString());
  // Handed down from the Move (or head command) before it: where it washes.
  record->Add(QVariant::fromValue(qint16(0)), kHeadPositionRegister);
  // Comes last because the summary reads the cycles and blow-out fields added above.
  record->Text = Summary(*record);
}

// The page is filled only when it shows this command, but the summary text is renewed either way.
// Loading the defaults first means that a field missing from the record shows its default instead
// of a value left by the command shown before.
void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  if (ShowsOnPage(oCmdFields)) {
    LoadDefaultValues();
    const QList<QWidget *> controls = Controls();
    // The order of kPageFields counts here: setting the aspirate location refills the dispense
    // list, so the stored dispense location must come after it or it would be overwritten.
    for (const char *key : kPageFields) {
      const auto field = record->Item(QString::fromLatin1(key));
      if (!field)
        continue;
      if (field->Key == QLatin1String("hsbSpeed")) {
        // The slider takes the stored step as a whole number; one it cannot
        // show leaves it as it was.
        const auto number = VariantNumber(field->Value);
        // A value that is not a number gives an empty step, and the slider then keeps the default
        // loaded above.
        const auto step = number ? conv::ToInt32(*number) : std::nullopt;
        if (step && *step >= hsbSpeed_->minimum() && *step <= hsbSpeed_->maximum())
          hsbSpeed_->setValue(*step);
        ShowSpeedText();
        continue;
      }
      // A shown value is put into its control only; the command keeps what
      // it holds.
      Field shown = *field;
      SetControlValue(controls, shown, field->Value);
    }
  }
  record->Text = Summary(*record);
  // Cleared last because filling the controls runs handlers that call MarkModified, and showing a
  // command is not an edit.
  record->Changed = false;
}

// Writes every key in kPageFields, so a field added to the page needs a line here, in that list
// and in AddCmdFields. The VALIDATE registers and the head position are left alone, as they do not
// come from the page.
void frmCmd::WriteFields(Fields &record) const {
  const auto number = [](const QLineEdit *text) { return conv::LeadingNumber(text->text()); };
  const auto set = [&](const char *key, const QVariant &value) { record.SetValue(QString::fromLatin1(key), value); };
  set("txtCycles", number(txtCycles_));
  set("chkPreAirGap", Ticked(chkPreAirGap_));
  set("txtPreAirGap", number(txtPreAirGap_));
  set("txtVolume", number(txtVolume_));
  set("cboAspirateLocation", cboAspirateLocation_->currentText());
  set("cboVesselType", cboVesselType_->currentText());
  set("optPredefinedHeight", optPredefinedHeight_->isChecked());
  set("cboAspirateHeight", QVariant::fromValue(qint32(cboAspirateHeight_->currentIndex() + 1)));
  set("optSpecificHeight", optSpecificHeight_->isChecked());
  set("txtZAxisOffset", number(txtZAxisOffset_));
  set("txtFillCycles", number(txtFillCycles_));
  set("hsbSpeed", QVariant::fromValue(qint32(hsbSpeed_->value())));
  set("cboDispenseLocation", cboDispenseLocation_->currentText());
  set("chkBlowOut", Ticked(chkBlowOut_));
  set("txtBlowOut", number(txtBlowOut_));
  set("chkTipTouch", Ticked(chkTipTouch_));
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // The cycles are normalised in the box before WriteFields reads it, so the page and the record
  // end up with the same number.
  txtCycles_->setText(NormalisedCycles(txtCycles_->text()));
  WriteFields(*record);
  record->Text = Summary(*record);
}

// The defaults are taken from the stored record, not from the page, so edits that have not gone
// through SetFields are not included.
void frmCmd::SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) {
  if (const auto record = oCmdFields.Item(sKey))
    SaveDefaults(*record);
}

// The run side comes with the wash itself; until then the command sends nothing.
QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  return washtips::Execute(oCmdFields, sKey, run_);
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) { return ValidateWashTips(oFields, bAutoCorrect); }

} // namespace washtips
