/*
 * Builds the Dispense page from tables of rows and keeps its controls in step with the chosen
 * options. The constructor lays out the rows, sets the starting state and only then attaches the
 * handlers. Prepare fills the picture lists, and LoadDefaultValues applies the stored defaults and
 * then runs the enabling rules. Running and checking a command are handed to free functions of the
 * namespace, which get the page's lists from Lists().
 */
#include "frmcmd.h"

#include "cmdfields.h"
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

namespace dispense {

frmCmd::frmCmd()
    : LiquidFormBase(CmdPlugin::Dispense, CmdLanguageStrings(CmdPlugin::Dispense), 9002, QStringLiteral("Dispense")) {
  QWidget *frame = Frame();
  auto *heightGroup = new QButtonGroup(frame);
  auto *offsetGroup = new QButtonGroup(frame);
  auto *modeGroup = new QButtonGroup(frame);
  using P = liquidkit::Piece;
  // Radio buttons under one parent exclude each other unless they are grouped, so height, offset
  // and mode each get a group. The end of the name decides: optSpecificHeight goes to the height
  // group, optPredefinedOffset to the offset group, and optVolume, with neither ending, to the
  // mode group.
  const auto group = [&](const QString &name) {
    return name.endsWith(u"Height") ? heightGroup : name.endsWith(u"Offset") ? offsetGroup : modeGroup;
  };
  AddRows(liquidkit::HeightRows("Dispense height", "cboDispenseHeight"), group);
  AddRows(liquidkit::TipOffsetRows(), group);
  // The numbers 5, 2 and 14 on the unit labels are the ones the enabling rules look up with
  // Label(), so both places must change together.
  AddRows(
      {
          {3, "Dispense volume", {{P::Option, "optDispenseAll"}, {P::Label, "All", 10}}},
          {-1,
           nullptr,
           {{P::Option, "optBlowOut"},
            {P::Label, "All with blowout", 4},
            {P::Edit, "txtBlowOut"},
            {P::Label, "uL", 5}}},
          {-1,
           nullptr,
           {{P::Option, "optVolume"}, {P::Label, "Specific volume", 11}, {P::Edit, "txtVolume"}, {P::Label, "uL", 2}}},
          {0, "Dwell time", {{P::Check, "chkDwellTime"}, {P::Edit, "txtDwellTime"}, {P::Label, "seconds", 14}}},
          {6, "Tip touch", {{P::Check, "chkTipTouch"}, {P::Image, "cboTipTouch"}}},
      },
      group);

  Combo("cboZAxisOffset")->addItems({QStringLiteral("Above"), QStringLiteral("Below")});
  Combo("cboXAxisOffset")->addItems({QStringLiteral("Left"), QStringLiteral("Right")});
  Combo("cboYAxisOffset")->addItems({QStringLiteral("Backward"), QStringLiteral("Forward")});
  // Adding items to an empty combo box selects the first one, so the direction lists are set back
  // to no selection.
  for (const char *name : {"cboZAxisOffset", "cboXAxisOffset", "cboYAxisOffset"})
    Combo(name)->setCurrentIndex(-1);

  // The page as designed, before any defaults are loaded: no mode chosen.
  Option("optPredefinedHeight")->setChecked(true);
  Option("optPredefinedOffset")->setChecked(true);
  modeGroup->setExclusive(true);
  // These texts go in before MarkOnChange is called below, so they do not count as edits.
  Edit("txtBlowOut")->setText(QStringLiteral("1"));
  Edit("txtVolume")->setText(QStringLiteral("1"));
  Edit("txtDwellTime")->setText(QStringLiteral("1"));

  // Event handling: every handler ends by marking the shown command changed.
  const auto onToggle = [this](const char *name, const std::function<void()> &handler) { OnToggle(name, handler); };
  for (const char *name : {"optPredefinedHeight", "optSpecificHeight"})
    onToggle(name, [this] { EnableHeightControls(); });
  for (const char *name : {"chkPositionOffset", "optPredefinedOffset", "optSpecificOffset"})
    onToggle(name, [this] { EnablePositionOffsetControls(); });
  // Moving from one option to another toggles two buttons. Both rules read the current state, so
  // the last run leaves the page right.
  for (const char *name : {"optDispenseAll", "optBlowOut", "optVolume"})
    onToggle(name, [this] {
      EnableBlowOutControls();
      EnableVolumeControls();
    });
  onToggle("chkDwellTime", [this] { EnableDwellTimeControls(); });
  onToggle("chkTipTouch", [this] { EnableTipTouchControls(); });
  MarkOnChange(
      {"cboDispenseHeight", "cboPredefinedOffset", "cboTipTouch", "cboZAxisOffset", "cboXAxisOffset", "cboYAxisOffset"},
      {"txtZAxisOffset", "txtXAxisOffset", "txtYAxisOffset", "txtBlowOut", "txtVolume", "txtDwellTime"});
}

// The lists are told apart by their place alone: height, offset position, tip touch.
PageLists frmCmd::Lists() const {
  return {Image("cboDispenseHeight"), Image("cboPredefinedOffset"), Image("cboTipTouch")};
}

FormLoadResult frmCmd::Prepare() {
  liquidkit::FillHeightList(Image("cboDispenseHeight"));
  liquidkit::FillOffsetPositionList(Image("cboPredefinedOffset"));
  // The tip-touch list is filled with the defaults; Execute needs it before.
  FillTipTouchList(Image("cboTipTouch"), true);
  return FormLoadResult::Ok();
}

// Enabling rules ----------------------------------------------------------------

void frmCmd::EnableHeightControls() { EnableHeightRows("cboDispenseHeight"); }

void frmCmd::EnablePositionOffsetControls() { EnablePositionOffsetRows(); }

// With optVolume chosen this turns txtBlowOut and its unit off while EnableVolumeControls turns
// txtVolume on; with optDispenseAll both boxes are off.
void frmCmd::EnableBlowOutControls() {
  const bool on = Option("optBlowOut")->isChecked();
  EnableControl(Edit("txtBlowOut"), on);
  EnableControl(Label(5), on);
}

void frmCmd::EnableVolumeControls() {
  const bool on = Option("optVolume")->isChecked();
  EnableControl(Edit("txtVolume"), on);
  EnableControl(Label(2), on);
}

void frmCmd::EnableDwellTimeControls() {
  const bool on = Check("chkDwellTime")->isChecked();
  EnableControl(Label(14), on);
  EnableControl(Edit("txtDwellTime"), on);
}

void frmCmd::EnableTipTouchControls() { EnableControl(Image("cboTipTouch"), Check("chkTipTouch")->isChecked()); }

// Values ----------------------------------------------------------------------

const std::vector<FieldRow> &frmCmd::FieldRows() const { return FieldTable(); }
std::vector<FieldRow> frmCmd::ShownRows() const { return LoadOrder(); }
QString frmCmd::Summary(const Fields &record) const {
  static const FieldKeys<3> keys({"optDispenseAll", "optBlowOut", "txtVolume"});
  const auto [all, blowOut, volume] = keys.Read(record);
  const QString title = Title();
  // The lambda holds record and title by reference, so it is good only while this call runs.
  return summaries_.Text({title, ValueOf(all), ValueOf(blowOut), ValueOf(volume)},
                         [&] { return SummaryText(record, title); });
}
QString frmCmd::DefaultsSection() const { return SettingsSection(); }
const std::vector<DefaultRow> &frmCmd::DefaultRows() const { return DefaultTable(); }

void frmCmd::LoadDefaultValues() {
  ApplyDefaultRows(SettingsSection(), DefaultTable(), FieldTable());
  // Qt sends no toggled signal when a button is set to the state it already has, so the rules are
  // run outright here.
  EnableBlowOutControls();
  EnableVolumeControls();
  EnablePositionOffsetControls();
  EnableHeightControls();
  EnableTipTouchControls();
  EnableDwellTimeControls();
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  // The qualifier is needed: inside the class a plain Execute would find this member, not the
  // function of the namespace.
  return dispense::Execute(oCmdFields, sKey, Lists());
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) {
  return dispense::Validate(oFields, bAutoCorrect, Lists());
}

} // namespace dispense
