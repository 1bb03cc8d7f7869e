// The run plug-in "OBPRun.Connect": the run page and the message object
// through which an automation client answers the run's questions.

#include "componentfactory.h"
#include "irun.h"
#include "messagedialogue.h"
#include "runform.h"

#include <QObject>

namespace {

class Connect final : public IRun {
public:
  Connect() : dialogue_(std::make_shared<::MessageDialogue>()), form_(std::make_shared<frmRun>()) {}

  std::shared_ptr<IRunForm> Form() override { return form_; }
  void setForm(const std::shared_ptr<IRunForm> &) override {}
  std::shared_ptr<::MessageDialogue> MessageDialogue() override { return dialogue_; }

private:
  std::shared_ptr<::MessageDialogue> dialogue_;
  std::shared_ptr<frmRun> form_;
};

} // namespace

class OBPRunModule : public QObject, public ComponentModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ComponentModule_iid)
  Q_INTERFACES(ComponentModule)
public:
  std::shared_ptr<Component> CreateConnect() override { return std::make_shared<Connect>(); }
};

#include "connect.moc"
