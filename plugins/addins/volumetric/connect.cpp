// The volumetric calculation tool "OBPVolumetric.Connect".

#include "addinshell.h"
#include "frmaddin.h"

#include <QObject>

// Q_OBJECT in a .cpp file needs connect.moc included below, after the class is complete.
class VolumetricModule : public QObject, public AddInModule<volumetric::frmAddIn> {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
};

#include "connect.moc"
