#include "driverrecords.h"

#ifdef ORBELLE_HAVE_SUPPORT
#include "currentrecords.h"
#endif

namespace pellion {

#ifdef ORBELLE_HAVE_SUPPORT

std::shared_ptr<CurrentRecords> MakeCachedRecords() { return std::make_shared<CurrentRecords>(); }

void LoadCachedRecords(CurrentRecords *records) {
  if (records)
    LoadDriverRecords(*records);
}

bool HasConfigurationReaders() { return true; }

#else

// Placeholder until the configuration readers (support/) join the build.
std::shared_ptr<CurrentRecords> MakeCachedRecords() { return nullptr; }
void LoadCachedRecords(CurrentRecords *) {}
bool HasConfigurationReaders() { return false; }

#endif

} // namespace pellion
