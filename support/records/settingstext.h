#pragma once
// What a command form computes from the settings files (its stored
// defaults, the records its lists are filled from) holds for as long as the
// files read the same. SettingsTextKey names that text without reading the
// files again; a form keeps what it computed under the key and computes it
// afresh once the key moves.

#include "field.h" // SameText
#include "inibatch.h"  // IniTextId

#include <QByteArray>
#include <QHash>
#include <QString>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>

// The key of the instrument file's (Pellion.ini) and the program settings
// file's (Orbelle.ini) texts as they read now. Empty when the instrument
// file is not there: nothing is kept for a missing file.
QByteArray SettingsTextKey();

// The values kept for the last few settings texts they were computed from.
// A run (and validation's walk of it) writes the installed head and tips
// back and forth, so the text alternates between a few readings: each keeps
// its value.
template <class T> class SettingsTextMemo {
public:
  // The value for the text as it reads now: a kept one while the text reads
  // as it did when it was made, else a new one made by `make` (kept unless
  // the instrument file is missing).
  template <class Make> const T &Get(Make &&make) {
    const QByteArray key = SettingsTextKey();
    if (!key.isEmpty()) {
      for (size_t i = 0; i < held_; ++i)
        if (SameText(kept_[i].key, key)) {
          // The one found last is looked at first next time.
          std::rotate(kept_.begin(), kept_.begin() + i, kept_.begin() + i + 1);
          return kept_.front().value;
        }
    }
    T made = make();
    if (key.isEmpty()) {
      // Nothing kept for a missing file.
      unkept_ = std::move(made);
      return unkept_;
    }
    if (held_ < kept_.size())
      ++held_;
    std::rotate(kept_.begin(), kept_.begin() + (held_ - 1), kept_.begin() + held_);
    kept_.front() = {key, std::move(made)};
    return kept_.front().value;
  }
  void Reset() {
    for (auto &entry : kept_)
      entry = {};
    held_ = 0;
    unkept_ = T{};
  }

private:
  struct Entry {
    QByteArray key;
    T value{};
  };
  std::array<Entry, 4> kept_{};
  size_t held_ = 0;
  T unkept_{};
};

// Values computed from the settings text and a few inputs that `key` names
// (the stage, riser and labware a run stands at, ...): commands read the
// same records for every pass of every entry of a run.
template <class T> class SettingsTextTable {
public:
  template <class Make> T Get(const QString &key, Make &&make) {
    const auto &table = tables_.Get([] { return std::make_shared<QHash<QString, T>>(); });
    if (const auto found = table->constFind(key); found != table->cend())
      return *found;
    T made = make();
    // A long run through many labware kinds starts afresh now and then.
    if (table->size() >= 256)
      table->clear();
    table->insert(key, made);
    return made;
  }

private:
  SettingsTextMemo<std::shared_ptr<QHash<QString, T>>> tables_;
};

// Records read from settings files, kept under the texts of the files they
// were read from and `key`, which names everything else the record depends
// on: a run reads the same records for every pass of every entry, and a
// record reads the same for as long as its files read the same. Nothing is
// kept while a file is missing.
template <class T> class ReadRecordMemo {
public:
  template <class Make> T Get(std::initializer_list<QString> files, const QString &key, Make &&make) {
    QByteArray id;
    for (const QString &file : files) {
      const QByteArray text = IniTextId(file);
      if (text.isEmpty())
        return make();
      id += text;
      id += '\x1f';
    }
    id += key.toUtf8();
    if (const auto found = kept_.constFind(id); found != kept_.cend())
      return *found;
    T made = make();
    // A long run through many labware kinds starts afresh now and then.
    if (kept_.size() >= 512)
      kept_.clear();
    kept_.insert(id, made);
    return made;
  }

private:
  QHash<QByteArray, T> kept_;
};
