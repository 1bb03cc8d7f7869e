/*
 * Holds one process-wide set of actions, created empty on first use and replaced whole.
 */
#include "hostactions.h"

namespace {
ShellHostActions &Actions() {
  static ShellHostActions actions;
  return actions;
}
} // namespace

void SetShellHostActions(ShellHostActions actions) { Actions() = std::move(actions); }
const ShellHostActions &HostActions() { return Actions(); }
