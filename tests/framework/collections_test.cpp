#include "addins.h"
#include "cmdtemplates.h"
#include "fakecmd.h"
#include "keyedlist.h"
#include "objectmodules.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(CmdTemplates, KeyedWithoutRegardToCaseAndExtentsOnlyGrow) {
  CmdTemplates t;
  EXPECT_EQ(t.MinCmdWidth(), 0);
  EXPECT_EQ(t.MinCmdHeight(), 0);
  auto a = std::make_shared<FakeCmd>("ASPIRATE", 400, 300);
  auto b = std::make_shared<FakeCmd>("TipCollect", 500, 250);
  EXPECT_EQ(t.Add(a), a);
  EXPECT_EQ(t.Add(b), b);
  EXPECT_EQ(t.MinCmdWidth(), 500);
  EXPECT_EQ(t.MinCmdHeight(), 300);
  EXPECT_EQ(t.Item("tipcollect"), b);
  EXPECT_EQ(t.Item(1), a);

  t.Remove("TIPCOLLECT");
  EXPECT_EQ(t.Count(), 1);
  EXPECT_EQ(t.MinCmdWidth(), 500);
  EXPECT_EQ(t.MinCmdHeight(), 300);

  // A second template of the same key stays out but still widens the pane.
  auto dup = std::make_shared<FakeCmd>("aspirate", 600, 100);
  EXPECT_EQ(t.Add(dup), dup);
  EXPECT_EQ(t.Count(), 1);
  EXPECT_EQ(t.Item("ASPIRATE"), a);
  EXPECT_EQ(t.MinCmdWidth(), 600);

  t.Remove("NONE");
  t.Remove(5);
  EXPECT_EQ(t.Count(), 1);
  EXPECT_EQ(t.Item("NONE"), nullptr);
}

TEST(CmdTemplates, ATemplateWithoutAFormIsStillRegistered) {
  CmdTemplates t;
  auto bare = std::make_shared<ICmd>();
  t.Add(bare);
  EXPECT_EQ(t.Count(), 1);
  EXPECT_EQ(t.MinCmdWidth(), 0);
}

TEST(AddIns, ListInOrderByPositionOnly) {
  AddIns list;
  auto a = std::make_shared<IAddIn>();
  auto b = std::make_shared<IAddIn>();
  EXPECT_EQ(list.Add(a), a);
  list.Add(b);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Item(1), a);
  EXPECT_EQ(list.Item(2), b);
  EXPECT_EQ(list.Item(3), nullptr);
  list.Remove(9);
  list.Remove(1);
  EXPECT_EQ(list.Item(1), b);
}

TEST(ObjectModules, UsageCounts) {
  ObjectModules m;
  for (int i = 0; i < 3; ++i)
    m.Add("Pellion");
  m.Add("Intrinsic");
  ASSERT_EQ(m.Count(), 2);
  EXPECT_EQ(m.Item("pellion")->UsageCount(), 3);
  EXPECT_EQ(m.Item(2)->ModuleName, "Intrinsic");
  EXPECT_EQ(m.Item("Pellion")->ValidationXML, "");

  m.Remove("Pellion");
  m.Remove("PELLION");
  EXPECT_EQ(m.Item("Pellion")->UsageCount(), 1);
  m.Remove("Pellion");
  EXPECT_EQ(m.Item("Pellion"), nullptr);
  m.Remove("Intrinsic"); // used once: goes at once
  EXPECT_EQ(m.Count(), 0);
  m.Remove("none");
  m.Remove(1);
  EXPECT_EQ(m.Count(), 0);
}

} // namespace

// Random edits of an indexed and a small list, against a plain list of keys:
// order, positions, look-ups and refusals always agree.
TEST(KeyedList, EditsKeepOrderPositionsAndLookUpsInStep) {
  // A small list searched, large ones indexed (the last growing to hundreds
  // of keys and shrinking again), and a small one indexed from the start by
  // the room made for more.
  for (const auto &[size, room] : {std::pair{8, 0}, std::pair{200, 0}, std::pair{8, 100}, std::pair{3000, 0}}) {
    QRandomGenerator rng{quint32(size + room)};
    KeyedList<int> list;
    list.Reserve(room);
    QStringList model;
    auto key = [&](int n) { return (n % 2 ? QStringLiteral("K") : QStringLiteral("k")) + QString::number(n); };
    for (int step = 0; step < 3000; ++step) {
      const int n = int(rng.bounded(size));
      const QString k = key(n);
      const bool present = model.contains(k, Qt::CaseInsensitive);
      switch (int(rng.bounded(4))) {
      case 0: // append
        EXPECT_EQ(list.Add(k, std::make_shared<int>(n)), !present);
        if (!present)
          model.append(k);
        break;
      case 1: { // insert after a key
        const QString after = key(int(rng.bounded(size))).toUpper();
        const qsizetype at = model.indexOf(after, 0) >= 0 ? model.indexOf(after) : model.indexOf(after.toLower());
        const bool ok = !present && at >= 0;
        EXPECT_EQ(list.Add(k, std::make_shared<int>(n), after), ok);
        if (ok)
          model.insert(at + 1, k);
        break;
      }
      case 2: // remove by key
        list.Remove(k.toUpper());
        model.removeIf([&](const QString &m) { return m.compare(k, Qt::CaseInsensitive) == 0; });
        break;
      default: { // remove or insert by position
        const int position = int(rng.bounded(int(model.size()) + 2));
        if (rng.bounded(2)) {
          list.Remove(position);
          if (position >= 1 && position <= model.size())
            model.removeAt(position - 1);
        } else {
          const bool ok = !present && position >= 1 && position <= model.size() + 1;
          EXPECT_EQ(list.Insert(position, k, std::make_shared<int>(n)), ok);
          if (ok)
            model.insert(position - 1, k);
        }
      }
      }
      ASSERT_EQ(list.Count(), model.size());
      if (step % 50 == 0 || size < 10) {
        QStringList keys;
        for (int i = 1; i <= list.Count(); ++i) {
          keys << list.KeyAt(i);
          EXPECT_EQ(list.IndexOf(list.KeyAt(i).toLower()), i);
          EXPECT_EQ(*list.Item(i), list.KeyAt(i).mid(1).toInt());
        }
        ASSERT_EQ(keys, model) << "step " << step;
        int visited = 0;
        for (const auto &item : list)
          EXPECT_EQ(*item, model.at(visited++).mid(1).toInt());
      }
    }
    // A copy is a list of its own.
    KeyedList<int> copy = list;
    copy.Add(QStringLiteral("extra"), std::make_shared<int>(0));
    EXPECT_EQ(copy.Count(), list.Count() + 1);
    EXPECT_FALSE(list.Contains(QStringLiteral("EXTRA")));
    EXPECT_EQ(copy.IndexOf(QStringLiteral("extra")), copy.Count());
  }
}

// A growing index moves its entries to the new places a few at each
// addition: meanwhile every key is found wherever it stands, a key held
// already (in either letter case) is refused, and a removal or room made
// for more finishes the move first.
TEST(KeyedList, KeysAreFoundWhileTheIndexGrows) {
  enum class Then { Nothing, Remove, Reserve };
  const auto key = [](int n) { return QStringLiteral("Aspirate.%1").arg(n); };
  for (const Then then : {Then::Nothing, Then::Remove, Then::Reserve}) {
    SCOPED_TRACE(int(then));
    KeyedList<int> list;
    QSet<int> gone;
    constexpr int kCount = 9000;
    for (int n = 0; n < kCount; ++n) {
      ASSERT_TRUE(list.Add(key(n), std::make_shared<int>(n)));
      // The index grows when it is half full: at 2,048 and 4,096 entries
      // (places 4,096 and 8,192), and moves over the next hundreds.
      const bool moving = (n > 2048 && n < 2400) || (n > 4096 && n < 4500);
      if (!moving)
        continue;
      for (const int m : {0, 1, n / 3, n / 2, n - 1, n}) {
        const auto found = list.Item(key(m).toUpper());
        ASSERT_EQ(found ? *found : -1, gone.contains(m) ? -1 : m) << "key " << m << " after " << n;
      }
      EXPECT_FALSE(list.Add(key(n / 3).toLower(), std::make_shared<int>(-1)));
      EXPECT_FALSE(list.Contains(key(n + 1)));
      if (n == 2100 || n == 4200) {
        if (then == Then::Remove) {
          list.Remove(key(n / 2));
          gone.insert(n / 2);
        } else if (then == Then::Reserve) {
          list.Reserve(kCount);
        }
      }
    }
    ASSERT_EQ(list.Count(), kCount - gone.size());
    int position = 0;
    for (int n = 0; n < kCount; ++n) {
      if (gone.contains(n)) {
        EXPECT_FALSE(list.Contains(key(n)));
        continue;
      }
      ++position;
      ASSERT_EQ(list.IndexOf(key(n)), position) << n;
    }
  }
}

// A list let go from its end a part at a time keeps the rest in order and
// found by key, and indexes itself again when it grows.
TEST(KeyedList, RemovingFromTheEndKeepsTheRest) {
  const auto key = [](int n) { return QStringLiteral("Mix.%1").arg(n); };
  KeyedList<int> list;
  for (int n = 0; n < 3000; ++n)
    list.Add(key(n), std::make_shared<int>(n));
  list.RemoveLast(1000);
  ASSERT_EQ(list.Count(), 2000);
  for (const int n : {0, 999, 1999})
    EXPECT_EQ(list.IndexOf(key(n).toUpper()), n + 1);
  EXPECT_FALSE(list.Contains(key(2000)));
  EXPECT_EQ(*list.Item(2000), 1999);
  // Keys removed may come again, and the list grows as before.
  for (int n = 2000; n < 2500; ++n)
    ASSERT_TRUE(list.Add(key(n), std::make_shared<int>(n)));
  EXPECT_FALSE(list.Add(key(10).toUpper(), std::make_shared<int>(-1)));
  EXPECT_EQ(list.IndexOf(key(2499)), 2500);
  list.RemoveLast(5000);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.Contains(key(0)));
  EXPECT_TRUE(list.Add(key(0), std::make_shared<int>(0)));
}
