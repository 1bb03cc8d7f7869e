// The Script File Execute plug-in: its Connect and module root.

#include "cmdconnect.h"
#include "frmcmd.h"

using Connect = CmdConnect<scriptfileexecute::frmCmd, CmdPlugin::ScriptFileExecute>;

class ScriptFileExecuteModule : public QObject, public CmdModule<Connect> {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
};

#include "connect.moc"
