#include "connect.h"

#include "addins.h"
#include "cmdtemplates.h"
#include "componentfactory.h"
#include "driverroutines.h"
#include "driverversion.h"
#include "iaddin.h"
#include "icmd.h"
#include "icmdform.h"
#include "iconfig.h"
#include "inifileupgrade.h"
#include "inihelper.h"
#include "irun.h"
#include "machinecontrol.h"
#include "showmessagedialogue.h"
#include "validationxml.h"
#include "waiting.h"

namespace pellion {

namespace {
// Instrument command keys Module1 to Module100; later keys are never read.
constexpr int kModuleKeys = 100;
} // namespace

std::shared_ptr<Connect> Connect::Create(ComponentCreator creator) {
  std::shared_ptr<Connect> self(new Connect(std::move(creator)));
  self->RunCreationSteps();
  // Plug-ins keep the driver as their ObjectParent, so the driver and its
  // plug-ins hold one another. The caller's reference is therefore a
  // separate one: when it goes, the driver releases its plug-ins, and the
  // object itself goes with the last reference a plug-in still held.
  Connect *driver = self.get();
  return std::shared_ptr<Connect>(driver, [self](Connect *d) mutable {
    d->Release();
    self.reset();
  });
}

// The records exist from the start, so a link made while plug-ins are still
// being discovered already shares them.
Connect::Connect(ComponentCreator creator) : creator_(std::move(creator)), records_(MakeCachedRecords()) {}

Connect::~Connect() { Release(); }

std::shared_ptr<Component> Connect::CreateComponent(const QString &identifier) const {
  return creator_ ? creator_(identifier) : ComponentFactory::Create(identifier);
}

QString Connect::Version() const { return DriverVersion(); }

void Connect::RunCreationSteps() {
  // Every step below passes over what fails: the driver never reports a
  // failure while it is being created.
  UpgradeIniFile(QStringLiteral("Pellion"), Version());

  if (const auto excluded = IsKVXExcluded())
    kvxExcluded_ = *excluded;
  if (kvxExcluded_) {
    const IniHelper ini;
    ini.WriteValue(QStringLiteral("DeviceType"), QStringLiteral("SerialDiluteIsCalibrated"), PellionIniFile(),
                   QStringLiteral("0"));
  }

  templates_ = std::make_shared<::CmdTemplates>();
  DiscoverIntrinsicCommands();
  DiscoverInstrumentCommands();
  addIns_ = std::make_shared<::AddIns>();
  DiscoverAddIns();

  LoadCachedRecords(records_.get());
}

void Connect::AddTemplate(const QString &identifier) {
  const auto cmd = std::dynamic_pointer_cast<ICmd>(CreateComponent(identifier));
  if (!cmd)
    return; // a plug-in that cannot be had is simply not offered
  cmd->setObjectParent(shared_from_this());
  waiting::Yield();
  // A second template with a key already present is refused by the list.
  templates_->Add(cmd);
  waiting::Yield();
}

void Connect::DiscoverIntrinsicCommands() {
  const IniHelper ini;
  const QString file = OrbelleIniFile();
  for (int n = 1;; ++n) {
    const QString name =
        ini.ReadValue(QStringLiteral("Objects"), QStringLiteral("Intrinsic%1").arg(n), file, QString());
    if (name.isEmpty())
      break;
    AddTemplate(QStringLiteral("OB") + name + QStringLiteral(".Connect"));
  }
}

void Connect::DiscoverInstrumentCommands() {
  const IniHelper ini;
  const QString file = PellionIniFile();
  for (int n = 1; n <= kModuleKeys; ++n) {
    const QString name = ini.ReadValue(QStringLiteral("Objects"), QStringLiteral("Module%1").arg(n), file, QString());
    if (name.isEmpty())
      continue; // gaps in the numbering are allowed
    if (kvxExcluded_ && IsInIniList(QStringLiteral("KVXExclude"), name))
      continue;
    AddTemplate(QStringLiteral("OBP") + name + QStringLiteral(".Connect"));
  }
}

void Connect::DiscoverAddIns() {
  const IniHelper ini;
  const QString file = PellionIniFile();
  for (int n = 1;; ++n) {
    const QString name = ini.ReadValue(QStringLiteral("Objects"), QStringLiteral("AddIn%1").arg(n), file, QString());
    if (name.isEmpty())
      break;
    const auto addIn =
        std::dynamic_pointer_cast<IAddIn>(CreateComponent(QStringLiteral("OBP") + name + QStringLiteral(".Connect")));
    waiting::Yield();
    if (!addIn)
      continue;
    addIns_->Add(addIn);
    if (const auto form = addIn->Form())
      form->setObjectParent(shared_from_this());
    waiting::Yield();
  }
}

QObject *Connect::GetCmdFrame(ICmd *oCmd) {
  if (!oCmd)
    return nullptr;
  auto instance =
      std::dynamic_pointer_cast<ICmd>(CreateComponent(QStringLiteral("OB") + oCmd->Key() + QStringLiteral(".Connect")));
  if (!instance)
    instance = std::dynamic_pointer_cast<ICmd>(
        CreateComponent(QStringLiteral("OBP") + oCmd->Key() + QStringLiteral(".Connect")));
  if (!instance)
    return nullptr;
  frameInstances_.push_back(instance);
  const auto form = instance->Form();
  return form ? form->AsObject() : nullptr;
}

std::shared_ptr<IConfig> Connect::Config() {
  if (!config_ && !released_) {
    config_ = std::dynamic_pointer_cast<IConfig>(CreateComponent(QStringLiteral("OBPConfig.Connect")));
    if (config_) {
      if (const auto form = config_->Form())
        form->setObjectParent(shared_from_this());
      config_->setOrbelleCmds(shared_from_this());
    }
  }
  return config_;
}

std::shared_ptr<IRun> Connect::Run() {
  if (!run_ && !released_) {
    run_ = std::dynamic_pointer_cast<IRun>(CreateComponent(QStringLiteral("OBPRun.Connect")));
    if (run_) {
      if (const auto form = run_->Form())
        form->setObjectParent(shared_from_this());
    }
  }
  return run_;
}

std::shared_ptr<IMachineControl> Connect::MachineControl() {
  // Once released, nothing new is created: a plug-in going away with the
  // driver must not tie a fresh link to it.
  if (!machineControl_ && !released_) {
    // Creating the link does not open the port.
    auto link = std::make_shared<::MachineControl>();
    link->setObjectParent(shared_from_this());
    machineControl_ = link;
  }
  return machineControl_;
}

QString Connect::ValidationXML() { return pellion::ValidationXML(); }

qint16 Connect::ShowMessageDialogue(const QString &prompt, qint16 buttons, const QString &title, qint16 extraStyle,
                                    AnswerInLog answer) {
  // The question waits with window events running; one of them may release
  // the last reference to the driver, which must outlive the question.
  const auto keepAlive = weak_from_this().lock();
  return pellion::ShowMessageDialogue(this, prompt, buttons, title, this, extraStyle, answer);
}

void Connect::Release() {
  if (released_)
    return;
  released_ = true;
  portLog_.Close();
  if (machineControl_)
    machineControl_->setObjectParent(nullptr);
  machineControl_.reset();
  templates_.reset();
  config_.reset();
  run_.reset();
  addIns_.reset();
  frameInstances_.clear();
}

} // namespace pellion
