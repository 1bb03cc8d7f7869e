// The calibration tool "OBPCalibrate.Connect".

#include "addinshell.h"
#include "frmaddin.h"

#include <QObject>

// Exposes the calibration form frmAddIn as a Qt plugin through the ComponentModule interface.
class CalibrateModule : public QObject, public AddInModule<calibrate::frmAddIn> {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
};

#include "connect.moc"
