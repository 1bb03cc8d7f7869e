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

TEST(WindowLayout, TilesCoverTheAreaWithoutGaps) {
  const QRect area(0, 0, 800, 601);
  const auto horizontal = windowlayout::TileHorizontally(3, area);
  ASSERT_EQ(horizontal.size(), 3u);
  EXPECT_EQ(horizontal[0], QRect(0, 0, 800, 200));
  EXPECT_EQ(horizontal[1], QRect(0, 200, 800, 200));
  EXPECT_EQ(horizontal[2], QRect(0, 400, 800, 201)); // the last takes the remainder
  const auto vertical = windowlayout::TileVertically(3, area);
  EXPECT_EQ(vertical[0], QRect(0, 0, 266, 601));
  EXPECT_EQ(vertical[2], QRect(532, 0, 268, 601));
  EXPECT_TRUE(windowlayout::TileVertically(0, area).empty());
}

TEST(WindowLayout, IconsFillRowsFromTheBottomLeft) {
  const auto icons = windowlayout::ArrangeIcons(5, QRect(0, 0, 400, 300), QSize(160, 30));
  ASSERT_EQ(icons.size(), 5u);
  EXPECT_EQ(icons[0], QRect(0, 270, 160, 30));
  EXPECT_EQ(icons[1], QRect(160, 270, 160, 30));
  EXPECT_EQ(icons[2], QRect(0, 240, 160, 30)); // two to a row in 400 pixels
}

TEST(WindowLayout, NewWindowsCascadeFromTheLastAndStartAgainAtTheTopLeft) {
  const QRect area(0, 0, 800, 600);
  const struct {
    QSize size;
    std::optional<QPoint> last;
    QPoint place;
  } cases[] = {
      {{760, 570}, std::nullopt, {20, 15}},     // the first: where it was asked to go
      {{400, 300}, QPoint(20, 15), {45, 40}},   // one step on
      {{760, 570}, QPoint(20, 15), {0, 0}},     // one step on would leave the area
      {{400, 300}, QPoint(375, 10), {400, 35}}, // right edge exactly at the area's
      {{400, 300}, QPoint(376, 10), {0, 0}},    // one pixel beyond
      {{400, 300}, QPoint(10, 275), {35, 300}}, // bottom edge exactly at the area's
      {{400, 300}, QPoint(10, 276), {0, 0}},
      {{400, 300}, QPoint(-60, -40), {0, 0}}, // a last window moved partly out
  };
  for (const auto &c : cases)
    EXPECT_EQ(windowlayout::CascadeNext(area, c.size, c.last, 25, QPoint(20, 15)), c.place)
        << c.size.width() << "x" << c.size.height() << " after " << (c.last ? c.last->x() : -1);
}

TEST(WindowLayout, CascadeStepsEachWindowATitleBarOnAndKeepsWhatFits) {
  // 800 x 600 with 30-pixel title bars: a run goes down 600 / 90 = 6 steps.
  const QRect area(10, 20, 800, 600);
  const struct {
    QSize size, minimum;
    QRect placed;
  } cases[] = {
      {{300, 200}, {0, 0}, {10, 20, 300, 200}},       // the first at the top left, its size kept
      {{900, 250}, {0, 0}, {40, 50, 770, 250}},       // as wide as the area leaves it
      {{800, 600}, {100, 50}, {70, 80, 740, 540}},    // a window that filled the area (tiled, maximised)
      {{400, 300}, {400, 300}, {100, 110, 400, 300}}, // a window of fixed size
      {{800, 600}, {790, 590}, {130, 140, 790, 590}}, // one that cannot shrink keeps its least size
      {{300, 200}, {0, 0}, {160, 170, 300, 200}},     {{300, 200}, {0, 0}, {190, 200, 300, 200}},
      {{300, 200}, {0, 0}, {40, 20, 300, 200}}, // the second run starts one step right of the first
      {{300, 200}, {0, 0}, {70, 50, 300, 200}},
  };
  std::vector<windowlayout::CascadeWindow> windows;
  for (const auto &c : cases)
    windows.push_back({c.size, c.minimum});
  const auto rects = windowlayout::Cascade(windows, area, 30);
  ASSERT_EQ(rects.size(), std::size(cases));
  for (size_t i = 0; i < rects.size(); ++i)
    EXPECT_EQ(rects[i], cases[i].placed) << "window " << i;
  EXPECT_TRUE(windowlayout::Cascade({}, area, 30).empty());
  // A window that holds its size (stretched by an arrangement before) goes
  // back to it.
  EXPECT_EQ(windowlayout::Cascade({{{800, 600}, {400, 300}, {400, 300}}}, area, 30).front(), QRect(10, 20, 400, 300));

  // However many windows, no two share a top left corner and every title
  // bar starts inside the area.
  const std::vector<windowlayout::CascadeWindow> many(60, {{800, 600}, {120, 60}});
  QSet<QPair<int, int>> corners;
  for (const QRect &r : windowlayout::Cascade(many, QRect(0, 0, 950, 540), 23)) {
    EXPECT_TRUE(QRect(0, 0, 950, 540).contains(QRect(r.topLeft(), QSize(120, 23)))) << r.x() << "," << r.y();
    corners.insert({r.x(), r.y()});
  }
  EXPECT_EQ(corners.size(), 60);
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
