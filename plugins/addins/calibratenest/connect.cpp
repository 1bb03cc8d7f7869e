// The head-nest calibration tool "OBPCalibrateNest.Connect".

#include "addinshell.h"
#include "frmaddin.h"

#include <QObject>

// Makes the head-nest calibration form loadable by the host as a Qt plugin behind the
// ComponentModule interface.
class CalibrateNestModule : public QObject, public AddInModule<calibratenest::frmAddIn> {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
};

#include "connect.moc"
