/*
 * Builds the data a Mix test needs: an installed instrument file, a QUERY record and a Mix entry
 * in the same command list. Execute reads both records, so a main-pass test adds the two and then
 * the axis answers, which are not supplied here.
 */
#include "mixtestsupport.h"

#include "mix/mix.h"

#include "cmdfields.h"
#include "fields.h"
#include "liquidtestsupport.h"
#include "testsupport.h"

namespace mixtest {

QString InstallInstrument() { return testsupport::CopyFixture(QStringLiteral("mix/Pellion.ini")); }

// All the flags start false, which means the main pass; SetPass changes that afterwards. Position
// and riser are stored as text, so a test that needs them as numbers overwrites them.
std::shared_ptr<Fields> AddQuery(CmdFields &runList, const QString &plate) {
  auto query = runList.AddFields(nullptr, QString(), QStringLiteral("QUERY"));
  query->Add(false, "HIDDEN:CheckPostQuery");
  query->Add(false, "HIDDEN:GetQuery");
  query->Add(false, "HIDDEN:PostQuery");
  query->Add(false, "HIDDEN:FailQuery");
  query->Add(false, "HIDDEN:IgnoreQuery");
  query->Add(QStringLiteral("1"), "HIDDEN:Position");
  query->Add(QStringLiteral("0"), "HIDDEN:StageRiserType");
  query->Add(plate, "HIDDEN:PlateType");
  return query;
}

// The caller's fields are applied over these base values, so a test names only what differs.
std::shared_ptr<Fields> AddEntry(CmdFields &runList, const QString &key,
                                 std::initializer_list<std::pair<const char *, QVariant>> fields) {
  return liquidtest::AddEntry(runList, key,
                              {
                                  {"txtMixCycles", 2.0},
                                  {"txtMixVolume", 50.0},
                                  {"chkBlowOut", true},
                                  {"cboAspirateHeight", 2},
                                  {"cboDispenseHeight", 4},
                                  {"txtBlowOut", 10.0},
                                  {"chkTipTouch", true},
                                  {"cboTipTouch", 5},
                                  {"VALIDATE:Register1", QVariant::fromValue(qint16(0))},
                                  {"VALIDATE:Register2", QVariant::fromValue(qint16(0))},
                                  {"VALIDATE:Register4", QVariant::fromValue(qint16(0))},
                              },
                              mix::FieldTable(), fields);
}

} // namespace mixtest
