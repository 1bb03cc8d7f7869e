#pragma once
// The options window: carries the configuration plug-in's frame with OK,
// Cancel and Help. While the plug-in runs a long operation (DisableClose)
// every button only says to wait and the window does not close. Saving and
// closing refresh the main window's auto-correct panel.

#include "hostwindow.h"

class IConfigForm;

class FrmConfig final : public HostWindow {
  Q_OBJECT
public:
  FrmConfig(HostShell *shell, std::shared_ptr<ICmds> cmds, QWidget *parent = nullptr);
  ~FrmConfig() override;

  // IHostWindow: the plug-in's status goes to panel 2.
  void SetStatusText(const QString &text) override;

  // The buttons' handlers.
  void OK();
  void Cancel();
  void Help();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  bool busyMessage();
  void save();
  void showAutoCorrect();
  void release();
  void releaseForm();

  std::shared_ptr<IConfigForm> form_;
};
