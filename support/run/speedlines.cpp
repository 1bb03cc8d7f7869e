/*
 * Turns records that are already loaded into one text, sending and storing nothing itself.
 */
#include "speedlines.h"

#include "currentrecords.h"
#include "instrumenttext.h"

QString GetDefaultSpeedCommands(const CurrentRecords &records) {
  instrument::Lines lines;
  lines.SetSpeed(QStringLiteral("S"), records.AxisS.DefaultSpeed);
  lines.SetSpeed(QStringLiteral("Z"), records.AxisZ.DefaultSpeed);
  if (records.Device.HasXAxis)
    lines.SetSpeed(QStringLiteral("X"), records.AxisX.DefaultSpeed);
  lines.SetSpeed(QStringLiteral("Y"), records.AxisY.DefaultSpeed);
  // The installed module decides, by an exact match of its kind with letter case counting; with
  // any other kind neither SD axis is named.
  if (records.Cage.Kind == QStringLiteral("SERIALDILUTE")) {
    lines.SetSpeed(QStringLiteral("SD_X"), records.AxisSDX.DefaultSpeed);
    lines.SetSpeed(QStringLiteral("SD_Y"), records.AxisSDY.DefaultSpeed);
  }
  lines.Home(QStringLiteral("Z"));
  return lines.Text();
}
