#pragma once
// A look that seldom finds anything (a command matched with the ones kept
// before it, while the values vary from command to command) costs more
// than it saves: after many misses in a row it is left out for a while,
// then tried again.

class LookRest final {
public:
  // Whether to look this time.
  bool Looks() {
    if (restingFor_ == 0)
      return true;
    --restingFor_;
    return false;
  }
  // What the look found.
  void Found(bool found) {
    if (found) {
      misses_ = 0;
    } else if (++misses_ >= kMissesBeforeRest) {
      misses_ = kMissesBeforeRest - 1; // one more miss after the rest rests again
      restingFor_ = kRest;
    }
  }

private:
  static constexpr int kMissesBeforeRest = 16;
  static constexpr int kRest = 64;
  int misses_ = 0;
  int restingFor_ = 0;
};
