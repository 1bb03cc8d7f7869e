#include "shelltesthelpers.h"

#include "dialogs.h"
#include "iaddin.h"
#include "shell/frmmain.h"

#include <QCloseEvent>
#include <QPixmap>
#include <QTreeWidget>

namespace {

class TestForm final : public ICmdForm {
public:
  explicit TestForm(QString title) : title_(std::move(title)) {}
  QString Title() const override { return title_; }
  QVariant CmdImage(qint16 iSize, bool bValid) override {
    QPixmap pixmap(iSize, iSize);
    pixmap.fill(bValid ? Qt::green : Qt::red);
    return pixmap;
  }

private:
  QString title_;
};

class TestCmd final : public ICmd {
public:
  // The form is made once here, so repeated calls of Form() hand back the same object.
  explicit TestCmd(const TemplateSpec &spec) : spec_(spec), form_(std::make_shared<TestForm>(spec.title)) {}
  QString Key() const override { return spec_.key; }
  bool Intrinsic() const override { return spec_.intrinsic; }
  bool Root() const override { return spec_.root; }
  std::shared_ptr<ICmdForm> Form() override { return form_; }

private:
  TemplateSpec spec_;
  std::shared_ptr<TestForm> form_;
};

class TestAddIn final : public IAddIn {
public:
  explicit TestAddIn(QString caption) : caption_(std::move(caption)) {}
  QString Caption() const override { return caption_; }

private:
  QString caption_;
};

} // namespace

TestDriver::TestDriver(const std::vector<TemplateSpec> &specs, std::shared_ptr<EventLog> log, int addIns)
    : log_(std::move(log)) {
  for (const auto &spec : specs)
    templates_->Add(std::make_shared<TestCmd>(spec));
  // Captions count from 1: addIns = 2 gives "Tool 1" and "Tool 2", and 0 adds none.
  for (int i = 1; i <= addIns; ++i)
    addIns_->Add(std::make_shared<TestAddIn>(QStringLiteral("Tool %1").arg(i)));
  if (log_)
    log_->events << QStringLiteral("driver created");
}

// Members are destroyed after this body, so the templates can still be counted; the shared log
// lets a test read the entry afterwards.
TestDriver::~TestDriver() {
  if (log_)
    log_->events << QStringLiteral("driver released with %1 templates").arg(templates_->Count());
}

bool TestEditor::GetSequenceFile(const QString &sFilename, const QString &sPath) {
  setWindowTitle(sPath.isEmpty() ? sFilename : sPath + QLatin1Char('/') + sFilename);
  // Without a path the document gets an empty Filename, although the title and the log still carry
  // the name given.
  document_->FileInfo().Filename = sPath.isEmpty() ? QString() : sFilename;
  document_->FileInfo().Path = sPath;
  log_->events << QStringLiteral("open %1|%2").arg(sFilename, sPath);
  return true;
}

void TestEditor::SaveFile(bool bSaveAs) {
  // The flag is logged as 1 or 0.
  log_->events << QStringLiteral("save %1 %2").arg(windowTitle()).arg(bSaveAs);
  changed = false;
}

void TestEditor::Toolbox_ButtonClick(const QString &sKey, const QString &sToolTip) {
  log_->events << QStringLiteral("add %1|%2").arg(sKey, sToolTip);
}

// The lookup goes through the top-level window, so an editor outside a frmMain copies nothing. The
// tree owns the new item.
void TestEditor::EditCopy() {
  // What the copy puts into the clipboard window's tree.
  if (auto *main = qobject_cast<frmMain *>(window()))
    new QTreeWidgetItem(main->ClipBoard().tvwList, QStringList{QStringLiteral("copied")});
}

void TestEditor::closeEvent(QCloseEvent *event) {
  if (changed) {
    const int answer = MsgBox(QStringLiteral("Save changes ?"), msgbox::YesNoCancel, windowTitle());
    // Cancel keeps the window open and logs no "closed"; No falls through and closes without
    // saving.
    if (answer == msgbox::Cancel) {
      event->ignore();
      return;
    }
    if (answer == msgbox::Yes)
      SaveFile(false);
  }
  log_->events << QStringLiteral("closed %1").arg(windowTitle());
  event->accept();
}

IEditorWindow *TestEditorParts::NewEditorWindow() {
  auto *editor = new TestEditor(log_);
  // These raw pointers own nothing and are valid only while their windows exist.
  editors.push_back(editor);
  return editor;
}

void TestEditorParts::RunStart() { log_->events << QStringLiteral("run start"); }

std::vector<TemplateSpec> SmallTemplates() {
  return {{QStringLiteral("MAINSEQUENCE"), QStringLiteral("Main Sequence"), true, true},
          {QStringLiteral("NOTE"), QStringLiteral("Note"), true, false},
          {QStringLiteral("REPEATLOOP"), QStringLiteral("Repeat Loop"), true, false},
          {QStringLiteral("SHELL"), QStringLiteral("Shell"), true, false},
          {QStringLiteral("TipCollect"), QStringLiteral("Tip Collect"), false, false},
          {QStringLiteral("ASPIRATE"), QStringLiteral("Aspirate"), false, false}};
}
