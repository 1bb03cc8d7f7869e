// Out-of-line destructors: the type information of every interface lives in
// this library, so casts across plug-in modules agree on it.

#include "hostinterfaces.h"
#include "iaddin.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "iconfig.h"
#include "imachinecontrol.h"
#include "irun.h"
#include "messagerouter.h"
#include "runlistbuild.h"

#include <QObject>

ICmd::~ICmd() = default;
ICmdForm::~ICmdForm() = default;
ICmds::~ICmds() = default;
IMachineControl::~IMachineControl() = default;
IConfig::~IConfig() = default;
IConfigForm::~IConfigForm() = default;
IRun::~IRun() = default;
IRunForm::~IRunForm() = default;
IAddIn::~IAddIn() = default;
IAddInForm::~IAddInForm() = default;
IHostWindow::~IHostWindow() = default;
MessageRouter::~MessageRouter() = default;
ISequenceEditorHost::~ISequenceEditorHost() = default;
IRunListBuild::~IRunListBuild() = default;

namespace runlistbuild {
// A null module, or one without IRunListBuild, counts as building for a run; the answer is false
// only when the interface is there and says so.
bool ForRun(ICmds *cmds) {
  const auto *build = dynamic_cast<const IRunListBuild *>(cmds);
  return !build || build->ForRun();
}
} // namespace runlistbuild

namespace host {

// This casts sideways from QObject, so it succeeds only if the host's class also derives from
// IHostWindow; a null host gives null.
IHostWindow *Window(QObject *host) { return dynamic_cast<IHostWindow *>(host); }
ISequenceEditorHost *Editor(QObject *host) { return dynamic_cast<ISequenceEditorHost *>(host); }

// The interface is looked up anew at each call and no pointer is kept, so a null host is simply
// passed over.
void SetChanged(QObject *host, bool changed) {
  if (auto *w = Window(host))
    w->setChanged(changed);
}

void SetStatusText(QObject *host, const QString &text) {
  if (auto *w = Window(host))
    w->SetStatusText(text);
}

// Calls are not counted here: after true, true, false the last thing the host was told is false.
void SetDisableClose(QObject *host, bool disable) {
  if (auto *w = Window(host))
    w->setDisableClose(disable);
}

} // namespace host
