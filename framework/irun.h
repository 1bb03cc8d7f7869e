#pragma once
// The run plug-in and its window content.

#include "componentfactory.h"
#include "orbellecmds_export.h"

#include <QString>
#include <memory>

class CmdFields;
class ICmds;
class IRunForm;
class MessageDialogue;
class QObject;
class QWidget;

class ORBELLE_CMDS_EXPORT IRun : public Component {
public:
  ~IRun() override;
  virtual std::shared_ptr<IRunForm> Form() { return nullptr; }
  virtual void setForm(const std::shared_ptr<IRunForm> &) {}
  virtual std::shared_ptr<::MessageDialogue> MessageDialogue() { return nullptr; }
};

class ORBELLE_CMDS_EXPORT IRunForm {
public:
  virtual ~IRunForm();
  // nullptr closes the link through the old driver and unloads the form.
  virtual void setObjectParent(const std::shared_ptr<ICmds> &) {}
  virtual void setFormParent(QObject *) {}
  virtual void setOrbelleCmds(const std::shared_ptr<ICmds> &) {}
  // The run list to execute.
  virtual void setCmdFields(const std::shared_ptr<::CmdFields> &) {}
  // Runs the run list (in test mode only the entry sTestKey); returns when
  // the run has ended.
  virtual void StartRun(bool bTestMode = false, const QString &sTestKey = QString()) {}
  virtual void UpdateFrame() {}
  // The operator's Stop.
  virtual void PauseRun() {}
  virtual QWidget *Frame() { return nullptr; }
  virtual qint32 hwnd() const { return 0; }
  virtual qint32 HelpContextID() const { return 0; }
};
