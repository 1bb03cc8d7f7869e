#pragma once
// How far a head reaches below the mount, by its channel count, type name
// and kind (millimetres, from the Z calibration).

#include "records.h"

// OnMount is the depth the Z reference counts for the head carried (a head
// of unknown channel count as a one-channel head, 96 and 384 channels by
// kind); InNest is the depth of a head standing in a head nest, where only
// one-, eight- and twelve-channel heads stand (every other count gives 0).
enum class HeadDepthRule { OnMount, InNest };
double GetHeadDepth(const ZCalibrationRecord &z, const HeadTypeRecord &head, HeadDepthRule rule);
