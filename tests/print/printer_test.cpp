// Printing through QPrinter: a PDF file holds the pages, a stopped print
// still ends the document, the orientation goes to the printer.

#include "printerdestination.h"
#include "printtestutil.h"
#include "testsupport.h"

#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace zkprint;
using namespace printtest;

namespace {

// The printer is shared with the destination built on it, so a test can keep its own pointer and
// look at the printer's settings after the print.
std::shared_ptr<QPrinter> PdfPrinter(const QString &file) {
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(file);
  printer->setPageSize(QPageSize(QPageSize::A5));
  return printer;
}

// The text of one page of a PDF, or nothing when pdftotext is not installed.
std::optional<QString> PdfPageText(const QString &file, int page) {
  const QString tool = QStandardPaths::findExecutable("pdftotext");
  if (tool.isEmpty())
    return std::nullopt;
  QProcess process;
  // The same number as first and last page limits the output to one page, and the final dash sends
  // the text to standard output.
  process.start(tool, {"-layout", "-f", QString::number(page), "-l", QString::number(page), file, "-"});
  // A failed run gives a marker text instead of nothing. Callers skip the test on nothing, so a
  // real failure would otherwise pass as a missing tool.
  if (!process.waitForFinished(30000) || process.exitCode() != 0)
    return QString("<pdftotext failed>");
  return QString::fromUtf8(process.readAllStandardOutput());
}

bool IsCompletePdf(const QString &file) {
  const QByteArray bytes = testsupport::ReadFile(file);
  // White space after the end marker is allowed. Only the two ends of the file are looked at, not
  // what lies between them.
  return bytes.startsWith("%PDF") && bytes.trimmed().endsWith("%%EOF");
}

QString Lines(int count) {
  QString text;
  for (int i = 1; i <= count; ++i)
    text += QString("Body line %1\r\n").arg(i);
  return text;
}

void Prepare(ZKPrint &print) {
  print.SetShowStatus(false);
  print.Header().SetText("Sequence File Contents\r\nFile\t: demo.obs");
  print.Header().SetFontName("Arial");
  print.Header().Border().SetBottom(2);
  print.Footer().SetText("Orbelle");
  print.Footer().SetFontName("Arial");
  print.Footer().Border().SetTop(2);
  print.Body().SetFontName("Courier New");
  print.Body().SetFontSize("8");
}

TEST(PrintToPrinter, PdfHoldsEveryPageWithItsNumber) {
  const QString file = testsupport::DataDir() + "/listing.pdf";
  ZKPrint print;
  Prepare(print);
  // Measure a page to make three of them.
  int perPage = 0;
  {
    // A separate engine and file, set up alike, find out how many lines a sheet takes with this
    // printer's own measures. Only items on sheet 0 are counted, as sheets are numbered from zero.
    ZKPrint probe;
    Prepare(probe);
    probe.Body().SetText(Lines(400));
    auto destination = std::make_shared<PrinterDestination>(PdfPrinter(testsupport::DataDir() + "/probe.pdf"));
    ASSERT_EQ(probe.StartPrint(destination), PrintResult::Finished);
    for (const auto &item : TextItems(*destination))
      perPage += item.sheet == 0 && item.text.startsWith("Body line");
  }
  ASSERT_GT(perPage, 10);
  // Two full sheets and five lines on a third. With 40 lines per sheet this makes 85. More than
  // ten lines fit on a sheet, so the five cannot spill onto a fourth.
  const int total = 2 * perPage + 5;
  print.Body().SetText(Lines(total));
  auto destination = std::make_shared<PrinterDestination>(PdfPrinter(file));
  ASSERT_EQ(print.StartPrint(destination), PrintResult::Finished);
  EXPECT_EQ(print.Page().Number(), 3);
  ASSERT_TRUE(IsCompletePdf(file));

  // Each sheet got its lines, in order, and its own page number.
  std::vector<QStringList> sheets(3);
  for (const auto &item : TextItems(*destination)) {
    // Guards the index into the three lists below.
    ASSERT_LT(item.sheet, 3);
    sheets[item.sheet] << item.text;
  }
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(sheets[p].first(), "Sequence File Contents");
    // The page number is the last thing drawn on a sheet, after the body and the footer text.
    EXPECT_EQ(sheets[p].last(), QString("Page %1").arg(p + 1));
  }
  EXPECT_TRUE(sheets[0].contains(QString("Body line %1").arg(perPage)));
  EXPECT_TRUE(sheets[1].contains(QString("Body line %1").arg(perPage + 1)));
  EXPECT_TRUE(sheets[2].contains(QString("Body line %1").arg(total)));

  for (int p = 1; p <= 3; ++p) {
    const std::optional<QString> text = PdfPageText(file, p);
    if (!text)
      GTEST_SKIP() << "pdftotext is not installed";
    SCOPED_TRACE(p);
    EXPECT_TRUE(text->contains("Sequence File Contents"));
    EXPECT_TRUE(text->contains("demo.obs"));
    EXPECT_TRUE(text->contains("Orbelle"));
    EXPECT_TRUE(text->contains(QString("Page %1").arg(p)));
    // With 40 lines per sheet, page 2 starts at 1 * 40 + 1 = 41.
    const int first = (p - 1) * perPage + 1;
    EXPECT_TRUE(text->contains(QString("Body line %1\n").arg(first))) << text->toStdString();
  }
  // The results are used unchecked from here on, because the loop has already skipped the test if
  // the tool is missing.
  EXPECT_TRUE(PdfPageText(file, 3)->contains(QString("Body line %1\n").arg(total)));
  EXPECT_FALSE(PdfPageText(file, 1)->contains(QString("Body line %1\n").arg(perPage + 1)));
}

TEST(PrintToPrinter, StoppedPrintStillEndsTheDocument) {
  const QString file = testsupport::DataDir() + "/stopped.pdf";
  ZKPrint print;
  Prepare(print);
  print.Body().SetText(Lines(500));
  print.SetAutoNewPage(false);
  std::vector<int> announced;
  QObject::connect(&print, &ZKPrint::NewPage, &print, [&](qint16 number) {
    announced.push_back(number);
    // Pause is left set. The stop by itself ends the wait after the first page.
    print.StopPrint();
  });
  auto destination = std::make_shared<PrinterDestination>(PdfPrinter(file));
  ASSERT_EQ(print.StartPrint(destination), PrintResult::Stopped);
  // The second page is begun but never filled, so it raises no event of its own.
  EXPECT_EQ(announced, std::vector<int>{1});
  // The file is whole as soon as the print returns, not when the printer goes away.
  ASSERT_TRUE(IsCompletePdf(file));
  const std::optional<QString> first = PdfPageText(file, 1);
  if (!first)
    GTEST_SKIP() << "pdftotext is not installed";
  EXPECT_TRUE(first->contains("Page 1"));
  const QString second = *PdfPageText(file, 2);
  EXPECT_TRUE(second.contains("Sequence File Contents"));
  // The stopped page has its header, but the footer with the page number is left out.
  EXPECT_FALSE(second.contains("Page 2"));
}

TEST(PrintToPrinter, OrientationGoesToThePrinterWhenItTakesIt) {
  struct Case {
    int orientation;
    QPageLayout::Orientation before;
    QPageLayout::Orientation after;
  };
  // The last two values name no orientation and must leave the printer as it was. Starting the
  // value 5 from landscape would reveal a silent fall back to portrait.
  for (const Case &c : {Case{QuilloLandscape, QPageLayout::Portrait, QPageLayout::Landscape},
                        Case{QuilloPortrait, QPageLayout::Landscape, QPageLayout::Portrait},
                        Case{5, QPageLayout::Landscape, QPageLayout::Landscape},
                        Case{0, QPageLayout::Portrait, QPageLayout::Portrait}}) {
    SCOPED_TRACE(c.orientation);
    auto printer = PdfPrinter(testsupport::DataDir() + "/orientation.pdf");
    printer->setPageOrientation(c.before);
    ZKPrint print;
    Prepare(print);
    print.Body().SetText("one line");
    // Has to be set before the print starts, as the engine passes it on to the printer during
    // StartPrint.
    print.Page().SetOrientation(c.orientation);
    ASSERT_EQ(print.StartPrint(std::make_shared<PrinterDestination>(printer)), PrintResult::Finished);
    EXPECT_EQ(printer->pageLayout().orientation(), c.after);
    EXPECT_EQ(print.Page().Orientation(), c.orientation);
  }
  // Page pictures have no orientation to set.
  EXPECT_FALSE(NewPage()->SetOrientation(QuilloLandscape));
}

TEST(PrintToPrinter, WithoutADestinationTheDefaultPrinterIsUsed) {
  // The test needs a machine without printers. With one installed, the print below would come out
  // on paper.
  if (!QPrinterInfo::availablePrinters().isEmpty())
    GTEST_SKIP() << "a printer is installed; not printing on it";
  ZKPrint print;
  Prepare(print);
  print.Body().SetText("one line");
  // With no printer to print on the print fails, quietly.
  EXPECT_EQ(print.StartPrint(), PrintResult::Failed);
  // The engine made a printer destination of its own and keeps it even though the print failed.
  ASSERT_NE(print.Destination(), nullptr);
  EXPECT_TRUE(print.Destination()->IsPrinter());
}

} // namespace
