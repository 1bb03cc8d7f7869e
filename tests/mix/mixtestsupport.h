#pragma once
// The instrument of the Mix tests (tests/fixtures/mix/Pellion.ini): Z, X and
// Y steps of 0.01 mm (Z up -1, down 1; X left and Y back -1), stage surface
// at Z 20000, head ready position 140 with 4 steps per microlitre and a
// correction table of 4.1, a 0.8 mm tip with no touch depth, a round plate
// 14.4 mm high and 6.8 mm wide (bottom 10.9, aspirate 8, dispense 5, safe
// offset 10) and a well-bottom offset of 0.5 mm.

#include "liquidtestsupport.h"

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <utility>

class CmdFields;
class Fields;

namespace mixtest {

QString InstallInstrument();
using liquidtest::SetIni;
using liquidtest::UseModule;
using liquidtest::UseSlider;

// "QUERY" at stage position 1 with no riser and plate `plate`.
std::shared_ptr<Fields> AddQuery(CmdFields &runList, const QString &plate = "1");
using liquidtest::SetPass;

// A Mix entry: 2 cycles of 50 uL, well bottom / dispense height, blow-out
// 10 uL, tip touch "Back left corner" (5); then the given fields set.
std::shared_ptr<Fields> AddEntry(CmdFields &runList, const QString &key,
                                 std::initializer_list<std::pair<const char *, QVariant>> fields = {});

} // namespace mixtest
