/*
 * Judges a loop's iteration count and repeats its children in the run list. Validate, CountRefusal
 * and Expand all read the count through ReadCount, so they agree on which counts are readable. An
 * unreadable count puts a failed entry in the run list in place of the passes.
 */
#include "repeatloop.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "flowcontrol.h"
#include "rangerule.h"

namespace repeatloop {

namespace {
constexpr float kMinCount = 0;
constexpr float kMaxCount = 32767;

QString CountCaption(const Fields &loop) {
  const auto field = loop.Item(kCountField);
  return field && !field->Caption.isEmpty() ? field->Caption.text() : QStringLiteral("iterations");
}
} // namespace

std::optional<qint16> ReadCount(const Fields &loop) { return flowcontrol::LoopCount(loop); }

QString NodeText(const QString &commandTitle, const QString &titleText, const QString &countText,
                 const QString &iterationsCaption) {
  // A blank title falls back to the command's own. With the title "Wash", a count text of "3"
  // gives "Wash (3 iterations)", while "1" or "0" gives just "Wash".
  QString text = titleText.trimmed().isEmpty() ? commandTitle : titleText;
  if (conv::LeadingNumber(countText) > 1)
    text += QStringLiteral(" (") + countText + u' ' + iterationsCaption + u')';
  return text;
}

bool Validate(Fields &oFields, bool bAutoCorrect) {
  if (const QString failure = flowcontrol::EntryFailure(oFields); !failure.isEmpty()) {
    oFields.Valid = false;
    oFields.FailText = failure + QStringLiteral("\r\n");
    return false;
  }
  if (RefuseUnusableNumbers(oFields))
    return false;
  const auto field = oFields.Item(kCountField);
  QString failText;
  bool stillFails = false;
  if (!field || !ReadCount(oFields)) {
    // Not a whole number at all: nothing to correct it to.
    failText = CountCaption(oFields) + QStringLiteral(" cannot be read as a whole number (0 - 32767)\r\n");
    stillFails = true;
  } else {
    failText = CheckFieldRange(*field, kMinCount, kMaxCount, bAutoCorrect);
    if (!failText.isEmpty() && bAutoCorrect) {
      // The count stays a whole number after it was corrected.
      if (const auto corrected = ReadCount(oFields))
        field->Value = QVariant::fromValue<qint16>(*corrected);
      // The second range check works on a copy with correction off, so it only tells whether the
      // corrected count now passes.
      Field check = *field;
      stillFails = !CheckFieldRange(check, kMinCount, kMaxCount, false).isEmpty();
    } else {
      stillFails = !failText.isEmpty();
    }
  }
  oFields.Valid = !stillFails;
  oFields.FailText = failText;
  // The result and Valid differ on purpose: a count that was corrected into range returns false
  // and keeps its message, yet leaves the loop valid.
  return failText.isEmpty();
}

QString CountRefusal(const Fields &loop) {
  // An unreadable count gives no text here, because Expand adds its own failed entry for it.
  const auto count = ReadCount(loop);
  if (!count || *count >= kMinCount)
    return {};
  // The range rule's own words, with the count it found.
  return CountCaption(loop) + QStringLiteral(" \"%1\" too low (0 - 32767)").arg(*count);
}

void Expand(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields, const QString &sKey, bool &bResetHidden) {
  const auto loop = oCmdFields.Item(sKey);
  if (!loop)
    return;
  // Without a reset field the caller's flag stands.
  if (const auto reset = loop->Item(kResetField))
    bResetHidden = flowcontrol::IsSet(reset->Value);
  // The passes as the run's order has them, for the run list and the
  // editor's check alike.
  const flowcontrol::Expansion expansion = flowcontrol::ExpansionOf(oCmdFields, *loop);
  if (!ReadCount(*loop)) {
    flowcontrol::AddFailedEntry(
        oCmdFields, oChildCmdFields, sKey,
        QStringLiteral("The number of iterations of %1 cannot be read; its commands were left out of the run list.")
            .arg(loop->Text.trimmed().isEmpty() ? sKey : u'"' + loop->Text.trimmed() + u'"'));
    return;
  }
  // Only the first pass can restart counters: with the option set and three passes, the children
  // are added with true, false, false. Zero passes add nothing.
  for (int i = 1; i <= expansion.passes; ++i) {
    flowcontrol::AddChildrenToRunList(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
    bResetHidden = false;
  }
}

} // namespace repeatloop
