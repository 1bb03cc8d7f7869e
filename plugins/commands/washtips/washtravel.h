#pragma once
// Whether a wash keeps the stage within its travel: the reservoir well it
// draws from, where the reservoir fills and the gap and touch moves around
// the wash location, as a run computes them.

#include "travelcheck.h"

#include <optional>

class Fields;

namespace washtips {

// The first of those targets beyond an axis's travel, the head standing at
// the wash location when the command begins; nothing when all lie within
// it or the location is not in the configuration.
std::optional<travelcheck::Beyond> BeyondTravel(const Fields &command);

} // namespace washtips
