#pragma once
// The calibration set the instrument keeps in its own memory, built from
// Pellion.ini as "SET_CALIBRATION <key> <value>" lines ending with
// "SET_CALIBRATION SAVE". The lines come in groups; each tool strings the
// groups in the order the instrument expects from it. Building sends nothing.

#include "calibrationupload.h" // UploadVolumeCorrections
#include "currentrecords.h"
#include "instrumenttext.h"
#include "records.h"
#include "recordwriters.h" // Decimal

#include <QString>
#include <functional>
#include <optional>
#include <span>

namespace calibration {

// The value formats of the calibration lines.
QString Whole(qint64 value);
// Rounded to a whole number, halves away from zero; nothing on overflow.
std::optional<QString> Rounded(double value);
// A literal "-" before the rounded size of the value.
std::optional<QString> Negated(double value);
// Hundredths of a millimetre, rounded.
std::optional<QString> Hundredths(double value);
// "ON" or "OFF".
QString OnOff(bool flag);

// The text the groups append to, CR LF after every line.
class CalibrationLines {
public:
  void Add(const QString &key, const QString &value) { text_.SetCalibration(key, value); }
  // A value that could not be computed leaves its line out.
  void Add(const QString &key, const std::optional<QString> &value) {
    if (value)
      Add(key, *value);
  }
  // Lines already ended, appended as they are.
  void Append(const QString &lines) { text_.Append(lines); }
  // "SET_CALIBRATION SAVE": the closing line.
  void Save() { text_.SaveCalibration(); }
  const QString &Text() const { return text_.Text(); }

private:
  instrument::Lines text_;
};

// Reads a head like ReadHeadRecord and, for a serial-dilute head or the
// teach tool, leaves the axis records of the serial-dilute module (cage "2")
// in place for the conversions that follow.
HeadTypeRecord ReadHeadKeepingAxes(CurrentRecords &records, const QString &headType);

// Where the 96-channel head's tip-change height comes from.
enum class TipChangeZ {
  FromHead, // the head's drop-off height, sent before the other head lines
  FromTip,  // the first microtiter tip for that head, sent after them
};

// What differs between the tools that send the set.
struct GroupOptions {
  // The chute's three serial-dilute pairs as "TipEjectChute_" lines.
  bool TipEjectChute = true;
  TipChangeZ TipChange = TipChangeZ::FromTip;
  // "TipChuteClearOffset" with the 1250 uL tip's rack heights.
  bool TipChuteClearOffset = true;
  // The 1-channel short head's "HeadEject_SD_S" and "HeadLock_SD_S" with its
  // heights (the Z calibration leaves them to the syringe calibration).
  bool HeadEjectLock = true;
  // Heads are read with ReadHeadKeepingAxes rather than ReadHeadRecord.
  bool KeepSerialDiluteAxes = true;
  // A location the position section lacks sends no lines: a made-up 0
  // would overwrite the value the instrument holds. The configuration
  // upload sends the 0.
  bool SkipMissingLocations = false;
  // The syringe calibration's strokes: the teach tool's lines too, and each
  // head's aspirate origin as this gives it (the newly taught reference)
  // rather than as stored. Empty: the stored origins, serial-dilute heads only.
  std::function<std::optional<qint32>(const HeadTypeRecord &)> TaughtSReference;
  // Which serial-dilute location pairs go: well A1 and the chute (the
  // serial-dilute calibration), the two nests' stage pairs (the nest
  // calibration), or both (the configuration upload).
  bool WellAndChuteSD = true;
  bool NestStageSD = true;
  // The volume-correction tables of the heads and those the tips name, and
  // how each table goes.
  bool HeadCorrections = true;
  bool TipCorrections = true;
  CorrectionUpload Corrections = CorrectionUpload::ErasedTable;
};

// The text of one volume-correction table (head type, volume, section).
using VolumeCorrections =
    std::function<QString(const CurrentRecords &, const QString &, const QString &, const QString &)>;

// --- Groups, each appending its lines in the instrument's order ---

// X and Y of every deck location (stage steps), with the chute's
// serial-dilute pairs when the options ask for them.
void StageXY(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options);

// The pieces of the heights group, in their order.
// The [Z_Calibration] heights in Z steps and Delta_Z as stored.
void ZHeights(CurrentRecords &records, CalibrationLines &text);
// The 96-channel head and its module (tip and head change, aspirate origin).
void MicrotiterHead(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options);
// Pick-up and drop-off heights of the serial-dilute heads and the teach tool,
// with the 1-channel short head's offsets.
void SerialDiluteHeads(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options);
// Rack and chute heights of the serial-dilute tips.
void SerialDiluteTips(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options);
// Tip-eject stroke and aspirate origin of every serial-dilute head.
void TipEjectStrokes(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options);
// The same two lines for one head with the aspirate origin given; nothing
// for a volume the instrument keeps no stroke for.
void TipEjectStroke(const CurrentRecords &records, CalibrationLines &text, const HeadTypeRecord &head,
                    qint32 aspirateOrigin);
// The Z of the three positions of every head nest.
void NestHeights(CurrentRecords &records, CalibrationLines &text);
// The whole heights group: the six pieces above in order.
void Heights(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options);

// The serial-dilute pair of four deck locations.
void SerialDiluteLocations(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options = {});
// The serial-dilute positions of the first NEST8 and NEST12 nests, in
// hundredths of a millimetre.
void NestSerialDilute(CurrentRecords &records, CalibrationLines &text);
// Both of the above: the serial-dilute XY group.
void SerialDiluteXY(CurrentRecords &records, CalibrationLines &text);

// The tip racks' A1 offsets from the labware library.
void TipRackOffsets(CurrentRecords &records, CalibrationLines &text);

// The volume-correction tables of the heads, then those the tips name.
// Without `tables`, each table as the configuration upload sends it: it
// replaces each of the instrument's tables (erased first).
void VolumePrecision(CurrentRecords &records, CalibrationLines &text, const VolumeCorrections &tables = {});
// The same with the tables, their choice and their form of the options.
void VolumePrecision(CurrentRecords &records, CalibrationLines &text, const GroupOptions &options);

// The device's calibration flags, ON or OFF.
void CalibrationState(const DeviceTypeRecord &device, CalibrationLines &text);
// The device's calibration flags by the instrument's names, in the order
// they are sent (and asked for by a download).
struct CalibrationFlag {
  const char *Key;
  bool DeviceTypeRecord::*Flag;
};
std::span<const CalibrationFlag> CalibrationStateFlags();

// What the boxes of the "Stage Positions" page make of a stored position:
// X and Y for a microtiter module; for a serial-dilute module the pair the
// channel text names takes the boxes' values and the other two pairs move
// by the same distance. Box numbers are in steps.
struct StepBoxes {
  double X = 0, Y = 0, SDX = 0, SDY = 0;
  QString Channels;
};
PositionRecord AdjustedPosition(PositionRecord position, const QString &cageKind, const StepBoxes &boxes);

// The configuration window's whole calibration text. `status` receives the
// group texts as the groups are built.
QString BuildCalibrationText(CurrentRecords &records, const std::function<void(const QString &)> &status = {});

} // namespace calibration
