#include "frmcmd.h"

#include "cmdfields.h"
#include "currentrecords.h"
#include "fieldkeys.h"
#include "fields.h"
#include "formlanguage.h"
#include "iniitemindex.h"
#include "instrumentlists.h"
#include "listhelpers.h"
#include "recordreaders.h"
#include "runstate.h"
#include "tipchange.h"
#include "tipcollect.h"
#include "twips.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

namespace tipcollect {

namespace {
const QString kSection = QStringLiteral("Settings_TipCollect");

const LanguageStrings &TipCollectStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::TipCollect);
  return table;
}

// The head the file's Main Sequence installs before its first command;
// the empty record when it installs none.
HeadTypeRecord FileHead(const CmdFields &document) {
  const auto main = document.Item(QStringLiteral("MAINSEQUENCE.1"));
  if (!main || !runstate::FieldIsTrue(main.get(), QStringLiteral("chkPellionPreinstalledHead")))
    return {};
  const qint16 n =
      FindIniItemIndex(QStringLiteral("HeadType"), main->Value(QStringLiteral("cboPellionHeadType")).toString(), 0);
  if (n <= 0)
    return {};
  CurrentRecords records;
  return ReadHeadRecord(records, QString::number(n), QString());
}

} // namespace

frmCmd::frmCmd() : TipCmdForm(CmdPlugin::TipCollect, TipCollectStrings(), PromptLayout::Collect, 9008) {
  QWidget *frame = Frame();
  frame->setMinimumSize(TwipsToPixels(frame, 7080), TwipsToPixels(frame, 3135));
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Collect Pipette Tip"));
  PlaceInTwips(picture, 120, 120, 480, 480);
  // Wide enough for the title in any font the screen substitutes for Arial.
  PlaceInTwips(title, 735, 195, 6000, 330);
  PlaceInTwips(AddFieldLabel(frame, 2, QStringLiteral("Tip Type")), 720, 1140, 1335, 255);
  cboTips_ = new QComboBox(frame);
  cboTips_->setObjectName(QStringLiteral("cboTips"));
  PlaceInTwips(cboTips_, 1800, 1110, 4935, 315);
  tipIndexes_ = std::make_unique<ListIndexMemo>(cboTips_);
  options_ = ContinueOptions::Build(frame, 1800, [this] { MarkModified(); });
  QObject::connect(cboTips_, &QComboBox::activated, frame, [this] { MarkModified(); });
}

FormLoadResult frmCmd::Prepare() {
  kvxExcluded_ = IsKVXExcluded().value_or(false);
  return FormLoadResult::Ok();
}

void frmCmd::LoadDefaultValues() {
  if (kvxExcluded_)
    FillListFromIni(cboTips_, QStringLiteral("TipType"), 1, QStringLiteral("MICROTITER"));
  else
    FillListFromIni(cboTips_, QStringLiteral("TipType"));
  // With no tip named, the page shows the first: a new command holds it.
  if (cboTips_->currentIndex() < 0 && cboTips_->count() > 0)
    cboTips_->setCurrentIndex(0);
  LoadContinueDefaults(kSection);
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  if (const auto record = oCmdFields.Item(sKey)) {
    ChooseTipFor(FileHead(oCmdFields));
    AddFieldSet(*record, cboTips_->currentText());
  }
}

void frmCmd::ChooseTipFor(const HeadTypeRecord &head) {
  if (head.Caption.isEmpty())
    return;
  CurrentRecords records;
  const auto tipAt = [&](int index) {
    return ReadTipRecord(records, QString::number(cboTips_->itemData(index).toInt()), QString());
  };
  // The tip chosen so far stays when it fits; otherwise the first that does.
  if (cboTips_->currentIndex() >= 0 && TipSuitsHead(head, tipAt(cboTips_->currentIndex())))
    return;
  for (int i = 0; i < cboTips_->count(); ++i)
    if (TipSuitsHead(head, tipAt(i))) {
      cboTips_->setCurrentIndex(i);
      return;
    }
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  static const FieldKeys<5> keys({"cboTips", "optManual", "optAutomatic", "VALIDATE:Register2", "VALIDATE:Register3"});
  const auto [tips, manual, automatic, register2, register3] = keys.Read(*record);
  const QString tip = ValueOf(tips).toString();
  const int tipIndex = tipIndexes_->Find(tip);
  // A command read from a file is brought up to date from its values; the
  // page is loaded when the command is shown.
  if (ShowsOnPage(oCmdFields)) {
    cboTips_->setCurrentIndex(tipIndex);
    ShowContinueFields(manual, automatic, RegisterKind(*record, register3));
  }
  // Set through the record: a command sharing its values with others
  // keeps sharing them while the register stays as it was.
  if (register2)
    record->SetValue(keys.Key(3), QVariant::fromValue(qint32(cboTips_->itemData(tipIndex).toInt())));
  record->Text = summaries_.Text({tip}, [&] { return SummaryText(tip); });
  record->Changed = false;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  const QString kind = RegisterKind(*record);
  const QString tip = cboTips_->currentText();
  record->SetValue(QStringLiteral("cboTips"), tip);
  StoreContinueFields(*record, kind);
  CurrentRecords records;
  const qint16 n = FindIniItemIndex(QStringLiteral("TipType"), tip, 0);
  record->SetValue(QStringLiteral("VALIDATE:Register2"), ReadTipRecord(records, QString::number(n), QString()).Key);
  record->Text = SummaryText(tip);
}

void frmCmd::SaveDefaultValues(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  IniHelper().WriteValue(kSection, QStringLiteral("TipType"), DefaultInstrumentFile(),
                         record->Value(QStringLiteral("cboTips")).toString());
  tipchange::SaveContinueDefaults(kSection, *record);
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) {
  return tipcollect::ValidateFields(oFields, bAutoCorrect);
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  return tipcollect::Execute(oCmdFields, sKey, state_, PromptFor(oCmdFields));
}

} // namespace tipcollect
