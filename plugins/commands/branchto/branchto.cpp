/*
 * Finds the procedure a call names and has it laid out in the run list, or records why that cannot
 * be done. MissingTarget only looks, while Expand looks and then hands the procedure's key and the
 * document that holds it to AddToRunList. Both read another sequence file from disk through
 * ReadOtherFile and search it by name, whereas a procedure of the same document is found by its
 * key. Failures travel as plain text, where an empty string means success, and Expand turns them
 * into a failed entry at the call. Validate later reads such a failure back from the entry.
 */
#include "branchto.h"

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "conversions.h"
#include "fields.h"
#include "flowcontrol.h"
#include "icmds.h"

#include <memory>

namespace branchto {

namespace {

// Compared with the whole key part before the first dot, so "SUBROUTINE.3" matches but
// "SUBROUTINESECTION.2" does not.
const QString kProcedureKeyPart = QStringLiteral("SUBROUTINE");

// Another sequence file named by a call, read afresh.
struct OtherFile {
  // Owned here, so the record keys and the reference taken by AddToRunList hold good only as long
  // as this struct lives.
  std::unique_ptr<CmdFields> document;
  QString path;
  QString error;
};

OtherFile ReadOtherFile(ICmds *oIcmds, const CmdFields &caller, const Fields &call) {
  OtherFile file;
  file.document = std::make_unique<CmdFields>();
  ::FileInfo &info = file.document->FileInfo();
  // The caller's own path goes in as well, and the resolved path and filename land in the new
  // document's FileInfo. This must come before FullPath and ReadFile, which work from them.
  flowcontrol::ResolveSequenceFile(call.Value(kPathField).toString(), call.Value(kFilenameField).toString(),
                                   caller.FileInfo().Path, info.Path, info.Filename);
  file.path = info.FullPath();
  const auto templates = oIcmds ? oIcmds->CmdTemplates() : nullptr;
  if (info.Filename.isEmpty())
    file.error = QStringLiteral("The call names no sequence file.");
  else if (!file.document->ReadFile(templates.get()))
    file.error = QStringLiteral("The sequence file \"%1\" cannot be read.").arg(file.path);
  return file;
}

// The first selected procedure of that name in another file.
QString ProcedureNamed(const CmdFields &document, const QString &name) {
  for (const auto &record : document) {
    const qsizetype dot = record->Key.indexOf(u'.');
    // Records that are not selected are passed over, so a call to a deselected procedure of
    // another file fails as not found.
    if (dot >= 0 && record->Key.left(dot) == kProcedureKeyPart && record->Selected &&
        record->Value(QStringLiteral("txtName")).toString() == name)
      return record->Key;
  }
  return {};
}

QString NoProcedure(const QString &text) {
  return text.isEmpty() ? QStringLiteral("No procedure is chosen for the call.")
                        : QStringLiteral("The procedure \"%1\" cannot be found.").arg(text);
}

} // namespace

namespace {
// Why a procedure of this file cannot be called, or nothing.
QString MissingHere(const Target &target, const CmdFields &document) {
  // A placeholder text without a key counts as no choice at all; any other text is quoted in the
  // message, so the user sees which name failed.
  if (target.ProcedureKey.isEmpty() || !document.Item(target.ProcedureKey))
    return NoProcedure(target.ProcedureKey.isEmpty() && target.Text == QLatin1String("None selected") ? QString()
                                                                                                      : target.Text);
  return {};
}
} // namespace

QString MissingTarget(ICmds *oIcmds, CmdFields &oCmdFields, const Fields &call) {
  const QString name = call.Value(kTargetField).toString();
  if (flowcontrol::IsSet(call, kThisFileField))
    return MissingHere(ParseTarget(name, &oCmdFields), oCmdFields);
  const OtherFile file = ReadOtherFile(oIcmds, oCmdFields, call);
  if (!file.error.isEmpty())
    return file.error;
  if (ProcedureNamed(*file.document, name).isEmpty())
    return QStringLiteral("The procedure \"%1\" cannot be found in the sequence file \"%2\".").arg(name, file.path);
  return {};
}

void Expand(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields, const QString &sKey, bool &bResetHidden) {
  const auto call = oCmdFields.Item(sKey);
  if (!call)
    return;
  const auto fail = [&](const QString &failure) {
    flowcontrol::AddFailedEntry(oCmdFields, oChildCmdFields, sKey, failure);
  };
  // A procedure the builder refuses to lay out again (it would call itself
  // without end) is reported at the call that would repeat it.
  const QString failTextBefore = oChildCmdFields.FileInfo().SequenceFailText();
  // The builder gives no result, so a refusal is seen by the growth of the fail text. If it was 40
  // characters before and is 90 now, the last 50 are the refusal. FailureReported keeps the same
  // refusal from being entered twice.
  const auto reportRefusal = [&] {
    const QString after = oChildCmdFields.FileInfo().SequenceFailText();
    if (after.size() <= failTextBefore.size())
      return;
    const QString refusal = after.mid(failTextBefore.size()).trimmed();
    if (!refusal.isEmpty() && !flowcontrol::FailureReported(oChildCmdFields, refusal))
      fail(refusal);
  };

  // Where the call goes, as the run's order has it for the run list and the
  // editor's check alike.
  const flowcontrol::Expansion expansion = flowcontrol::ExpansionOf(oCmdFields, *call);
  if (expansion.kind == flowcontrol::Expansion::Kind::Procedure) {
    // Read once: a call in a loop is laid out for every pass.
    const Target target = ParseTarget(call->Value(kTargetField).toString(), &oCmdFields);
    if (const QString missing = MissingHere(target, oCmdFields); !missing.isEmpty())
      return fail(missing);
    oCmdFields.AddToRunList(oIcmds, oCmdFields, oChildCmdFields, expansion.key, bResetHidden);
    return reportRefusal();
  }
  const OtherFile file = ReadOtherFile(oIcmds, oCmdFields, *call);
  if (!file.error.isEmpty())
    return fail(file.error);
  const QString name = call->Value(kTargetField).toString();
  const QString procedureKey = ProcedureNamed(*file.document, name);
  if (procedureKey.isEmpty())
    return fail(
        QStringLiteral("The procedure \"%1\" cannot be found in the sequence file \"%2\".").arg(name, file.path));
  // The source is the other document here, and its key means nothing in the calling one.
  oCmdFields.AddToRunList(oIcmds, *file.document, oChildCmdFields, procedureKey, bResetHidden);
  reportRefusal();
}

bool Validate(Fields &oFields) {
  const QString failure = flowcontrol::EntryFailure(oFields);
  // The flag and the text are set together, so an entry that passes also loses the text of an
  // earlier failure.
  oFields.Valid = failure.isEmpty();
  oFields.FailText = failure.isEmpty() ? QString() : failure + QStringLiteral("\r\n");
  return oFields.Valid;
}

} // namespace branchto
