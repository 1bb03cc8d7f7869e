// Building the flat run list and keeping the global-value lists.
#include "cmdfields.h"

void CmdFields::AddToRunList(ICmds *, CmdFields &, CmdFields &, const QString &, bool &) {}
void CmdFields::AddToParentKeys(const QString &, const QString &) {}
void CmdFields::UpdateGlobalValueLists(const QString &, bool) {}
