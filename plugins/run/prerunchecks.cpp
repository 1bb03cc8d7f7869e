/*
 * Compares what a sequence needs with the instrument's installed records and stops at the first
 * mismatch, in the order module, preinstalled head, calibration, Head Collect nest. Each helper
 * returns a Refusal, or nothing when it passes, and Check gathers the outcome with the status
 * texts. Input.Installed is dereferenced without a test, so it must be set and stay alive during
 * the call. The pump check stands apart because it needs an instrument reply: the caller asks
 * NeedsPumps, sends the query itself and passes the answer to CheckPumps.
 */
#include "prerunchecks.h"

#include "cmdfields.h"
#include "dialogs.h"
#include "fields.h"

namespace prerun {

namespace {

Refusal Refuse(const QStringList &prompt, const QString &status, qint16 buttons = msgbox::OKCancel) {
  return {prompt, status, buttons};
}

const QStringList kNestHelp = {QStringLiteral("Please install one and use the Pellion Setup Add-In module"),
                               QStringLiteral("to specify the correct nest type before restarting this file.")};

// Shared by the preinstalled head check and the Head Collect check; only the title line and the
// nest differ, the status text is the same for both.
Refusal NestRefusal(const char *title, const NestTypeRecord &nest) {
  return Refuse(
      QStringList{QString::fromLatin1(title), QString(), "This sequence file requires the " + nest.Caption, QString()} +
          kNestHelp,
      QStringLiteral("Incorrect pipette head nest type"));
}

std::optional<Refusal> CheckModule(const Input &in) {
  const QString moduleStatus = QStringLiteral("Incorrect pipetting module");
  // Tested before the keys are compared, so an excluded module is refused even when it is the one
  // installed.
  if (in.Cage.Kind == QLatin1String("SERIALDILUTE") && in.KvxExcluded)
    return Refuse({"Error: Pipetting Module", "", "This software is not configured for the KVX pipetting module."},
                  moduleStatus);
  if (in.Installed->Cage.Key != in.Cage.Key)
    return Refuse({"Error: Pipetting Module", "", "This sequence file requires a " + in.Cage.Caption, "",
                   "Please install one before restarting this file."},
                  moduleStatus);
  return std::nullopt;
}

std::optional<Refusal> CheckPreinstalledHead(const Input &in, Result &result) {
  // The nest comes first, so a wrong nest is refused before InstallHead can be set.
  if (in.Cage.Kind == QLatin1String("SERIALDILUTE") && in.Installed->Nest.Key != in.Nest.Key)
    return NestRefusal("Warning: Nest", in.Nest);
  // With RFID off the installed head is not compared: the sequence's head is reported in
  // InstallHead for the caller to store. It stays set even if a later check refuses the run.
  if (!in.RfidEnabled) {
    result.InstallHead = in.Head.Key;
    return std::nullopt;
  }
  if (in.Installed->Head.Key != in.Head.Key)
    return Refuse({"Warning: Pipette Head", "", "This sequence file requires the " + in.Head.Caption + " pipette head.",
                   "", "Please visually check that the correct head is installed.", "",
                   "If it is installed you can either click [Start] and try again, or",
                   "disable RFID via the Pellion Set Up Add-In menu before retrying.", "",
                   "If the wrong pipette head is installed, please use the Pellion touch panel or the "
                   "Change Pipette Head and Tips Add-In menu to install the correct one."},
                  QStringLiteral("Incorrect pipette head"));
  return std::nullopt;
}

std::optional<Refusal> CheckCalibration(const Input &in) {
  const DeviceTypeRecord &device = in.Installed->Device;
  const QString addIn =
      QStringLiteral("Please use the Pellion Calibration Add-In before attempting to run this sequence file.");
  const bool microtiter = in.Cage.Kind == QLatin1String("MICROTITER");
  const bool serialDilute = in.Cage.Kind == QLatin1String("SERIALDILUTE");
  // The module's own flag is tested before the axis flags, so the operator gets the more specific
  // message when both are missing.
  if (microtiter && !device.MicrotiterIsCalibrated)
    return Refuse({"This Pellion has not been calibrated to use a 96/384 pipetting module", "", addIn},
                  QStringLiteral("Pellion not calibrated for 96/384 pipetting"));
  if (serialDilute && !device.SerialDiluteIsCalibrated)
    return Refuse({"This Pellion has not been calibrated to use a 1/8/12 channel pipetting module", "", addIn},
                  QStringLiteral("Pellion not calibrated for 1/8/12 channel pipetting"));
  const bool xyz = device.AxisCalibratedXY && device.AxisCalibratedZ;
  // Each line reads "if this module is used, then these axes must be calibrated", and a module not
  // in use passes. For SERIALDILUTE with every flag set except AxisCalibratedS, the first line is
  // true and the second false, so the run is refused.
  const bool full =
      (!microtiter || xyz) &&
      (!serialDilute || (xyz && device.AxisCalibratedSDXY && device.AxisCalibratedSDNest && device.AxisCalibratedS));
  if (!full)
    return Refuse({"This Pellion has not been fully calibrated.", "", addIn},
                  QStringLiteral("Pellion not fully calibrated"));
  return std::nullopt;
}

} // namespace

Result Check(const Input &in) {
  Result result;
  // Called before its check runs, so when a check refuses, the last entry of Steps names that
  // check.
  const auto step = [&](const char *status) { result.Steps << QString::fromLatin1(status); };

  step("Veriying pipetting module");
  // The assignment is intended: it stores the outcome and tests whether it holds a refusal, so
  // Refused stays empty after a pass.
  if ((result.Refused = CheckModule(in)))
    return result;

  if (in.PreinstalledHead) {
    step("Verifying preinstalled head type");
    if ((result.Refused = CheckPreinstalledHead(in, result)))
      return result;
  }

  // Calibration is checked only when the installed device record asks for it.
  if (in.Installed->Device.PreRunVerifyDeviceIsCalibrated) {
    step("Verifying calibration status");
    if ((result.Refused = CheckCalibration(in)))
      return result;
  }

  step("Verifying pipette loading requirement");
  // A preinstalled head is left out because CheckPreinstalledHead has already compared the nest
  // for this cage kind.
  const bool headCollectCheck = in.Cage.Kind == QLatin1String("SERIALDILUTE") && !in.PreinstalledHead;
  // HeadCollectNest is empty when the run list has no selected Head Collect; the test for it must
  // come before the keys are compared.
  if (headCollectCheck && in.HeadCollectNest && in.HeadCollectNest->Key != in.Installed->Nest.Key)
    result.Refused = NestRefusal("Error: Nest", *in.HeadCollectNest);
  return result;
}

bool NeedsPumps(const CmdFields &runList) {
  // Keys hold more than the command's name, as in MAINSEQUENCE.1.1, so they are searched for the
  // name instead of compared whole.
  for (const auto &record : runList)
    if (record->Key.contains(QStringLiteral("WASHTIPS")) || record->Key.contains(QStringLiteral("PUMPCONTROL")))
      return true;
  return false;
}

QString PumpStep() { return QStringLiteral("Verifying pump module status"); }

std::optional<Refusal> CheckPumps(const QString &reply) {
  // Only a reply containing OPEN refuses the run; any other text, an empty one included, passes.
  if (!reply.contains(QStringLiteral("OPEN")))
    return std::nullopt;
  return Refuse({"Please ensure that the pump module is connected and switched on"},
                QStringLiteral("Pump module not connected or switched on"), msgbox::OKOnly);
}

} // namespace prerun
