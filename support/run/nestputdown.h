#pragma once
// Where a single-channel head (the teach tool) is put down in a head nest:
// the nest's slot for it and the Z height at which it lets go.

#include "records.h"

#include <optional>

struct NestPutDown {
  NestSlotRecord Slot; // its X and Y are serial-dilute offsets, its Z Z steps
  qint32 Z = 0;        // Z steps
};

// The slot is the first of slots 1 and 2 made for "1_CH_SHORT", else slot 3.
// The height is the sum of zBase (the stage surface without head and tip),
// the nest's depth (NestDepth_XY_6 on a device with the slider, else
// NestDepth_Y) and the teach tool's HeadDepth_TeachTool_1Ch, both turned
// into steps of `zAxis` and signed by its SignZ1, the slot's Z signed by
// SignZ1 and the head's drop-off Z (HeadValue14) signed by SignZ2; each term
// is rounded to whole steps (halves away from zero) before it is added.
// Nothing when the Z axis has no step size or the sum is no 32-bit number.
std::optional<NestPutDown> TeachToolPutDown(const NestTypeRecord &nest, const HeadTypeRecord &head, qint32 zBase,
                                            const ZCalibrationRecord &z, const AxisRecord &zAxis, bool hasSlider);
