#include "frmaddin.h"

#include "dialogs.h"
#include "formlanguage.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "instrumentlists.h"
#include "instrumenttext.h"
#include "listhelpers.h"
#include "machinesend.h"
#include "conversions.h"
#include "recordreaders.h"
#include "sensorswitches.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace setup {

namespace {

// Entry searches count with 16 bits.
constexpr int kLastEntry = 32767;

const QString kNotInstalled = QStringLiteral("Not installed");
const char *const kSectionProperty = "iniSection";

LanguageStrings ToolStrings() { return LanguageStrings{{1101, "Pellion Setup"}}; }

QString Installed() { return QStringLiteral("Installed"); }

bool Write(const QString &section, const QString &key, const QString &value) {
  return IniHelper().WriteValue(section, key, DefaultInstrumentFile(), value);
}

QString Read(const QString &section, const QString &key) {
  return IniHelper().ReadValue(section, key, DefaultInstrumentFile(), QString());
}

} // namespace

frmAddIn::frmAddIn(const Build &build)
    : AddInFormBase(build.HelpContextId, ToolStrings(), LinkOnRelease::Close), build_(build) {
  LoadingScope loading(*this);
  setWindowTitle(QStringLiteral("Pellion Setup"));
  if (build_.HonoursKvxExclusion)
    kvxExcluded_ = IsKVXExcluded().value_or(false);
  BuildPage();
  LoadLanguage();
}

frmAddIn::~frmAddIn() = default;

void frmAddIn::BuildPage() {
  QWidget *page = Frame();
  auto *layout = new QVBoxLayout(page);

  auto *title = new QLabel(QStringLiteral("Pellion Setup"), page);
  title->setObjectName(QStringLiteral("lblTitle"));
  QFont font = title->font();
  font.setBold(true);
  font.setPointSize(font.pointSize() + 4);
  title->setFont(font);
  layout->addWidget(title);

  auto *settings = new QGroupBox(QStringLiteral("Configuration File Settings"), page);
  settings->setObjectName(QStringLiteral("Frame1"));
  auto *grid = new QGridLayout(settings);
  int row = 0;
  const auto addRow = [&](int field, const QString &caption, QWidget *control) {
    auto *label = new QLabel(caption, settings);
    label->setObjectName(ControlArrayName(QStringLiteral("lblField"), field));
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
    ++row;
    return label;
  };
  const auto list = [&](const char *name, const char *section) {
    auto *combo = new QComboBox(settings);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setProperty(kSectionProperty, QString::fromLatin1(section));
    combo->setMinimumWidth(260);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] {
      TypeListChanged(combo, combo->property(kSectionProperty).toString());
    });
    return combo;
  };
  const auto box = [&](const char *name, const QString &key) {
    auto *check = new QCheckBox(settings);
    check->setObjectName(QString::fromLatin1(name));
    connect(check, &QCheckBox::toggled, this, [this, check, key] { SwitchChanged(check, key); });
    return check;
  };
  cboDeviceType_ = list("cboDeviceType", "DeviceType");
  cboCageType_ = list("cboCageType", "CageType");
  cboHeadType_ = list("cboHeadType", "HeadType");
  cboTipType_ = list("cboTipType", "TipType");
  cboNestType_ = list("cboNestType", "NestType");
  lblPumps_ = new QLabel(settings);
  lblPumps_->setObjectName(QStringLiteral("lblPumps"));
  chkRFID_ = box("chkRFID", sensorswitch::RFID());
  chkHeadSensor_ = box("chkHeadSensor", sensorswitch::HeadInstalled());
  chkTipSensor_ = box("chkTipSensor", sensorswitch::TipsInstalled());
  chkEncoders_ = box("chkEncoders", QStringLiteral("SDXYEncodersEnable"));

  addRow(0, QStringLiteral("Pellion"), cboDeviceType_);
  addRow(1, QStringLiteral("Pipette Module"), cboCageType_);
  addRow(2, QStringLiteral("Pipette Head"), cboHeadType_);
  addRow(3, QStringLiteral("Tip"), cboTipType_);
  QLabel *nestLabel = addRow(9, QStringLiteral("Pipette Head Nest"), cboNestType_);
  addRow(4, QStringLiteral("Pump Module Installed"), lblPumps_);
  addRow(5, QStringLiteral("Enable RFID"), chkRFID_);
  addRow(6, QStringLiteral("Enable 96/384 Head Sensor"), chkHeadSensor_);
  addRow(7, QStringLiteral("Enable 96/384 Tip Sensor"), chkTipSensor_);
  QLabel *encoderLabel = addRow(8, QStringLiteral("Enable 1/8/12 Module Encoders"), chkEncoders_);
  // Without the excluded modules there is no nest and no encoder to set;
  // the rows below close up.
  if (kvxExcluded_) {
    for (QWidget *hidden : {static_cast<QWidget *>(nestLabel), static_cast<QWidget *>(cboNestType_),
                            static_cast<QWidget *>(encoderLabel), static_cast<QWidget *>(chkEncoders_)})
      hidden->setVisible(false);
  }

  const auto button = [this](QWidget *parent, int index, const QString &caption) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), index));
    connect(b, &QPushButton::clicked, this, [this, index] { ButtonClicked(index); });
    return b;
  };
  auto *queryRow = new QHBoxLayout;
  queryRow->addStretch();
  queryRow->addWidget(button(settings, 2, QStringLiteral("Query Pellion")));
  grid->addLayout(queryRow, row, 0, 1, 2);
  layout->addWidget(settings);

  auto *calibrated = new QGroupBox(QStringLiteral("Calibrated Data"), page);
  calibrated->setObjectName(QStringLiteral("Frame2"));
  auto *buttons = new QGridLayout(calibrated);
  buttons->addWidget(button(calibrated, 0, QStringLiteral("Save To Pellion")), 0, 0);
  buttons->addWidget(button(calibrated, 1, QStringLiteral("Load From Pellion")), 0, 1);
  buttons->addWidget(button(calibrated, 3, QStringLiteral("Load from File")), 1, 0);
  buttons->addWidget(button(calibrated, 4, QStringLiteral("Save To File")), 1, 1);
  layout->addWidget(calibrated);
  layout->addStretch();
}

void frmAddIn::ButtonClicked(int index) {
  switch (index) {
  case 0: UploadCalibration(); break;
  case 2: QueryInstrument(); break;
  default: break;
  }
}

void frmAddIn::SaveChanges() {
  // Every edit is stored as it is made: OK only clears the host's mark.
  SetHostChanged(false);
}

void frmAddIn::FillTypeList(QComboBox *list, const QString &section, bool withNotInstalled, bool filtered) {
  const QSignalBlocker quiet(list);
  if (filtered)
    FillListFromIni(list, section, 1, QStringLiteral("MICROTITER"));
  else
    FillListFromIni(list, section);
  if (withNotInstalled)
    list->insertItem(0, kNotInstalled, 0);
}

void frmAddIn::SelectFromCode(QComboBox *list, int index) {
  if (list->currentIndex() == index)
    TypeListChanged(list, list->property(kSectionProperty).toString());
  else
    list->setCurrentIndex(index);
}

void frmAddIn::TypeListChanged(QComboBox *list, const QString &section) {
  SetChanged();
  if (list->currentIndex() < 0)
    return;
  Write(section, Installed(), QString::number(list->currentData().toInt()));
}

void frmAddIn::SwitchChanged(QCheckBox *box, const QString &key) {
  SetChanged();
  Write(QStringLiteral("DeviceType"), key, box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmAddIn::ShowPumps(bool connected) {
  lblPumps_->setText(connected ? QStringLiteral("Connected") : QStringLiteral("Not Connected"));
}

void frmAddIn::LoadDefaults() {
  LoadingScope loading(*this);
  LoadCurrentRecords(records_);

  FillTypeList(cboDeviceType_, QStringLiteral("DeviceType"), false, false);
  SelectFromCode(cboDeviceType_, FindListIndex(records_.Device.Caption, cboDeviceType_));
  FillTypeList(cboCageType_, QStringLiteral("CageType"), true, kvxExcluded_);
  SelectFromCode(cboCageType_, FindListIndex(records_.Cage.Caption, cboCageType_));
  FillTypeList(cboHeadType_, QStringLiteral("HeadType"), true, kvxExcluded_);
  SelectFromCode(cboHeadType_, FindListIndex(records_.Head.Caption, cboHeadType_));
  FillTypeList(cboTipType_, QStringLiteral("TipType"), true, kvxExcluded_);
  SelectFromCode(cboTipType_, FindListIndex(records_.Tip.Caption, cboTipType_));
  FillTypeList(cboNestType_, QStringLiteral("NestType"), true, false);
  SelectFromCode(cboNestType_, FindListIndex(records_.Nest.Caption, cboNestType_));

  ShowPumps(conv::ToBoolean(Read(QStringLiteral("PumpControl"), QStringLiteral("ModuleInstalled"))).value_or(false));

  const std::pair<QCheckBox *, QString> switches[] = {{chkRFID_, sensorswitch::RFID()},
                                                      {chkHeadSensor_, sensorswitch::HeadInstalled()},
                                                      {chkTipSensor_, sensorswitch::TipsInstalled()},
                                                      {chkEncoders_, QStringLiteral("SDXYEncodersEnable")}};
  for (const auto &[box, key] : switches)
    if (const auto on = conv::ToBoolean(Read(QStringLiteral("DeviceType"), key)))
      box->setChecked(*on);

  const DeviceTypeRecord &device = records_.Device;
  cmdButton(0)->setEnabled(device.UploadCalibrationData);
  cmdButton(1)->setEnabled(device.DownloadCalibrationData);
  cmdButton(3)->setEnabled(device.ImportCalibrationData);
  cmdButton(4)->setEnabled(device.ExportCalibrationData);
}

void frmAddIn::EnableButtons(bool enable) {
  const DeviceTypeRecord &device = records_.Device;
  cmdButton(2)->setEnabled(enable);
  cmdButton(0)->setEnabled(device.UploadCalibrationData && enable);
  cmdButton(1)->setEnabled(device.DownloadCalibrationData && enable);
  cmdButton(3)->setEnabled(device.ImportCalibrationData && enable);
  cmdButton(4)->setEnabled(device.ExportCalibrationData && enable);
  for (QCheckBox *box : {chkEncoders_, chkHeadSensor_, chkRFID_, chkTipSensor_})
    box->setEnabled(enable);
  for (QComboBox *list : {cboDeviceType_, cboCageType_, cboHeadType_, cboNestType_, cboTipType_})
    EnableControl(list, enable);
  QCoreApplication::processEvents();
}

void frmAddIn::Status(const QString &text) {
  status_ = text;
  SetStatusText(text);
}

bool frmAddIn::Aborted() const {
  const auto &cmds = ObjectParent();
  const auto link = cmds ? cmds->MachineControl() : nullptr;
  return link && link->Abort();
}

bool frmAddIn::SendMachineCommand(const QString &line, QString &reply) {
  if (::SendMachineCommand(ObjectParent().get(), line, reply))
    return true;
  if (build_.ReportsCommunicationError)
    ShowMessageDialogue(status_ + QStringLiteral("\r\n\r\nPlease ensure that the Pellion is switched on\r\nand in "
                                                 "'Remote Mode'"),
                        msgbox::OKOnly, QStringLiteral("Communication Error"), AnswerInLog::Number);
  return false;
}

void frmAddIn::QueryInstrument() {
  if (RefuseDuringRun())
    return;
  EnableButtons(false);
  QueryDeviceType();
  if (!Aborted())
    QueryModuleType();
  if (!Aborted())
    QueryHeadType();
  if (!Aborted())
    QueryPumpModule();
  EnableButtons(true);
}

void frmAddIn::QueryDeviceType() {
  Status(QStringLiteral("Getting Pellion Type"));
  QString reply;
  if (SendMachineCommand(instrument::StageStatus(), reply)) {
    reply = WithoutLineEnds(reply);
    const qint16 n = FindIniItemIndex(QStringLiteral("DeviceType"), reply, 2);
    if (n == 0) {
      // A stage no entry describes: the installed device stays as it was
      // rather than becoming the first one listed.
      ShowMessageDialogue(QStringLiteral("Unknown Pellion stage: ") + reply, msgbox::OKOnly,
                          QStringLiteral("Getting Pellion Type"), AnswerInLog::Number);
    } else {
      Write(QStringLiteral("DeviceType"), Installed(), QString::number(n));
      const DeviceTypeRecord device = ReadDeviceRecord(records_, QString::number(n), QString());
      SelectFromCode(cboDeviceType_, FindListIndex(device.Caption, cboDeviceType_));
    }
  }
  Status(QString());
}

void frmAddIn::QueryModuleType() {
  Status(QStringLiteral("Getting Pipette Module Type"));
  QString reply;
  if (SendMachineCommand(instrument::MechStatus(), reply)) {
    const QString kind = CageKindOfReply(WithoutLineEnds(reply));
    const qint16 n = kind.isEmpty() ? 0 : FindIniItemIndex(QStringLiteral("CageType"), kind, 1);
    Write(QStringLiteral("CageType"), Installed(), QString::number(n));
    const CageTypeRecord cage =
        n == 0 ? CageTypeRecord{} : ReadCageRecord(records_, QString::number(n), QString());
    SelectFromCode(cboCageType_, FindListIndex(cage.Caption, cboCageType_));
  }
  Status(QString());
}

void frmAddIn::QueryHeadType() {
  QString reply;
  if (!sensorswitch::IsOn(sensorswitch::RFID())) {
    // The reader is switched off: the installed head stays as it is.
    Status(QStringLiteral("Disabling RFID"));
    SendMachineCommand(instrument::Rfid(QStringLiteral("OFF")), reply);
    Status(QString());
    return;
  }
  Status(QStringLiteral("Enabling RFID"));
  if (!SendMachineCommand(instrument::Rfid(QStringLiteral("ON")), reply)) {
    Status(QString());
    return;
  }
  Status(QStringLiteral("Getting Head Type"));
  const bool model = build_.ModelTagRead &&
                     conv::ToBoolean(Read(QStringLiteral("HeadType"), QStringLiteral("RFIDFastReadEnabled"))).value_or(false);
  const QString read = model ? QStringLiteral("READ_PERSISTENT MODEL") : QStringLiteral("READ_PERSISTENT");
  if (!SendMachineCommand(instrument::Rfid(read), reply)) {
    Status(QString());
    return;
  }
  const QString code = TagCode(WithoutLineEnds(reply), build_, model);
  bool found = false;
  if (!code.isEmpty()) {
    CurrentRecords scratch = records_;
    for (int n = 1; n <= kLastEntry && !found; ++n) {
      const HeadTypeRecord head = ReadHeadRecord(scratch, QString::number(n), QString());
      if (head.Caption.isEmpty())
        break;
      if (head.HeadIdentifier == code) {
        Write(QStringLiteral("HeadType"), Installed(), QString::number(n));
        SelectFromCode(cboHeadType_, FindListIndex(head.Caption, cboHeadType_));
        found = true;
      }
    }
  }
  if (!found) {
    Write(QStringLiteral("HeadType"), Installed(), QStringLiteral("0"));
    SelectFromCode(cboHeadType_, 0);
  }
  Status(QString());
}

void frmAddIn::QueryPumpModule() {
  Status(QStringLiteral("Getting Pump Module Status"));
  QString reply;
  if (SendMachineCommand(instrument::Status(QStringLiteral("PUMPS")), reply)) {
    const bool connected = PumpsConnected(WithoutLineEnds(reply));
    Write(QStringLiteral("PumpControl"), QStringLiteral("ModuleInstalled"),
          connected ? QStringLiteral("1") : QStringLiteral("0"));
    ShowPumps(connected);
  }
  Status(QString());
}

void frmAddIn::UploadCalibration() {
  if (RefuseDuringRun())
    return;
  Status(QStringLiteral("Uploading Data to Pellion"));
  EnableButtons(false);
  LoadCurrentRecords(records_);
  const int answer = MsgBox(QStringLiteral("The calibration data stored on this computer will be transferred\r\n"
                                           "to the Pellion overwriting any existing data.\r\n\r\n"
                                           "Click [OK] to upload this information."),
                            msgbox::OKCancel + msgbox::Exclamation, QStringLiteral("Upload Calibration Data to Pellion"));
  if (answer == msgbox::Cancel) {
    Status(QString());
    EnableButtons(true);
    return;
  }
  const QString text = UploadText(records_, build_, [this](const QString &status) { Status(status); });
  Status(QStringLiteral("Uploading Data to Pellion"));
  SendTextPolicy policy;
  policy.Send = [this](const QString &line, QString &reply) { return SendMachineCommand(line, reply); };
  const TextOutcome outcome = SendCommandText(ObjectParent().get(), text, policy);
  SetHostChanged(false);
  // The instrument keeps nothing of an upload that never reached its save:
  // the operator is told rather than left with an empty status.
  Status(outcome == TextOutcome::Completed ? QString() : QStringLiteral("Upload to Pellion not completed"));
  EnableButtons(true);
}

} // namespace setup
