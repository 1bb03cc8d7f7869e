#include "frmcmd.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "formlanguage.h"
#include "inihelper.h"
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

QVariant Int(int value) { return QVariant::fromValue(qint16(value)); }

QString Text(const Fields &record, const char *key) { return record.Value(QString::fromLatin1(key)).toString(); }

} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::HeadCollect, PageStrings()) {
  QWidget *frame = Frame();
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
  QObject::connect(position_, &QComboBox::currentIndexChanged, frame, [this] { PositionChanged(); });
  QObject::connect(headType_, &QComboBox::currentIndexChanged, frame, [this] {
    if (!loading_)
      MarkModified();
  });
}

void frmCmd::PositionChanged() {
  if (loading_)
    return;
  FillHeadTypeList(NestChannels());
  if (headType_->count() > 0)
    headType_->setCurrentIndex(0);
  MarkModified();
}

void frmCmd::FillNestPositionList() {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  const QString installed = ini.ReadValue(QStringLiteral("NestType"), QStringLiteral("Installed"), file, QString());
  position_->clear();
  int selected = -1;
  for (int n = 1;; ++n) {
    const QString item =
        ini.ReadValue(QStringLiteral("NestType"), QStringLiteral("Item") + QString::number(n), file, QString());
    if (item.isEmpty())
      break;
    QStringList parts;
    ini.Split(parts, QStringLiteral(","), item);
    position_->addItem(parts.value(0).remove(u'"'), n);
    if (installed == QString::number(n))
      selected = position_->count() - 1;
  }
  // A combo box selects its first entry by itself: an Installed number that
  // names no nest type leaves the list without a selection.
  if (conv::LeadingNumber(installed) == 0 && position_->count() > 0)
    selected = 0;
  position_->setCurrentIndex(selected);
}

void frmCmd::FillHeadTypeList(int channels) {
  headType_->clear();
  for (int n = 1;; ++n) {
    const HeadTypeRecord head = ReadHeadRecord(records_, QString::number(n), {});
    if (head.Caption.isEmpty())
      break;
    if (head.HeadFlag9 && (head.Channels == 1 || head.Channels == channels))
      headType_->addItem(head.Caption, head.Key.toInt());
  }
  headType_->setCurrentIndex(-1);
  LoadAxisRecords(records_, {}, {}); // reading a serial-dilute head reloads the axes of its module
}

int frmCmd::NestChannels() {
  if (position_->currentIndex() < 0)
    return 0;
  const NestTypeRecord nest = ReadNestRecord(records_, position_->currentData().toString(), {}, {});
  const PositionRecord position = ReadStagePosition(records_, {}, nest.StagePosition, {});
  return int(conv::LeadingNumber(position.PositionType.mid(4)));
}

void frmCmd::LoadDefaultValues() {
  loading_ = true;
  LoadCurrentRecords(records_);
  FillNestPositionList();
  FillHeadTypeList(NestChannels());
  const QString stored =
      IniHelper().ReadValue(kSettings, QStringLiteral("HeadType"), DefaultInstrumentFile(), QString());
  if (headType_->count() > 0)
    headType_->setCurrentIndex(FindListIndex(stored, headType_));
  loading_ = false;
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  record->Add(position_->currentText(), QStringLiteral("cboPosition"));
  record->Add(headType_->currentText(), QStringLiteral("cboHeadType"));
  record->Add(Int(1), runstate::key::Collect);
  record->Add(Int(0), runstate::key::VolumeMin);
  record->Add(Int(0), runstate::key::VolumeMax);
  record->Add(Int(0), runstate::key::VolumeBlowOutMax);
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
  record->Text = SummaryText(*record);
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  LoadCurrentRecords(records_);
  QString nestText = Text(*record, "cboPosition");
  if (nestText == u"NEST8" || nestText == u"NEST12") {
    nestText = ReadNestRecord(records_, {}, nestText, {}).Caption;
    record->SetValue(QStringLiteral("cboPosition"), nestText);
  }
  position_->setCurrentIndex(FindListIndex(nestText, position_));
  if (headType_->count() > 0)
    headType_->setCurrentIndex(FindListIndex(Text(*record, "cboHeadType"), headType_));
  record->SetValue(QStringLiteral("VALIDATE:Register1"), Int(headType_->currentData().toInt()));
  const qint16 positionIndex = FindIniItemIndex(QStringLiteral("Position_") + records_.Device.Key, nestText, 1);
  const PositionRecord position = ReadStagePosition(records_, QString::number(positionIndex), {}, {});
  const NestTypeRecord nest = ReadNestRecord(records_, {}, position.PositionType, {});
  record->SetValue(QStringLiteral("VALIDATE:Register5"), Int(nest.Key.toInt()));
  record->Text = SummaryText(*record);
  record->Changed = false;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  LoadCurrentRecords(records_);
  record->SetValue(QStringLiteral("cboPosition"), position_->currentText());
  record->SetValue(QStringLiteral("cboHeadType"), headType_->currentText());
  const qint16 headIndex = FindIniItemIndex(QStringLiteral("HeadType"), headType_->currentText(), 0);
  const HeadTypeRecord head = ReadHeadRecord(records_, QString::number(headIndex), {});
  record->SetValue(QStringLiteral("VALIDATE:Register1"), Int(head.Key.toInt()));
  const qint16 positionIndex =
      FindIniItemIndex(QStringLiteral("Position_") + records_.Device.Key, position_->currentText(), 0);
  const PositionRecord position = ReadStagePosition(records_, QString::number(positionIndex), {}, {});
  record->SetValue(QStringLiteral("VALIDATE:Register7"), Int(position.Key.toInt()));
  const NestTypeRecord nest = ReadNestRecord(records_, {}, position.PositionType, {});
  record->SetValue(QStringLiteral("VALIDATE:Register5"), Int(nest.Key.toInt()));
  record->Text = SummaryText(*record);
}

void frmCmd::SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  ini.WriteValue(kSettings, QStringLiteral("Position"), file, Text(*record, "cboPosition"));
  ini.WriteValue(kSettings, QStringLiteral("HeadType"), file, Text(*record, "cboHeadType"));
}

std::shared_ptr<Fields> frmCmd::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                          const QString &sKey, bool &bResetHidden) {
  auto entry = CmdFormBase::AddToList(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
  if (entry) {
    CurrentRecords records;
    LoadCurrentRecords(records);
    const qint16 headIndex = FindIniItemIndex(QStringLiteral("HeadType"), Text(*entry, "cboHeadType"), 0);
    const HeadTypeRecord head = ReadHeadRecord(records, QString::number(headIndex), {});
    entry->SetValue(runstate::key::VolumeMax, head.MaxVolume);
    entry->SetValue(runstate::key::VolumeBlowOutMax, head.SStartVolume);
  }
  runstate::EnsureQuery(oChildCmdFields);
  return entry;
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) {
  CurrentRecords records;
  LoadCurrentRecords(records);
  return headcollect::ValidateFields(oFields, records, bAutoCorrect);
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  CurrentRecords records;
  LoadCurrentRecords(records);
  return headcollect::Execute(oCmdFields, sKey, records, run_);
}

} // namespace headcollect
