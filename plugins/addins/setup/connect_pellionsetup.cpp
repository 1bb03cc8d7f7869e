// The instrument setup tool "OBPPellionSetup.Connect".

#include "addinshell.h"
#include "frmaddin.h"

#include <QObject>

// Exposes PellionSetupForm to the host as a Qt plugin component, adding no behaviour of its own.
class PellionSetupModule : public QObject, public AddInModule<setup::PellionSetupForm> {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
};

#include "connect_pellionsetup.moc"
