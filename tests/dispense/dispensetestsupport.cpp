/*
 * Builds a complete Dispense entry for the tests by handing a fixed set of field values, the
 * caption table of the dispense code and the caller's own fields to the shared liquid-handling
 * helper. A test therefore names just the fields in which it differs from a plain dispense-all at
 * the well top.
 */
#include "dispensetestsupport.h"

#include "dispense/dispense.h"

#include "cmdfields.h"
#include "fields.h"

namespace dispensetest {

std::shared_ptr<Fields> AddEntry(CmdFields &runList, const QString &key,
                                 std::initializer_list<std::pair<const char *, QVariant>> fields) {
  // The 25 defaults match what the page test expects of a new command without stored defaults, so
  // a change to either list needs the other checked. The register values are wrapped as qint16
  // because a bare 0 would be stored as an int, while the page's own records hold a short. The
  // caller's fields come last, so that they win over the defaults.
  return liquidtest::AddEntry(runList, key,
                              {
                                  {"optPredefinedHeight", true},
                                  {"cboDispenseHeight", 1},
                                  {"optSpecificHeight", false},
                                  {"cboZAxisOffset", "Above"},
                                  {"txtZAxisOffset", 0.0},
                                  {"optDispenseAll", true},
                                  {"chkPositionOffset", false},
                                  {"optPredefinedOffset", true},
                                  {"cboPredefinedOffset", 1},
                                  {"optSpecificOffset", false},
                                  {"cboXAxisOffset", "Left"},
                                  {"txtXAxisOffset", 0.0},
                                  {"cboYAxisOffset", "Forward"},
                                  {"txtYAxisOffset", 0.0},
                                  {"optBlowOut", false},
                                  {"txtBlowOut", 5.0},
                                  {"optVolume", false},
                                  {"txtVolume", 5.0},
                                  {"chkDwellTime", false},
                                  {"txtDwellTime", 1.0},
                                  {"chkTipTouch", false},
                                  {"cboTipTouch", 1},
                                  {"VALIDATE:Register1", QVariant::fromValue(qint16(0))},
                                  {"VALIDATE:Register2", QVariant::fromValue(qint16(0))},
                                  {"VALIDATE:Register4", QVariant::fromValue(qint16(0))},
                              },
                              dispense::FieldTable(), fields);
}

} // namespace dispensetest
