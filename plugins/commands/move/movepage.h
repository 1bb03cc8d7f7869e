#pragma once
// The pure rules behind the Move page: row and well names, the walking
// patterns over head positions, the pattern list offered for a labware and
// head, the layout of head positions and the channel list. The page only
// wires these to its controls.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace move {

// The name of row `row` counted from 1: "A" to "Z", then "AA" to "AZ".
// Empty outside 1 to 52.
QString RowName(int row);

// The well name of (row, column), both counted from 1: "A1", "H12", "AF48".
QString WellName(int row, int column);

// One item of the pattern list: the key names its icon and its walk.
struct PatternItem {
  QString Key;
  QString Text;
};

// The sixteen walking patterns in list order.
const QList<PatternItem> &AllPatterns();

// The pattern list offered for a labware of `wells` wells and a head of
// `channels` channels (empty for a combination that has no pattern).
QList<PatternItem> PatternItems(int wells, int channels);

// The comma-terminated well list walked by pattern `key` over rows
// `rowStart`..`rowEnd` and columns `columnStart`..`columnEnd` with the
// given steps (the pattern decides their signs). Any start or end below 1,
// any step below 1 or an unknown key gives the empty text.
QString WalkPattern(const QString &key, int rowStart, int rowEnd, int rowStep, int columnStart, int columnEnd,
                    int columnStep);

// Takes the well (row, column) out of the comma-terminated list `text` when
// it is there as a whole name, else appends it. True when it was appended.
bool ToggleWell(QString &text, int row, int column);

// Head positions: rows and columns of placements of the head.
struct PositionLayout {
  int Rows = 1;
  int Columns = 1;
};

// The head positions for `channels` channels on `wells` wells; with the
// 96/384 module the position's travel flags limit them.
PositionLayout HeadPositionLayout(int channels, int wells, bool module96384 = false, bool columnTravel = true,
                                  bool rowTravel = true);

// The entries of the channel list and the one to select (-1 for none).
struct ChannelEntry {
  QString Text;
  int Channels = 0;
};
struct ChannelList {
  QList<ChannelEntry> Entries;
  int Selected = -1;
};
ChannelList ChannelEntries(int wells, bool microtiter, int installedChannels);

} // namespace move
