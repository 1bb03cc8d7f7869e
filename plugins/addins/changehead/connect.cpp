// The head and tip change wizard "OBPChangeHead.Connect".

#include "addinshell.h"
#include "frmaddin.h"

#include <QObject>

class ChangeHeadModule : public QObject, public AddInModule<changehead::frmAddIn> {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
};

#include "connect.moc"
