// The labware library editor "OBPLabwareEditor.Connect".

#include "addinshell.h"
#include "frmaddin.h"

#include <QObject>

// Makes the labware library page loadable as a Qt plugin, with the module's behaviour taken from
// the AddInModule template.
class LabwareEditorModule : public QObject, public AddInModule<labwareeditor::frmAddIn> {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
};

#include "connect.moc"
