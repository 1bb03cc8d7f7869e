// The pure rules of the Move page: names, walks, pattern lists, head
// position layouts, channel lists and the toggling of a well.
#include "move/movepage.h"

#include <gtest/gtest.h>

namespace {

using move::PatternItems;
using move::WalkPattern;

// Every name gets a comma after it, the last one too, because a walk is expected to end with a
// comma: {"A1", "A3"} becomes "A1,A3,".
QString Wells(std::initializer_list<const char *> names) {
  QString text;
  for (const char *name : names)
    text += QString::fromLatin1(name) + u',';
  return text;
}

TEST(MovePageNames, RowAndWellNames) {
  // Rows count from 1. Single letters end at 26 and double letters at 52 (AZ), and a number on
  // either side of 1 to 52 must give an empty name.
  const std::pair<int, const char *> rows[] = {{1, "A"},   {8, "H"},   {26, "Z"}, {27, "AA"}, {28, "AB"},
                                               {32, "AF"}, {52, "AZ"}, {0, ""},   {53, ""}};
  for (const auto &[row, name] : rows)
    EXPECT_EQ(move::RowName(row), QString::fromLatin1(name)) << row;
  EXPECT_EQ(move::WellName(8, 12), "H12");
  EXPECT_EQ(move::WellName(32, 48), "AF48");
}

TEST(MovePagePatterns, SixteenPatternsOnThreeByThree) {
  // The key spells out the walk: T or B is the starting row edge, L or R the starting column edge,
  // an S marks a snake that turns back on every other line, and COL or ROW says which direction is
  // finished first.
  struct Case {
    const char *key;
    const char *wells;
  };
  const Case cases[] = {
      {"TLCOL", "A1 B1 C1 A2 B2 C2 A3 B3 C3"},  {"TLROW", "A1 A2 A3 B1 B2 B3 C1 C2 C3"},
      {"TRCOL", "A3 B3 C3 A2 B2 C2 A1 B1 C1"},  {"TRROW", "A3 A2 A1 B3 B2 B1 C3 C2 C1"},
      {"BLCOL", "C1 B1 A1 C2 B2 A2 C3 B3 A3"},  {"BLROW", "C1 C2 C3 B1 B2 B3 A1 A2 A3"},
      {"BRCOL", "C3 B3 A3 C2 B2 A2 C1 B1 A1"},  {"BRROW", "C3 C2 C1 B3 B2 B1 A3 A2 A1"},
      {"TLSCOL", "A1 B1 C1 C2 B2 A2 A3 B3 C3"}, {"TLSROW", "A1 A2 A3 B3 B2 B1 C1 C2 C3"},
      {"TRSCOL", "A3 B3 C3 C2 B2 A2 A1 B1 C1"}, {"TRSROW", "A3 A2 A1 B1 B2 B3 C3 C2 C1"},
      {"BLSCOL", "C1 B1 A1 A2 B2 C2 C3 B3 A3"}, {"BLSROW", "C1 C2 C3 B3 B2 B1 A1 A2 A3"},
      {"BRSCOL", "C3 B3 A3 A2 B2 C2 C1 B1 A1"}, {"BRSROW", "C3 C2 C1 B1 B2 B3 A3 A2 A1"},
  };
  // An assertion that ends the test, because the loop below indexes the list up to 15. The loop
  // also fixes the order of the patterns, not just their number.
  ASSERT_EQ(move::AllPatterns().size(), 16);
  for (int i = 0; i < 16; ++i) {
    const QString key = QString::fromLatin1(cases[i].key);
    EXPECT_EQ(move::AllPatterns()[i].Key, key);
    // The range has to start at the corner the key names, so the bounds are derived from its first
    // two letters. BRCOL, for example, walks rows 3 to 1 and columns 3 to 1.
    const bool top = key[0] == u'T', left = key[1] == u'L';
    // The table separates wells with spaces for legibility; this turns "A1 B1" into "A1,B1,", the
    // form a walk returns.
    const QString expected = QString::fromLatin1(cases[i].wells).replace(u' ', u',') + u',';
    EXPECT_EQ(WalkPattern(key, top ? 1 : 3, top ? 3 : 1, 1, left ? 1 : 3, left ? 3 : 1, 1), expected) << cases[i].key;
  }
}

TEST(MovePagePatterns, UnevenStepsWrongCornersAndBadInput) {
  // The arguments are first row, last row and row step, then the same three for columns. Step 2
  // over 1 to 3 visits 1 and 3 in both directions.
  EXPECT_EQ(WalkPattern("TLROW", 1, 3, 2, 1, 3, 2), Wells({"A1", "A3", "C1", "C3"}));
  // A step larger than the range still visits the starting row: 1 is taken, 6 lies past 3.
  EXPECT_EQ(WalkPattern("TLROW", 1, 3, 5, 1, 3, 1), Wells({"A1", "A2", "A3"}));
  // The backward pass starts from the chosen end, not the last column reached.
  EXPECT_EQ(WalkPattern("TLSROW", 1, 2, 1, 1, 4, 2), Wells({"A1", "A3", "B4", "B2"}));
  // The bounds must run the way the key does. TL needs rows going down the plate, so 3 to 1 gives
  // nothing, and TR below needs columns going from high to low.
  EXPECT_EQ(WalkPattern("TLROW", 3, 1, 1, 1, 3, 1), "");
  EXPECT_EQ(WalkPattern("TRROW", 1, 3, 1, 1, 3, 1), "");
  // Rows 25 to 28 cross from single to double letters, and equal first and last columns are a
  // valid range of one.
  EXPECT_EQ(WalkPattern("TLCOL", 25, 28, 1, 1, 1, 1), Wells({"Y1", "Z1", "AA1", "AB1"}));
  // No selection or a step below 1: nothing, never an endless walk.
  EXPECT_EQ(WalkPattern("TLROW", 0, 3, 1, 1, 3, 1), "");
  EXPECT_EQ(WalkPattern("TLROW", 1, 3, 0, 1, 3, 1), "");
  EXPECT_EQ(WalkPattern("TLROW", 1, 3, 1, 1, 3, -1), "");
  // A key with an unknown corner is answered with empty text as well.
  EXPECT_EQ(WalkPattern("XXROW", 1, 3, 1, 1, 3, 1), "");
}

TEST(MovePagePatterns, OneDirectionWalks) {
  // Eight channels on 96 wells: one row of twelve positions.
  EXPECT_EQ(WalkPattern(PatternItems(96, 8)[0].Key, 1, 1, 1, 1, 12, 3), Wells({"A1", "A4", "A7", "A10"}));
  // The second entry starts at the right, so the columns are passed from 12 down to 1.
  EXPECT_EQ(WalkPattern(PatternItems(96, 8)[1].Key, 1, 1, 1, 12, 1, 1),
            Wells({"A12", "A11", "A10", "A9", "A8", "A7", "A6", "A5", "A4", "A3", "A2", "A1"}));
  // One position leaves nothing to choose, so a single pattern is offered, and its walk is one
  // well.
  ASSERT_EQ(PatternItems(96, 96).size(), 1);
  EXPECT_EQ(WalkPattern(PatternItems(96, 96)[0].Key, 1, 1, 1, 1, 1, 1), "A1,");
}

TEST(MovePagePatterns, ListByWellsAndChannels) {
  // With all set to false, an empty texts list is meant literally: the combination must offer no
  // patterns, as for 16 channels on 96 wells.
  struct Case {
    int wells, channels;
    QStringList texts; // empty list stands for "the sixteen patterns" when all is true
    bool all;
  };
  const QStringList row = {"Start left move right", "Start right move left"};
  const QStringList column = {"Start top move down", "Start bottom move up"};
  const QStringList single = {"Start top left"};
  // The choice follows the free directions of the head. Eight channels on 96 wells can only shift
  // along the columns and get two row patterns; on 384 wells they also have two row positions, so
  // all sixteen apply.
  const Case cases[] = {
      {96, 1, {}, true},         {96, 8, row, false},  {96, 12, column, false}, {96, 96, single, false},
      {96, 16, {}, false},       {96, 384, {}, false}, {384, 1, {}, true},      {384, 8, {}, true},
      {384, 12, {}, true},       {384, 96, {}, true},  {384, 16, row, false},   {384, 24, column, false},
      {384, 384, single, false}, {1536, 8, {}, true},  {1536, 384, {}, true},   {48, 1, {}, false},
  };
  for (const Case &c : cases) {
    const auto items = PatternItems(c.wells, c.channels);
    QStringList texts;
    for (const auto &item : items)
      texts << item.Text;
    if (c.all)
      EXPECT_EQ(items.size(), 16) << c.wells << "/" << c.channels;
    else
      EXPECT_EQ(texts, c.texts) << c.wells << "/" << c.channels;
  }
  // The short lists carry the same keys as the full set, so WalkPattern accepts them unchanged.
  EXPECT_EQ(PatternItems(96, 8)[1].Key, "TRROW");
  EXPECT_EQ(PatternItems(96, 12)[1].Key, "BLCOL");
}

TEST(MovePageToggle, WholeNamesOnly) {
  QString text = "A1,";
  // Row and column count from 1, so 2, 3 is B3. The text is changed in place, and the result is
  // true when the well was added and false when it was removed.
  EXPECT_TRUE(move::ToggleWell(text, 2, 3));
  EXPECT_EQ(text, "A1,B3,");
  EXPECT_FALSE(move::ToggleWell(text, 2, 3));
  EXPECT_EQ(text, "A1,");
  // "AA1," contains "A1,", so a plain substring search would take A1 as already selected and cut
  // into AA1.
  text = "AA1,";
  EXPECT_TRUE(move::ToggleWell(text, 1, 1));
  EXPECT_EQ(text, "AA1,A1,");
  // Removing B1 must leave the tail of AB1 alone, even though that comes first in the text.
  text = "AB1,B1,";
  EXPECT_FALSE(move::ToggleWell(text, 2, 1));
  EXPECT_EQ(text, "AB1,");
  EXPECT_FALSE(move::ToggleWell(text, 28, 1));
  EXPECT_EQ(text, "");
  // Adding to an empty text must not produce a leading comma.
  EXPECT_TRUE(move::ToggleWell(text, 1, 1));
  EXPECT_EQ(text, "A1,");
}

TEST(MovePageLayout, HeadPositionsAndTravelLimits) {
  struct Case {
    int channels, wells;
    bool module, columnTravel, rowTravel;
    int rows, columns;
  };
  // Rows and Columns count the places the head can take, not wells: 8 channels on 384 wells have 2
  // by 24. Combinations that do not fit, such as 48 on 96, are expected as 1 by 1.
  const Case cases[] = {
      {96, 96, false, true, true, 1, 1},
      {96, 384, false, true, true, 2, 2},
      {96, 1536, false, true, true, 4, 4},
      {384, 384, false, true, true, 1, 1},
      {384, 1536, false, true, true, 2, 2},
      {1, 96, false, true, true, 8, 12},
      {1, 384, false, true, true, 16, 24},
      {1, 1536, false, true, true, 32, 48},
      {8, 96, false, true, true, 1, 12},
      {8, 384, false, true, true, 2, 24},
      {8, 1536, false, true, true, 4, 48},
      {12, 96, false, true, true, 8, 1},
      {12, 384, false, true, true, 16, 2},
      {12, 1536, false, true, true, 32, 4},
      {16, 96, false, true, true, 1, 1},
      {16, 384, false, true, true, 1, 24},
      {16, 1536, false, true, true, 2, 48},
      {24, 96, false, true, true, 1, 1},
      {24, 384, false, true, true, 16, 1},
      {24, 1536, false, true, true, 32, 2},
      {1, 24, false, true, true, 1, 1},
      {48, 96, false, true, true, 1, 1},
      // The module's travel limits.
      {8, 96, true, false, true, 1, 1},
      {8, 384, true, false, true, 2, 2},
      {8, 1536, true, false, true, 4, 4},
      {16, 96, true, false, true, 1, 0},
      {16, 384, true, false, true, 1, 1},
      {16, 1536, true, false, true, 2, 2},
      {12, 96, true, true, false, 1, 1},
      {12, 384, true, true, false, 2, 2},
      {12, 1536, true, true, false, 4, 4},
      {24, 96, true, true, false, 1, 0},
      {24, 384, true, true, false, 1, 1},
      {24, 1536, true, true, false, 2, 2},
      // Flags that allow travel, or another module: no limit.
      {8, 96, true, true, false, 1, 12},
      {12, 384, true, false, true, 16, 2},
      {8, 96, false, false, false, 1, 12},
  };
  for (const Case &c : cases) {
    const auto layout = move::HeadPositionLayout(c.channels, c.wells, c.module, c.columnTravel, c.rowTravel);
    EXPECT_EQ(layout.Rows, c.rows) << c.channels << " on " << c.wells << " module " << c.module;
    EXPECT_EQ(layout.Columns, c.columns) << c.channels << " on " << c.wells << " module " << c.module;
  }
}

TEST(MovePageChannels, EntriesAndSelection) {
  struct Case {
    int wells;
    bool microtiter;
    int installed;
    QList<int> channels;
    int selected;
  };
  // For a microtiter plate the entries depend on the well count and the largest is selected,
  // whatever is installed. Otherwise the entries are 1, 8 and 12, and the installed count is
  // selected if listed, else 1, as with 96 installed.
  const Case cases[] = {
      {96, true, 1, {8, 12, 96}, 96},      {384, true, 1, {8, 12, 16, 24, 96, 384}, 384},
      {1536, true, 8, {16, 24, 384}, 384}, {48, true, 1, {}, 0},
      {96, false, 1, {1, 8, 12}, 1},       {96, false, 8, {1, 8, 12}, 8},
      {384, false, 12, {1, 8, 12}, 12},    {0, false, 96, {1, 8, 12}, 1},
  };
  for (const Case &c : cases) {
    const auto list = move::ChannelEntries(c.wells, c.microtiter, c.installed);
    QList<int> channels;
    for (const auto &entry : list.Entries)
      channels << entry.Channels;
    EXPECT_EQ(channels, c.channels) << c.wells;
    // Selected is an index into Entries, while the table holds a channel count. An empty list must
    // report -1; otherwise value() yields a default entry for a bad index, so the comparison fails
    // instead of reading out of bounds.
    if (c.channels.isEmpty())
      EXPECT_EQ(list.Selected, -1);
    else
      EXPECT_EQ(list.Entries.value(list.Selected).Channels, c.selected) << c.wells;
  }
  EXPECT_EQ(move::ChannelEntries(96, false, 1).Entries[0].Text, "1 channel");
  EXPECT_EQ(move::ChannelEntries(96, true, 1).Entries[2].Text, "96 channels");
}

} // namespace
