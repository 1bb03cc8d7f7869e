// The instrument setup tool "OBPCalibrateDevice.Connect".

#include "addinshell.h"
#include "frmaddin.h"

#include <QObject>

// Exposes CalibrateDeviceForm to the host as a Qt plugin component, with all behaviour coming from
// AddInModule and the form.
class CalibrateDeviceModule : public QObject, public AddInModule<setup::CalibrateDeviceForm> {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
};

#include "connect_calibratedevice.moc"
