#include "subroutine.h"

#include "cmdfields.h"
#include "flowcontrol.h"

#include <QSet>

namespace subroutine {

QString UniqueName(const CmdFields &document, const QString &name, const QString &ownKey) {
  QSet<QString> taken;
  for (const auto &record : document) {
    // A procedure's key starts with the key part, whose only dot is its
    // last character. Looked at without a copy: a procedure read from a
    // file after the main sequence goes over every command before it.
    if (!record->Key.startsWith(kKeyPart) || record->Key == ownKey)
      continue;
    const QVariant value = record->Value(kNameField);
    if (value.isValid())
      taken.insert(value.toString());
  }
  if (!taken.contains(name))
    return name;
  // The count is a 16-bit number; no document holds that many procedures.
  for (int c = 2; c <= 32767; ++c) {
    const QString candidate = name + QStringLiteral(" (") + QString::number(c) + u')';
    if (!taken.contains(candidate))
      return candidate;
  }
  return name;
}

void Expand(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields, const QString &sKey, bool &bResetHidden) {
  flowcontrol::AddChildrenToRunList(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
}

} // namespace subroutine
