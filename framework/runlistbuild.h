#pragma once
// What the code that builds a run list tells the commands it builds it for:
// whether a run starts from the list right after. A command form finds this
// with dynamic_cast on the ICmds handed to its AddToList; a builder without
// it builds the list for a run.

#include "orbellecmds_export.h"

class ICmds;

class ORBELLE_CMDS_EXPORT IRunListBuild {
public:
  virtual ~IRunListBuild();
  // True for the list a run starts from (Run > Start validates and builds
  // it just before the run), false for a list built to check the sequence.
  virtual bool ForRun() const = 0;
};

namespace runlistbuild {
// True for a builder without the interface.
ORBELLE_CMDS_EXPORT bool ForRun(ICmds *cmds);
} // namespace runlistbuild
