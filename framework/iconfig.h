#pragma once
// The configuration plug-in and its window content.

#include "componentfactory.h"
#include "orbellecmds_export.h"

#include <memory>

class CmdFields;
class ICmds;
class IConfigForm;
class QObject;
class QWidget;

class ORBELLE_CMDS_EXPORT IConfig : public Component {
public:
  ~IConfig() override;
  virtual std::shared_ptr<IConfigForm> Form() { return nullptr; }
  virtual void setForm(const std::shared_ptr<IConfigForm> &) {}
  virtual std::shared_ptr<::CmdFields> CmdFields() { return nullptr; }
  virtual void setCmdFields(const std::shared_ptr<::CmdFields> &) {}
  virtual void setOrbelleCmds(const std::shared_ptr<ICmds> &) {}
};

class ORBELLE_CMDS_EXPORT IConfigForm {
public:
  virtual ~IConfigForm();
  // OK: store what the user changed.
  virtual void SaveChanges() {}
  // Called once after the host has wired and embedded the form.
  virtual void LoadDefaults() {}
  // nullptr ends the form's use (it closes the link through the old driver).
  virtual void setObjectParent(const std::shared_ptr<ICmds> &) {}
  // The host window; may implement IHostWindow.
  virtual void setFormParent(QObject *) {}
  virtual QWidget *Frame() { return nullptr; }
  virtual qint32 hwnd() const { return 0; }
  virtual qint32 HelpContextID() const { return 0; }
};
