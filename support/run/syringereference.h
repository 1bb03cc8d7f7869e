#pragma once
// The taught syringe (S) reference: the S position at which the teach tool
// covers its mark becomes the aspirate origin of every head that takes it,
// each moved on by the teach tool's offset. The syringe calibrations of the
// calibration window and of the syringe tool store it the same way.

#include "currentrecords.h"
#include "records.h"

#include <QString>

#include <optional>

namespace calibration {

// A serial-dilute head, or the single-channel teach tool (CALIBRATE,
// 1_CH_SHORT) that stands in for one; every other head keeps its reference.
bool TakesSReference(const HeadTypeRecord &head);

// taught + the head's SDTeachToolOffset x SignZ1 of the S axis, rounded to
// whole steps with halves away from zero; nothing when that is no 32-bit
// number.
std::optional<qint32> TaughtSReference(double taught, const HeadTypeRecord &head, const AxisRecord &axisS);

// Gives every head of [HeadType] that takes the reference (Item1 up to the
// first without a caption) its taught reference and writes it back, in item
// order. Returns the caption of the first head that could not be written
// (the walk stops there), or nothing when all were.
std::optional<QString> StoreTaughtSReference(CurrentRecords &records, double taught);

} // namespace calibration
