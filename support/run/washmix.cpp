/*
 * Words the refusal for motor positions that cannot be had, and leaves the choice between refusing
 * and going on after Ignore to runstate.
 */
#include "washmix.h"

#include "runstate.h"

namespace washmix {

QString CannotComputeText(const QString &command, const Missing &missing) {
  return command + QStringLiteral(" cannot compute its positions: ") + missing.Names().join(QStringLiteral(", "));
}

QString CannotCompute(const CmdFields &runList, const QString &command, const Missing &missing) {
  return runstate::CannotComputePositions(runList, command, missing.Names().join(QStringLiteral(", ")));
}

} // namespace washmix
