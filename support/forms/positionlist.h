#pragma once
// A list of the stored stage positions ([Position_<device>] Item<n>) for
// the operator to choose from.

#include "records.h"

#include <functional>
#include <optional>

class CurrentRecords;
class QComboBox;

// Which positions a list offers, and in which order: a rank (lower ranks
// first, the file's order among equal ranks), or nothing to leave the
// position out.
using PositionFilter = std::function<std::optional<int>(const PositionRecord &)>;

// Empties `list` and adds every position that `filter` keeps, its Caption as
// the text and its item number as item data. The positions are read from
// Item1 up to the first without a Caption. Nothing is selected.
void FillPositionList(QComboBox *list, const CurrentRecords &records, const PositionFilter &filter);
