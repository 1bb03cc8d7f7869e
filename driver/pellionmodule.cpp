// The plug-in module "Pellion": hands out a fresh driver object for each
// "Pellion.Connect" asked of it.

#include "componentfactory.h"
#include "connect.h"

#include <QObject>

class PellionModule : public QObject, public ComponentModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
public:
  std::shared_ptr<Component> CreateConnect() override { return pellion::Connect::Create(); }
};

#include "pellionmodule.moc"
