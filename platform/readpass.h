#pragma once
// What is made of a file's text (a script read and its digest) may be kept
// for as long as one operation runs that reads the same files over and over:
// validating a sequence whose loops name one script in hundreds of entries
// reads each script once. Such an operation holds a ReadPass; inside it, the
// first use of a file reads it and the later ones take what that read gave.
// A file another program changes meanwhile is seen by the next pass, and
// what a pass kept goes with it, so nothing outlives the operation.
//
// Passes may nest: what is kept lasts until the outermost one ends. Outside
// a pass nothing is kept, and every use reads the file again.

#include "platform_export.h"

#include <QByteArray>

#include <functional>
#include <memory>

class ORBELLE_PLATFORM_EXPORT ReadPass {
public:
  ReadPass();
  ~ReadPass();
  ReadPass(const ReadPass &) = delete;
  ReadPass &operator=(const ReadPass &) = delete;
};

namespace readpass {

// Whether a pass is being held.
ORBELLE_PLATFORM_EXPORT bool Held();

// What the pass keeps under `key` (nothing outside a pass or before it was
// kept). A key names its kind of value as well as its file ("script text\n"
// and the path), so one kind is never read as another.
ORBELLE_PLATFORM_EXPORT std::shared_ptr<const void> Find(const QByteArray &key);
// Keeps `value` under `key` until the pass ends; does nothing outside one.
ORBELLE_PLATFORM_EXPORT void Keep(const QByteArray &key, std::shared_ptr<const void> value);

// `make()` for `key`, made once in a pass and kept for its later uses;
// made every time outside one.
template <class T> std::shared_ptr<const T> Kept(const QByteArray &key, const std::function<T()> &make) {
  if (auto kept = Find(key))
    return std::static_pointer_cast<const T>(kept);
  auto made = std::make_shared<const T>(make());
  Keep(key, made);
  return made;
}

} // namespace readpass
