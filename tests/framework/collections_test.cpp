#include "addins.h"
#include "cmdtemplates.h"
#include "fakecmd.h"
#include "objectmodules.h"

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
