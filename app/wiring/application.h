#pragma once
// The program as one object: it owns the instrument driver, the main window
// (which is handed the driver), the hosts the sequence editors, the run
// chain and the host windows call, the run chain itself, the print preview
// and the run window.
// Its constructor makes them in order and hands each part the interfaces it
// needs; the main window reaches the other parts only through IShellParts,
// which this object answers.

#include "shell/programdriver.h"
#include "shell/shellparts.h"
#include "shell/startup.h"

#include <QObject>
#include <QPointer>
#include <memory>

class CloseGuard;
class EditorWindow;
class FrmPrint;
class FrmRun;
class HostShell;
class ICmds;
class IEditorHost;
class IRunChainHost;
class QWidget;
class RunChain;
class frmMain;

class Application final : public QObject, public IShellParts {
  Q_OBJECT
public:
  // Runs the start-up with this object as the main window's parts
  // (StartupOptions::parts is not used); the main window is shown when the
  // constructor returns.
  explicit Application(const StartupOptions &options);
  ~Application() override;

  frmMain &Main() const { return *main_; }
  // The instrument driver; null when none could be made.
  const std::shared_ptr<ICmds> &Cmds() const { return driver_.Cmds(); }

  IEditorHost &EditorHost();
  HostShell &Shell();
  IRunChainHost &ChainHost();
  // The run and validate chain (made on first use, once the driver is there).
  RunChain &Chain();

  // The editor the toolbox works for.
  EditorWindow *ActiveEditorWindow() const;
  FrmRun *RunWindow() const;
  FrmPrint *PrintPreviewWindow() const;

  // IShellParts: the editor windows and the menu items of the other parts.
  IEditorWindow *NewEditorWindow() override;
  void PrintPreview() override;
  void PrintSetUp() override;
  void Options() override;
  void AddIn(int n) override;
  void RunStart() override;
  void ValidateFile() override;

  // Closes an open run window and opens a new one (not yet shown); a run
  // window busy with a Start keeps serving it.
  FrmRun *OpenRunWindow();
  // Puts a window into the main window's document area and window list, at
  // the next place of a cascade there; returns its key. The child window
  // goes when the window does.
  int ShowInMain(QWidget *window, bool show = true);
  // Gives a window's frame the window's size and puts it at the next place
  // of a cascade in the document area, where it covers no title bar of the
  // windows shown there.
  void PlaceInMain(QWidget *window);
  // Says something in the main window's status bar.
  void StatusMessage(const QString &text);

private:
  class EditorHostImpl;
  class ShellImpl;
  class ChainHostImpl;

  // Every close of the program's windows from now on waits for the work
  // under way.
  void guardCloses();

  // The driver outlives the main window, which lets it go when it closes.
  ProgramDriver driver_;
  // The hosts outlive the main window: its windows call them while they go.
  std::unique_ptr<EditorHostImpl> editorHost_;
  std::unique_ptr<ShellImpl> shell_;
  std::unique_ptr<ChainHostImpl> chainHost_;
  std::unique_ptr<RunChain> chain_;
  std::unique_ptr<CloseGuard> closeGuard_;
  std::unique_ptr<frmMain> ownMain_;
  // The main window; still valid while it is being destroyed, when its
  // windows call the hosts.
  frmMain *main_ = nullptr;
  QPointer<FrmRun> runWindow_;
  QPointer<FrmPrint> preview_;
};
