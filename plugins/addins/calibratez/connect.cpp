// The Z-axis calibration tool "OBPCalibrateZ.Connect".

#include "addinshell.h"
#include "frmaddin.h"

#include <QObject>

// Q_OBJECT in a source file needs the connect.moc include below, or the meta-object stays
// undefined.
class CalibrateZModule : public QObject, public AddInModule<calibratez::frmAddIn> {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
};

#include "connect.moc"
