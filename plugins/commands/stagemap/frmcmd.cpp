/*
 * Runs the page that assigns a vessel to each of six stage positions. A position has a list, a
 * field with the chosen description and a register field with the record number behind it.
 * GetFields hands the record to pendingPage_ together with ShowRead, which looks up the record
 * numbers without touching the controls, while ShowFields brings the record onto the page.
 * AddCmdFields and SetFields read the lists, so they call ShowPendingPage first. Execute gives no
 * instrument text.
 */
#include "frmcmd.h"

#include "cmdfields.h"
#include "dropdowncombo.h"
#include "fields.h"
#include "formlanguage.h"
#include "listhelpers.h"
#include "recordreaders.h"
#include "runstate.h"
#include "stagemap.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace stagemap {

namespace {
const LanguageStrings &StageMapStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::StageMap);
  return table;
}

QString ListName(int position) { return QStringLiteral("cboVessel%1").arg(position); }
// Positions 1 to 6 give Register8 to Register13.
QString RegisterKey(int position) { return QStringLiteral("VALIDATE:Register%1").arg(7 + position); }

constexpr int kRowHeight = 30;
} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::StageMap, StageMapStrings()) {
  setHelpContextID(9013);
  QWidget *frame = Frame();
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Stage Map"));
  picture->setGeometry(8, 8, 32, 32);
  title->setGeometry(48, 8, 300, 32);

  // The frame names are crossed with their captions: fraLowerDeck shows the
  // upper deck (positions 3 to 6), fraUpperDeck the lower deck below it.
  auto *upper = new QGroupBox(QStringLiteral("Upper Deck"), frame);
  upper->setObjectName(QStringLiteral("fraLowerDeck"));
  // Room for four rows: 4 x 30 + 32 = 152 high, so the bottom edge lies at 48 + 152 - 1 = 199, the
  // lower box starts at 207 and the frame ends up 306 high.
  upper->setGeometry(8, 48, 440, 4 * kRowHeight + 32);
  auto *lower = new QGroupBox(QStringLiteral("Lower Deck"), frame);
  lower->setObjectName(QStringLiteral("fraUpperDeck"));
  lower->setGeometry(8, upper->geometry().bottom() + 8, 440, 2 * kRowHeight + 32);

  auto *upperGrid = new QGridLayout(upper);
  auto *lowerGrid = new QGridLayout(lower);
  // Stage position, label index, frame.
  const struct {
    int position;
    int label;
    QGroupBox *box;
    QGridLayout *grid;
  } rows[] = {{3, 1, upper, upperGrid}, {4, 2, upper, upperGrid}, {5, 3, upper, upperGrid},
              {6, 4, upper, upperGrid}, {1, 6, lower, lowerGrid}, {2, 0, lower, lowerGrid}};
  for (const auto &row : rows) {
    auto *label = new QLabel(QStringLiteral("Stage Position %1").arg(row.position), row.box);
    label->setObjectName(ControlArrayName(QStringLiteral("lblField"), row.label));
    auto *list = new DropDownCombo(row.box);
    list->setObjectName(ListName(row.position));
    list->setMinimumWidth(260);
    // An empty grid already reports one row, so the first line goes to row 1 and row 0 stays
    // empty.
    const int line = row.grid->rowCount();
    row.grid->addWidget(label, line, 0);
    row.grid->addWidget(list, line, 1);
    const int position = row.position;
    QObject::connect(list, &DropDownCombo::dropDown, frame, [this, position] { FillVesselList(position); });
    // loading_ keeps the changes made by FillVesselList from counting as edits.
    QObject::connect(list, &QComboBox::currentIndexChanged, frame, [this] {
      if (!loading_)
        MarkModified();
    });
  }
  frame->resize(456, lower->geometry().bottom() + 8);
}

DropDownCombo *frmCmd::List(int position) const { return Control<DropDownCombo>(ListName(position)); }

void frmCmd::FillVesselList(int position) {
  DropDownCombo *list = List(position);
  // The old value is put back at the end, not simply false, so a caller that has set loading_
  // itself stays covered.
  const bool wasLoading = loading_;
  loading_ = true;
  list->clear();
  // Kept beside the list so that ShowRead can search the same entries without the control.
  // Position 1 is index 0.
  filled_.at(position - 1) = VesselEntries(position);
  for (const VesselEntry &entry : *filled_.at(position - 1))
    list->addItem(entry.Description, entry.Record);
  // Adding to an empty list selects its first item; -1 takes that choice away again.
  list->setCurrentIndex(-1);
  loading_ = wasLoading;
}

void frmCmd::FillVesselLists() {
  for (int position = 1; position <= 6; ++position)
    FillVesselList(position);
}

FormLoadResult frmCmd::Prepare() {
  CurrentRecords records;
  const DeviceTypeRecord device = ReadDeviceRecord(records, QString(), QString());
  // Without an X axis the box of positions 1 and 2 is hidden and the box of positions 3 to 6 moves
  // to its place. The hidden lists remain and are still read and stored.
  if (!device.HasXAxis) {
    auto *lower = Control<QGroupBox>(QStringLiteral("fraUpperDeck"));
    auto *upper = Control<QGroupBox>(QStringLiteral("fraLowerDeck"));
    lower->setVisible(false);
    upper->move(upper->x(), lower->y());
  }
  return FormLoadResult::Ok();
}

void frmCmd::LoadDefaultValues() {
  // Every list filled afresh, none with a choice, whatever the page showed.
  pendingPage_.Forget();
  FillVesselLists();
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  for (int position = 1; position <= 6; ++position)
    record->Add(List(position)->currentText(), ListName(position));
  // The six descriptions come first in the record, then for each position a register and its
  // Locked flag. The register starts at 0; the record number comes from SetFields, ShowRead or
  // ShowFields.
  for (int position = 1; position <= 6; ++position) {
    record->Add(QVariant::fromValue(qint16(0)), RegisterKey(position));
    record->Add(true, RegisterKey(position) + QStringLiteral("Locked"));
  }
  for (int position = 1; position <= 6; ++position)
    if (const auto field = record->Item(ListName(position)))
      field->Caption = VesselCaption(position);
  record->Text = Title() + u' ';
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  pendingPage_.GetFields(oCmdFields, sKey, [this](Fields &record) { ShowRead(record); });
}

void frmCmd::ShowRead(Fields &record) {
  for (int position = 1; position <= 6; ++position) {
    // A list never filled is filled when the command is loaded.
    const QList<VesselEntry> *entries = filled_.at(position - 1) ? &*filled_.at(position - 1) : nullptr;
    if (!entries) {
      // The entries read here stay in the shared VesselLists, so a position is read once per such
      // object.
      VesselLists &fresh = *fresh_.Get([] { return std::make_shared<VesselLists>(); });
      if (!fresh.at(position - 1))
        fresh.at(position - 1) = VesselEntries(position);
      entries = &*fresh.at(position - 1);
    }
    const QString stored = VariantText(record.Value(ListName(position)));
    // The first description that matches without regard to case gives the number: for position 3,
    // a match with record 12 sets Register10 to 12. Without a match the register keeps what it
    // held.
    for (const VesselEntry &entry : *entries)
      if (entry.Description.compare(stored, Qt::CaseInsensitive) == 0) {
        record.SetValue(RegisterKey(position), QVariant::fromValue(qint32(entry.Record)));
        break;
      }
  }
  record.Text = Title() + u' ';
  record.Changed = false;
}

void frmCmd::ShowFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  for (int position = 1; position <= 6; ++position) {
    DropDownCombo *list = List(position);
    // A list never filled would show nothing, and a later Set would empty
    // the stored description.
    if (list->count() == 0)
      FillVesselList(position);
    const QString stored = VariantText(record->Value(ListName(position)));
    int index = -1;
    for (int i = 0; i < list->count() && index < 0; ++i)
      if (list->itemText(i).compare(stored, Qt::CaseInsensitive) == 0)
        index = i;
    // A description no longer in the list (labware deleted or moved) is
    // shown as no choice; its register keeps the stored record.
    list->setCurrentIndex(index);
    if (index >= 0)
      record->SetValue(RegisterKey(position), QVariant::fromValue(qint32(list->itemData(index).toInt())));
  }
  record->Text = Title() + u' ';
  // Cleared last, because setCurrentIndex can run the handler that marks the page modified.
  record->Changed = false;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  for (int position = 1; position <= 6; ++position) {
    DropDownCombo *list = List(position);
    // Without a choice the stored description and register stay.
    if (list->currentIndex() < 0)
      continue;
    record->SetValue(ListName(position), list->currentText());
    record->SetValue(RegisterKey(position), QVariant::fromValue(qint32(list->currentData().toInt())));
  }
  record->Text = Title() + u' ';
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &, bool) {
  // The returned pass is not needed, since this command has no text to give in any pass.
  runstate::EndPassWithoutQueries(oCmdFields);
  return {};
}

} // namespace stagemap
