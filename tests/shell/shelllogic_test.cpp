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

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QString OrbelleIni() { return AppDataFile(QStringLiteral("Orbelle.ini")); }

// ---------------------------------------------------------------- recent files

TEST(RecentFiles, NewFileFirstEmptyKeysPassedOverDuplicatesDroppedWithoutCase) {
  testsupport::WriteFile(OrbelleIni(), "[General]\nMRU_1=/d/A.obs\nMRU_2=\nMRU_3=/d/a.OBS\nMRU_4=/d/B.obs\n"
                                       "MRU_5=/old/C.obs\n");
  const QStringList files = recentfiles::Merge(recentfiles::Read(OrbelleIni()), QStringLiteral("/d/D.obs"));
  EXPECT_EQ(files, (QStringList{"/d/D.obs", "/d/A.obs", "/d/B.obs", "/old/C.obs"}));
  recentfiles::Write(OrbelleIni(), files);
  // The same keys read and written; the keys after the list are emptied.
  EXPECT_EQ(recentfiles::Read(OrbelleIni()),
            (QStringList{"/d/D.obs", "/d/A.obs", "/d/B.obs", "/old/C.obs", "", "", "", "", "", ""}));
}

TEST(RecentFiles, ReopenedFileMovesToTopAndTenAreKept) {
  QStringList stored;
  for (int i = 1; i <= 10; ++i)
    stored << QStringLiteral("/f/%1.obs").arg(i);
  EXPECT_EQ(recentfiles::Merge(stored, QString()), stored); // all ten shown without a new file
  const QStringList reopened = recentfiles::Merge(stored, QStringLiteral("/F/5.OBS"));
  ASSERT_EQ(reopened.size(), 10);
  EXPECT_EQ(reopened.first(), "/F/5.OBS");
  EXPECT_EQ(reopened.count("/f/5.obs"), 0);
  EXPECT_EQ(reopened.last(), "/f/10.obs");
  const QStringList added = recentfiles::Merge(stored, QStringLiteral("/new.obs"));
  EXPECT_EQ(added.size(), 10);
  EXPECT_EQ(added.last(), "/f/9.obs"); // the oldest drops off
}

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
