// The fields of a record: a list kept in step with its keys through every
// edit, fields that outlive their removal while held, keys compared without
// regard to letter case in every script, and texts shared between records
// without one record's change reaching another.

#include "fakecmd.h"
#include "fields.h"
#include "sequencefile.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Random adds and removes against a plain list of keys, for a record small
// enough to be searched and one large enough to be indexed.
TEST(Fields, EditsKeepOrderPositionsAndLookUpsInStep) {
  // Searched directly; indexed once searched often; indexed at once.
  for (const int size : {10, 30, 200}) {
    QRandomGenerator rng{quint32(size)};
    Fields record;
    QStringList model;
    auto key = [](int n) { return (n % 2 ? QStringLiteral("cboKey") : QStringLiteral("txtkey")) + QString::number(n); };
    for (int step = 0; step < 3000; ++step) {
      const int n = int(rng.bounded(size));
      const QString k = key(n);
      const qsizetype at = model.indexOf(k); // the model keeps keys as made
      switch (int(rng.bounded(3))) {
      case 0: { // add, in any letter case
        const QString given = rng.bounded(2) ? k.toUpper() : k;
        const auto added = record.Add(n, given);
        ASSERT_TRUE(added);
        EXPECT_EQ(added->Key, given);
        EXPECT_EQ(record.Item(k) == added, at < 0);
        if (at < 0)
          model.append(k);
        break;
      }
      case 1: // remove by key
        record.Remove(k.toLower());
        if (at >= 0)
          model.removeAt(at);
        break;
      default: { // remove by position
        const int position = int(rng.bounded(int(model.size()) + 2));
        record.Remove(position);
        if (position >= 1 && position <= model.size())
          model.removeAt(position - 1);
      }
      }
      ASSERT_EQ(record.Count(), model.size());
      // Keys differ from the model's only in letter case.
      ASSERT_EQ(keysOf(record).join(u'|').toLower(), model.join(u'|').toLower()) << "step " << step;
      if (step % 25 == 0)
        for (int i = 1; i <= record.Count(); ++i) {
          const auto field = record.Item(i);
          EXPECT_EQ(record.Item(field->Key.toUpper()), field);
          EXPECT_EQ(record.Find(field->Key.toUpper()), field.get());
          EXPECT_EQ(record.Value(field->Key), field->Value);
          EXPECT_EQ(field->Value.toInt(), field->Key.mid(6).toInt());
        }
    }
    EXPECT_EQ(record.Item(0), nullptr);
    EXPECT_EQ(record.Item(record.Count() + 1), nullptr);
    EXPECT_EQ(record.Find(QStringLiteral("missing")), nullptr);
    EXPECT_FALSE(record.SetValue(QStringLiteral("missing"), 1));
    EXPECT_FALSE(record.Value(QStringLiteral("missing")).isValid());
  }
}

// A field stays whole while held, whether it was removed by key or by
// position, the record was cleared field by field or the record itself has
// gone; and the record goes on working around the gap.
TEST(Fields, AHeldFieldSurvivesItsRemovalAndItsRecord) {
  std::shared_ptr<Field> byKey;
  std::shared_ptr<Field> byPosition;
  std::shared_ptr<Field> kept;
  {
    Fields record;
    for (int i = 1; i <= 80; ++i)
      record.Add(QStringLiteral("value %1").arg(i), QStringLiteral("Field%1").arg(i));
    byKey = record.Item(QStringLiteral("FIELD3"));
    byPosition = record.Item(7);
    kept = record.Item(QStringLiteral("field40"));
    record.Remove(QStringLiteral("field3"));
    record.Remove(6); // Field7, moved up one place
    EXPECT_EQ(record.Count(), 78);
    EXPECT_EQ(record.Item(QStringLiteral("Field3")), nullptr);
    EXPECT_EQ(record.Item(QStringLiteral("Field7")), nullptr);
    EXPECT_EQ(record.Item(6)->Key, QStringLiteral("Field8"));
    // A key removed can be added again as a new field.
    const auto again = record.Add(3, QStringLiteral("FIELD3"));
    EXPECT_NE(again, byKey);
    EXPECT_EQ(record.Item(QStringLiteral("field3")), again);
    EXPECT_EQ(record.Item(record.Count()), again);
    byKey->Value = QStringLiteral("changed while removed");
    EXPECT_EQ(again->Value.toInt(), 3);
    while (record.Count() > 0)
      record.Remove(1);
    EXPECT_EQ(record.Item(QStringLiteral("field40")), nullptr);
  }
  EXPECT_EQ(byKey->Key, QStringLiteral("Field3"));
  EXPECT_EQ(byKey->Value.toString(), QStringLiteral("changed while removed"));
  EXPECT_EQ(byPosition->Key, QStringLiteral("Field7"));
  EXPECT_EQ(byPosition->Value.toString(), QStringLiteral("value 7"));
  EXPECT_EQ(kept->Value.toString(), QStringLiteral("value 40"));
}

// A record edited for a long time (fields removed and added again and
// again) keeps every field it lists and every field held elsewhere whole,
// hands out the same field by key, by position and in iteration, and does
// not keep the storage of fields that are gone.
TEST(Fields, LongEditingKeepsListedAndHeldFieldsWhole) {
  Fields record;
  std::vector<std::shared_ptr<Field>> held;
  for (int round = 0; round < 400; ++round) {
    const QString key = QStringLiteral("Field%1").arg(round);
    record.Add(round, key);
    if (round % 50 == 0)
      held.push_back(record.Item(key));
    if (record.Count() > 6)
      record.Remove(round % 3 + 1);
  }
  ASSERT_EQ(record.Count(), 6);
  int position = 1;
  for (const auto &field : record) {
    EXPECT_EQ(field, record.Item(position));
    EXPECT_EQ(field, record.Item(field->Key.toLower()));
    EXPECT_EQ(field->Value.toInt(), field->Key.mid(5).toInt());
    ++position;
  }
  for (const auto &field : held)
    EXPECT_EQ(field->Value.toInt(), field->Key.mid(5).toInt());
  // Fields gone from the record and held by no one leave no storage behind
  // once the record has grown on.
  const std::weak_ptr<Field> gone = record.Item(1);
  while (record.Count() > 0)
    record.Remove(1);
  for (int i = 0; i < 200; ++i)
    record.Add(i, QStringLiteral("more%1").arg(i));
  EXPECT_TRUE(gone.expired());

  // What a record was moved from is empty and can be filled again.
  Fields moved = std::move(record);
  EXPECT_EQ(moved.Count(), 200);
  EXPECT_EQ(record.Count(), 0); // NOLINT(bugprone-use-after-move): its state is part of the contract
  record.Add(1, QStringLiteral("again"));
  EXPECT_EQ(record.Value(QStringLiteral("AGAIN")).toInt(), 1);
  EXPECT_EQ(moved.Item(QStringLiteral("again")), nullptr);
}

// Keys that match when their case-folded forms do, in any script, whether
// the stored key or the one asked for is plain ASCII or not, and keys that
// do not.
struct FoldCase {
  const char16_t *stored;
  const char16_t *asked;
  bool found;
};
const FoldCase kFoldCases[] = {
    {u"cboDeviceType", u"CBODEVICETYPE", true},
    {u"Ärger", u"äRGER", true},
    {u"ÄRGER", u"ärger", true},
    {u"Ärger", u"Arger", false},
    {u"ΣΙΓΜΑ", u"σιγμα", true},
    {u"Kelvin\u212A", u"kelvink", true}, // the Kelvin sign folds to an ASCII k
    {u"kelvink", u"KELVIN\u212A", true},
    {u"Straße", u"STRASSE", false}, // simple folding: one letter stays one
    {u"key", u"key ", false},
    {u"key", u"kéy", false},
    // Keys are read four characters at a time: every length of a last
    // part, a difference in each place, and characters that differ only in
    // the bit that lowers a letter.
    {u"a", u"A", true},
    {u"ab", u"aB", true},
    {u"abc", u"ABc", true},
    {u"abcd", u"abcD", true},
    {u"abcde", u"abcdE", true},
    {u"HIDDEN:CheckPostQuery", u"hidden:checkpostquerY", true},
    {u"abcdefgh", u"abcdefgi", false},
    {u"abcdefghi", u"abcdefghj", false},
    {u"xabcdefgh", u"yabcdefgh", false},
    {u"at@", u"at`", false},
    {u"[key]", u"{key}", false},
    {u"key_", u"key\u007f", false},
    {u"Kelvin\u212Aabcd", u"KELVINKABCD", true},
};

TEST(Fields, KeysCompareWithoutLetterCaseInAnyScript) {
  for (const FoldCase &c : kFoldCases) {
    const QString stored = QString::fromUtf16(c.stored);
    const QString asked = QString::fromUtf16(c.asked);
    // Searched directly; indexed once searched often; indexed at once.
    for (const int padding : {0, 20, 70}) {
      Fields record;
      for (int i = 0; i < padding; ++i)
        record.Add(i, QStringLiteral("pad%1").arg(i));
      for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(record.Get(QStringLiteral("absent")));
      const auto field = record.Add(1, stored);
      EXPECT_EQ(record.Item(asked) == field, c.found) << qPrintable(stored) << " / " << qPrintable(asked);
      EXPECT_EQ(record.Add(2, asked)->Value.toInt() == 2 && record.Count() == padding + 1, c.found)
          << qPrintable(stored) << " / " << qPrintable(asked);
      record.Remove(asked);
      EXPECT_EQ(record.Item(stored) == nullptr, c.found) << qPrintable(stored) << " / " << qPrintable(asked);
    }
  }
}

// The document's list of records compares keys as a record's fields do, in
// a list searched directly and in one found through its index.
TEST(KeyedList, KeysCompareWithoutLetterCaseInAnyScript) {
  for (const FoldCase &c : kFoldCases) {
    const QString stored = QString::fromUtf16(c.stored);
    const QString asked = QString::fromUtf16(c.asked);
    for (const int padding : {0, 40}) { // searched, then indexed
      KeyedList<int> list;
      for (int i = 0; i < padding; ++i)
        list.Add(QStringLiteral("PAD.%1").arg(i), std::make_shared<int>(i));
      ASSERT_TRUE(list.Add(stored, std::make_shared<int>(-1)));
      const auto item = list.Item(asked);
      EXPECT_EQ(item && *item == -1, c.found) << qPrintable(stored) << " / " << qPrintable(asked);
      EXPECT_EQ(list.IndexOf(asked), c.found ? padding + 1 : 0) << qPrintable(asked);
      EXPECT_EQ(list.Add(asked, std::make_shared<int>(-2)), !c.found) << qPrintable(asked);
      list.Remove(asked);
      EXPECT_EQ(list.Contains(stored), !c.found) << qPrintable(stored) << " / " << qPrintable(asked);
      EXPECT_EQ(list.Contains(QStringLiteral("pad.0")), padding > 0);
    }
  }
}

// Records of one command share their keys, captions and short values; a
// change to one record's text never shows in another's, and a key given from
// a buffer that goes away stays whole.
TEST(Fields, SharedTextsKeepEveryRecordsOwnValues) {
  Fields first;
  Fields second;
  {
    QString buffer = QStringLiteral("cboTipType");
    buffer.detach(); // a buffer of its own, overwritten below
    const QString transient = QString::fromRawData(buffer.constData(), buffer.size());
    first.Add(QStringLiteral("True"), transient);
    second.Add(QString(QStringLiteral("Tr") + QStringLiteral("ue")), QStringLiteral("cboTipType"));
    buffer.fill(u'x');
  }
  const auto a = first.Item(QStringLiteral("cbotiptype"));
  const auto b = second.Item(QStringLiteral("CBOTIPTYPE"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Key, QStringLiteral("cboTipType"));
  EXPECT_EQ(a->Key.text().constData(), b->Key.text().constData()); // one copy of the key
  EXPECT_EQ(a->Value.toString().constData(), b->Value.toString().constData());

  b->Value = b->Value.toString() + QStringLiteral("!");
  EXPECT_TRUE(second.SetValue(QStringLiteral("CBOtipTYPE"), QStringLiteral("False")));
  b->Key = b->Key.text() + u'2';
  EXPECT_EQ(a->Key, QStringLiteral("cboTipType"));
  EXPECT_EQ(a->Value.toString(), QStringLiteral("True"));
  EXPECT_EQ(b->Value.toString(), QStringLiteral("False"));
  EXPECT_EQ(fieldtext::SharedText(QStringLiteral("True")), QStringLiteral("True"));

  // Every value type comes back as it went in, long texts included.
  const QString longText(500, u'L');
  const QVariant values[] = {QVariant(qint16(-3)), QVariant(qint32(7)), QVariant(true),     QVariant(2.5),
                             QVariant(1.5f),       QVariant(QString()), QVariant(longText), QVariant()};
  Fields typed;
  for (const QVariant &v : values) {
    const auto f = typed.Add(v, QStringLiteral("v%1").arg(typed.Count()));
    EXPECT_EQ(f->Value.metaType(), v.metaType());
    EXPECT_EQ(f->Value, v);
  }
}

// Copying a command's defaults into a record: each field the record lacks
// comes with its key, value and caption, behind the ones it has; the copy
// is the record's own.
// A field's key and caption: one shared copy of a text that repeats, a copy
// of its own for anything else, and either reads as the text it was given.
TEST(Fields, KeysAndCaptionsReadAsGivenWhereverTheyAreHeld) {
  const QString longText(300, u'c'); // longer than any shared text
  const struct {
    const char *what;
    QString text;
    bool shared;
  } cases[] = {
      {"empty", QString(), true},
      {"a key", QStringLiteral("txtVolume"), true},
      {"non-ASCII", QStringLiteral("Volumen \u00b5l \u2013 \u00c9tape"), true},
      {"long", longText, false},
  };
  for (const auto &c : cases) {
    Field first;
    Field second;
    {
      QString buffer = c.text;
      buffer.detach();
      first.Caption = buffer;
      second.Caption = QString(c.text.constData(), c.text.size());
      buffer.fill(u'x'); // the text given goes away
    }
    EXPECT_EQ(first.Caption, c.text) << c.what;
    EXPECT_EQ(first.Caption.text().size(), c.text.size()) << c.what;
    EXPECT_EQ(first.Caption.text().constData() == second.Caption.text().constData(), c.shared) << c.what;
    // Copies, moves and reassignments each keep their own text.
    Field copy = first;
    Field moved = std::move(second);
    copy.Caption = copy.Caption + QStringLiteral("!");
    EXPECT_EQ(first.Caption, c.text) << c.what;
    EXPECT_EQ(copy.Caption, c.text + u'!') << c.what;
    EXPECT_EQ(moved.Caption, c.text) << c.what;
    moved.Caption = moved.Caption; // itself
    EXPECT_EQ(moved.Caption, c.text) << c.what;
  }
}

// Names a file makes up by the thousand: past the shared ones each field
// keeps its own, and every one still reads as given.
TEST(Fields, MadeUpKeysPastTheSharedOnesStayWhole) {
  Fields record;
  constexpr int kNames = 20000;
  for (int i = 0; i < kNames; ++i)
    record.Add(i, QStringLiteral("madeUp%1").arg(i));
  ASSERT_EQ(record.Count(), kNames);
  for (const int i : {0, 9999, 16383, 16384, kNames - 1}) {
    const auto field = record.Item(i + 1);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->Key, QStringLiteral("madeUp%1").arg(i));
    EXPECT_EQ(record.Item(QStringLiteral("MADEUP%1").arg(i)), field);
  }
}

TEST(Fields, AddCopiesAddsWhatTheRecordLacks) {
  Fields defaults;
  for (const char *k : {"txtVolume", "cboTips", "chkMix"})
    defaults.Add(QStringLiteral("default %1").arg(QLatin1String(k)), QLatin1String(k))->Caption =
        QStringLiteral("Caption of %1").arg(QLatin1String(k));
  Fields record;
  record.Add(QStringLiteral("from the file"), QStringLiteral("CBOTIPS"));
  record.AddCopies(defaults);
  EXPECT_EQ(keysOf(record), (QStringList{"CBOTIPS", "txtVolume", "chkMix"}));
  EXPECT_EQ(record.Value(QStringLiteral("cbotips")).toString(), QStringLiteral("from the file"));
  EXPECT_EQ(record.Item(QStringLiteral("CHKMIX"))->Caption, QStringLiteral("Caption of chkMix"));
  record.SetValue(QStringLiteral("txtVolume"), QStringLiteral("10"));
  EXPECT_EQ(defaults.Value(QStringLiteral("txtVolume")).toString(), QStringLiteral("default txtVolume"));
  record.AddCopies(record); // nothing to add
  EXPECT_EQ(record.Count(), 3);
}

// A record read from a file gets the keys first, its values from the file,
// and the defaults only for what the file left out; a record of another
// order or with a field of its own still finds its defaults by key.
TEST(Fields, KeysFirstThenTheMissingValuesFromTheDefaults) {
  Fields defaults;
  for (const char *k : {"txtVolume", "cboTips", "chkMix"})
    defaults.Add(QStringLiteral("default %1").arg(QLatin1String(k)), QLatin1String(k))->Caption =
        QStringLiteral("Caption of %1").arg(QLatin1String(k));
  defaults.Add(QVariant(), QStringLiteral("optNone")); // a default without a value stays without

  Fields record;
  record.AddKeysOf(defaults);
  EXPECT_EQ(keysOf(record), (QStringList{"txtVolume", "cboTips", "chkMix", "optNone"}));
  EXPECT_EQ(record.Item(QStringLiteral("chkMix"))->Caption, QStringLiteral("Caption of chkMix"));
  EXPECT_FALSE(record.Value(QStringLiteral("txtVolume")).isValid());
  record.SetValue(QStringLiteral("CBOTIPS"), QStringLiteral("from the file"));
  record.TakeMissingValues(defaults);
  EXPECT_EQ(record.Value(QStringLiteral("cboTips")).toString(), QStringLiteral("from the file"));
  EXPECT_EQ(record.Value(QStringLiteral("txtVolume")).toString(), QStringLiteral("default txtVolume"));
  EXPECT_EQ(record.Value(QStringLiteral("chkMix")).toString(), QStringLiteral("default chkMix"));
  EXPECT_FALSE(record.Value(QStringLiteral("optNone")).isValid());
  // The record's values are its own.
  record.SetValue(QStringLiteral("txtVolume"), 5);
  EXPECT_EQ(defaults.Value(QStringLiteral("txtVolume")).toString(), QStringLiteral("default txtVolume"));

  Fields reordered;
  reordered.Add(QVariant(), QStringLiteral("CHKMIX"));
  reordered.Add(QVariant(), QStringLiteral("txtOwn"));
  reordered.Add(QVariant(), QStringLiteral("txtVolume"));
  reordered.TakeMissingValues(defaults);
  EXPECT_EQ(reordered.Value(QStringLiteral("chkMix")).toString(), QStringLiteral("default chkMix"));
  EXPECT_FALSE(reordered.Value(QStringLiteral("txtOwn")).isValid());
  EXPECT_EQ(reordered.Value(QStringLiteral("txtVolume")).toString(), QStringLiteral("default txtVolume"));

  // A record that already holds fields takes copies of the rest, values included.
  Fields partial;
  partial.Add(7, QStringLiteral("cboTips"));
  partial.AddKeysOf(defaults);
  EXPECT_EQ(partial.Value(QStringLiteral("cboTips")).toInt(), 7);
  EXPECT_EQ(partial.Value(QStringLiteral("chkMix")).toString(), QStringLiteral("default chkMix"));
}

// A copied record shares its original's fields (the same Field objects, read
// in place) until either changes one or hands one out for changing: then
// that one takes copies of its own, and the other keeps its values. What
// either adds afterwards is its own, however many are added.
TEST(Fields, ACopySharesItsFieldsUntilEitherChangesOne) {
  const auto make = [] {
    Fields record;
    record.Add(1, QStringLiteral("A"));
    record.Add(QStringLiteral("x"), QStringLiteral("B"));
    for (int i = 0; i < 70; ++i) // past the size where a record indexes its keys
      record.Add(i, QStringLiteral("N%1").arg(i));
    return record;
  };
  struct Change {
    const char *what;
    std::function<void(Fields &)> apply;
  };
  const Change changes[] = {
      {"SetValue", [](Fields &r) { r.SetValue(QStringLiteral("a"), 2); }},
      {"Item by key", [](Fields &r) { r.Item(QStringLiteral("A"))->Value = 2; }},
      {"Item by place", [](Fields &r) { r.Item(1)->Value = 2; }},
      {"Find", [](Fields &r) { r.Find(QStringLiteral("a"))->Value = 2; }},
      {"going over the fields",
       [](Fields &r) {
         for (const auto &field : r)
           if (field->Key == u"A")
             field->Value = 2;
       }},
      {"Remove", [](Fields &r) { r.Remove(QStringLiteral("A")); }},
      {"Add", [](Fields &r) { r.Add(2, QStringLiteral("late")); }},
      {"Put over a field", [](Fields &r) { r.Put(QStringLiteral("a"), 2); }},
      {"Put of a new key", [](Fields &r) { r.Put(QStringLiteral("late"), 2); }},
  };
  for (const Change &change : changes) {
    for (const bool changeCopy : {true, false}) {
      Fields original = make();
      Fields copy = original;
      ASSERT_TRUE(copy.SharesFields()) << change.what;
      EXPECT_EQ(copy.Get(QStringLiteral("b")), original.Get(QStringLiteral("B"))) << change.what;
      Fields &changed = changeCopy ? copy : original;
      const Fields &kept = changeCopy ? original : copy;
      change.apply(changed);
      EXPECT_FALSE(changed.SharesFields()) << change.what;
      EXPECT_FALSE(kept.SharesFields()) << change.what; // the only one left listing them
      EXPECT_EQ(kept.Count(), 72) << change.what;
      EXPECT_EQ(kept.Value(QStringLiteral("A")).toInt(), 1) << change.what;
      EXPECT_EQ(kept.Value(QStringLiteral("late")), QVariant()) << change.what;
      EXPECT_EQ(kept.Value(QStringLiteral("n69")).toInt(), 69) << change.what;
      EXPECT_EQ(changed.Value(QStringLiteral("n69")).toInt(), 69) << change.what;
      EXPECT_EQ(changed.Value(QStringLiteral("B")).toString(), QStringLiteral("x")) << change.what;
      EXPECT_NE(changed.Get(QStringLiteral("b")), kept.Get(QStringLiteral("b"))) << change.what;
      // Both find every key through their index, which they shared until
      // one of them changed.
      for (int i = 0; i < 70; ++i) {
        const QString key = QStringLiteral("n%1").arg(i);
        EXPECT_EQ(kept.Value(key).toInt(), i) << change.what;
        EXPECT_EQ(changed.Value(key).toInt(), i) << change.what;
      }
      EXPECT_EQ(kept.Get(QStringLiteral("late")), nullptr) << change.what;
    }
  }

  // Setting a shared field to the value it holds keeps the fields shared.
  Fields original = make();
  Fields copy = original;
  copy.SetValue(QStringLiteral("B"), QStringLiteral("x"));
  EXPECT_TRUE(copy.SharesFields());
  // A field held from before the copy is the original's to change.
  const auto held = original.Item(QStringLiteral("A"));
  Fields entry;
  entry.ShareFieldsOf(original);
  original.SetValue(QStringLiteral("A"), 5);
  EXPECT_EQ(entry.Value(QStringLiteral("A")).toInt(), 1);
  EXPECT_EQ(original.Value(QStringLiteral("A")).toInt(), 5);
  EXPECT_EQ(held->Value.toInt(), 1); // the field it was, now the entry's alone

  // What each adds afterwards is its own.
  Fields first;
  first.Add(1, QStringLiteral("A"));
  Fields second = first;
  for (int i = 0; i < 50; ++i) {
    first.Add(i, QStringLiteral("O%1").arg(i));
    second.Add(-i, QStringLiteral("C%1").arg(i));
  }
  EXPECT_EQ(first.Count(), 51);
  EXPECT_EQ(second.Count(), 51);
  EXPECT_EQ(first.Item(QStringLiteral("c3")), nullptr);
  EXPECT_EQ(second.Value(QStringLiteral("c49")).toInt(), -49);
  EXPECT_EQ(first.Value(QStringLiteral("o49")).toInt(), 49);
  Fields moved = std::move(second);
  EXPECT_EQ(moved.Value(QStringLiteral("C7")).toInt(), -7);
  moved.Add(5, QStringLiteral("late"));
  EXPECT_EQ(moved.Count(), 52);
  first = moved;
  EXPECT_EQ(first.Count(), 52);
  EXPECT_EQ(first.Get(QStringLiteral("LATE")), moved.Get(QStringLiteral("late")));
  EXPECT_EQ(first.Value(QStringLiteral("late")).toInt(), 5);
}

// Put sets the field of its key, in any letter case, or appends one field
// for it, whether the record looks its keys up by index or not.
TEST(Fields, PutSetsTheFieldOfItsKeyOrAddsItOnce) {
  for (const int before : {1, 70}) {
    Fields record;
    for (int i = 0; i < before; ++i)
      record.Add(i, QStringLiteral("N%1").arg(i));
    record.Put(QStringLiteral("n0"), QStringLiteral("set"));
    EXPECT_EQ(record.Count(), before);
    EXPECT_EQ(record.Value(QStringLiteral("N0")).toString(), QStringLiteral("set"));
    record.Put(QStringLiteral("Late"), 1);
    record.Put(QStringLiteral("LATE"), 2);
    EXPECT_EQ(record.Count(), before + 1) << before;
    EXPECT_EQ(record.Value(QStringLiteral("late")).toInt(), 2) << before;
    EXPECT_TRUE(record.At(before + 1).Key == u"Late") << "the key as first given";
    for (int i = 1; i < before; ++i)
      EXPECT_EQ(record.Value(QStringLiteral("n%1").arg(i)).toInt(), i);
  }
}

// An edit to a value that QVariant holds equal to the one before, but that
// is another value (-0 and 0, the same number in another type, the same
// instant in another zone), is made whether the record shares its fields
// with another record or not; the other record keeps its own.
TEST(Fields, AnEditToAnEqualButDifferentValueIsMade) {
  const QDateTime utc(QDate(2004, 3, 5), QTime(14, 3, 59), Qt::UTC);
  const struct {
    const char *what;
    QVariant held;
    QVariant edit;
  } cases[] = {
      {"double 0 to -0", 0.0, -0.0},
      {"double -0 to 0", -0.0, 0.0},
      {"single 0 to -0", QVariant::fromValue(0.0f), QVariant::fromValue(-0.0f)},
      {"single -0 to 0", QVariant::fromValue(-0.0f), QVariant::fromValue(0.0f)},
      {"integer 1 to long 1", QVariant::fromValue<qint16>(1), QVariant::fromValue<qint32>(1)},
      {"long 1 to double 1.0", QVariant::fromValue<qint32>(1), 1.0},
      {"double 1.0 to single 1.0", 1.0, QVariant::fromValue(1.0f)},
      {"boolean True to integer 1", true, QVariant::fromValue<qint16>(1)},
      {"string 1 to long 1", QStringLiteral("1"), QVariant::fromValue<qint32>(1)},
      {"date in UTC to the same instant an hour east", utc, utc.toOffsetFromUtc(3600)},
  };
  // The exact value a field holds: its type and its text as a save writes
  // them, sign and zone included.
  const auto exactly = [](const QVariant &v) {
    return (sequencefile::TypeName(v) + u' ' + sequencefile::ValueText(v)).toStdString();
  };
  for (const auto &c : cases) {
    ASSERT_EQ(c.held, c.edit) << c.what << ": the table wants values QVariant holds equal";
    ASSERT_NE(exactly(c.held), exactly(c.edit)) << c.what;
    for (const bool shared : {false, true}) {
      Fields record;
      record.Add(QStringLiteral("a"), QStringLiteral("txtName"));
      record.Add(c.held, QStringLiteral("txtValue"));
      Fields other;
      if (shared)
        other.ShareFieldsOf(record);
      ASSERT_EQ(record.SharesFields(), shared);
      ASSERT_TRUE(record.SetValue(QStringLiteral("TXTVALUE"), c.edit));
      EXPECT_EQ(exactly(record.Value(QStringLiteral("txtValue"))), exactly(c.edit)) << c.what << " " << shared;
      if (shared)
        EXPECT_EQ(exactly(other.Value(QStringLiteral("txtValue"))), exactly(c.held)) << c.what;
    }
  }
}

// Records built on several threads at once share texts safely.
TEST(Fields, RecordsBuiltOnSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<QStringList> seen(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &seen] {
      for (int r = 0; r < 200; ++r) {
        Fields record;
        for (int i = 0; i < 20; ++i)
          record.Add(QString::number(i % 3), QStringLiteral("Key%1").arg(i));
        seen[size_t(t)] << record.Value(QStringLiteral("KEY19")).toString();
      }
    });
  for (auto &t : threads)
    t.join();
  for (const QStringList &values : seen)
    EXPECT_EQ(values, QStringList(200, QStringLiteral("1")));
}

} // namespace
