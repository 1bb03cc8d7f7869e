#pragma once
// What showing a command through its page does to the command's record (the
// values the page derives from the stored ones, its tree text) depends only
// on the record's stored values and the settings files. ShownRecordMemo
// keeps that outcome by the stored values, for the settings text it was
// worked out with, so that a file of many alike commands is read without
// loading each one through the page.

#include "field.h" // SameExactValue
#include "lookrest.h"
#include "settingstext.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

class Fields;

// Writes a value's type and then its exact bits (the common types) or its
// exact text (others) through `out`, which has PutRaw(value) and
// PutText(QString). False, having written the type, for a value that has no
// text.
template <class Out> bool WriteExactValue(Out &out, const QVariant &value) {
  const int type = value.typeId();
  out.PutRaw(qint32(type));
  // The common types are read in place, without a conversion: keys are
  // written for every command of a long sequence.
  const void *data = value.constData();
  switch (type) {
  case QMetaType::UnknownType: return true;
  case QMetaType::Bool: out.PutRaw(*static_cast<const bool *>(data) ? '1' : '0'); return true;
  case QMetaType::Short: out.PutRaw(*static_cast<const qint16 *>(data)); return true;
  case QMetaType::Int: out.PutRaw(*static_cast<const qint32 *>(data)); return true;
  case QMetaType::LongLong: out.PutRaw(*static_cast<const qint64 *>(data)); return true;
  case QMetaType::Float: out.PutRaw(*static_cast<const float *>(data)); return true;
  case QMetaType::Double: out.PutRaw(*static_cast<const double *>(data)); return true;
  case QMetaType::QString: out.PutText(*static_cast<const QString *>(data)); return true;
  default:
    if (!value.canConvert<QString>())
      return false;
    out.PutText(value.toString());
    return true;
  }
}

// The record's values, exactly (each field's name, type and value), as a key
// to compare records by; empty when a value has no exact form.
QByteArray RecordValuesKey(const Fields &record);
// The same bytes written over `bytes` (whose capacity is reused); false when
// a value has no exact form.
bool WriteRecordValuesKey(const Fields &record, QByteArray &bytes);
// The same bytes written after those `bytes` holds; the value of `leftOut`
// (a field of `record`, or none) left out, its name kept.
bool AppendRecordValuesKey(const Fields &record, QByteArray &bytes, const Field *leftOut);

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
    // The values showing changed, by 1-based position.
    QList<std::pair<int, QVariant>> values;
    QString text;
    bool changed = false;
  };
  // The stored values (and their field names) of a record met lately, with
  // its outcome, and which of the recent records came after it last time.
  struct Recent {
    qsizetype layout = -1; // its field names: Kept::layouts
    QList<QVariant> values;
    Outcome outcome;
    qsizetype next = -1;
  };
  struct Kept {
    // By the record's values and the number of its layout.
    QHash<QByteArray, Outcome> outcomes;
    // The field names of the records seen, in order: a key names its
    // record's layout by number instead of spelling every name.
    QList<QList<QString>> layouts;
    qsizetype lastLayout = -1;
    // The last few sets of values met: a file mostly repeats a few commands
    // in the same order, so a record is first matched value by value with
    // the one that came after the record before it last time, then with
    // the others, before a key is written.
    QList<Recent> recent;
    qsizetype lastRecent = -1; // the one the record before matched
    qsizetype replaced = 0;    // the place a new one takes once all are used
    // A file whose values vary from command to command seldom matches a
    // recent one.
    LookRest recentLooks;
  };
  // Writes the key of `record` to scratch_; false when it has none.
  bool writeKey(Kept &kept, const Fields &record);
  // Whether `record` holds the names and the very values of `recent`;
  // values found alike but not copies of each other are taken over.
  static bool sameAsRecent(const Kept &kept, Recent &recent, const Fields &record);
  // The outcome of a recent record alike `record`; nullptr when none is.
  static const Outcome *recentOutcome(Kept &kept, const Fields &record);
  static const Outcome *matchRecent(Kept &kept, const Fields &record);
  // Keeps `outcome` as that of a record of that layout with these stored
  // values.
  static void keepRecent(Kept &kept, qsizetype layout, QList<QVariant> values, const Outcome &outcome);
  // Notes that recent record `at` came after the one matched before.
  static void followed(Kept &kept, qsizetype at);
  static void applyOutcome(Fields &record, const Outcome &outcome);

  SettingsTextMemo<std::shared_ptr<Kept>> kept_;
  QByteArray scratch_; // the key being looked up
};
