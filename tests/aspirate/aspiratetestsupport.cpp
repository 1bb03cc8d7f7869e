/*
 * Builds the run-list records that the Aspirate tests hand to the command, on top of a copied
 * instrument file. One record holds the state of the run (pass flags, stage place, held volume,
 * plunger position) and the other the options of a single command. A test puts both into the same
 * CmdFields, so that aspirate::Execute reads the options from one and keeps the run state in the
 * other.
 */
#include "aspiratetestsupport.h"

#include "aspirate/aspirate.h"

#include "cmdfields.h"
#include "fields.h"
#include "liquidtestsupport.h"
#include "testsupport.h"

namespace aspiratetest {

QString InstallInstrument() { return testsupport::CopyFixture(QStringLiteral("aspirate/Pellion.ini")); }

std::shared_ptr<Fields> AddQuery(CmdFields &runList, const QString &position, const QString &riser,
                                 const QString &plate, double volume) {
  // Tests fetch this record again with Item("QUERY"). All five pass flags start false, so without
  // further setup Execute goes straight to writing the movement lines.
  auto query = runList.AddFields(nullptr, QString(), QStringLiteral("QUERY"));
  query->Add(false, "HIDDEN:CheckPostQuery");
  query->Add(false, "HIDDEN:GetQuery");
  query->Add(false, "HIDDEN:PostQuery");
  query->Add(false, "HIDDEN:FailQuery");
  query->Add(false, "HIDDEN:IgnoreQuery");
  query->Add(position, "HIDDEN:Position");
  query->Add(riser, "HIDDEN:StageRiserType");
  query->Add(plate, "HIDDEN:PlateType");
  query->Add(volume, "HIDDEN:Volume");
  query->Add(QVariant::fromValue(qint16(0)), "HIDDEN:CurrentS");
  return query;
}

std::shared_ptr<Fields> AddEntry(CmdFields &runList, const QString &key,
                                 std::initializer_list<std::pair<const char *, QVariant>> fields) {
  // The amounts behind the unticked boxes are not zero, so ticking a box is enough to get an
  // effect: chkPostAirGap alone draws 5 microlitres. The predefined and specific options are
  // separate fields, and a test that wants a specific height or offset has to turn one off and the
  // other on.
  return liquidtest::AddEntry(runList, key,
                              {
                                  {"cboLiquidType", "Water"},
                                  {"chkPreAirGap", false},
                                  {"txtPreAirGap", 5.0},
                                  {"optPredefinedHeight", true},
                                  {"cboAspirateHeight", 1},
                                  {"optSpecificHeight", false},
                                  {"cboZAxisOffset", "Above"},
                                  {"txtZAxisOffset", 0.0},
                                  {"chkPositionOffset", false},
                                  {"optPredefinedOffset", true},
                                  {"cboPredefinedOffset", 1},
                                  {"optSpecificOffset", false},
                                  {"cboXAxisOffset", "Left"},
                                  {"txtXAxisOffset", 0.0},
                                  {"cboYAxisOffset", "Forward"},
                                  {"txtYAxisOffset", 0.0},
                                  {"chkOverstroke", false},
                                  {"txtOverstroke", 5.0},
                                  {"txtOverstrokeReturn", 2.0},
                                  {"txtVolume", 100.0},
                                  {"chkDwellTime", false},
                                  {"txtDwellTime", 1.0},
                                  {"chkTipTouch", false},
                                  {"cboTipTouch", 1},
                                  {"chkPostAirGap", false},
                                  {"txtPostAirGap", 5.0},
                                  {"VALIDATE:Register1", QVariant::fromValue(qint16(0))},
                                  {"VALIDATE:Register2", QVariant::fromValue(qint16(0))},
                                  {"VALIDATE:Register4", QVariant::fromValue(qint16(0))},
                              },
                              aspirate::FieldTable(), fields);
}

} // namespace aspiratetest
