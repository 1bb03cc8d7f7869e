/*
 * Prepares the INI text that the record tests read, and prints records so that a failed comparison
 * can be read field by field. Text keeps plain "\n" line ends while it is loaded from the fixture
 * and edited, and gets CR LF only when it is written to disk. The PrintTo overloads share one
 * helper, a temporary that opens a brace, takes one call per field and closes the brace when it
 * dies. A guard object swaps the default locale and later puts the old one back.
 */
#include "recordtestsupport.h"

#include "testsupport.h"

#include <QByteArray>
#include <iomanip>
#include <limits>

// The text must hold bare "\n" only: a "\r\n" already in it would come out as "\r\r\n". Characters
// outside Latin-1 do not survive the conversion.
QString WriteIni(const QString &text, const QString &name) {
  QByteArray bytes = text.toLatin1();
  bytes.replace("\n", "\r\n");
  return testsupport::WriteFile(testsupport::DataDir() + u'/' + name, bytes);
}

// Undoes the CR LF ends because WithLines looks for a header followed directly by "\n".
QString InstrumentText() {
  return QString::fromLatin1(testsupport::ReadFile(testsupport::Fixture(QStringLiteral("records/instrument.ini"))))
      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString WithLines(const QString &text, const QString &section, const QString &lines) {
  const QString header = u'[' + section + QStringLiteral("]\n");
  // The closing bracket and line end are part of the search, so section "Axis" does not match
  // "[Axis_2]". Case counts, and only the first match is used.
  const qsizetype at = text.indexOf(header);
  QString block = lines.endsWith(u'\n') ? lines : lines + u'\n';
  // The extra line end closes a last line that lacks one; otherwise it just leaves a blank line.
  if (at < 0)
    return text + u'\n' + header + block;
  QString out = text;
  // For "[A]\nK=1\n" and section A, the header is 4 characters long at 0, so the block goes in at
  // 4, ahead of K=1.
  return out.insert(at + header.size(), block);
}

namespace {

// "{Name=X StepSize=0.01 ...}": every field, so a failed comparison shows
// which field was taken from which comma field.
class Fields {
public:
  // 17 significant digits tell different doubles apart, at the price of output such as
  // 0.10000000000000001 for 0.1. The precision stays set on the stream afterwards.
  explicit Fields(std::ostream *os) : os_(os) {
    *os_ << std::setprecision(std::numeric_limits<double>::max_digits10) << '{';
  }
  ~Fields() { *os_ << '}'; }
  // The comma operator drops the stream and returns this object, which lets the calls be chained.
  // The quotes make an empty string visible.
  Fields &operator()(const char *name, const QString &v) { return put(name) << '"' << v.toStdString() << '"', *this; }
  Fields &operator()(const char *name, bool v) { return put(name) << (v ? "true" : "false"), *this; }
  Fields &operator()(const char *name, double v) { return put(name) << v, *this; }
  // The suffix marks single precision: 0.01f prints as 0.0099999997764825821f, which would
  // otherwise look like a wrong double.
  Fields &operator()(const char *name, float v) { return put(name) << v << 'f', *this; }
  Fields &operator()(const char *name, qint32 v) { return put(name) << v, *this; }
  Fields &operator()(const char *name, qint16 v) { return put(name) << v, *this; }

private:
  std::ostream &put(const char *name) {
    if (!first_)
      *os_ << ' ';
    first_ = false;
    return *os_ << name << '=';
  }
  std::ostream *os_;
  bool first_ = true;
};

} // namespace

// clang-format off
#define F(field) (#field, r.field)

void PrintTo(const AxisRecord &r, std::ostream *os) {
  // F(Name) expands to ("Name", r.Name), so what follows is a chain of calls on one temporary,
  // whose destructor writes the closing brace at the semicolon. The parameter has to be called r,
  // and a field not listed is missing from the output.
  Fields{os}
      F(Loaded) F(Name) F(StepSize) F(MinSpeed) F(MaxSpeed) F(DefaultSpeed) F(TravelLimitA) F(TravelLimitB)
      F(TravelLimitBAlt) F(SignX1) F(SignX2) F(SignY1) F(SignY2) F(SignZ1) F(SignZ2) F(ParkPosition);
}

void PrintTo(const DeviceTypeRecord &r, std::ostream *os) {
  Fields{os}
      F(Key) F(Caption) F(HasXAxis) F(StageIdentifier) F(UploadCalibrationData) F(DownloadCalibrationData)
      F(ImportCalibrationData) F(ExportCalibrationData) F(SDXYEncoderStatus) F(SDXYEncoderMMStepFactorOn)
      F(SDXYEncoderMMStepFactorOff) F(CollisionDetectEnableZ) F(ZCollisionStatus) F(CollisionDetectEnableSDXY)
      F(SDXYCollisionStatus) F(Firmware) F(FirmwareVersion) F(AxisCalibratedXY) F(AxisCalibratedZ)
      F(AxisCalibratedSDXY) F(AxisCalibratedSDNest) F(AxisCalibratedS) F(MicrotiterIsCalibrated)
      F(SerialDiluteIsCalibrated) F(ReservoirFillIsCalibrated) F(ReservoirFillCalibratedVesselType)
      F(PreRunVerifyDeviceIsCalibrated);
}

void PrintTo(const CageTypeRecord &r, std::ostream *os) {
  Fields{os}
      F(Key) F(Caption) F(Kind) F(HasSDAxes) F(CageReleaseBarHeight) F(CageReleaseHeight) F(CageFlag3) F(CageFlag4)
      F(ClampApproachS) F(CageNumber6) F(ClampReleaseS) F(HeadClampS) F(ClampSpeedS) F(ClampZ);
}

void PrintTo(const HeadTypeRecord &r, std::ostream *os) {
  Fields{os}
      F(Key) F(Caption) F(Kind) F(MinVolume) F(MaxVolume) F(SStartVolume) F(Channels) F(VolumeFactor) F(HeadFlag7)
      F(HeadFlag8) F(HeadFlag9) F(HeadNumber10) F(HeadNumber11) F(HeadValue14) F(HeadValue15) F(HeadTypeName)
      F(HeadFlag17) F(SStartBase) F(SEjectTravel) F(TipMountDepth) F(HeadIdentifier) F(SDTeachToolOffset)
      F(SDHomeSensorSeekOffset) F(SDPreCollectHeight) F(SDRFIDReadHeight) F(SDHeadEjectOffset)
      F(SDPreTipEjectEnabled) F(VolumeCorrectionEnabled) F(HeadValue20);
}

void PrintTo(const ZCalibrationRecord &r, std::ostream *os) {
  Fields{os}
      F(MountHeight) F(StageHeightLower) F(StageHeightUpper) F(HeadDepth_1ch_Short) F(Headdepth_1ch_Long)
      F(HeadDepth_8ch) F(HeadDepth_12ch) F(HeadDepth_96_384) F(HeadDepth_TeachTool_1Ch)
      F(HeadDepth_TeachTool_96_384) F(NestDepth_Y) F(NestDepth_XY_6) F(TipMountDepth12) F(TipMountDepth30)
      F(TipMountDepth125) F(TipMountDepth300) F(TipMountDepth1250) F(CalibrationPlateDepth) F(DeltaZ)
      F(DeltaZTolerance);
}

void PrintTo(const NestSlotRecord &r, std::ostream *os) {
  Fields{os}
      F(Key) F(Defined) F(HeadTypeName) F(Name) F(Number) F(X) F(Y) F(Z);
}

void PrintTo(const NestTypeRecord &r, std::ostream *os) {
  { Fields{os} F(Key) F(Caption) F(StagePosition); }
  // The nest's own brace is closed by now, so each slot follows as a separate "{...}" group after
  // a space.
  for (const NestSlotRecord &slot : r.Slots) {
    *os << ' ';
    PrintTo(slot, os);
  }
}

void PrintTo(const TipTypeRecord &r, std::ostream *os) {
  Fields{os}
      F(Key) F(Caption) F(Field1) F(Field2) F(Field3) F(Field4) F(Field5) F(Field6) F(Field7) F(Field8) F(Field9)
      F(TipDepth) F(Field11) F(Head96) F(Head384) F(Head1chShort) F(Head1chLong) F(Head8ch) F(Head12ch)
      F(VolumeCorrectionSection) F(TipChuteClearOffset) F(TipLength) F(Field20) F(Field21) F(Field22);
}

void PrintTo(const PlateTypeRecord &r, std::ostream *os) {
  Fields{os}
      F(Key) F(Caption) F(VesselType) F(Rows) F(Columns) F(PlateHeight) F(WellWidth) F(SpacingX) F(SpacingY)
      F(OffsetX) F(OffsetY) F(WellShape) F(WellDepth) F(Field29) F(WellAspirate) F(WellDispense) F(AllowIncrements)
      F(SBSA1Xmm) F(SBSA1Ymm) F(HeadUsage96) F(HeadUsage384) F(HeadUsage1ch1250) F(HeadUsage1chSmall) F(HeadUsage8)
      F(HeadUsage12) F(StageUsage1) F(StageUsage2) F(StageUsage3) F(StageUsage4) F(StageUsage5) F(StageUsage6)
      F(Available) F(TravelHeight);
}

void PrintTo(const PositionRecord &r, std::ostream *os) {
  Fields{os}
      F(Key) F(Name) F(Caption) F(PositionType) F(X) F(Y) F(Field5) F(Field6) F(Field7) F(Field8) F(Field9)
      F(Field10) F(LowerStage) F(UpperStage) F(Field12) F(Field13) F(Field14) F(Field15) F(Field16) F(Field17)
      F(Field18) F(Field19) F(Value17);
}

void PrintTo(const CalibrationPositionRecord &r, std::ostream *os) {
  Fields{os}
      F(Key) F(Caption) F(X) F(Y) F(SD1X) F(SD1Y) F(SD2X) F(SD2Y) F(SD3X) F(SD3Y) F(ApplyXYDelta);
}

void PrintTo(const NestCalibrationRecord &r, std::ostream *os) {
  Fields{os} F(Key) F(Caption) F(X1) F(Y1) F(X2) F(Y2) F(X3) F(Y3);
}

void PrintTo(const StageRiserRecord &r, std::ostream *os) {
  Fields{os}
      F(Key) F(Caption) F(Height) F(Field2) F(Field3) F(Field4) F(Field5) F(Field6) F(Field7) F(Field8) F(Field9)
      F(Field10) F(Field11);
}

void PrintTo(const LiquidTypeRecord &r, std::ostream *os) {
  Fields{os}
      F(Key) F(Caption) F(TempMin) F(TempMax) F(Volume) F(Factor) F(StepFactor);
}
// clang-format on

LocaleGuard::LocaleGuard(const QLocale &locale) : previous_(QLocale()) { QLocale::setDefault(locale); }
// Guards must end in the reverse order of their creation, as nested scopes do, or an older locale
// would be left set.
LocaleGuard::~LocaleGuard() { QLocale::setDefault(previous_); }
