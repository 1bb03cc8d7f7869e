#pragma once
// Readers of the instrument configuration and labware library (Pellion.ini).
//
// Every reader takes the component's CurrentRecords (for its IniHelper and,
// where a reader depends on them, the current device, axis, head and tip
// records) and a file; an empty file means DefaultInstrumentFile(). A few
// values are always read from the default file whatever file is named (the
// firmware, encoder and transfer keys of [DeviceType], the cage heights, the
// serial-dilute head offsets, [TipType] TipChuteClearOffset, [PlateType]
// SBSA1Xmm/SBSA1Ymm and the volume-correction tables).
//
// No reader reports an error: a field that is missing or does not convert
// keeps its empty value and the reader goes on with the next field.
// An empty type means the `Installed` entry of its section; "0" as a head,
// tip or plate type means none and gives the empty record at once.

#include "currentrecords.h"
#include "records.h"

#include <QString>
#include <optional>

// Where a reader takes the section-level keys that the record's writer also
// writes ([DeviceType] switches, step factors and calibration state,
// [CageType] release heights, [PlateType] SBSA1Xmm/SBSA1Ymm). Normally the
// instrument's own file gives them whatever file is named; reading a backup
// to import it takes them from that file, so its values come across.
enum class SectionKeys { FromInstrumentFile, FromGivenFile };

// Axis records ----------------------------------------------------------------

// Fills the seven current axis records from [Device_Type<dev>_Cage<cage>]
// Axis1, Axis2, ... up to the first empty value. Empty types mean the Key of
// the current device and cage records. SDX and SDY are scaled by the current
// device's serial-dilute step factor. Needs the current device record.
void LoadAxisRecords(CurrentRecords &records, const QString &deviceType, const QString &cageType,
                     const QString &iniFile = QString());

// Device records --------------------------------------------------------------

// ReservoirFillCalibratedVesselType is held without the quotes its writer
// puts around it. Firmware always comes from the instrument's file.
DeviceTypeRecord ReadDeviceRecord(const CurrentRecords &records, const QString &deviceType, const QString &iniFile,
                                  SectionKeys keys = SectionKeys::FromInstrumentFile);
// The serial-dilute X/Y step factor (steps per millimetre) for the present
// encoder state: SDXYEncoderMMStepFactorOn when the encoders are on, else Off.
double GetSDXYStepFactor(const DeviceTypeRecord &device);
// The firmware text as one comparable number: the first three "."-separated
// parts, each as at least two digits, joined ("1.2.3" gives 10203). Fewer
// than three parts, or a joined text that is no 32-bit number, give 0.
qint32 FirmwareVersionNumber(const QString &firmware);

// Cage and head records -------------------------------------------------------

CageTypeRecord ReadCageRecord(const CurrentRecords &records, const QString &cageType, const QString &iniFile,
                              SectionKeys keys = SectionKeys::FromInstrumentFile);
// Uses the current Z calibration (TipMountDepth). For a serial-dilute head
// (or a 1_CH_SHORT teach tool) it converts the millimetre offsets with the
// S and Z axes of cage "2" and then reloads the current axis records. The
// millimetre keys always come from the instrument's file: a backup lacks
// them, and its import must not change a head's eject value.
HeadTypeRecord ReadHeadRecord(CurrentRecords &records, const QString &headType, const QString &iniFile);

// Z calibration and Z reference -----------------------------------------------

ZCalibrationRecord ReadZCalibration(const CurrentRecords &records, const QString &iniFile);
// Mount depth of a tip size (12.5, 30, 125, 300, 1250 uL) in the current Z
// calibration; 0 for any other size.
double GetTipMountDepth(const CurrentRecords &records, double tipVolume);
// The Z position in steps of the stage surface under the current head and tip,
// from [Z_Calibration] of the default file read afresh. No value when the
// current Z axis has no step size (axes not loaded) or the result does not fit
// into 32 bits: the caller must keep the value it had.
std::optional<qint32> GetZReference(const CurrentRecords &records, bool lowerStage, bool withoutHead, bool withoutTip);
// The same for a given head and tip (both always counted) instead of the
// installed ones, as for a labware check with the head and tips that the
// sequence will carry there.
std::optional<qint32> GetZReference(const CurrentRecords &records, bool lowerStage, const HeadTypeRecord &head,
                                    const TipTypeRecord &tip);

// Nest and tip records --------------------------------------------------------

// With an empty nestType and a positionName, the first nest standing at that
// stage position (or the first empty entry when none does). Uses the current
// device's step factor and the current Z axis.
NestTypeRecord ReadNestRecord(const CurrentRecords &records, const QString &nestType, const QString &positionName,
                              const QString &iniFile);
// Entry `index` of [NestCalibration], searched by caption as
// ReadCalibrationPosition; the coordinates are multiplied by the current
// device's step factor and rounded halves away from zero.
NestCalibrationRecord ReadNestCalibration(const CurrentRecords &records, const QString &index,
                                          const QString &caption = QString(), const QString &iniFile = QString());
TipTypeRecord ReadTipRecord(const CurrentRecords &records, const QString &tipType, const QString &iniFile);

// Labware, stage positions and stage risers -----------------------------------

PlateTypeRecord ReadPlateRecord(const CurrentRecords &records, const QString &plateType, const QString &iniFile,
                                SectionKeys keys = SectionKeys::FromInstrumentFile);
// Entry `index` of [Position_<current device Key>]; with an empty index, the
// first entry of the default file whose Name is positionName (or the first
// empty entry when none is). Uses the current device's step factor.
PositionRecord ReadStagePosition(const CurrentRecords &records, const QString &index, const QString &positionName,
                                 const QString &iniFile);
// The stage position of the installed device whose comma field `field` (1:
// the caption a command stores, 0: the name) equals `text`, letter case
// ignored; nothing when the configuration holds no such position. Commands
// find the position they move to through here: a position of the other
// device type, or one taken out of the file, must never read as the empty
// record, whose coordinates are all 0.
std::optional<PositionRecord> FindStagePosition(const CurrentRecords &records, const QString &text, qint16 field);
// Whether a position record was read from an entry the configuration does
// not hold (an item number 0, or a name that no entry has).
bool IsMissingPosition(const PositionRecord &position);
// The stage position a head nest stands at; nothing when there is no nest
// or the installed device has no position of the nest's position name.
std::optional<PositionRecord> NestStagePosition(const CurrentRecords &records, const NestTypeRecord &nest);
// Why a command cannot go to a position: the position "<text>" is not in the
// instrument configuration. A validation line takes it with a capital.
QString MissingPositionReason(const QString &text);
// Entry `index` of [Calibration_<current device Key>]; with an empty index,
// the first entry of the default file whose Caption is `caption` (letter
// case counts), or the first entry without a caption when none is. The
// serial-dilute pairs are multiplied by the current device's step factor and
// rounded halves to even.
CalibrationPositionRecord ReadCalibrationPosition(const CurrentRecords &records, const QString &index,
                                                  const QString &caption = QString(),
                                                  const QString &iniFile = QString());
StageRiserRecord ReadStageRiserRecord(const CurrentRecords &records, const QString &riserType, const QString &iniFile);

// Liquids and volume factors --------------------------------------------------

// An empty liquid means [Volumetric] Default.
LiquidTypeRecord ReadLiquidRecord(const CurrentRecords &records, const QString &liquid, const QString &iniFile);
// The head's volume factor at `volume` microlitres, interpolated in its
// volume-correction table (section "" means "VolumeCorrection_<HeadTypeName>_
// <MaxVolume>"), or head.VolumeFactor when correction is off or the table
// has no first point. Above the table's last point the last point's factor.
double GetVolumeFactor(const CurrentRecords &records, double volume, const HeadTypeRecord &head,
                       const QString &section);
