/*
 * Runs the page of the Main Sequence command, which has two faces in the same grid cell: an
 * instrument frame with lists of installed parts, or a generic frame that names the allowed
 * pipettors. Prepare picks one from the device module in the ini file, and the loading and storing
 * methods branch on that same choice. On the instrument frame the lists form a chain of module,
 * nest, head and tip, each filtered by the choices above it, so they must be filled and chosen in
 * that order. Storing writes both the shown texts and the record numbers behind them, then derives
 * the hidden fields.
 */
#include "frmcmd.h"

#include "appdata.h"
#include "checkfollow.h"
#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "flowcontrol.h"
#include "formlanguage.h"
#include "inihelper.h"
#include "instrumentlists.h"
#include "listhelpers.h"
#include "mainsequence.h"
#include "runstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace mainsequence {

namespace {

// Compared, with case, against field 1 of the module, head and tip records to decide which parts
// belong together.
const QString kSerialDilute = QStringLiteral("SERIALDILUTE");
const QString kMicrotiter = QStringLiteral("MICROTITER");

const LanguageStrings &PluginStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::MainSequence);
  return table;
}

// Ini records may be shorter than the field asked for; a missing field reads as empty text instead
// of running past the end.
QString FieldOf(const QStringList &record, int i) { return i < record.size() ? record.at(i) : QString(); }

// A truth value of a record; a text that is none counts as set, so the test
// it belongs to is passed over.
bool FlagOrSkip(const QStringList &record, int i) {
  // A record too short to hold the flag passes as well.
  return i < record.size() ? conv::ToBoolean(record.at(i).trimmed()).value_or(true) : true;
}

// Splitting an empty string would give one empty piece, so an empty list is returned for it
// instead.
QStringList Pieces(const QString &list) { return list.isEmpty() ? QStringList() : list.split(u','); }

} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::MainSequence, PluginStrings()) {
  QWidget *frame = Frame();
  auto *layout = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Main Sequence"));
  layout->addWidget(picture, 0, 0);
  layout->addWidget(title, 0, 1);

  // The instrument frame.
  auto *pellion = new QGroupBox(frame);
  pellion->setObjectName(QStringLiteral("fraPellion"));
  pellion->setFlat(true);
  fraPellion_ = pellion;
  auto *grid = new QGridLayout(pellion);
  // The object name is the same key the command's field uses.
  const auto combo = [&](const QString &name) {
    auto *box = new QComboBox(pellion);
    box->setObjectName(name);
    return box;
  };
  const auto check = [&](const QString &name) {
    auto *box = new QCheckBox(pellion);
    box->setObjectName(name);
    return box;
  };
  cboDeviceType_ = combo(kDeviceField);
  cboCage_ = combo(kCageField);
  chkHead_ = check(kHeadCheckField);
  cboNest_ = combo(kNestField);
  cboHead_ = combo(kHeadField);
  chkOrigin_ = check(kOriginField);
  chkTip_ = check(kTipCheckField);
  cboTip_ = combo(kTipField);
  // The label numbers are fixed handles, not positions: SetControlStates and HideNestRow look up
  // 4, 5, 6 and 11 by number.
  grid->addWidget(AddFieldLabel(pellion, 10, QStringLiteral("Pellion")), 0, 0, 1, 2);
  grid->addWidget(cboDeviceType_, 0, 2);
  grid->addWidget(AddFieldLabel(pellion, 7, QStringLiteral("Pipetting Module")), 1, 0, 1, 2);
  grid->addWidget(cboCage_, 1, 2);
  grid->addWidget(chkHead_, 2, 0);
  grid->addWidget(AddFieldLabel(pellion, 8, QStringLiteral("Pre-Installed Pipette Head")), 2, 1, 1, 2);
  grid->addWidget(AddFieldLabel(pellion, 4, QStringLiteral("Nest Type")), 3, 1);
  grid->addWidget(cboNest_, 3, 2);
  grid->addWidget(AddFieldLabel(pellion, 6, QStringLiteral("Head Type")), 4, 1);
  grid->addWidget(cboHead_, 4, 2);
  grid->addWidget(chkOrigin_, 5, 0, Qt::AlignRight);
  grid->addWidget(AddFieldLabel(pellion, 11, QStringLiteral("Reset to aspirate origin")), 5, 1, 1, 2);
  grid->addWidget(chkTip_, 6, 0);
  grid->addWidget(AddFieldLabel(pellion, 9, QStringLiteral("Pre-Installed Pipette Tip")), 6, 1, 1, 2);
  grid->addWidget(AddFieldLabel(pellion, 5, QStringLiteral("Tip Type")), 7, 1);
  grid->addWidget(cboTip_, 7, 2);
  grid->setColumnStretch(2, 1);

  // The generic frame.
  auto *generic = new QGroupBox(frame);
  generic->setObjectName(QStringLiteral("fraGeneric"));
  generic->setFlat(true);
  fraGeneric_ = generic;
  auto *ggrid = new QGridLayout(generic);
  auto *intro = AddFieldLabel(
      generic, 0,
      QStringLiteral("Specify whether this sequence file can be used with any pipettor head type or with range of "
                     "specific types. If you select to associate this file with a specific range of types, a "
                     "validation warning will be displayed during file validation if the head type is changed to a "
                     "different one that is not selected in the list below."));
  intro->setWordWrap(true);
  optAny_ = new QRadioButton(generic);
  optAny_->setObjectName(kAnyField);
  optSpecific_ = new QRadioButton(generic);
  optSpecific_->setObjectName(kSpecificField);
  lstPipettors_ = new QListWidget(generic);
  lstPipettors_->setObjectName(kPipettorsField);
  lstPipettors_->setSelectionMode(QAbstractItemView::MultiSelection);
  lstPipettors_->setAccessibleName(QStringLiteral("Specific pipettors")); // the option "Specific" chooses from it
  lblSelectCount_ = new QLabel(QStringLiteral("0 items selected"), generic);
  lblSelectCount_->setObjectName(QStringLiteral("lblSelectCount"));
  auto *selectAll = new QPushButton(QStringLiteral("SelectAll"), generic);
  selectAll->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), 0));
  auto *selectNone = new QPushButton(QStringLiteral("Select None"), generic);
  selectNone->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), 1));
  ggrid->addWidget(intro, 0, 0, 1, 4);
  // Labels 1, 2 and 3 also supply the field captions in AddCmdFields, so renumbering them would
  // change those captions.
  ggrid->addWidget(AddFieldLabel(generic, 1, QStringLiteral("Pipettor type")), 1, 0, 2, 1);
  ggrid->addWidget(optAny_, 1, 1);
  ggrid->addWidget(AddFieldLabel(generic, 2, QStringLiteral("Any")), 1, 2);
  ggrid->addWidget(optSpecific_, 2, 1);
  ggrid->addWidget(AddFieldLabel(generic, 3, QStringLiteral("Specific")), 2, 2);
  ggrid->addWidget(lstPipettors_, 3, 0, 1, 4);
  ggrid->addWidget(lblSelectCount_, 4, 0, 1, 2);
  ggrid->addWidget(selectAll, 4, 2);
  ggrid->addWidget(selectNone, 4, 3);

  // Both frames take the same cell; Prepare makes exactly one of them visible.
  layout->addWidget(pellion, 1, 0, 1, 2);
  layout->addWidget(generic, 1, 0, 1, 2);
  layout->setRowStretch(2, 1);
  layout->setColumnStretch(1, 1);
  frame->resize(460, 340);

  // The user's choices: a list refills the lists below it.
  QObject::connect(cboDeviceType_, &QComboBox::activated, cboDeviceType_, [this] { MarkModified(); });
  // The signal activated comes only from the user, not from setCurrentIndex. Code that chooses an
  // entry itself must therefore refill the lists below by hand, as ShowValues does.
  QObject::connect(cboCage_, &QComboBox::activated, cboCage_, [this] {
    if (bLoading_)
      return;
    FillNestTypeList();
    MarkModified();
  });
  QObject::connect(cboNest_, &QComboBox::activated, cboNest_, [this] {
    if (bLoading_)
      return;
    FillHeadTypeList();
    MarkModified();
  });
  QObject::connect(cboHead_, &QComboBox::activated, cboHead_, [this] {
    if (bLoading_)
      return;
    FillTipTypeList();
    MarkModified();
  });
  QObject::connect(cboTip_, &QComboBox::activated, cboTip_, [this] { MarkModified(); });
  // Unticking the head also unticks the tip. StorePage looks at the tip box alone, so a tick left
  // behind would store a tip register for a command without a head.
  FollowCheck(chkHead_, chkHead_, [this](bool checked) {
    SetControlStates();
    if (!checked)
      chkTip_->setChecked(false);
    MarkModified();
  });
  FollowCheck(chkTip_, chkTip_, [this] {
    SetControlStates();
    MarkModified();
  });
  FollowCheck(chkOrigin_, chkOrigin_, [this] { MarkModified(); });
  // An empty list of names matches no entry, so choosing "Any" drops the whole selection, while
  // "Specific" keeps what is there.
  QObject::connect(optAny_, &QRadioButton::clicked, optAny_, [this] {
    UpdatePipettorListState();
    SelectPipettors(QString());
    MarkModified();
  });
  QObject::connect(optSpecific_, &QRadioButton::clicked, optSpecific_, [this] {
    UpdatePipettorListState();
    MarkModified();
  });
  // Selection changes made by code arrive here too, which is why SelectPipettors blocks the list's
  // signals while it works.
  QObject::connect(lstPipettors_, &QListWidget::itemSelectionChanged, lstPipettors_, [this] {
    UpdateSelectCount();
    MarkModified();
  });
  const auto selectAllOrNone = [this](bool all) {
    // Nothing to do on an empty list.
    if (lstPipettors_->count() == 0)
      return;
    // Signals are not blocked here, so a changed selection reaches the handler above and marks the
    // page modified.
    if (all)
      lstPipettors_->selectAll();
    else
      lstPipettors_->clearSelection();
    // NoUpdate moves the current row to the top without altering the selection just made.
    lstPipettors_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    UpdateSelectCount();
  };
  QObject::connect(selectAll, &QPushButton::clicked, selectAll, [selectAllOrNone] { selectAllOrNone(true); });
  QObject::connect(selectNone, &QPushButton::clicked, selectNone, [selectAllOrNone] { selectAllOrNone(false); });
}

FormLoadResult frmCmd::Prepare() {
  // An unknown answer counts as not excluded. This has to be set before HideNestRow, which reads
  // it.
  bKVXExcluded_ = IsKVXExcluded().value_or(false);
  HideNestRow();
  // PellionMode depends on this name, so it is read before the frames are shown or hidden.
  sDeviceModule_ = IniHelper().ReadValue(QStringLiteral("Objects"), QStringLiteral("Connect"),
                                         AppDataFile(QStringLiteral("Orbelle.ini")), QString());
  // The module's name is also the name of its ini file: a module "Abc" reads its pipettors from
  // "Abc.ini".
  sDeviceIniFile_ = AppDataFile(sDeviceModule_ + QStringLiteral(".ini"));
  fraPellion_->setVisible(PellionMode());
  fraGeneric_->setVisible(!PellionMode());
  return FormLoadResult::Ok();
}

QString frmCmd::DefaultHelpFile() const { return CmdFormBase::DefaultHelpFile(); }

bool frmCmd::PellionMode() const { return IsPellion(sDeviceModule_); }

void frmCmd::SetNodeText(Fields &record) const { record.Text = Title() + u' '; }

// ---- the lists ------------------------------------------------------------------

QString frmCmd::FillTypeList(QComboBox *list, const QString &section,
                             const std::function<bool(const QStringList &)> &admit) {
  // Fills a list from the numbered records of an ini section and selects the installed one.
  // Numbering starts at Item1 and the first empty value ends it, so with Item1, Item2 and Item4
  // present the last is not reached. Records that admit refuses are skipped without ending the
  // loop.
  const QString ini = PellionIni();
  const IniHelper reader;
  const QString installed = reader.ReadValue(section, QStringLiteral("Installed"), ini, QString());
  list->clear();
  int chosen = -1;
  for (int n = 1;; ++n) {
    const QString value = reader.ReadValue(section, QStringLiteral("Item") + QString::number(n), ini, QString());
    if (value.isEmpty())
      break;
    const QStringList record = value.split(u',');
    if (!admit(record))
      continue;
    // The record number travels as item data because filtering shifts the rows: if Item1 is
    // refused, Item2 sits at index 0 but still carries 2.
    list->addItem(QString(record.at(0)).remove(u'"'), n);
    if (installed == QString::number(n))
      chosen = list->count() - 1;
  }
  // A list whose installed record is not listed chooses nothing.
  list->setCurrentIndex(chosen);
  // Returned as read, so a caller can tell "none installed" from an installed record that the
  // filter left out.
  return installed;
}

namespace {
// Zero stands for no installed record, and callers then fall back to the first entry. A nonzero
// number that is not listed leaves the list without a choice, except for heads, which fall back
// there too.
bool NoInstalled(const QString &installed) { return conv::LeadingNumber(installed) == 0; }
} // namespace

// Looks the full record up again by its number, since the list keeps only the name. With nothing
// chosen the result is empty, which the fill methods use to stop the chain.
QStringList frmCmd::ChosenRecord(const QComboBox *list, const QString &section) const {
  if (list->currentIndex() < 0)
    return {};
  return TypeRecord(section, qint16(list->currentData().toInt()));
}

void frmCmd::FillDeviceTypeList() {
  const QString installed =
      FillTypeList(cboDeviceType_, QStringLiteral("DeviceType"), [](const QStringList &) { return true; });
  if (NoInstalled(installed) && cboDeviceType_->count() > 0)
    cboDeviceType_->setCurrentIndex(0);
}

void frmCmd::FillCageTypeList() {
  // If the installed module is one of those left out, no entry is chosen, and the nest and head
  // lists below then come out empty.
  const QString installed = FillTypeList(cboCage_, QStringLiteral("CageType"), [this](const QStringList &record) {
    return !(bKVXExcluded_ && FieldOf(record, 1) == kSerialDilute);
  });
  if (NoInstalled(installed) && cboCage_->count() > 0)
    cboCage_->setCurrentIndex(0);
}

void frmCmd::FillNestTypeList() {
  const QStringList cage = ChosenRecord(cboCage_, QStringLiteral("CageType"));
  // This kind has no nest. The single placeholder carries record number 0, so storing the page
  // writes 0 as the nest's register.
  if (FieldOf(cage, 1) == kMicrotiter) {
    cboNest_->clear();
    cboNest_->addItem(QStringLiteral("Not applicable"), 0);
    cboNest_->setCurrentIndex(0);
    return;
  }
  // Without a module there is nothing to filter by, so entries from an earlier module are removed.
  if (cage.isEmpty()) {
    cboNest_->clear();
    return;
  }
  const QString installed =
      FillTypeList(cboNest_, QStringLiteral("NestType"), [](const QStringList &) { return true; });
  if (NoInstalled(installed) && cboNest_->count() > 0)
    cboNest_->setCurrentIndex(0);
}

void frmCmd::FillHeadTypeList() {
  const QStringList cage = ChosenRecord(cboCage_, QStringLiteral("CageType"));
  if (cage.isEmpty()) {
    cboHead_->clear();
    return;
  }
  const QString kind = FieldOf(cage, 1);
  double channels = 0;
  // The channel count follows the first four characters of the nest's field 1: a text such as
  // "ABCD8" gives 8.
  if (kind == kSerialDilute)
    channels = conv::LeadingNumber(FieldOf(ChosenRecord(cboNest_, QStringLiteral("NestType")), 1).mid(4));
  const QString installed = FillTypeList(cboHead_, QStringLiteral("HeadType"), [&](const QStringList &record) {
    if (FieldOf(record, 1) != kind)
      return false;
    // With a serial-dilution module and a nest of 8 channels, heads with a count of 8 or 1 are
    // listed and one of 12 is not. For the microtiter kind each head of that kind is listed.
    const double count = conv::LeadingNumber(FieldOf(record, 5));
    return kind == kMicrotiter || count == channels || (kind == kSerialDilute && count == 1);
  });
  // Unlike the other lists, this one also falls back to its first entry when the installed head
  // does not suit the chosen nest. findData matches the record number stored as item data, not the
  // row.
  const int installedIndex = cboHead_->findData(installed.toInt());
  if ((NoInstalled(installed) || installedIndex < 0) && cboHead_->count() > 0)
    cboHead_->setCurrentIndex(0);
}

void frmCmd::FillTipTypeList() {
  const QString kind = FieldOf(ChosenRecord(cboCage_, QStringLiteral("CageType")), 1);
  const QStringList head = ChosenRecord(cboHead_, QStringLiteral("HeadType"));
  // Field 16 of the head names its form and field 5 gives its channels; together they pick which
  // flag of a tip record is consulted.
  const QString name = FieldOf(head, 16);
  const double channels = conv::LeadingNumber(FieldOf(head, 5));
  const QString installed = FillTypeList(cboTip_, QStringLiteral("TipType"), [&](const QStringList &record) {
    if (kind.isEmpty() || FieldOf(record, 1) != kind)
      return false;
    // One matching clause is enough. A head named "8_CH" takes tips whose field 16 is set, and a
    // microtiter head with 96 channels takes those whose field 12 is set. With no module chosen,
    // kind is empty and the test above has already refused the tip.
    return (name == QLatin1String("12_CH") && FlagOrSkip(record, 17)) ||
           (name == QLatin1String("8_CH") && FlagOrSkip(record, 16)) ||
           (name == QLatin1String("1_CH_SHORT") && FlagOrSkip(record, 14)) ||
           (name == QLatin1String("1_CH_LONG") && FlagOrSkip(record, 15)) ||
           (kind == kMicrotiter && FlagOrSkip(record, 12) && channels == 96) ||
           (kind == kMicrotiter && FlagOrSkip(record, 13) && channels == 384);
  });
  if (NoInstalled(installed) && cboTip_->count() > 0)
    cboTip_->setCurrentIndex(0);
}

void frmCmd::FillPipettorList() {
  const IniHelper reader;
  // Starts from an empty list each time, so any selection is lost and has to be put back by
  // SelectPipettors.
  lstPipettors_->clear();
  for (int n = 1;; ++n) {
    const QString value = reader.ReadValue(QStringLiteral("Pipettor"), QStringLiteral("Item") + QString::number(n),
                                           sDeviceIniFile_, QString());
    if (value.isEmpty())
      break;
    // The name is the part before the first comma, so it holds no comma itself. That is what lets
    // GetSelectedPipettors join names with commas and SelectPipettors split them again.
    auto *item = new QListWidgetItem(QString(value.split(u',').at(0)).remove(u'"'), lstPipettors_);
    item->setData(Qt::UserRole, n);
  }
}

// The list is open to the user only while "Specific" is chosen.
void frmCmd::UpdatePipettorListState() { EnableControl(lstPipettors_, optSpecific_->isChecked()); }

// Selects exactly the entries named in the comma-separated text and deselects the others. Names
// match by whole text, and a name that is no longer in the list is passed over.
void frmCmd::SelectPipettors(const QString &sList) {
  ShowPendingPage();
  const QStringList pieces = Pieces(sList);
  // Keeps a selection made by code from marking the page modified. The handler's other task, the
  // count, is therefore done by hand at the end.
  const QSignalBlocker blocker(lstPipettors_);
  for (int i = 0; i < lstPipettors_->count(); ++i) {
    QListWidgetItem *item = lstPipettors_->item(i);
    item->setSelected(pieces.contains(item->text()));
  }
  if (lstPipettors_->count() > 0)
    lstPipettors_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  UpdateSelectCount();
}

// Names come out in list order, not in the order they were clicked.
QString frmCmd::GetSelectedPipettors() const {
  QStringList selected;
  for (int i = 0; i < lstPipettors_->count(); ++i)
    if (lstPipettors_->item(i)->isSelected())
      selected.append(lstPipettors_->item(i)->text());
  return selected.join(u',');
}

void frmCmd::UpdateSelectCount() {
  int count = 0;
  for (int i = 0; i < lstPipettors_->count(); ++i)
    count += lstPipettors_->item(i)->isSelected() ? 1 : 0;
  lblSelectCount_->setText(count == 1 ? QStringLiteral("1 item selected")
                                      : QString::number(count) + QStringLiteral(" items selected"));
}

// Applies the rule that nest, head, origin and tip can be used only with a pre-installed head. It
// sets enabled states only; no tick or choice changes here.
void frmCmd::SetControlStates() {
  const bool head = chkHead_->isChecked();
  const bool tip = chkTip_->isChecked();
  EnableControl(cboNest_, head);
  EnableControl(cboHead_, head);
  for (int label : {4, 6, 11, 5})
    if (auto *control = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), label)))
      control->setEnabled(head);
  chkOrigin_->setEnabled(head);
  chkTip_->setEnabled(head);
  // The tip list needs both ticks, whereas the tip box itself needs only the head.
  EnableControl(cboTip_, head && tip);
}

void frmCmd::HideNestRow() {
  auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), 4));
  // Nothing happens unless the exclusion applies and the row is still showing, so repeated calls
  // do no harm.
  if (!bKVXExcluded_ || !label || label->isHidden())
    return;
  // The rows below close the gap: hidden widgets take no room in the grid.
  label->hide();
  // The hidden list is still filled and stored like the others, as the head list may depend on it.
  cboNest_->hide();
}

void frmCmd::LoadDefaultValues() {
  // A setting that does not read as a Boolean leaves its box as it was.
  ShowPendingPage();
  // The earlier value is put back at the end instead of false, so a call made during another load
  // does not end that load's guard.
  const bool wasLoading = bLoading_;
  bLoading_ = true;
  const QString ini = PellionIni();
  const IniHelper reader;
  const auto setting = [&](const QString &key, const QString &fallback) {
    // The result has no value when the text is not a Boolean, and each caller below then skips its
    // box.
    return conv::ToBoolean(reader.ReadValue(QStringLiteral("Settings_MainSequence"), key, ini, fallback));
  };
  if (PellionMode()) {
    // The order is fixed: each of these lists filters by the choice in the ones before it.
    FillDeviceTypeList();
    FillCageTypeList();
    FillNestTypeList();
    FillHeadTypeList();
    if (const auto head = setting(QStringLiteral("PreinstalledHead"), QStringLiteral("0")))
      chkHead_->setChecked(*head);
    if (const auto origin = setting(QStringLiteral("ResetToAspirateOrigin"), QStringLiteral("1")))
      chkOrigin_->setChecked(*origin);
    // Tips depend on the chosen head, so this comes after FillHeadTypeList.
    FillTipTypeList();
    // Set after the head box, whose handler clears the tip when the head is unticked.
    if (const auto tip = setting(QStringLiteral("PreinstalledTip"), QStringLiteral("0")))
      chkTip_->setChecked(*tip);
    // Called directly because a box that already had the right state may not have run its handler.
    SetControlStates();
  } else {
    optAny_->setChecked(true);
    optSpecific_->setChecked(false);
    FillPipettorList();
    UpdatePipettorListState();
  }
  bLoading_ = wasLoading;
}

// ---- the members ------------------------------------------------------------------

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  if (PellionMode()) {
    // A new command holds what the page shows (its defaults), registers and
    // limits included, from the moment it exists, not only once it is Set.
    const bool fresh = !record->Item(kHeadCheckField);
    // Pairs each field with the page's present value; the loop below adds them in this order.
    const QList<QPair<QString, QVariant>> controls = {
        {kDeviceField, cboDeviceType_->currentText()}, {kCageField, cboCage_->currentText()},
        {kHeadCheckField, chkHead_->isChecked()},      {kNestField, cboNest_->currentText()},
        {kHeadField, cboHead_->currentText()},         {kTipCheckField, chkTip_->isChecked()},
        {kTipField, cboTip_->currentText()},           {kOriginField, chkOrigin_->isChecked()}};
    for (const auto &[key, value] : controls)
      record->Add(value, key);
    const QVariant zero = QVariant::fromValue<qint16>(0);
    namespace key = runstate::key;
    // These hidden fields start at zero; StorePage ends by deriving the hidden values.
    for (const QString &hidden :
         {key::HeadCollect, key::TipCollect, key::VolumeMin, key::VolumeMax, key::VolumeBlowOutMax})
      record->Add(zero, hidden);
    for (int n = 1; n <= 6; ++n) {
      record->Add(zero, QStringLiteral("VALIDATE:Register%1").arg(n));
      // Registers 1 to 6 get a lock field, with 4 as the exception; registers 7 to 20 get a value
      // only.
      if (n != 4)
        record->Add(true, QStringLiteral("VALIDATE:Register%1Locked").arg(n));
    }
    for (int n = 7; n <= 20; ++n)
      record->Add(zero, QStringLiteral("VALIDATE:Register%1").arg(n));
    const QList<QPair<QString, QString>> captions = {{kDeviceField, "Pellion"},
                                                     {kCageField, "Pellion Pipetting Module"},
                                                     {kHeadCheckField, "Pellion Pre-Installed Pipette Head"},
                                                     {kNestField, "Pellion Nest Type"},
                                                     {kHeadField, "Pellion Head Type"},
                                                     {kTipCheckField, "Pellion Pre-Installed Tip"},
                                                     {kTipField, "Pellion Tip Type"},
                                                     {kOriginField, "Reset to aspirate origin"}};
    // Add is given just a value and a key, so captions are attached in a second step.
    for (const auto &[key, caption] : captions)
      if (auto field = record->Item(key))
        field->Caption = caption;
    // Comes after the registers were added, since StorePage writes into them. A record that
    // already had its head field is not overwritten with the page's registers.
    if (fresh)
      StorePage(*record);
  } else {
    record->Add(true, kAnyField);
    record->Add(false, kSpecificField);
    record->Add(QString(), kPipettorsField);
    // With the default label texts the captions read "Pipettor type : Any" and "Pipettor type :
    // Specific".
    const QString prefix = FieldLabel(1) + QStringLiteral(" : ");
    if (auto field = record->Item(kAnyField))
      field->Caption = prefix + FieldLabel(2);
    if (auto field = record->Item(kSpecificField))
      field->Caption = prefix + FieldLabel(3);
    if (auto field = record->Item(kPipettorsField))
      field->Caption = FieldLabel(1);
  }
  SetNodeText(*record);
}

// Puts a record on the page, replaying the chain of lists by hand because choosing an entry from
// code does not trigger the refills. A field the record lacks generally leaves its control as it
// was.
void frmCmd::ShowValues(const Fields &record) {
  const auto choose = [&](QComboBox *list, const QString &key) {
    // An absent value or an empty list is skipped, so the current choice stands.
    const QVariant value = record.Value(key);
    if (value.isValid() && list->count() > 0)
      list->setCurrentIndex(FindListIndex(value.toString(), list));
  };
  if (PellionMode()) {
    choose(cboDeviceType_, kDeviceField);
    // A command that holds no module (the installed one was left out of the
    // list) shows none: the first entry would be a module it does not hold.
    if (record.Value(kCageField).toString().isEmpty())
      cboCage_->setCurrentIndex(-1);
    else
      choose(cboCage_, kCageField);
    // Refilled for the module just chosen; until then the lists still belong to the module shown
    // before.
    FillNestTypeList();
    FillHeadTypeList();
    FillTipTypeList();
    if (const QVariant head = record.Value(kHeadCheckField); head.isValid())
      chkHead_->setChecked(flowcontrol::IsSet(head));
    // The head list depends on the nest, so it is filled again before the head is chosen. If the
    // defaults had a 12-channel nest and the record an 8-channel one, the record's head might
    // otherwise be missing from the list.
    choose(cboNest_, kNestField);
    FillHeadTypeList();
    FillTipTypeList();
    choose(cboHead_, kHeadField);
    // The same holds for tips, which must match the head chosen just above.
    FillTipTypeList();
    // Follows the head box for the same reason as in LoadDefaultValues: unticking the head clears
    // the tip.
    if (const QVariant tip = record.Value(kTipCheckField); tip.isValid())
      chkTip_->setChecked(flowcontrol::IsSet(tip));
    choose(cboTip_, kTipField);
    if (const QVariant origin = record.Value(kOriginField); origin.isValid())
      chkOrigin_->setChecked(flowcontrol::IsSet(origin));
    SetControlStates();
  } else {
    if (const QVariant any = record.Value(kAnyField); any.isValid())
      optAny_->setChecked(flowcontrol::IsSet(any));
    if (const QVariant specific = record.Value(kSpecificField); specific.isValid())
      optSpecific_->setChecked(flowcontrol::IsSet(specific));
    SelectPipettors(record.Value(kPipettorsField).toString());
    // The radio buttons react to clicks only, so the list's enabled state is brought in line here.
    UpdatePipettorListState();
  }
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  // The page only shows the sequence's settings: its tree text is the title.
  // A command read from a file holds its registers; what it derives from
  // them follows at once.
  pendingPage_.GetFields(oCmdFields, sKey, [this](Fields &record) {
    // Works on the record alone and touches no control; ShowFields fills the page.
    SetNodeText(record);
    if (PellionMode())
      DeriveHiddenFields(record);
  });
}

// Fills the page for one command. Defaults go in first, so settings the record does not hold show
// the configured values, and the record's own values are laid over them.
void frmCmd::ShowFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  // Filling the controls can run handlers that call MarkModified. The earlier flag is restored,
  // not cleared, so a command with edits keeps its mark.
  const bool savedChanged = record->Changed;
  LoadDefaultValues();
  ShowValues(*record);
  SetNodeText(*record);
  record->Changed = savedChanged;
}

// Lays the values over the page as it stands, without loading the defaults first.
void frmCmd::RestorePage(const Fields &shown) { ShowValues(shown); }

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  // A page whose filling is still pending would hold another command's values, and these would be
  // stored here.
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  if (!PellionMode()) {
    record->SetValue(kAnyField, optAny_->isChecked());
    record->SetValue(kSpecificField, optSpecific_->isChecked());
    record->SetValue(kPipettorsField, GetSelectedPipettors());
    SetNodeText(*record);
    return;
  }
  StorePage(*record);
  SetNodeText(*record);
}

// Writes the instrument frame into the record: each list's text, the record number behind it as a
// register, and the ticks. SetFields uses it for edits and AddCmdFields for new commands, so both
// store the same set.
void frmCmd::StorePage(Fields &record) {
  // The register of a list: the record number of the entry its stored text names.
  const auto store = [&](QComboBox *list, const QString &key, const QString &registerKey) {
    record.SetValue(key, list->currentText());
    // The register holds the ini record number, not the row: if Item1 was filtered out and Item3
    // sits at index 1, 3 is stored. With an empty list the register keeps its earlier value.
    if (list->count() > 0)
      record.SetValue(registerKey,
                      QVariant::fromValue<qint32>(list->itemData(FindListIndex(list->currentText(), list)).toInt()));
  };
  const QVariant zero = QVariant::fromValue<qint16>(0);
  store(cboDeviceType_, kDeviceField, QStringLiteral("VALIDATE:Register6"));
  store(cboCage_, kCageField, QStringLiteral("VALIDATE:Register3"));
  record.SetValue(kHeadCheckField, chkHead_->isChecked());
  // Without a head the registers of head and nest become 0, while the stored names and the origin
  // setting stay as they were.
  if (chkHead_->isChecked()) {
    store(cboNest_, kNestField, QStringLiteral("VALIDATE:Register5"));
    store(cboHead_, kHeadField, QStringLiteral("VALIDATE:Register1"));
    record.SetValue(kOriginField, chkOrigin_->isChecked());
  } else {
    record.SetValue(QStringLiteral("VALIDATE:Register1"), zero);
    record.SetValue(QStringLiteral("VALIDATE:Register5"), zero);
  }
  record.SetValue(kTipCheckField, chkTip_->isChecked());
  // Looks only at the tip box; the head's handler has already cleared it when the head was
  // unticked.
  if (chkTip_->isChecked())
    store(cboTip_, kTipField, QStringLiteral("VALIDATE:Register2"));
  else
    record.SetValue(QStringLiteral("VALIDATE:Register2"), zero);
  // Last, because the hidden fields are derived from the registers written above.
  DeriveHiddenFields(record);
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  return mainsequence::Execute(oCmdFields, sKey, sDeviceModule_, sModuleKind_);
}

std::shared_ptr<Fields> frmCmd::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                          const QString &sKey, bool &bResetHidden) {
  auto entry = CmdFormBase::AddToList(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
  // Makes sure the child list has the query record that commands consult and update when they run.
  runstate::EnsureQuery(oChildCmdFields);
  return entry;
}

bool frmCmd::ValidateFields(Fields &oFields, bool) {
  // Remembered before the check, since Validate may set the head field itself; comparing both
  // states shows whether it did.
  const bool hadHead = flowcontrol::IsSet(oFields, kHeadCheckField);
  const bool valid = Validate(oFields, sDeviceModule_, sDeviceIniFile_);
  // A check that gives the shown command its head ticks the box the page
  // shows for it too (storing the page must not take the head away again).
  if (PellionMode() && !hadHead && flowcontrol::IsSet(oFields, kHeadCheckField) && !pendingPage_.Holds() &&
      CurrentRecord().get() == &oFields) {
    // The handler would mark the page modified, though the user changed nothing, so it is silenced
    // and only its SetControlStates is called. A page still pending is left alone, as it will be
    // filled from the record later.
    const QSignalBlocker quiet(chkHead_);
    chkHead_->setChecked(true);
    SetControlStates();
  }
  return valid;
}

} // namespace mainsequence
