#include "field.h"
#include "sharedtexts.h"

#include <mutex>

namespace {

// Keys and captions of the installed commands; a longer text is rarely the
// same twice.
constexpr qsizetype kLongestShared = 256;
// Enough for every installed command's keys, captions and values; a file
// full of made-up names stops adding here and costs what it did.
constexpr size_t kMostShared = 16384;

struct SharedTexts {
  std::mutex lock;
  texts::Set texts;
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

const QString *fieldtext::Held(const QString &text, qsizetype longest) {
  if (text.isEmpty() || text.size() > longest)
    return nullptr;
  SharedTexts &shared = Shared();
  const std::lock_guard<std::mutex> hold(shared.lock);
  auto it = shared.texts.find(QStringView(text));
  if (it == shared.texts.end()) {
    if (shared.texts.size() >= kMostShared)
      return nullptr;
    // A copy of its own: the text given may be a literal of a library that
    // is unloaded later, or the front of a much larger buffer.
    it = shared.texts.insert(QString(text.constData(), text.size())).first;
  }
  return &*it;
}

void FieldString::take(const QString &text) {
  if (text.isEmpty())
    bits_ = 0;
  else if (const QString *held = fieldtext::Held(text, kLongestShared))
    bits_ = quintptr(held);
  else
    bits_ = quintptr(new QString(text)) | kOwn;
}
