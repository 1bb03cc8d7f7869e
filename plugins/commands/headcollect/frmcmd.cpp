/*
 * Lets the user pick a head nest and a pipetting head, and keeps the captions in a command's
 * record in step with the numeric registers derived from them. The nest's channel count decides
 * which heads are offered, so a nest has to be chosen before a head. Stored commands are brought
 * up to date by two routes, ShowFields through the controls and ShowRead through remembered lists,
 * and both end in SetNestRegister. Edits go back through SetFields and StoreRegisters, which look
 * the captions up again in the settings. Adding to the run list, validating and executing load
 * records of their own instead of using the page's.
 */
#include "frmcmd.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "formlanguage.h"
#include "inihelper.h"
#include "iniitemindex.h"
#include "listhelpers.h"
#include "recordreaders.h"
#include "runstate.h"
#include "twips.h"

#include <QComboBox>
#include <QLabel>

namespace headcollect {

namespace {

const QString kSettings = QStringLiteral("Settings_HeadCollect");

const LanguageStrings &PageStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::HeadCollect, {});
  return table;
}

// The variant holds a 16-bit integer, so values must lie between -32768 and 32767.
QVariant Int(int value) { return QVariant::fromValue(qint16(value)); }

QString Text(const Fields &record, const char *key) { return record.Value(QString::fromLatin1(key)).toString(); }

} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::HeadCollect, PageStrings()) {
  QWidget *frame = Frame();
  // Sizes are in twips, 1440 to the inch, so the frame's minimum is about 5.1 by 2.5 inches.
  frame->setMinimumSize(TwipsToPixels(frame, 7365), TwipsToPixels(frame, 3615));
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Collect Pipetting Head"));
  PlaceInTwips(picture, 120, 120, 480, 480);
  // Wide enough for the title in any font the screen substitutes for Arial.
  PlaceInTwips(title, 735, 195, 6000, 330);
  PlaceInTwips(AddFieldLabel(frame, 0, QStringLiteral("Nest Location")), 720, 1155, 1695, 255);
  PlaceInTwips(AddFieldLabel(frame, 1, QStringLiteral("Head Type")), 720, 1590, 1695, 255);
  position_ = new QComboBox(frame);
  position_->setObjectName(QStringLiteral("cboPosition"));
  PlaceInTwips(position_, 2160, 1125, 4455, 315);
  headType_ = new QComboBox(frame);
  headType_->setObjectName(QStringLiteral("cboHeadType"));
  PlaceInTwips(headType_, 2160, 1560, 4455, 315);
  // This signal also fires when code changes the selection, which is why both handlers look at
  // loading_. ShowFields relies on it to have the head list refilled.
  QObject::connect(position_, &QComboBox::currentIndexChanged, frame, [this] { PositionChanged(); });
  QObject::connect(headType_, &QComboBox::currentIndexChanged, frame, [this] {
    if (!loading_)
      MarkModified();
  });
}

void frmCmd::PositionChanged() {
  if (loading_)
    return;
  // The heads on offer depend on the nest, so the earlier choice may no longer be in the list; the
  // first head of the new list is taken instead.
  FillHeadTypeList(NestChannels());
  if (headType_->count() > 0)
    headType_->setCurrentIndex(0);
  MarkModified();
}

frmCmd::ListEntries frmCmd::NestEntries() const {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  ListEntries entries;
  // Items are expected to be numbered from 1 without a gap: with Item1, Item2 and Item4 present,
  // the list ends after two entries.
  for (int n = 1;; ++n) {
    const QString item =
        ini.ReadValue(QStringLiteral("NestType"), QStringLiteral("Item") + QString::number(n), file, QString());
    if (item.isEmpty())
      break;
    QStringList parts;
    ini.Split(parts, QStringLiteral(","), item);
    // The caption is the first comma-separated part, stripped of quote marks. The item number is
    // kept beside it because captions and numbers share one index.
    entries.Captions.append(parts.value(0).remove(u'"'));
    entries.Numbers.append(n);
  }
  return entries;
}

frmCmd::ListEntries frmCmd::HeadEntries(int channels) {
  ListEntries entries;
  for (int n = 1;; ++n) {
    const HeadTypeRecord head = ReadHeadRecord(records_, QString::number(n), {});
    if (head.Caption.isEmpty())
      break;
    // Single-channel heads go with every nest. A nest of 8 channels lists flagged heads with 1 or
    // 8 channels, and a count of 0 leaves just the single-channel ones.
    if (head.HeadFlag9 && (head.Channels == 1 || head.Channels == channels)) {
      entries.Captions.append(head.Caption);
      // Stores the head's own key rather than the loop counter, as this number ends up in
      // VALIDATE:Register1.
      entries.Numbers.append(head.Key.toInt());
    }
  }
  LoadAxisRecords(records_, {}, {}); // reading a serial-dilute head reloads the axes of its module
  return entries;
}

void frmCmd::FillNestPositionList() {
  const QString installed = IniHelper().ReadValue(QStringLiteral("NestType"), QStringLiteral("Installed"),
                                                  DefaultInstrumentFile(), QString());
  position_->clear();
  int selected = -1;
  const ListEntries nests = NestEntries();
  for (qsizetype i = 0; i < nests.Numbers.size(); ++i) {
    // The nest number travels as item data, from which NestChannels finds the channel count later.
    position_->addItem(nests.Captions.at(i), nests.Numbers.at(i));
    if (installed == QString::number(nests.Numbers.at(i)))
      selected = position_->count() - 1;
  }
  // A combo box selects its first entry by itself: an Installed number that
  // names no nest type leaves the list without a selection.
  if (conv::LeadingNumber(installed) == 0 && position_->count() > 0)
    selected = 0;
  // With nests 1 to 3, Installed "3" selects index 2, a value whose leading number is 0 selects
  // the first entry, and "9" clears the selection.
  position_->setCurrentIndex(selected);
}

void frmCmd::FillHeadTypeList(int channels) {
  headType_->clear();
  const ListEntries heads = HeadEntries(channels);
  for (qsizetype i = 0; i < heads.Numbers.size(); ++i)
    headType_->addItem(heads.Captions.at(i), heads.Numbers.at(i));
  // Undoes the combo box's own selection of its first entry, leaving the choice to the caller.
  headType_->setCurrentIndex(-1);
}

int frmCmd::NestChannels() {
  // Without a chosen nest the count is 0, which HeadEntries answers with single-channel heads.
  return position_->currentIndex() < 0 ? 0 : NestChannels(position_->currentData().toInt());
}

int frmCmd::NestChannels(int nestNumber) {
  // Follows the nest to its stage position and reads the count from that position's type: "NEST12"
  // without its first four characters gives 12.
  const NestTypeRecord nest = ReadNestRecord(records_, QString::number(nestNumber), {}, {});
  const PositionRecord position = ReadStagePosition(records_, {}, nest.StagePosition, {});
  return int(conv::LeadingNumber(position.PositionType.mid(4)));
}

void frmCmd::LoadDefaultValues() {
  // The lists are filled afresh and the stored choices made whatever the
  // page showed.
  pendingPage_.Forget();
  // Keeps the signals raised while filling from marking the page as modified and from refilling
  // the head list halfway through.
  loading_ = true;
  // Has to come before the lists, since the channel count and the heads are read with these
  // records.
  LoadCurrentRecords(records_);
  FillNestPositionList();
  FillHeadTypeList(NestChannels());
  const QString stored =
      IniHelper().ReadValue(kSettings, QStringLiteral("HeadType"), DefaultInstrumentFile(), QString());
  // The stored head can be looked up only now, after the list for the selected nest has been
  // filled. An empty list has nothing to select.
  if (headType_->count() > 0)
    headType_->setCurrentIndex(FindListIndex(stored, headType_));
  loading_ = false;
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  // The controls are read below, so a command still waiting to be shown must reach them first.
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // Tested before the fields are added, because afterwards cboPosition would be present in either
  // case.
  const bool fresh = !record->Item(QStringLiteral("cboPosition"));
  record->Add(position_->currentText(), QStringLiteral("cboPosition"));
  record->Add(headType_->currentText(), QStringLiteral("cboHeadType"));
  record->Add(Int(1), runstate::key::Collect);
  // The volume limits are zero at this stage; AddToList writes VolumeMax and VolumeBlowOutMax from
  // the chosen head.
  record->Add(Int(0), runstate::key::VolumeMin);
  record->Add(Int(0), runstate::key::VolumeMax);
  record->Add(Int(0), runstate::key::VolumeBlowOutMax);
  // Registers 1, 5 and 7 get their real numbers from StoreRegisters, at once for a new command and
  // otherwise when the page is stored.
  record->Add(Int(0), QStringLiteral("VALIDATE:Register1"));
  record->Add(true, QStringLiteral("VALIDATE:Register1Locked"));
  record->Add(Int(0), QStringLiteral("VALIDATE:Register5"));
  record->Add(true, QStringLiteral("VALIDATE:Register5Locked"));
  record->Add(Int(0), QStringLiteral("VALIDATE:Register3"));
  record->Add(Int(0), QStringLiteral("VALIDATE:Register7"));
  record->Add(true, QStringLiteral("VALIDATE:Register7Locked"));
  if (const auto f = record->Item(QStringLiteral("cboPosition")))
    f->Caption = QStringLiteral("Collect Location");
  if (const auto f = record->Item(QStringLiteral("cboHeadType")))
    f->Caption = QStringLiteral("Pipette Head Type");
  // A new command carries the head and nest its page shows down the
  // sequence from the moment it exists, not only once it is Set.
  if (fresh)
    StoreRegisters(*record);
  record->Text = SummaryText(*record);
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  // While a file is being read the command goes to ShowRead, which leaves the controls alone;
  // otherwise ShowFields loads it into the page.
  pendingPage_.GetFields(oCmdFields, sKey, [this](Fields &record) { ShowRead(record); });
}

namespace {
// A nest named by its type ("NEST8") is shown and kept by its caption.
QString ShownNestText(Fields &record, const CurrentRecords &records) {
  QString nestText = Text(record, "cboPosition");
  if (nestText == u"NEST8" || nestText == u"NEST12") {
    nestText = ReadNestRecord(records, {}, nestText, {}).Caption;
    // The caption replaces the type name in the record itself, so later lookups by caption find
    // it.
    record.SetValue(QStringLiteral("cboPosition"), nestText);
  }
  return nestText;
}

// The nest register, and the tree text, of a command whose nest is shown as
// `nestText`.
void SetNestRegister(Fields &record, const CurrentRecords &records, const QString &nestText) {
  // The caption leads to an item of the current device's position section, that position's type
  // leads to the nest, and the nest's key becomes the register. Register7 is left as stored.
  const qint16 positionIndex = FindIniItemIndex(QStringLiteral("Position_") + records.Device.Key, nestText, 1);
  const PositionRecord position = ReadStagePosition(records, QString::number(positionIndex), {}, {});
  const NestTypeRecord nest = ReadNestRecord(records, {}, position.PositionType, {});
  record.SetValue(QStringLiteral("VALIDATE:Register5"), Int(nest.Key.toInt()));
  record.Text = SummaryText(record);
  // Cleared last, so bringing a record up to date does not leave it marked as changed.
  record.Changed = false;
}
} // namespace

void frmCmd::ShowFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  LoadCurrentRecords(records_);
  const QString nestText = ShownNestText(*record, records_);
  // The nest goes first: a changed selection runs PositionChanged, which refills the head list
  // that the next step searches. In the reverse order the head just chosen would be replaced.
  position_->setCurrentIndex(FindListIndex(nestText, position_));
  if (headType_->count() > 0)
    headType_->setCurrentIndex(FindListIndex(Text(*record, "cboHeadType"), headType_));
  // With no head selected the item data is invalid and converts to 0.
  record->SetValue(QStringLiteral("VALIDATE:Register1"), Int(headType_->currentData().toInt()));
  SetNestRegister(*record, records_, nestText);
}

void frmCmd::ShowRead(Fields &record) {
  LoadCurrentRecords(records_);
  const QString nestText = ShownNestText(record, records_);
  // The head list always holds the heads of the nest chosen (the page fills
  // it again whenever another nest is chosen).
  ShownLists &lists = *shownLists_.Get([this] {
    // The nests are read when the memo needs a fresh set; head lists join the same set as channel
    // counts turn up.
    auto made = std::make_shared<ShownLists>();
    made->Nests = NestEntries();
    return made;
  });
  // The found index is used directly, so FindListIndex has to return a valid one for a list that
  // is not empty. An empty list counts as 0 channels.
  const int channels = lists.Nests.Numbers.isEmpty()
                           ? 0
                           : NestChannels(lists.Nests.Numbers.at(FindListIndex(nestText, lists.Nests.Captions)));
  auto heads = lists.Heads.find(channels);
  // Each channel count is read once per set of lists, so a file with many commands for 8-channel
  // nests builds that head list a single time.
  if (heads == lists.Heads.end())
    heads = lists.Heads.insert(channels, HeadEntries(channels));
  // An empty list gives 0, the same number ShowFields stores when no head is selected.
  const int head =
      heads->Numbers.isEmpty() ? 0 : heads->Numbers.at(FindListIndex(Text(record, "cboHeadType"), heads->Captions));
  record.SetValue(QStringLiteral("VALIDATE:Register1"), Int(head));
  SetNestRegister(record, records_, nestText);
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  record->SetValue(QStringLiteral("cboPosition"), position_->currentText());
  record->SetValue(QStringLiteral("cboHeadType"), headType_->currentText());
  // Works from the controls, not from the two captions just stored, so it must run while the page
  // still shows this command.
  StoreRegisters(*record);
  record->Text = SummaryText(*record);
}

void frmCmd::StoreRegisters(Fields &record) {
  LoadCurrentRecords(records_);
  // The caption is looked up in the settings again instead of trusting the number kept in the
  // list, so the register follows the settings as they are now.
  const qint16 headIndex = FindIniItemIndex(QStringLiteral("HeadType"), headType_->currentText(), 0);
  const HeadTypeRecord head = ReadHeadRecord(records_, QString::number(headIndex), {});
  record.SetValue(QStringLiteral("VALIDATE:Register1"), Int(head.Key.toInt()));
  const qint16 positionIndex =
      FindIniItemIndex(QStringLiteral("Position_") + records_.Device.Key, position_->currentText(), 0);
  const PositionRecord position = ReadStagePosition(records_, QString::number(positionIndex), {}, {});
  record.SetValue(QStringLiteral("VALIDATE:Register7"), Int(position.Key.toInt()));
  // The nest is found through the position's type, so registers 5 and 7 describe the same
  // position.
  const NestTypeRecord nest = ReadNestRecord(records_, {}, position.PositionType, {});
  record.SetValue(QStringLiteral("VALIDATE:Register5"), Int(nest.Key.toInt()));
}

void frmCmd::SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  // Saves the choices held in the record, not those on the page. LoadDefaultValues reads the
  // HeadType entry back to preselect a head.
  ini.WriteValue(kSettings, QStringLiteral("Position"), file, Text(*record, "cboPosition"));
  ini.WriteValue(kSettings, QStringLiteral("HeadType"), file, Text(*record, "cboHeadType"));
}

std::shared_ptr<Fields> frmCmd::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                          const QString &sKey, bool &bResetHidden) {
  auto entry = CmdFormBase::AddToList(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
  if (entry) {
    // Separate records leave those of the page untouched while the run list is being built.
    CurrentRecords records;
    LoadCurrentRecords(records);
    const qint16 headIndex = FindIniItemIndex(QStringLiteral("HeadType"), Text(*entry, "cboHeadType"), 0);
    const HeadTypeRecord head = ReadHeadRecord(records, QString::number(headIndex), {});
    // Replaces the zeros set by AddCmdFields with the limits of the head named in the entry, as
    // the settings give them at this moment.
    entry->SetValue(runstate::key::VolumeMax, head.MaxVolume);
    entry->SetValue(runstate::key::VolumeBlowOutMax, head.SStartVolume);
  }
  // Called even when the base class returned no entry.
  runstate::EnsureQuery(oChildCmdFields);
  return entry;
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) {
  CurrentRecords records;
  LoadCurrentRecords(records);
  return headcollect::ValidateFields(oFields, records, bAutoCorrect);
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  // The records are loaded afresh for each call, while run_ is a member and so carries its state
  // from one call to the next.
  CurrentRecords records;
  LoadCurrentRecords(records);
  return headcollect::Execute(oCmdFields, sKey, records, run_);
}

} // namespace headcollect
