// The pipetting module change wizard "OBPChangeCage.Connect".

#include "addinshell.h"
#include "frmaddin.h"

#include <QObject>

class ChangeCageModule : public QObject, public AddInModule<changecage::frmAddIn> {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
};

#include "connect.moc"
