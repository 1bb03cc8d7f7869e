#pragma once
// The instrument's state as a small INI-style text, rewritten after every
// command so that tests and demonstrations can see where the instrument
// stands:
//
//   [Positions]         X=.. Y=.. Z=.. S=.. SD_X=.. SD_Y=..  (fitted axes, steps)
//   [Slider]            SLIDER=OPEN|CLOSED
//   [Pumps]             RUNNING=1 3    (numbers of the running pumps, blank-separated)
//   [Calibration]       KEY=VALUE      (the working values)
//   [SavedCalibration]  KEY=VALUE      (what SET_CALIBRATION SAVE made permanent)
//
// The file is replaced in one step, so a reader never sees half of it.

#include "instrument.h"

#include <QString>

namespace pellionsim {

QString StateText(Instrument &instrument);
bool WriteStateFile(const QString &path, Instrument &instrument, QString *error);

} // namespace pellionsim
