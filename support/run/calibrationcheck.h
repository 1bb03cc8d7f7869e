#pragma once
// Whether the calibration the instrument holds in its memory is the one this
// computer has in Pellion.ini. The run checks it before it moves anything,
// and the connection test of the configuration window after it connects.

class CurrentRecords;
class ICmds;

// When [DeviceType] VerifyCalibrationData of Pellion.ini reads as true,
// compares the instrument's Delta Z, stage 1 Y and (on a serial-dilute
// instrument) the stage 1 and nest serial-dilute X values with those of
// `records` (its Z calibration and device record as the caller loaded
// them). A difference tells the operator which calibrations to repeat and
// gives false. An exchange that fails counts as a difference: a silent
// instrument never passes on an earlier reply. Exchanges go through the
// driver's link, the message through the driver's questions.
bool VerifyDeviceCalibration(ICmds *cmds, const CurrentRecords &records);
