/*
 * Walks the head records in item order, works out a new S origin for those that qualify and writes
 * each one back before reading the next. A failure therefore leaves the heads before it already
 * changed.
 */
#include "syringereference.h"

#include "conversions.h"
#include "recordreaders.h"
#include "recordwriters.h"

namespace calibration {

namespace {
// Library sections are walked to the first entry without a caption.
constexpr int kLastEntry = 32767;
} // namespace

bool TakesSReference(const HeadTypeRecord &head) {
  return head.Kind == QLatin1String("SERIALDILUTE") ||
         (head.Kind == QLatin1String("CALIBRATE") && head.HeadTypeName == QLatin1String("1_CH_SHORT"));
}

// With taught 1000.5, an offset of 20 and SignZ1 -1 the sum is 980.5, which becomes 981.
std::optional<qint32> TaughtSReference(double taught, const HeadTypeRecord &head, const AxisRecord &axisS) {
  return conv::StepRound(taught + head.SDTeachToolOffset * static_cast<double>(axisS.SignZ1));
}

std::optional<QString> StoreTaughtSReference(CurrentRecords &records, double taught) {
  const QString file = DefaultInstrumentFile();
  for (int n = 1; n <= kLastEntry; ++n) {
    HeadTypeRecord head = ReadHeadRecord(records, QString::number(n), QString());
    if (head.Caption.isEmpty())
      break;
    if (!TakesSReference(head))
      continue;
    const std::optional<qint32> reference = TaughtSReference(taught, head, records.AxisS);
    // An origin that cannot be held in 32 bits ends the walk just like a failed write, with this
    // head unwritten.
    if (!reference)
      return head.Caption;
    head.SStartBase = *reference;
    if (!WriteHeadRecord(head, file))
      return head.Caption;
  }
  return std::nullopt;
}

} // namespace calibration
