#pragma once
// The instrument of the Aspirate tests (tests/fixtures/aspirate/Pellion.ini)
// and run lists with their run-state record.

#include "liquidtestsupport.h"

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <utility>

class CmdFields;
class Fields;

namespace aspiratetest {

// Copies the fixture into the test's data folder as Pellion.ini; returns its path.
QString InstallInstrument();
using liquidtest::SetIni;
using liquidtest::UseModule;
using liquidtest::UseSlider;

// "QUERY" as the run plug-in makes it, at stage position `position` (1 plate,
// 2 reservoir, 3 tip rack, 4 tip eject, 5 lower plate) with riser `riser`
// and plate `plate` ("0" for none), holding `volume` microlitres.
std::shared_ptr<Fields> AddQuery(CmdFields &runList, const QString &position = "1", const QString &riser = "1",
                                 const QString &plate = "1", double volume = 0);
using liquidtest::SetPass;

// An Aspirate entry with its captions and everything off: Water, well top,
// volume 100; then
// the given fields set (added when new).
std::shared_ptr<Fields> AddEntry(CmdFields &runList, const QString &key,
                                 std::initializer_list<std::pair<const char *, QVariant>> fields = {});

} // namespace aspiratetest
