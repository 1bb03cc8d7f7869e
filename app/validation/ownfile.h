#pragma once
// A window of the validation chain (the validation window, Edit Global
// Values) belongs to the file it was opened for, never to whichever editor
// is in front when its buttons are pressed.

#include "validation/validationinterfaces.h"

#include <QString>

class CmdFields;

// The open editor of `document`; nullptr once that file has closed, and
// then, when `sayClosed`, a message under `title` naming the file.
IValidationEditor *OwnFileEditor(IRunChainHost &host, const CmdFields *document, const QString &documentName,
                                 const QString &title, bool sayClosed);
