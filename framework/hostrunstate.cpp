/*
 * Asks a host whether a sequence runs; a null host counts as not running.
 */
#include "hostrunstate.h"

#include <QObject>

IRunStateHost::~IRunStateHost() = default;

namespace host {

bool RunExecuting(QObject *host) {
  const auto *state = dynamic_cast<const IRunStateHost *>(host);
  return state && state->RunExecuting();
}

} // namespace host
