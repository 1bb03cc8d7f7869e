// Nothing in the program lets window events through except the waiting
// module's yields and the modal dialogs it counts: the close guard relies on
// it, since a close that arrives while waiting counts no work is carried
// out under the work. The whole program's sources are read for the calls
// that would do so, and the forms the reading allows are shown to be the
// ones waiting counts.

#include "yieldscan.h"

#include "waiting.h"

#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using yieldscan::Finding;
using yieldscan::SourceFile;

const QString kRoot = QStringLiteral(ORBELLE_SOURCE_DIR);

// The folders the program is built from, and the one file allowed to yield.
const QStringList kProgramFolders = {
    QStringLiteral("app"),    QStringLiteral("plugins"),    QStringLiteral("support"), QStringLiteral("framework"),
    QStringLiteral("driver"), QStringLiteral("components"), QStringLiteral("platform")};
const QStringList kYieldModule = {QStringLiteral("platform/waiting.h"), QStringLiteral("platform/waiting.cpp")};

SourceFile Read(const QString &relative) {
  QFile file(kRoot + u'/' + relative);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(relative);
  return {relative, QString::fromUtf8(file.readAll())};
}

QList<SourceFile> ProgramSources() {
  QList<SourceFile> files;
  const QStringList suffixes = {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.hpp"),
                                QStringLiteral("*.cc"), QStringLiteral("*.cxx")};
  for (const QString &folder : kProgramFolders) {
    EXPECT_TRUE(QFileInfo(kRoot + u'/' + folder).isDir()) << qPrintable(folder);
    QDirIterator it(kRoot + u'/' + folder, suffixes, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString relative = it.next().mid(kRoot.size() + 1);
      if (!kYieldModule.contains(relative))
        files.append(Read(relative));
    }
  }
  return files;
}

std::string Listed(const QList<Finding> &findings) {
  std::string text;
  for (const Finding &f : findings)
    text += QStringLiteral("%1:%2: %3\n").arg(f.file).arg(f.line).arg(f.what).toStdString();
  return text;
}

TEST(YieldScan, TheProgramLetsWindowEventsThroughOnlyByWaiting) {
  const QList<SourceFile> files = ProgramSources();
  // The folders were found and read, not an empty tree passed over.
  ASSERT_GT(files.size(), 300);
  const QList<Finding> findings = yieldscan::Scan(files);
  EXPECT_TRUE(findings.isEmpty()) << "Window events let through outside waiting (yield through waiting, or show a "
                                     "modal dialog):\n"
                                  << Listed(findings);
}

// The reading sees the real thing: the yield module itself is found out.
TEST(YieldScan, TheYieldModuleItselfWouldBeFound) {
  const QList<Finding> findings = yieldscan::Scan({Read(QStringLiteral("platform/waiting.cpp"))});
  EXPECT_GE(std::count_if(findings.cbegin(), findings.cend(),
                          [](const Finding &f) { return f.what.startsWith(QStringLiteral("processEvents")); }),
            3)
      << Listed(findings);
}

TEST(YieldScan, FindsEveryFormWaitingDoesNotCountAndNothingElse) {
  const QString dialogs = QStringLiteral("class frmLock : public QDialog {};\n"
                                         "class EXPORT_IT frmStrict final : public QObject, protected frmLock {};\n"
                                         "std::unique_ptr<QPrintDialog> MakeSetup(QPrinter &p);\n");
  struct Case {
    const char *name;
    const char *path;
    QString code;
    int found;        // findings expected
    const char *what; // the first one's text begins so
  } cases[] = {
      {"a bare yield", "a.cpp", "void f() { QCoreApplication::processEvents(); }", 1, "processEvents"},
      {"a yield spread over lines", "a.cpp", "void f() {\n  qApp->processEvents(\n      QEventLoop::AllEvents);\n}", 2,
       "processEvents"},
      {"posted events sent by hand", "a.cpp", "void f() { QCoreApplication::sendPostedEvents(); }", 1,
       "sendPostedEvents"},
      {"a loop of its own", "a.cpp", "#include <QEventLoop>\nvoid f() { QEventLoop loop; loop.exec(); }", 3,
       "QEventLoop"},
      {"a context menu's loop", "a.cpp", "void f(QMenu &menu) { menu.exec(QCursor::pos()); }", 1, "exec() of a QMenu"},
      {"a drag's loop", "a.cpp", "void f() { auto *drag = new QDrag(this); drag->exec(); }", 1, "exec() of a QDrag"},
      {"a thread's loop", "a.cpp", "int Worker::run() { return QThread::exec(); }", 1, "exec() of a QThread"},
      {"an exec nobody can place", "a.cpp", "void f() { thing.exec(); }", 1, "exec() of something"},
      {"a bare exec", "a.cpp", "void f() { exec(); }", 1, "exec() of something"},
      {"a main loop outside main.cpp", "app/other.cpp", "int f(QApplication &app) { return app.exec(); }", 1,
       "exec() of the application"},
      {"the main loop", "app/main.cpp", "int main() { QApplication app(argc, argv); return app.exec(); }", 0, ""},
      {"a message box", "a.cpp", "void f() { QMessageBox box; box.exec(); }", 0, ""},
      {"a file dialog made with new", "a.cpp", "void f() { auto *dlg = new QFileDialog(this); dlg->exec(); }", 0, ""},
      {"a dialog of the program", "a.cpp", dialogs + "void f() { frmLock dialog(parent); dialog.exec(); }", 0, ""},
      {"a dialog two derivations down", "a.cpp", dialogs + "void f() { frmStrict d{parent}; if (d.exec()) {} }", 0, ""},
      {"a dialog a function made", "a.cpp", dialogs + "bool f(QPrinter &p) { return MakeSetup(p)->exec() == 1; }", 0,
       ""},
      {"a dialog's own exec", "a.cpp", dialogs + "int frmLock::Run() { return QDialog::exec(); }", 0, ""},
      {"words in comments and texts", "a.cpp",
       "// processEvents here would be wrong\n/* QEventLoop */ auto t = QStringLiteral(\"exec( processEvents\");\n"
       "auto r = R\"x(QEventLoop \"quoted\" menu.exec())x\"; char c = '\\''; int n = 1'000'000; // exec(",
       0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QList<Finding> findings = yieldscan::Scan({{QString::fromLatin1(c.path), c.code}});
    EXPECT_EQ(findings.size(), c.found) << Listed(findings);
    if (c.found > 0 && !findings.isEmpty())
      EXPECT_TRUE(findings.first().what.startsWith(QString::fromLatin1(c.what))) << Listed(findings);
  }
  // The line of a finding is where the call is, counted past blanked
  // comments and literals.
  const QList<Finding> placed =
      yieldscan::Scan({{QStringLiteral("b.cpp"),
                        QStringLiteral("/* one\ntwo */\nauto s = \"x\";\n\n  QCoreApplication::processEvents();")}});
  ASSERT_EQ(placed.size(), 1);
  EXPECT_EQ(placed.first().file, QStringLiteral("b.cpp"));
  EXPECT_EQ(placed.first().line, 5);
}

// Every dialog's exec the scan lets pass runs as a modal window, which
// waiting counts as work: a close arriving from inside it waits.
TEST(YieldScan, TheDialogsItAllowsAreCountedAsWork) {
  struct Case {
    const char *name;
    std::function<QDialog *()> make;
  } cases[] = {
      {"QDialog", [] { return new QDialog; }},
      {"QMessageBox", [] { return new QMessageBox; }},
      {"QInputDialog", [] { return new QInputDialog; }},
      {"QFileDialog", [] { return new QFileDialog; }},
      {"QProgressDialog", [] { return new QProgressDialog; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(yieldscan::QtDialogClasses().contains(QString::fromLatin1(c.name)));
    const std::unique_ptr<QDialog> dialog(c.make());
    bool counted = false;
    bool ran = false;
    QTimer::singleShot(0, dialog.get(), [&] {
      ran = true;
      counted = waiting::WorkUnderWay();
      dialog->done(0);
    });
    EXPECT_FALSE(waiting::WorkUnderWay());
    dialog->exec();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(counted);
  }
}

} // namespace
