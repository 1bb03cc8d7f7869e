#pragma once
// The pumps of the instrument's pump module ([PumpControl] of Pellion.ini)
// and the texts of their speed steps.

#include <QString>
#include <QtGlobal>

// One pump of [PumpControl] Item<n>: "caption",role,number,time limit.
struct PumpRecord {
  QString Key;          // the item key asked for ("" when searched by role)
  QString Caption;      // field 0, every double quote removed
  QString Role;         // field 1, e.g. "EMPTY", "WASHFILL", "NCFILL"
  qint16 Number = 0;    // field 2: the device is "PUMP_<Number>"
  double TimeLimit = 0; // field 3, seconds

  bool operator==(const PumpRecord &) const = default;
};

// The pump of [PumpControl] Item<itemKey> when itemKey is not empty; with a
// role, the first item (Item1, Item2, ... up to the first empty one) whose
// role is exactly `role` (letter case counts), which overrides the item key.
// An empty file means Pellion.ini in the data folder. Nothing found gives an
// empty record (with Key set).
PumpRecord ReadPumpRecord(const QString &itemKey, const QString &role, const QString &iniFile = QString());

// The text beside a pump speed slider: steps 1 to 5 give "10%", "25%",
// "50%", "75%", "100%"; any other step the empty text.
QString GetSpeedPercentText(qint16 step);
