// Page layout of the print engine on page images of a known size and
// resolution: where the header, body lines, rules, footer and page numbers
// land, where lines and pages break.

#include "pagepicture.h"
#include "printtestutil.h"
#include "testsupport.h"

#include <QFontInfo>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace zkprint;
using namespace printtest;

namespace {

// Metrics measures this same string, so a change to its three lines moves the expected body top
// along with it. The tabs stand between each label and its colon.
const QString kHeader = QStringLiteral("Sequence File Contents\r\nFile\t: demo.obs\r\nPath\t: /data");

// The sections set up as the sequence printout does, with sizes that tell them apart.
void SetUpSections(ZKPrint &print) {
  print.SetShowStatus(false);
  print.Header().SetText(kHeader);
  print.Header().SetFontName("Arial");
  print.Header().SetFontSize("11");
  print.Header().SetFontBold(true);
  print.Header().Border().SetBottom(2);
  print.Footer().SetText("Orbelle");
  print.Footer().SetFontName("Arial");
  print.Footer().SetFontSize("9");
  print.Footer().Border().SetTop(2);
  // Has to equal the default bottomMargin of Metrics. With different values, the expected footer
  // position and the expected number of lines per page would both be off.
  print.Page().SetBottomMargin(288);
  print.Body().SetFontName("Courier New");
  print.Body().SetFontSize("8");
}

// The measures the layout follows, taken from a blank page of the same size.
struct Metrics {
  double width = 0, height = 0;
  double headerHeight = 0, headerLine = 0;
  double bodyLine = 0, bodyTop = 0;
  double footerHeight = 0, pageLine = 0;
  // A body line may end exactly here. The value lies 80 above y0, apart from rounding, and so
  // about 60 above the footer rule, which is drawn 20 above y0.
  double limit = 0; // lowest bottom of a body line
  double y0 = 0;    // top of the footer text
  int linesPerPage = 0;

  // The defaults repeat the footer set by SetUpSections. A test that changes the footer's text,
  // size or margin must pass the same values here. Each font is selected before its heights are
  // read, because the probe measures in its current font.
  explicit Metrics(int bottomMargin = 288, const QString &footerSize = "9", const QString &footerText = "Orbelle") {
    auto probe = NewPage();
    width = *probe->ScaleWidth();
    height = *probe->ScaleHeight();
    probe->SetFont("Arial", "11", true, false);
    headerHeight = *probe->TextHeight(kHeader);
    headerLine = *probe->TextHeight("");
    probe->SetFont("Courier New", "8", false, false);
    bodyLine = *probe->TextHeight("");
    probe->SetFont("Arial", footerSize, false, false);
    footerHeight = *probe->TextHeight(footerText);
    pageLine = *probe->TextHeight("Page 1");
    // The top margin of 567, the header text, then a gap of 60. The header's rule lies 20 into
    // that gap, which leaves 40 between the rule and the first body line.
    bodyTop = 567 + headerHeight + 60;
    // The reserved band is rounded first and the difference again, so the limit is a whole number.
    // With a height of 8000, a page line and footer of 200 each and a margin of 288, the band is
    // 768 and the limit 7232, while y0 is 7312.
    limit = std::nearbyint(height - std::nearbyint(pageLine + footerHeight + bottomMargin + 80));
    y0 = height - footerHeight - pageLine - bottomMargin;
    // Counts the lines whose bottom stays at or above the limit. With a body top of 1200, a line
    // height of 180 and a limit of 7232, 33 lines fit: the 33rd ends at 7140 and a 34th would end
    // at 7320.
    for (double y = bodyTop; y + bodyLine <= limit; y += bodyLine)
      ++linesPerPage;
  }
};

QString NumberedLines(int first, int last, const QString &end = "\r\n") {
  QString text;
  for (int i = first; i <= last; ++i)
    text += QString("Line %1").arg(i, 3, 10, QChar('0')) + end;
  return text;
}

// Measures in the footer font of SetUpSections, Arial 9. The centring check for page numbers holds
// only while the two agree.
double PageTextWidth(const QString &text) {
  auto probe = NewPage();
  probe->SetFont("Arial", "9", false, false);
  return *probe->TextWidth(text);
}

TEST(PrintLayoutObjects, FreshEngineHoldsTheDefaults) {
  ZKPrint print;
  for (Section *section : {&print.Header(), &print.Body(), &print.Footer()}) {
    EXPECT_EQ(section->FontName(), "Ariel");
    EXPECT_EQ(section->FontSize(), "10");
    EXPECT_FALSE(section->FontBold());
    EXPECT_FALSE(section->FontItalic());
    EXPECT_EQ(section->Text(), "");
    // Compares addresses: the accessor must hand out the same border object at each call, or a
    // width set through it would be lost.
    EXPECT_EQ(&section->Border(), &section->Border());
    EXPECT_EQ(
        section->Border().Top() + section->Border().Bottom() + section->Border().Left() + section->Border().Right(), 0);
  }
  EXPECT_EQ(print.Page().TopMargin(), 567);
  EXPECT_EQ(print.Page().BottomMargin(), 567);
  EXPECT_EQ(print.Page().LeftMargin(), 567);
  EXPECT_EQ(print.Page().RightMargin(), 567);
  EXPECT_TRUE(print.Page().PageNumbers());
  EXPECT_EQ(print.Page().Number(), 0);
  EXPECT_EQ(print.Page().Orientation(), QuilloPortrait);
  EXPECT_TRUE(print.AutoNewPage());
  EXPECT_TRUE(print.ShowStatus());
  EXPECT_FALSE(print.Pause());
  EXPECT_EQ(print.Destination(), nullptr);
  // A number outside the named orientations is kept as given, neither rejected nor replaced.
  print.Page().SetOrientation(5);
  EXPECT_EQ(print.Page().Orientation(), 5);
}

TEST(PrintLayout, ThreePagesPlaceHeaderBodyFooterAndPageNumbers) {
  const Metrics m;
  ASSERT_GT(m.linesPerPage, 5);
  // Two full pages and half of a third. With 33 lines per page this is 66 + 16 = 82. The check
  // above keeps the half from being empty.
  const int total = 2 * m.linesPerPage + m.linesPerPage / 2;

  ZKPrint print;
  SetUpSections(print);
  print.Body().SetText(NumberedLines(1, total));
  PreviewRun run(print);
  EXPECT_EQ(print.StartPrint(), PrintResult::Finished);

  ASSERT_EQ(run.pages.size(), 3u);
  // The event carries the number of the page just filled and comes only when another page follows,
  // so the third page is not announced.
  EXPECT_EQ(run.announced, (std::vector<int>{1, 2}));
  // The engine has already set Pause when the handler runs. PreviewRun reads it before clearing
  // it, and the clearing is what lets the print go on.
  EXPECT_EQ(run.pausedInEvent, (std::vector<bool>{true, true}));
  EXPECT_EQ(print.Page().Number(), 3);
  EXPECT_EQ(print.Destination(), run.pages.back());

  // Runs on across the pages instead of restarting, so a line lost or printed twice at a page
  // break shows up as a wrong number.
  int next = 1;
  for (int p = 1; p <= 3; ++p) {
    SCOPED_TRACE(p);
    const PageImage &page = *run.pages[p - 1];

    // The point size identifies the section: 11 is the header, 8 the body and 9 the footer with
    // its page number.
    const auto header = ItemsOfSize(page, 11);
    ASSERT_EQ(Texts(header), (QStringList{"Sequence File Contents", "File\t: demo.obs", "Path\t: /data"}));
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(header[i].x, 567);
      EXPECT_NEAR(header[i].y, 567 + i * m.headerLine, 1e-6);
      EXPECT_TRUE(header[i].font.bold());
    }

    const auto rules = LineItems(page);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_NEAR(rules[0].y, 567 + m.headerHeight + 20, 1e-6);
    EXPECT_DOUBLE_EQ(rules[0].x, 567);
    EXPECT_NEAR(rules[0].x2, m.width - 567, 1e-6);
    EXPECT_EQ(rules[0].width, 2);
    // Both ends are compared with the same height, which also proves that the rule is level.
    EXPECT_NEAR(rules[1].y, m.y0 - 20, 1e-6);
    EXPECT_NEAR(rules[1].y2, m.y0 - 20, 1e-6);

    const auto body = ItemsOfSize(page, 8);
    // The last page holds what the two full ones leave over: 82 - 66 = 16 lines when 33 fit on a
    // page.
    const int expected = p < 3 ? m.linesPerPage : total - 2 * m.linesPerPage;
    ASSERT_EQ(static_cast<int>(body.size()), expected);
    for (int i = 0; i < expected; ++i, ++next) {
      EXPECT_EQ(body[i].text, QString("Line %1").arg(next, 3, 10, QChar('0')));
      EXPECT_DOUBLE_EQ(body[i].x, 567);
      EXPECT_NEAR(body[i].y, m.bodyTop + i * m.bodyLine, 1e-6);
      EXPECT_LE(body[i].y + m.bodyLine, m.limit);
      EXPECT_LT(body[i].y + m.bodyLine, rules[1].y);
    }

    const auto footer = ItemsOfSize(page, 9);
    const QString number = QString("Page %1").arg(p);
    ASSERT_EQ(Texts(footer), (QStringList{"Orbelle", number}));
    EXPECT_DOUBLE_EQ(footer[0].x, 567);
    EXPECT_NEAR(footer[0].y, m.y0, 1e-6);
    EXPECT_NEAR(footer[1].y, m.y0 + m.footerHeight, 1e-6);
    // The number is centred between the side margins, and 1134 is both of them together. On a
    // width of 6000 a text 400 wide starts at 567 + (6000 - 400 - 1134) / 2 = 2800.
    EXPECT_NEAR(footer[1].x, 567 + (m.width - PageTextWidth(number) - 1134) / 2, 1e-6);
  }
  EXPECT_EQ(next, total + 1);
}

TEST(PrintLayout, FullPagesBreakBeforeTheLineThatWouldNotFit) {
  // Exactly one page of lines, then a last line with no line end: that line
  // must start the second page, not run into the footer.
  const Metrics m;
  ZKPrint print;
  SetUpSections(print);
  // The numbered lines end with a line end, so "tail" is one line more than fits. It is also the
  // last text of the body and has no line end to trigger its printing.
  print.Body().SetText(NumberedLines(1, m.linesPerPage) + "tail");
  PreviewRun run(print);
  ASSERT_EQ(print.StartPrint(), PrintResult::Finished);
  ASSERT_EQ(run.pages.size(), 2u);
  EXPECT_EQ(ItemsOfSize(*run.pages[0], 8).size(), static_cast<size_t>(m.linesPerPage));
  const auto second = ItemsOfSize(*run.pages[1], 8);
  ASSERT_EQ(Texts(second), QStringList{"tail"});
  EXPECT_NEAR(second[0].y, m.bodyTop, 1e-6);
  EXPECT_EQ(Texts(ItemsOfSize(*run.pages[1], 9)), (QStringList{"Orbelle", "Page 2"}));
}

TEST(PrintLayout, FooterBandIsMeasuredInTheFootersFont) {
  // A footer in a large font with small body lines: measured in any other
  // font the band would be too short and the last lines would run into it.
  const Metrics m(288, "28", "Orbelle\r\nConfidential");
  ZKPrint print;
  SetUpSections(print);
  print.Footer().SetText("Orbelle\r\nConfidential");
  print.Footer().SetFontSize("28");
  print.Body().SetText(NumberedLines(1, 3 * m.linesPerPage));
  PreviewRun run(print);
  ASSERT_EQ(print.StartPrint(), PrintResult::Finished);
  ASSERT_GE(run.pages.size(), 3u);
  for (const auto &page : run.pages) {
    const auto rules = LineItems(*page);
    ASSERT_EQ(rules.size(), 2u);
    const auto body = ItemsOfSize(*page, 8);
    ASSERT_FALSE(body.empty());
    // The limit is 80 above the footer text and the rule 20 above it, which leaves at least 60
    // between the last body line and the rule.
    EXPECT_LE(body.back().y + m.bodyLine, rules[1].y - 60 + 1e-6);
  }
  EXPECT_EQ(ItemsOfSize(*run.pages[0], 8).size(), static_cast<size_t>(m.linesPerPage));
}

TEST(PrintLayout, LongLinesBreakAtTheCharacterThatReachesTheRightMargin) {
  QString word;
  // There is no blank to break at, and neighbouring letters differ, so a letter dropped or
  // repeated at a break changes the joined text.
  for (int i = 0; i < 300; ++i)
    word += QChar('A' + i % 26);
  ZKPrint print;
  SetUpSections(print);
  print.Body().SetText(word + "\r\nshort");
  PreviewRun run(print);
  ASSERT_EQ(print.StartPrint(), PrintResult::Finished);

  const auto body = ItemsOfSize(*run.pages[0], 8);
  ASSERT_GE(body.size(), 3u);
  auto probe = NewPage();
  probe->SetFont("Courier New", "8", false, false);
  // The page width less the left and right margins of 567 each.
  const double printable = *probe->ScaleWidth() - 1134;
  QString joined;
  // Stops before the last item, which is "short" and not a piece of the word.
  for (size_t i = 0; i + 1 < body.size(); ++i) {
    const QString &line = body[i].text;
    joined += line;
    EXPECT_LT(*probe->TextWidth(line), printable);
    // The word's last piece is exempt because it ends when the letters run out, not at the margin.
    // With four items, pieces 0 and 1 are checked, piece 2 is the remainder and item 3 is "short".
    if (i + 2 < body.size()) { // every full line took as many characters as fit
      // After the append above, the length of joined is the index of the first letter on the next
      // line. Adding that letter must reach the margin, which proves that the break did not come
      // too early.
      EXPECT_GE(*probe->TextWidth(line + word.at(joined.size())), printable);
    }
  }
  EXPECT_EQ(joined, word);
  EXPECT_EQ(body.back().text, "short");
}

TEST(PrintLayout, LineEndsAndTabs) {
  struct Case {
    const char *body;
    QStringList lines;
    std::vector<int> rows; // row of each printed line below the first
  };
  const std::vector<Case> cases = {
      {"A\nB", {"A\nB"}, {0}},                                   // a lone line feed is an ordinary character
      {"one\r\ntwo\rthree", {"one", "two", "three"}, {0, 1, 2}}, // a lone carriage return breaks too
      {"one\r\n\r\nthree\r\n", {"one", "three"}, {0, 2}},        // an empty line keeps its row
      {"\tindented", {"\tindented"}, {0}},
  };
  const Metrics m;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    ZKPrint print;
    SetUpSections(print);
    print.Body().SetText(QString::fromUtf8(c.body));
    PreviewRun run(print);
    ASSERT_EQ(print.StartPrint(), PrintResult::Finished);
    const auto body = ItemsOfSize(*run.pages[0], 8);
    // Must stop the test on a mismatch, since the loop below uses the item index to look up rows.
    // An empty line leaves no text item, so the third case has two texts but places the second one
    // two rows down.
    ASSERT_EQ(Texts(body), c.lines);
    for (size_t i = 0; i < body.size(); ++i)
      EXPECT_NEAR(body[i].y, m.bodyTop + c.rows[i] * m.bodyLine, 1e-6);
  }

  // A tab advances to the next stop of eight characters: blanks in the
  // listing's fixed-pitch face.
  auto probe = NewPage();
  probe->SetFont("Courier New", "8", false, false);
  // The first tab fills all eight columns. In the next check two letters are already there, so the
  // tab fills only six and the x lands in the same place.
  EXPECT_NEAR(*probe->TextWidth("\tx"), *probe->TextWidth("        x"), 1e-6);
  EXPECT_NEAR(*probe->TextWidth("ab\tx"), *probe->TextWidth("        x"), 1e-6);
}

TEST(PrintLayout, TabsLineUpTheHeadersLabelsInItsProportionalFace) {
  // The printout's header: the colons after "File" and "Path" stand one
  // under the other.
  auto probe = NewPage();
  ASSERT_TRUE(probe->SetFont("Arial", "10", true, false));
  const double file = *probe->TextWidth("File\t: ");
  EXPECT_NEAR(file, *probe->TextWidth("Path\t: "), 1e-6);
  // The stop lies beyond the plain label, so the tab really moves the colon. Equal widths alone
  // could also come from a tab that adds nothing to two labels of equal width.
  EXPECT_GT(file, *probe->TextWidth("Path: "));
}

TEST(PrintLayout, EmptyBodyGivesOnePageAndPageNumbersCanBeLeftOut) {
  for (bool numbers : {true, false}) {
    SCOPED_TRACE(numbers);
    const Metrics m;
    ZKPrint print;
    SetUpSections(print);
    print.Page().SetPageNumbers(numbers);
    PreviewRun run(print);
    ASSERT_EQ(print.StartPrint(), PrintResult::Finished);
    ASSERT_EQ(run.pages.size(), 1u);
    // The only page is also the last one, so no NewPage event is raised for it.
    EXPECT_TRUE(run.announced.empty());
    EXPECT_TRUE(ItemsOfSize(*run.pages[0], 8).empty());
    const auto footer = ItemsOfSize(*run.pages[0], 9);
    EXPECT_EQ(Texts(footer), (numbers ? QStringList{"Orbelle", "Page 1"} : QStringList{"Orbelle"}));
    // Without numbers the footer keeps its place: an empty page line is still below it.
    EXPECT_NEAR(footer[0].y, m.y0, 1e-6);
  }

  // The band reserves "Page 1" either way, so pages hold the same lines.
  std::vector<size_t> firstPage;
  for (bool numbers : {true, false}) {
    ZKPrint print;
    SetUpSections(print);
    print.Page().SetPageNumbers(numbers);
    // Far more lines than a page should take, so that the comparison is between pages filled to
    // the limit and not between two short bodies.
    print.Body().SetText(NumberedLines(1, 200));
    PreviewRun run(print);
    ASSERT_EQ(print.StartPrint(), PrintResult::Finished);
    firstPage.push_back(ItemsOfSize(*run.pages[0], 8).size());
  }
  EXPECT_EQ(firstPage[0], firstPage[1]);
}

TEST(PrintLayout, OnlyTheHeaderBottomAndFooterTopRulesAreDrawn) {
  ZKPrint print;
  SetUpSections(print);
  print.Header().Border().SetBottom(0);
  print.Header().Border().SetTop(5);
  // A negative width counts as no rule, just as zero does for the header's bottom. The other
  // widths are positive but belong to sides that are never drawn.
  print.Footer().Border().SetTop(-1);
  print.Footer().Border().SetBottom(5);
  print.Body().Border().SetBottom(30);
  print.Body().Border().SetTop(30);
  print.Body().SetText("body");
  PreviewRun run(print);
  ASSERT_EQ(print.StartPrint(), PrintResult::Finished);
  EXPECT_TRUE(LineItems(*run.pages[0]).empty());

  print.Header().Border().SetBottom(3);
  print.Footer().Border().SetTop(1);
  // Puts a fresh page in place as the destination. The first run's handler stays connected too,
  // but a body of one line fills no page, so neither handler is called.
  PreviewRun again(print);
  ASSERT_EQ(print.StartPrint(), PrintResult::Finished);
  const auto rules = LineItems(*again.pages[0]);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].width, 3);
  EXPECT_EQ(rules[1].width, 1);
}

TEST(PrintLayout, MisspelledArialDefaultGivesASansSerifFace) {
  ZKPrint print;
  print.SetShowStatus(false);
  // No font name is set in any section, so the default "Ariel" has to be turned into a real face
  // for both the body and the page number.
  print.Body().SetText("body");
  auto page = NewPage();
  ASSERT_EQ(print.StartPrint(page), PrintResult::Finished);
  const auto items = TextItems(*page);
  ASSERT_FALSE(items.empty());
  for (const auto &item : items) {
    EXPECT_EQ(item.font.family(), "Arial");
    EXPECT_EQ(item.font.styleHint(), QFont::SansSerif);
    // QFontInfo describes the font the system actually matched, whereas the two checks above look
    // at the font that was asked for.
    EXPECT_FALSE(QFontInfo(item.font).fixedPitch());
  }
  // A size that is not a number of points cannot be applied.
  EXPECT_FALSE(PainterDestination::MakeFont("Arial", "ten", false, false));
  // Zero is a number but not a usable point size, so it is refused as well. Fractions are
  // accepted.
  EXPECT_FALSE(PainterDestination::MakeFont("Arial", "0", false, false));
  EXPECT_TRUE(PainterDestination::MakeFont("Arial", "8.5", false, false));
}

TEST(PrintLayout, PreviewPicturesShowTheirPages) {
  QWidget frame;
  std::vector<PagePicture *> pictures;
  auto addPicture = [&] {
    // The frame owns the picture as its Qt parent and deletes it. The vector only refers to it, so
    // the frame must outlive its use.
    pictures.push_back(new PagePicture(&frame));
    pictures.back()->SetPageSize(kPageWidth, kPageHeight);
  };
  addPicture();

  ZKPrint print;
  SetUpSections(print);
  print.SetAutoNewPage(false);
  print.Body().SetText(NumberedLines(1, 150));
  QObject::connect(&print, &ZKPrint::NewPage, &print, [&](qint16) {
    addPicture();
    // The next page needs its own picture before Pause is cleared. Otherwise the engine would go
    // on drawing on the picture that is already full.
    print.SetDestination(pictures.back()->Destination());
    print.SetPause(false);
  });
  ASSERT_EQ(print.StartPrint(pictures.front()->Destination()), PrintResult::Finished);
  ASSERT_GE(pictures.size(), 2u);
  for (PagePicture *picture : pictures) {
    const QImage &image = picture->Destination()->Image();
    EXPECT_EQ(picture->size(), image.size());
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        dark += qGray(image.pixel(x, y)) < 128;
    // Recorded items alone would not prove that anything was painted, so the pixels themselves are
    // counted.
    EXPECT_GT(dark, 100);
    picture->Clear();
    EXPECT_TRUE(picture->Destination()->Items().empty());
  }
}

} // namespace
