#pragma once
// Where a pipetting head stands in a head nest: the stage position the nest
// stands on, the slot that takes a head, and the Z heights at which the
// head is lowered into the slot and handed over (ejected or collected).

#include "currentrecords.h"
#include "records.h"

#include <QString>
#include <optional>

namespace nestheights {

// The stage position the nest stands on, found by the nest's stage name in
// the instrument's file; an empty record (no Name) when no position bears it.
PositionRecord StagePosition(const CurrentRecords &records, const NestTypeRecord &nest);
// True when `position` is the one the nest's stage name names.
bool IsNestPosition(const NestTypeRecord &nest, const PositionRecord &position);

// The slot that takes heads of `headTypeName`: slot 1 when its head type is
// that name, else slot 2 when its is, else slot 3 whatever it takes.
const NestSlotRecord &SlotFor(const NestTypeRecord &nest, const QString &headTypeName);
inline const NestSlotRecord &SlotFor(const NestTypeRecord &nest, const HeadTypeRecord &head) {
  return SlotFor(nest, head.HeadTypeName);
}

// The lines that take the module over `slot` of a nest at `position`, as
// Head Collect and Head Eject send them: the stage's X (on a device with
// one) and Y, then the serial-dilute X and Y, the slot's offsets added to
// the position's single-channel pair.
QString OverSlotLines(const PositionRecord &position, const NestSlotRecord &slot, bool xyStage);

// Which of the head's Z offsets the hand-over takes: its eject offset
// (HeadValue14) or its collect offset (HeadValue15), both Z steps.
enum class HandOver { Eject, Collect };

struct HeadHeights {
  qint32 Approach = 0; // 4 mm above the hand-over
  qint32 Low = 0;      // where the head is let go or taken
};

// The heights of `head` in `slot` above zRef (the stage surface under the
// nest without head and tip). The nest depth (NestDepth_XY_6 on a device with
// the slider, else NestDepth_Y), the head's depth in a nest and the slot's Z
// are each turned into Z steps signed by SignZ1 and rounded alone, halves
// away from zero; the 4 mm above the hand-over is added as it comes, with the
// head's offset signed by SignZ2 and rounded alone, and that sum is rounded
// to the nearest step, a half to the even one. Low is the approach plus
// 4 mm signed by SignZ2, rounded halves away from zero. Nothing when the Z
// axis has no step size or a height is no 32-bit number.
std::optional<HeadHeights> HeadHeightsInNest(const CurrentRecords &records, qint32 zRef, const HeadTypeRecord &head,
                                             const NestSlotRecord &slot, HandOver handOver);
// The same above the Z reference of `position` (its lower stage when the
// position needs the slider open), without head and tip.
std::optional<HeadHeights> HeadHeightsInNest(const CurrentRecords &records, const PositionRecord &position,
                                             const HeadTypeRecord &head, const NestSlotRecord &slot, HandOver handOver);

} // namespace nestheights
