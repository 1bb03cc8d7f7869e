// The engine's run control: waiting after a page until the client lets go,
// stopping, the status window, and failures of the destination.

#include "printtestutil.h"
#include "statuswindow.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zkprint;
using namespace printtest;

namespace {

QString Lines(int count) {
  QString text;
  for (int i = 1; i <= count; ++i)
    text += QString("Line %1\r\n").arg(i);
  return text;
}

void Prepare(ZKPrint &print, int lines) {
  print.SetShowStatus(false);
  print.Header().SetText("Header");
  print.Footer().SetText("Footer");
  print.Body().SetText(Lines(lines));
}

TEST(PrintEngine, PausedPageWaitsUntilTheClientClearsPause) {
  ZKPrint print;
  Prepare(print, 120);
  PreviewRun run(print, /*release=*/false);
  QElapsedTimer pausedFor;
  qint64 waited = 0;
  size_t nextPageItemsWhenReleased = 99;
  // The handler returns with Pause still set; the client lets go later.
  QObject::connect(&print, &ZKPrint::NewPage, &print, [&](qint16 number) {
    const int delay = number == 1 ? 150 : 10;
    if (number == 1)
      pausedFor.start();
    QTimer::singleShot(delay, &print, [&, number] {
      if (number == 1) {
        waited = pausedFor.elapsed();
        nextPageItemsWhenReleased = run.pages.back()->Items().size();
      }
      print.SetPause(false);
    });
  });
  ASSERT_EQ(print.StartPrint(), PrintResult::Finished);
  EXPECT_GE(waited, 150);
  EXPECT_EQ(nextPageItemsWhenReleased, 0u); // nothing went on while paused
  EXPECT_FALSE(print.Pause());
  ASSERT_GE(run.pages.size(), 3u);
  EXPECT_EQ(run.announced.size(), run.pages.size() - 1);
}

TEST(PrintEngine, StopWhilePausedPrintsThePendingLineOnTheNextPageWithoutFooter) {
  ZKPrint print;
  Prepare(print, 120);
  PreviewRun run(print);
  QObject::connect(&print, &ZKPrint::NewPage, &print, [&](qint16) { print.StopPrint(); });
  ASSERT_EQ(print.StartPrint(), PrintResult::Stopped);
  ASSERT_EQ(run.pages.size(), 2u);
  EXPECT_EQ(print.Page().Number(), 2);
  const QStringList first = Texts(TextItems(*run.pages[0]));
  EXPECT_TRUE(first.contains("Footer"));
  const int printed = first.size() - 3; // header, footer, page number
  EXPECT_EQ(Texts(TextItems(*run.pages[1])), (QStringList{"Header", QString("Line %1").arg(printed + 1)}));
  EXPECT_EQ(print.Status(), nullptr);
}

TEST(PrintEngine, CancelButtonEndsTheWait) {
  ZKPrint print;
  Prepare(print, 120);
  print.SetShowStatus(true);
  PreviewRun run(print, /*release=*/false);
  QString label;
  bool shown = false;
  QObject::connect(&print, &ZKPrint::NewPage, &print, [&](qint16) {
    QTimer::singleShot(50, &print, [&] {
      ASSERT_NE(print.Status(), nullptr);
      shown = print.Status()->isVisible();
      label = print.Status()->PageLabel();
      EXPECT_EQ(print.Status()->windowTitle(), "Print status");
      auto *cancel = print.Status()->findChild<QPushButton *>("cmdButton");
      ASSERT_NE(cancel, nullptr);
      EXPECT_EQ(cancel->text(), "Cancel");
      QTest::mouseClick(cancel, Qt::LeftButton);
    });
  });
  ASSERT_EQ(print.StartPrint(), PrintResult::Stopped);
  EXPECT_TRUE(shown);
  EXPECT_EQ(label, "Preparing page 1, please wait ...");
  EXPECT_TRUE(print.Pause()); // nobody cleared it: the stop ended the wait
  EXPECT_EQ(run.pages.size(), 2u);
  EXPECT_EQ(print.Status(), nullptr);
}

TEST(PrintEngine, StopPrintEndsARunningPrintEarly) {
  ZKPrint print;
  Prepare(print, 2000);
  auto page = NewPage();
  // The engine lets events run after each line, so this fires mid-page.
  QTimer::singleShot(0, &print, [&] { print.StopPrint(); });
  ASSERT_EQ(print.StartPrint(page), PrintResult::Stopped);
  const QStringList texts = Texts(TextItems(*page));
  EXPECT_FALSE(texts.contains("Footer"));
  EXPECT_LT(texts.size(), 10);

  // A stop outside a print has nothing to stop: the next print runs through.
  print.StopPrint();
  auto again = NewPage();
  print.Body().SetText(Lines(3));
  EXPECT_EQ(print.StartPrint(again), PrintResult::Finished);
  EXPECT_TRUE(Texts(TextItems(*again)).contains("Footer"));
}

TEST(PrintEngine, StatusWindowFollowsShowStatusAndNamesEachPage) {
  for (bool show : {true, false}) {
    SCOPED_TRACE(show);
    ZKPrint print;
    Prepare(print, 150);
    print.SetShowStatus(show);
    PreviewRun run(print);
    std::vector<QString> labels;
    std::vector<bool> visible;
    QObject::connect(&print, &ZKPrint::NewPage, &print, [&](qint16) {
      labels.push_back(print.Status()->PageLabel());
      visible.push_back(print.Status()->isVisible());
    });
    ASSERT_EQ(print.StartPrint(), PrintResult::Finished);
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[0], "Preparing page 1, please wait ...");
    EXPECT_EQ(labels[1], "Preparing page 2, please wait ...");
    EXPECT_EQ(visible[0], show);
    EXPECT_EQ(print.Status(), nullptr);
  }
}

// A destination that measures but refuses to draw after a number of lines.
class BrokenDestination final : public PrintDestination {
public:
  explicit BrokenDestination(int linesBeforeFailure) : left_(linesBeforeFailure) {}
  std::optional<double> ScaleWidth() override { return 6000; }
  std::optional<double> ScaleHeight() override { return 8000; }
  bool SetFont(const QString &, const QString &, bool, bool) override { return true; }
  std::optional<double> TextHeight(const QString &) override { return 200; }
  std::optional<double> TextWidth(const QString &text) override { return 100.0 * text.size(); }
  bool Line(double, double, double, double, const QColor &) override { return true; }
  bool Print(const QString &) override {
    currentY_ += 200;
    return left_-- > 0;
  }

private:
  int left_;
};

TEST(PrintEngine, DestinationFailuresEndThePrintQuietly) {
  ZKPrint print;
  Prepare(print, 30);
  EXPECT_EQ(print.StartPrint(std::make_shared<BrokenDestination>(5)), PrintResult::Failed);
  EXPECT_EQ(print.Status(), nullptr);

  // A failure in the header alone is passed over; the body's first line then fails.
  EXPECT_EQ(print.StartPrint(std::make_shared<BrokenDestination>(0)), PrintResult::Failed);

  // A destination taken away in the middle of a print.
  PreviewRun run(print);
  QObject::connect(&print, &ZKPrint::NewPage, &print, [&](qint16) { print.SetDestination(nullptr); });
  print.Body().SetText(Lines(200));
  EXPECT_EQ(print.StartPrint(), PrintResult::Failed);
}

// A font the destination refuses leaves only its own section's text out.
TEST(PrintEngine, RefusedSectionFontLeavesThatSectionOutAndThePrintGoesOn) {
  enum Which { HeaderFont, BodyFont, FooterFont };
  struct Case {
    Which which;
    QString size;
    bool header, body, footer; // which texts are printed
  };
  const Case cases[] = {
      {FooterFont, "", true, true, false},
      {FooterFont, "large", true, true, false},
      {HeaderFont, "0", false, true, true},
      {BodyFont, "-4", true, false, true},
  };
  size_t fullPages = 0;
  {
    ZKPrint reference;
    Prepare(reference, 130);
    PreviewRun run(reference);
    ASSERT_EQ(reference.StartPrint(), PrintResult::Finished);
    fullPages = run.pages.size();
    ASSERT_GT(fullPages, 1u);
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.which * 10 + c.size.size());
    ZKPrint print;
    Prepare(print, 130); // more than one page
    Section &section = c.which == HeaderFont ? print.Header() : c.which == BodyFont ? print.Body() : print.Footer();
    section.SetFontSize(c.size);
    PreviewRun run(print);
    ASSERT_EQ(print.StartPrint(), PrintResult::Finished);
    const size_t pages = run.pages.size();
    if (!c.body)
      EXPECT_EQ(pages, 1u);
    else if (c.header)
      EXPECT_EQ(pages, fullPages);
    else
      EXPECT_LE(pages, fullPages); // without a header a page holds more lines

    for (size_t p = 0; p < pages; ++p) {
      const QStringList texts = Texts(TextItems(*run.pages[p]));
      EXPECT_EQ(texts.contains("Header"), c.header);
      EXPECT_EQ(texts.contains("Footer"), c.footer);
      EXPECT_EQ(texts.contains(QString("Page %1").arg(p + 1)), c.footer);
      EXPECT_EQ(texts.filter(QRegularExpression("^Line ")).isEmpty(), !c.body);
      if (c.body && !c.header) {
        // The body takes the header's place at the top of every page.
        EXPECT_EQ(TextItems(*run.pages[p]).front().y, print.Page().TopMargin());
      }
    }
  }
}

TEST(PrintEngine, StartingAPrintFromInsideOneIsRefused) {
  ZKPrint print;
  Prepare(print, 150);
  PreviewRun run(print);
  std::vector<PrintResult> inner;
  QObject::connect(&print, &ZKPrint::NewPage, &print, [&](qint16) { inner.push_back(print.StartPrint(NewPage())); });
  EXPECT_EQ(print.StartPrint(), PrintResult::Finished);
  ASSERT_FALSE(inner.empty());
  EXPECT_EQ(inner[0], PrintResult::Failed);
}

} // namespace
