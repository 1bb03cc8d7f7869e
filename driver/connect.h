#pragma once
// The driver object "Pellion.Connect": the single entry point through which
// the main program and every plug-in reach the command templates, the add-in
// tools, the configuration and run plug-ins, the link to the instrument, the
// port log and the settings a sequence depends on.

#include "driverrecords.h"
#include "icmds.h"
#include "messagerouter.h"
#include "portlog.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class Component;

namespace pellion {

// Creates a component by identifier ("<module>.Connect"); the driver uses
// ComponentFactory::Create unless it is given another source of components.
using ComponentCreator = std::function<std::shared_ptr<Component>(const QString &identifier)>;

class Connect final : public ICmds,
                      public MessageRouter,
                      public DriverRecords,
                      public std::enable_shared_from_this<Connect> {
public:
  // Runs the creation steps (configuration upgrade, plug-in discovery, the
  // cached records) and returns the driver. When the last reference to the
  // returned object goes, the driver releases its log, link and plug-ins,
  // even though those plug-ins hold the driver as their ObjectParent.
  static std::shared_ptr<Connect> Create(ComponentCreator creator = {});
  ~Connect() override;

  std::shared_ptr<::CmdTemplates> CmdTemplates() override { return templates_; }
  QObject *GetCmdFrame(ICmd *oCmd) override;
  QString Caption() const override { return QStringLiteral("Pellion"); }
  std::shared_ptr<IConfig> Config() override;
  void setConfig(const std::shared_ptr<IConfig> &config) override { config_ = config; }
  std::shared_ptr<IRun> Run() override;
  void setRun(const std::shared_ptr<IRun> &run) override { run_ = run; }
  std::shared_ptr<IMachineControl> MachineControl() override;
  std::shared_ptr<::AddIns> AddIns() override { return addIns_; }
  QString ID() const override { return QStringLiteral("Pellion"); }
  bool OLEConnection() const override { return oleConnection_; }
  void setOLEConnection(bool on) override { oleConnection_ = on; }
  QString Version() const override;
  void LogText(const QString &sText) override { portLog_.LogText(sText); }
  QString ValidationXML() override;

  // MessageRouter: this driver logs the question and is asked for the
  // automation client.
  qint16 ShowMessageDialogue(const QString &prompt, qint16 buttons, const QString &title, qint16 extraStyle = 0,
                             AnswerInLog answer = AnswerInLog::Name) override;

  // DriverRecords.
  CurrentRecords *CachedRecords() override { return records_.get(); }

  // The module's exclusion flag as creation set it.
  bool KVXExcluded() const { return kvxExcluded_; }

private:
  explicit Connect(ComponentCreator creator);
  void RunCreationSteps();
  void DiscoverIntrinsicCommands();
  void DiscoverInstrumentCommands();
  void DiscoverAddIns();
  void AddTemplate(const QString &identifier);
  // Drops the log, the link and every plug-in, in the order they were
  // wired; runs once.
  void Release();
  std::shared_ptr<Component> CreateComponent(const QString &identifier) const;

  ComponentCreator creator_;
  std::shared_ptr<::CmdTemplates> templates_;
  std::shared_ptr<::AddIns> addIns_;
  std::shared_ptr<IConfig> config_;
  std::shared_ptr<IRun> run_;
  std::shared_ptr<IMachineControl> machineControl_;
  // Further instances made by GetCmdFrame: their forms live as long as they do.
  std::vector<std::shared_ptr<ICmd>> frameInstances_;
  std::shared_ptr<CurrentRecords> records_;
  PortLog portLog_;
  bool oleConnection_ = false;
  bool kvxExcluded_ = false;
  bool released_ = false;
};

} // namespace pellion
