#pragma once
// What a command form computes from the settings files (its stored
// defaults, the records its lists are filled from) holds for as long as the
// files read the same. SettingsTextKey names that text without reading the
// files again; a form keeps what it computed under the key and computes it
// afresh once the key moves.

#include "field.h" // SameText

#include <QByteArray>

// The key of the instrument file's (Pellion.ini) and the program settings
// file's (Orbelle.ini) texts as they read now. Empty when the instrument
// file is not there: nothing is kept for a missing file.
QByteArray SettingsTextKey();

// One value kept for the settings' text it was computed from.
template <class T> class SettingsTextMemo {
public:
  // The value for the text as it reads now: the kept one while the text
  // is the same, else a new one made by `make` (kept unless the instrument
  // file is missing).
  template <class Make> const T &Get(Make &&make) {
    const QByteArray key = SettingsTextKey();
    if (!held_ || key.isEmpty() || !SameText(key, key_)) {
      value_ = make();
      key_ = key;
      held_ = !key.isEmpty();
    }
    return value_;
  }
  void Reset() {
    held_ = false;
    value_ = T{};
  }

private:
  QByteArray key_;
  T value_{};
  bool held_ = false;
};
