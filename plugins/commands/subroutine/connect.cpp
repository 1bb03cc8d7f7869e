// The Procedure plug-in: its Connect and module root.

#include "cmdconnect.h"
#include "frmcmd.h"

using Connect = CmdConnect<subroutine::frmCmd, CmdPlugin::SubRoutine>;

class SubRoutineModule : public QObject, public CmdModule<Connect> {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
};

#include "connect.moc"
