#pragma once
// Takes the sequence of the active editor from the Run menu to the run
// window: run lock, global-value prompt, validation, run window. The main
// window owns one and wires its menu items and toolbar buttons to it.

#include "passwordcodec.h"
#include "validation/validationinterfaces.h"

#include <QObject>
#include <QPointer>
#include <memory>

class ICmds;
class IRun;
class frmGlobalValues;
class frmValidate;
class QWidget;

class RunChain final : public QObject, public IRunChain, public IRunLockParent {
  Q_OBJECT
public:
  RunChain(IRunChainHost &host, std::shared_ptr<ICmds> cmds, std::shared_ptr<IRun> run,
           QWidget *windowParent = nullptr);
  ~RunChain() override;

  // Run > Start (also the run window's Start and the command line's run switch).
  void mnuRunStart_Click();
  // Run > Validate File.
  void mnuRunValidateFile_Click();
  void GetGlobalValues(bool bAutoValidate);

  // IRunChain
  bool DoValidate() const override { return doValidate_; }
  bool DoRun() const override { return doRun_; }
  void setDoValidate(bool on) { doValidate_ = on; }
  void setDoRun(bool on) { doRun_ = on; }
  void ValidateFile() override;
  void StartRun() override;
  void ValidateFileOf(IValidationEditor &editor) override;
  void StartRunOf(IValidationEditor &editor) override;
  void StopChain() override;

  // IRunLockParent
  bool TryPassword(const QString &typed) override;
  bool UserValidated() const { return userValidated_; }

  // Start and Validate are offered only while no pass and no run is under way.
  bool ActionsEnabled() const { return !validating_ && !running_; }
  // The run window reports a run that starts and ends.
  void setRunInProgress(bool running);
  // The run window asks before it starts a run: true only while the active
  // editor holds the run list of a pass that found the sequence valid and
  // nothing that pass depended on has changed.
  bool ReadyToRun();
  // The run window asks before it closes: refused, with a message, while a
  // pass or a run is under way.
  bool CanCloseRunWindow();

  frmValidate *ValidateWindow() const { return validate_; }
  frmGlobalValues *GlobalValuesWindow() const { return prompt_; }

signals:
  void actionsEnabledChanged(bool enabled);
  // A validation window or global-value prompt was opened; the main window
  // lists it among its windows.
  void hostWindowOpened(QWidget *window);

private:
  void RunValidated(IValidationEditor &editor);
  void SetValidating(bool on);

  IRunChainHost &host_;
  std::shared_ptr<ICmds> cmds_;
  std::shared_ptr<IRun> run_;
  QWidget *windowParent_;
  bool doValidate_ = false;
  bool doRun_ = false;
  bool userValidated_ = false;
  LockPassword password_;
  bool validating_ = false;
  bool running_ = false;
  QPointer<frmValidate> validate_;
  QPointer<frmGlobalValues> prompt_;
};
