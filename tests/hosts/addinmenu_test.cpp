// Every add-in module the program builds, as a user meets it: listed in a
// configuration, offered by the Add-Ins menu of the real main window on the
// real driver, and opened there. Each window shows its whole page: the page
// has the room its layouts ask for and every button of the window lies in
// the document area or can be scrolled into it, at the main window's
// default size and at 1024 x 768.

#include "firstrun/firstrunhelpers.h"
#include "hosts/frmaddin.h"
#include "testsupport.h"
#include "walk/windowchecks.h"

#include <QCoreApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace {

// The add-in names the driver creates ("OBP" + name + ".Connect").
QStringList BuiltAddIns() {
  QStringList names;
  for (QString module : QString::fromLatin1(ORBELLE_ADDIN_MODULES).split(u',', Qt::SkipEmptyParts))
    names << module.remove(0, 3);
  return names;
}

QStringList ShippedConfigurations() {
  QStringList files;
  const QDir resources(QStringLiteral(ORBELLE_SOURCE_DIR "/resources"));
  for (const QString &name : resources.entryList({QStringLiteral("Pellion*.ini.new")}, QDir::Files, QDir::Name))
    files << resources.filePath(name);
  // The operator's configuration first.
  std::stable_sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
    return a.endsWith("/Pellion.ini.new") > b.endsWith("/Pellion.ini.new");
  });
  return files;
}

const QRegularExpression kAddInLine(QStringLiteral("^\\s*AddIn\\d+\\s*=\\s*(\\S+)\\s*$"),
                                    QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);

QStringList ListedAddIns(const QString &text) {
  QStringList names;
  for (auto it = kAddInLine.globalMatch(text); it.hasNext();)
    names << it.next().captured(1);
  return names;
}

// The configuration with its [Objects] AddIn<n> naming exactly `names`.
QString WithAddIns(QString text, const QStringList &names) {
  text.remove(QRegularExpression(QStringLiteral("^\\s*AddIn\\d+\\s*=.*\\r?\\n"),
                                 QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption));
  QString lines;
  for (int i = 0; i < names.size(); ++i)
    lines += QStringLiteral("AddIn%1=%2\r\n").arg(i + 1).arg(names[i]);
  const QRegularExpression objects(QStringLiteral("^\\[Objects\\]\\s*\\r?\\n"),
                                   QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
  const auto match = objects.match(text);
  if (!match.hasMatch())
    return text + QStringLiteral("\r\n[Objects]\r\n") + lines;
  return text.insert(match.capturedEnd(), lines);
}

struct Group {
  QString configuration; // the shipped file it starts from
  QStringList addIns;    // at most the ten the menu offers
};

// Each built add-in with a shipped configuration that lists it (the first
// one when none does), at most ten to a configuration.
std::vector<Group> Groups() {
  std::map<QString, QStringList> byFile;
  const QStringList files = ShippedConfigurations();
  for (const QString &addIn : BuiltAddIns()) {
    QString home = files.value(0);
    for (const QString &file : files)
      if (ListedAddIns(QString::fromLatin1(testsupport::ReadFile(file))).contains(addIn, Qt::CaseInsensitive)) {
        home = file;
        break;
      }
    byFile[home] << addIn;
  }
  std::vector<Group> groups;
  for (const auto &[file, names] : byFile)
    for (int i = 0; i < names.size(); i += 10)
      groups.push_back({file, names.mid(i, 10)});
  return groups;
}

void Flush() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(AddInsMenu, EveryBuiltAddInOpensWithItsWholePageInReach) {
  ASSERT_FALSE(BuiltAddIns().isEmpty());
  ASSERT_FALSE(ShippedConfigurations().isEmpty());
  int opened = 0;
  for (const Group &group : Groups()) {
    SCOPED_TRACE(qPrintable(QFileInfo(group.configuration).fileName() + ": " + group.addIns.join(u' ')));
    ASSERT_TRUE(firstrun::PrepareWithNoInstrument());
    QFile::remove(testsupport::DataDir() + QStringLiteral("/Pellion.ini"));
    testsupport::WriteFile(
        testsupport::DataDir() + QStringLiteral("/Pellion.new"),
        WithAddIns(QString::fromLatin1(testsupport::ReadFile(group.configuration)), group.addIns).toLatin1());

    std::unique_ptr<Application> app = firstrun::StartProgram({});
    frmMain &main = app->Main();
    QMdiArea &area = *main.mdiArea();
    const QSize defaultSize = main.size();
    for (int n = 1; n <= group.addIns.size(); ++n) {
      QAction *entry = main.Menu(QStringLiteral("mnuAddInOption_%1").arg(n));
      ASSERT_TRUE(entry && entry->isVisible()) << "no menu entry for " << qPrintable(group.addIns[n - 1]);
      for (const QSize size : {defaultSize, QSize(1024, 768)}) {
        SCOPED_TRACE(qPrintable(QStringLiteral("%1 at %2x%3").arg(entry->text()).arg(size.width()).arg(size.height())));
        main.resize(size);
        Flush();
        entry->trigger();
        Flush();
        QMdiSubWindow *sub = area.activeSubWindow();
        ASSERT_TRUE(sub);
        QPointer<FrmAddIn> window = qobject_cast<FrmAddIn *>(sub->widget());
        ASSERT_TRUE(window) << "the add-in did not open";
        // The title is the entry's caption without its access key.
        EXPECT_EQ(window->windowTitle(), QString(entry->text()).remove(QLatin1Char('&')));
        QWidget *page = window->EmbeddedFrame();
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(page->size(), window->picFrame()->size());
        EXPECT_EQ(windowchecks::Squeezed(*page).toStdString(), "");
        const QStringList findings = windowchecks::UnreachableButtons(*window, area);
        EXPECT_TRUE(findings.isEmpty()) << qPrintable(findings.join(u'\n'));
        if (window->picButtons()->isVisible())
          EXPECT_EQ(windowchecks::Unreachable(window->cmdButton(0), area).toStdString(), "");
        sub->close();
        Flush();
        EXPECT_FALSE(window) << "the add-in window did not close";
        delete window.data();
      }
      ++opened;
    }
    firstrun::CloseProgram(app);
    Flush();
  }
  EXPECT_EQ(opened, BuiltAddIns().size());
}

} // namespace
