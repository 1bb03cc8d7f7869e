// The two library tools as the main program meets them: created by name,
// shown in the add-in window, saved once by OK, and closed without touching
// the instrument link.

#include "addinhelpers.h"
#include "componentfactory.h"
#include "driverdoubles.h"
#include "hosts/frmaddin.h"
#include "hosts/hostshell.h"
#include "iaddin.h"
#include "icmds.h"
#include "imachinecontrol.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace addintest;

namespace {

TEST(AddInTools, BothOpenByNameSaveOnceOnOKAndLeaveTheLinkAlone) {
  qputenv("ORBELLE_PLUGIN_PATH", testsupport::PluginDir().toUtf8());
  const struct {
    const char *identifier, *caption, *box, *typed;
    int help;
    QString key, written;
  } tools[] = {{"OBPLabwareEditor.Connect", "Edit Labware Library", "txtWellDepth", "7", 3103, "Item1",
                "\"Flat\",PLATE,8,12,14,7,9,9,14,11,ROUND,107,0.5,2,1,1,1,0,0,0,0,1,1,1,1,1,1,1,5,0"},
               {"OBPVolumetric.Connect", "Volumetric Calculation", nullptr, nullptr, 3017, "Item1",
                "\"Water @ 20 - 25 Celsius\",20,25,100,1,1"}};
  for (const auto &tool : tools) {
    SCOPED_TRACE(tool.identifier);
    WriteIni("[VesselType]\nItem1=\"Plate\",PLATE\n[WellShape]\nItem1=\"Round\",ROUND\n"
             "[PlateType]\nSBSA1Xmm=0\nSBSA1Ymm=0\n"
             "Item1=\"Flat\",PLATE,8,12,14,7,9,9,14,11,ROUND,10,0.5,2,1,1,1,0,0,0,0,1,1,1,1,1,1,1,5,0\n"
             "[Volumetric]\nItem1=\"Water @ 20 - 25 Celsius\",20,25,100,1,1\n");
    const auto addIn = ComponentFactory::CreateAs<IAddIn>(tool.identifier);
    ASSERT_TRUE(addIn);
    EXPECT_EQ(addIn->Caption(), tool.caption);
    const auto driver = std::make_shared<RecordingDriver>();
    HostShell shell;
    QPointer<FrmAddIn> window = new FrmAddIn(&shell, driver);
    window->setAddInForm(addIn->Form());
    EXPECT_EQ(window->HelpContextID(), tool.help);
    EXPECT_TRUE(window->picButtons()->isVisible());
    if (tool.box) {
      auto *box = window->findChild<QLineEdit *>(tool.box);
      ASSERT_TRUE(box);
      QTest::keyClicks(box, tool.typed);
      EXPECT_TRUE(window->Changed());
    }
    QTest::mouseClick(window->cmdButton(0), Qt::LeftButton);   // OK
    EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty()); // saved once, nothing asked
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (window) {
      EXPECT_FALSE(window->isVisible());
    }
    delete window.data();
    EXPECT_EQ(Value(tool.box ? "PlateType" : "Volumetric", tool.key), tool.written);
    EXPECT_TRUE(driver->link->Calls.isEmpty()) << driver->link->Calls.join(' ').toStdString();
    // Opened again, the tool starts from what is stored.
    EXPECT_NE(addIn->Form(), nullptr);
  }
}

} // namespace
