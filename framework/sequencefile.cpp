// Writing and reading sequence files.
#include "cmdfields.h"

bool CmdFields::SaveFile(::CmdTemplates *) {
  lastError_ = QStringLiteral("Saving sequence files is not available yet.");
  return false;
}

bool CmdFields::ReadFile(::CmdTemplates *) {
  lastError_ = QStringLiteral("Reading sequence files is not available yet.");
  return false;
}

bool CmdFields::CheckEditLock(const QString &) { return false; }
