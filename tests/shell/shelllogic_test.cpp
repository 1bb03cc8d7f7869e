#include "appdata.h"
#include "inihelper.h"
#include "shell/formlist.h"
#include "shell/pipettor.h"
#include "shell/recentfiles.h"
#include "shell/shellstrings.h"
#include "shell/toolboxbuttons.h"
#include "shell/windowlayout.h"
#include "shelltesthelpers.h"
#include "testsupport.h"

#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QString OrbelleIni() { return AppDataFile(QStringLiteral("Orbelle.ini")); }

// ---------------------------------------------------------------- recent files

struct RecentCase {
  const char *name;
  const char *ini;    // the [General] keys before
  const char *opened; // the file opened or saved ("" for none)
  QStringList shown;  // the menu afterwards, most recent first
  QStringList keys;   // MRU_1 .. MRU_10 afterwards
};

QString TenStored() {
  QString ini;
  for (int i = 1; i <= 10; ++i)
    ini += QStringLiteral("MRU_%1=/f/%1.obs\n").arg(i);
  return ini;
}

QStringList Numbered(int from, int to) {
  QStringList files;
  for (int i = from; i <= to; ++i)
    files << QStringLiteral("/f/%1.obs").arg(i);
  return files;
}

class RecentFilesTest : public ::testing::TestWithParam<RecentCase> {};

TEST_P(RecentFilesTest, ReadsNineKeysAndWritesOnlyTheShownOnes) {
  const RecentCase &c = GetParam();
  const QString ini = QString::fromUtf8(c.ini) == QLatin1String("ten") ? TenStored() : QString::fromUtf8(c.ini);
  testsupport::WriteFile(OrbelleIni(), "[General]\n" + ini.toUtf8());
  IniHelper::ClearCache();
  const QStringList files = recentfiles::Merge(recentfiles::Read(OrbelleIni()), QString::fromUtf8(c.opened));
  EXPECT_EQ(files, c.shown);
  recentfiles::Write(OrbelleIni(), files);
  IniHelper::ClearCache();
  QStringList keys;
  for (int n = 1; n <= 10; ++n)
    keys << IniHelper().ReadValue(QStringLiteral("General"), QStringLiteral("MRU_%1").arg(n), OrbelleIni(), QString());
  EXPECT_EQ(keys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(Examples, RecentFilesTest,
                         ::testing::Values(
                             // An empty key is passed over, a duplicate dropped whatever its case,
                             // and the key after the written ones keeps its old value.
                             RecentCase{"GapAndDuplicate",
                                        "MRU_1=/d/A.obs\nMRU_2=\nMRU_3=/d/a.OBS\nMRU_4=/d/B.obs\n",
                                        "/d/D.obs",
                                        {"/d/D.obs", "/d/A.obs", "/d/B.obs"},
                                        {"/d/D.obs", "/d/A.obs", "/d/B.obs", "/d/B.obs", "", "", "", "", "", ""}},
                             // A file already listed moves to the top.
                             RecentCase{"ReopenedMovesUp",
                                        "MRU_1=/d/A.obs\nMRU_2=/d/B.obs\nMRU_3=/d/C.obs\n",
                                        "/D/c.OBS",
                                        {"/D/c.OBS", "/d/A.obs", "/d/B.obs"},
                                        {"/D/c.OBS", "/d/A.obs", "/d/B.obs", "", "", "", "", "", "", ""}},
                             // Ten stored and no new file: nine shown, key 10 neither read nor
                             // rewritten.
                             RecentCase{"TenStoredNoNewFile", "ten", "", Numbered(1, 9), Numbered(1, 10)},
                             // Ten stored and a new file: the new one and the first nine.
                             RecentCase{"TenStoredAndNewFile", "ten", "/new.obs",
                                        QStringList{"/new.obs"} + Numbered(1, 9),
                                        QStringList{"/new.obs"} + Numbered(1, 9)},
                             RecentCase{"NothingStored", "", "", {}, {"", "", "", "", "", "", "", "", "", ""}}),
                         [](const ::testing::TestParamInfo<RecentCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- pipettor text

struct PipettorCase {
  const char *name;
  const char *ini;
  const char *text;
};

class PipettorTest : public ::testing::TestWithParam<PipettorCase> {};

TEST_P(PipettorTest, Describes) {
  testsupport::WriteFile(AppDataFile(QStringLiteral("Pellion.ini")), GetParam().ini);
  IniHelper::ClearCache();
  EXPECT_EQ(GetPipettorDescription(QStringLiteral("Pellion")), QString::fromUtf8(GetParam().text));
}

const PipettorCase kPipettorCases[] = {
    {"HeadWithoutTips",
     "[HeadType]\nInstalled=2\nItem1=\"One\",1\nItem2=\"8 Channel Head\",300,8\n[TipType]\nInstalled=0\n",
     "8 Channel Head / No tips installed"},
    {"TipsWithoutHead", "[HeadType]\nInstalled=0\n[TipType]\nInstalled=1\nItem1=\"300 uL Tips\",300\n",
     "No pipette head installed / 300 uL Tips"},
    {"HeadAndTips", "[HeadType]\nInstalled=1\nItem1=\"96\"\"Head\",1\n[TipType]\nInstalled=1\nItem1=50 uL,50\n",
     "96Head / 50 uL"},
    {"NoHeadTypeUsesPipettorDefault",
     "[Pipettor]\nDefault=2\nItem1=\"A\"\nItem2=\"Single Channel\",1\n[TipType]\nInstalled=1\n", "Single Channel"},
    {"NonNumericInstalledCountsAsNone", "[HeadType]\nInstalled=abc\n[TipType]\nInstalled=x\n",
     "No pipette head installed / No tips installed"},
    {"MissingItemLeavesItsPartEmpty", "[HeadType]\nInstalled=3\n[TipType]\nInstalled=0\n", " / No tips installed"},
};

INSTANTIATE_TEST_SUITE_P(Table, PipettorTest, ::testing::ValuesIn(kPipettorCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Pipettor, NoSettingsFileGivesEmptyText) {
  EXPECT_EQ(GetPipettorDescription(QStringLiteral("Pellion")), QString());
  EXPECT_EQ(GetPipettorDescription(QStringLiteral("../x")), QString());
}

// ---------------------------------------------------------------- window layout

TEST(WindowLayout, TilesShareTheAreaAndGiveEachWindowItsLeastSize) {
  const struct {
    const char *what;
    QRect area;
    std::vector<QSize> least;
    std::vector<QRect> horizontal, vertical;
  } cases[] = {
      {"even shares, the last takes the remainder",
       {0, 0, 800, 601},
       {{0, 0}, {0, 0}, {0, 0}},
       {{0, 0, 800, 200}, {0, 200, 800, 200}, {0, 400, 800, 201}},
       {{0, 0, 266, 601}, {266, 0, 266, 601}, {532, 0, 268, 601}}},
      {"a window that needs more than its share takes it, the others share the rest",
       {10, 20, 800, 600},
       {{0, 0}, {500, 300}, {0, 0}},
       {{10, 20, 800, 150}, {10, 170, 800, 300}, {10, 470, 800, 150}},
       {{10, 20, 150, 600}, {160, 20, 500, 600}, {660, 20, 150, 600}}},
      {"a second window comes to need its least once the first has taken its",
       {0, 0, 1000, 1000},
       {{0, 0}, {400, 400}, {240, 240}, {0, 0}},
       {{0, 0, 1000, 180}, {0, 180, 1000, 400}, {0, 580, 1000, 240}, {0, 820, 1000, 180}},
       {{0, 0, 180, 1000}, {180, 0, 400, 1000}, {580, 0, 240, 1000}, {820, 0, 180, 1000}}},
      {"two that do not fit side by side go one above the other (and the other way round stay so)",
       {0, 0, 1000, 600},
       {{600, 200}, {600, 200}},
       {{0, 0, 1000, 300}, {0, 300, 1000, 300}},
       {{0, 0, 1000, 300}, {0, 300, 1000, 300}}},
      // Two editors and two tools: side by side, the editors go a row each
      // and the tools share the third (the split that leaves the most
      // height); one above the other, two columns of two.
      {"as many rows (columns) as it takes",
       {0, 0, 1000, 700},
       {{560, 200}, {560, 200}, {400, 300}, {300, 250}},
       {{0, 0, 560, 350}, {0, 350, 560, 350}, {560, 0, 440, 350}, {560, 350, 440, 350}},
       {{0, 0, 1000, 200}, {0, 200, 1000, 200}, {0, 400, 500, 300}, {500, 400, 500, 300}}},
      // Two tall windows at either end of three short ones: in their order
      // each tall one needs a row of its own, 300 + 300 > 500. The tall
      // ones first, they share a row (300 + 150 <= 500), the other
      // windows keeping their places in the list. One above the other
      // (the widths 300, 150 across 500) they fit in their order, in
      // columns of two, two and one.
      {"where the windows in their order fit in no number of rows, the tallest go first",
       {0, 0, 400, 500},
       {{100, 300}, {100, 150}, {100, 150}, {100, 150}, {100, 300}},
       {{0, 0, 133, 300}, {0, 300, 133, 200}, {133, 0, 133, 250}, {133, 250, 133, 250}, {266, 0, 134, 500}},
       {{0, 0, 133, 300}, {266, 0, 134, 300}, {0, 300, 200, 200}, {200, 300, 200, 200}, {133, 0, 133, 300}}},
      {"more than fit even one to a row: the rows overlap inside the area",
       {0, 0, 400, 300},
       {{300, 200}, {300, 200}, {300, 200}},
       {{0, 0, 300, 300}, {50, 0, 300, 300}, {100, 0, 300, 300}},
       {{0, 0, 400, 200}, {0, 50, 400, 200}, {0, 100, 400, 200}}},
      {"a window larger than the area at its least reaches past it",
       {0, 0, 500, 500},
       {{600, 250}},
       {{0, 0, 600, 500}},
       {{0, 0, 600, 500}}},
      {"no window", {0, 0, 500, 500}, {}, {}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(windowlayout::TileHorizontally(c.least, c.area), c.horizontal);
    EXPECT_EQ(windowlayout::TileVertically(c.least, c.area), c.vertical);
  }
}

TEST(WindowLayout, IconsFillRowsFromTheBottomLeft) {
  const auto icons = windowlayout::ArrangeIcons(5, QRect(0, 0, 400, 300), QSize(160, 30));
  ASSERT_EQ(icons.size(), 5u);
  EXPECT_EQ(icons[0], QRect(0, 270, 160, 30));
  EXPECT_EQ(icons[1], QRect(160, 270, 160, 30));
  EXPECT_EQ(icons[2], QRect(0, 240, 160, 30)); // two to a row in 400 pixels
}

TEST(WindowLayout, NewWindowsOpenAtTheFirstPlaceOfACascadeThatCoversNoTitleBar) {
  const QRect area(0, 0, 800, 600);
  const QSize least(200, 150);
  // Title bars a full width apart every 100 pixels down the area.
  std::vector<QRect> bands;
  for (int top = 0; top < 600; top += 100)
    bands.emplace_back(0, top, 800, 100);
  const struct {
    const char *what;
    windowlayout::CascadeWindow window;
    std::vector<QRect> open;
    QRect placed;
  } cases[] = {
      {"the first of an empty area: its top left, its size kept", {{760, 570}, {}}, {}, {0, 0, 760, 570}},
      {"one step on, shrunk to what the area leaves there", {{790, 590}, {}}, {{0, 0, 790, 590}}, {25, 25, 775, 575}},
      {"after two cascaded windows, the third place",
       {{400, 300}, {}},
       {{0, 0, 400, 300}, {25, 25, 400, 300}},
       {50, 50, 400, 300}},
      {"a window moved into the area: the run steps past its title bar",
       {{400, 300}, {}},
       {{100, 100, 500, 300}},
       {125, 125, 400, 300}},
      {"a place before a window that stays clear of its title bar",
       {{200, 150}, {}},
       {{300, 300, 400, 200}},
       {0, 0, 200, 150}},
      {"windows one above the other: below the lower title bar, shrunk to fit",
       {{400, 300}, {}},
       {{0, 0, 800, 300}, {0, 300, 800, 300}},
       {325, 325, 400, 275}},
      // Each place of the run covers three title bars, from 425 down only
      // one (the run ends where less than 150 is left below).
      {"every place covers a title bar: the one that covers fewest", {{400, 300}, {}}, bands, {425, 425, 375, 175}},
      {"no room for its minimum anywhere: the top left",
       {{900, 700}, {900, 700}},
       {{0, 0, 400, 300}},
       {0, 0, 900, 700}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(windowlayout::CascadeNext(area, c.window, c.open, 25, least), c.placed) << c.what;
}

// Every title bar inside the area and under no window in front of it (a
// later one), every window inside the area, no two at one corner.
void ExpectCascadeShowsEveryTitleBar(const std::vector<QRect> &rects, const QRect &area, int step) {
  QSet<QPair<int, int>> corners;
  for (size_t i = 0; i < rects.size(); ++i) {
    const QRect titleBar(rects[i].topLeft(), QSize(rects[i].width(), step));
    EXPECT_TRUE(area.contains(rects[i])) << "window " << i << " leaves the area";
    for (size_t later = i + 1; later < rects.size(); ++later)
      EXPECT_FALSE(rects[later].intersects(titleBar)) << "window " << later << " covers the title bar of " << i;
    corners.insert({rects[i].x(), rects[i].y()});
  }
  EXPECT_EQ(corners.size(), static_cast<qsizetype>(rects.size())) << "two windows share a corner";
}

TEST(WindowLayout, CascadeStepsEachWindowATitleBarOnAndShrinksItToFitFromItsPlace) {
  const QRect area(10, 20, 800, 600);
  const struct {
    const char *what;
    windowlayout::CascadeWindow window;
    QRect placed;
  } cases[] = {
      {"the first at the top left, its size kept", {{300, 200}, {0, 0}}, {10, 20, 300, 200}},
      {"as wide as the area leaves it", {{900, 250}, {0, 0}}, {40, 50, 770, 250}},
      {"a window that filled the area (tiled, maximised)", {{800, 600}, {100, 50}}, {70, 80, 740, 540}},
      {"a window of fixed size", {{400, 300}, {400, 300}}, {100, 110, 400, 300}},
      {"shrunk from its place", {{800, 600}, {0, 0}}, {130, 140, 680, 480}},
      {"smaller than the least", {{100, 80}, {0, 0}}, {160, 170, 100, 80}},
      {"a window that holds its size goes back to it", {{800, 600}, {400, 300}, {400, 300}}, {190, 200, 400, 300}},
  };
  std::vector<windowlayout::CascadeWindow> windows;
  for (const auto &c : cases)
    windows.push_back(c.window);
  const auto rects = windowlayout::Cascade(windows, area, 30, QSize(200, 150));
  ASSERT_EQ(rects.size(), std::size(cases));
  for (size_t i = 0; i < rects.size(); ++i)
    EXPECT_EQ(rects[i], cases[i].placed) << cases[i].what;
  ExpectCascadeShowsEveryTitleBar(rects, area, 30);
  EXPECT_TRUE(windowlayout::Cascade({}, area, 30).empty());
}

TEST(WindowLayout, CascadeOfMoreWindowsThanOneRunHoldsGoesOnInColumnsThatCoverNoTitleBar) {
  // 20 windows, 25-pixel title bars, at least 300 x 200 each: one run would
  // take the last to 475 with 125 pixels left; two columns of ten, 500
  // wide, step 22 across so the last of each keeps 500 - 9 x 22 = 302.
  const QRect area(0, 0, 1000, 600);
  const std::vector<windowlayout::CascadeWindow> twenty(20, {{900, 500}, {120, 60}});
  const auto rects = windowlayout::Cascade(twenty, area, 25, QSize(300, 200));
  ASSERT_EQ(rects.size(), 20u);
  EXPECT_EQ(rects[0], QRect(0, 0, 500, 500));
  EXPECT_EQ(rects[1], QRect(22, 25, 478, 500));
  EXPECT_EQ(rects[9], QRect(198, 225, 302, 375));
  EXPECT_EQ(rects[10], QRect(500, 0, 500, 500));
  EXPECT_EQ(rects[19], QRect(698, 225, 302, 375));
  ExpectCascadeShowsEveryTitleBar(rects, area, 25);

  // Both shipped screens' document areas, any number of windows: editors
  // filling the area and tools larger than it can shrink.
  for (const QRect &screenArea : {QRect(0, 0, 950, 560), QRect(0, 0, 1200, 700)})
    for (const int count : {1, 2, 4, 12, 20, 40}) {
      SCOPED_TRACE(QStringLiteral("%1 windows in %2x%3")
                       .arg(count)
                       .arg(screenArea.width())
                       .arg(screenArea.height())
                       .toStdString());
      std::vector<windowlayout::CascadeWindow> windows;
      for (int i = 0; i < count; ++i)
        windows.push_back(i % 2 ? windowlayout::CascadeWindow{{837, 647}, {290, 120}, {837, 647}}
                                : windowlayout::CascadeWindow{screenArea.size() * 0.95, {120, 60}});
      const auto placed = windowlayout::Cascade(windows, screenArea, 24, screenArea.size() / 3);
      ASSERT_EQ(placed.size(), windows.size());
      ExpectCascadeShowsEveryTitleBar(placed, screenArea, 24);
      for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_TRUE(placed[i].width() >= windows[i].minimum.width() &&
                    placed[i].height() >= windows[i].minimum.height())
            << "window " << i << " below its minimum";
    }

  // More windows than the area can show whole: each at least inside it.
  const std::vector<windowlayout::CascadeWindow> sixty(60, {{837, 647}, {290, 120}, {837, 647}});
  for (const QRect &r : windowlayout::Cascade(sixty, QRect(0, 0, 950, 560), 24, QSize(316, 186)))
    EXPECT_TRUE(QRect(0, 0, 950, 560).contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();

  // A window larger than the area at its minimum: the one run from the top
  // left, at its minimum.
  const auto tooLarge = windowlayout::Cascade({{{300, 200}, {0, 0}}, {{900, 700}, {900, 700}}}, area, 25);
  EXPECT_EQ(tooLarge[1], QRect(25, 25, 900, 700));
}

// ---------------------------------------------------------------- toolbox buttons

QStringList Describe(const std::vector<ToolboxButton> &buttons) {
  QStringList out;
  for (const auto &b : buttons) {
    switch (b.kind) {
    case ToolboxButton::Command:
      out << b.key + QLatin1Char('[') + b.toolTip + QLatin1Char('|') + b.caption + QLatin1Char(']');
      break;
    case ToolboxButton::Filler:
      out << (b.enabled ? QStringLiteral("filler(enabled)") : QStringLiteral("filler"));
      break;
    case ToolboxButton::Separator: out << QStringLiteral("separator"); break;
    }
  }
  return out;
}

TEST(ToolboxButtons, IntrinsicThenFillerSeparatorAndInstrumentCommands) {
  TestDriver driver(SmallTemplates(), nullptr);
  // Three intrinsic commands (the root gets none), a filler to finish the
  // row, the separator, two instrument commands.
  EXPECT_EQ(Describe(BuildToolboxButtons(driver.CmdTemplates().get(), true)),
            (QStringList{"NOTE[Note |Note]", "REPEATLOOP[Repeat Loop |Repeat]", "SHELL[Shell |Shell]", "filler",
                         "separator", "TipCollect[Tip Collect |Tip]", "ASPIRATE[Aspirate |Aspirate]", "filler"}));
  // Without captions the buttons carry none; an even end needs no filler.
  auto specs = SmallTemplates();
  specs.push_back({QStringLiteral("DISPENSE"), QStringLiteral("Dispense"), false, false});
  TestDriver odd(specs, nullptr);
  const auto buttons = BuildToolboxButtons(odd.CmdTemplates().get(), false);
  EXPECT_EQ(Describe(buttons).last(), "DISPENSE[Dispense |]");
  EXPECT_EQ(buttons.front().caption, QString());
}

TEST(ToolboxButtons, OnlyIntrinsicHasNoSeparatorAndRootsOnlyGiveNothing) {
  TestDriver intrinsic({{QStringLiteral("NOTE"), QStringLiteral("Note"), true, false},
                        {QStringLiteral("SHELL"), QStringLiteral("Shell"), true, false}},
                       nullptr);
  EXPECT_EQ(Describe(BuildToolboxButtons(intrinsic.CmdTemplates().get(), false)),
            (QStringList{"NOTE[Note |]", "SHELL[Shell |]"}));
  TestDriver roots({{QStringLiteral("MAINSEQUENCE"), QStringLiteral("Main Sequence"), true, true}}, nullptr);
  EXPECT_TRUE(BuildToolboxButtons(roots.CmdTemplates().get(), true).empty());
  EXPECT_TRUE(BuildToolboxButtons(nullptr, true).empty());
  // Roots still get their images, valid and invalid, beside the drag pictures.
  const auto images = BuildToolboxImages(roots.CmdTemplates().get(), 16);
  EXPECT_TRUE(images.contains("MAINSEQUENCE"));
  EXPECT_TRUE(images.contains("MAINSEQUENCEINVALID"));
  EXPECT_FALSE(images.value("DRAG").isNull());
  EXPECT_FALSE(images.value("NODRAG").isNull());
}

// ---------------------------------------------------------------- window list

TEST(FormList, KeysRunOnAndRemoveAlwaysRaisesUnload) {
  FormList list;
  QSignalSpy unload(&list, &FormList::Unload);
  EXPECT_EQ(list.NextKey(), 1);
  EXPECT_EQ(list.NextKey(), 2);
  QWidget a, b;
  list.Add(&a, QStringLiteral("1"));
  const LoadedForm again = list.Add(&b, QStringLiteral("1"));
  EXPECT_EQ(again.Form, &b); // returned, but not stored
  EXPECT_EQ(list.Count(), 1);
  list.Remove(QStringLiteral("7"));
  EXPECT_EQ(unload.count(), 1);
  EXPECT_EQ(list.Count(), 1);
  // Far beyond a 16-bit counter the keys still grow.
  for (int i = 0; i < 40000; ++i)
    list.NextKey();
  EXPECT_EQ(list.NextKey(), 40003);
}

TEST(FormList, MostRecentIsTheLastInFrontOfThoseLeft) {
  FormList list;
  QWidget a, b, c;
  list.Add(&a, QStringLiteral("1"));
  list.Add(&b, QStringLiteral("2"));
  EXPECT_EQ(list.MostRecent()->Key, "2"); // a window counts from its registration
  list.Add(&c, QStringLiteral("3"));
  list.Activated(QStringLiteral("1"));
  list.Activated(QStringLiteral("3"));
  list.Activated(QStringLiteral("9")); // not registered: nothing changes
  EXPECT_EQ(list.MostRecent()->Key, "3");
  list.Remove(QStringLiteral("3"));
  EXPECT_EQ(list.MostRecent()->Key, "1");
  const auto notA = [&a](const LoadedForm &entry) { return entry.Form != &a; };
  EXPECT_EQ(list.MostRecent(notA)->Key, "2");
  list.Remove(QStringLiteral("2"));
  EXPECT_FALSE(list.MostRecent(notA));
  list.Remove(QStringLiteral("1"));
  EXPECT_FALSE(list.MostRecent());
}

// ---------------------------------------------------------------- language

TEST(ShellStrings, NumbersAndLanguageTwo) {
  EXPECT_EQ(shell::LoadLanguageString(0), "Edit Global Values");
  EXPECT_EQ(shell::LoadLanguageString(9), "Sequence File Editor");
  EXPECT_EQ(shell::LoadLanguageString(110), "&File");
  EXPECT_EQ(shell::LoadLanguageString(7), "Toolbox");
  EXPECT_EQ(shell::LoadLanguageString(122), QString()); // resource 1122 does not exist
  testsupport::WriteFile(OrbelleIni(), "[General]\nLanguage=2\n");
  IniHelper::ClearCache();
  EXPECT_EQ(shell::LoadLanguageString(110), QString());
  EXPECT_EQ(shell::Caption(110, QStringLiteral("designed")), "designed");
}

} // namespace
