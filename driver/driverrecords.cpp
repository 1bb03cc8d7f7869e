/*
 * Allocates the driver's record set and, in a separate step, fills it in place.
 */
#include "driverrecords.h"

#include "currentrecords.h"

namespace pellion {

std::shared_ptr<CurrentRecords> MakeCachedRecords() { return std::make_shared<CurrentRecords>(); }

void LoadCachedRecords(CurrentRecords *records) {
  // A null set is passed over, loading nothing.
  if (records)
    LoadDriverRecords(*records);
}

bool HasConfigurationReaders() { return true; }

} // namespace pellion
