/*
 * Collects the positions the filter ranks, sorts them and only then refills the combo box.
 */
#include "positionlist.h"

#include "currentrecords.h"
#include "recordreaders.h"

#include <QComboBox>

#include <algorithm>
#include <vector>

void FillPositionList(QComboBox *list, const CurrentRecords &records, const PositionFilter &filter) {
  struct Kept {
    int rank;
    QString caption;
    int item;
  };
  std::vector<Kept> kept;
  for (int n = 1;; ++n) {
    const PositionRecord position = ReadStagePosition(records, QString::number(n), QString(), QString());
    if (position.Caption.isEmpty())
      break;
    if (const std::optional<int> rank = filter(position))
      kept.push_back({*rank, position.Caption, n});
  }
  // Ranks 2, 1, 2 for items 1, 2, 3 give the order 2, 1, 3.
  std::stable_sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) { return a.rank < b.rank; });
  list->clear();
  for (const Kept &position : kept)
    list->addItem(position.caption, position.item);
  // Adding to an empty combo box selects its first entry, so the selection is cleared last.
  list->setCurrentIndex(-1);
}
