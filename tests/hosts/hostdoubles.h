/*
 * Lets a test set up a situation through public members, drive a real host window, and then read
 * back what the window did. Calls are recorded as short texts in the order they arrive, and tests
 * compare them exactly, so their wording matters. Cmds leads to a plug-in, whose Form() returns
 * the page that the test also holds; the window borrows the page's frame and has to give it back.
 * Hooks such as onStartRun run inside a call, so a test can look at the window while that call is
 * still under way.
 */
#pragma once
// Stand-ins for the plug-ins, the driver and the main window that the host
// windows work with. Each plug-in form owns a real frame widget inside a
// home widget of its own, as a plug-in form does.

#include "driverdoubles.h"
#include "hosts/hostshell.h"
#include "iaddin.h"
#include "icmds.h"
#include "iconfig.h"
#include "imachinecontrol.h"
#include "irun.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

namespace hosttest {

// A form's own window and the frame inside it.
struct FormWidgets {
  // Declared before frame, whose initialiser needs it as parent. Whichever widget is the frame's
  // parent at the moment will delete it, so home does so only once the frame is back.
  QWidget home;
  QWidget *frame;
  explicit FormWidgets(QSize size) : frame(new QWidget(&home)) {
    frame->setObjectName("fraMain");
    frame->setFixedSize(size);
  }
};

struct Calls {
  QStringList list;
  void add(const QString &call) { list << call; }
  // Counts whole entries, arguments included: "StartRun" alone finds nothing where "StartRun(0,)"
  // was recorded.
  int count(const QString &call) const { return static_cast<int>(list.count(call)); }
};

class RunForm final : public IRunForm {
public:
  explicit RunForm(QSize size = QSize(400, 300)) : widgets(size) {}
  FormWidgets widgets;
  Calls calls;
  // The last parent given; null again once the window has let go of the form.
  QObject *parent = nullptr;
  std::shared_ptr<ICmds> orbelleCmds;
  std::shared_ptr<CmdFields> cmdFields;
  std::function<void()> onStartRun;
  std::function<void()> onPauseRun;
  void setObjectParent(const std::shared_ptr<ICmds> &c) override {
    calls.add(c ? "ObjectParent" : "ObjectParent(nothing)");
  }
  void setFormParent(QObject *p) override {
    parent = p;
    calls.add(p ? "FormParent" : "FormParent(nothing)");
  }
  // Kept but not recorded, as is setCmdFields, so neither appears when a test compares the whole
  // call list.
  void setOrbelleCmds(const std::shared_ptr<ICmds> &c) override { orbelleCmds = c; }
  void setCmdFields(const std::shared_ptr<CmdFields> &c) override { cmdFields = c; }
  void StartRun(bool bTestMode, const QString &sTestKey) override {
    // The flag prints as 0 or 1, so a normal run with an empty key reads "StartRun(0,)".
    calls.add(QString("StartRun(%1,%2)").arg(bTestMode).arg(sTestKey));
    // Runs after the entry is recorded and before StartRun returns, so the window is still in the
    // middle of its run. A test may even delete the window here.
    if (onStartRun)
      onStartRun();
  }
  // A widget counts as visible only when its ancestors are shown too, so the plain entry means the
  // page was updated before it came on screen.
  void UpdateFrame() override { calls.add(widgets.frame->isVisible() ? "UpdateFrame(visible)" : "UpdateFrame"); }
  void PauseRun() override {
    calls.add("PauseRun");
    if (onPauseRun)
      onPauseRun();
  }
  QWidget *Frame() override { return widgets.frame; }
};

class Run final : public IRun {
public:
  std::shared_ptr<IRunForm> form;
  std::shared_ptr<IRunForm> Form() override { return form; }
};

// The configuration and add-in forms share their members.
template <typename Base> class PageForm : public Base {
public:
  explicit PageForm(QSize size = QSize(360, 240)) : widgets(size) {}
  FormWidgets widgets;
  Calls calls;
  QObject *parent = nullptr;
  std::function<void()> onSave;
  int helpContext = 0;
  void SaveChanges() override {
    this->calls.add("SaveChanges");
    // Saving does not touch the window's changed mark; a test that wants it cleared must do so in
    // this hook.
    if (onSave)
      onSave();
  }
  void LoadDefaults() override {
    // Any parent other than home means that a host window has taken the frame.
    calls.add(widgets.frame->parentWidget() != &widgets.home ? "LoadDefaults(embedded)" : "LoadDefaults");
  }
  void setObjectParent(const std::shared_ptr<ICmds> &c) override {
    calls.add(c ? "ObjectParent" : "ObjectParent(nothing)");
  }
  void setFormParent(QObject *p) override {
    parent = p;
    calls.add(p ? "FormParent" : "FormParent(nothing)");
  }
  QWidget *Frame() override { return widgets.frame; }
  // With the default 0, the options window asks for topic 2002, as its test shows.
  qint32 HelpContextID() const override { return helpContext; }
};

using ConfigForm = PageForm<IConfigForm>;

class AddInForm final : public PageForm<IAddInForm> {
public:
  using PageForm::PageForm;
  bool buttons = true;
  bool statusBar = true;
  bool ShowStatusBar() const override { return statusBar; }
  bool ShowButtons() const override { return buttons; }
};

class Config final : public IConfig {
public:
  std::shared_ptr<IConfigForm> form;
  std::shared_ptr<IConfigForm> Form() override { return form; }
};

// The driver with a run and a configuration plug-in of the test's choosing.
class Cmds final : public RecordingDriver {
public:
  Cmds() { id = QStringLiteral("Pellion"); }
  // Null until a test sets it, which stands for a driver without this plug-in.
  std::shared_ptr<IConfig> config;
  std::shared_ptr<IConfig> Config() override { return config; }
};

class Editor final : public HostEditor {
public:
  QString globalValues;
  // True lets a start go ahead without validation; a test sets it to false to force one.
  bool fileValid = true;
  bool scriptCmd = false;
  // The leading :: is needed because the method CmdFields below hides the type of the same name in
  // this class.
  std::shared_ptr<::CmdFields> document;
  std::shared_ptr<::CmdFields> runList;
  bool changed = false;
  bool executing = false;
  QString GlobalValueList() const override { return globalValues; }
  bool FileValid() const override { return fileValid; }
  bool HasScriptCmd() const override { return scriptCmd; }
  std::shared_ptr<::CmdFields> CmdFields() const override { return document; }
  std::shared_ptr<::CmdFields> RunCmdFields() const override { return runList; }
  bool Changed() const override { return changed; }
  void setChanged(bool c) override { changed = c; }
  bool Executing() const override { return executing; }
  void setExecuting(bool e) override { executing = e; }
  int Tag() const override { return 7; }
};

class Shell final : public HostShell {
public:
  QWidget *main = nullptr;
  Editor editor;
  Calls calls;
  // Holds just the latest text for each key, unlike calls, which keeps the history.
  std::map<QString, QString> panels;
  bool mainEnabled = true;
  // Plays the validation pass: the hook can set fileValid and supply a new runList. Left empty, it
  // changes nothing, so an invalid file stays invalid and the start fails.
  std::function<void()> onRunStart;
  QWidget *MainWindow() override { return main; }
  HostEditor *ActiveEditor() override { return &editor; }
  void SetPanel(const QString &key, const QString &text) override { panels[key] = text; }
  void ActiveFormChange(int tag) override { calls.add(QString("ActiveFormChange(%1)").arg(tag)); }
  void ShowPipettorName() override { calls.add("ShowPipettorName"); }
  void RemoveLoadedForm(int tag) override { calls.add(QString("RemoveLoadedForm(%1)").arg(tag)); }
  // Not in calls; tests read mainEnabled, which holds the latest state.
  void EnableMainWindow(bool enabled) override { mainEnabled = enabled; }
  void GetGlobalValues(bool run) override { calls.add("GetGlobalValues"); }
  void RunStart() override {
    calls.add("RunStart");
    if (onRunStart)
      onRunStart();
  }
  void ShowHelpTopic(int id) override { calls.add(QString("Help(%1)").arg(id)); }
  void EnablePrintSetup(bool enabled) override { calls.add(QString("PrintSetup(%1)").arg(enabled)); }
};

} // namespace hosttest
