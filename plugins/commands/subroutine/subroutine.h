#pragma once
// The logic of a procedure: its name rule and its expansion in the run list.

#include <QString>

class CmdFields;
class ICmds;

namespace subroutine {

// The procedure name field and the key part of procedure commands.
inline const QString kNameField = QStringLiteral("txtName");
inline const QString kKeyPart = QStringLiteral("SUBROUTINE.");

// `name` when no other procedure of the document (a command keyed
// "SUBROUTINE.<n>...", other than ownKey) carries it exactly, otherwise
// "<name> (<c>)" with the smallest c from 2 upward that none carries.
QString UniqueName(const CmdFields &document, const QString &name, const QString &ownKey);

// The procedure's selected direct children go into the run list in their
// order; the procedure itself gets no entry.
void Expand(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields, const QString &sKey, bool &bResetHidden);

} // namespace subroutine
