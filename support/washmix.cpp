/*
 * Words the refusal for missing positions and decides from "QUERY" whether to give it. After
 * Ignore the text is empty and "HIDDEN:FailQuery" stays untouched; otherwise flag and text go
 * together.
 */
#include "washmix.h"

#include "runstate.h"

namespace washmix {

QString CannotComputeText(const QString &command, const Missing &missing) {
  return command + QStringLiteral(" cannot compute its positions: ") + missing.Names().join(QStringLiteral(", "));
}

QString CannotCompute(const CmdFields &runList, const QString &command, const Missing &missing) {
  if (runstate::IsTrue(runstate::QueryValue(runList, QStringLiteral("HIDDEN:IgnoreQuery"))))
    return {};
  runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:FailQuery"), true);
  return CannotComputeText(command, missing);
}

} // namespace washmix
