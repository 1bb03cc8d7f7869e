/*
 * Compares calibration values queried from the instrument with the stored ones and tells the
 * operator what to recalibrate. VerifyDeviceCalibration returns early unless the ini switch is on,
 * then asks for one value at a time and collects a menu line for each mismatch. An empty list
 * means a match; otherwise the list is shown and the result is false.
 */
#include "calibrationcheck.h"

#include "conversions.h"
#include "currentrecords.h"
#include "dialogs.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "instrumentreply.h"
#include "instrumenttext.h"
#include "messagerouter.h"
#include "recordreaders.h"

#include <QStringList>
#include <optional>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The number after the first "=" of the instrument's reply to `query`, or
// nothing when the exchange failed.
std::optional<double> AskValue(IMachineControl *link, const QString &query) {
  QString reply; // emptied for every exchange: never an earlier answer
  if (!link || !link->SendCommand(query, &reply, false))
    return std::nullopt;
  reply.remove(kCrLf);
  return conv::LeadingNumber(instrument::ReplyValue(reply));
}

// A failed exchange counts as different. A value that did arrive must equal the stored one
// exactly, so 12.5 against 12.75 differs and so does any smaller deviation.
bool Differs(const std::optional<double> &instrument, double stored) { return !instrument || *instrument != stored; }

void Tell(ICmds *cmds, const QString &prompt, const QString &title) {
  // The cast gives null for a null cmds as well as for another kind of ICmds, and both then fall
  // back to the plain message box.
  if (auto *router = dynamic_cast<MessageRouter *>(cmds)) {
    router->ShowMessageDialogue(prompt, msgbox::OKOnly, title, 0);
    return;
  }
  MsgBox(prompt, msgbox::OKOnly + msgbox::Exclamation, title);
}

} // namespace

bool VerifyDeviceCalibration(ICmds *cmds, const CurrentRecords &records) {
  const QString flag = records.Ini.ReadValue(QStringLiteral("DeviceType"), QStringLiteral("VerifyCalibrationData"),
                                             DefaultInstrumentFile(), QString());
  if (!conv::ToBoolean(flag).value_or(false))
    return true;

  // Without cmds the link stays null, AskValue returns nothing, and the Z axis and stage lines are
  // both listed.
  const auto link = cmds ? cmds->MachineControl() : nullptr;
  QString list;
  if (Differs(AskValue(link.get(), instrument::GetCalibration(QStringLiteral("Delta_Z"))), records.ZCalibration.DeltaZ))
    list += QStringLiteral("Calibrate Z Axis") + kCrLf;

  const auto stage1Y = AskValue(link.get(), instrument::GetCalibration(QStringLiteral("Stage1_Y")));
  const PositionRecord stage1 = ReadStagePosition(records, QString(), QStringLiteral("STAGE1"), QString());
  if (Differs(stage1Y, stage1.Y))
    list += QStringLiteral("Calibrate Stage X and Y Locations") + kCrLf;

  QString mech;
  // remove edits mech in place and returns it, so the comparison sees the reply without its line
  // end.
  if (link && link->SendCommand(instrument::MechStatus(), &mech, false) &&
      mech.remove(kCrLf) == QStringLiteral("SD")) {
    const auto wellA1 = AskValue(link.get(), instrument::GetCalibration(QStringLiteral("WELL_A1_SD_X")));
    if (Differs(wellA1, ReadStagePosition(records, QString(), QStringLiteral("STAGE1"), QString()).Field5))
      list += QStringLiteral("Calibrate Serial Dilute Locations") + kCrLf;
    const auto nest = AskValue(link.get(), instrument::GetCalibration(QStringLiteral("NEST8_SD_X")));
    if (Differs(nest, ReadStagePosition(records, QString(), QStringLiteral("NEST8"), QString()).Field5))
      list += QStringLiteral("Calibrate Pipette Head Nest Locations");
  }

  if (list.isEmpty())
    return true;
  const QStringList lines{QStringLiteral("The calibration data stored within the attached device"),
                          QStringLiteral("does not match the data stored on this computer."),
                          QString(),
                          QStringLiteral("Please use the following Add-In menu options to calibrate this device:"),
                          QString(),
                          list};
  Tell(cmds, lines.join(kCrLf), QStringLiteral("Calibration Data Mismatch"));
  return false;
}
