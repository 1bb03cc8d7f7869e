// The add-in tools as the main program meets them: created by name and
// shown in the add-in window. The two library tools are saved once by OK
// and closed without touching the instrument link; the module change wizard
// has no OK and closes the link when it goes.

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

TEST(AddInTools, TheModuleChangeWizardOpensByNameWithoutButtonsAndClosesTheLinkAfter) {
  qputenv("ORBELLE_PLUGIN_PATH", testsupport::PluginDir().toUtf8());
  WriteIni("[CageType]\nInstalled=1\nItem1=\"96/384 Channel Pipetting Module\",MICROTITER\n");
  const auto addIn = ComponentFactory::CreateAs<IAddIn>("OBPChangeCage.Connect");
  ASSERT_TRUE(addIn);
  EXPECT_EQ(addIn->Caption(), "Change Pipetting Module");
  const auto driver = std::make_shared<RecordingDriver>();
  HostShell shell;
  QPointer<FrmAddIn> window = new FrmAddIn(&shell, driver);
  window->setAddInForm(addIn->Form());
  EXPECT_EQ(window->HelpContextID(), 3102);
  EXPECT_FALSE(window->picButtons()->isVisible());
  auto *current = window->findChild<QLineEdit *>("txtCurrentType");
  ASSERT_TRUE(current);
  EXPECT_EQ(current->text(), "96/384 Channel Pipetting Module");
  EXPECT_TRUE(driver->link->Calls.isEmpty()) << driver->link->Calls.join(' ').toStdString();
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete window.data();
  EXPECT_EQ(driver->link->Calls, QStringList({"PortOpen(False)"}));
}

// Without the window's buttons the wizard closes by Escape, wherever the
// keyboard is on its page, and by its own Close; neither while a step of
// the change runs. Its two panels read as what they hold.
TEST(AddInTools, TheModuleChangeWizardClosesByEscapeAndByItsCloseButNotDuringAStep) {
  qputenv("ORBELLE_PLUGIN_PATH", testsupport::PluginDir().toUtf8());
  WriteIni("[CageType]\nInstalled=1\nItem1=\"96/384 Channel Pipetting Module\",MICROTITER\n");
  const auto addIn = ComponentFactory::CreateAs<IAddIn>("OBPChangeCage.Connect");
  ASSERT_TRUE(addIn);
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "Close");
    const auto driver = std::make_shared<RecordingDriver>();
    HostShell shell;
    QPointer<FrmAddIn> window = new FrmAddIn(&shell, driver);
    window->setAddInForm(addIn->Form());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *confirm = window->findChild<QWidget *>("chkToolInstalled");
    auto *close = window->findChild<QPushButton *>("cmdClose");
    ASSERT_TRUE(confirm && close);
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(window->findChild<QWidget *>("fraInitial")->accessibleName(), "To calibrate using this module");
    EXPECT_EQ(window->findChild<QWidget *>("fraMain")->accessibleName(), "Change Pipetting Module");
    const auto press = [&] {
      if (escape)
        QTest::keyClick(confirm, Qt::Key_Escape);
      else
        close->click();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    window->setDisableClose(true); // as during a step
    press();
    ASSERT_TRUE(window && window->isVisible()) << "the wizard closed during a step";
    window->setDisableClose(false);
    press();
    EXPECT_TRUE(!window || !window->isVisible()) << "the wizard stayed open";
    EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
    delete window.data();
  }
}

} // namespace
