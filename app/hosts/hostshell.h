#pragma once
// What the host windows and the print preview need of the main window and of
// the sequence editor it serves. The main window implements these; the bare
// classes answer empty values and do nothing, so a window works (and tests
// run) without a main window.

#include <QSize>
#include <QString>
#include <memory>

class CmdFields;
class CmdTemplates;
class QWidget;

// The sequence editor the main window's toolbox currently works for.
class HostEditor {
public:
  virtual ~HostEditor();
  // Names of the global values the sequence declares ("" when none).
  virtual QString GlobalValueList() const { return {}; }
  virtual bool FileValid() const { return false; }
  // The document holds a Script File Execute command.
  virtual bool HasScriptCmd() const { return false; }
  virtual std::shared_ptr<::CmdFields> CmdFields() const { return nullptr; }
  // The run list the last validation of the document built.
  virtual std::shared_ptr<::CmdFields> RunCmdFields() const { return nullptr; }
  virtual bool Changed() const { return false; }
  virtual void setChanged(bool) {}
  virtual bool Executing() const { return false; }
  virtual void setExecuting(bool) {}
  // The editor is to close once the work on its document ends: no run
  // starts for it.
  virtual bool CloseWaiting() const { return false; }
  // The key under which the main window lists the editor window.
  virtual int Tag() const { return 0; }
};

class HostShell {
public:
  virtual ~HostShell();
  // The main window: the parent of the host windows, which open at its next
  // cascade place.
  virtual QWidget *MainWindow() { return nullptr; }
  virtual HostEditor *ActiveEditor() { return nullptr; }
  virtual std::shared_ptr<::CmdTemplates> CmdTemplates() { return nullptr; }
  // Writes a status panel of the main window, e.g. "AutoCorrect" (the text
  // as given; the panel setter adds its own blank).
  virtual void SetPanel(const QString &key, const QString &text) {}
  // Makes the window listed under `tag` the active one again.
  virtual void ActiveFormChange(int tag) {}
  virtual void ShowPipettorName() {}
  // Removes the window listed under `tag` from the window list and menu.
  virtual void RemoveLoadedForm(int tag) {}
  // Enables or disables the main window's menus and tool bars during a run.
  virtual void EnableMainWindow(bool enabled) {}
  // Asks the operator for the sequence's global values (Run > Start asks first).
  virtual void GetGlobalValues(bool run) {}
  // The Run > Start chain: run-lock password, global values, validation.
  // On success the active editor's FileValid is True and its RunCmdFields
  // holds the new run list.
  virtual void RunStart() {}
  virtual void ShowHelpTopic(int contextId) {}
  // An add-in tool's help: its own page, found by the module it came from.
  virtual void ShowAddInHelpTopic(int contextId, const QString &addInModule) { ShowHelpTopic(contextId); }
  // File > Print Setup is offered while a print preview is open.
  virtual void EnablePrintSetup(bool enabled) {}
  // While a run executes the computer neither sleeps nor idles.
  virtual void KeepAwake(bool running) {}
};
