#pragma once
// The logic of Call Procedure: where the called procedure is, and how a call
// lays the procedure out in the run list.
//
// A call names its procedure in this sequence by the target
// "/<parent key>/<procedure key>/TEXT.<procedure text>" (the parent is the
// Procedure Library or an External Procedure File), or by a bare name; a
// call into another sequence file names the procedure by its name there.

#include "flowcontrol.h"

#include <QString>

class CmdFields;
class Fields;
class ICmds;

namespace branchto {

inline const QString kThisFileField = QStringLiteral("chkThisFile");
inline const QString kDifferentFileField = QStringLiteral("chkDifferentFile");
inline const QString kFilenameField = QStringLiteral("txtFilename");
inline const QString kPathField = QStringLiteral("txtPath");
inline const QString kTargetField = QStringLiteral("cboList");
inline const QString kSectionKey = QStringLiteral("SUBROUTINESECTION.2");
inline const QString kExternalKeyPart = QStringLiteral("EXTERNALSUBROUTINE");

// The target a call stores, as flow control reads it.
using Target = flowcontrol::CallTarget;
inline Target ParseTarget(const QString &value, const CmdFields *document) {
  return flowcontrol::ParseCallTarget(value, document);
}
inline bool HoldsKeys(const QString &value) { return flowcontrol::HoldsTargetKeys(value); }
inline QString TargetValue(const QString &parentKey, const QString &procedureKey, const QString &text) {
  return flowcontrol::CallTargetValue(parentKey, procedureKey, text);
}

// Why call sKey of the document cannot be laid out, or "" when its procedure
// is there. A call into another file reads that file (with the templates).
QString MissingTarget(ICmds *oIcmds, CmdFields &oCmdFields, const Fields &call);

// Lays out call sKey: the selected commands of the called procedure go into
// the run list at the place of the call. A call whose procedure or file
// cannot be found, or whose procedure would call itself again, gets a
// run-list entry that fails validation with the reason.
void Expand(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields, const QString &sKey, bool &bResetHidden);

// The validation of a call: an entry that carries a failure of the
// expansion is invalid with it, whatever bAutoCorrect says.
bool Validate(Fields &oFields);

} // namespace branchto
