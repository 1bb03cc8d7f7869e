#pragma once
// The window of one add-in tool: carries the add-in's frame, with the OK,
// Cancel and Help row and the status bar only when the add-in wants them.
// While the add-in runs a long operation (DisableClose) the window does not
// close; its buttons still act.

#include "hostwindow.h"

class IAddInForm;

class FrmAddIn final : public HostWindow {
  Q_OBJECT
public:
  FrmAddIn(HostShell *shell, std::shared_ptr<ICmds> cmds, QWidget *parent = nullptr);
  ~FrmAddIn() override;

  // Wires the form into a window that holds none yet, then shows the window.
  void setAddInForm(const std::shared_ptr<IAddInForm> &form);
  // The module the tool came from: its help page is found by it.
  void setHelpModule(const QString &module) { helpModule_ = module; }
  std::shared_ptr<IAddInForm> AddInForm() const { return form_; }
  int HelpContextID() const { return helpContextId_; }

  // IHostWindow: the add-in's status goes to the panel keyed "STATUS".
  void SetStatusText(const QString &text) override;

  // The buttons' handlers.
  void OK();
  void Cancel();
  void Help();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void releaseForm();

  std::shared_ptr<IAddInForm> form_;
  int helpContextId_ = 0;
  QString helpModule_;
};
