#pragma once
// The driver's current records of the installed instrument (device, cage,
// axes, head, tip, nest and Z calibration). One set per driver object,
// shared by the driver object and its link: the driver loads them at the end
// of its creation, the link again when it is created and at every reset.

#include <memory>

class CurrentRecords;

// The driver object implements this beside ICmds; the link reaches it
// through its ObjectParent:
//   if (auto *d = dynamic_cast<DriverRecords *>(objectParent.get()))
//     if (CurrentRecords *records = d->CachedRecords()) ...
class DriverRecords {
public:
  virtual ~DriverRecords() = default;
  // The shared records; null in a build without the configuration readers.
  virtual CurrentRecords *CachedRecords() = 0;
};

namespace pellion {

// A fresh, empty set of records (null in a build without the readers).
std::shared_ptr<CurrentRecords> MakeCachedRecords();

// What the driver object loads at the end of its creation: device, cage,
// axes, head, tip and nest of the installed types (no Z calibration).
void LoadCachedRecords(CurrentRecords *records);

// True: the driver is always built with the configuration readers.
bool HasConfigurationReaders();

} // namespace pellion
