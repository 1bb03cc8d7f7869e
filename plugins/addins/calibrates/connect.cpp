// The syringe-axis calibration tool "OBPCalibrateS.Connect".

#include "addinshell.h"
#include "frmaddin.h"

#include <QObject>

// Exposes the calibration form as a Qt plugin through AddInModule and the ComponentModule
// interface.
class CalibrateSModule : public QObject, public AddInModule<calibrates::frmAddIn> {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
};

#include "connect.moc"
