#pragma once
// A driver and an editor window for the shell's tests: the driver offers the
// command templates it is given and notes when it is released; the editor
// records what the main window asks of it.

#include "addins.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "icmdform.h"
#include "icmds.h"
#include "shell/ieditorwindow.h"
#include "shell/shellparts.h"

#include <QStringList>
#include <QWidget>
#include <memory>

#include <ostream>

class frmMain;

// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

struct TemplateSpec {
  QString key;
  QString title;
  bool intrinsic = false;
  bool root = false;
};

// Shared record of what happened, in order.
struct EventLog {
  QStringList events;
};

class TestDriver final : public ICmds {
public:
  TestDriver(const std::vector<TemplateSpec> &specs, std::shared_ptr<EventLog> log, int addIns = 0);
  ~TestDriver() override;
  std::shared_ptr<::CmdTemplates> CmdTemplates() override { return templates_; }
  std::shared_ptr<::AddIns> AddIns() override { return addIns_; }
  QString Caption() const override { return QStringLiteral("Pellion"); }
  QString ID() const override { return QStringLiteral("Pellion"); }
  QString Version() const override { return QStringLiteral("1.2.7.1"); }

private:
  std::shared_ptr<::CmdTemplates> templates_ = std::make_shared<::CmdTemplates>();
  std::shared_ptr<::AddIns> addIns_ = std::make_shared<::AddIns>();
  std::shared_ptr<EventLog> log_;
};

class TestEditor final : public QWidget, public IEditorWindow {
  Q_OBJECT
public:
  explicit TestEditor(std::shared_ptr<EventLog> log) : log_(std::move(log)) {}
  QWidget *EditorWidget() override { return this; }
  bool GetSequenceFile(const QString &sFilename, const QString &sPath) override;
  bool Changed() const override { return changed; }
  bool Executing() const override { return executing; }
  bool UserValidated() const override { return validated; }
  void SaveFile(bool bSaveAs) override;
  void Toolbox_ButtonClick(const QString &sKey, const QString &sToolTip) override;
  void EditCopy() override;
  // The document names the file that was read.
  std::shared_ptr<::CmdFields> oCmdFields() override { return document_; }

  bool changed = false;
  bool executing = false;
  bool validated = true;

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  std::shared_ptr<EventLog> log_;
  std::shared_ptr<::CmdFields> document_ = std::make_shared<::CmdFields>();
};

// The parts of a main window whose editor windows are TestEditors (the
// other menu items do nothing).
class TestEditorParts final : public IShellParts {
public:
  explicit TestEditorParts(std::shared_ptr<EventLog> log) : log_(std::move(log)) {}
  IEditorWindow *NewEditorWindow() override;
  // Run > Start, logged as "run start".
  void RunStart() override;
  std::vector<TestEditor *> editors;

private:
  std::shared_ptr<EventLog> log_;
};

// The templates of a small instrument: three intrinsic commands (one a
// root) and three instrument commands.
std::vector<TemplateSpec> SmallTemplates();
