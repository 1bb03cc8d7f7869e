// The windows of the assembled program where the user meets them, on the
// shipped configuration with the real driver and its command plug-ins (no
// instrument answers): one command page at a time in the command pane,
// editor windows inside the document area, File > Open without an empty
// window behind the dialog, the buttons' names for screen readers and the
// program the desktop's recent-documents list names.

#include "cmdfields.h"
#include "editor/frmsequenceeditor.h"
#include "firstrun/firstrunhelpers.h"
#include "shell/frmtoolbox.h"
#include "shell/statuspanel.h"
#include "walk/windowchecks.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDomDocument>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QString kMain = QStringLiteral("MAINSEQUENCE.1");
const QString kProcedures = QStringLiteral("SUBROUTINESECTION.2");

void Settle() {
  for (int i = 0; i < 2; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

class ProgramWindows : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(firstrun::PrepareWithNoInstrument());
    app = firstrun::StartProgram({});
    main = &app->Main();
    Settle();
  }
  void TearDown() override { firstrun::CloseProgram(app); }

  std::vector<QMdiSubWindow *> Editors() const {
    std::vector<QMdiSubWindow *> editors;
    for (QMdiSubWindow *sub : main->mdiArea()->subWindowList(QMdiArea::CreationOrder))
      if (qobject_cast<EditorWindow *>(sub->widget()))
        editors.push_back(sub);
    return editors;
  }

  std::unique_ptr<Application> app;
  frmMain *main = nullptr;
};

// The title of the one page the pane shows; "" (and a failure) when it does
// not show exactly one.
QString ShownPage(const frmSequenceEditor &editor) {
  const int shown = windowchecks::ShownChildren(*editor.picCmd);
  EXPECT_EQ(shown, 1) << "pages shown at once";
  for (const QWidget *page : editor.picCmd->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
    if (page->isVisibleTo(editor.picCmd))
      if (const auto *title = page->findChild<QLabel *>(QStringLiteral("lblTitle")))
        return title->text().trimmed();
  return {};
}

TEST_F(ProgramWindows, TheCommandPaneShowsOnePageWhicheverWayACommandIsShown) {
  main->mnuFileNew_Click();
  EditorWindow *window = firstrun::ActiveEditor(*main);
  ASSERT_TRUE(window);
  frmSequenceEditor &editor = window->Editor();
  const frmToolBox *toolbox = main->ToolBox();
  ASSERT_TRUE(toolbox);

  // One command of each kind, added from the toolbox where it may stand.
  struct Shown {
    QString key, title;
    QToolButton *button;
  };
  std::vector<Shown> commands;
  for (const ToolboxButton &button : toolbox->Buttons()) {
    if (button.kind != ToolboxButton::Command || !button.enabled)
      continue;
    QToolButton *widget = toolbox->Button(button.key);
    ASSERT_TRUE(widget);
    const int before = window->Document().Count();
    // Where it may stand: in the Main Sequence, with the procedures, or
    // under a command added before (an assignment under its Global Value).
    QStringList places{kMain, kProcedures};
    for (const Shown &earlier : commands)
      places << earlier.key;
    for (const QString &at : places) {
      editor.ShowNode(at);
      QTest::mouseClick(widget, Qt::LeftButton);
      if (window->Document().Count() > before)
        break;
    }
    ASSERT_GT(window->Document().Count(), before) << qPrintable(button.title) << " could not be added";
    EXPECT_EQ(ShownPage(editor), button.title.trimmed()) << "added from the toolbox";
    commands.push_back({editor.CurrentKey(), button.title.trimmed(), widget});
  }
  ASSERT_GE(commands.size(), 2u);

  for (const Shown &first : commands)
    for (const Shown &second : commands) {
      SCOPED_TRACE(qPrintable(first.title + QStringLiteral(" then ") + second.title));
      // By selection.
      editor.ShowNode(first.key);
      EXPECT_EQ(ShownPage(editor), first.title);
      editor.ShowNode(second.key);
      EXPECT_EQ(ShownPage(editor), second.title);
      // By adding from the toolbox while the first is shown: the new command
      // is shown, or, where it may not stand, the first stays.
      editor.ShowNode(first.key);
      const int before = window->Document().Count();
      QTest::mouseClick(second.button, Qt::LeftButton);
      EXPECT_EQ(ShownPage(editor), window->Document().Count() > before ? second.title : first.title);
    }
}

TEST_F(ProgramWindows, PagesStayOneAtATimeAcrossOpeningAndUndoingEdits) {
  const QString sample = testsupport::CopyFixture(QStringLiteral("samples/washmix.obs"));
  main->OpenSequenceFile(sample);
  EditorWindow *window = firstrun::ActiveEditor(*main);
  ASSERT_TRUE(window);
  frmSequenceEditor &editor = window->Editor();
  EXPECT_EQ(ShownPage(editor), QStringLiteral("Main Sequence"));
  QStringList keys;
  for (const auto &record : window->Document())
    keys << record->Key;
  for (const QString &key : keys) {
    if (!editor.Node(key))
      continue;
    SCOPED_TRACE(qPrintable(key));
    editor.ShowNode(key);
    ShownPage(editor);
    editor.cmdButton(7)->click(); // Undo
    ShownPage(editor);
  }
}

TEST_F(ProgramWindows, EditorsOpenInsideTheDocumentAreaAndCascadeShowsEachTitleBar) {
  const QRect area = main->mdiArea()->viewport()->rect();
  for (int n = 0; n < 4; ++n) {
    main->mnuFileNew_Click();
    Settle();
    const auto editors = Editors();
    ASSERT_EQ(editors.size(), size_t(n + 1));
    QMdiSubWindow *opened = editors.back();
    EXPECT_TRUE(area.contains(opened->geometry())) << "editor " << n + 1 << " at " << opened->x() << "," << opened->y()
                                                   << " " << opened->width() << "x" << opened->height();
    // The first at the area's top left, each later one a title bar on
    // from the one before (the four fit in one run).
    const int step = opened->contentsMargins().top();
    ASSERT_GT(step, 0);
    EXPECT_EQ(opened->pos(), QPoint(n * step, n * step)) << "editor " << n + 1;
  }
  EXPECT_TRUE(windowchecks::HiddenTitleBars(*main->mdiArea()).isEmpty());
  // Cascading steps each window a title bar on from the one behind it; a
  // window keeps its size where that fits from its place, else it takes
  // what the area leaves it there.
  const auto editors = Editors();
  editors[0]->resize(300, 200);
  editors[1]->resize(area.width() + 100, 250);
  main->mnuWindowCascade_Click();
  Settle();
  const auto back = main->mdiArea()->subWindowList(QMdiArea::StackingOrder);
  const int step = back.front()->contentsMargins().top();
  for (int i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back[i]->pos(), QPoint(i * step, i * step));
    EXPECT_TRUE(area.contains(back[i]->geometry()));
    EXPECT_GE(back[i]->height(), 200) << "no title stubs";
  }
  // An editor is never made smaller than keeps its own buttons in it.
  EXPECT_EQ(editors[0]->size(), QSize(300, 200).expandedTo(editors[0]->minimumSizeHint()));
  EXPECT_GT(editors[0]->minimumSizeHint().width(), 300) << "the separator and the button strip";
  EXPECT_EQ(editors[1]->width(), area.width() - editors[1]->x());
  EXPECT_EQ(editors[1]->height(), 250);
}

// Tools opened one after another with an editor open: each a title bar on
// from the window opened before, none hiding another's title bar.
TEST_F(ProgramWindows, ToolsOpenOneAfterAnotherEachAtAPlaceOfItsOwn) {
  main->mnuFileNew_Click();
  Settle();
  QMdiArea &area = *main->mdiArea();
  std::vector<QMdiSubWindow *> opened{area.activeSubWindow()};
  ASSERT_TRUE(opened.back());
  const int step = opened.back()->contentsMargins().top();
  for (int n = 1; n <= 3; ++n) {
    const QAction *entry = main->Menu(QStringLiteral("mnuAddInOption_%1").arg(n));
    ASSERT_TRUE(entry && entry->isVisible()) << "no add-in " << n;
    main->mnuAddInOption_Click(n);
    Settle();
    QMdiSubWindow *tool = area.activeSubWindow();
    ASSERT_TRUE(tool && tool != opened.back()) << qPrintable(entry->text()) << " did not open";
    EXPECT_EQ(tool->pos(), opened.back()->pos() + QPoint(step, step)) << qPrintable(entry->text());
    EXPECT_TRUE(area.viewport()->rect().contains(tool->geometry())) << qPrintable(entry->text());
    opened.push_back(tool);
  }
  EXPECT_TRUE(windowchecks::HiddenTitleBars(area).isEmpty())
      << qPrintable(windowchecks::HiddenTitleBars(area).join(u'\n'));
}

// Dialogs that look at the document area when the Open dialog is asked.
class WatchingDialogs final : public Dialogs {
public:
  explicit WatchingDialogs(frmMain &main, QString answer) : main_(main), answer_(std::move(answer)) {}
  int MsgBox(const QString &, int, const QString &) override { return msgbox::OK; }
  std::optional<QString> InputBox(const QString &, const QString &, const QString &text) override { return text; }
  QString FileDialog(const FileDialogRequest &) override {
    windowsWhileAsked = static_cast<int>(main_.mdiArea()->subWindowList().size());
    return answer_;
  }
  int windowsWhileAsked = -1;

private:
  frmMain &main_;
  QString answer_;
};

TEST_F(ProgramWindows, FileOpenShowsNoWindowBeforeAFileIsChosenAndCancelLeavesNothing) {
  const QString sample = testsupport::CopyFixture(QStringLiteral("samples/platetransfer.obs"));
  const QString panelBefore = main->Panel(QStringLiteral("CurrentFile"))->text();
  for (const QString &answer : {QString(), sample}) {
    SCOPED_TRACE(qPrintable(answer.isEmpty() ? QStringLiteral("cancelled") : answer));
    const auto dialogs = std::make_shared<WatchingDialogs>(*main, answer);
    const auto previous = Dialogs::Install(dialogs);
    main->mnuFileOpen_Click();
    Settle();
    Dialogs::Install(previous);
    EXPECT_EQ(dialogs->windowsWhileAsked, 0);
    if (answer.isEmpty()) {
      EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
      EXPECT_EQ(main->formList().Count(), 0);
      EXPECT_EQ(main->Panel(QStringLiteral("CurrentFile"))->text(), panelBefore);
      EXPECT_FALSE(main->Menu(QStringLiteral("mnuFileSave"))->isEnabled());
    } else {
      ASSERT_EQ(Editors().size(), 1u);
      EXPECT_EQ(Editors().front()->widget()->windowTitle(), QStringLiteral("platetransfer.obs"));
      EXPECT_EQ(main->formList().Count(), 1);
    }
  }
}

TEST_F(ProgramWindows, ToolboxAndToolbarButtonsCarryTheirNames) {
  const frmToolBox *toolbox = main->ToolBox();
  ASSERT_TRUE(toolbox);
  int named = 0;
  for (const ToolboxButton &button : toolbox->Buttons()) {
    if (button.kind != ToolboxButton::Command)
      continue;
    const QToolButton *widget = toolbox->Button(button.key);
    ASSERT_TRUE(widget);
    EXPECT_FALSE(button.title.trimmed().isEmpty());
    EXPECT_EQ(widget->accessibleName(), button.title) << qPrintable(button.key);
    ++named;
  }
  EXPECT_GT(named, 10);
  const std::pair<const char *, const char *> toolbar[] = {{"_09", "New"}, {"_07", "Open"},    {"_23", "Save"},
                                                           {"_13", "Run"}, {"_19", "Options"}, {"_22", "Help"}};
  for (const auto &[key, word] : toolbar) {
    QAction *action = main->ToolbarButton(QLatin1String(key));
    ASSERT_TRUE(action);
    const QWidget *widget = main->tbrToolbar()->widgetForAction(action);
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->accessibleName(), action->toolTip().trimmed()) << key;
    EXPECT_TRUE(widget->accessibleName().contains(QLatin1String(word), Qt::CaseInsensitive))
        << key << ": " << qPrintable(widget->accessibleName());
  }
  EXPECT_FALSE(main->cboAddCommand()->accessibleName().isEmpty());
}

TEST_F(ProgramWindows, TheRecentDocumentsListNamesTheProgramThatRuns) {
  const QString sample = testsupport::CopyFixture(QStringLiteral("samples/platetransfer.obs"));
  main->OpenSequenceFile(sample);
  QDomDocument list;
  ASSERT_TRUE(list.setContent(
      testsupport::ReadFile(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/recently-used.xbel"))));
  const QDomNodeList applications = list.elementsByTagName(QStringLiteral("bookmark:application"));
  ASSERT_EQ(applications.size(), 1);
  const QString exec = applications.at(0).toElement().attribute(QStringLiteral("exec"));
  EXPECT_EQ(exec, QStringLiteral("'%1 %f'").arg(QCoreApplication::applicationFilePath()));
  EXPECT_TRUE(QFileInfo(QCoreApplication::applicationFilePath()).isExecutable());
}

// The help of a command page is found through the module its plug-in was
// loaded from; Main Sequence has no help context, so only the module finds
// its page.
TEST_F(ProgramWindows, ACommandPageKnowsTheModuleItsHelpIsFoundBy) {
  main->mnuFileNew_Click();
  EditorWindow *window = firstrun::ActiveEditor(*main);
  ASSERT_TRUE(window);
  frmSequenceEditor &editor = window->Editor();
  editor.ShowNode(kMain);
  EXPECT_EQ(editor.ShownHelpContextID(), 0);
  EXPECT_EQ(editor.ShownHelpModule(), QStringLiteral("OBMainSequence"));
  editor.ShowNode(kProcedures);
  EXPECT_EQ(editor.ShownHelpModule(), QStringLiteral("OBSubRoutineSection"));
}

} // namespace
