#pragma once
// The window in which a sequence runs. It carries the run plug-in's frame,
// hands the run form the run list and offers Start, Stop and Help. Start
// decides whether the sequence must be validated again first, disables the
// main window for the run and records afterwards that the editor's document
// changed; Stop asks the run form to pause, and after an abort leaves Start
// and the main window disabled until the run has ended. While a validation
// pass or a run is under way the window cannot be closed: Stop is the way out.

#include "hostwindow.h"

class CmdFields;
class IRunForm;

class FrmRun final : public HostWindow {
  Q_OBJECT
public:
  FrmRun(HostShell *shell, std::shared_ptr<ICmds> cmds, QWidget *parent = nullptr);
  ~FrmRun() override;

  // When set, the next Start does not validate again because of a script command.
  void setSkipPreValidate(bool skip) { skipPreValidate_ = skip; }
  std::shared_ptr<CmdFields> RunCmdFields() const { return runCmdFields_; }
  // Also gives the run form the same run list.
  void setRunCmdFields(const std::shared_ptr<CmdFields> &runList);
  // Takes the editor's run list and the file details the run records against.
  void TakeRunList(HostEditor &editor);

  // A validation pass or a run started from this window is under way.
  bool Busy() const { return busy_; }
  // The window refuses a close now (a validation or a run under way): its
  // close points the operator to Stop.
  bool RefusesClose() const;
  // The key of the editor whose file the window runs (0: the current editor).
  void setEditorTag(int tag) { editorTag_ = tag; }
  int EditorTag() const { return editorTag_; }

  // IHostWindow: changes go to the active sequence editor; status text to panel 1.
  bool Changed() const override;
  void setChanged(bool changed) override;
  void SetStatusText(const QString &text) override;

  // The buttons' handlers.
  void Start();
  void Stop();
  void Help();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void release();
  void releaseForm();
  void setRunning(bool running);
  void setMainWindowEnabled(bool enabled);
  void restoreCursor();
  // The editor whose file the window runs, made the current file (the
  // window stays in front); nullptr when that editor has been closed.
  HostEditor *runEditor();

  std::shared_ptr<IRunForm> form_;
  std::shared_ptr<CmdFields> runCmdFields_;
  bool skipPreValidate_ = false;
  int editorTag_ = 0;
  bool startedOnce_ = false;
  bool busy_ = false;
  bool cursorSet_ = false;
};
