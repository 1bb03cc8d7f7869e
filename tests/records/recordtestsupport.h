#pragma once
// Helpers of the record reader tests: writing small instrument files and
// printing records field by field when a comparison fails.

#include "records.h"

#include <QLocale>
#include <QString>
#include <ostream>

// Writes text (lines separated by "\n") with CR LF line ends as a file of
// the test's data folder and returns its path. "Pellion.ini" is the
// default instrument file.
QString WriteIni(const QString &text, const QString &name = QStringLiteral("Pellion.ini"));

// The text of the test instrument (fixture records/instrument.ini), with
// "\n" line ends.
QString InstrumentText();
// text with lines ("\n"-separated) put right under the header of section
// (the section is added at the end when it is missing).
QString WithLines(const QString &text, const QString &section, const QString &lines);

void PrintTo(const AxisRecord &r, std::ostream *os);
void PrintTo(const DeviceTypeRecord &r, std::ostream *os);
void PrintTo(const CageTypeRecord &r, std::ostream *os);
void PrintTo(const HeadTypeRecord &r, std::ostream *os);
void PrintTo(const ZCalibrationRecord &r, std::ostream *os);
void PrintTo(const NestSlotRecord &r, std::ostream *os);
void PrintTo(const NestTypeRecord &r, std::ostream *os);
void PrintTo(const TipTypeRecord &r, std::ostream *os);
void PrintTo(const PlateTypeRecord &r, std::ostream *os);
void PrintTo(const PositionRecord &r, std::ostream *os);
void PrintTo(const StageRiserRecord &r, std::ostream *os);
void PrintTo(const CalibrationPositionRecord &r, std::ostream *os);
void PrintTo(const NestCalibrationRecord &r, std::ostream *os);
void PrintTo(const LiquidTypeRecord &r, std::ostream *os);

// Sets the default locale for the life of the object (tests run in en_US).
class LocaleGuard {
public:
  explicit LocaleGuard(const QLocale &locale);
  ~LocaleGuard();
  LocaleGuard(const LocaleGuard &) = delete;
  LocaleGuard &operator=(const LocaleGuard &) = delete;

private:
  QLocale previous_;
};
