#pragma once
// A Wash Tips command on the instrument: the motor positions of a wash and
// the instrument text of its passes.
//
// The positions are pure functions of the installed records, the labware
// where the head stands (the run list's "QUERY"), the command's fields and
// the head's X and Y when the command began. A value that cannot be computed
// is left empty, and a pass that would have to write it sends nothing.
//
// Rounding: R is halves away from zero (conv::StepRound), C halves to even
// (conv::ToInt32); each position uses the one its formula names.

#include "liquidkit.h"
#include "records.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>
#include <optional>

class CmdFields;
class Fields;

namespace washtips {

// Where the wash takes its liquid and what stands there.
struct WashSetup {
  // The installed instrument, the labware where the head stands (the wash
  // station) and the Z reference with the riser's steps.
  liquidkit::Setup Here;
  bool HasLocation = false;
  QString LocationText; // the aspirate location the entry names
  // The aspirate location as listed, and the position the tips draw from:
  // "STAGE1" for a "RESERVOIR" location, the location itself otherwise.
  PositionRecord Location;
  PositionRecord Aspirate;
  PlateTypeRecord Vessel;
  // Field 22 of the tip type the command's tip register names.
  qint16 RegisterTipField22 = 0;
  // [Settings_WashTips] DispenseHeightMM, millimetres above the labware top.
  double DispenseMM = 5;

  bool AtWashStation() const { return Aspirate.Name == u"TIPWASH"; }
  bool FromReservoir() const { return Aspirate.Name == u"STAGE1"; }
};

// The command's fields as the positions and passes use them.
struct WashFields {
  double Cycles = 0;
  double FillCycles = 0;
  double Volume = 0;
  bool PreAirGapOn = false;
  double PreAirGap = 0;
  bool Predefined = false;
  QString HeightText; // the predefined height, upper case
  double ZOffset = 0;
  double FillSpeed = 0; // hsbSpeed
  bool GapMode = false; // "Between wash chimneys"
  bool BlowOutOn = false;
  double BlowOut = 0;
  bool TipTouchOn = false;
};

// Every absolute position a wash writes; empty when it cannot be computed.
struct Positions {
  std::optional<qint32> Dispense, Safe, BlowOutZ, Dip, Gap, AspirateZ;
  std::optional<qint32> GapX, GapY, TouchStartX, TouchX, TouchY;
  std::optional<qint32> WellX, WellY, FillX, FillY;
  std::optional<qint32> Ready, PreAirGapS, Draw, BlowOutS;
};

std::shared_ptr<const WashSetup> LoadWashSetup(const CmdFields &runList, const Fields &entry);
WashFields ReadWashFields(const Fields &entry);
Positions ComputePositions(const WashSetup &setup, const WashFields &fields, qint32 startX, qint32 startY);

// What every pass of one entry reads alike (see Execute).
struct EntryReading;

// The run values the form keeps between calls of Execute; shared by every
// Wash Tips entry of a run and cleared by each main pass.
struct RunState {
  // The setup, fields and pumps of the entry whose passes are under way,
  // read afresh at its query and main passes and taken by the passes after
  // them while the entry and the settings text are the same: a wash of ten
  // cycles is some forty passes.
  std::weak_ptr<const Fields> ReadingOf;
  std::shared_ptr<const EntryReading> Reading;
  qint32 CyclesDone = 0; // 32 bits: every count of cycles ends
  bool Tripped = false;
  bool Finished = false;
  qint32 StartX = 0;
  qint32 StartY = 0;
  bool FillRunning = false;
  QElapsedTimer FillStart; // a monotonic clock: a refill across midnight ends too
  // What a post-query pass could not compute; reported by the check pass.
  QString Failure;
};

// The instrument text of run-list entry `key` for the pass "QUERY" asks for.
QString Execute(CmdFields &runList, const QString &key, RunState &state);

} // namespace washtips
