#include "subroutine.h"

#include "cmdfields.h"
#include "flowcontrol.h"

#include <QSet>

namespace subroutine {

QString UniqueName(const CmdFields &document, const QString &name, const QString &ownKey) {
  QSet<QString> taken;
  // The procedures alone, through the document's index: a procedure read
  // from a file after the main sequence would otherwise go over every
  // command before it.
  for (const auto &record : document.OfTemplate(kKeyPart.left(kKeyPart.size() - 1))) {
    if (record->Key == ownKey)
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
