// The serial-dilute XY calibration tool "OBPCalibrateSDXY.Connect".

#include "addinshell.h"
#include "frmaddin.h"

#include <QObject>

// Makes the form loadable as a Qt plugin; the closing moc include is needed because this Q_OBJECT
// class is declared in a .cpp.
class CalibrateSDXYModule : public QObject, public AddInModule<calibratesdxy::frmAddIn> {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
};

#include "connect.moc"
