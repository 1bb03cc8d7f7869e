#pragma once
// The instrument setup tool: which device, pipetting module, head, tip and
// head nest are installed and four sensor switches, each stored in
// Pellion.ini as soon as it is changed; whether the pump module is
// connected; and the buttons that ask the instrument for its hardware and
// send it the calibration data.
//
// The widgets and their handlers are here; what the two builds differ in,
// the reading of the instrument's answers and the calibration text are in
// setup.cpp.

#include "addinshell.h"
#include "currentrecords.h"
#include "setup.h"

#include <memory>
#include <optional>

class IMachineControl;
class QCheckBox;
class QComboBox;
class QLabel;

namespace setup {

class frmAddIn : public AddInFormBase {
public:
  explicit frmAddIn(const Build &build);
  ~frmAddIn() override;

  // IAddInForm
  void LoadDefaults() override;
  void SaveChanges() override;

  // The controls while an operation runs: disabled, or enabled again (the
  // transfer buttons only as the device allows).
  void EnableButtons(bool enable);
  // "Query Pellion": device, pipetting module, head and pump module.
  void QueryInstrument();
  // "Save To Pellion": the whole calibration set, after the operator's OK.
  void UploadCalibration();
  // "Load From Pellion": every calibration value the instrument keeps, into
  // the records of Pellion.ini, after the operator's OK.
  void DownloadCalibration();
  // "Load from File": the calibration data of a backup into Pellion.ini,
  // after the operator's Yes.
  void ImportCalibration();
  // "Save To File": the calibration data of Pellion.ini into a backup.
  void ExportCalibration();

  const Build &ToolBuild() const { return build_; }
  bool KvxExcluded() const { return kvxExcluded_; }

private:
  void BuildPage();
  void ButtonClicked(int index);

  // One command line; false when the instrument did not take it (reported
  // in a box by the build that does so).
  bool SendMachineCommand(const QString &line, QString &reply);
  void QueryDeviceType();
  void QueryModuleType();
  void QueryHeadType();
  void QueryPumpModule();
  // The driver's link, or nullptr without a driver.
  std::shared_ptr<IMachineControl> Link() const;
  bool Aborted() const;
  // The start of a talk with the instrument: the link's Abort is cleared,
  // so one left set (by the end of a run) stops nothing; one set during the
  // talk still ends it.
  void StartTalk();

  // Why a download stopped: the key asked and the reply (empty when none
  // came); `answered` when a reply came but could not be used; `notSent`
  // when the link's Abort kept the request from being sent (`reply` is the
  // link's status then).
  struct DownloadFault {
    QString key;
    QString reply;
    bool answered = false;
    bool notSent = false;
  };
  // A fault or the link's Abort ends the download: nothing more is asked.
  bool Stopped() const;
  // "GET_CALIBRATION <key>": false (the fault noted) when the request failed.
  bool Request(const QString &key, QString &reply);
  // The same for a value: false when the request failed or the reply is
  // unusable; `value` is empty when the instrument keeps no such key.
  bool Ask(const QString &key, std::optional<double> &value);
  void ReportDownloadFault(const DownloadFault &fault);
  void DownloadPosition(const QString &key, const QString &caption);
  void DownloadHeights();
  void DownloadMicrotiterData();
  void DownloadLiquidHandlingData();
  void DownloadTipData();
  void DownloadSDPositions();
  void DownloadCalibrationStatus();

  // The backup file the operator chooses ("" when none); the live
  // Pellion.ini is refused with a message.
  QString ChooseBackupFile(bool exporting);
  // Builds the import in a copy of Pellion.ini and puts it in place; false
  // (and a message) when nothing was imported.
  bool ImportInto(const QString &chosen, const QString &live, QString &leftOut);
  // The message of a file that could not be written, with the system's
  // reason when there is one.
  void CouldNotWrite(const QString &path, const QString &title, const QString &reason = QString());

  // Fills a type list from its section, with "Not installed" first unless
  // it is the device list; filling writes nothing.
  void FillTypeList(QComboBox *list, const QString &section, bool withNotInstalled, bool filtered);
  // Selects an entry from code: a change of the list even when the entry
  // was already selected, so its Installed key is written.
  void SelectFromCode(QComboBox *list, int index);
  // A list or a switch changed: it is stored at once, so the host keeps no
  // unsaved change.
  void StoredAtOnce();
  void TypeListChanged(QComboBox *list, const QString &section);
  void SwitchChanged(QCheckBox *box, const QString &key);
  void ShowPumps(bool connected);
  void Status(const QString &text);

  Build build_;
  CurrentRecords records_;
  bool kvxExcluded_ = false;
  QString status_;
  // During a download: the copy of Pellion.ini that takes every answer,
  // and what stopped it.
  QString work_;
  std::optional<DownloadFault> fault_;
  // The last key the instrument answered.
  QString lastAsked_;

  QComboBox *cboDeviceType_ = nullptr;
  QComboBox *cboCageType_ = nullptr;
  QComboBox *cboHeadType_ = nullptr;
  QComboBox *cboTipType_ = nullptr;
  QComboBox *cboNestType_ = nullptr;
  QLabel *lblPumps_ = nullptr;
  QCheckBox *chkRFID_ = nullptr;
  QCheckBox *chkHeadSensor_ = nullptr;
  QCheckBox *chkTipSensor_ = nullptr;
  QCheckBox *chkEncoders_ = nullptr;
};

// The two builds, as their modules create them.
class CalibrateDeviceForm final : public frmAddIn {
public:
  CalibrateDeviceForm() : frmAddIn(CalibrateDeviceBuild()) {}
};
class PellionSetupForm final : public frmAddIn {
public:
  PellionSetupForm() : frmAddIn(PellionSetupBuild()) {}
};

} // namespace setup
