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
//   [Operator]          TOUCHING=NAME  (with an operator: what the teach tool touches)
//
// The file is replaced in one step, so a reader never sees half of it.

#include "instrument.h"
#include "operator.h"

#include <QString>

namespace pellionsim {

QString StateText(Instrument &instrument, const Operator *hands = nullptr);
bool WriteStateFile(const QString &path, Instrument &instrument, QString *error, const Operator *hands = nullptr);

} // namespace pellionsim
