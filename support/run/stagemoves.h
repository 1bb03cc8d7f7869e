#pragma once
// Stage movements that Move, the tip commands and the head commands make
// alike before they travel: locking the lower stage once per run, and
// latching the slider of an XY stage so the stage the head goes to is open
// to it.

#include "currentrecords.h"

#include <QString>

class CmdFields;
class Fields;

namespace stagemoves {

// "MOVE Y <latch>", "HOME Y" (after "MOVE Z 0" when `liftFirst`) when the
// run has not locked the lower stage yet; nothing when it has. Marks
// nothing: see LockLowerStage.
QString LowerStageLockLines(const CmdFields &runList, const CurrentRecords &installed, bool liftFirst);
// The same lines, and the lower stage marked locked.
QString LockLowerStage(const CmdFields &runList, const CurrentRecords &installed, bool liftFirst);

// With the XY stage: the X axis to its latch and the slider opened when the
// head goes to the lower stage and the slider was reported closed, or
// closed when it goes to the upper stage and the slider was reported open.
// `entry` holds the answer to "STATUS SLIDER". Nothing without the XY stage.
QString LatchSlider(const Fields *entry, const CurrentRecords &installed, bool lowerStage);

// The well a Move entry goes to in this pass: entry "CurrentIndex" of its
// well list "SequenceList" (the first in test mode); an index that names
// no well, or an empty piece, means the first well.
QString WellOfPass(const Fields &entry, bool testMode);

} // namespace stagemoves
