#pragma once
// Whether a document is being filled from a sequence file right now.

#include "orbellecmds_export.h"

class CmdFields;

// True while CmdFields::ReadFile fills `doc`: forms then take a command's
// stored fields without showing each command on their page.
ORBELLE_CMDS_EXPORT bool IsReadingFile(const CmdFields &doc);
