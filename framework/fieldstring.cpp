#include "field.h"

#include <mutex>
#include <unordered_set>

namespace {

// Keys and captions of the installed commands; a longer text is rarely the
// same twice.
constexpr qsizetype kLongestShared = 256;
// Enough for every installed command's keys and captions; a file full of
// made-up names stops adding here and costs what it did.
constexpr size_t kMostShared = 16384;

struct TextHash {
  using is_transparent = void;
  size_t operator()(QStringView text) const { return qHash(text); }
};
struct SameText {
  using is_transparent = void;
  bool operator()(QStringView a, QStringView b) const { return a == b; }
};

struct SharedTexts {
  std::mutex lock;
  // Node-based: the address of a text held never changes.
  std::unordered_set<QString, TextHash, SameText> texts;
};

SharedTexts &Shared() {
  // Never destroyed: fields may still be released while the program ends.
  static SharedTexts *shared = new SharedTexts;
  return *shared;
}

} // namespace

const QString &FieldString::empty() noexcept {
  static const QString none;
  return none;
}

void FieldString::take(const QString &text) {
  if (text.isEmpty()) {
    bits_ = 0;
    return;
  }
  if (text.size() <= kLongestShared) {
    SharedTexts &shared = Shared();
    const std::lock_guard<std::mutex> hold(shared.lock);
    auto it = shared.texts.find(QStringView(text));
    if (it == shared.texts.end() && shared.texts.size() < kMostShared)
      // A copy of its own: the text given may be a literal of a library
      // that is unloaded later, or the front of a much larger buffer.
      it = shared.texts.insert(QString(text.constData(), text.size())).first;
    if (it != shared.texts.end()) {
      bits_ = quintptr(&*it);
      return;
    }
  }
  bits_ = quintptr(new QString(text)) | kOwn;
}
