#include "accessiblesweep.h"
#include "inihelper.h"
#include "scripteddialogs.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace msgbox;

TEST(ScriptedDialogs, AnswersWithTheDefaultButtonUnlessScripted) {
  auto &d = testsupport::Dialogs();
  EXPECT_EQ(MsgBox("plain"), OK);
  EXPECT_EQ(MsgBox("q", YesNo + Question, "T"), Yes);
  EXPECT_EQ(MsgBox("q", YesNo + DefaultButton2), No);
  EXPECT_EQ(MsgBox("q", AbortRetryIgnore + DefaultButton3), Ignore);
  d.QueueMsgBoxResult(Cancel);
  EXPECT_EQ(MsgBox("scripted", OKCancel, "Title"), Cancel);

  ASSERT_EQ(d.Questions().size(), 5);
  EXPECT_EQ(d.Questions()[1].title, "T");
  EXPECT_EQ(d.Questions()[1].style, YesNo + Question);
  EXPECT_EQ(d.Questions()[4].prompt, "scripted");
  EXPECT_EQ(d.Questions()[4].result, Cancel);
}

TEST(ScriptedDialogs, InputAndFileQuestions) {
  auto &d = testsupport::Dialogs();
  EXPECT_EQ(Dialogs::Instance().InputBox("p", "t", "def"), QString("def"));
  d.QueueInput(std::nullopt);
  EXPECT_EQ(Dialogs::Instance().InputBox("p", "t", "def"), std::nullopt);
  FileDialogRequest r;
  r.title = "Open";
  EXPECT_EQ(Dialogs::Instance().FileDialog(r), "");
  d.QueueFileName("/x/y.obs");
  EXPECT_EQ(Dialogs::Instance().FileDialog(r), "/x/y.obs");
  EXPECT_EQ(d.Questions().back().request.title, "Open");
}

// A question box of the program's own dialogs, as a user meets it: named by
// its title, with the keyboard on its default button, and nothing but that
// button told to a screen reader as focused (not the row that holds it).
TEST(QuestionBox, IsNamedOpensOnItsDefaultButtonAndTellsOnlyThatButtonAsFocused) {
  const struct {
    int style;
    const char *button; // the default, which has the keyboard
    int answer;         // Enter there
  } cases[] = {
      {YesNoCancel + Exclamation, "Yes", Yes},
      {YesNoCancel + Exclamation + DefaultButton3, "Cancel", Cancel},
      {OKCancel + Question + DefaultButton2, "Cancel", Cancel},
      {OKOnly, "OK", OK},
  };
  QtDialogs dialogs;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.button);
    QString focused;
    QStringList wrong;
    QTimer::singleShot(0, [&] {
      QWidget *box = nullptr;
      const bool asked = QTest::qWaitFor([&box] {
        box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        return box && QApplication::focusWidget() && box->isAncestorOf(QApplication::focusWidget());
      });
      if (!asked) {
        focused = QStringLiteral("no question box with the keyboard");
        if (box)
          box->close();
        return;
      }
      const auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
      focused = button ? button->text().remove(u'&') : QStringLiteral("no button");
      testsupport::AccessibleSweep sweep;
      sweep.Window(QStringLiteral("question"), box);
      wrong = sweep.wrong;
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.MsgBox(QStringLiteral("Save changes ?"), c.style, QStringLiteral("Sequence")), c.answer);
    EXPECT_EQ(focused, c.button);
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.join(u'\n'));
  }
}

// The reader sweep of a window finds what a screen reader would be told is
// focused and is no control a user can see and name: each fault here is one
// the program once had (a box without a name, a page's filler, a hidden
// holder that passes the keyboard on to the button inside it).
TEST(AccessibleSweep, FindsEveryFocusedObjectThatIsUnnamedHiddenOrAHolder) {
  const struct {
    const char *what;
    const char *fault; // in what the sweep finds wrong; nullptr: nothing
    // Adds its controls to `window` and gives one the keyboard.
    std::function<void(QWidget &window, QPushButton &start)> build;
  } cases[] = {
      {"a named button with the keyboard", nullptr, [](QWidget &, QPushButton &start) { start.setFocus(); }},
      {"a box without a name", "has no name",
       [](QWidget &window, QPushButton &) {
         auto *box = new QLineEdit(&window);
         window.layout()->addWidget(box);
         box->show();
         box->setFocus();
       }},
      {"a named filler that takes the keyboard", "only holds or fills",
       [](QWidget &window, QPushButton &) {
         auto *filler = new QWidget(&window);
         filler->setAccessibleName(QStringLiteral("Options pages"));
         filler->setFocusPolicy(Qt::StrongFocus);
         filler->setMinimumSize(40, 40);
         window.layout()->addWidget(filler);
         filler->show();
         filler->setFocus();
       }},
      {"an unnamed scroll area with the keyboard", "only holds or fills",
       [](QWidget &window, QPushButton &) {
         auto *area = new QScrollArea(&window);
         area->setFocusPolicy(Qt::StrongFocus);
         window.layout()->addWidget(area);
         area->show();
         area->setFocus();
       }},
      {"a hidden holder passing the keyboard on to the button inside it", "is hidden",
       [](QWidget &window, QPushButton &start) {
         auto *holder = new QWidget(&window);
         holder->setAccessibleName(QStringLiteral("Buttons"));
         holder->setFocusProxy(&start);
         holder->hide();
         start.setFocus();
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Sweep"));
    auto *layout = new QVBoxLayout(&window);
    auto *start = new QPushButton(QStringLiteral("Start"), &window);
    layout->addWidget(start);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    c.build(window, *start);
    QCoreApplication::processEvents();
    testsupport::AccessibleSweep sweep;
    sweep.Window(QStringLiteral("sweep"), &window);
    const QString told = sweep.wrong.join(u'\n');
    if (!c.fault)
      EXPECT_TRUE(sweep.wrong.isEmpty()) << qPrintable(told);
    else
      EXPECT_TRUE(told.contains(QLatin1String("told as focused")) && told.contains(QLatin1String(c.fault)))
          << qPrintable(told);
  }
}

// What a screen reader is told is focused, window by window: one object at
// most, the one the keys go to. The current command of a tree, the current
// page tab and the current entry of a list are told as focused only while
// their tree, tab bar or list has the keyboard.
TEST(AccessibleSweep, EachWindowTellsOneObjectAsFocusedAtMost) {
  struct Windows {
    QWidget front;
    QWidget back;
    QTreeWidget *tree = nullptr;
    QLineEdit *field = nullptr;
    QTabWidget *tabs = nullptr;
    QLineEdit *tabField = nullptr;
    QComboBox *list = nullptr;
    QLineEdit *backField = nullptr;
  };
  const struct {
    const char *when;
    // Gives a control the keyboard; returns the window to sweep.
    std::function<QWidget *(Windows &)> walk;
    QStringList told; // the beginning of each object told as focused
  } cases[] = {
      {"the tree has the keyboard, its current command reads with it",
       [](Windows &w) {
         w.tree->setFocus();
         return &w.front;
       },
       {"QTreeWidget \"Commands\""}},
      {"a field beside the tree has it",
       [](Windows &w) {
         w.field->setFocus();
         return &w.front;
       },
       {"QLineEdit \"Seconds\""}},
      {"a field of a tab page has it, the page tab not",
       [](Windows &w) {
         w.tabField->setFocus();
         return &w.front;
       },
       {"QLineEdit \"Port\""}},
      {"the page tabs have it",
       [](Windows &w) {
         w.tabs->tabBar()->setFocus(Qt::TabFocusReason);
         return &w.front;
       },
       {"QTabBar"}},
      {"a window in front has it: nothing of the one behind",
       [](Windows &w) {
         w.tree->setFocus();
         w.back.show();
         w.back.activateWindow();
         EXPECT_TRUE(QTest::qWaitForWindowActive(&w.back));
         w.backField->setFocus();
         return &w.front;
       },
       {}},
      {"a menu is open over the tree: nothing of the tree's window",
       [](Windows &w) {
         w.tree->setFocus();
         auto *menu = new QMenu(&w.front);
         menu->setAttribute(Qt::WA_DeleteOnClose);
         menu->addAction(QStringLiteral("Copy"));
         menu->popup(w.tree->mapToGlobal(QPoint(10, 10)));
         EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
         return &w.front;
       },
       {}},
      {"the window closed with the tree current",
       [](Windows &w) {
         w.tree->setFocus();
         w.front.hide();
         return &w.front;
       },
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.when);
    Windows w;
    w.front.setWindowTitle(QStringLiteral("Editor"));
    auto *layout = new QVBoxLayout(&w.front);
    w.tree = new QTreeWidget(&w.front);
    w.tree->setAccessibleName(QStringLiteral("Commands"));
    w.tree->setHeaderHidden(true);
    auto *first = new QTreeWidgetItem(w.tree, {QStringLiteral("Main Sequence")});
    new QTreeWidgetItem(first, {QStringLiteral("Delay")});
    w.tree->setCurrentItem(first);
    w.field = new QLineEdit(&w.front);
    w.field->setAccessibleName(QStringLiteral("Seconds"));
    w.list = new QComboBox(&w.front);
    w.list->setAccessibleName(QStringLiteral("Liquid"));
    w.list->addItems({QStringLiteral("Water"), QStringLiteral("Buffer")});
    w.tabs = new QTabWidget(&w.front);
    auto *page = new QWidget;
    w.tabField = new QLineEdit(page);
    w.tabField->setAccessibleName(QStringLiteral("Port"));
    new QVBoxLayout(page);
    page->layout()->addWidget(w.tabField);
    w.tabs->addTab(page, QStringLiteral("Connection"));
    w.tabs->addTab(new QWidget, QStringLiteral("Display"));
    for (QWidget *control : {static_cast<QWidget *>(w.tree), static_cast<QWidget *>(w.field),
                             static_cast<QWidget *>(w.list), static_cast<QWidget *>(w.tabs)})
      layout->addWidget(control);
    w.back.setWindowTitle(QStringLiteral("Options"));
    w.backField = new QLineEdit(&w.back);
    w.backField->setAccessibleName(QStringLiteral("Name"));
    new QVBoxLayout(&w.back);
    w.back.layout()->addWidget(w.backField);
    w.front.show();
    w.front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.front));
    QWidget *swept = c.walk(w);
    QCoreApplication::processEvents();
    const QStringList reads = testsupport::FocusedReads(swept);
    EXPECT_EQ(reads.size(), c.told.size()) << qPrintable(reads.join(u'\n'));
    for (qsizetype i = 0; i < std::min(reads.size(), c.told.size()); ++i)
      EXPECT_TRUE(reads[i].startsWith(c.told[i])) << qPrintable(reads[i]);
    if (w.back.isVisible())
      EXPECT_EQ(testsupport::FocusedReads(&w.back), QStringList{"QLineEdit \"Name\""});
    if (QWidget *popup = QApplication::activePopupWidget())
      popup->close();
  }
}

// The file dialog's folder and file-type lists are named by their captions,
// not by the entry each shows.
TEST(FileDialog, TheFolderAndFileTypeListsAreNamedByTheirCaptions) {
  QtDialogs dialogs;
  QStringList names;
  QStringList told;
  QTimer::singleShot(0, [&] {
    QWidget *dialog = nullptr;
    const bool shown = QTest::qWaitFor([&dialog] {
      dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
      return dialog && QApplication::focusWidget();
    });
    if (!shown) {
      ADD_FAILURE() << "no file dialog with the keyboard";
      if (dialog)
        static_cast<QDialog *>(dialog)->reject();
      return;
    }
    for (const char *list : {"lookInCombo", "fileTypeCombo"}) {
      auto *box = dialog->findChild<QComboBox *>(QLatin1String(list));
      names << (box ? testsupport::AccessibleNameOf(box) : QStringLiteral("no %1").arg(QLatin1String(list)));
    }
    told = testsupport::FocusedReads(dialog);
    static_cast<QDialog *>(dialog)->reject();
  });
  FileDialogRequest request;
  request.title = QStringLiteral("Open");
  request.folder = testsupport::DataDir();
  request.filters = QStringList{QStringLiteral("Sequence files (*.obs)")};
  EXPECT_EQ(dialogs.FileDialog(request), QString());
  EXPECT_EQ(names, (QStringList{"Look in", "Files of type"}));
  EXPECT_EQ(told.size(), 1) << qPrintable(told.join(u'\n'));
}

TEST(MsgBoxStyle, StyleValuesSplitIntoTheirParts) {
  const int style = YesNoCancel + Exclamation + DefaultButton3;
  EXPECT_EQ(Buttons(style), YesNoCancel);
  EXPECT_EQ(Icon(style), Exclamation);
  EXPECT_EQ(DefaultButton(style), 2);
  EXPECT_EQ(CloseResult(YesNo), No);
  EXPECT_EQ(CloseResult(OKCancel), Cancel);
  EXPECT_EQ(CloseResult(OKOnly), OK);
}

// The home and documents folders of a test user inside the test's folder.
class TestHome {
public:
  TestHome() : home_(qgetenv("HOME")), config_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("HOME", Home().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (Home() + "/.config").toLocal8Bit());
    QDir().mkpath(Home());
  }
  ~TestHome() {
    qputenv("HOME", home_);
    config_.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config_);
  }
  static QString Home() { return testsupport::DataDir() + "/home"; }

private:
  QByteArray home_;
  QByteArray config_;
};

// Each file dialog starts in a folder the user knows, never the working
// folder: the caller's folder when it exists, else the one last used for
// that kind of file, else the documents folder (the home folder without one).
TEST(ChooseFile, StartsInTheCallersTheLastUsedOrTheDocumentsFolder) {
  const TestHome home;
  auto &d = testsupport::Dialogs();
  const QString documents = TestHome::Home() + "/Documents";
  const QString plates = testsupport::DataDir() + "/plates";
  const QString backups = testsupport::DataDir() + "/backups";
  for (const QString &folder : {plates, backups})
    QDir().mkpath(folder);
  const auto startsIn = [&](const QString &kind, const QString &folder, const QString &answer = QString()) {
    FileDialogRequest request;
    request.kind = kind;
    request.folder = folder;
    if (!answer.isEmpty())
      d.QueueFileName(answer);
    EXPECT_EQ(ChooseFile(request), answer);
    return d.Questions().back().request.folder;
  };
  // Nothing used yet: the home folder while there is no documents folder,
  // then the documents folder.
  EXPECT_EQ(startsIn("Sequence", QString()), TestHome::Home());
  QDir().mkpath(documents);
  struct Case {
    const char *name;
    QString kind;
    QString folder;   // the caller's
    QString answer;   // the file chosen ("" cancels)
    QString expected; // where the dialog starts
  };
  const Case cases[] = {
      {"NothingUsed", "Sequence", "", "", documents},
      {"RelativeFolderIsNotTheWorkingFolder", "Sequence", "data", "", documents},
      {"MissingFolder", "Sequence", testsupport::DataDir() + "/gone", "", documents},
      {"CallersFolder", "Sequence", plates, plates + "/a.obs", plates},
      {"LastUsedForTheKind", "Sequence", "", "", plates},
      {"OtherKindsKeepTheirOwn", "CalibrationBackup", "", backups + "/x.bak", documents},
      {"ImportStartsWhereExportSaved", "CalibrationBackup", "", "", backups},
      {"SequencesStillTheirs", "Sequence", "", "", plates},
      {"NoKindRemembersNothing", "", "", plates + "/b.obs", documents},
      {"ChosenNameInAMissingFolderIsNotRemembered", "Sequence", "", testsupport::DataDir() + "/gone/c.obs", plates},
      {"StillThePlates", "Sequence", "", "", plates},
  };
  for (const Case &c : cases)
    EXPECT_EQ(startsIn(c.kind, c.folder, c.answer), c.expected) << c.name;
  EXPECT_EQ(IniHelper().ReadValue("RecentFolders", "CalibrationBackup", testsupport::DataDir() + "/Orbelle.ini", ""),
            backups);
  // A remembered folder that is gone: the documents folder again.
  QDir(plates).removeRecursively();
  EXPECT_EQ(startsIn("Sequence", QString()), documents);
}

} // namespace
