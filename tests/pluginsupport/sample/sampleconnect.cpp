// The sample command plug-in: its whole Connect and module root.

#include "cmdconnect.h"
#include "sampleform.h"

using Connect = CmdConnect<supportsample::frmCmd, CmdPlugin::Delay>;

class SampleModule : public QObject, public CmdModule<Connect> {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
};

#include "sampleconnect.moc"
