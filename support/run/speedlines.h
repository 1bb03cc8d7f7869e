#pragma once
// The lines that end every motion text of the calibration tools: each axis
// back at its working speed, then Z homed.

#include <QString>

class CurrentRecords;

// "SET_SPEED S", "SET_SPEED Z", "SET_SPEED X" (only with the slider and its X
// axis), "SET_SPEED Y", with a serial-dilute module "SET_SPEED SD_X" and
// "SET_SPEED SD_Y", each with the axis's DefaultSpeed; then "HOME Z". Each
// line ends with CR LF.
QString GetDefaultSpeedCommands(const CurrentRecords &records);
