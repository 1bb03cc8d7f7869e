#pragma once
// An add-in tool and its window content.

#include "componentfactory.h"
#include "iconfig.h"
#include "orbellecmds_export.h"

#include <QString>
#include <memory>

class IAddInForm;

class ORBELLE_CMDS_EXPORT IAddIn : public Component {
public:
  ~IAddIn() override;
  virtual std::shared_ptr<IAddInForm> Form() { return nullptr; }
  // The tool's name in the add-ins menu.
  virtual QString Caption() const { return {}; }
};

// The same seven members as the configuration form, and two more.
class ORBELLE_CMDS_EXPORT IAddInForm : public IConfigForm {
public:
  ~IAddInForm() override;
  virtual bool ShowStatusBar() const { return false; }
  virtual bool ShowButtons() const { return false; }
};
