/*
 * Finds parts alike only when count, order and exact values match; a differing count returns
 * first.
 */
#include "summarymemo.h"

#include "field.h" // SameExactValue

bool SummaryMemo::same(std::initializer_list<QVariant> parts) const {
  if (qsizetype(parts.size()) != parts_.size())
    return false;
  qsizetype i = 0;
  for (const QVariant &part : parts)
    if (!SameExactValue(part, parts_.at(i++)))
      return false;
  return true;
}
