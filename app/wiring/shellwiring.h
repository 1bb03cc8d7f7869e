#pragma once
// Connects the parts of the main program that were built apart: the main
// window (shell), the sequence editor, the validation and run chain, the
// print preview and the host windows of the run, configuration and add-in
// plug-ins. Register() installs the editor factory and the main window's
// host actions; each main window then gets one ShellWiring (a child object,
// made on first use) that answers the interfaces each part asks of the
// others.

#include <QObject>
#include <QPointer>
#include <memory>

class EditorWindow;
class FrmPrint;
class FrmRun;
class HostShell;
class IEditorHost;
class IRunChainHost;
class QWidget;
class RunChain;
class frmMain;

namespace wiring {
// Registers the sequence editor and the host actions with the shell.
void Register();
} // namespace wiring

class ShellWiring final : public QObject {
  Q_OBJECT
public:
  explicit ShellWiring(frmMain &main);
  ~ShellWiring() override;

  // The wiring of a main window, made on first use.
  static ShellWiring &Of(frmMain &main);

  IEditorHost &EditorHost();
  HostShell &Shell();
  IRunChainHost &ChainHost();
  // The run and validate chain (made once the driver is there).
  RunChain &Chain();

  // The editor the toolbox works for, as the wiring knows it.
  EditorWindow *ActiveEditorWindow() const;
  FrmRun *RunWindow() const;
  FrmPrint *PrintPreviewWindow() const;

  // The menu items.
  void PrintPreview();
  void PrintSetUp();
  void Options();
  void AddIn(int n);
  void RunStart();
  void ValidateFile();

  // Closes an open run window and opens a new one (not yet shown); a run
  // window busy with a Start keeps serving it.
  FrmRun *OpenRunWindow();
  // Puts a window into the main window's document area and window list,
  // centred; returns its key. The child window goes when the window does.
  int ShowInMain(QWidget *window, bool show = true);
  // Centres a window's frame in the document area at the window's size.
  void CentreInMain(QWidget *window);
  // Says something in the main window's status bar.
  void StatusMessage(const QString &text);

private:
  class EditorHostImpl;
  class ShellImpl;
  class ChainHostImpl;

  frmMain &main_;
  std::unique_ptr<EditorHostImpl> editorHost_;
  std::unique_ptr<ShellImpl> shell_;
  std::unique_ptr<ChainHostImpl> chainHost_;
  std::unique_ptr<RunChain> chain_;
  QPointer<FrmRun> runWindow_;
  QPointer<FrmPrint> preview_;
};
