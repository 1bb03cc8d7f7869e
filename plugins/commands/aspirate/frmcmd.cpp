/*
 * Builds the page on which an Aspirate command is edited and connects it to the aspirate functions
 * that run and validate it. The constructor lays out the rows, sets the starting values and only
 * then connects the handlers, which grey out boxes whose check box is off and keep air gaps and
 * overstroke from being combined. Prepare fills the image lists, which Execute and ValidateFields
 * pass on because stored positions are turned into texts through them. The liquid list is read
 * from the settings again whenever it drops down.
 */
#include "frmcmd.h"

#include "cmdfields.h"
#include "dropdowncombo.h"
#include "fieldkeys.h"
#include "fields.h"
#include "formlanguage.h"
#include "imagecombo.h"
#include "liquidkit.h"
#include "listhelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <QSignalBlocker>

namespace aspirate {

frmCmd::frmCmd()
    : LiquidFormBase(CmdPlugin::Aspirate, CmdLanguageStrings(CmdPlugin::Aspirate), 9001, QStringLiteral("Aspirate")) {
  QWidget *frame = Frame();
  auto *heightGroup = new QButtonGroup(frame);
  auto *offsetGroup = new QButtonGroup(frame);
  using P = liquidkit::Piece;
  // The height options and the offset options each need their own group. All the radio buttons sit
  // on one page, and in a single group choosing a height would clear the chosen offset. The test
  // on the name's ending sends optPredefinedHeight and optSpecificHeight to the first group.
  const auto group = [&](const QString &name) { return name.endsWith(u"Height") ? heightGroup : offsetGroup; };
  // The number that ends a label piece is how Label() finds it later: the "uL" given 15 here is
  // the one EnablePreAirGapControls greys out. Renumbering a label means changing its enabling
  // method too.
  AddRows({
      {3, "Liquid Type", {{P::LiquidList, "cboLiquidType"}}},
      {16, "Pre-Air Gap", {{P::Check, "chkPreAirGap"}, {P::Edit, "txtPreAirGap"}, {P::Label, "uL", 15}}},
  });
  AddRows(liquidkit::HeightRows("Aspirate Height", "cboAspirateHeight"), group);
  AddRows(liquidkit::TipOffsetRows(), group);
  AddRows(
      {
          {5,
           "Aspirate with overstroke",
           {{P::Check, "chkOverstroke"},
            {P::Edit, "txtOverstroke"},
            {P::Label, "uL", 11},
            {P::Label, "Return volume", 10},
            {P::Edit, "txtOverstrokeReturn"},
            {P::Label, "uL", 4}}},
          {0, "Aspirate Volume", {{P::Edit, "txtVolume"}, {P::Label, "uL", 1}}},
          {7, "Dwell time", {{P::Check, "chkDwellTime"}, {P::Edit, "txtDwellTime"}, {P::Label, "seconds", 14}}},
          {9, "Tip touch", {{P::Check, "chkTipTouch"}, {P::Image, "cboTipTouch"}}},
          {6, "Post Air Gap", {{P::Check, "chkPostAirGap"}, {P::Edit, "txtPostAirGap"}, {P::Label, "uL", 2}}},
      },
      group);

  Combo("cboZAxisOffset")->addItems({QStringLiteral("Above"), QStringLiteral("Below")});
  Combo("cboXAxisOffset")->addItems({QStringLiteral("Left"), QStringLiteral("Right")});
  Combo("cboYAxisOffset")->addItems({QStringLiteral("Backward"), QStringLiteral("Forward")});

  // The page as designed, before any defaults are loaded.
  Option("optPredefinedHeight")->setChecked(true);
  // The options and texts are set before the handlers below are connected, so filling the page
  // neither runs them nor marks a command as changed.
  Option("optPredefinedOffset")->setChecked(true);
  Edit("txtPreAirGap")->setText(QStringLiteral("5"));
  Edit("txtOverstroke")->setText(QStringLiteral("5"));
  Edit("txtOverstrokeReturn")->setText(QStringLiteral("2"));
  Edit("txtDwellTime")->setText(QStringLiteral("1"));
  Edit("txtPostAirGap")->setText(QStringLiteral("5"));

  // Event handling: every handler ends by marking the shown command changed.
  const auto onToggle = [this](const char *name, const std::function<void()> &handler) { OnToggle(name, handler); };
  // Makes the handler for either air gap check box. The name is captured as a bare pointer, which
  // holds because both callers pass string literals.
  const auto airGapClick = [this](const char *name) {
    return [this, name] {
      // Switching an air gap on clears overstroke, and its boxes are greyed out here directly.
      // Clearing happens only when the clicked box is checked, so this handler and the overstroke
      // one cannot keep setting each other off.
      if (Check(name)->isChecked()) {
        Check("chkOverstroke")->setChecked(false);
        EnableOverstrokeControls();
      }
      EnablePostAirGapControls();
      EnablePreAirGapControls();
    };
  };
  onToggle("chkPreAirGap", airGapClick("chkPreAirGap"));
  onToggle("chkPostAirGap", airGapClick("chkPostAirGap"));
  // The other direction of the same rule: overstroke takes the trailing air gap away, since the
  // two are not offered together.
  onToggle("chkOverstroke", [this] {
    if (Check("chkOverstroke")->isChecked()) {
      Check("chkPostAirGap")->setChecked(false);
      EnablePostAirGapControls();
      EnablePreAirGapControls();
    }
    EnableOverstrokeControls();
  });
  onToggle("chkDwellTime", [this] { EnableDwellTimeControls(); });
  onToggle("chkTipTouch", [this] { EnableTipTouchControls(); });
  // The check box and both options decide together which offset boxes are usable, so all three run
  // the same method.
  for (const char *name : {"chkPositionOffset", "optPredefinedOffset", "optSpecificOffset"})
    onToggle(name, [this] { EnablePositionOffsetControls(); });
  for (const char *name : {"optPredefinedHeight", "optSpecificHeight"})
    onToggle(name, [this] { EnableHeightControls(); });
  MarkOnChange({"cboLiquidType", "cboAspirateHeight", "cboPredefinedOffset", "cboTipTouch", "cboZAxisOffset",
                "cboXAxisOffset", "cboYAxisOffset"},
               {"txtPreAirGap", "txtZAxisOffset", "txtXAxisOffset", "txtYAxisOffset", "txtOverstroke",
                "txtOverstrokeReturn", "txtVolume", "txtDwellTime", "txtPostAirGap"});
  // Filling on drop-down picks up liquids that were added to the settings while the page was open.
  // The cast relies on the LiquidList piece having created a DropDownCombo.
  QObject::connect(static_cast<DropDownCombo *>(Combo("cboLiquidType")), &DropDownCombo::dropDown, frame,
                   [this] { RefillLiquids(); });
}

// The pointers are borrowed from the page's own controls and hold only as long as the page exists.
PageLists frmCmd::Lists() const {
  return {Image("cboAspirateHeight"), Image("cboPredefinedOffset"), Image("cboTipTouch")};
}

FormLoadResult frmCmd::Prepare() {
  // Execute and ValidateFields look up item texts by stored position, so these lists must be
  // filled before either is called, even if no defaults are ever loaded.
  liquidkit::FillHeightList(Image("cboAspirateHeight"));
  liquidkit::FillOffsetPositionList(Image("cboPredefinedOffset"));
  // The tip-touch list is filled with the defaults; Execute needs it before.
  FillTipTouchList(Image("cboTipTouch"), true);
  return FormLoadResult::Ok();
}

// Enabling rules ----------------------------------------------------------------

void frmCmd::EnablePostAirGapControls() {
  const bool on = Check("chkPostAirGap")->isChecked();
  EnableControl(Edit("txtPostAirGap"), on);
  EnableControl(Label(2), on);
}

void frmCmd::EnablePreAirGapControls() {
  const bool on = Check("chkPreAirGap")->isChecked();
  EnableControl(Edit("txtPreAirGap"), on);
  EnableControl(Label(15), on);
}

void frmCmd::EnableTipTouchControls() { EnableControl(Image("cboTipTouch"), Check("chkTipTouch")->isChecked()); }

void frmCmd::EnableOverstrokeControls() {
  const bool on = Check("chkOverstroke")->isChecked();
  for (QWidget *control : {static_cast<QWidget *>(Edit("txtOverstroke")),
                           static_cast<QWidget *>(Edit("txtOverstrokeReturn")), Label(11), Label(10), Label(4)})
    EnableControl(control, on);
}

void frmCmd::EnableDwellTimeControls() {
  const bool on = Check("chkDwellTime")->isChecked();
  EnableControl(Label(14), on);
  EnableControl(Edit("txtDwellTime"), on);
}

void frmCmd::EnablePositionOffsetControls() { EnablePositionOffsetRows(); }

void frmCmd::EnableHeightControls() { EnableHeightRows("cboAspirateHeight"); }

// Values ----------------------------------------------------------------------

void frmCmd::RefillLiquids() {
  QComboBox *list = Combo("cboLiquidType");
  // The shown text is kept first because refilling replaces the items and an index could then
  // point at another liquid.
  const QString shown = list->currentText();
  {
    // Without the blocker, emptying and refilling the list would count as an edit and mark the
    // command as changed.
    const QSignalBlocker quiet(list);
    FillListFromIni(list, QStringLiteral("Volumetric"));
  }
  // A liquid that is no longer in the settings falls back to the first entry; with an empty list
  // itemText returns an empty string.
  const auto index = FindComboIndex(list, shown);
  Show(QStringLiteral("cboLiquidType"), list->itemText(index ? *index : 0));
}

const std::vector<FieldRow> &frmCmd::FieldRows() const { return FieldTable(); }
std::vector<FieldRow> frmCmd::ShownRows() const { return EditedFields(); }
QString frmCmd::Summary(const Fields &record) const {
  static const FieldKeys<1> keys({"txtVolume"});
  const auto [volume] = keys.Read(record);
  const QString title = Title();
  // Title and volume are the key because SummaryText uses nothing else. If the summary ever shows
  // another field, that field has to join the key, or an old text could be returned.
  return summaries_.Text({title, ValueOf(volume)}, [&] { return SummaryText(record, title); });
}
QString frmCmd::DefaultsSection() const { return SettingsSection(); }
const std::vector<DefaultRow> &frmCmd::DefaultRows() const { return DefaultTable(); }

void frmCmd::LoadDefaultValues() {
  {
    // The list is filled before the default rows are applied, so that the stored liquid has an
    // item to match.
    QComboBox *list = Combo("cboLiquidType");
    const QSignalBlocker quiet(list);
    FillListFromIni(list, QStringLiteral("Volumetric"));
  }
  ApplyDefaultRows(SettingsSection(), DefaultTable(), FieldTable());
  // With no liquid named, the page shows the first: a new command holds it.
  if (QComboBox *list = Combo("cboLiquidType"); list->currentIndex() < 0 && list->count() > 0) {
    // Blocked because this choice is made by the page and not by the operator.
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(0);
  }
  // The enabling methods are called directly, since a default equal to the state already shown
  // causes no toggle and would leave the boxes as they were.
  EnableOverstrokeControls();
  EnableDwellTimeControls();
  EnablePositionOffsetControls();
  EnableHeightControls();
  EnableTipTouchControls();
  EnablePostAirGapControls();
  EnablePreAirGapControls();
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  return aspirate::Execute(oCmdFields, sKey, Lists());
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) {
  return aspirate::Validate(oFields, bAutoCorrect, Lists());
}

} // namespace aspirate
