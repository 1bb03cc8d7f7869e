// The driver object: discovery of the plug-ins listed in the settings files,
// the exclusion list, the plug-ins made on first use, and release.

#include "drivertesthelpers.h"

#include "addins.h"
#include "cmdtemplates.h"
#include "componentfactory.h"
#include "connect.h"
#include "driverrecords.h"
#include "iaddin.h"
#include "icmdform.h"
#include "iconfig.h"
#include "imachinecontrol.h"
#include "inihelper.h"
#include "irun.h"
#include "messagerouter.h"
#include "testsupport.h"

#include <QObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace drivertest;
using ::testing::ElementsAre;

namespace {

QStringList TemplateKeys(ICmds &driver) {
  QStringList keys;
  for (const auto &cmd : *driver.CmdTemplates())
    keys << cmd->Key();
  return keys;
}

QStringList AddInCaptions(ICmds &driver) {
  QStringList captions;
  for (const auto &addIn : *driver.AddIns())
    captions << addIn->Caption();
  return captions;
}

// Pellion.ini of the fixture with its [Modules] KVXExcluded line and its
// [KVXExclude] items replaced.
void InstallWithExclusion(const QString &kvxLine, const QString &excludeItems) {
  InstallDiscoveryFiles();
  QString text = QString::fromLatin1(testsupport::ReadFile(DataFile(QStringLiteral("Pellion.ini"))));
  text.replace(QStringLiteral("KVXExcluded=0\n"), kvxLine.isEmpty() ? QString() : kvxLine + u'\n');
  text.replace(QStringLiteral("Item1=TestCmdB\n"), excludeItems);
  testsupport::WriteFile(DataFile(QStringLiteral("Pellion.ini")), text.toLatin1());
  IniHelper::ClearCache();
}

class DriverTest : public ::testing::Test {
protected:
  void SetUp() override { UseTestPlugins(); }
};

TEST_F(DriverTest, DiscoversIntrinsicThenInstrumentCommandsThenAddIns) {
  InstallDiscoveryFiles();
  const auto driver = pellion::Connect::Create();

  // Module2 and Module3 are empty and Module4 is still read; Module5 names no
  // plug-in and is passed over; Module101 is never read.
  EXPECT_THAT(TemplateKeys(*driver), ElementsAre("TestIntrinsic", "TestCmdB", "TestCmdA"));
  // AddIn2 names no tool: passed over, AddIn3 is still read.
  EXPECT_THAT(AddInCaptions(*driver), ElementsAre("TestAddIn", "TestAddIn2"));
  // Each plug-in is given the driver as it is created, in discovery order.
  EXPECT_THAT(PortLogTexts(), ElementsAre("parent TestIntrinsic", "parent TestCmdB", "parent TestCmdA",
                                          "form parent TestAddIn", "form parent TestAddIn2"));
  EXPECT_EQ(driver->CmdTemplates()->Item(QStringLiteral("testcmda"))->ObjectParent().get(), driver.get());
  // Nothing is reported during creation.
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
}

TEST_F(DriverTest, EmptyFirstIntrinsicOrAddInKeyEndsItsList) {
  InstallDiscoveryFiles();
  SetIni(QStringLiteral("Objects"), QStringLiteral("Intrinsic1"), QString(), QStringLiteral("Orbelle.ini"));
  SetIni(QStringLiteral("Objects"), QStringLiteral("Intrinsic2"), QStringLiteral("TestIntrinsic"),
         QStringLiteral("Orbelle.ini"));
  SetIni(QStringLiteral("Objects"), QStringLiteral("AddIn1"), QString());
  const auto driver = pellion::Connect::Create();

  EXPECT_THAT(TemplateKeys(*driver), ElementsAre("TestCmdB", "TestCmdA"));
  EXPECT_EQ(driver->AddIns()->Count(), 0);
}

TEST_F(DriverTest, ExcludedModules) {
  struct Case {
    const char *kvxLine; // "" leaves the key out
    const char *excludeItems;
    bool cmdBCreated;
    const char *serialDiluteIsCalibrated;
  } cases[] = {
      {"", "Item1=TestCmdB\n", false, "0"}, // missing key: exclusion on
      {"KVXExcluded=1", "Item1=TestCmdB\n", false, "0"},
      {"KVXExcluded=True", "Item1=TestCmdB\n", false, "0"},
      {"KVXExcluded=0", "Item1=TestCmdB\n", true, "1"},
      {"KVXExcluded=maybe", "Item1=TestCmdB\n", true, "1"}, // not a Boolean: exclusion stays off
      {"", "Item1=testcmdb\n", true, "0"},                  // names compare with letter case
      {"", "Item1=\nItem2=TestCmdB\n", true, "0"},          // the list ends at the first empty item
      {"", "Item1=TestCmdA\nItem2=TestCmdB\n", false, "0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.kvxLine) + " / " + c.excludeItems);
    InstallWithExclusion(QString::fromLatin1(c.kvxLine), QString::fromLatin1(c.excludeItems));
    const auto driver = pellion::Connect::Create();
    EXPECT_EQ(driver->CmdTemplates()->Item(QStringLiteral("TestCmdB")) != nullptr, c.cmdBCreated);
    EXPECT_EQ(GetIni(QStringLiteral("DeviceType"), QStringLiteral("SerialDiluteIsCalibrated")),
              QString::fromLatin1(c.serialDiluteIsCalibrated));
  }
}

TEST_F(DriverTest, TwoModuleKeysNamingOnePlugInGiveOneTemplate) {
  InstallDiscoveryFiles();
  SetIni(QStringLiteral("Objects"), QStringLiteral("Module1"), QStringLiteral("TestCmdA"));
  SetIni(QStringLiteral("Objects"), QStringLiteral("Module2"), QStringLiteral("testcmda"));
  const auto driver = pellion::Connect::Create();

  EXPECT_THAT(TemplateKeys(*driver), ElementsAre("TestIntrinsic", "TestCmdA"));
}

TEST_F(DriverTest, MissingSettingsFilesGiveAnEmptyDriver) {
  const auto driver = pellion::Connect::Create();
  EXPECT_EQ(driver->CmdTemplates()->Count(), 0);
  EXPECT_EQ(driver->AddIns()->Count(), 0);
  EXPECT_EQ(driver->ValidationXML(), QString());
  // The configuration file now exists and carries the driver's version.
  EXPECT_EQ(GetIni(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber")), pellion::DriverVersion());
}

// Configuration and run plug-ins made in the test, counting what the driver does with them.
struct FakeConfigForm final : IConfigForm {
  void setObjectParent(const std::shared_ptr<ICmds> &p) override {
    ++parentSets;
    parent = p;
  }
  int parentSets = 0;
  std::shared_ptr<ICmds> parent;
};
struct FakeConfig final : IConfig {
  std::shared_ptr<IConfigForm> Form() override { return form; }
  void setOrbelleCmds(const std::shared_ptr<ICmds> &p) override {
    ++orbelleCmdsSets;
    orbelleCmds = p;
  }
  std::shared_ptr<FakeConfigForm> form = std::make_shared<FakeConfigForm>();
  int orbelleCmdsSets = 0;
  std::shared_ptr<ICmds> orbelleCmds;
};
struct FakeRunForm final : IRunForm {
  void setObjectParent(const std::shared_ptr<ICmds> &p) override {
    ++parentSets;
    parent = p;
  }
  int parentSets = 0;
  std::shared_ptr<ICmds> parent;
};
struct FakeRun final : IRun {
  std::shared_ptr<IRunForm> Form() override { return form; }
  std::shared_ptr<FakeRunForm> form = std::make_shared<FakeRunForm>();
};

struct Creations {
  QStringList asked;
  bool available = true;
};

pellion::ComponentCreator CountingCreator(Creations &c) {
  return [&c](const QString &id) -> std::shared_ptr<Component> {
    c.asked << id;
    if (!c.available)
      return nullptr;
    if (id == QStringLiteral("OBPConfig.Connect"))
      return std::make_shared<FakeConfig>();
    if (id == QStringLiteral("OBPRun.Connect"))
      return std::make_shared<FakeRun>();
    return ComponentFactory::Create(id);
  };
}

TEST_F(DriverTest, ConfigIsCreatedOnceOnFirstUse) {
  Creations creations;
  const auto driver = pellion::Connect::Create(CountingCreator(creations));
  creations.asked.clear();

  const auto first = driver->Config();
  const auto second = driver->Config();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_THAT(creations.asked, ElementsAre("OBPConfig.Connect"));
  const auto *config = static_cast<FakeConfig *>(first.get());
  EXPECT_EQ(config->form->parentSets, 1);
  EXPECT_EQ(config->form->parent.get(), driver.get());
  EXPECT_EQ(config->orbelleCmdsSets, 1);
  EXPECT_EQ(config->orbelleCmds.get(), driver.get());

  // Setting it to nothing makes the next read create a fresh one.
  driver->setConfig(nullptr);
  EXPECT_NE(driver->Config(), first);
  EXPECT_EQ(creations.asked.size(), 2);
}

TEST_F(DriverTest, RunIsCreatedOnceOnFirstUse) {
  Creations creations;
  const auto driver = pellion::Connect::Create(CountingCreator(creations));
  creations.asked.clear();

  const auto run = driver->Run();
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(driver->Run(), run);
  EXPECT_THAT(creations.asked, ElementsAre("OBPRun.Connect"));
  EXPECT_EQ(static_cast<FakeRun *>(run.get())->form->parentSets, 1);
  EXPECT_EQ(static_cast<FakeRun *>(run.get())->form->parent.get(), driver.get());
}

TEST_F(DriverTest, PlugInThatCannotBeCreatedIsTriedAgainNextTime) {
  Creations creations;
  creations.available = false;
  const auto driver = pellion::Connect::Create(CountingCreator(creations));
  creations.asked.clear();

  EXPECT_EQ(driver->Config(), nullptr);
  EXPECT_EQ(driver->Run(), nullptr);
  creations.available = true;
  EXPECT_NE(driver->Config(), nullptr);
  EXPECT_NE(driver->Run(), nullptr);
  EXPECT_THAT(creations.asked,
              ElementsAre("OBPConfig.Connect", "OBPRun.Connect", "OBPConfig.Connect", "OBPRun.Connect"));
}

TEST_F(DriverTest, MachineControlIsOneObject) {
  const auto driver = pellion::Connect::Create();
  const auto link = driver->MachineControl();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(driver->MachineControl(), link);
}

TEST_F(DriverTest, GetCmdFrameGivesTheFormOfAFurtherInstance) {
  InstallDiscoveryFiles();
  const auto driver = pellion::Connect::Create();
  const auto templates = driver->CmdTemplates();
  const int logLines = PortLogTexts().size();

  // An intrinsic command comes from "OB<key>", an instrument command from "OBP<key>".
  for (const QString &key : {QStringLiteral("TestIntrinsic"), QStringLiteral("TestCmdA")}) {
    const auto cmd = templates->Item(key);
    QObject *frame = driver->GetCmdFrame(cmd.get());
    ASSERT_NE(frame, nullptr) << key.toStdString();
    EXPECT_TRUE(frame->objectName().startsWith(key + u'#'));
    EXPECT_NE(frame, cmd->Form()->AsObject());
  }
  // The further instances are not given the driver.
  EXPECT_EQ(PortLogTexts().size(), logLines);

  struct Unknown final : ICmd {
    QString Key() const override { return QStringLiteral("NoSuchCommand"); }
  } unknown;
  EXPECT_EQ(driver->GetCmdFrame(&unknown), nullptr);
  EXPECT_EQ(driver->GetCmdFrame(nullptr), nullptr);
}

TEST_F(DriverTest, ReleasingTheDriverReleasesItsPlugIns) {
  InstallDiscoveryFiles();
  auto driver = pellion::Connect::Create();
  driver->MachineControl();
  // The plug-ins hold the driver; the caller's reference going still ends it.
  const std::weak_ptr<ICmds> held = driver->CmdTemplates()->Item(1)->ObjectParent();
  driver.reset();

  EXPECT_TRUE(held.expired());
  const QStringList log = PortLogTexts();
  EXPECT_TRUE(log.contains("released TestIntrinsic"));
  EXPECT_TRUE(log.contains("released TestCmdB"));
  EXPECT_TRUE(log.contains("released TestCmdA"));
}

TEST_F(DriverTest, ModuleCreatesTheDriverByName) {
  InstallDiscoveryFiles();
  // Found without regard to letter case, as every component identifier.
  const auto driver = ComponentFactory::CreateAs<ICmds>(QStringLiteral("pellion.connect"));
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->Caption(), QStringLiteral("Pellion"));
  EXPECT_EQ(driver->ID(), QStringLiteral("Pellion"));
  EXPECT_EQ(driver->Version(), pellion::DriverVersion());
  EXPECT_FALSE(driver->OLEConnection());
  EXPECT_THAT(TemplateKeys(*driver), ElementsAre("TestIntrinsic", "TestCmdB", "TestCmdA"));
  // What the link and the plug-ins find beside ICmds.
  EXPECT_NE(dynamic_cast<MessageRouter *>(driver.get()), nullptr);
  auto *records = dynamic_cast<DriverRecords *>(driver.get());
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(records->CachedRecords() != nullptr, pellion::HasConfigurationReaders());
}

TEST(DriverVersion, FourPartsEndingInOne) {
  EXPECT_EQ(pellion::VersionText(1, 2, 0), QStringLiteral("1.2.0.1"));
  EXPECT_EQ(pellion::VersionText(10, 0, 3), QStringLiteral("10.0.3.1"));
}

// The shipped template carries this driver's version, so a fresh install is
// not taken for an old configuration and upgraded at once.
TEST(DriverVersion, ShippedTemplateCarriesIt) {
  EXPECT_EQ(IniHelper().ReadValue(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber"),
                                  testsupport::Resource(QStringLiteral("Pellion.ini.new")), QString()),
            pellion::DriverVersion());
}

} // namespace
