// The configuration plug-in "OBPConfig.Connect": the instrument settings
// page, created once per driver.

#include "cmdfields.h"
#include "componentfactory.h"
#include "configform.h"
#include "icmds.h"
#include "iconfig.h"

#include <QObject>

namespace {

class Connect final : public IConfig {
public:
  Connect() : form_(std::make_shared<frmConfig>()) {}
  // The form is handed out as a shared pointer and may outlive this object, so its object parent
  // is set to null here.
  ~Connect() override { form_->setObjectParent(nullptr); }

  std::shared_ptr<IConfigForm> Form() override { return form_; }
  // The argument is ignored: the form made in the constructor stays for the life of the object.
  void setForm(const std::shared_ptr<IConfigForm> &) override {}
  // The leading :: is needed because this method's name hides the type of the same name inside the
  // class.
  std::shared_ptr<::CmdFields> CmdFields() override { return cmdFields_; }
  void setCmdFields(const std::shared_ptr<::CmdFields> &fields) override { cmdFields_ = fields; }
  void setOrbelleCmds(const std::shared_ptr<ICmds> &cmds) override { orbelleCmds_ = cmds; }

private:
  std::shared_ptr<frmConfig> form_;
  std::shared_ptr<::CmdFields> cmdFields_;
  std::shared_ptr<ICmds> orbelleCmds_;
};

} // namespace

class OBPConfigModule : public QObject, public ComponentModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
public:
  // Each call builds a new Connect, and with it a separate settings form.
  std::shared_ptr<Component> CreateConnect() override { return std::make_shared<Connect>(); }
};

#include "connect.moc"
