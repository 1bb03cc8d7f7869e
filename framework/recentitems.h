#pragma once
// The few items asked for lately. A loop asks for the same few again and
// again, one after another in the same order, so each look starts after
// the item found last; a new item takes the place of the one put longest
// ago.

#include <array>
#include <cstddef>
#include <utility>

template <class T, size_t N> class RecentItems {
public:
  // The first item after the one found last that `matches`; nullptr when
  // none does.
  template <class Match> T *Find(Match &&matches) {
    for (size_t n = 1; n <= N; ++n) {
      const size_t at = (last_ + n) % N;
      if (matches(items_[at])) {
        last_ = at;
        return &items_[at];
      }
    }
    return nullptr;
  }
  // Puts `item` in the place of the one `replaces` picks, or else of the
  // one put longest ago; it is then the one found last.
  template <class Replaces> T &Put(T item, Replaces &&replaces) {
    size_t at = N;
    for (size_t i = 0; i < N && at == N; ++i)
      if (replaces(items_[i]))
        at = i;
    if (at == N) {
      at = next_;
      next_ = (next_ + 1) % N;
    }
    items_[at] = std::move(item);
    last_ = at;
    return items_[at];
  }
  T &Put(T item) {
    return Put(std::move(item), [](const T &) { return false; });
  }

private:
  std::array<T, N> items_{};
  size_t last_ = N - 1; // the one found last: the next is mostly after it
  size_t next_ = 0;     // the one a new item replaces
};
