#pragma once
// What the calibration tools' tests share: the pieces their Pellion.ini
// files are made of, a tool on a recording driver in a recording host, and
// a tool on the real driver and pellion-sim.

#include "../addins/addinhelpers.h"
#include "../addins/wizardonsim.h"

#include "driverdoubles.h"
#include "recordinghost.h"
#include "scripteddialogs.h"
#include "testsupport.h"

#include <QByteArray>
#include <QGroupBox>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

namespace calibrationfixture {

// --- Pellion.ini pieces ---

// [DeviceType] of the one test device (`slider`: whether it has one): the
// calibration data is uploaded, the serial-dilute encoder is off and the
// tool's calibration flag `calibratedKey` is not set.
inline QByteArray DeviceTypeIni(bool slider, const char *calibratedKey) {
  return QByteArray("[DeviceType]\n"
                    "Installed=1\n"
                    "Item1=\"Test Device\",") +
         (slider ? "1" : "0") +
         ",\"XY\"\n"
         "UploadCalibrationData=1\n"
         "SDXYEncoderStatus=0\n"
         "SDXYEncoderMMStepFactorOn=1\n"
         "SDXYEncoderMMStepFactorOff=1\n" +
         calibratedKey + "=0\n\n";
}

// [CageType] with both pipetting modules, the serial-dilute one second.
inline const char *kBothModules =
    "[CageType]\n"
    "Installed=2\n"
    "Item1=\"96/384 Channel Pipetting Module\",MICROTITER,0,0,1,1800,0,2400,2600,50,-3200\n"
    "Item2=\"1/8/12 Channel Pipetting Module\",SERIALDILUTE,1,0,0,1500,0,2100,2300,50,-2800\n\n";

// X, Y and Z (0.005 mm a step) and S of the serial-dilute module, the
// first lines of its [Device_Type1_Cage2].
inline const char *kSerialDiluteMainAxes = "[Device_Type1_Cage2]\n"
                                           "Axis1=\"X\",0.01,50,8000,6000,-100,30500,29800,1,1,1,1,1,1,0\n"
                                           "Axis2=\"Y\",0.01,50,8000,6000,-100,24500,23800,1,1,1,1,1,1,0\n"
                                           "Axis3=\"Z\",0.005,50,6000,4000,100,-24000,-22000,1,1,1,1,-1,1,-500\n"
                                           "Axis4=\"S\",0.002,20,4000,2500,-50,32000,30500,1,1,1,1,1,1,0\n";

// The first lines of [Z_Calibration]: the mount, the stage and the heads'
// heights of the serial-dilute module.
inline const char *kSerialDiluteHeights = "[Z_Calibration]\n"
                                          "MountHeight=245.5\n"
                                          "StageHeightLower=38\n"
                                          "StageHeightUpper=62.5\n"
                                          "HeadDepth_1ch_Short=48.5\n"
                                          "Headdepth_1ch_Long=71.2\n"
                                          "HeadDepth_8ch=64.3\n"
                                          "HeadDepth_12ch=64.3\n"
                                          "HeadDepth_TeachTool_1Ch=52\n";

// The depths of the two head nests, after the heights.
inline const char *kNestDepths = "NestDepth_Y=40\n"
                                 "NestDepth_XY_6=45\n";

// --- A tool on a recording driver ---

// The tool of type Form on a recording driver in a recording host, on the
// Pellion.ini the fixture is made with.
template <class Form> class CalibrationFormTest : public ::testing::Test {
protected:
  explicit CalibrationFormTest(QByteArray ini) : ini_(std::move(ini)) {}

  void SetUp() override {
    addintest::WriteIni(ini_);
    testsupport::Dialogs().Clear();
    form = std::make_unique<Form>();
    Made(*form);
    form->setFormParent(&host);
    form->setObjectParent(driver);
  }
  void TearDown() override { form.reset(); }
  // What the fixture sets on the tool before it is placed in its host.
  virtual void Made(Form &) {}

  QLineEdit *Box(const char *name) { return form->Frame()->template findChild<QLineEdit *>(name); }
  bool Visible(const char *frame) {
    return form->Frame()->template findChild<QGroupBox *>(frame)->isVisibleTo(form->Frame());
  }
  RecordingLink &Link() { return *driver->link; }
  // Save (button 4), answering its question with `answer`.
  void Save(int answer = msgbox::OK) {
    testsupport::Dialogs().QueueMsgBoxResult(answer);
    form->cmdButton_Click(4);
  }

  std::shared_ptr<RecordingDriver> driver = std::make_shared<RecordingDriver>();
  RecordingHost host;
  std::unique_ptr<Form> form;

private:
  QByteArray ini_;
};

// --- The host's OK ---

// Something that leaves a saved tool with something to save again.
struct Unsaved {
  const char *name;
  std::function<void()> leave;
};

// Runs `action` with the instrument refusing each line that begins with
// `refused`.
inline void WithRefusedLine(RecordingLink &link, const QString &refused, const std::function<void()> &action) {
  link.BeforeSend = [&link, refused](const QString &line) { link.Succeeds = !line.startsWith(refused); };
  action();
  link.BeforeSend = nullptr;
  link.Succeeds = true;
}

// The host's OK (SaveChanges) right after a completed `save` only closes:
// nothing asked, sent or written. After each of `cases` there is something
// to save, and OK asks the save's question (titled `title`) again.
template <class Form>
void ExpectOKSavesOnlyWhatIsUnsaved(Form &form, RecordingHost &host, RecordingLink &link,
                                    const std::function<void()> &save, const QString &title,
                                    std::initializer_list<Unsaved> cases) {
  const auto asked = [] { return testsupport::Dialogs().Questions().size(); };
  for (const Unsaved &c : cases) {
    SCOPED_TRACE(c.name);
    save();
    ASSERT_FALSE(host.changed) << "the save did not complete";
    link.Take();
    const auto before = asked();
    const QByteArray saved = testsupport::ReadFile(addintest::IniPath());
    form.SaveChanges();
    EXPECT_EQ(asked(), before);
    EXPECT_TRUE(link.Take().isEmpty());
    EXPECT_EQ(testsupport::ReadFile(addintest::IniPath()), saved);

    c.leave();
    link.Take();
    EXPECT_TRUE(host.changed);
    const auto after = asked();
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::Cancel);
    form.SaveChanges();
    ASSERT_EQ(asked(), after + 1);
    EXPECT_EQ(testsupport::Dialogs().Questions().last().title, title);
    EXPECT_TRUE(link.Take().isEmpty());
  }
}

// --- A tool on pellion-sim ---

// A serial-dilute module with the teach tool fitted.
inline const char *kTeachToolFitted = "set mech SD\nset rfid_model PTT1\n";

// The tool of type Form on the real driver, the shipped Pellion.ini.
template <class Form> class CalibrationOnSimTest : public addintest::WizardOnSimTest<Form> {
protected:
  void SetUp() override { this->UseShippedSettings(); }
  // A click on button `index` and the lines it sent.
  QStringList Press(int index) {
    this->form->cmdButton_Click(index);
    return this->recorder->link->Take();
  }
  QLineEdit *Box(const char *name) { return this->form->Frame()->template findChild<QLineEdit *>(name); }
};

} // namespace calibrationfixture
