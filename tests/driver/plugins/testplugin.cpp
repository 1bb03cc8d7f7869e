// A tiny plug-in for the driver's tests, built once per name. A command
// plug-in (TEST_ADDIN 0) or an add-in tool (TEST_ADDIN 1) whose template key
// or caption is TEST_KEY. It writes what happens to it into its driver's port
// log, so tests can read the order of discovery and release from the log.

#include "componentfactory.h"
#include "iaddin.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "messagerouter.h"

#include <QObject>

namespace {

int instances = 0;

const QString kKey = QStringLiteral(TEST_KEY);

class CmdForm final : public QObject, public ICmdForm {
public:
  explicit CmdForm(int serial) { setObjectName(kKey + u'#' + QString::number(serial)); }
  QObject *AsObject() override { return this; }
  QString Name() const override { return objectName(); }
};

class AddInForm final : public QObject, public IAddInForm {
public:
  void setObjectParent(const std::shared_ptr<ICmds> &parent) override {
    parent_ = parent;
    if (parent)
      parent->LogText(QStringLiteral("form parent ") + kKey);
  }
  // Asks the operator through the driver, as the tools do.
  void LoadDefaults() override {
    if (auto *router = dynamic_cast<MessageRouter *>(parent_.get()))
      router->ShowMessageDialogue(QStringLiteral("Question of ") + kKey, 1, kKey);
  }

private:
  std::shared_ptr<ICmds> parent_;
};

class CmdConnect final : public ICmd {
public:
  ~CmdConnect() override {
    if (parent_)
      parent_->LogText(QStringLiteral("released ") + kKey);
  }
  QString Key() const override { return kKey; }
  std::shared_ptr<ICmdForm> Form() override { return form_; }
  std::shared_ptr<ICmds> ObjectParent() const override { return parent_; }
  void setObjectParent(const std::shared_ptr<ICmds> &parent) override {
    parent_ = parent;
    if (parent)
      parent->LogText(QStringLiteral("parent ") + kKey);
  }
  QString ModuleName() const override { return QStringLiteral("Pellion"); }

private:
  std::shared_ptr<ICmds> parent_;
  std::shared_ptr<CmdForm> form_ = std::make_shared<CmdForm>(++instances);
};

class AddInConnect final : public IAddIn {
public:
  std::shared_ptr<IAddInForm> Form() override { return form_; }
  QString Caption() const override { return kKey; }

private:
  std::shared_ptr<AddInForm> form_ = std::make_shared<AddInForm>();
};

} // namespace

class DriverTestModule : public QObject, public ComponentModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
public:
  std::shared_ptr<Component> CreateConnect() override {
#if TEST_ADDIN
    return std::make_shared<AddInConnect>();
#else
    return std::make_shared<CmdConnect>();
#endif
  }
};

#include "testplugin.moc"
