#pragma once
// A command's check (ValidateFields without auto-correct) whose outcome
// depends only on the command's record and the settings files gives the
// same answer for every record holding the same values. CheckedRecordMemo
// keeps each answer by the record's values, for the settings text it was
// found with, so that validating a sequence of many alike commands, or
// checking them again after an edit elsewhere, runs each distinct check once.

#include "recentitems.h"
#include "settingstext.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class Fields;

class CheckedRecordMemo {
public:
  // Brings `record` to what `check` makes of it and answers its result.
  // `check` runs for the first record of each set of values, text and
  // validity; later ones take the kept outcome. A record whose values cannot
  // be compared exactly, or whose check changes more than its validity and
  // its failure text, is always checked.
  bool Check(Fields &record, const std::function<bool()> &check);
  void Reset() { kept_.Reset(); }

private:
  struct Outcome {
    bool result = false;
    bool valid = false;
    QString failText;
  };
  using Kept = QHash<QByteArray, Outcome>;
  // The records answered lately, when their fields are shared: a record
  // listing the very same fields as one of them (the entries a loop makes of
  // one command) with the same text and validity takes its outcome without
  // its values being written out again. A loop going over several commands
  // of one kind meets each of them in turn.
  struct Last {
    std::weak_ptr<const void> fields;
    std::weak_ptr<Kept> kept; // for the settings text it was found with
    int count = 0;
    bool valid = false;
    QString text;
    QString failText;
    Outcome outcome;
  };
  bool takeLast(Fields &record, const std::shared_ptr<Kept> &kept, bool &result);
  // `record` as it was checked: `validBefore` and `failTextBefore` are what
  // it held before the check.
  void noteLast(const Fields &record, const std::shared_ptr<Kept> &kept, bool validBefore,
                const QString &failTextBefore, const Outcome &outcome);
  SettingsTextMemo<std::shared_ptr<Kept>> kept_;
  QByteArray scratch_; // the state being looked up
  RecentItems<Last, 8> recent_;
};
