#pragma once
// Records of the installed instrument and of the labware library, as read
// from Pellion.ini by the readers in recordreaders.h.
//
// Every field starts empty (0, "" or false): a reader that cannot take a
// field (a missing comma field, a text that does not convert) leaves it so.
// Fields are declared in record order, which for the head and the labware
// is not the order of their comma fields.

#include <QString>
#include <QtGlobal>

// One motor axis of a [Device_Type<dev>_Cage<cage>] `Axis<n>` line.
struct AxisRecord {
  bool Loaded = false; // the axis has a line in the section
  QString Name;        // "X", "Y", "Z", "S", "SDX", "SDY" or "SDS"
  float StepSize = 0;  // millimetres per motor step
  qint32 MinSpeed = 0;
  qint32 MaxSpeed = 0;
  qint32 DefaultSpeed = 0; // sent with "SET_SPEED" at reset and run start
  qint32 TravelLimitA = 0; // signed travel limits in steps
  qint32 TravelLimitB = 0;
  qint32 TravelLimitBAlt = 0;
  qint16 SignX1 = 0; // sign factors for offsets along X, Y and Z (S)
  qint16 SignX2 = 0;
  qint16 SignY1 = 0;
  qint16 SignY2 = 0;
  qint16 SignZ1 = 0;
  qint16 SignZ2 = 0;
  qint32 ParkPosition = 0; // steps

  bool operator==(const AxisRecord &) const = default;
};

// The instrument model ([DeviceType] `Item<n>`) and the state of the
// connected instrument kept in the section-level keys of [DeviceType].
struct DeviceTypeRecord {
  QString Key;
  QString Caption;
  bool HasXAxis = false;
  QString StageIdentifier;
  bool UploadCalibrationData = false;
  bool DownloadCalibrationData = false;
  bool ImportCalibrationData = false;
  bool ExportCalibrationData = false;
  bool SDXYEncoderStatus = false;
  double SDXYEncoderMMStepFactorOn = 0;
  double SDXYEncoderMMStepFactorOff = 0;
  bool CollisionDetectEnableZ = false;
  bool ZCollisionStatus = false;
  bool CollisionDetectEnableSDXY = false;
  bool SDXYCollisionStatus = false;
  QString Firmware;
  qint32 FirmwareVersion = 0; // "1.2.3" gives 10203
  bool AxisCalibratedXY = false;
  bool AxisCalibratedZ = false;
  bool AxisCalibratedSDXY = false;
  bool AxisCalibratedSDNest = false;
  bool AxisCalibratedS = false;
  bool MicrotiterIsCalibrated = false;
  bool SerialDiluteIsCalibrated = false;
  bool ReservoirFillIsCalibrated = false;
  QString ReservoirFillCalibratedVesselType;
  bool PreRunVerifyDeviceIsCalibrated = false;

  bool operator==(const DeviceTypeRecord &) const = default;
};

// A pipetting module ("cage"), [CageType] `Item<n>`.
struct CageTypeRecord {
  QString Key;
  QString Caption;
  QString Kind; // "MICROTITER" or "SERIALDILUTE", as stored
  bool HasSDAxes = false;
  qint32 CageReleaseBarHeight = 0;
  qint32 CageReleaseHeight = 0;
  bool CageFlag3 = false;
  bool CageFlag4 = false;
  qint32 ClampApproachS = 0;
  qint32 CageNumber6 = 0;
  qint32 ClampReleaseS = 0;
  qint32 HeadClampS = 0;
  qint32 ClampSpeedS = 0;
  qint32 ClampZ = 0;

  bool operator==(const CageTypeRecord &) const = default;
};

// A pipetting head, [HeadType] `Item<n>`. The serial-dilute offsets
// (SDTeachToolOffset .. SDPreTipEjectEnabled) are motor steps and are filled
// only for a serial-dilute head.
struct HeadTypeRecord {
  QString Key;
  QString Caption;
  QString Kind; // "SERIALDILUTE", "CALIBRATE" or "MICROTITER", as stored
  double MinVolume = 0;
  double MaxVolume = 0; // nominal volume in microlitres
  double SStartVolume = 0;
  qint16 Channels = 0;
  double VolumeFactor = 0; // S steps per microlitre without volume correction
  bool HeadFlag7 = false;
  bool HeadFlag8 = false;
  bool HeadFlag9 = false;
  qint32 HeadNumber10 = 0;
  qint32 HeadNumber11 = 0;
  double HeadValue14 = 0;
  double HeadValue15 = 0;
  QString HeadTypeName; // "1_CH_SHORT", "8_CH" ..., as stored
  bool HeadFlag17 = false;
  qint32 SStartBase = 0;
  double SEjectTravel = 0;
  double TipMountDepth = 0;
  QString HeadIdentifier;
  double SDTeachToolOffset = 0;
  double SDHomeSensorSeekOffset = 0;
  double SDPreCollectHeight = 0;
  double SDRFIDReadHeight = 0;
  double SDHeadEjectOffset = 0;
  bool SDPreTipEjectEnabled = false;
  bool VolumeCorrectionEnabled = false;
  double HeadValue20 = 0;

  bool operator==(const HeadTypeRecord &) const = default;
};

// [Z_Calibration]: lengths in millimetres, DeltaZ and its tolerance in Z steps.
struct ZCalibrationRecord {
  double MountHeight = 0;
  double StageHeightLower = 0;
  double StageHeightUpper = 0;
  double HeadDepth_1ch_Short = 0;
  double Headdepth_1ch_Long = 0;
  double HeadDepth_8ch = 0;
  double HeadDepth_12ch = 0;
  double HeadDepth_96_384 = 0;
  double HeadDepth_TeachTool_1Ch = 0;
  double HeadDepth_TeachTool_96_384 = 0;
  double NestDepth_Y = 0;
  double NestDepth_XY_6 = 0;
  double TipMountDepth12 = 0; // the 12.5 uL tip
  double TipMountDepth30 = 0;
  double TipMountDepth125 = 0;
  double TipMountDepth300 = 0;
  double TipMountDepth1250 = 0;
  double CalibrationPlateDepth = 0;
  double DeltaZ = 0;
  double DeltaZTolerance = 0;

  bool operator==(const ZCalibrationRecord &) const = default;
};

// One slot of a head nest; X, Y and Z are motor steps.
struct NestSlotRecord {
  QString Key; // "1", "2" or "3"
  bool Defined = false;
  QString HeadTypeName;
  QString Name;
  qint16 Number = 0;
  qint32 X = 0;
  qint32 Y = 0;
  qint32 Z = 0;

  bool operator==(const NestSlotRecord &) const = default;
};

// A head nest, [NestType] `Item<n>`.
struct NestTypeRecord {
  QString Key;
  QString Caption;
  QString StagePosition; // Name of the stage position where the nest stands
  NestSlotRecord Slots[3];

  bool operator==(const NestTypeRecord &) const = default;
};

// A tip type, [TipType] `Item<n>`.
struct TipTypeRecord {
  QString Key;
  QString Caption;
  QString Field1;
  double Field2 = 0;
  double Field3 = 0;
  qint16 Field4 = 0;
  double Field5 = 0;
  bool Field6 = false;
  qint32 Field7 = 0;
  qint32 Field8 = 0;
  qint32 Field9 = 0; // Z step position before an eject at a "TIPEJECT" position
  double TipDepth = 0;
  double Field11 = 0;
  bool Head96 = false;
  bool Head384 = false;
  bool Head1chShort = false;
  bool Head1chLong = false;
  bool Head8ch = false;
  bool Head12ch = false;
  QString VolumeCorrectionSection; // "" selects the head's own table
  double TipChuteClearOffset = 0;
  double TipLength = 0;
  bool Field20 = false;
  bool Field21 = false;
  qint16 Field22 = 0;

  bool operator==(const TipTypeRecord &) const = default;
};

// A labware entry, [PlateType] `Item<n>`; lengths in millimetres.
struct PlateTypeRecord {
  QString Key;
  QString Caption;
  QString VesselType;
  qint16 Rows = 0;
  qint16 Columns = 0;
  double PlateHeight = 0;
  double WellWidth = 0;
  double SpacingX = 0;
  double SpacingY = 0;
  double OffsetX = 0;
  double OffsetY = 0;
  QString WellShape;
  double WellDepth = 0;
  double Field29 = 0;
  double WellAspirate = 0;
  double WellDispense = 0;
  bool AllowIncrements = false;
  double SBSA1Xmm = 0;
  double SBSA1Ymm = 0;
  bool HeadUsage96 = false;
  bool HeadUsage384 = false;
  bool HeadUsage1ch1250 = false;
  bool HeadUsage1chSmall = false;
  bool HeadUsage8 = false;
  bool HeadUsage12 = false;
  bool StageUsage1 = false;
  bool StageUsage2 = false;
  bool StageUsage3 = false;
  bool StageUsage4 = false;
  bool StageUsage5 = false;
  bool StageUsage6 = false;
  bool Available = false;
  double TravelHeight = 0;

  bool operator==(const PlateTypeRecord &) const = default;
};

// A stage position, [Position_<device>] `Item<n>`. X and Y are stage steps;
// Field5 to Field10 are the serial-dilute X/Y pairs (1, 8 and 12 channels)
// already converted from millimetres into steps.
struct PositionRecord {
  QString Key;
  QString Name;
  QString Caption;
  QString PositionType;
  qint32 X = 0;
  qint32 Y = 0;
  qint32 Field5 = 0;
  qint32 Field6 = 0;
  qint32 Field7 = 0;
  qint32 Field8 = 0;
  qint32 Field9 = 0;
  qint32 Field10 = 0;
  bool LowerStage = false;
  bool UpperStage = false;
  bool Field12 = false;
  QString Field13;
  bool Field14 = false;
  bool Field15 = false;
  qint16 Field16 = 0;
  bool Field17 = false; // field 17 as a flag: its leading number is not 0
  bool Field18 = false;
  bool Field19 = false;
  double Value17 = 0; // field 17 as the number it holds

  bool operator==(const PositionRecord &) const = default;
};

// The reference position of one stage location, "Calibration_<device>"
// `Item<n>`: where the location stood before any calibration, from which a
// calibration recomputes its current position. X and Y are stage steps; the
// serial-dilute pairs are motor steps, converted from the file's encoder
// units by the device's step factor.
struct CalibrationPositionRecord {
  QString Key;
  QString Caption; // the location's name ("STAGE1", "TIPCHUTE", ...)
  qint32 X = 0;
  qint32 Y = 0;
  qint32 SD1X = 0;
  qint32 SD1Y = 0;
  qint32 SD2X = 0;
  qint32 SD2Y = 0;
  qint32 SD3X = 0;
  qint32 SD3Y = 0;
  bool ApplyXYDelta = false; // a taught stage X/Y difference moves this location

  bool operator==(const CalibrationPositionRecord &) const = default;
};

// The reference serial-dilute positions of the three slots of one head nest,
// [NestCalibration] `Item<n>`, in motor steps.
struct NestCalibrationRecord {
  QString Key;
  QString Caption; // the nest's name, as its [NestType] entry ("NEST8", "NEST12")
  qint32 X1 = 0;
  qint32 Y1 = 0;
  qint32 X2 = 0;
  qint32 Y2 = 0;
  qint32 X3 = 0;
  qint32 Y3 = 0;

  bool operator==(const NestCalibrationRecord &) const = default;
};

// A stage riser, [StageRiserType] `Item<n>`.
struct StageRiserRecord {
  QString Key;
  QString Caption;
  double Height = 0; // millimetres
  bool Field2 = false;
  bool Field3 = false;
  bool Field4 = false;
  bool Field5 = false;
  bool Field6 = false;
  bool Field7 = false;
  bool Field8 = false;
  bool Field9 = false;
  bool Field10 = false;
  bool Field11 = false;

  bool operator==(const StageRiserRecord &) const = default;
};

// A calibrated liquid, [Volumetric] `Item<n>`.
struct LiquidTypeRecord {
  QString Key;
  QString Caption;
  double TempMin = 0;
  double TempMax = 0;
  double Volume = 0;
  double Factor = 0;
  double StepFactor = 0;

  bool operator==(const LiquidTypeRecord &) const = default;
};
