/*
 * Turns the choices for a Move into well lists and works out which choices a plate size and
 * channel count allow. ChannelEntries and PatternItems supply the options, and a key from
 * PatternItems is in the form WalkPattern reads. WalkPattern builds a list through WellName, and
 * ToggleWell edits a list of the same form, with a comma after each name. HeadPositionLayout
 * separately looks up a row and column layout. The functions share no changeable state, so results
 * depend on the arguments alone.
 */
#include "movepage.h"

#include <QStringList>

namespace move {

// Rows count from 1: 26 is Z, 27 is AA and 28 is AB, up to 52 (AZ). Any other row gives an empty
// name, which WellName would turn into a bare column number.
QString RowName(int row) {
  if (row >= 1 && row <= 26)
    return QString(QChar(u'A' + row - 1));
  if (row >= 27 && row <= 52)
    return QStringLiteral("A") + QChar(u'A' + row - 27);
  return {};
}

QString WellName(int row, int column) { return RowName(row) + QString::number(column); }

// Each key spells its walk: T or B for the starting row side, L or R for the starting column side,
// an optional S for serpentine, then COL or ROW for the direction finished first. WalkPattern
// decodes these letters, so a new key must keep that form.
const QList<PatternItem> &AllPatterns() {
  static const QList<PatternItem> patterns = {
      {"TLCOL", "Start top left move down then right"},
      {"TLROW", "Start top left move right then down"},
      {"TRCOL", "Start top right move down then left"},
      {"TRROW", "Start top right move left then down"},
      {"BLCOL", "Start bottom left move up then right"},
      {"BLROW", "Start bottom left move right then up"},
      {"BRCOL", "Start bottom right move up then left"},
      {"BRROW", "Start bottom right move left then up"},
      {"TLSCOL", "Start top left move down then right in S pattern"},
      {"TLSROW", "Start top left move right then down in S pattern"},
      {"TRSCOL", "Start top right move down then left in S pattern"},
      {"TRSROW", "Start top right move left then down in S pattern"},
      {"BLSCOL", "Start bottom left move up then right in S pattern"},
      {"BLSROW", "Start bottom left move right then up in S pattern"},
      {"BRSCOL", "Start bottom right up then left in S pattern"},
      {"BRSROW", "Start bottom right move left then up in S pattern"},
  };
  return patterns;
}

// A head that fills a whole column or row leaves one direction to choose, so 8 channels on 96
// wells get left or right. Unhandled combinations give an empty list.
QList<PatternItem> PatternItems(int wells, int channels) {
  const QList<PatternItem> alongRow = {{"TLROW", "Start left move right"}, {"TRROW", "Start right move left"}};
  const QList<PatternItem> alongColumn = {{"TLCOL", "Start top move down"}, {"BLCOL", "Start bottom move up"}};
  const QList<PatternItem> single = {{"TLCOL", "Start top left"}};
  if (wells == 96) {
    switch (channels) {
    case 1: return AllPatterns();
    case 8: return alongRow;
    case 12: return alongColumn;
    case 96: return single;
    default: return {};
    }
  }
  if (wells == 384) {
    switch (channels) {
    case 1:
    case 8:
    case 12:
    case 96: return AllPatterns();
    case 16: return alongRow;
    case 24: return alongColumn;
    case 384: return single;
    default: return {};
    }
  }
  if (wells == 1536)
    return AllPatterns();
  return {};
}

// Start and end are used as given, not sorted: a B key needs rowStart at or above rowEnd in
// number, an R key likewise for columns. TLCOL with rows 8 to 1 therefore returns an empty text.
QString WalkPattern(const QString &key, int rowStart, int rowEnd, int rowStep, int columnStart, int columnEnd,
                    int columnStep) {
  // A missing range or a step below 1 would walk row or column 0 or never
  // end: no wells instead.
  if (rowStart < 1 || rowEnd < 1 || columnStart < 1 || columnEnd < 1 || rowStep < 1 || columnStep < 1)
    return {};
  if (key.size() < 5 || !(key.endsWith(u"COL") || key.endsWith(u"ROW")))
    return {};
  if (!QStringView(u"TB").contains(key[0]) || !QStringView(u"LR").contains(key[1]))
    return {};
  if (key[0] == u'B')
    rowStep = -rowStep;
  if (key[1] == u'R')
    columnStep = -columnStep;
  const bool serpentine = key.size() == 6 && key[2] == u'S';
  const bool columnsOuter = key.endsWith(u"COL");
  // The sign of the step picks the comparison, so one loop form serves both directions, even after
  // a serpentine turn.
  const auto within = [](int counter, int end, int step) { return step > 0 ? counter <= end : counter >= end; };

  QString text;
  if (columnsOuter) {
    for (int c = columnStart; within(c, columnEnd, columnStep); c += columnStep) {
      for (int r = rowStart; within(r, rowEnd, rowStep); r += rowStep)
        text += WellName(r, c) + u',';
      // Ends and step must flip together, or the next pass would stop at once. TLSCOL over rows 1
      // to 2 and columns 1 to 2 gives "A1,B1,B2,A2,".
      if (serpentine) {
        std::swap(rowStart, rowEnd);
        rowStep = -rowStep;
      }
    }
  } else {
    for (int r = rowStart; within(r, rowEnd, rowStep); r += rowStep) {
      for (int c = columnStart; within(c, columnEnd, columnStep); c += columnStep)
        text += WellName(r, c) + u',';
      if (serpentine) {
        std::swap(columnStart, columnEnd);
        columnStep = -columnStep;
      }
    }
  }
  return text;
}

bool ToggleWell(QString &text, int row, int column) {
  const QString name = WellName(row, column);
  QStringList names = text.split(u',');
  // The empty piece after the last comma is no name.
  if (!names.isEmpty() && names.last().isEmpty())
    names.removeLast();
  // Whole names are compared, so A1 does not match A10.
  const qsizetype at = names.indexOf(name);
  if (at >= 0) {
    names.removeAt(at);
    text = names.isEmpty() ? QString() : names.join(u',') + u',';
    return false;
  }
  // Relies on the text being empty or ending in a comma; otherwise two names would run together.
  text += name + u',';
  return true;
}

PositionLayout HeadPositionLayout(int channels, int wells, bool module96384, bool columnTravel, bool rowTravel) {
  const int size = wells == 96 ? 0 : wells == 384 ? 1 : wells == 1536 ? 2 : -1;
  if (size < 0)
    return {};
  struct Row {
    int channels;
    PositionLayout bySize[3];
  };
  static const Row table[] = {
      {96, {{1, 1}, {2, 2}, {4, 4}}},   {384, {{1, 1}, {1, 1}, {2, 2}}},  {1, {{8, 12}, {16, 24}, {32, 48}}},
      {8, {{1, 12}, {2, 24}, {4, 48}}}, {12, {{8, 1}, {16, 2}, {32, 4}}}, {16, {{1, 1}, {1, 24}, {2, 48}}},
      {24, {{1, 1}, {16, 1}, {32, 2}}},
  };
  PositionLayout layout;
  for (const Row &row : table)
    if (row.channels == channels)
      layout = row.bySize[size];
  // Without travel along an axis, the table's value is replaced by a smaller limit: 8 channels on
  // 384 wells without column travel get 2 columns.
  if (module96384) {
    static const int limit8[] = {1, 2, 4}, limit16[] = {0, 1, 2}, limit12[] = {1, 2, 4};
    if (!columnTravel && channels == 8)
      layout.Columns = limit8[size];
    if (!columnTravel && channels == 16)
      layout.Columns = limit16[size];
    if (!rowTravel && channels == 12)
      layout.Rows = limit12[size];
    if (!rowTravel && channels == 24) {
      // On 96 wells the limit falls on the columns.
      if (size == 0)
        layout.Columns = 0;
      else
        layout.Rows = size == 1 ? 1 : 2;
    }
  }
  return layout;
}

ChannelList ChannelEntries(int wells, bool microtiter, int installedChannels) {
  const auto entry = [](int n) {
    return ChannelEntry{n == 1 ? QStringLiteral("1 channel") : QString::number(n) + QStringLiteral(" channels"), n};
  };
  ChannelList list;
  QList<int> counts;
  int selected = 0;
  if (microtiter) {
    if (wells == 96)
      counts = {8, 12, 96}, selected = 96;
    else if (wells == 384)
      counts = {8, 12, 16, 24, 96, 384}, selected = 384;
    else if (wells == 1536)
      counts = {16, 24, 384}, selected = 384;
  } else {
    counts = {1, 8, 12};
    selected = (installedChannels == 8 || installedChannels == 12) ? installedChannels : 1;
  }
  for (int n : counts)
    list.Entries.append(entry(n));
  // An index into the entries, not a channel count: 384 on a 384-well microtiter plate gives 5. An
  // unhandled well count leaves the list empty and gives -1.
  list.Selected = counts.indexOf(selected);
  return list;
}

} // namespace move
