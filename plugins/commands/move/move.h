#pragma once
// What a Move command does without its page: the instrument text of each pass
// of a run, the run-list entry's well index, the checks against the
// instrument configuration and the labware height check.
//
// A Move takes the head to a stage position, over the labware standing there
// and, on a plate, over the next well of its well sequence. The commands
// after it rely on where it left the head; it tells them through the run
// list's "QUERY" record (HIDDEN:Position, HIDDEN:PlateType,
// HIDDEN:StageRiserType, HIDDEN:LowerStageLocked).

#include "currentrecords.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

class CmdFields;
class Fields;

namespace move {

// The field keys of a Move command in the order a new command holds them.
const QStringList &FieldKeys();

// The wells of a comma-terminated well list ("A1,B1," holds two): the
// empty piece after the last comma is not a well.
int WellCount(const QString &sequenceList);

// A well name as row and column indexes from 0: "A1" is (0, 0), "B3"
// (1, 2), "AB1" (27, 0). No value for a name without a digit after its
// first character.
struct WellIndex {
  int Row = 0;
  int Column = 0;
};
std::optional<WellIndex> ParseWellName(const QString &well);

// The channel count a channel text stands for: the number it starts with
// ("96 channels" gives 96), 0 when it starts with none.
qint16 ChannelValue(const QString &channelText);

// The instrument text of run-list entry `key` for the pass that the run
// list's "QUERY" record asks for, from the installed configuration in
// `records` (loaded by the caller). In test mode the first well is used.
//
// A main pass whose targets cannot be computed (no Z reference, an axis
// without a step size, a target beyond a motor position) sends nothing: it
// sets HIDDEN:FailQuery and returns the reason for the run to ask about;
// once the run ignores it (HIDDEN:IgnoreQuery) it returns nothing.
QString Execute(CmdFields &runList, const QString &key, const CurrentRecords &records, bool testMode);

// After the run-list entry `entry` was made from `source`: advances the
// source's well index (from 0 when `reset`), going back to the first well
// after the last, and gives the entry the same index. Adds the run state
// record "QUERY" to the run list when it has none.
void AdvanceWellIndex(CmdFields &runList, Fields &source, Fields &entry, bool reset);

// True when `plate` (standing on a riser `riserHeight` millimetres high)
// passes under the head at `position` with that head and those tips; also
// True at a position that asks for no height check.
bool IsVesselTooHigh(const CurrentRecords &records, const PositionRecord &position, const PlateTypeRecord &plate,
                     const HeadTypeRecord &head, const TipTypeRecord &tip, double riserHeight = 0);

// Checks `command` against the configuration in `records` and the registers
// the commands before it carried down. Sets Valid and FailText; a command
// with failures is never valid (the Move corrects nothing).
bool ValidateFields(Fields &command, CurrentRecords &records, bool autoCorrect);

} // namespace move
