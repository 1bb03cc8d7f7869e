#pragma once
// The instrument module as a whole: the driver. The bare class stands in for
// a missing driver, so every call through it returns an empty value.

#include "componentfactory.h"
#include "orbellecmds_export.h"

#include <QString>
#include <memory>

class AddIns;
class CmdTemplates;
class ICmd;
class IConfig;
class IMachineControl;
class IRun;
class QObject;

class ORBELLE_CMDS_EXPORT ICmds : public Component {
public:
  ~ICmds() override;
  virtual std::shared_ptr<::CmdTemplates> CmdTemplates() { return nullptr; }
  // The form of a further instance of the plug-in that supplies oCmd.
  virtual QObject *GetCmdFrame(ICmd *oCmd) { return nullptr; }
  virtual QString Caption() const { return {}; }
  virtual std::shared_ptr<IConfig> Config() { return nullptr; }
  virtual void setConfig(const std::shared_ptr<IConfig> &) {}
  virtual std::shared_ptr<IRun> Run() { return nullptr; }
  virtual void setRun(const std::shared_ptr<IRun> &) {}
  virtual std::shared_ptr<IMachineControl> MachineControl() { return nullptr; }
  virtual std::shared_ptr<::AddIns> AddIns() { return nullptr; }
  virtual QString ID() const { return {}; }
  virtual bool OLEConnection() const { return false; }
  virtual void setOLEConnection(bool) {}
  virtual QString Version() const { return {}; }
  // Appends a line to the port log; "KILL" deletes the log instead.
  virtual void LogText(const QString &sText) {}
  virtual QString ValidationXML() { return {}; }
};
