#pragma once
// What showing a command through its page does to the command's record (the
// values the page derives from the stored ones, its tree text) depends only
// on the record's stored values and the settings files. ShownRecordMemo
// keeps that outcome by the stored values, for the settings text it was
// worked out with, so that a file of many alike commands is read without
// loading each one through the page.

#include "settingstext.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class Fields;

// The record's values, exactly (each field's name, type and value), as a key
// to compare records by; empty when a value has no exact form.
QByteArray RecordValuesKey(const Fields &record);
// The same bytes written over `bytes` (whose capacity is reused); false when
// a value has no exact form.
bool WriteRecordValuesKey(const Fields &record, QByteArray &bytes);

class ShownRecordMemo {
public:
  // Brings `record` to what `show` (loading it through the page) makes of
  // it. `show` runs for the first record of each set of stored values; later
  // ones take the kept outcome. A record whose values cannot be compared
  // exactly, or whose showing changes more than its field values, its text
  // and its changed flag, is always shown.
  void Apply(Fields &record, const std::function<void()> &show);
  void Reset() { kept_.Reset(); }

private:
  struct Outcome {
    QList<QVariant> values;
    QString text;
    bool changed = false;
  };
  using Kept = QHash<QByteArray, Outcome>;
  SettingsTextMemo<std::shared_ptr<Kept>> kept_;
  QByteArray scratch_; // the key being looked up
};
