// The stage XY calibration tool "OBPCalibrateXY.Connect".

#include "addinshell.h"
#include "frmaddin.h"

#include <QObject>

class CalibrateXYModule : public QObject, public AddInModule<calibratexy::frmAddIn> {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
};

#include "connect.moc"
