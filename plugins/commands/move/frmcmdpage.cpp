// The Move page's lists, well patterns, well grid, stored defaults and the
// moving of a command's fields to and from the page.
#include "frmcmd.h"

#include "cmdfields.h"
#include "fields.h"
#include "formlanguage.h"
#include "imagecombo.h"
#include "inihelper.h"
#include "listhelpers.h"
#include "move.h"
#include "movepage.h"
#include "recordreaders.h"
#include "settingstext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QWidget>

namespace move {

namespace {

// Section of the instrument file that holds the page's stored defaults. SaveDefaultValues writes
// it and LoadDefaultValues reads it back.
const QString kSettings = QStringLiteral("Settings_Move");
// Runs parallel to kRangeKeys: entry i here is the control whose default is stored under entry i
// there. LoadDefaultValues pairs the two by index up to 6, so an entry added or moved in one needs
// the same in the other and in that bound.
const char *const kRangeLists[] = {"cboRowStart",    "cboRowEnd",    "cboRowIncrement",
                                   "cboColumnStart", "cboColumnEnd", "cboColumnIncrement"};
const char *const kRangeKeys[] = {"RowStart", "RowEnd", "RowIncrement", "ColumnStart", "ColumnEnd", "ColumnIncrement"};

// Raises a flag for the life of the guard, then lowers it.
struct FlagGuard {
  explicit FlagGuard(bool &flag) : flag_(flag) { flag_ = true; }
  // The flag goes to false, not back to the value it had. A second guard on the same flag inside
  // the life of the first would therefore lower it too early.
  ~FlagGuard() { flag_ = false; }
  FlagGuard(const FlagGuard &) = delete;
  FlagGuard &operator=(const FlagGuard &) = delete;
  bool &flag_;
};

// Twips at the screen's resolution.
int Pixels(int twips, const QWidget *widget) {
  const QScreen *screen = widget ? widget->screen() : nullptr;
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  // An inch has 1440 twips. At 96 dpi a width of 285 twips gives 285 * 96 / 1440 = 19 pixels, and
  // 325 gives 21.67, rounded to 22. Without a widget or a screen 96 dpi is assumed.
  return qRound(twips * dpi / 1440.0);
}

// A value read from the settings as a Boolean: a non-zero number or True.
std::optional<bool> StoredBoolean(const QString &text) {
  // The number is tried first, so "0" is false while "1" and "-1" are true. Text that is neither a
  // number nor True or False, empty text included, gives no value, and the caller decides: the
  // stage riser box then stays as it is, while the option buttons take false.
  bool isNumber = false;
  const double number = text.trimmed().toDouble(&isNumber);
  if (isNumber)
    return number != 0;
  if (text.trimmed().compare(u"True", Qt::CaseInsensitive) == 0)
    return true;
  if (text.trimmed().compare(u"False", Qt::CaseInsensitive) == 0)
    return false;
  return std::nullopt;
}

// A field already held as a Boolean is used as it is; another type goes through its text. What
// StoredBoolean cannot read counts as false.
bool FieldBoolean(const Fields &record, const char *key) {
  const QVariant value = record.Value(QString::fromLatin1(key));
  if (value.typeId() == QMetaType::Bool)
    return value.toBool();
  return StoredBoolean(value.toString()).value_or(false);
}

// Runs the handler of a combo box even when the index does not change.
void SelectIndex(QComboBox *combo, int index) {
  if (!combo)
    return;
  // Qt reports an index only when it changes. After a refill with signals blocked the wanted entry
  // is often current already, since the first item added to an empty list becomes current, so the
  // signal is sent by hand and the work that depends on the choice still gets done.
  if (combo->currentIndex() == index)
    emit combo->currentIndexChanged(index);
  else
    combo->setCurrentIndex(index);
}

void SetOption(QRadioButton *option, bool value) {
  if (!option)
    return;
  // As in SelectIndex, the signal is sent by hand when the state is already the wanted one, so the
  // option's handler runs either way.
  if (option->isChecked() == value)
    emit option->toggled(value);
  else if (value)
    option->setChecked(true);
  else {
    // An option of an exclusive pair cannot be cleared on its own.
    option->setAutoExclusive(false);
    option->setChecked(false);
    // Exclusivity comes back at once; without it a later choice of one option would leave the
    // other checked as well.
    option->setAutoExclusive(true);
  }
}

// Record `number` as `read` gives it; kept in `memo` (when there is one) so
// that it is read only once.
template <class Memo, class Record, class Read>
Record Remembered(std::optional<Memo> *memo, QHash<qint32, Record> Memo::*records, qint32 number, Read read) {
  // `records` is a member pointer that picks which table of the memo to use. Without a memo, or
  // while the optional is empty, `kept` is null and each call reads the record afresh.
  QHash<qint32, Record> *kept = memo && *memo ? &((**memo).*records) : nullptr;
  if (kept)
    if (const auto found = kept->constFind(number); found != kept->cend())
      return *found;
  // The number is the key in the memo, but the reader takes its text form. Whatever the reader
  // gives is kept, a record for a number that has no entry included, so such a number is not read
  // again either.
  Record record = read(QString::number(number));
  if (kept)
    kept->insert(number, record);
  return record;
}

} // namespace

// A control that is not on the page counts as unchecked.
bool frmCmd::IsChecked(const char *name) const {
  const auto *button = Control<QAbstractButton>(QString::fromLatin1(name));
  return button && button->isChecked();
}

// isHidden() tells whether the option itself was hidden, as HideWellSelection does. isVisible()
// would not do here: it is also false while the page around the option is not on screen.
bool frmCmd::ByWellEnabled() const {
  const auto *option = Control<QRadioButton>(QStringLiteral("optByWell"));
  return option && option->isEnabled() && !option->isHidden();
}

bool frmCmd::ByIncrementEnabled() const {
  const auto *option = Control<QRadioButton>(QStringLiteral("optByIncrement"));
  return option && option->isEnabled();
}

void frmCmd::SelectText(const char *name, const QString &text) {
  QComboBox *combo = Combo(name);
  if (combo && combo->count() > 0)
    SelectIndex(combo, FindListIndex(text, combo));
}

QWidget *frmCmd::FindControl(const QString &name) const {
  // A null pointer in the map counts as not found and leads to a new search. Names without a
  // control are not stored, so asking for one rebuilds the map at each call and ends in null.
  if (const auto found = controls_.constFind(name); found != controls_.cend() && *found)
    return *found;
  // The page's widgets live as long as the form: one search finds them all.
  controls_.clear();
  // When several controls share a name, the first one in Controls() is kept.
  for (QWidget *control : Controls())
    if (!control->objectName().isEmpty() && !controls_.contains(control->objectName()))
      controls_.insert(control->objectName(), control);
  return controls_.value(name);
}

void frmCmd::RefreshRecords() {
  // The key stands for the present settings text. While it equals the memo's key, the records and
  // all that the memo holds stay in use; a different key reloads the records and drops the memo,
  // with its stored defaults and its ListsFilled mark.
  const QByteArray key = SettingsTextKey();
  if (memo_ && !key.isEmpty() && memo_->Key == key)
    return;
  LoadCurrentRecords(records_);
  memo_.reset();
  // Nothing is kept while the instrument file is missing.
  if (!key.isEmpty()) {
    memo_.emplace();
    memo_->Key = key;
  }
}

// The memo serves only while memoInUse_ is raised, which its users do right after RefreshRecords
// has compared the key. At other times the record is read anew, because nothing has checked that
// the memo still fits the settings. Plate and Cage work the same way.
PositionRecord frmCmd::Position(qint32 number) {
  return Remembered(memoInUse_ ? &memo_ : nullptr, &RecordMemo::Positions, number,
                    [this](const QString &key) { return ReadStagePosition(records_, key, {}, {}); });
}

PlateTypeRecord frmCmd::Plate(qint32 number) {
  return Remembered(memoInUse_ ? &memo_ : nullptr, &RecordMemo::Plates, number,
                    [this](const QString &key) { return ReadPlateRecord(records_, key, {}); });
}

CageTypeRecord frmCmd::Cage(qint32 number) {
  return Remembered(memoInUse_ ? &memo_ : nullptr, &RecordMemo::Cages, number,
                    [this](const QString &key) { return ReadCageRecord(records_, key, {}); });
}

// Stored defaults -------------------------------------------------------------

void frmCmd::SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) {
  // The defaults come from the command's record, not from the page's controls, so the page's
  // values must have been moved to the record by SetFields beforehand if they are to be saved.
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  const IniHelper ini;
  // Pairs the name in the settings section with the record's field. LoadDefaultValues asks for the
  // same names, except PipetteModule, which it does not read. A name changed here must be changed
  // there too.
  struct Row {
    const char *key;
    const char *field;
  };
  static const Row rows[] = {
      {"Position", "cboPosition"},       {"UseStageRiser", "chkStageRiser"},        {"StageRiserType", "cboStageRiser"},
      {"VesselType", "cboVesselType"},   {"PipetteModule", "cboPipetteModule"},     {"HeadType", "cboHeadType"},
      {"ByIncrement", "optByIncrement"}, {"IncrementDirection", "cboIncrSequence"}, {"RowStart", "cboRowStart"},
      {"RowEnd", "cboRowEnd"},           {"RowIncrement", "cboRowIncrement"},       {"ColumnStart", "cboColumnStart"},
      {"ColumnEnd", "cboColumnEnd"},     {"ColumnIncrement", "cboColumnIncrement"}, {"ByWell", "optByWell"},
  };
  for (const Row &row : rows) {
    // A field the record lacks is passed over, and the default stored for it earlier stays in the
    // file.
    const auto field = record->Item(QString::fromLatin1(row.field));
    if (!field)
      continue;
    const QString key = QString::fromLatin1(row.field);
    QString text;
    // The check box is written as 1 or 0 and the options as True or False; StoredBoolean reads
    // both forms. The pattern is written as its number counted from 1, and the other fields as
    // their text.
    if (key == u"chkStageRiser")
      text = FieldBoolean(*record, row.field) ? QStringLiteral("1") : QStringLiteral("0");
    else if (key.startsWith(u"opt"))
      text = FieldBoolean(*record, row.field) ? QStringLiteral("True") : QStringLiteral("False");
    else if (key == u"cboIncrSequence")
      text = QString::number(field->Value.toLongLong());
    else
      text = field->Value.toString();
    // The path afresh for each write: a failed write leaves the others.
    ini.WriteValue(kSettings, QString::fromLatin1(row.key), DefaultInstrumentFile(), text);
  }
}

void frmCmd::LoadDefaultValues() {
  // A command still waiting to be shown is loaded first, so that it cannot come up later over the
  // defaults.
  ShowPendingPage();
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  // While this is up, the click handlers return before they refill lists, build wells or mark the
  // command as modified. The lists are therefore filled by hand below, in the order they depend on
  // each other: position, labware, module, channels.
  loading_ = true;
  RefreshRecords();
  // Every list below reads the same few records, several times over.
  const FlagGuard memoInUse(memoInUse_);
  // The position, stage riser and module lists are filled here only, from
  // the instrument file: filled from the same text they stay as they are.
  const bool refill = !memo_ || !memo_->ListsFilled;
  // Reads a default once for each memo and answers from the memo after that. Without a memo the
  // file is read at each call.
  const auto stored = [&](const char *key, const char *fallback) {
    const QString name = QString::fromLatin1(key);
    if (memo_)
      if (const auto found = memo_->Stored.constFind(name); found != memo_->Stored.cend())
        return *found;
    const QString value = ini.ReadValue(kSettings, name, file, QString::fromLatin1(fallback));
    if (memo_)
      memo_->Stored.insert(name, value);
    return value;
  };
  if (refill)
    FillPositionList();
  SelectText("cboPosition", stored("Position", ""));
  if (const auto riser = StoredBoolean(stored("UseStageRiser", "0")))
    if (auto *box = Control<QCheckBox>(QStringLiteral("chkStageRiser")))
      box->setCheckState(*riser ? Qt::Checked : Qt::Unchecked);
  {
    QComboBox *risers = Combo("cboStageRiser");
    if (refill)
      FillListFromIni(risers, QStringLiteral("StageRiserType"));
    SelectText("cboStageRiser", stored("StageRiserType", ""));
  }
  EnableStageRiserList();
  // Needs the position chosen above, since the position's type decides which labware is listed.
  FillVesselTypeList();
  SelectText("cboVesselType", stored("VesselType", ""));
  {
    QComboBox *modules = Combo("cboPipetteModule");
    if (refill && kvxExcluded_)
      FillListFromIni(modules, QStringLiteral("CageType"), 1, QStringLiteral("MICROTITER"));
    else if (refill)
      FillListFromIni(modules, QStringLiteral("CageType"));
    // Set only once the position, stage riser and module lists are all filled. It goes when
    // RefreshRecords drops the memo, and the next load fills the three lists again.
    if (memo_)
      memo_->ListsFilled = true;
    // A new command starts with the installed module, whatever was saved.
    const QString installed = records_.Cage.Caption;
    if (modules && modules->count() > 0)
      SelectIndex(modules, installed.isEmpty() ? 0 : FindListIndex(installed, modules));
  }
  // Reads both the labware and the module just chosen, so it cannot move above them.
  FillChannelList();
  SelectText("cboHeadType", stored("HeadType", ""));
  SetOption(Control<QRadioButton>(QStringLiteral("optByIncrement")),
            StoredBoolean(stored("ByIncrement", "1")).value_or(false));
  if (auto *patterns = Control<ImageCombo>(QStringLiteral("cboIncrSequence"))) {
    // The stored number counts from 1 and the list from 0: "3" selects index 2. Text that is no
    // number becomes 0, and that, like a number past the end of the list, leaves the choice as it
    // is.
    const int index = stored("IncrementDirection", "1").toInt();
    if (index >= 1 && index <= patterns->count())
      SelectIndex(patterns, index - 1);
  }
  for (int i = 0; i < 6; ++i)
    SelectText(kRangeLists[i], stored(kRangeKeys[i], ""));
  SetOption(Control<QRadioButton>(QStringLiteral("optByWell")), StoredBoolean(stored("ByWell", "0")).value_or(false));
  // From here the handlers act again. RefreshWellGrid does nothing while loading_ is up, and
  // EnableMoveControls then leaves the options and lists alone, so both have to run after this
  // line.
  loading_ = false;

  FillChannelList();
  RefreshWellGrid();
  FillWellRangeLists();
  FillSequencePatternList();
  EnableMoveControls(false);
  if (ByIncrementEnabled())
    BuildWellSequence();
}

// Lists -----------------------------------------------------------------------

QList<frmCmd::ListEntry> frmCmd::PositionEntries() const {
  QList<ListEntry> entries;
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  const QString section = QStringLiteral("Position_") + records_.Device.Key;
  // Items are numbered from 1 without gaps: the first empty value ends the list, and items after
  // it are not seen.
  for (int n = 1;; ++n) {
    QString value = ini.ReadValue(section, QStringLiteral("Item") + QString::number(n), file, QString());
    if (value.isEmpty())
      break;
    // With the quotes removed, the second part is the caption and the third the type. A value such
    // as 5,"Left","RESERVOIR" gives the caption Left. The type is compared as written, with case
    // and blanks.
    const QStringList fields = value.remove(u'"').split(u',');
    // An item without a type is not offered.
    if (fields.size() < 3)
      continue;
    const QString &type = fields[2];
    static const QStringList offered = {"PIPETTE", "RESERVOIR", "TIPWASH", "TIPRACK", "TIPEJECT", "DECKACCESS"};
    if (!offered.contains(type) || (kvxExcluded_ && (type == u"TIPRACK" || type == u"TIPEJECT")))
      continue;
    // The item's own number goes with the caption, not its place in the list. If Item2 is skipped,
    // the second entry carries 3, and that is the number Position() needs to read the right
    // record.
    entries.append({fields[1], n});
  }
  return entries;
}

void frmCmd::FillPositionList() {
  QComboBox *list = Combo("cboPosition");
  if (!list)
    return;
  const QString remembered = list->currentText();
  {
    // Clearing and adding would each report a change of index. With signals blocked the handler
    // runs just once, from SelectIndex below, when the list is complete.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const ListEntry &entry : PositionEntries())
      list->addItem(entry.Caption, entry.Number);
  }
  if (list->count() > 0)
    SelectIndex(list, FindListIndex(remembered, list));
}

frmCmd::VesselList frmCmd::VesselEntries(const QString &positionType) {
  VesselList vessels;
  // Stays empty for a position type not named below, TIPEJECT and DECKACCESS among them. Such a
  // position is offered no labware, and Allowed is false.
  QStringList allowed;
  if (positionType == u"PIPETTE")
    allowed = {"PLATE", "RESERVOIR"};
  else if (positionType == u"BARCODE")
    allowed = {"PLATE"};
  else if (positionType == u"RESERVOIR" || positionType == u"TIPRACK" || positionType == u"TIPWASH")
    allowed = {positionType};
  vessels.Allowed = !allowed.isEmpty();
  // The first plate without a caption ends the search; the upper bound only stops a file in which
  // there is none. A plate that has a caption but is not available is skipped without ending it.
  for (int n = 1; n < 10000; ++n) {
    const PlateTypeRecord plate = Plate(n);
    if (plate.Available) {
      // Set before the type is looked at: it tells whether any labware is available at all, not
      // whether this position can take it. FillVesselTypeList relies on the difference to tell an
      // unsuitable position from an empty set of labware.
      vessels.AnySelectable = true;
      if (allowed.contains(plate.VesselType))
        vessels.Entries.append({plate.Caption, n});
    }
    if (plate.Caption.isEmpty())
      break;
  }
  return vessels;
}

void frmCmd::FillVesselTypeList() {
  QComboBox *list = Combo("cboVesselType");
  if (!list)
    return;
  const PositionRecord position = Position(ComboItemData("cboPosition"));
  const QString type = position.PositionType.toUpper();
  const QString remembered = list->currentText();
  const bool offersNone = type == u"TIPEJECT" || type == u"DECKACCESS";
  {
    const QSignalBlocker quiet(list);
    list->clear();
    const VesselList vessels = VesselEntries(type);
    for (const ListEntry &entry : vessels.Entries)
      list->addItem(entry.Caption, entry.Number);
    // The list's state follows the position type once any labware can be
    // chosen at all; with none it keeps the state it had.
    if (vessels.AnySelectable && vessels.Allowed)
      EnableControl(list, true);
    else if (vessels.AnySelectable && offersNone) {
      EnableControl(list, false);
      // This position takes no labware, so there are no wells to choose and the move options are
      // barred with the list.
      EnableMoveControls(true);
    }
  }
  // A disabled or empty list is left without a selection step, so its handler does not run for it.
  if (list->isEnabled() && list->count() > 0)
    SelectIndex(list, FindListIndex(remembered, list));
}

void frmCmd::FillChannelList() {
  QComboBox *list = Combo("cboHeadType");
  if (!list)
    return;
  const CageTypeRecord cage = Cage(ComboItemData("cboPipetteModule"));
  const PlateTypeRecord plate = Plate(ComboItemData("cboVesselType"));
  // The first argument is the number of wells, 8 * 12 = 96 for a plate of 8 rows and 12 columns.
  const ChannelList channels =
      ChannelEntries(plate.Rows * plate.Columns, cage.Kind == u"MICROTITER", records_.Head.Channels);
  {
    const QSignalBlocker quiet(list);
    list->clear();
    for (const ChannelEntry &entry : channels.Entries)
      list->addItem(entry.Text, entry.Channels);
    // Adding the first item made it current. Taking that back leaves the list without a choice
    // when ChannelEntries names none, and makes the selection below a real change.
    list->setCurrentIndex(-1);
  }
  if (channels.Selected >= 0)
    SelectIndex(list, channels.Selected);
}

void frmCmd::FillWellRangeLists() {
  // Keeps the handlers quiet while the six lists are half filled; otherwise the wells would be
  // built from a mixture of old and new ranges. The flag is lowered at the end whatever it was on
  // entry, so a caller that had it up finds it down.
  loading_ = true;
  const PositionRecord position = Position(ComboItemData("cboPosition"));
  const PlateTypeRecord plate = Plate(ComboItemData("cboVesselType"));
  const PositionLayout layout = HeadPositionLayout(ComboItemData("cboHeadType"), plate.Rows * plate.Columns,
                                                   ComboText("cboPipetteModule") == u"96/384 Pipetting Module",
                                                   position.Field18, position.Field19);
  for (const char *name : kRangeLists)
    if (QComboBox *list = Combo(name))
      list->clear();
  const auto fill = [this](int count, const char *start, const char *end, const char *step, bool rows) {
    // Without rows or columns the three lists stay empty. BuildWellSequence then reads 0 for each
    // of them.
    if (count <= 0)
      return;
    for (int i = 1; i <= count; ++i) {
      // The row lists show the row's name but carry its number as data, and BuildWellSequence
      // takes the data. The increment list shows plain numbers for rows as well as for columns.
      const QString text = rows ? RowName(i) : QString::number(i);
      Combo(start)->addItem(text, i);
      Combo(end)->addItem(text, i);
      Combo(step)->addItem(QString::number(i), i);
    }
    // The starting choice covers everything one step at a time. With a count of 8 the increment is
    // 1, the start is entry 1 and the end is index 7, entry 8.
    SelectIndex(Combo(step), 0);
    SelectIndex(Combo(start), 0);
    SelectIndex(Combo(end), count - 1);
  };
  fill(layout.Rows, "cboRowStart", "cboRowEnd", "cboRowIncrement", true);
  fill(layout.Columns, "cboColumnStart", "cboColumnEnd", "cboColumnIncrement", false);
  loading_ = false;
}

void frmCmd::FillSequencePatternList() {
  auto *patterns = Control<ImageCombo>(QStringLiteral("cboIncrSequence"));
  if (!patterns)
    return;
  const PlateTypeRecord plate = Plate(ComboItemData("cboVesselType"));
  // With nothing chosen yet, the first pattern is taken.
  const int remembered = patterns->currentIndex() < 0 ? 0 : patterns->currentIndex();
  const auto items = PatternItems(plate.Rows * plate.Columns, ComboItemData("cboHeadType"));
  {
    const QSignalBlocker quiet(patterns);
    patterns->clear();
    for (const PatternItem &item : items)
      patterns->AddItem(item.Key, item.Text, PatternIcon(item.Key));
    // If the new list is too short for the remembered place, no pattern stays chosen, and
    // BuildWellSequence then leaves the wells as they are.
    patterns->setCurrentIndex(-1);
  }
  // The pattern keeps its place in the list, not its key.
  if (remembered < patterns->count())
    SelectIndex(patterns, remembered);
}

void frmCmd::EnableMoveControls(bool disable) {
  const PositionRecord position = Position(ComboItemData("cboPosition"));
  const bool barred = disable || position.PositionType == u"TIPCHUTE";
  const bool byRow = !barred, byColumn = !barred;
  // Picking single wells needs one channel and a position whose Field12 is set.
  const bool byWell = !barred && ComboItemData("cboHeadType") == 1 && position.Field12;
  auto *byIncrement = Control<QRadioButton>(QStringLiteral("optByIncrement"));
  auto *byWellOption = Control<QRadioButton>(QStringLiteral("optByWell"));
  // In test mode or during loading the options and lists keep their state, and only the frame's
  // visibility at the end is worked out.
  if (!testMode_ && !loading_ && byIncrement && byWellOption) {
    byIncrement->setEnabled(byRow || byColumn);
    FillSequencePatternList();
    // Read after setEnabled above, since the new state of the option counts here. The pattern and
    // range lists are open only while the option is both checked and enabled.
    const bool incremental = byIncrement->isChecked() && byIncrement->isEnabled();
    EnableControl(Control<QWidget>(QStringLiteral("cboIncrSequence")), incremental);
    EnableControl(Combo("cboRowStart"), incremental && byRow);
    EnableControl(Combo("cboColumnStart"), incremental && byColumn);
    // Gives the end and increment lists, and the labels, the state of the start list that leads
    // them. It reads that state from the control, so it must run after the start lists have been
    // set.
    const auto follow = [this](const char *leader, std::initializer_list<const char *> lists,
                               std::initializer_list<int> labels) {
      const bool enabled = Combo(leader)->isEnabled();
      for (const char *name : lists)
        EnableControl(Combo(name), enabled);
      for (int index : labels)
        if (auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), index)))
          label->setEnabled(enabled);
    };
    follow("cboRowStart", {"cboRowEnd", "cboRowIncrement"}, {2, 0, 1});
    follow("cboColumnStart", {"cboColumnEnd", "cboColumnIncrement"}, {10, 9, 11});
    byWellOption->setEnabled(byWell);
    if (auto *grid = Control<QTableWidget>(QStringLiteral("flxWellSelect")))
      grid->setEnabled(byWell);
    // Only a change of the option runs its handler here: its handler comes
    // back to this routine.
    if (!byWellOption->isEnabled() && byIncrement->isChecked() != byIncrement->isEnabled()) {
      // The option is brought into line with what is possible: checked if it can be used, cleared
      // if not. When the handler comes back here and the two states agree, the condition above
      // fails and the calls end.
      if (byIncrement->isEnabled())
        byIncrement->setChecked(true);
      else
        SetOption(byIncrement, false);
    }
  }
  // isEnabled() does not depend on visibility, so a frame hidden here can be shown again when one
  // of its options becomes usable.
  if (auto *frame = Control<QGroupBox>(QStringLiteral("fraWells")))
    frame->setVisible((byWellOption && byWellOption->isEnabled()) || (byIncrement && byIncrement->isEnabled()));
}

void frmCmd::EnableStageRiserList() {
  const auto *box = Control<QCheckBox>(QStringLiteral("chkStageRiser"));
  EnableControl(Combo("cboStageRiser"), box && box->checkState() != Qt::Unchecked);
}

void frmCmd::HideWellSelection() {
  // Only a page with kvxExcluded_ set loses the choice by well. Hiding the option also makes
  // ByWellEnabled() false, so RefreshWellGrid stops laying out the hidden grid.
  if (!kvxExcluded_)
    return;
  if (auto *option = Control<QWidget>(QStringLiteral("optByWell")))
    option->setVisible(false);
  if (auto *grid = Control<QWidget>(QStringLiteral("flxWellSelect")))
    grid->setVisible(false);
  // The grid was what grew with the page: without it the room goes below
  // the well selection, not into it.
  auto *layout = qobject_cast<QGridLayout *>(Frame()->layout());
  auto *wells = Control<QWidget>(QStringLiteral("fraWells"));
  const int index = layout && wells ? layout->indexOf(wells) : -1;
  if (index >= 0) {
    int row = 0, column = 0, rows = 0, columns = 0;
    layout->getItemPosition(index, &row, &column, &rows, &columns);
    // The stretch moves from the wells' first row to the row below their span. With the frame at
    // row 2 and one row high, row 2 gets 0 and row 3 gets 1.
    layout->setRowStretch(row, 0);
    layout->setRowStretch(row + rows, 1);
  }
}

// The well list ---------------------------------------------------------------

void frmCmd::BuildWellSequence() {
  const auto *patterns = Control<ImageCombo>(QStringLiteral("cboIncrSequence"));
  // Without a chosen pattern the present wells are kept, not cleared.
  if (!patterns || patterns->currentIndex() < 0)
    return;
  // Starts and ends are taken from the entry's data, because a row entry shows a name and not a
  // number. The increments below are read from the text shown. Both give 0 when nothing is chosen.
  const auto data = [this](const char *name) {
    const QComboBox *list = Combo(name);
    return list && list->currentIndex() >= 0 ? list->currentData().toInt() : 0;
  };
  const auto step = [this](const char *name) {
    const QComboBox *list = Combo(name);
    return list && list->currentIndex() >= 0 ? list->currentText().toInt() : 0;
  };
  // The whole list is replaced, so wells picked by hand are lost. Callers check first that the
  // pattern is what decides the wells.
  wellSequence_ =
      WalkPattern(patterns->ItemKey(patterns->currentIndex()), data("cboRowStart"), data("cboRowEnd"),
                  step("cboRowIncrement"), data("cboColumnStart"), data("cboColumnEnd"), step("cboColumnIncrement"));
  if (auto *text = Control<QLineEdit>(QStringLiteral("txtSequence")))
    text->setText(wellSequence_);
}

void frmCmd::ShowWellSequence(int row, int column, bool &added) {
  // ToggleWell changes wellSequence_ itself and tells whether the well was put in or taken out,
  // which WellGridClick needs for the cell's mark. Row and column are the grid's own, where 1, 1
  // is the first well.
  added = ToggleWell(wellSequence_, row, column);
  if (auto *text = Control<QLineEdit>(QStringLiteral("txtSequence")))
    text->setText(wellSequence_);
}

void frmCmd::ParseWellName() {
  auto *grid = Control<QTableWidget>(QStringLiteral("flxWellSelect"));
  // Marks are only added, none removed, so the grid must have been laid out afresh, as ShowFields
  // does just before. The text box is brought up to date even when no cell is marked.
  if (grid && IsChecked("optByWell") && !wellSequence_.isEmpty()) {
    grid->setUpdatesEnabled(false);
    // The list may end in a comma, as "A1," does, so empty parts are skipped. A parsed name counts
    // from 0, while row 0 and column 0 of the grid hold captions: position 0, 0 is cell 1, 1. A
    // name outside the plate finds no cell and is passed over.
    for (const QString &name : wellSequence_.split(u',', Qt::SkipEmptyParts))
      if (const auto at = move::ParseWellName(name))
        if (QTableWidgetItem *cell = grid->item(at->Row + 1, at->Column + 1))
          cell->setText(QStringLiteral("x"));
    grid->setUpdatesEnabled(true);
  }
  if (auto *text = Control<QLineEdit>(QStringLiteral("txtSequence")))
    text->setText(wellSequence_);
}

void frmCmd::LayoutWellGrid() {
  auto *grid = Control<QTableWidget>(QStringLiteral("flxWellSelect"));
  if (!grid)
    return;
  const PlateTypeRecord plate = Plate(ComboItemData("cboVesselType"));
  // A negative size is taken as 0, which leaves just the caption row and column.
  const int rows = qMax(0, int(plate.Rows)), columns = qMax(0, int(plate.Columns));
  grid->setUpdatesEnabled(false);
  grid->clearContents();
  // One row and one column more than the plate has: 8 by 12 wells make a table of 9 by 13. Row 0
  // and column 0 hold captions, so a cell's row and column are the well's numbers counted from 1.
  grid->setRowCount(rows + 1);
  grid->setColumnCount(columns + 1);
  const QColor fixed = grid->palette().color(QPalette::Button);
  const QColor well = grid->palette().color(QPalette::Base);
  for (int c = 0; c <= columns; ++c)
    grid->setColumnWidth(c, Pixels(c == 0 ? 325 : 285, grid));
  for (int r = 0; r <= rows; ++r)
    grid->setRowHeight(r, Pixels(214, grid));
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) {
      auto *cell = new QTableWidgetItem;
      if (r == 0 || c == 0) {
        cell->setText(r == 0 && c > 0 ? QString::number(c) : r > 0 ? RowName(r) : QString());
        cell->setBackground(fixed);
        // Caption cells cannot be selected; the wells below can.
        cell->setFlags(Qt::ItemIsEnabled);
        cell->setTextAlignment(Qt::AlignCenter);
      } else {
        cell->setBackground(well);
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        cell->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
      }
      // The table takes ownership of the cell and deletes the one it replaces. As each cell is
      // new, earlier marks are gone after this routine.
      grid->setItem(r, c, cell);
    }
  // The first label of each header is empty because it belongs to the caption row or column, which
  // is hidden below; the real headers show the same captions and stay in view when the grid
  // scrolls.
  QStringList rowNames = {QString()}, columnNames = {QString()};
  for (int r = 1; r <= rows; ++r)
    rowNames << RowName(r);
  for (int c = 1; c <= columns; ++c)
    columnNames << QString::number(c);
  grid->setVerticalHeaderLabels(rowNames);
  grid->setHorizontalHeaderLabels(columnNames);
  grid->verticalHeader()->setFixedWidth(Pixels(325, grid));
  grid->horizontalHeader()->setFixedHeight(Pixels(214, grid));
  grid->setRowHidden(0, true);
  grid->setColumnHidden(0, true);
  // Cell 1, 1 exists only if the plate has wells.
  if (rows > 0 && columns > 0)
    grid->setCurrentCell(1, 1);
  grid->setUpdatesEnabled(true);
}

void frmCmd::RefreshWellGrid() {
  if (!loading_ && ByWellEnabled())
    LayoutWellGrid();
}

// Handlers ----------------------------------------------------------------------

// After a list change: the pattern's wells again, but never over wells
// picked one by one in the grid.
void frmCmd::RebuildIncrementalSequence() {
  if (ByIncrementEnabled() && IsChecked("optByIncrement"))
    BuildWellSequence();
}

// What every change of position, labware or module ends with.
void frmCmd::RefillRangesAndPatterns() {
  // Each step uses what the one before has set: the range lists, the patterns for the labware and
  // channels, the state of the options, and last the wells built from all of them.
  // FillWellRangeLists also leaves loading_ down, which EnableMoveControls needs.
  FillWellRangeLists();
  FillSequencePatternList();
  EnableMoveControls(false);
  RebuildIncrementalSequence();
  MarkModified();
}

void frmCmd::PositionClick() {
  if (loading_)
    return;
  // positionNumber_ still holds the position handled last, so its record can be compared with the
  // new one.
  const PositionRecord previous = Position(positionNumber_);
  positionNumber_ = ComboItemData("cboPosition");
  const PositionRecord chosen = Position(positionNumber_);
  // Field18 and Field19 go into the layout of the ranges and the type decides the labware. If all
  // three are equal, the lists already fit and the user's choices in them are kept.
  if (previous.PositionType == chosen.PositionType && previous.Field18 == chosen.Field18 &&
      previous.Field19 == chosen.Field19)
    return;
  // Comes before the grid and the ranges, since both are sized by the labware chosen here.
  FillVesselTypeList();
  RefreshWellGrid();
  RefillRangesAndPatterns();
}

void frmCmd::VesselTypeClick() {
  const PlateTypeRecord previous = Plate(vesselNumber_);
  // Noted even while loading, so that the next comparison starts from the labware the page really
  // has.
  vesselNumber_ = ComboItemData("cboVesselType");
  if (loading_)
    return;
  const PlateTypeRecord chosen = Plate(vesselNumber_);
  if (previous.Rows * previous.Columns == chosen.Rows * chosen.Columns &&
      previous.AllowIncrements == chosen.AllowIncrements)
    return;
  RefreshWellGrid();
  // The channels come before the ranges, whose layout depends on the number of channels chosen.
  FillChannelList();
  RefillRangesAndPatterns();
}

void frmCmd::PipetteModuleClick() {
  // SelectIndex reports a choice even when it is the same one. Comparing the text keeps such a
  // repeat from resetting the lists.
  if (loading_ || ComboText("cboPipetteModule") == moduleText_)
    return;
  moduleText_ = ComboText("cboPipetteModule");
  FillChannelList();
  RefreshWellGrid();
  RefillRangesAndPatterns();
}

void frmCmd::HeadTypeClick() {
  if (loading_ || ComboText("cboHeadType") == headText_)
    return;
  headText_ = ComboText("cboHeadType");
  RefreshWellGrid();
  FillWellRangeLists();
  FillSequencePatternList();
  EnableMoveControls(false);
  RebuildIncrementalSequence();
  // With neither way of choosing wells open, the command goes to the single well A1. The comma is
  // the list's separator.
  if (!ByIncrementEnabled() && !ByWellEnabled())
    wellSequence_ = QStringLiteral("A1,");
  MarkModified();
}

void frmCmd::StageRiserBoxClick() {
  EnableStageRiserList();
  if (!loading_)
    MarkModified();
}

void frmCmd::StageRiserClick() {
  if (!loading_)
    MarkModified();
}

void frmCmd::ByIncrementClick() {
  if (loading_)
    return;
  MarkModified();
  // Runs before the wells are built, because it refills the patterns and sets the state of the
  // option. The grid is then laid out again to drop the marks of wells picked by hand.
  EnableMoveControls(false);
  if (ByWellEnabled())
    LayoutWellGrid();
  BuildWellSequence();
}

void frmCmd::ByWellClick() {
  if (loading_)
    return;
  MarkModified();
  EnableMoveControls(false);
  // Picking by well starts from nothing. The list, the text box and the marks in the grid are all
  // emptied together; a well left in just one of them would be toggled the wrong way at the next
  // click.
  wellSequence_.clear();
  if (auto *text = Control<QLineEdit>(QStringLiteral("txtSequence")))
    text->setText(wellSequence_);
  LayoutWellGrid();
}

void frmCmd::RangeClick() {
  if (loading_)
    return;
  if (IsChecked("optByIncrement"))
    BuildWellSequence();
  MarkModified();
}

void frmCmd::PatternClick() {
  if (loading_)
    return;
  // Only a user can pick a pattern in by-well mode (the list is greyed):
  // a refill by code leaves the picked wells alone.
  if (IsChecked("optByIncrement"))
    BuildWellSequence();
  MarkModified();
}

void frmCmd::WellGridClick(int row, int column) {
  auto *grid = Control<QTableWidget>(QStringLiteral("flxWellSelect"));
  // Row 0 and column 0 are captions, not wells. While the pattern decides the wells, a click in
  // the grid changes nothing.
  if (!grid || row < 1 || column < 1 || !IsChecked("optByWell"))
    return;
  bool added = false;
  ShowWellSequence(row, column, added);
  if (QTableWidgetItem *cell = grid->item(row, column))
    cell->setText(added ? QStringLiteral("x") : QString());
  MarkModified();
  grid->viewport()->update();
}

// Field transfer ----------------------------------------------------------------

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  if (ShowsOnPage(oCmdFields)) {
    ShowPendingPage();
    ShowFields(oCmdFields, sKey);
    return;
  }
  // A command read from a file is loaded into the page when it is shown.
  // What loading it does to its record (the labware's number, the tree
  // text) follows from its position and labware and the settings files;
  // the outcome is kept for each set of stored values, for the next alike.
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  shownMemo_.Apply(*record, [&] { ShowRead(oCmdFields, sKey, record); });
}

void frmCmd::ShowRead(CmdFields &oCmdFields, const QString &sKey, const std::shared_ptr<Fields> &record) {
  const auto position = record->Item(QStringLiteral("cboPosition"));
  const auto vessel = record->Item(QStringLiteral("cboVesselType"));
  if (!position || !vessel) {
    // Without either, the page keeps what it showed before: worked out
    // through the page.
    ShowPendingPage();
    ShowFields(oCmdFields, sKey);
    return;
  }
  // The same number that ShowFields would store after selecting the labware in the page, worked
  // out here without touching the page.
  record->SetValue(QStringLiteral("VALIDATE:Register4"),
                   QVariant::fromValue(ShownVesselNumber(position->Value, vessel->Value)));
  GetSummaryText(*record);
  // What loading writes to the record is not a change by the user, so the flag is lowered after
  // the last write.
  record->Changed = false;
  // The page shows the command the next time it is looked at or used, as
  // if it had been loaded now.
  pendingPage_.Keep(oCmdFields, sKey, record);
}

void frmCmd::ShowPendingPage() { pendingPage_.Load(); }

qint32 frmCmd::ShownVesselNumber(const QVariant &position, const QVariant &vessel) {
  ShownLists &lists = *shownLists_.Get([] { return std::make_shared<ShownLists>(); });
  const QString positionText = VariantText(position);
  const QString vesselText = VariantText(vessel);
  // Mostly the very pair of the command before.
  if (lists.LastPair && lists.LastPosition == positionText && lists.LastVessel == vesselText)
    return *lists.LastPair;
  // The new texts are noted and the old number is dropped together, so the shortcut above cannot
  // give the number of another pair.
  lists.LastPosition = positionText;
  lists.LastVessel = vesselText;
  lists.LastPair.reset();
  // The null character keeps the two texts apart: "ab" with "c" and "a" with "bc" would otherwise
  // make the same key.
  QString pair = positionText;
  pair.append(QChar(0)).append(vesselText);
  if (const auto found = lists.Numbers.constFind(pair); found != lists.Numbers.cend())
    return *(lists.LastPair = *found);
  // The lists as the page fills them: the positions once, the labware for
  // the type of the position chosen. A text no entry has selects the first.
  RefreshRecords();
  const FlagGuard memoInUse(memoInUse_);
  if (!lists.Positions) {
    lists.Positions.emplace();
    for (const ListEntry &entry : PositionEntries()) {
      lists.Positions->Captions.append(entry.Caption);
      lists.Positions->Numbers.append(entry.Number);
    }
  }
  // Captions and Numbers run in parallel. The text gives the place, and the place gives the number
  // of the item in the settings. An empty list gives 0.
  const auto numberAt = [](const ShownLists::List &list, const QString &text) {
    return list.Numbers.isEmpty() ? 0 : list.Numbers.at(FindListIndex(text, list.Captions));
  };
  const QString type = Position(numberAt(*lists.Positions, positionText)).PositionType.toUpper();
  // The labware is listed once for each position type, under the type in capitals, which is the
  // form VesselEntries compares with.
  auto vessels = lists.VesselsByType.find(type);
  if (vessels == lists.VesselsByType.end()) {
    ShownLists::List list;
    for (const ListEntry &entry : VesselEntries(type).Entries) {
      list.Captions.append(entry.Caption);
      list.Numbers.append(entry.Number);
    }
    vessels = lists.VesselsByType.insert(type, list);
  }
  const qint32 number = numberAt(*vessels, vesselText);
  // Kept for the pair as a whole and, in the next line, as the latest answer, so that neither a
  // repeat nor a later return to this pair searches the lists again.
  lists.Numbers.insert(pair, number);
  return *(lists.LastPair = number);
}

void frmCmd::ShowFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  // The page's controls wherever its frame is shown (in the editor's pane
  // the frame is no longer a child of the form's window).
  const QList<QWidget *> controls = Controls();
  const auto show = [&](const char *key) {
    if (const auto field = record->Item(QString::fromLatin1(key)))
      SetControlValue(controls, *field, field->Value);
  };
  show("cboPosition");
  // Noted as soon as the position is shown, so that a later click is compared with this command
  // and not with the one before. The labware, module and channels below are noted for the same
  // reason.
  positionNumber_ = ComboItemData("cboPosition");
  if (const auto field = record->Item(QStringLiteral("chkStageRiser"))) {
    // The box shows the Boolean as a tick; the field keeps the stored value
    // and its type, so showing a command never changes it.
    const QVariant stored = field->Value;
    SetControlValue(controls, *field, FieldBoolean(*record, "chkStageRiser") ? 1 : 0);
    field->Value = stored;
  }
  show("cboStageRiser");
  show("cboVesselType");
  vesselNumber_ = ComboItemData("cboVesselType");
  record->SetValue(QStringLiteral("VALIDATE:Register4"), QVariant::fromValue(qint32(vesselNumber_)));
  show("cboPipetteModule");
  moduleText_ = ComboText("cboPipetteModule");
  show("cboHeadType");
  headText_ = ComboText("cboHeadType");
  if (record->Item(QStringLiteral("optByIncrement")))
    SetOption(Control<QRadioButton>(QStringLiteral("optByIncrement")), FieldBoolean(*record, "optByIncrement"));
  if (auto *patterns = Control<ImageCombo>(QStringLiteral("cboIncrSequence"))) {
    const int index = record->Value(QStringLiteral("cboIncrSequence")).toInt();
    if (index >= 1 && index <= patterns->count())
      SelectIndex(patterns, index - 1);
  }
  // Comes after the position, labware, module and channels, since a change of any of these can
  // refill the range lists and select the full range.
  for (const char *key : kRangeLists)
    show(key);
  if (record->Item(QStringLiteral("optByWell")))
    SetOption(Control<QRadioButton>(QStringLiteral("optByWell")), FieldBoolean(*record, "optByWell"));
  // Comes after the controls are set, because their handlers may have built or cleared the wells
  // on the way. The stored list has the last word.
  if (record->Item(QStringLiteral("SequenceList")))
    wellSequence_ = record->Value(QStringLiteral("SequenceList")).toString();
  EnableStageRiserList();
  GetSummaryText(*record);
  // The grid is emptied first and then marked from the list just taken over.
  if (ByWellEnabled()) {
    LayoutWellGrid();
    ParseWellName();
  } else if (auto *text = Control<QLineEdit>(QStringLiteral("txtSequence"))) {
    text->setText(wellSequence_);
  }
  record->Changed = false;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  // A command still waiting is loaded into the page first; otherwise the fields would be taken
  // from what the page showed before it.
  ShowPendingPage();
  // Brings the wells into line with the pattern and ranges as they stand now. Wells picked by hand
  // are stored as they are.
  if (IsChecked("optByIncrement"))
    BuildWellSequence();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // Writes only fields the record already has and adds none. StoreRegisters, in contrast, writes
  // its registers without asking.
  const auto set = [&](const char *key, const QVariant &value) {
    if (record->Item(QString::fromLatin1(key)))
      record->SetValue(QString::fromLatin1(key), value);
  };
  for (const char *key : {"cboPosition", "cboStageRiser", "cboVesselType", "cboPipetteModule", "cboHeadType"})
    set(key, ComboText(key));
  for (const char *key : kRangeLists)
    set(key, ComboText(key));
  // StoreRegisters below reads the position and labware from these members, so they must be up to
  // date before it runs.
  positionNumber_ = ComboItemData("cboPosition");
  vesselNumber_ = ComboItemData("cboVesselType");
  moduleText_ = ComboText("cboPipetteModule");
  headText_ = ComboText("cboHeadType");
  const auto *box = Control<QCheckBox>(QStringLiteral("chkStageRiser"));
  set("chkStageRiser", box && box->checkState() != Qt::Unchecked);
  set("optByIncrement", IsChecked("optByIncrement"));
  set("optByWell", IsChecked("optByWell"));
  const auto *patterns = Control<ImageCombo>(QStringLiteral("cboIncrSequence"));
  set("cboIncrSequence", QVariant::fromValue(qint32(patterns ? patterns->currentIndex() + 1 : 0)));
  set("SequenceList", wellSequence_);
  set("CurrentIndex", QVariant::fromValue(qint16(0)));
  StoreRegisters(*record);
  GetSummaryText(*record);
}

void frmCmd::StoreRegisters(Fields &record) {
  record.SetValue(QStringLiteral("VALIDATE:Register4"), QVariant::fromValue(qint32(vesselNumber_)));
  record.SetValue(QStringLiteral("VALIDATE:Register7"), QVariant::fromValue(qint32(positionNumber_)));
  const PositionRecord position = Position(positionNumber_);
  // Of registers 8 to 13, the one at Field16 + 7 gets the labware's number and is locked: Field16
  // = 1 means register 8, and 6 means register 13. The others are unlocked but keep their value.
  // With Field16 outside 1 to 6 none is locked.
  for (int n = 8; n <= 13; ++n) {
    const QString reg = QStringLiteral("VALIDATE:Register") + QString::number(n);
    if (n == position.Field16 + 7) {
      record.SetValue(reg, QVariant::fromValue(qint32(vesselNumber_)));
      record.SetValue(reg + QStringLiteral("Locked"), true);
    } else {
      record.SetValue(reg + QStringLiteral("Locked"), false);
    }
  }
}

} // namespace move
