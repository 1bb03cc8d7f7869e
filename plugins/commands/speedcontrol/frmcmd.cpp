/*
 * Builds the page that edits the speed of each axis and moves the values between controls, command
 * record and stored defaults. The constructor lays out one row per kPageRows entry and joins it by
 * box name to the AxisRow that names its fields; later the controls are found by object name.
 * LoadDefaultValues fills them from the ini file, GetFields puts a record over those defaults, and
 * AddCmdFields and SetFields write them to the record. SaveDefaultValues reads the record, not the
 * page, so edits reach it only after SetFields. Execute loads the instrument records and passes
 * them to speedcontrol::Execute.
 */
#include "frmcmd.h"

#include "checkfollow.h"
#include "cmdfields.h"
#include "conversions.h"
#include "currentrecords.h"
#include "fields.h"
#include "formlanguage.h"
#include "inihelper.h"
#include "instrumentlists.h"
#include "listhelpers.h"
#include "recordreaders.h"
#include "runstate.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

namespace speedcontrol {

namespace {
const QString kSection = QStringLiteral("Settings_SpeedControl");

const LanguageStrings &SpeedStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::SpeedControl, {{1200, "Syringe"},
                                                                                    {1204, "Z Axis"},
                                                                                    {1208, "X Axis"},
                                                                                    {1212, "Y Axis"},
                                                                                    {1219, "Slow"},
                                                                                    {1220, "Fast"},
                                                                                    {1222, "Serial Dilute X Axis"},
                                                                                    {1223, "Serial Dilute Y Axis"}});
  return table;
}

// The page rows, top to bottom: box, axis label index, percent label index.
struct PageRow {
  const char *box;
  int axisLabel;
  int percentLabel;
  const char *caption;
};
// Label indexes must differ from one another and from 19 and 20, which the Slow and Fast headings
// take, because the labels are found by these names.
constexpr PageRow kPageRows[] = {
    {"chkSyringe", 0, 2, "Syringe"},
    {"chkXAxis", 8, 10, "X Axis"},
    {"chkYAxis", 12, 14, "Y Axis"},
    {"chkZAxis", 4, 6, "Z Axis"},
    {"chkSDXAxis", 22, 21, "Serial Dilute X Axis"},
    {"chkSDYAxis", 23, 18, "Serial Dilute Y Axis"},
};

const PageRow &PageRowOf(const QString &box) {
  for (const PageRow &row : kPageRows)
    if (QString::fromLatin1(row.box) == box)
      return row;
  // An unknown box gets the syringe row, so the returned reference is valid for any input.
  return kPageRows[0];
}

QString FieldName(int index) { return ControlArrayName(QStringLiteral("lblField"), index); }
} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::SpeedControl, SpeedStrings()) {
  setHelpContextID(9009);
  QWidget *frame = Frame();
  auto *grid = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Speed Control"));
  grid->addWidget(picture, 0, 0);
  grid->addWidget(title, 0, 1, 1, 3);
  auto *slow = new QLabel(QStringLiteral("Slow"), frame);
  slow->setObjectName(FieldName(19));
  auto *fast = new QLabel(QStringLiteral("Fast"), frame);
  fast->setObjectName(FieldName(20));
  fast->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto *headings = new QHBoxLayout;
  headings->addWidget(slow);
  headings->addStretch();
  headings->addWidget(fast);
  grid->addLayout(headings, 1, 2);

  int line = 2;
  for (const PageRow &r : kPageRows) {
    auto *box = new QCheckBox(frame);
    box->setObjectName(QString::fromLatin1(r.box));
    auto *label = new QLabel(QString::fromLatin1(r.caption), frame);
    label->setObjectName(FieldName(r.axisLabel));
    // Finds the stored-field row for this page row. The two tables are ordered differently, so the
    // box name joins them and the index cannot.
    const AxisRow &row = [&]() -> const AxisRow & {
      for (const AxisRow &a : FieldOrder())
        if (a.Box == QString::fromLatin1(r.box))
          return a;
      return FieldOrder().front();
    }();
    auto *slider = new QSlider(Qt::Horizontal, frame);
    slider->setObjectName(row.Slider);
    // Set before valueChanged is connected: the range lifts the slider from 0 to 1, which matches
    // the "1%" the label starts with and must not mark the page modified.
    slider->setRange(1, 100);
    slider->setMinimumWidth(160);
    // The check box takes the axis's caption; the slider is its speed.
    slider->setAccessibleName(QString::fromLatin1(r.caption) + QStringLiteral(" speed"));
    auto *percent = new QLabel(QStringLiteral("1%"), frame);
    percent->setObjectName(FieldName(r.percentLabel));
    percent->setMinimumWidth(40);
    grid->addWidget(box, line, 0);
    grid->addWidget(label, line, 1);
    grid->addWidget(slider, line, 2);
    grid->addWidget(percent, line, 3);
    ++line;

    // The handlers outlive the loop, so each holds its own copy of the row.
    const AxisRow copy = row;
    FollowCheck(box, frame, [this, copy] {
      ShowRow(copy);
      MarkModified();
    });
    QObject::connect(slider, &QSlider::valueChanged, frame, [this, copy] {
      ShowRow(copy);
      MarkModified();
    });
  }
  grid->setRowStretch(line, 1);
  grid->setColumnStretch(4, 1);
}

// These lookups go by object name, so the names set in the constructor must stay equal to Box and
// Slider in the AxisRow table.
QCheckBox *frmCmd::Box(const AxisRow &row) const { return Control<QCheckBox>(row.Box); }
QSlider *frmCmd::Slider(const AxisRow &row) const { return Control<QSlider>(row.Slider); }
QLabel *frmCmd::PercentLabel(const AxisRow &row) const {
  return Control<QLabel>(FieldName(PageRowOf(row.Box).percentLabel));
}

void frmCmd::ShowRow(const AxisRow &row) {
  QSlider *slider = Slider(row);
  QLabel *percent = PercentLabel(row);
  const bool ticked = Box(row)->isChecked();
  // An unticked row still shows its percentage, only greyed; the slider value is kept and stored.
  percent->setText(QString::number(slider->value()) + u'%');
  slider->setEnabled(ticked);
  percent->setEnabled(ticked);
}

FormLoadResult frmCmd::Prepare() {
  // An empty answer leaves the rows shown; only a definite yes hides the serial dilute axes. The
  // hidden controls still exist, so the methods that go through FieldOrder read and store them as
  // before.
  if (const auto excluded = IsKVXExcluded(); excluded && *excluded) {
    for (const char *box : {"chkSDXAxis", "chkSDYAxis"}) {
      const PageRow &r = PageRowOf(QString::fromLatin1(box));
      for (const QString &name : {QString::fromLatin1(box), FieldName(r.axisLabel), FieldName(r.percentLabel)})
        if (auto *control = Control<QWidget>(name))
          control->setVisible(false);
    }
    for (const char *slider : {"hsbSDXAxis", "hsbSDYAxis"})
      Control<QWidget>(QString::fromLatin1(slider))->setVisible(false);
  }
  return FormLoadResult::Ok();
}

void frmCmd::LoadDefaultValues() {
  CurrentRecords records;
  records.Device = ReadDeviceRecord(records, QString(), QString());
  records.Cage = ReadCageRecord(records, QString(), QString());
  LoadAxisRecords(records, QString(), QString());
  const IniHelper &ini = records.Ini;
  const QString file = DefaultInstrumentFile();
  for (const AxisRow &row : FieldOrder()) {
    // A missing entry reads as 0. A stored number that rounds to neither 0 nor 1 leaves the tick
    // as it was.
    const auto tick = conv::StepRound(conv::LeadingNumber(ini.ReadValue(kSection, row.IniBox, file, "0")));
    if (tick == 1 || tick == 0)
      Box(row)->setChecked(*tick == 1);
    // Without a highest speed there is no default to read the speed with.
    if (const auto percent = DefaultPercent(records.*row.Axis)) {
      // With a default speed of 200 and a highest speed of 800, a missing entry gives 25. The
      // slider limits the number to its range, so a stored 150 becomes 100.
      const QString stored = ini.ReadValue(kSection, row.IniSpeed, file, QString::number(*percent));
      if (const auto whole = conv::ToInt32(stored))
        Slider(row)->setValue(*whole);
    }
  }
  // setValue sends no signal when the number is unchanged, so the rows are refreshed here in
  // either case.
  for (const AxisRow &row : FieldOrder())
    ShowRow(row);
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  for (const AxisRow &row : FieldOrder()) {
    // The syringe row has no caption of its own: its box takes the text of label 0 from the page,
    // its slider a fixed one. The Z row gives "Z Axis" and "Z Axis Speed %".
    if (auto box = record->Add(Box(row)->isChecked(), row.Box))
      box->Caption = row.Caption.isEmpty() ? Control<QLabel>(FieldName(0))->text() : row.Caption;
    if (auto slider = record->Add(QVariant::fromValue(qint32(Slider(row)->value())), row.Slider))
      slider->Caption =
          row.Caption.isEmpty() ? QStringLiteral("Syringe Speed %") : row.Caption + QStringLiteral(" Speed %");
  }
  record->Text = SummaryText(*record, Title());
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  if (ShowsOnPage(oCmdFields)) {
    // The defaults go in first, so a field the record lacks shows the default, where there is one,
    // and not what the last command left.
    LoadDefaultValues();
    const QList<QWidget *> controls = Controls();
    for (const AxisRow &row : FieldOrder())
      for (const QString &key : {row.Box, row.Slider})
        if (const auto field = record->Item(key))
          SetControlValue(controls, *field, field->Value);
  }
  record->Text = SummaryText(*record, Title());
  // Filling the controls can run their handlers, which call MarkModified, so the flag is cleared
  // last.
  record->Changed = false;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  for (const AxisRow &row : FieldOrder()) {
    record->SetValue(row.Box, Box(row)->isChecked());
    record->SetValue(row.Slider, QVariant::fromValue(qint32(Slider(row)->value())));
  }
  record->Text = SummaryText(*record, Title());
}

void frmCmd::SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  for (const AxisRow &row : SaveOrder()) {
    ini.WriteValue(kSection, row.IniBox, file,
                   runstate::FieldIsTrue(record, row.Box) ? QStringLiteral("1") : QStringLiteral("0"));
    ini.WriteValue(kSection, row.IniSpeed, file, VariantText(record->Value(row.Slider)));
  }
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  CurrentRecords records;
  records.Device = ReadDeviceRecord(records, QString(), QString());
  records.Cage = ReadCageRecord(records, QString(), QString());
  LoadAxisRecords(records, QString(), QString());
  // The namespace is spelled out because the member Execute hides the free function of that name.
  return speedcontrol::Execute(oCmdFields, sKey, records);
}

} // namespace speedcontrol
