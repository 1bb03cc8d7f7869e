/*
 * Asks the host for the editor afresh on each call and keeps no pointer, so callers must handle
 * nullptr every time.
 */
#include "validation/ownfile.h"

#include "dialogs.h"

IValidationEditor *OwnFileEditor(IRunChainHost &host, const CmdFields *document, const QString &documentName,
                                 const QString &title, bool sayClosed) {
  IValidationEditor *editor = host.EditorOf(document);
  if (!editor && sayClosed)
    MsgBox(QStringLiteral("The sequence file \"%1\" has been closed.").arg(documentName), msgbox::Exclamation, title);
  return editor;
}
