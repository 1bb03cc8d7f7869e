#pragma once
// What plug-in forms may ask of the window that hosts them. A form finds
// these with dynamic_cast on the object it was given as its parent; a host
// that does not implement one makes the call do nothing.

#include "orbellecmds_export.h"

#include <QString>
#include <memory>

class CmdTemplates;
class QObject;

// Any host window: the changed flag, the status panel "STATUS" and the
// guard against closing the window under a long operation.
class ORBELLE_CMDS_EXPORT IHostWindow {
public:
  virtual ~IHostWindow();
  virtual bool Changed() const = 0;
  virtual void setChanged(bool changed) = 0;
  virtual void SetStatusText(const QString &text) = 0;
  // While set, the host refuses to close. Hosts without the guard ignore it.
  virtual void setDisableClose(bool disable) {}
};

// The sequence editor window, as the command forms use it.
class ORBELLE_CMDS_EXPORT ISequenceEditorHost {
public:
  virtual ~ISequenceEditorHost();
  // Runs the shown command alone as a test.
  virtual void TestCmd() = 0;
  // Reloads the external procedure file of the shown command.
  virtual void LoadExternalFile() = 0;
  virtual std::shared_ptr<::CmdTemplates> CmdTemplates() = 0;
};

namespace host {
// Convenience: call through a host object when it offers the interface.
ORBELLE_CMDS_EXPORT IHostWindow *Window(QObject *host);
ORBELLE_CMDS_EXPORT ISequenceEditorHost *Editor(QObject *host);
ORBELLE_CMDS_EXPORT void SetChanged(QObject *host, bool changed);
ORBELLE_CMDS_EXPORT void SetStatusText(QObject *host, const QString &text);
ORBELLE_CMDS_EXPORT void SetDisableClose(QObject *host, bool disable);
} // namespace host
