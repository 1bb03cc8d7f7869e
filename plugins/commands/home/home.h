#pragma once
// What a Home command sends: the lock of the lower stage when it is not yet
// locked, "HOME ALL" or the chosen axes, and the syringe's ready position
// after the syringe was homed. The command asks the instrument nothing.

#include "currentrecords.h"

#include <QString>
#include <QStringList>
#include <optional>

class CmdFields;

namespace home {

// The field keys of the axis boxes, in the order the command stores them.
const QStringList &AxisBoxKeys();

// The configuration a Home command reads, taken from the installed records.
struct HomeSetup {
  bool HasXAxis = false;    // the device type lets the X axis be homed
  qint32 YLockPosition = 0; // where the Y axis locks the lower stage
  qint16 SAxisFactor = 0;   // sign factor of the syringe axis
  QString HeadCaption;      // empty when no head is installed
  double HeadA = 0;
  double HeadB = 0;
  qint32 HeadC = 0;
};

// The setup from records already loaded (LoadCurrentRecords).
HomeSetup SetupFrom(const CurrentRecords &records);

// The syringe's ready position: A x B x the S-axis factor + C, rounded with
// halves away from zero. No value when it does not fit a motor position.
std::optional<qint32> ReadyPosition(const HomeSetup &setup);

// The instrument text of run-list entry `key` for the pass that the run
// list's "QUERY" record asks for, updating the run state there.
QString Execute(CmdFields &runList, const QString &key, const HomeSetup &setup);

} // namespace home
