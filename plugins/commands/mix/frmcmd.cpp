/*
 * Shows a Mix command on its page, writes the page back, and passes running and checking on to the
 * functions of the mix namespace. Stored defaults go onto the page first and the command's own
 * fields are laid over them. The image lists do double duty: they are the controls the user picks
 * from, and Lists hands them to execution and validation, which look up a stored choice's text in
 * them. They therefore have to be filled before either runs, which Prepare sees to.
 */
#include "frmcmd.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fieldkeys.h"
#include "fields.h"
#include "formlanguage.h"
#include "imagecombo.h"
#include "inihelper.h"
#include "liquidkit.h"
#include "listhelpers.h"

#include <QCheckBox>
#include <QLineEdit>

#include <cmath>

namespace mix {

namespace {

const LanguageStrings &MixStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::Mix, {{1101, "Mix"},
                                                                           {1200, "Cycles"},
                                                                           {1201, "ul"},
                                                                           {1202, "Volume"},
                                                                           {1205, "Blow out"},
                                                                           {1206, "Volume"},
                                                                           {1207, "ul"},
                                                                           {1208, "Height"}});
  return table;
}

} // namespace

frmCmd::frmCmd() : LiquidFormBase(CmdPlugin::Mix, MixStrings(), 9004, QStringLiteral("Mix")) {
  using P = liquidkit::Piece;
  // Labels 6 and 7 are fetched by number in UpdateBlowOutControls, so a change of those numbers
  // has to be made there too.
  AddRows({
      {0, "Cycles", {{P::Edit, "txtMixCycles"}}},
      {2, "Volume", {{P::Edit, "txtMixVolume"}, {P::Label, "uL", 1}}},
      {3, "Aspirate height", {{P::Image, "cboAspirateHeight"}}},
      {12, "Dispense height", {{P::Image, "cboDispenseHeight"}}},
      {5,
       "Blow out",
       {{P::Check, "chkBlowOut"},
        {P::Label, "Volume", 6},
        {P::Edit, "txtBlowOut", -1, "Blow out volume"}, // "Volume" is the mix volume's name
        {P::Label, "uL", 7}}},
      {4, "Tip touch", {{P::Check, "chkTipTouch"}, {P::Image, "cboTipTouch"}}},
  });
  // The same values as the fallbacks in DefaultTable, in place until the stored defaults are read.
  Edit("txtMixCycles")->setText(QStringLiteral("1"));
  Edit("txtMixVolume")->setText(QStringLiteral("5"));
  Edit("txtBlowOut")->setText(QStringLiteral("5"));

  OnToggle("chkBlowOut", [this] { UpdateBlowOutControls(); });
  OnToggle("chkTipTouch", [this] { UpdateTipTouchControls(); });
  MarkOnChange({"cboAspirateHeight", "cboDispenseHeight", "cboTipTouch"},
               {"txtMixCycles", "txtMixVolume", "txtBlowOut"});
}

PageLists frmCmd::Lists() const {
  // The lists are matched by position: aspirate, dispense, tip touch. Swapping the first two would
  // swap the stroke's heights without any error.
  return {Image("cboAspirateHeight"), Image("cboDispenseHeight"), Image("cboTipTouch")};
}

FormLoadResult frmCmd::Prepare() {
  // Execution and validation read the lists before any command is shown.
  liquidkit::FillHeightList(Image("cboAspirateHeight"));
  liquidkit::FillHeightList(Image("cboDispenseHeight"));
  FillTipTouchList(Image("cboTipTouch"), false);
  return FormLoadResult::Ok();
}

// The volume box and its two labels follow the check box together; the text stays in the box while
// it is disabled.
void frmCmd::UpdateBlowOutControls() {
  const bool on = Check("chkBlowOut")->isChecked();
  EnableControl(Edit("txtBlowOut"), on);
  EnableControl(Label(6), on);
  EnableControl(Label(7), on);
}

void frmCmd::UpdateTipTouchControls() { EnableControl(Image("cboTipTouch"), Check("chkTipTouch")->isChecked()); }

void frmCmd::LoadDefaultValues() {
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();
  // Finds the row by its ini key to get the fallback that belongs to it. A key not in DefaultTable
  // gives empty text, so the names used below must match that table.
  const auto read = [&](const char *iniKey) {
    for (const DefaultRow &row : DefaultTable())
      if (row.IniKey == QLatin1String(iniKey))
        return ini.ReadValue(SettingsSection(), row.IniKey, file, row.HardDefault);
    return QString();
  };
  const auto selectItem = [&](const char *field, const char *iniKey) {
    ImageCombo *combo = Image(field);
    // The file counts items from 1 and the list from 0: a stored 2 selects index 1. A number
    // outside the list leaves the selection as it is.
    const auto index = conv::ToInt32(conv::LeadingNumber(read(iniKey)));
    if (index && *index >= 1 && *index <= combo->count())
      combo->setCurrentIndex(*index - 1);
  };
  const auto checkState = [&](const char *field, const char *iniKey) {
    // States 0 to 2 are accepted, and both 1 and 2 tick the box. Other values leave it unchanged.
    const auto state = conv::ToInt32(conv::LeadingNumber(read(iniKey)));
    if (state && *state >= 0 && *state <= 2)
      Show(QString::fromLatin1(field), *state != 0);
  };
  // Filling comes before selecting, because selectItem tests the number against the item count.
  liquidkit::FillHeightList(Image("cboAspirateHeight"));
  selectItem("cboAspirateHeight", "AspirateHeight");
  liquidkit::FillHeightList(Image("cboDispenseHeight"));
  selectItem("cboDispenseHeight", "DispenseHeight");
  Edit("txtMixCycles")->setText(read("MixCycles"));
  Edit("txtMixVolume")->setText(read("MixVolume"));
  checkState("chkBlowOut", "BlowOut");
  Edit("txtBlowOut")->setText(read("BlowOutVolume"));
  FillTipTouchList(Image("cboTipTouch"), false);
  checkState("chkTipTouch", "TipTouch");
  selectItem("cboTipTouch", "TipTouchLocation");
  // Called directly because a check box whose state did not change sends no toggle signal, which
  // would leave its controls in their old state.
  UpdateBlowOutControls();
  UpdateTipTouchControls();
}

const std::vector<FieldRow> &frmCmd::FieldRows() const { return FieldTable(); }
QString frmCmd::Summary(const Fields &record) const {
  static const FieldKeys<2> keys({"txtMixCycles", "chkBlowOut"});
  const auto [cycles, blowOut] = keys.Read(record);
  const QString title = Title();
  // The kept text is looked up by title, cycles and blow-out, the inputs SummaryText uses. If the
  // summary is to show another field, that field must join the key, or an outdated text would come
  // back.
  return summaries_.Text({title, ValueOf(cycles), ValueOf(blowOut)}, [&] { return SummaryText(record, title); });
}
QString frmCmd::DefaultsSection() const { return SettingsSection(); }
const std::vector<DefaultRow> &frmCmd::DefaultRows() const { return DefaultTable(); }
QString frmCmd::StoredText(const FieldRow &row, const QVariant &value) const { return DefaultText(row.Type, value); }

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  if (ShowsOnPage(oCmdFields)) {
    // Defaults first, so that a field absent from this command shows its default and not what the
    // previous command left on the page.
    LoadDefaultValues();
    for (const char *key : {"txtMixCycles", "txtMixVolume", "chkBlowOut", "txtBlowOut", "chkTipTouch", "cboTipTouch",
                            "cboAspirateHeight", "cboDispenseHeight"}) {
      const auto field = record->Item(QString::fromLatin1(key));
      if (!field)
        continue;
      // Check boxes may be stored as different non-zero numbers, -1 for instance; each counts as
      // ticked.
      if (QLatin1String(key).startsWith(QLatin1String("chk")))
        Show(field->Key, liquidkit::Number(field->Value) != 0);
      else
        Show(field->Key, field->Value);
    }
  }
  // Done even when the page is not shown, so the command's text in the list is brought up to date
  // too.
  record->Text = Summary(*record);
  // Loading is not an edit, so the flag ends up false whatever filling the page did to it.
  record->Changed = false;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  // The cycle count becomes a whole, non-negative number on the page first.
  QLineEdit *cycles = Edit("txtMixCycles");
  // Halves round up and the sign is then dropped: 2.5 becomes 3, -3 becomes 3 and 0.2 becomes 0. A
  // 0 is kept here and reported by the range check in mix::Validate. The base class stores what
  // the page shows, so the text has to be replaced before that call.
  cycles->setText(QString::number(std::fabs(std::floor(conv::LeadingDecimal(cycles->text()) + 0.5)), 'f', 0));
  LiquidFormBase::SetFields(oCmdFields, sKey);
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  return mix::Execute(oCmdFields, sKey, Lists());
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) {
  return mix::Validate(oFields, bAutoCorrect, Lists());
}

} // namespace mix
