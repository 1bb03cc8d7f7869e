#pragma once
// The calibration tool on a recording driver and the shipped Pellion.ini:
// the window opened in a host, its buttons clicked and the lines it sent.

#include "addinhelpers.h"
#include "calibrate/frmaddin.h"

#include "dialogs.h"
#include "driverdoubles.h"
#include "recordinghost.h"
#include "scripteddialogs.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace addintest {

using calibrate::frmAddIn;

class CalibratePageTest : public ::testing::Test {
protected:
  void SetUp() override {
    UseShipped();
    // Stage 2's reference 10 mm left and 1 mm behind where the shipped file
    // has it (2000, 12500; serial dilute 20, 110 mm).
    Write("Calibration_1", "Item2", "STAGE2,1000,12400,10,109,20,119,20,110,1");
    Write("Calibration_1", "Item3", "STAGE3,15000,3000,150,15,150,24,150,15,0"); // keeps its reference
  }
  void UseShipped() { WriteIni(testsupport::ReadFile(testsupport::Resource("Pellion.ini.new"))); }
  static void Write(const QString &section, const QString &key, const QString &value) {
    IniHelper().WriteValue(section, key, IniPath(), value);
  }
  void Open() {
    form = std::make_shared<frmAddIn>();
    form->setFormParent(&host);
    form->setObjectParent(driver);
    form->LoadDefaults();
  }
  QPushButton *Button(int index) { return form->cmdButton(index); }
  template <class T> T *Named(const QString &name) { return Control<T>(form->PageFrame(), name); }
  QStringList Click(int index) {
    Button(index)->click();
    return driver->link->Take();
  }
  // Continue on the Stage XY precondition page.
  QStringList OpenStageXY() {
    Click(1);
    Named<QCheckBox>("chkContinueXY")->setChecked(true);
    return Click(24);
  }
  QString Status() const { return host.Status.isEmpty() ? QString() : host.Status.last(); }

  ScopedScriptedDialogs dialogs;
  std::shared_ptr<RecordingDriver> driver = std::make_shared<RecordingDriver>();
  RecordingHost host;
  std::shared_ptr<frmAddIn> form;
};

} // namespace addintest
