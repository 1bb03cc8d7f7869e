#pragma once
// The checks a run makes before it sends anything: the pipetting module, the
// head and nest a sequence needs, the instrument's calibration and the nest
// of its first Head Collect. They read only the records handed to them, so
// the engine loads those first and the checks themselves change nothing.

#include "currentrecords.h"
#include "records.h"

#include <QString>
#include <QStringList>
#include <optional>

class CmdFields;
class Fields;

namespace prerun {

// What the checks look at, loaded by the run from Pellion.ini and the run list.
struct Input {
  const CurrentRecords *Installed = nullptr; // the instrument as installed
  bool KvxExcluded = false;                  // [Modules] KVXExcluded
  bool RfidEnabled = true;                   // [DeviceType] SensorEnableRFID
  // From the Main Sequence entry:
  CageTypeRecord Cage;
  bool PreinstalledHead = false;
  NestTypeRecord Nest;
  HeadTypeRecord Head;
  // The nest of the first selected Head Collect of the run list, if any.
  std::optional<NestTypeRecord> HeadCollectNest;
};

// A check that failed: the operator's message (its lines), the status text
// and the message box's buttons.
struct Refusal {
  QStringList Prompt;
  QString Status;
  qint16 Buttons = 0;
};

struct Result {
  // The status texts of the checks made, in order.
  QStringList Steps;
  // With RFID off, the preinstalled head is taken as installed: the head
  // type the run writes as [HeadType] Installed.
  std::optional<QString> InstallHead;
  // The first check that failed; nothing when all passed.
  std::optional<Refusal> Refused;
};

Result Check(const Input &input);

// Whether the run list holds a command that needs the pump module.
bool NeedsPumps(const CmdFields &runList);
// The status text of the pump check, and its refusal when the instrument
// answered "STATUS PUMPS" with the module open (not connected or off).
QString PumpStep();
std::optional<Refusal> CheckPumps(const QString &reply);

} // namespace prerun
