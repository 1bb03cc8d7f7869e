#pragma once
// What a host window tells the plug-in forms it carries about the run: the
// tools that move the instrument themselves must not start while a sequence
// runs on it. A form finds this with dynamic_cast on the object it was given
// as its parent, like the other host interfaces (hostinterfaces.h).

#include "orbellecmds_export.h"

class QObject;

class ORBELLE_CMDS_EXPORT IRunStateHost {
public:
  virtual ~IRunStateHost();
  // True while a sequence runs on the instrument.
  virtual bool RunExecuting() const = 0;
};

namespace host {
// False for a host without the interface.
ORBELLE_CMDS_EXPORT bool RunExecuting(QObject *host);
} // namespace host
