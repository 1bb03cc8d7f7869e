// The checks before a run as a function of the records they are handed: the
// first refusal wins, and the steps made before it are reported in order.

#include "prerunchecks.h"

#include "cmdfields.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The caption is derived from the key, so Cage("2", ...) reads "Cage 2" and two records built from
// different keys differ in both fields.
CageTypeRecord Cage(const char *key, const char *kind) {
  CageTypeRecord cage;
  cage.Key = QString::fromLatin1(key);
  cage.Caption = QStringLiteral("Cage ") + cage.Key;
  cage.Kind = QString::fromLatin1(kind);
  return cage;
}

// Holds no more than a key and a caption, so rows that swap a nest can make it differ from the
// installed one by its key alone.
NestTypeRecord Nest(const char *key) {
  NestTypeRecord nest;
  nest.Key = QString::fromLatin1(key);
  nest.Caption = QStringLiteral("Nest ") + nest.Key;
  return nest;
}

HeadTypeRecord Head(const char *key) {
  HeadTypeRecord head;
  head.Key = QString::fromLatin1(key);
  head.Caption = QStringLiteral("Head ") + head.Key;
  return head;
}

// A serial-dilute instrument, fully calibrated, with head 2 in nest 1; the
// sequence asks for exactly that.
struct Fixture {
  // The input points at these records, so a row may still alter them after construction and the
  // check sees the change. The cage, nest and head in the input are separate copies and don't
  // follow along.
  CurrentRecords installed;
  prerun::Input in;

  // Starts from a state in which every check passes. A row then breaks one thing, and whatever
  // refusal comes back can be put down to that change.
  Fixture() {
    installed.Cage = Cage("2", "SERIALDILUTE");
    installed.Nest = Nest("1");
    installed.Head = Head("2");
    DeviceTypeRecord &d = installed.Device;
    // Switches the calibration check on. Without it the rows that clear a calibration flag would
    // pass, as the CalibrationNotVerified row shows.
    d.PreRunVerifyDeviceIsCalibrated = true;
    d.MicrotiterIsCalibrated = d.SerialDiluteIsCalibrated = true;
    d.AxisCalibratedXY = d.AxisCalibratedZ = d.AxisCalibratedSDXY = d.AxisCalibratedSDNest = d.AxisCalibratedS = true;
    // Points into this same object, so a copied Fixture would still look at the records of the one
    // it was copied from. Create it in place and hand it on by reference, as the test does.
    in.Installed = &installed;
    in.Cage = installed.Cage;
    in.Nest = installed.Nest;
    in.Head = installed.Head;
  }
};

// These texts are compared whole and in order with the steps of the result, so a change of wording
// in the checks has to be made here as well.
const QString kModule = QStringLiteral("Veriying pipetting module");
const QString kHead = QStringLiteral("Verifying preinstalled head type");
const QString kCalibration = QStringLiteral("Verifying calibration status");
const QString kLoading = QStringLiteral("Verifying pipette loading requirement");

// One row of the table: how to alter the passing fixture, and what the check must then answer. The
// steps are compared whether or not the row ends in a refusal.
struct Case {
  const char *name;
  std::function<void(Fixture &)> change;
  QString firstLine; // of the prompt; "" when every check passes
  QString status;
  QStringList steps;
};

// Built on the first call and kept for the life of the program. The rows copy the step texts
// above, so those have to be initialised before anything calls this.
const std::vector<Case> &Cases() {
  static const std::vector<Case> cases{
      {"AllPass", [](Fixture &) {}, "", "", {kModule, kCalibration, kLoading}},
      {"ModuleExcluded",
       [](Fixture &f) { f.in.KvxExcluded = true; },
       "Error: Pipetting Module",
       "Incorrect pipetting module",
       {kModule}},
      {"ModuleDiffers",
       [](Fixture &f) { f.in.Cage = Cage("1", "MICROTITER"); },
       "Error: Pipetting Module",
       "Incorrect pipetting module",
       {kModule}},
      {"PreinstalledNestDiffers",
       [](Fixture &f) {
         // Nest 3 is asked for while nest 1 is installed. The steps end at the head step, so this
         // refusal comes before calibration is looked at.
         f.in.PreinstalledHead = true;
         f.in.Nest = Nest("3");
       },
       "Warning: Nest",
       "Incorrect pipette head nest type",
       {kModule, kHead}},
      {"PreinstalledHeadDiffers",
       [](Fixture &f) {
         // The nest still agrees, so the refusal can only come from the head: 5 asked for, 2
         // installed.
         f.in.PreinstalledHead = true;
         f.in.Head = Head("5");
       },
       "Warning: Pipette Head",
       "Incorrect pipette head",
       {kModule, kHead}},
      {"MicrotiterNotCalibrated",
       [](Fixture &f) {
         // Both sides change to the same module, otherwise the module check would refuse first and
         // the calibration flag would never be reached.
         f.installed.Cage = f.in.Cage = Cage("1", "MICROTITER");
         f.installed.Device.MicrotiterIsCalibrated = false;
       },
       "This Pellion has not been calibrated to use a 96/384 pipetting module",
       "Pellion not calibrated for 96/384 pipetting",
       {kModule, kCalibration}},
      {"SerialDiluteNotCalibrated",
       [](Fixture &f) { f.installed.Device.SerialDiluteIsCalibrated = false; },
       "This Pellion has not been calibrated to use a 1/8/12 channel pipetting module",
       "Pellion not calibrated for 1/8/12 channel pipetting",
       {kModule, kCalibration}},
      {"NotFullyCalibrated",
       [](Fixture &f) { f.installed.Device.AxisCalibratedSDNest = false; },
       "This Pellion has not been fully calibrated.",
       "Pellion not fully calibrated",
       {kModule, kCalibration}},
      {"CalibrationNotVerified",
       [](Fixture &f) {
         // The cleared module flag alone is refused two rows up. Here it passes because
         // verification is off, and the calibration step is missing from the list altogether.
         f.installed.Device.PreRunVerifyDeviceIsCalibrated = false;
         f.installed.Device.SerialDiluteIsCalibrated = false;
       },
       "",
       "",
       {kModule, kLoading}},
      {"HeadCollectNestDiffers",
       [](Fixture &f) { f.in.HeadCollectNest = Nest("4"); },
       "Error: Nest",
       "Incorrect pipette head nest type",
       {kModule, kCalibration, kLoading}},
      {"HeadCollectNestIgnoredWithPreinstalledHead",
       [](Fixture &f) {
         // The same nest 4 is refused in the row above. With a preinstalled head it no longer
         // counts, and the head step joins the list.
         f.in.PreinstalledHead = true;
         f.in.HeadCollectNest = Nest("4");
       },
       "",
       "",
       {kModule, kHead, kCalibration, kLoading}},
  };
  return cases;
}

class PreRunChecks : public ::testing::TestWithParam<Case> {};

TEST_P(PreRunChecks, FirstRefusalAndStepsBeforeIt) {
  const Case &c = GetParam();
  Fixture f;
  c.change(f);
  const prerun::Result result = prerun::Check(f.in);
  EXPECT_EQ(result.Steps, c.steps);
  // A row with an empty first line expects no refusal, and returns here because the lines below
  // read the refusal's contents.
  if (c.firstLine.isEmpty()) {
    EXPECT_FALSE(result.Refused.has_value());
    return;
  }
  ASSERT_TRUE(result.Refused.has_value());
  // value(0) gives an empty string when the prompt has no lines, so an empty prompt fails the
  // comparison instead of reading out of range.
  EXPECT_EQ(result.Refused->Prompt.value(0), c.firstLine);
  EXPECT_EQ(result.Refused->Status, c.status);
  EXPECT_EQ(result.Refused->Buttons, 1); // OK and Cancel
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Table, PreRunChecks, ::testing::ValuesIn(Cases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PreRunChecksPure, RfidOffTakesThePreinstalledHeadAsInstalledInsteadOfRefusing) {
  Fixture f;
  // The same mismatch as the PreinstalledHeadDiffers row, head 5 against 2, with only the RFID
  // setting changed. The key asked for comes back in InstallHead instead of a refusal.
  f.in.PreinstalledHead = true;
  f.in.RfidEnabled = false;
  f.in.Head = Head("5");
  const prerun::Result result = prerun::Check(f.in);
  EXPECT_FALSE(result.Refused.has_value());
  EXPECT_EQ(result.InstallHead, QStringLiteral("5"));
}

TEST(PreRunChecksPure, PumpModuleIsNeededByWashAndPumpCommandsAndRefusedWhenOpen) {
  CmdFields list;
  list.Add(nullptr, QString(), QStringLiteral("MOVE.2"));
  EXPECT_FALSE(prerun::NeedsPumps(list));
  // The MOVE entry stays in the list, so this also shows that one matching entry among others is
  // enough.
  list.Add(nullptr, QString(), QStringLiteral("WASHTIPS.3"));
  EXPECT_TRUE(prerun::NeedsPumps(list));

  EXPECT_FALSE(prerun::CheckPumps(QStringLiteral("PUMPS=CLOSED")).has_value());
  const auto refusal = prerun::CheckPumps(QStringLiteral("PUMPS=OPEN"));
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->Prompt, QStringList{"Please ensure that the pump module is connected and switched on"});
  EXPECT_EQ(refusal->Status, "Pump module not connected or switched on");
  EXPECT_EQ(refusal->Buttons, 0); // OK only
}

} // namespace
