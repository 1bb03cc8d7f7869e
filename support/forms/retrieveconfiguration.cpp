/*
 * Decides whether a calibration may start. RetrieveConfiguration asks the instrument for its mode,
 * reads the cage record afresh and hands its Kind to the caller's check; each step that fails
 * returns false before the next one runs. The two refusal functions build and show the message for
 * an unsuitable module.
 */
#include "retrieveconfiguration.h"

#include "addinshell.h"
#include "currentrecords.h"
#include "dialogs.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "instrumenttext.h"
#include "machinesend.h"
#include "recordreaders.h"

QString ModuleRefusalText(const QString &needed, const QString &installed) {
  // The need comes first, then a blank line, then what is installed; an empty caption gives the
  // "No pipetting module" sentence instead.
  return needed + QStringLiteral("\r\n\r\n") +
         (installed.isEmpty() ? QStringLiteral("No pipetting module is installed.")
                              : QStringLiteral("The installed module is the ") + installed + u'.') +
         QStringLiteral(" Fit the module with \"Change Pipetting Module\" in the Add-Ins menu, then try again.");
}

void ShowModuleRefusal(const QString &needed, const QString &installed) {
  MsgBox(ModuleRefusalText(needed, installed), msgbox::OKOnly + msgbox::Information,
         QStringLiteral("Incorrect Pipetting Module Installed"));
}

bool RetrieveConfiguration(AddInFormBase &form, CurrentRecords &records, const ModuleCheck &check) {
  // Tested before the status text is set or anything is sent, so a refusal here leaves both the
  // form and the instrument alone.
  if (form.RefuseDuringRun())
    return false;
  form.SetStatusText(QStringLiteral("Retrieving configuration settings from Pellion"));
  ICmds *cmds = form.ObjectParent().get();
  QString mode;
  const QString modeQuery = instrument::Status(QStringLiteral("MODE"));
  const bool answered = SendMachineCommand(cmds, modeQuery, mode);
  const auto link = cmds ? cmds->MachineControl() : nullptr;
  // Only an instrument that answered can be in the wrong mode: a port that
  // did not open or a silent line is named as such.
  if (!answered && mode.isEmpty() && link) {
    MsgBox(UnansweredReason(*link, modeQuery), msgbox::OKOnly, QStringLiteral("Error"));
    return false;
  }
  if (!mode.contains(QStringLiteral("SERIAL")) && !mode.contains(QStringLiteral("REMOTE")) &&
      !mode.contains(QStringLiteral("USB"))) {
    MsgBox(QStringLiteral("Please ensure that the device is in Remote Mode"), msgbox::OKOnly, QStringLiteral("Error"));
    return false;
  }
  QString revision;
  SendMachineCommand(cmds, instrument::Revision(), revision);
  // Read after the queries, since opening the port can change which module is recorded; an earlier
  // read could give check an outdated Kind.
  records.Cage = ReadCageRecord(records, QString(), QString());
  if (!link || link->Abort())
    return false;
  bool passed = true;
  if (const std::optional<ModuleRefusal> refusal = check(records.Cage.Kind)) {
    if (!refusal->Message.isEmpty())
      ShowModuleRefusal(refusal->Message, records.Cage.Caption);
    passed = false;
  }
  form.SetStatusText(QString());
  return passed;
}
