// The print preview window: pages, navigation, the page count panel,
// printing to a PDF file, the printer set-up and the layout arithmetic.

#include "../hosts/hostdoubles.h"
#include "pageimage.h"
#include "pagepicture.h"
#include "printout/frmprint.h"
#include "printout/previewlayout.h"
#include "printoutfixture.h"
#include "testsupport.h"

#include "accessiblesweep.h"
#include "keyboardreach.h"

#include "zkprint.h"
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace printouttest;

namespace {

// A sequence of `count` aspirate steps under the main sequence.
std::shared_ptr<CmdFields> LongDocument(int count, const QString &name = "long.obs") {
  // Step numbers start at 2 because the main sequence has taken 1: a count of 120 gives ASPIRATE.2
  // to ASPIRATE.121. Each step prints five lines (title, underline, Selected, Volume and Well), so
  // 120 steps make 600 lines of listing.
  auto document = std::make_shared<CmdFields>();
  document->FileInfo().Filename = name;
  AddCommand(*document, "", "MAINSEQUENCE.1", true, {});
  for (int i = 2; i <= count + 1; ++i)
    AddCommand(*document, "MAINSEQUENCE.1", QString("ASPIRATE.%1").arg(i), true,
               {{"txtVolume", "Volume", float(i)}, {"txtWell", "Well", QString("A%1").arg(i)}});
  // The number 999 lies well above those of the steps, so the key cannot clash with one of them at
  // the counts used here.
  AddCommand(*document, "", "PROCEDURES.999", false, {});
  return document;
}

// Opens a preview on a shell double that records the calls made to it. The window is held by a
// QPointer because closing it can delete it, after which the pointer reads null. The destructor
// deletes the window in its body, before the members go, so the shell outlives it.
struct PreviewFixture {
  hosttest::Shell shell;
  QPointer<FrmPrint> window;
  explicit PreviewFixture(std::shared_ptr<CmdFields> document) {
    window = new FrmPrint(&shell, std::move(document), Templates());
    // A5 holds fewer lines than A4, which spreads the long documents over several pages. The size
    // is set before a test calls DoPreview, since the layout depends on it.
    window->Printer()->setPageSize(QPageSize(QPageSize::A5));
    window->Engine()->SetShowStatus(false);
    // The tag comes back in the RemoveLoadedForm(4) call that the closing test expects.
    window->setTag(4);
    window->show();
  }
  // When the window has already deleted itself the pointer is null, and deleting null does
  // nothing.
  ~PreviewFixture() { delete window.data(); }
  QString pagePanel() const { return window->sbrStatusBar()->findChild<QLabel *>("PageCount")->text(); }
  // Pages are numbered from 1. The texts come in the order they were drawn, so the first is the
  // top header line and the last is the page number in the footer; several tests rely on that.
  std::vector<QString> pageTexts(int page) const {
    std::vector<QString> out;
    for (const auto &item : window->PagePicture(page)->Destination()->Items())
      if (item.kind == zkprint::DrawnItem::Kind::Text)
        out.push_back(item.text);
    return out;
  }
  static bool Has(const std::vector<QString> &texts, const QString &text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // Gives the number of the one page shown, 0 when none is shown and -1 when several are: with
  // pages 2 and 5 visible, shown goes from 2 to -1 and stays there. A page counts as visible only
  // while the window itself is, which is why the constructor shows it.
  int visiblePage() const {
    int shown = 0;
    for (int i = 1; i <= window->PagePictureCount(); ++i)
      if (window->PagePicture(i)->isVisible())
        shown = shown ? -1 : i;
    return shown;
  }
};

TEST(PrintPreview, PagesOfALongSequenceWithHeadersAndPageFooters) {
  PreviewFixture f(LongDocument(120));
  FrmPrint &w = *f.window;
  EXPECT_EQ(w.windowTitle(), "Preview Sequence File");
  EXPECT_EQ(w.sbrStatusBar()->findChild<QLabel *>("Filename")->text(), "Sequence file 'long.obs' ");
  // The constructor has already announced the preview to the shell; DoPreview has not run yet.
  EXPECT_TRUE(f.shell.calls.list.contains("PrintSetup(1)"));
  w.DoPreview();
  const int pages = w.PageCount();
  // At least three pages are asked for, so that the checks cover a page between the first and the
  // last.
  ASSERT_GE(pages, 3);
  EXPECT_EQ(w.PagePictureCount(), pages);
  EXPECT_EQ(w.CurrentPage(), 1);
  // After the first drawing there is no blank behind the slash. Navigating, refreshing and
  // printing write the panel as "Page 1/ 3 ", with one.
  EXPECT_EQ(f.pagePanel(), QString("Page 1/%1 ").arg(pages));
  EXPECT_EQ(f.visiblePage(), 1);
  // Only the title line of each step is gathered, so a step lost or repeated at a page break shows
  // up as a wrong count or a wrong order.
  QStringList body;
  for (int p = 1; p <= pages; ++p) {
    const auto texts = f.pageTexts(p);
    EXPECT_EQ(texts.front(), "Sequence File Contents") << p;
    EXPECT_TRUE(f.Has(texts, "Orbelle")) << p;
    EXPECT_EQ(texts.back(), QString("Page %1").arg(p));
    for (const QString &t : texts)
      if (t.startsWith("\tAspirate ("))
        body << t;
  }
  // Every command once, in order, across the pages.
  ASSERT_EQ(body.size(), 120);
  // Entry 0 is ASPIRATE.2 and entry 119 is ASPIRATE.121.
  for (int i = 0; i < 120; ++i)
    EXPECT_EQ(body[i], QString("\tAspirate (ASPIRATE.%1)").arg(i + 2));
}

TEST(PrintPreview, NavigationStaysInRangeAndWritesThePanel) {
  PreviewFixture f(LongDocument(120));
  FrmPrint &w = *f.window;
  w.DoPreview();
  const int n = w.PageCount();
  // The steps build on one another, each starting on the page the one before left. "_17" on the
  // first page and "_18" on the last must stay where they are; "_16" and "_15" jump to the two
  // ends.
  const struct {
    const char *key;
    int page;
  } steps[] = {{"_17", 1}, {"_18", 2}, {"_16", n}, {"_18", n}, {"_17", n - 1}, {"_15", 1}};
  for (const auto &step : steps) {
    w.tbrToolbar()->findChild<QAction *>(step.key)->trigger();
    EXPECT_EQ(w.CurrentPage(), step.page) << step.key;
    EXPECT_EQ(f.visiblePage(), step.page) << step.key;
    EXPECT_EQ(f.pagePanel(), QString("Page %1/ %2 ").arg(step.page).arg(n)) << step.key;
  }
  // Twelve places on the bar: four separators and eight buttons.
  EXPECT_EQ(w.tbrToolbar()->actions().size(), 12);
  EXPECT_EQ(w.tbrToolbar()->findChild<QAction *>("_25")->toolTip(), "Refresh");
  // Help is requested from the shell by topic number, and the double only records the request.
  w.ButtonClick("_22");
  EXPECT_TRUE(f.shell.calls.list.contains("Help(1005)"));
}

// Keys only: Tab goes along the tool bar's buttons, each named after what
// it does, and to the page, which reads as its number and its text; Escape
// closes the preview wherever the keyboard is in it.
TEST(PrintPreview, ButtonsAndThePageAreNamedAndReachedByTabAndEscapeClosesFromAnywhere) {
  const QStringList names{"First page", "Previous page", "Next page", "Last page",
                          "Print",      "Printer setup", "Refresh",   "Help"};
  // Every round opens a new preview, since Escape closes the one before. Round 0 presses Escape on
  // the page itself, and the eight others after one to eight presses of Tab.
  for (int stop = 0; stop <= names.size(); ++stop) {
    SCOPED_TRACE(stop);
    PreviewFixture f(LongDocument(60));
    FrmPrint &w = *f.window;
    w.DoPreview();
    w.activateWindow();
    // Focus is given only in an active window, so without this wait the focus widget asked for
    // below could be null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    zkprint::PagePicture *page = w.PagePicture(1);
    ASSERT_EQ(QApplication::focusWidget(), page) << "the preview opens on its page";
    const QList<QWidget *> round = testsupport::TabRound();
    QStringList reached;
    // The round holds other widgets too, the page among them, so the tool buttons are picked out
    // by type and then compared in tab order.
    for (QWidget *control : round)
      if (qobject_cast<QToolButton *>(control))
        reached << testsupport::AccessibleNameOf(control);
    EXPECT_EQ(reached, names);
    EXPECT_TRUE(round.contains(page));
    EXPECT_EQ(testsupport::AccessibleNameOf(page), QString("Page 1/%1").arg(w.PageCount()));
    const QString described = QAccessible::queryAccessibleInterface(page)->text(QAccessible::Description);
    // Drawn lines carry leading tabs, so each is trimmed before it is looked for in the
    // description.
    for (const QString &text : f.pageTexts(1))
      EXPECT_TRUE(described.contains(text.trimmed())) << text.toStdString() << " is not read";
    // The window is built the same way in every round, so one sweep is enough.
    if (stop == 0) {
      testsupport::AccessibleSweep sweep;
      sweep.Window(QStringLiteral("print preview"), &w);
      EXPECT_TRUE(sweep.wrong.isEmpty()) << qPrintable(sweep.wrong.join(u'\n'));
    }
    // Escape after `stop` presses of Tab.
    for (int i = 0; i < stop; ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Closing may delete the window at once or leave it hidden until its deferred deletion; both
    // count as closed.
    EXPECT_TRUE(f.window.isNull() || !f.window->isVisible()) << "Escape did not close the preview";
    // Deferred deletions are carried out here by hand, as the test does not return to an event
    // loop between rounds.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(PrintPreview, RefreshRedrawsOnBlankPagesAndDropsPagesNoLongerNeeded) {
  auto document = LongDocument(120);
  // The fixture shares the document with the test, so records removed further down are gone from
  // the preview's document as well.
  PreviewFixture f(document);
  FrmPrint &w = *f.window;
  w.DoPreview();
  const int pages = w.PageCount();
  const auto secondPage = f.pageTexts(2);
  // Leaving page 1 first lets the test see that the refresh goes back to it.
  w.ButtonClick("_18");
  w.ButtonClick("_25");
  EXPECT_EQ(w.PageCount(), pages);
  EXPECT_EQ(f.pageTexts(2), secondPage); // drawn once, not over the earlier drawing
  EXPECT_EQ(w.CurrentPage(), 1);
  EXPECT_EQ(f.visiblePage(), 1);

  // The same document, now shorter: the surplus pages go.
  while (document->Count() > 4)
    document->Remove(document->Count() - 1);
  // Four of the 122 records are left, which fit on one page. The page pictures must shrink with
  // the page count, or old pages would remain behind the new one.
  w.ButtonClick("_25");
  EXPECT_EQ(w.PageCount(), 1);
  EXPECT_EQ(w.PagePictureCount(), 1);
  EXPECT_EQ(f.pagePanel(), "Page 1/ 1 ");
}

// Three outcomes are kept apart: no value when the tool is not installed, which lets the caller
// skip; an empty string when it does not finish within 30 seconds, which makes the caller's search
// fail; otherwise the text of the file.
std::optional<QString> PdfText(const QString &file) {
  const QString tool = QStandardPaths::findExecutable("pdftotext");
  if (tool.isEmpty())
    return std::nullopt;
  QProcess process;
  // The dash as output name makes pdftotext write to standard output, where the text is read from.
  process.start(tool, {file, "-"});
  if (!process.waitForFinished(30000))
    return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(PrintPreview, PrintingWritesThePdfAndLeavesThePreviewAsItWas) {
  PreviewFixture f(LongDocument(120));
  FrmPrint &w = *f.window;
  w.DoPreview();
  // Printing starts from page 2, so a jump back to page 1 or a change of the visible page would be
  // noticed.
  w.ButtonClick("_18");
  const int pages = w.PageCount();

  const QString pdf = testsupport::DataDir() + "/printout.pdf";
  w.Printer()->setOutputFormat(QPrinter::PdfFormat);
  w.Printer()->setOutputFileName(pdf);
  w.ButtonClick("_06");
  EXPECT_EQ(w.PageCount(), pages);
  EXPECT_EQ(w.CurrentPage(), 2);
  EXPECT_EQ(f.visiblePage(), 2);
  EXPECT_EQ(f.pagePanel(), QString("Page 2/ %1 ").arg(pages));

  const QByteArray bytes = testsupport::ReadFile(pdf);
  ASSERT_TRUE(bytes.startsWith("%PDF"));
  const std::optional<QString> text = PdfText(pdf);
  if (!text)
    GTEST_SKIP() << "pdftotext is not installed";
  qsizetype at = text->indexOf("Sequence File Contents");
  ASSERT_GE(at, 0);
  // Each search starts at the previous hit, so steps must appear in order; a missing one gives -1
  // and fails as well. The closing bracket in the pattern keeps ASPIRATE.12 from matching
  // ASPIRATE.120.
  for (int i = 2; i <= 121; ++i) {
    const qsizetype next = text->indexOf(QString("Aspirate (ASPIRATE.%1)").arg(i), at);
    ASSERT_GT(next, at) << i;
    at = next;
  }
  EXPECT_TRUE(text->contains("Page 2"));
}

// The pages of a PDF file: its page objects (the page tree's own node is
// "/Pages").
int PdfPageCount(const QByteArray &pdf) {
  // The lookahead refuses a letter, digit or underscore after "/Page", which rules out "/Pages".
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
  // Latin-1 turns each byte into one character, so the binary parts of the file cannot upset the
  // conversion.
  return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

// The preview has the pages the printout prints, whichever line of its
// last page a listing ends on: its count, and the number the last page
// carries at its foot.
TEST(PrintPreview, ThePageCountIsThatOfThePrintout) {
  // The counts run 10, 16, 22 up to 160. Six more steps add 30 lines each time, which moves the
  // end of the listing to different places on its last page.
  for (int commands = 10; commands <= 160; commands += 6) {
    SCOPED_TRACE(commands);
    PreviewFixture f(LongDocument(commands));
    FrmPrint &w = *f.window;
    // Every count has a file of its own, so the pages counted cannot come from an earlier round.
    const QString pdf = testsupport::DataDir() + QString("/printout-%1.pdf").arg(commands);
    w.Printer()->setOutputFormat(QPrinter::PdfFormat);
    w.Printer()->setOutputFileName(pdf);
    w.DoPreview();
    w.ButtonClick("_06");
    const int printed = PdfPageCount(testsupport::ReadFile(pdf));
    // Zero would mean that no page object was found in the file, and the comparisons below would
    // say nothing about the preview.
    ASSERT_GT(printed, 0);
    EXPECT_EQ(w.PageCount(), printed);
    EXPECT_EQ(f.pagePanel(), QString("Page 1/ %1 ").arg(printed));
    EXPECT_EQ(f.pageTexts(w.PageCount()).back(), QString("Page %1").arg(printed));
  }
}

TEST(PrintPreview, PrintingWithoutAPrinterOrFileSaysSo) {
  PreviewFixture f(LongDocument(3));
  // PDF output with an empty file name leaves the printout without a destination. DoPrint must
  // then answer with one message that points to the printer set-up.
  f.window->Printer()->setOutputFormat(QPrinter::PdfFormat);
  f.window->Printer()->setOutputFileName(QString());
  f.window->DoPrint();
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  EXPECT_TRUE(testsupport::Dialogs().Questions()[0].prompt.contains("Printer setup"));
}

TEST(PrintPreview, PrinterSetupInLandscapeResizesThePagesAndStartsAgainFromPageOne) {
  PreviewFixture f(LongDocument(120));
  FrmPrint &w = *f.window;
  w.DoPreview();
  const QSize portrait = w.PagePicture(1)->size();
  EXPECT_GT(portrait.height(), portrait.width());
  const int portraitPages = w.PageCount();
  // Both the page and the scroll position are moved away from the start, so that the return to
  // page 1 and to the top can be seen.
  w.ButtonClick("_18");
  w.vsbScroll()->setValue(w.vsbScroll()->maximum());
  bool asked = false;
  // The callback stands in for the dialog: it may change the printer, and its result says whether
  // the choice was accepted. The flag proves that it was called at all.
  w.setPrinterSetupDialog([&](QPrinter &printer, QWidget *) {
    asked = true;
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait); // preset from the engine
    printer.setPageOrientation(QPageLayout::Landscape);
    return true;
  });
  w.ButtonClick("_20");
  EXPECT_TRUE(asked);
  EXPECT_EQ(w.Engine()->Page().Orientation(), zkprint::QuilloLandscape);
  // The page keeps its two measures and swaps them.
  EXPECT_EQ(w.PagePicture(1)->size(), portrait.transposed());
  EXPECT_EQ(w.CurrentPage(), 1);
  EXPECT_EQ(f.visiblePage(), 1);
  EXPECT_EQ(w.vsbScroll()->value(), 0);
  EXPECT_GT(w.PageCount(), portraitPages); // fewer lines to a landscape page

  // A cancelled dialog keeps the orientation.
  w.setPrinterSetupDialog([](QPrinter &, QWidget *) { return false; });
  w.DoPrinterSetUp();
  EXPECT_EQ(w.Engine()->Page().Orientation(), zkprint::QuilloLandscape);
}

// The set-up chooses the printer and prints nothing: no button of it says
// it prints, and the one that takes the choice reads "OK".
TEST(PrintPreview, PrinterSetupOffersNoPrintButton) {
  QPrinter printer;
  const auto dialog = FrmPrint::NewPrinterSetupDialog(printer, nullptr);
  ASSERT_TRUE(dialog);
  dialog->show();
  // Pending events are handled first, so that the buttons have their final captions and visibility
  // when they are read.
  QCoreApplication::processEvents();
  QStringList captions;
  // Hidden buttons do not count, and the mnemonic sign is taken out so that "&Print" would be
  // recognised as "Print".
  for (const QPushButton *button : dialog->findChildren<QPushButton *>())
    if (button->isVisible())
      captions << button->text().remove(u'&');
  EXPECT_FALSE(captions.contains(QStringLiteral("Print"))) << qPrintable(captions.join(u'|'));
  EXPECT_TRUE(captions.contains(QStringLiteral("OK"))) << qPrintable(captions.join(u'|'));
  dialog->reject();
}

TEST(PrintPreview, EveryActionWorksOnTheDocumentItWasOpenedFor) {
  PreviewFixture f(LongDocument(2, "first.obs"));
  // Another editor becomes the active one while the preview is open.
  f.shell.editor.document = LongDocument(2, "second.obs");
  // Preview, refresh and a cancelled printer set-up are run in turn. The second text of page 1 is
  // the header's file line, and it must go on naming the first document.
  f.window->DoPreview();
  f.window->ButtonClick("_25");
  EXPECT_EQ(f.pageTexts(1)[1], "File\t: first.obs");
  f.window->setPrinterSetupDialog([](QPrinter &, QWidget *) { return false; });
  f.window->DoPrinterSetUp();
  EXPECT_EQ(f.pageTexts(1)[1], "File\t: first.obs");
  EXPECT_EQ(f.window->sbrStatusBar()->findChild<QLabel *>("Filename")->text(), "Sequence file 'first.obs' ");
}

TEST(PrintPreview, ClosingGivesUpPrintSetupAndTheWindowListEntry) {
  PreviewFixture f(LongDocument(2));
  f.window->DoPreview();
  EXPECT_TRUE(f.window->close());
  // The window is deleted by a posted event, so the pointer turns null only once that event has
  // been delivered.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(f.window.isNull());
  // The whole list is compared, so order counts: print set-up is taken on opening, and on closing
  // the window leaves the list before print set-up is given back and the active form change is
  // reported.
  EXPECT_EQ(f.shell.calls.list,
            QStringList({"PrintSetup(1)", "RemoveLoadedForm(4)", "PrintSetup(0)", "ActiveFormChange(7)"}));
}

TEST(PreviewLayout, WindowPlacedInTheMainWindow) {
  // The window is centred across: (15000 - 12906) / 2 = 1047, where 12906 is the page width plus
  // 1000. It is nine tenths of the area high, 9000, and starts a fiftieth down, 200. In the narrow
  // case the frame is 7200 wide and the window 500 more, 7700.
  EXPECT_EQ(previewlayout::WindowRect(15000, 10000, 11906), QRect(1047, 200, 12906, 9000));
  // A client area narrower than the page: the frame takes nine tenths of it.
  EXPECT_EQ(previewlayout::WindowRect(8000, 6000, 11906), QRect(150, 120, 7700, 5400));
}

TEST(PreviewLayout, ScrollBarsOnlyWhereThePageDoesNotFit) {
  // A maximum is the page minus the frame plus two margins and one bar: 1100 - 400 + 32 + 15 = 747
  // and 800 - 500 + 32 + 15 = 347, or 0 where the page fits. Each bar gives up 15 of its length
  // when the other one is shown: 385 instead of 400, and 485 instead of 500.
  const struct {
    QSize page;
    bool vertical, strip;
    int vMax, hMax;
    int vHeight, hWidth;
  } cases[] = {
      // frame 500 x 400, bars 15 wide / high, margin 16
      {{800, 1100}, true, true, 1100 - 400 + 32 + 15, 800 - 500 + 32 + 15, 385, 485},
      {{300, 1100}, true, false, 1100 - 400 + 32 + 15, 0, 400, 485},
      {{800, 300}, false, true, 0, 800 - 500 + 32 + 15, 385, 500},
      {{300, 300}, false, false, 0, 0, 400, 500},
  };
  for (const auto &c : cases) {
    previewlayout::Frame f;
    f.size = QSize(500, 400);
    f.page = c.page;
    f.scrollBarWidth = 15;
    f.scrollBarHeight = 15;
    f.margin = 16;
    const auto out = previewlayout::LayoutFrame(f);
    // Width and height are packed into one number to name the case in a failure: 800 x 1100 reads
    // 8001100.
    SCOPED_TRACE(c.page.width() * 10000 + c.page.height());
    EXPECT_EQ(out.vertical.visible, c.vertical);
    EXPECT_EQ(out.stripVisible, c.strip);
    EXPECT_EQ(out.vertical.maximum, c.vMax);
    EXPECT_EQ(out.horizontal.maximum, c.hMax);
    EXPECT_EQ(out.vertical.geometry.height(), c.vHeight);
    EXPECT_EQ(out.horizontal.geometry.width(), c.hWidth);
    // The steps are fractions of the range: 747 / 25 rounds to 30 for a vertical step, and 347 /
    // 10 to 35 for a horizontal page step.
    EXPECT_EQ(out.vertical.singleStep, qRound(c.vMax / 25.0));
    EXPECT_EQ(out.horizontal.pageStep, qRound(c.hMax / 10.0));
  }
  // At the maximum the far edge of the page lies a margin inside the visible part.
  const QPoint at = previewlayout::PagePosition(16, 347, 747);
  EXPECT_EQ(at.x() + 800, 500 - 15 - 16);
  EXPECT_EQ(at.y() + 1100, 400 - 15 - 16);
}

} // namespace
