#pragma once
// The instrument setup tool without its widgets: what distinguishes its two
// builds, how it reads the instrument's answers to its questions, and the
// calibration text it sends.

#include "calibrationlines.h"
#include "currentrecords.h"

#include <QString>
#include <functional>
#include <optional>

namespace setup {

// What one build of the tool is. Both builds share one source; these values
// are all they differ in.
struct Build {
  qint32 HelpContextId = 0;
  // Reads the exclusion switch of the excluded modules when it loads: with
  // it on, the nest and encoder rows are hidden and the module, head and tip
  // lists show only microtiter entries.
  bool HonoursKvxExclusion = false;
  // A line the instrument does not take is reported in a message box.
  bool ReportsCommunicationError = false;
  // The head tag is read by its model alone when [HeadType]
  // RFIDFastReadEnabled is on, and the whole tag's code is taken without
  // counting its fields.
  bool ModelTagRead = false;
  // The groups of the calibration text.
  calibration::GroupOptions Upload;
  // The tip racks' offsets, at the end of the heights group.
  bool UploadsTipRackOffsets = false;
  // The device's calibration flags before the closing line.
  bool UploadsCalibrationState = false;
  // The download also reads the 96/384 module's values, the serial-dilute
  // heads' tip-eject strokes, every teach tool and the tips' rack heights.
  bool DownloadsModuleAndTips = false;
  // The download reads the device's calibration flags.
  bool DownloadsCalibrationState = false;
  // A backup is a settings file of whole calibration records; otherwise a
  // list of single values.
  bool BacksUpRecords = false;
};

// "OBPCalibrateDevice" and "OBPPellionSetup".
Build CalibrateDeviceBuild();
Build PellionSetupBuild();

// The reply without its line ends.
QString WithoutLineEnds(QString reply);
// The [CageType] kind that a STATUS_MECH reply names ("MICROTITER",
// "SERIALDILUTE"); empty for any other reply.
QString CageKindOfReply(const QString &reply);
// The code of the head's tag in the reply to the tag read; empty when the
// reply holds none. `modelRead`: the reply to the model read.
QString TagCode(const QString &reply, const Build &build, bool modelRead);
// True unless the reply to STATUS PUMPS says the module is open (absent).
bool PumpsConnected(const QString &reply);

// What one answer to "GET_CALIBRATION <key>" gives the download.
struct DownloadedReply {
  enum Use {
    Value,    // the value to store
    Keep,     // the instrument keeps no such key ("SYNTAX_ERROR"): the stored value stays
    Unusable, // any other answer: the download must not store anything
  };
  Use use = Unusable;
  double value = 0; // a flag is 1 (on) or 0 (off)
};
// A calibration value counts only as "<key>=<number>" (the key as asked,
// in any letter case): the whole text after "=" a number whose nearest
// whole number fits 32 bits, as every value of the instrument's memory
// does. A reply that names another key, holds no number, a number with
// other text, or one out of that range is unusable.
DownloadedReply DownloadedValue(const QString &key, const QString &reply);
// A calibration flag counts only as "<key>=ON" or "<key>=OFF".
DownloadedReply DownloadedFlag(const QString &key, const QString &reply);

// The whole calibration text in the build's order, ended by
// "SET_CALIBRATION SAVE". `records` must hold the installed instrument's
// current records; the device record is read again first. `status`
// receives each group's status text.
QString UploadText(CurrentRecords &records, const Build &build,
                   const std::function<void(const QString &)> &status = {});

} // namespace setup
