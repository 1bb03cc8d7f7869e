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

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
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

// The volumetric tool in its window, by keys alone: what is typed into the
// edit panel and the sample grid reaches Pellion.ini or stays to be saved;
// Enter never closes the tool over it, and Escape in a weight gives the cell
// back as it was.
struct VolumetricByKeys {
  HostShell shell;
  std::shared_ptr<IAddIn> addIn;
  QPointer<FrmAddIn> window;

  VolumetricByKeys() {
    qputenv("ORBELLE_PLUGIN_PATH", testsupport::PluginDir().toUtf8());
    WriteIni("[Volumetric]\nMaxFactor=2\nMaxVolume=1000\n"
             "Item1=\"Water @ 20 - 25 Celsius\",20,25,100,1,1\n"
             "Item2=\"DMSO @ 20 - 25 Celsius\",20,25,100,1.012,1.008\n");
    addIn = ComponentFactory::CreateAs<IAddIn>("OBPVolumetric.Connect");
    window = new FrmAddIn(&shell, std::make_shared<RecordingDriver>());
    window->setAddInForm(addIn->Form());
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  }
  ~VolumetricByKeys() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete window.data();
  }
  bool open() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window && window->isVisible();
  }
  template <class T = QWidget> T *control(const char *name) { return window->findChild<T *>(name); }
  QWidget *focus() const { return QApplication::focusWidget(); }
  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(focus(), Qt::Key(key), modifiers);
  }
  // Tab until `name` has the focus (at most once round the window).
  bool tabTo(const char *name) {
    for (int i = 0; i < 20 && focus() && focus()->objectName() != QLatin1String(name); ++i)
      key(Qt::Key_Tab);
    return focus() && focus()->objectName() == QLatin1String(name);
  }
  void retype(const QString &text) {
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus(), text);
  }
  // The DMSO entry opened from the list: the arrow key to it, Enter.
  void editSecondEntry() {
    ASSERT_TRUE(tabTo("grdDetail"));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(addIn->Form()->Frame()->findChild<QWidget *>("picEdit")->isVisible());
  }
  QString weight(int sample) { return control<QTableWidget>("grdSample")->item(sample - 1, 1)->text(); }
};

// Whether a screen reader walking the window's accessible tree meets `control`.
bool ReaderMeets(QWidget *window, const QWidget *control) {
  QList<QAccessibleInterface *> open{QAccessible::queryAccessibleInterface(window)};
  while (!open.isEmpty()) {
    QAccessibleInterface *at = open.takeLast();
    if (!at)
      continue;
    if (at->object() == control)
      return true;
    for (int i = 0; i < at->childCount(); ++i)
      open << at->child(i);
  }
  return false;
}

TEST(VolumetricByKeys, WeightsTypedByKeysAreSavedAndEnterOrEscapeLoseNothing) {
  VolumetricByKeys tool;
  tool.editSecondEntry();
  // The conversion factor changed, then Tab into the grid: the keyboard is
  // on the first sample's weight, which Enter opens.
  ASSERT_TRUE(tool.tabTo("txtFactor"));
  tool.retype("1.02");
  EXPECT_TRUE(tool.window->Changed());
  ASSERT_TRUE(tool.tabTo("grdSample"));
  EXPECT_EQ(tool.control<QTableWidget>("grdSample")->currentRow(), 0);
  tool.key(Qt::Key_Return);
  auto *edit = tool.control<QLineEdit>("txtEdit");
  ASSERT_EQ(tool.focus(), edit);
  EXPECT_EQ(edit->accessibleName(), "Weight (mg), Sample 1");
  EXPECT_TRUE(ReaderMeets(tool.window, edit));
  QTest::keyClicks(edit, "10.1");
  tool.key(Qt::Key_Return); // commits it and opens the second
  EXPECT_EQ(tool.weight(1), "10.1");
  ASSERT_EQ(tool.focus(), edit);
  EXPECT_EQ(edit->accessibleName(), "Weight (mg), Sample 2");

  // Escape in a weight being typed: the cell as it was, nothing asked.
  QTest::keyClicks(edit, "9.9");
  tool.key(Qt::Key_Escape);
  EXPECT_EQ(tool.weight(2), "");
  EXPECT_FALSE(edit->isVisible());
  EXPECT_EQ(tool.focus()->objectName(), "grdSample");
  tool.key(Qt::Key_Up);
  tool.key(Qt::Key_F2);
  ASSERT_EQ(tool.focus(), edit);
  EXPECT_EQ(edit->text(), "10.1");
  QTest::keyClicks(edit, "12");
  tool.key(Qt::Key_Escape);
  EXPECT_EQ(tool.weight(1), "10.1");
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());

  // Enter on the Average row opens nothing and closes nothing.
  for (int i = 0; i < 5; ++i)
    tool.key(Qt::Key_Down);
  ASSERT_EQ(tool.control<QTableWidget>("grdSample")->currentRow(), 5);
  tool.key(Qt::Key_Return);
  EXPECT_TRUE(tool.open());
  EXPECT_FALSE(edit->isVisible());
  EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
  EXPECT_EQ(Value("Volumetric", "Item2"), "\"DMSO @ 20 - 25 Celsius\",20,25,100,1.012,1.008");

  // Escape closes the tool, asking first; Yes stores the entry as the
  // panel's Save would: 10.1 mg x 1.02 uL/mg = 10.30 uL, 100 / 10.30 = 9.709.
  testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
  tool.key(Qt::Key_Escape);
  ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
  EXPECT_EQ(testsupport::Dialogs().Questions()[0].prompt, "Save changes ?");
  EXPECT_FALSE(tool.open());
  EXPECT_EQ(Value("Volumetric", "Item2"), "\"DMSO @ 20 - 25 Celsius\",20,25,100,1.02,9.709");
}

TEST(VolumetricByKeys, EnterInThePanelSavesTheEntryOrKeepsItButNeverClosesTheTool) {
  {
    SCOPED_TRACE("a changed factor: Enter saves it");
    VolumetricByKeys tool;
    tool.editSecondEntry();
    ASSERT_TRUE(tool.tabTo("txtFactor"));
    tool.retype("1.02");
    tool.key(Qt::Key_Return);
    EXPECT_TRUE(tool.open());
    EXPECT_EQ(Value("Volumetric", "Item2"), "\"DMSO @ 20 - 25 Celsius\",20,25,100,1.02,1.008");
    EXPECT_FALSE(tool.window->Changed());
    EXPECT_FALSE(tool.addIn->Form()->Frame()->findChild<QWidget *>("picEdit")->isVisible());
  }
  {
    SCOPED_TRACE("a factor above the limit: Enter saves the limit, as leaving the box does");
    VolumetricByKeys tool;
    tool.editSecondEntry();
    ASSERT_TRUE(tool.tabTo("txtFactor"));
    tool.retype("2.5");
    tool.key(Qt::Key_Return);
    EXPECT_EQ(Value("Volumetric", "Item2"), "\"DMSO @ 20 - 25 Celsius\",20,25,100,2,1.008");
  }
  {
    SCOPED_TRACE("a new entry without a weight: Enter keeps it; closing asks, and says why it is not saved");
    VolumetricByKeys tool;
    ASSERT_TRUE(tool.tabTo("cmdButton_0")); // Add
    tool.key(Qt::Key_Space);
    ASSERT_EQ(tool.focus()->objectName(), "txtLiquidType");
    QTest::keyClicks(tool.focus(), "Buffer");
    tool.key(Qt::Key_Return);
    EXPECT_TRUE(tool.open());
    EXPECT_EQ(tool.control<QLineEdit>("txtLiquidType")->text(), "Buffer");
    EXPECT_TRUE(testsupport::Dialogs().Questions().isEmpty());
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::Yes);
    tool.key(Qt::Key_Escape);
    const auto &questions = testsupport::Dialogs().Questions();
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0].prompt, "Save changes ?");
    EXPECT_TRUE(questions[1].prompt.startsWith("The entry cannot be saved yet")) << qPrintable(questions[1].prompt);
    EXPECT_EQ(Value("Volumetric", "Item3"), "<missing>");
  }
}

} // namespace
