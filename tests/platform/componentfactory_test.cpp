/*
 * Loads test plugins through ComponentFactory by identifier and looks at the objects it gives or
 * refuses. The fixture sets the plugin path variable before each test and clears it afterwards, so
 * no test depends on the one before.
 */
#include "componentfactory.h"
#include "plugins/testmodule.h"

#include <gtest/gtest.h>

namespace {

class ComponentFactoryTest : public ::testing::Test {
protected:
  void SetUp() override { qputenv("ORBELLE_PLUGIN_PATH", TEST_PLUGIN_DIR); }
  void TearDown() override { qunsetenv("ORBELLE_PLUGIN_PATH"); }
};

TEST_F(ComponentFactoryTest, CreatesByIdentifierInAnyLetterCase) {
  for (const char *id : {"OBTestAlpha.Connect", "obtestalpha.connect", "OBTESTALPHA.CONNECT"}) {
    auto c = ComponentFactory::CreateAs<NamedComponent>(QString::fromLatin1(id));
    ASSERT_TRUE(c) << id;
    EXPECT_EQ(c->Name(), "OBTestAlpha");
  }
  auto beta = ComponentFactory::CreateAs<NamedComponent>("OBTestBeta.Connect");
  ASSERT_TRUE(beta);
  EXPECT_EQ(beta->Name(), "OBTestBeta");
}

TEST_F(ComponentFactoryTest, EachCreationGivesAFreshObject) {
  auto a = ComponentFactory::CreateAs<NamedComponent>("OBTestAlpha.Connect");
  auto b = ComponentFactory::CreateAs<NamedComponent>("OBTestAlpha.Connect");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  EXPECT_NE(a->Serial(), b->Serial());
}

TEST_F(ComponentFactoryTest, UnknownBrokenAndRefusedNamesGiveNoObject) {
  // Besides names without a usable plugin, the list has folder parts with either slash, a missing
  // or different part after the dot, and empty parts. Each gives null.
  for (const char *id :
       {"OBNothing.Connect", "OBBroken.Connect", "../platform/OBTestAlpha.Connect", "/tmp/OBTestAlpha.Connect",
        "sub\\OBTestAlpha.Connect", "OBTestAlpha", "OBTestAlpha.Other", ".Connect", "", "..Connect"}) {
    EXPECT_FALSE(ComponentFactory::Create(QString::fromLatin1(id))) << id;
  }
}

TEST_F(ComponentFactoryTest, SearchesOnlyThePluginFolders) {
  // SetUp has already set the variable, so it is taken away here; TearDown clearing it again does
  // no harm.
  qunsetenv("ORBELLE_PLUGIN_PATH");
  EXPECT_FALSE(ComponentFactory::Create("OBTestAlpha.Connect"));
  EXPECT_TRUE(ComponentFactory::ModulePath("OBTestAlpha.Connect").isEmpty());
}

} // namespace
