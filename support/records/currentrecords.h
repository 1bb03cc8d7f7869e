#pragma once
// The records of the installed instrument that one component works with.
//
// Each component (the driver, every plug-in, every tool) owns one
// CurrentRecords and loads it before it builds instrument text. The records
// of one component are never seen by another: a change that the driver writes
// to Pellion.ini reaches a plug-in only when the plug-in loads again.

#include "records.h"

#include "inihelper.h"

class CurrentRecords final {
public:
  IniHelper Ini; // every reader of this component reads through it

  ZCalibrationRecord ZCalibration;
  DeviceTypeRecord Device;
  CageTypeRecord Cage;
  AxisRecord AxisX;
  AxisRecord AxisY;
  AxisRecord AxisZ;
  AxisRecord AxisS;
  AxisRecord AxisSDX;
  AxisRecord AxisSDY;
  AxisRecord AxisSDS;
  HeadTypeRecord Head;
  TipTypeRecord Tip;
  NestTypeRecord Nest;
};

// The instrument file that an empty file argument stands for: Pellion.ini
// in the application-data folder ("" when there is no such folder, which
// every reader treats as a file without any key).
QString DefaultInstrumentFile();

// Loads every current record of the installed instrument in the order the
// readers depend on: Z calibration, device, cage, axes, head, tip, nest.
// Plug-ins call it before they build instrument text; the driver's link
// calls it when it is created and at every device reset. A head or tip type
// given takes the place of the installed one ("0": none), as for a tool that
// works with the teach tool and no tip whatever is installed.
void LoadCurrentRecords(CurrentRecords &records, const QString &headType = QString(),
                        const QString &tipType = QString());

// What the driver object loads at the end of its creation: device, cage,
// axes, head, tip and nest, without the Z calibration. Until the link has
// loaded the Z calibration into the same records, the head's TipMountDepth
// is therefore 0.
void LoadDriverRecords(CurrentRecords &records);
