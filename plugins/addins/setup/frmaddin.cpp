/*
 * Builds the setup page and moves calibration data between Pellion.ini, the instrument and backup
 * files. Edits and query answers go straight into the live file, while a download or an import
 * fills a staged copy that replaces it in one commit after the last step has succeeded. records_
 * holds the entries in use and is reloaded for a transfer, build_ selects what differs between
 * builds of the tool, and the download steps share work_, fault_ and lastAsked_. LoadDefaults has
 * to follow construction to fill the lists, and a pair of EnableButtons calls brackets each long
 * operation.
 */
#include "frmaddin.h"

#include "backupfiles.h"
#include "calibrationbackup.h"
#include "calibrationlines.h"
#include "calibrationupload.h"
#include "checkfollow.h"
#include "conversions.h"
#include "dialogs.h"
#include "formlanguage.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "iniitemindex.h"
#include "instrumentlists.h"
#include "instrumenttext.h"
#include "listhelpers.h"
#include "machinesend.h"
#include "recordreaders.h"
#include "recordwriters.h"
#include "sensorswitches.h"
#include "waiting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cmath>

namespace setup {

namespace {

// Entry searches count with 16 bits.
constexpr int kLastEntry = 32767;

// Row 0 of the module, head, tip and nest lists. Its item data is 0, the number stored when
// nothing is fitted; the device list has no such row.
const QString kNotInstalled = QStringLiteral("Not installed");
// Dynamic property in which a type list carries its settings section, so that one handler serves
// the five lists and SelectFromCode needs no table of controls.
const char *const kSectionProperty = "iniSection";

LanguageStrings ToolStrings() { return LanguageStrings{{1101, "Pellion Setup"}}; }

// Key under which a type section stores the number of its entry in use, with 0 for none.
QString Installed() { return QStringLiteral("Installed"); }

// Writes to the live file at once. The download and import steps must not use it: they have to
// write to their staged copy, or a transfer that fails would leave half its values behind.
bool Write(const QString &section, const QString &key, const QString &value) {
  return IniHelper().WriteValue(section, key, DefaultInstrumentFile(), value);
}

// Reads the live file with an empty default, so a missing key reaches conv::ToBoolean as empty
// text and the caller decides what stands in for it.
QString Read(const QString &section, const QString &key) {
  return IniHelper().ReadValue(section, key, DefaultInstrumentFile(), QString());
}

} // namespace

frmAddIn::frmAddIn(const Build &build)
    : AddInFormBase(build.HelpContextId, ToolStrings(), LinkOnRelease::Close), build_(build) {
  // Until this scope ends the form counts as loading, and StoredAtOnce leaves the host's changed
  // mark alone.
  LoadingScope loading(*this);
  setWindowTitle(QStringLiteral("Pellion Setup"));
  // Has to be settled before BuildPage, which hides rows by it; LoadDefaults later filters the
  // lists by it. An exclusion that cannot be determined counts as not excluded.
  if (build_.HonoursKvxExclusion)
    kvxExcluded_ = IsKVXExcluded().value_or(false);
  BuildPage();
  LoadLanguage();
}

frmAddIn::~frmAddIn() = default;

// Creates the controls and connects them but leaves the lists empty and the switches unset;
// LoadDefaults fills them from the file. The object names set here identify the controls, so
// renaming one is more than a cosmetic change.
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
  // Captures row by reference, so a control lands in the order of the calls. The field number goes
  // into the label's name and has no part in the position: the nest is field 9 but stands in the
  // fifth row, after the tip.
  const auto addRow = [&](int field, const QString &caption, QWidget *control) {
    auto *label = new QLabel(caption, settings);
    label->setObjectName(ControlArrayName(QStringLiteral("lblField"), field));
    // The caption names the control for a screen reader (not the group's).
    label->setBuddy(control);
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
    ++row;
    return label;
  };
  // Makes one type list whose change handler stores the chosen entry in the given section. The
  // section is kept as a property as well, because SelectFromCode has to call the same handler
  // without a change signal.
  const auto list = [&](const char *name, const char *section) {
    auto *combo = new QComboBox(settings);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setProperty(kSectionProperty, QString::fromLatin1(section));
    combo->setMinimumWidth(260);
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this, combo] { TypeListChanged(combo, combo->property(kSectionProperty).toString()); });
    return combo;
  };
  // The key is captured by value because the handler runs long after this call has returned.
  const auto box = [&](const char *name, const QString &key) {
    auto *check = new QCheckBox(settings);
    check->setObjectName(QString::fromLatin1(name));
    FollowCheck(check, this, [this, check, key] { SwitchChanged(check, key); });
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
    // The controls are hidden, not left out, so that LoadDefaults and EnableButtons can go on
    // using their pointers without a check for null.
    for (QWidget *hidden : {static_cast<QWidget *>(nestLabel), static_cast<QWidget *>(cboNestType_),
                            static_cast<QWidget *>(encoderLabel), static_cast<QWidget *>(chkEncoders_)})
      hidden->setVisible(false);
  }

  // The index is the contract between the caption, ButtonClicked and the enabling code: 0 upload,
  // 1 download, 2 query, 3 import, 4 export. A button given another index here would run another
  // action and follow another permission flag.
  const auto button = [this](QWidget *parent, int index, const QString &caption) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), index));
    connect(b, &QPushButton::clicked, this, [this, index] { ButtonClicked(index); });
    return b;
  };
  auto *queryRow = new QHBoxLayout;
  queryRow->addStretch();
  queryRow->addWidget(button(settings, 2, QStringLiteral("Query Pellion")));
  // After the addRow calls, row is the first free grid row, so the query button goes below the
  // last setting.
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
  case 1: DownloadCalibration(); break;
  case 2: QueryInstrument(); break;
  case 3: ImportCalibration(); break;
  case 4: ExportCalibration(); break;
  default: break;
  }
}

void frmAddIn::SaveChanges() {
  // Every edit is stored as it is made: OK only clears the host's mark.
  SetHostChanged(false);
}

void frmAddIn::FillTypeList(QComboBox *list, const QString &section, bool withNotInstalled, bool filtered) {
  // Without the blocker the index changes made while the list is rebuilt would reach
  // TypeListChanged, which would store whatever row happened to be current as the installed entry.
  const QSignalBlocker quiet(list);
  if (filtered)
    FillListFromIni(list, section, 1, QStringLiteral("MICROTITER"));
  else
    FillListFromIni(list, section);
  // Inserted after the fill, so the row comes first whatever the file holds, and the entries from
  // the file move down by one. Row numbers therefore differ from entry numbers; the item data is
  // what gets stored.
  if (withNotInstalled)
    list->insertItem(0, kNotInstalled, 0);
}

// Selects a row and makes sure the handler runs once for it. QComboBox sends no
// currentIndexChanged when the index stays the same, so in that case the handler is called
// directly; otherwise setCurrentIndex triggers it through the signal. With index 0 already
// current, for instance, setCurrentIndex(0) alone would store nothing.
void frmAddIn::SelectFromCode(QComboBox *list, int index) {
  if (list->currentIndex() == index)
    TypeListChanged(list, list->property(kSectionProperty).toString());
  else
    list->setCurrentIndex(index);
}

void frmAddIn::StoredAtOnce() {
  // Every change is in Pellion.ini as it is made: the host has nothing to
  // save, and closing it (Escape, Cancel) asks nothing.
  if (FormParent() && !Loading())
    SetHostChanged(false);
}

void frmAddIn::TypeListChanged(QComboBox *list, const QString &section) {
  StoredAtOnce();
  // A cleared or unmatched list has index -1 and no data; toInt would turn that into 0 and store
  // the entry as not installed, so the stored number is left as it was.
  if (list->currentIndex() < 0)
    return;
  // Stores the item data, which is the entry's number in its section, and not the row: with a
  // leading row for nothing fitted and a filtered list the two can differ.
  Write(section, Installed(), QString::number(list->currentData().toInt()));
}

// The four switches share the DeviceType section, whichever module they concern, and are stored as
// 1 or 0.
void frmAddIn::SwitchChanged(QCheckBox *box, const QString &key) {
  StoredAtOnce();
  Write(QStringLiteral("DeviceType"), key, box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmAddIn::ShowPumps(bool connected) {
  lblPumps_->setText(connected ? QStringLiteral("Connected") : QStringLiteral("Not Connected"));
}

// Brings the page in line with the live file. It runs again after an import, so it must work on
// lists that are already filled, and it clears no switch whose stored value does not read.
void frmAddIn::LoadDefaults() {
  LoadingScope loading(*this);
  // Comes first because the captions looked up below, and the permission flags at the end, are
  // taken from records_.
  LoadCurrentRecords(records_);

  FillTypeList(cboDeviceType_, QStringLiteral("DeviceType"), false, false);
  // The row is found by caption, since its position depends on filtering. The selection goes
  // through TypeListChanged and so also writes the number back to the file, even while the form is
  // loading.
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
  // A value that is missing or no boolean leaves the box in its present state instead of clearing
  // it.
  for (const auto &[box, key] : switches)
    if (const auto on = conv::ToBoolean(Read(QStringLiteral("DeviceType"), key)))
      box->setChecked(*on);

  // The installed device type decides which transfers are offered. EnableButtons repeats these
  // conditions, so a new transfer button needs its flag in both places.
  const DeviceTypeRecord &device = records_.Device;
  cmdButton(0)->setEnabled(device.UploadCalibrationData);
  cmdButton(1)->setEnabled(device.DownloadCalibrationData);
  cmdButton(3)->setEnabled(device.ImportCalibrationData);
  cmdButton(4)->setEnabled(device.ExportCalibrationData);
}

// Locks or releases the page around a long operation. The query button follows the argument alone,
// while a transfer button also needs the permission of the current device, so a call with true
// does not offer what the device type forbids. The permissions are read afresh at each call and
// follow a reload of records_.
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
  // The controls show their new state before the work starts; a close that
  // comes meanwhile waits for the work, as at every other yield.
  waiting::Yield();
}

// Keeps the text as well as showing it, because SendMachineCommand puts status_ at the head of its
// error message. A step should therefore set its status before it sends.
void frmAddIn::Status(const QString &text) {
  status_ = text;
  SetStatusText(text);
}

// Null when the form has no host commands yet or when these have no machine control; callers must
// test it.
std::shared_ptr<IMachineControl> frmAddIn::Link() const {
  const auto &cmds = ObjectParent();
  return cmds ? cmds->MachineControl() : nullptr;
}

// Having no link does not count as an abort, so a sequence guarded by this test goes on to its
// next step.
bool frmAddIn::Aborted() const {
  const auto link = Link();
  return link && link->Abort();
}

// Clears the abort mark of an earlier exchange. Without this a query or download would stop before
// its first request, since Aborted would still report the old stop.
void frmAddIn::StartTalk() {
  if (const auto link = Link())
    link->setAbort(false);
}

bool frmAddIn::SendMachineCommand(const QString &line, QString &reply) {
  // The leading :: picks the free function; the plain name would find this member instead.
  if (::SendMachineCommand(ObjectParent().get(), line, reply))
    return true;
  // The message names the step from status_. It is shown once for each failed line, and false is
  // returned whether or not the build reports the error.
  if (build_.ReportsCommunicationError)
    ShowMessageDialogue(status_ + QStringLiteral("\r\n\r\nPlease ensure that the Pellion is switched on\r\nand in "
                                                 "'Remote Mode'"),
                        msgbox::OKOnly, QStringLiteral("Communication Error"), AnswerInLog::Number);
  return false;
}

// Asks for the device, the module, the head and the pumps in turn and stores each answer as it
// comes, so an abort halfway keeps what was already found. There is no staged copy here: each of
// these values stands by itself.
void frmAddIn::QueryInstrument() {
  if (RefuseDuringRun())
    return;
  EnableButtons(false);
  StartTalk();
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
    // The stage reply identifies the device type. FindIniItemIndex gives 0 when no entry matches,
    // and the entries count from 1, so 0 cannot be mistaken for a real one.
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
    // A reply that maps to no module kind gives 0, as does a kind without an entry. Unlike the
    // device type, 0 is a valid state here and is stored, since an instrument may have no module
    // fitted. A failed exchange skips the whole block and leaves the stored module alone.
    const qint16 n = kind.isEmpty() ? 0 : FindIniItemIndex(QStringLiteral("CageType"), kind, 1);
    Write(QStringLiteral("CageType"), Installed(), QString::number(n));
    // Entry 0 does not exist in the file, so an empty record stands for it rather than a read.
    const CageTypeRecord cage = n == 0 ? CageTypeRecord{} : ReadCageRecord(records_, QString::number(n), QString());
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
  // Without a working reader nothing is known about the head, so the stored one stays. That
  // differs from a tag that was read but matches no entry, which sets the head to none below.
  if (!SendMachineCommand(instrument::Rfid(QStringLiteral("ON")), reply)) {
    Status(QString());
    return;
  }
  Status(QStringLiteral("Getting Head Type"));
  // The shorter model read needs both a build that can do it and the setting in the file. TagCode
  // gets the same flag because it has to know which of the two requests the reply answers.
  const bool model =
      build_.ModelTagRead &&
      conv::ToBoolean(Read(QStringLiteral("HeadType"), QStringLiteral("RFIDFastReadEnabled"))).value_or(false);
  const QString read = model ? QStringLiteral("READ_PERSISTENT MODEL") : QStringLiteral("READ_PERSISTENT");
  if (!SendMachineCommand(instrument::Rfid(read), reply)) {
    Status(QString());
    return;
  }
  const QString code = TagCode(WithoutLineEnds(reply), build_, model);
  bool found = false;
  if (!code.isEmpty()) {
    // The search reads many head entries with a records argument, so it gets a copy and leaves
    // records_ with the head in use.
    CurrentRecords scratch = records_;
    for (int n = 1; n <= kLastEntry && !found; ++n) {
      const HeadTypeRecord head = ReadHeadRecord(scratch, QString::number(n), QString());
      // The first entry without a caption ends the list, so an entry after a gap is not found. The
      // limit on n bounds the search in a file whose list has no such end.
      if (head.Caption.isEmpty())
        break;
      if (head.HeadIdentifier == code) {
        Write(QStringLiteral("HeadType"), Installed(), QString::number(n));
        SelectFromCode(cboHeadType_, FindListIndex(head.Caption, cboHeadType_));
        found = true;
      }
    }
  }
  // Reached when the tag is empty, when its reply gives no code, or when no entry has that code.
  // Row 0 of the head list is the one for nothing fitted, so the file and the page agree on 0.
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
    // Written on a successful exchange, connected or not; when the send fails, both the stored
    // state and the label stay as they were.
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
  // Reloaded so that the upload sends what the file holds now, including edits made on this page
  // since it was loaded, as these go to the file and not into records_.
  LoadCurrentRecords(records_);
  const int answer =
      MsgBox(QStringLiteral("The calibration data stored on this computer will be transferred\r\n"
                            "to the Pellion overwriting any existing data.\r\n\r\n"
                            "Click [OK] to upload this information."),
             msgbox::OKCancel + msgbox::Exclamation, QStringLiteral("Upload Calibration Data to Pellion"));
  if (answer == msgbox::Cancel) {
    Status(QString());
    EnableButtons(true);
    return;
  }
  const QString text = UploadText(records_, build_, [this](const QString &status) { Status(status); });
  // UploadText has been reporting its own progress through Status, so the text is set again here;
  // a send error would otherwise be headed by the last group prepared.
  Status(QStringLiteral("Uploading Data to Pellion"));
  StartTalk();
  TextStop stop;
  SendTextPolicy policy;
  // Routes the lines through the member, so that an upload shows the same communication error as a
  // query does. The lambda and stop are used by reference during the call below and must outlive
  // it.
  policy.Send = [this](const QString &line, QString &reply) { return SendMachineCommand(line, reply); };
  policy.StoppedAt = &stop;
  const TextOutcome outcome = SendCommandText(ObjectParent().get(), text, policy);
  SetHostChanged(false);
  // The instrument keeps nothing of an upload that never reached its save:
  // the operator is told where it stopped and why.
  Status(outcome == TextOutcome::Completed
             ? QString()
             : QStringLiteral("Upload to Pellion not completed: ") + StopReason(Link().get(), stop));
  EnableButtons(true);
}

// ---------------------------------------------------------------- download

namespace {

const QString kSerialDilute = QStringLiteral("SERIALDILUTE");
const QString kMicrotiter = QStringLiteral("MICROTITER");
const QString kCalibrate = QStringLiteral("CALIBRATE");
const QString kDownloadTitle = QStringLiteral("Download Calibration Data from Pellion");
const QString kNotCompleted = QStringLiteral("Download from Pellion not completed");

// A whole-number field takes the value rounded, halves to the even
// neighbour (the reply was checked to fit).
void TakeWhole(qint32 &field, const std::optional<double> &value) {
  // An empty optional means that the instrument gave no value, and the field then keeps what was
  // read from the file. The same holds for TakeValue, which stores without rounding.
  if (value)
    if (const auto whole = conv::ToInt32(*value))
      field = *whole;
}
void TakeValue(double &field, const std::optional<double> &value) {
  if (value)
    field = *value;
}
// Steps as millimetres to two places.
double Millimetres(double steps, float stepSize) {
  // Multiplies before rounding, so the step size keeps its full precision: 1001 steps of 0.0125
  // are 12.5125, times 100 is 1251.25, which rounds to 1251 and gives 12.51. std::round takes
  // halves away from zero, unlike the whole-number fields.
  return std::round(steps * static_cast<double>(stepSize) * 100.0) / 100.0;
}

// Items 1, 2, ... of a list section up to the first without a caption.
template <typename Record, typename Read, typename Visit> void EachItem(Read read, Visit visit) {
  // Record has to be named by the caller, since it cannot be deduced from the two callables. A
  // visitor's return ends its own item and not the loop, so visitors that send requests test
  // Stopped() themselves. The read happens anew for each number, so a visitor may write its item
  // back to the same file.
  for (int n = 1; n <= kLastEntry; ++n) {
    Record r = read(QString::number(n));
    if (r.Caption.isEmpty())
      return;
    visit(r);
  }
}

// The stage location `caption` of `file`, by its name: the first entry that
// bears it, or the entry without a caption that ends the list.
PositionRecord PositionByName(const CurrentRecords &records, const QString &caption, const QString &file) {
  // The result may be an entry of another name, because the search also ends at the close of the
  // list. Callers compare Name with the caption before they write; without that test a missing
  // location would be added as a new entry.
  PositionRecord position;
  for (int n = 1; n <= kLastEntry; ++n) {
    position = ReadStagePosition(records, QString::number(n), QString(), file);
    if (position.Name == caption || position.Caption.isEmpty())
      break;
  }
  return position;
}

} // namespace

// A fault stays set until the next download begins, so once one request has failed the remaining
// groups return without sending or writing anything.
bool frmAddIn::Stopped() const { return fault_.has_value() || Aborted(); }

// Sends one GET_CALIBRATION request and returns the bare reply. On false, fault_ says why or
// already held an earlier cause, which is kept because the first failure is the one to report. The
// reply is cleared first, so text from the previous request cannot be taken for an answer to this
// one.
bool frmAddIn::Request(const QString &key, QString &reply) {
  reply.clear();
  if (Stopped()) {
    // The link was stopped between two requests: this one is where the
    // download ended.
    if (!fault_) {
      const auto link = Link();
      fault_ = DownloadFault{key, link ? link->Status().toString() : QString(), false, true};
    }
    return false;
  }
  if (!SendMachineCommand(instrument::GetCalibration(key), reply)) {
    // The reply is kept although the exchange failed: the report tells an instrument that was
    // silent from one whose answer broke off.
    fault_ = DownloadFault{key, WithoutLineEnds(reply), false};
    return false;
  }
  reply = WithoutLineEnds(reply);
  // Remembered after success alone, so that a stop between two groups can be reported by the last
  // request that was answered.
  lastAsked_ = key;
  return true;
}

// Returns whether the download may go on, not whether a value came. An answer can be usable and
// still carry no value; then the result is true, value is empty and the field in the file stays.
// An unusable answer becomes a fault and ends the download.
bool frmAddIn::Ask(const QString &key, std::optional<double> &value) {
  value.reset();
  QString reply;
  if (!Request(key, reply))
    return false;
  const DownloadedReply answer = DownloadedValue(key, reply);
  if (answer.use == DownloadedReply::Unusable) {
    fault_ = DownloadFault{key, reply, true};
    return false;
  }
  if (answer.use == DownloadedReply::Value)
    value = answer.value;
  return true;
}

// Runs the groups one after another on a staged copy and decides at the end whether to keep it.
// The groups return nothing: they report through fault_ and the link's abort mark, and they need
// no check between them because each tests Stopped() itself.
void frmAddIn::DownloadCalibration() {
  if (RefuseDuringRun())
    return;
  Status(QStringLiteral("Downloading Data from Pellion"));
  EnableButtons(false);
  // Also supplies the step sizes by which the S and Z values are converted later.
  LoadCurrentRecords(records_);
  const int answer =
      MsgBox(QStringLiteral("The calibration data stored on the Pellion will be transferred\r\n"
                            "to the local Orbelle data file on this computer, overwriting any existing data.\r\n\r\n"
                            "Click [OK] to download this information."),
             msgbox::OKCancel + msgbox::Exclamation, kDownloadTitle);
  if (answer == msgbox::Cancel) {
    EnableButtons(true);
    Status(QString());
    return;
  }
  // Every answer goes into a copy of Pellion.ini, which takes its place in
  // one write only when every answer was usable: a download that is cut
  // short or answered with nonsense leaves every value as it was.
  const QString live = IniHelper::OpenedFile(DefaultInstrumentFile());
  StagedFile copy(live, true);
  if (!copy.Open()) {
    CouldNotWrite(live, kDownloadTitle);
    Status(kNotCompleted);
    EnableButtons(true);
    return;
  }
  // From here until it is cleared, work_ is the file that the steps read and write. Reading it
  // rather than the live file lets a later group build on what an earlier one stored.
  work_ = copy.Path();
  // Left from an earlier attempt, a fault would make Stopped() true at once and this download
  // would ask for nothing.
  fault_.reset();
  lastAsked_.clear();
  StartTalk();
  Status(QStringLiteral("Downloading Data from Pellion...Stage XY"));
  // The request name on the left, the name of the location in the file on the right. CHUTESTAGE,
  // for example, is asked as CHUTESTAGE_X and CHUTESTAGE_Y and stored in the entry named TIPCHUTE.
  const std::pair<const char *, const char *> locations[] = {{"STAGE1", "STAGE1"},
                                                             {"STAGE2", "STAGE2"},
                                                             {"STAGE3", "STAGE3"},
                                                             {"STAGE4", "STAGE4"},
                                                             {"STAGE5", "STAGE5"},
                                                             {"STAGE6", "STAGE6"},
                                                             {"CHUTESTAGE", "TIPCHUTE"},
                                                             {"NEST8_STAGE", "NEST8"},
                                                             {"NEST12_STAGE", "NEST12"},
                                                             {"RESERVOIR", "RESERVOIR"},
                                                             {"WASH", "TIPWASH"},
                                                             {"RACK_STAGE1", "TIPRACKSTAGE1"},
                                                             {"RACK_STAGE2", "TIPRACKSTAGE2"}};
  for (const auto &[key, caption] : locations)
    DownloadPosition(QString::fromLatin1(key), QString::fromLatin1(caption));
  DownloadHeights();
  if (build_.DownloadsModuleAndTips)
    DownloadMicrotiterData();
  DownloadLiquidHandlingData();
  if (build_.DownloadsModuleAndTips)
    DownloadTipData();
  DownloadSDPositions();
  if (build_.DownloadsCalibrationState)
    DownloadCalibrationStatus();
  work_.clear();
  SetHostChanged(false);
  // The fault is looked at before the abort because it names the request and its reply. The commit
  // stands in the last condition, so it is attempted when neither a fault nor an abort occurred.
  if (fault_) {
    ReportDownloadFault(*fault_);
  } else if (Aborted()) {
    // Stopped between two groups of requests, each answer taken.
    const auto link = Link();
    const QString status = link ? link->Status().toString() : QString();
    Status(kNotCompleted + QStringLiteral(": the link was stopped after GET_CALIBRATION ") + lastAsked_ +
           (status.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(status)));
  } else if (QString reason; !copy.Commit(false, nullptr, &reason)) {
    CouldNotWrite(live, kDownloadTitle, reason);
    Status(kNotCompleted);
  } else {
    Status(QString());
  }
  EnableButtons(true);
}

void frmAddIn::ReportDownloadFault(const DownloadFault &fault) {
  const QString request = QStringLiteral("GET_CALIBRATION ") + fault.key;
  QString what;
  // The order of the tests matters, as a request that was not sent may carry a link status as its
  // reply and would otherwise be reported as a partial answer. An empty answer reads as not
  // answered; a Delta_Z that returned the text abc reads as answered "abc".
  if (fault.notSent)
    what = QStringLiteral("not sent (%1)")
               .arg(fault.reply.isEmpty() ? QStringLiteral("the link was stopped") : fault.reply);
  else if (fault.answered)
    what = QStringLiteral("answered \"%1\"").arg(fault.reply);
  else if (fault.reply.isEmpty())
    what = QStringLiteral("not answered");
  else
    what = QStringLiteral("not answered completely (\"%1\")").arg(fault.reply);
  Status(kNotCompleted + QStringLiteral(": ") + fault.key + u' ' + what);
  // Through the driver, so the port log keeps it beside the exchange.
  ShowMessageDialogue(kNotCompleted + QStringLiteral(".\r\n\r\n") + request + QStringLiteral(" was ") + what +
                          QStringLiteral(".\r\n\r\nPellion.ini was not changed."),
                      msgbox::OKOnly, kDownloadTitle, AnswerInLog::Number);
}

void frmAddIn::DownloadPosition(const QString &key, const QString &caption) {
  if (Stopped())
    return;
  std::optional<double> x, y;
  // X is asked before the entry is looked up and Y before it is written, so a failure at either
  // leaves the entry in the copy untouched and a new X is not stored beside an old Y.
  if (!Ask(key + QStringLiteral("_X"), x))
    return;
  PositionRecord position = PositionByName(records_, caption, work_);
  TakeWhole(position.X, x);
  if (!Ask(key + QStringLiteral("_Y"), y))
    return;
  TakeWhole(position.Y, y);
  // A location the file does not list is not added. Field 17 keeps the
  // number it holds.
  if (position.Name == caption)
    WriteStagePosition(records_, position, work_, PositionField17::Number);
}

void frmAddIn::DownloadHeights() {
  if (Stopped())
    return;
  Status(QStringLiteral("Downloading Data from Pellion...Heights"));
  std::optional<double> delta;
  // Both conditions are needed: Ask can succeed without a value, and DeltaZ then keeps what the
  // copy holds.
  if (Ask(QStringLiteral("Delta_Z"), delta) && delta)
    IniHelper().WriteValue(QStringLiteral("Z_Calibration"), QStringLiteral("DeltaZ"), work_, Decimal(*delta));
}

// Fills the 96/384 heads and the first MICROTITER module. The request names do not depend on the
// head, so each such head is asked the same questions. A failed request returns before the writes,
// and that head and the module stay as they were in the copy.
void frmAddIn::DownloadMicrotiterData() {
  if (Stopped())
    return;
  std::optional<CageTypeRecord> cage;
  EachItem<CageTypeRecord>([this](const QString &n) { return ReadCageRecord(records_, n, work_); },
                           [&cage](const CageTypeRecord &c) {
                             if (!cage && c.Kind == kMicrotiter)
                               cage = c;
                           });
  CurrentRecords scratch = records_;
  EachItem<HeadTypeRecord>([&](const QString &n) { return ReadHeadRecord(scratch, n, work_); },
                           [&](HeadTypeRecord head) {
                             if (head.Kind != kMicrotiter || Stopped())
                               return;
                             std::optional<double> v;
                             // A local copy collects the module's values, with an empty record in
                             // its place when the list has no such module, so that the requests
                             // run the same way in both cases.
                             CageTypeRecord c = cage.value_or(CageTypeRecord{});
                             if (!Ask(QStringLiteral("TipChange_Z"), v))
                               return;
                             TakeValue(head.HeadValue14, v);
                             if (!Ask(QStringLiteral("TipChange_S"), v))
                               return;
                             TakeWhole(c.ClampReleaseS, v);
                             if (!Ask(QStringLiteral("HeadChange_Z"), v))
                               return;
                             TakeValue(head.HeadValue14, v);
                             if (!Ask(QStringLiteral("HeadChange_S"), v))
                               return;
                             TakeWhole(c.ClampApproachS, v);
                             if (!Ask(QStringLiteral("AspirateOrigin_96_384"), v))
                               return;
                             TakeWhole(head.SStartBase, v);
                             WriteHeadRecord(head, work_);
                             // Without a 96/384 module in the list its values have no place.
                             if (cage) {
                               WriteCageRecord(c, work_);
                               // The next head starts from the values just stored; from the old
                               // record, a reply without a value would put the earlier number
                               // back.
                               cage = c;
                             }
                           });
}

void frmAddIn::DownloadLiquidHandlingData() {
  if (Stopped())
    return;
  Status(QStringLiteral("Downloading Data from Pellion...Liquid Handling"));
  const float sStep = records_.AxisS.StepSize;
  CurrentRecords scratch = records_;
  EachItem<HeadTypeRecord>(
      [&](const QString &n) { return ReadHeadRecord(scratch, n, work_); },
      [&](HeadTypeRecord head) {
        // The teach tool is a head of kind CALIBRATE. A build that does not download modules and
        // tips accepts it under the name 1_CH_SHORT alone.
        const bool teachTool = head.Kind == kCalibrate &&
                               (build_.DownloadsModuleAndTips || head.HeadTypeName == QLatin1String("1_CH_SHORT"));
        if ((head.Kind != kSerialDilute && !teachTool) || Stopped())
          return;
        // The requests sit in a lambda of their own so that a return can end them early without
        // skipping the write. A teach tool or an unlisted volume stops part way and its values are
        // still stored; after a fault or an abort the test below prevents the write.
        const auto requests = [&] {
          std::optional<double> v;
          if (!Ask(QStringLiteral("HeadEject_SD_S"), v))
            return;
          TakeWhole(head.HeadNumber10, v);
          if (!Ask(QStringLiteral("HeadLock_SD_S"), v))
            return;
          TakeWhole(head.HeadNumber11, v);
          // Request names carry no underscores inside the head's name: 1_CH_SHORT on a
          // serial-dilute head becomes 1CHSHORT and is asked as PickUp_1CHSHORT_Z.
          const QString name = teachTool ? QStringLiteral("TeachTool") : QString(head.HeadTypeName).remove(u'_');
          if (!Ask(QStringLiteral("PickUp_%1_Z").arg(name), v))
            return;
          TakeValue(head.HeadValue15, v);
          if (!Ask(QStringLiteral("DropOff_%1_Z").arg(name), v))
            return;
          TakeValue(head.HeadValue14, v);
          if (teachTool)
            return;
          QString volume;
          // The request name uses 12 for the 12.5 volume, so this case cannot be built from the
          // number like the others. The volumes compared here are exact in binary, which is why ==
          // works. A head of another volume has no further requests and keeps its remaining
          // fields.
          if (head.MaxVolume == 12.5)
            volume = QStringLiteral("Ch_12_S");
          else if (head.MaxVolume == 30 || head.MaxVolume == 125 || head.MaxVolume == 300 || head.MaxVolume == 1250)
            volume = QStringLiteral("Ch_") + Decimal(head.MaxVolume) + QStringLiteral("_S");
          else
            return;
          // Completes the names below: 8 channels and a volume of 300 give TipEject_8Ch_300_S and
          // AspirateOrigin_8Ch_300_S.
          const QString part = QString::number(head.Channels) + volume;
          if (build_.DownloadsModuleAndTips) {
            if (!Ask(QStringLiteral("TipEject_") + part, v))
              return;
            // The travel is kept as a length in millimetres without direction: with a step of
            // 0.01, a reply of -500 becomes -5 and is stored as 5.
            if (v)
              head.SEjectTravel = std::abs(Millimetres(*v, sStep));
          }
          if (!Ask(QStringLiteral("AspirateOrigin_") + part, v))
            return;
          TakeWhole(head.SStartBase, v);
        };
        requests();
        if (!Stopped())
          WriteHeadRecord(head, work_);
      });
}

void frmAddIn::DownloadTipData() {
  if (Stopped()) {
    Status(QString());
    return;
  }
  Status(QStringLiteral("Downloading Data from Pellion...Tip Data"));
  const float zStep = records_.AxisZ.StepSize;
  // Rounds twice on purpose of the result: first to two places, which absorbs the error of the
  // float step, then to whole millimetres with halves away from zero. With a step of 0.01, 1050
  // steps come to 10.4999998, then 10.5, then 11; TakeWhole alone would make 10 of 10.5.
  const auto rackHeight = [zStep](qint32 &field, const std::optional<double> &v) {
    if (v)
      TakeWhole(field, std::round(Millimetres(*v, zStep)));
  };
  EachItem<TipTypeRecord>([this](const QString &n) { return ReadTipRecord(records_, n, work_); },
                          [&](TipTypeRecord tip) {
                            if (Stopped())
                              return;
                            const auto requests = [&] {
                              if (tip.Field1 != kSerialDilute)
                                return;
                              std::optional<double> v;
                              // The first branch wins for a tip that fits both groups of heads. A
                              // tip of another kind, or one with none of these flags, asks for
                              // nothing and is written back as it was read.
                              if (tip.Head1chLong || tip.Head8ch || tip.Head12ch) {
                                if (!Ask(QStringLiteral("ChuteEject_Z"), v))
                                  return;
                                // The chute height is taken as the instrument gives it, while the
                                // rack heights arrive in steps and go through rackHeight.
                                TakeWhole(tip.Field9, v);
                                if (!Ask(QStringLiteral("RackPickup_12_300_Z"), v))
                                  return;
                                rackHeight(tip.Field8, v);
                                if (!Ask(QStringLiteral("RackEject_12_300_Z"), v))
                                  return;
                                rackHeight(tip.Field7, v);
                              } else if (tip.Head1chShort) {
                                if (!Ask(QStringLiteral("RackPickup_1250_Z"), v))
                                  return;
                                rackHeight(tip.Field8, v);
                                if (!Ask(QStringLiteral("RackEject_1250_Z"), v))
                                  return;
                                rackHeight(tip.Field7, v);
                              }
                            };
                            requests();
                            if (!Stopped())
                              WriteTipRecord(tip, work_);
                          });
  Status(QString());
}

void frmAddIn::DownloadSDPositions() {
  if (Stopped())
    return;
  Status(QStringLiteral("Downloading Data from Pellion...SD XY"));
  // These entries also received their X and Y earlier in the download. They are read again from
  // the copy and get fields 5 and 6 here, so the stage coordinates already stored survive the
  // second write.
  const std::pair<const char *, const char *> locations[] = {
      {"WELL_A1_SD", "STAGE1"}, {"CHUTE_SD", "TIPCHUTE"}, {"NEST8_SD", "NEST8"}, {"NEST12_SD", "NEST12"}};
  for (const auto &[key, caption] : locations) {
    std::optional<double> x, y;
    if (!Ask(QString::fromLatin1(key) + QStringLiteral("_X"), x))
      return;
    PositionRecord position = PositionByName(records_, QString::fromLatin1(caption), work_);
    TakeWhole(position.Field5, x);
    if (!Ask(QString::fromLatin1(key) + QStringLiteral("_Y"), y))
      return;
    TakeWhole(position.Field6, y);
    // Guards against the entry that ends the list, as in DownloadPosition.
    if (position.Name == QLatin1String(caption))
      WriteStagePosition(records_, position, work_, PositionField17::Number);
  }
}

void frmAddIn::DownloadCalibrationStatus() {
  if (Stopped())
    return;
  Status(QStringLiteral("Downloading Data from Pellion...Calibration Status"));
  DeviceTypeRecord &device = records_.Device;
  // Uses Request instead of Ask because the replies are read as flags and not as numbers. Each
  // pair joins a request name to a member of the device record. A reply without a value leaves its
  // flag alone, and the flags are written together after the loop, or not at all once something
  // has stopped it.
  for (const auto &[key, flag] : calibration::CalibrationStateFlags()) {
    QString reply;
    const QString name = QString::fromLatin1(key);
    if (!Request(name, reply))
      break;
    const DownloadedReply answer = DownloadedFlag(name, reply);
    if (answer.use == DownloadedReply::Unusable) {
      fault_ = DownloadFault{name, reply, true};
      break;
    }
    if (answer.use == DownloadedReply::Value)
      device.*flag = answer.value != 0;
  }
  if (!Stopped())
    WriteDeviceRecord(device, work_, DeviceKeys::WithCalibrationState);
  Status(QString());
}

// ---------------------------------------------------------------- backups

namespace {

const QString kImportTitle = QStringLiteral("Import Calibration Data");
const QString kExportTitle = QStringLiteral("Export Calibration Data");

} // namespace

QString frmAddIn::ChooseBackupFile(bool exporting) {
  FileDialogRequest request;
  request.mode = exporting ? FileDialogRequest::Save : FileDialogRequest::Open;
  request.title =
      exporting ? QStringLiteral("Orbelle Settings File Export") : QStringLiteral("Orbelle Settings File Import");
  request.filters = QStringList{QStringLiteral("Backup files (*.bak)"), QStringLiteral("Configuration Files (*.ini)"),
                                QStringLiteral("All files (*)")};
  request.defaultSuffix = QStringLiteral("bak");
  request.overwritePrompt = exporting;
  // Import and export share their folder: an import starts where the last
  // export was saved.
  request.kind = QStringLiteral("CalibrationBackup");
  const QString chosen = ChooseFile(request);
  // An empty result covers both a cancelled dialog and a refused file. The refusal has shown its
  // own message by then, so callers just give up quietly.
  if (chosen.isEmpty())
    return {};
  // The live file is never a backup, under whatever name it is reached.
  if (IsLiveSettingsFile(chosen, DefaultInstrumentFile())) {
    MsgBox(exporting ? QStringLiteral("It is not possible to export the calibration data \r\n"
                                      "to the current library file Pellion.ini.")
                     : QStringLiteral("It is not possible to import the calibration data \r\n"
                                      "from the current library file Pellion.ini."),
           msgbox::OKOnly + msgbox::Critical, exporting ? kExportTitle : kImportTitle);
    return {};
  }
  return chosen;
}

void frmAddIn::CouldNotWrite(const QString &path, const QString &title, const QString &reason) {
  MsgBox(QStringLiteral("The calibration data could not be written to:\r\n\r\n") + path +
             (reason.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + reason),
         msgbox::OKOnly + msgbox::Critical, title);
}

void frmAddIn::ImportCalibration() {
  if (RefuseDuringRun())
    return;
  EnableButtons(false);
  const int answer = MsgBox(QStringLiteral("This feature will enable you to import calibration data\r\n"
                                           "from an external file. All data in the current file will\r\n"
                                           "be overwritten and cannot be retrieved. \r\n\r\n"
                                           "Import calibration data from an external file?"),
                            msgbox::YesNoCancel + msgbox::Exclamation, kImportTitle);
  if (answer == msgbox::Yes) {
    const QString chosen = ChooseBackupFile(false);
    QString note;
    // ImportInto reports its own failures, which is why a false result needs no message here.
    // After a success the page is loaded again, because the import has changed values behind its
    // controls.
    if (!chosen.isEmpty() && ImportInto(chosen, DefaultInstrumentFile(), note)) {
      MsgBox(QStringLiteral("Your calibration data has been imported from:\r\n\r\n") + chosen +
                 QStringLiteral("\r\n\r\n") + note,
             msgbox::OKOnly + msgbox::Information, kImportTitle);
      LoadDefaults();
    }
  }
  EnableButtons(true);
  Status(QString());
}

namespace {

// Words the damage for the operator. In the concatenated results arg applies to the literal before
// the + joins it on, so a %1 in the path or in the section's name is not taken for a placeholder.
QString DamageText(const QString &chosen, const BackupDamage &damage) {
  const QString at = QStringLiteral("The backup %1 is damaged at [%2]").arg(chosen, damage.Section);
  switch (damage.What) {
  case BackupDamage::Missing: return at + QStringLiteral(" %1: it is missing.").arg(damage.Key);
  case BackupDamage::Short: {
    // One value lacking of 12 reads "1 of its 12 values is missing" and then names it; three read
    // "3 of its 12 values are missing, the first of them" and the key. Without a known key the
    // sentence ends after the count.
    const bool one = damage.Lacking == 1;
    const QString lacking = QStringLiteral(": %1 of its %2 values %3 missing")
                                .arg(damage.Lacking)
                                .arg(damage.Stated)
                                .arg(one ? QStringLiteral("is") : QStringLiteral("are"));
    if (damage.Key.isEmpty())
      return at + lacking + u'.';
    return at + lacking + (one ? QStringLiteral(": %1.") : QStringLiteral(", the first of them %1.")).arg(damage.Key);
  }
  case BackupDamage::AfterEnd:
    return QStringLiteral("The backup %1 has a line after its end line, in [%2]: \"%3\".")
        .arg(chosen, damage.Section, damage.Text);
  case BackupDamage::Cut:
    return damage.Section.isEmpty()
               ? QStringLiteral("The backup %1 is cut short: it holds none of its values.").arg(chosen)
               : QStringLiteral("The backup %1 is cut short after [%2] %3: its end line is missing.")
                     .arg(chosen, damage.Section, damage.Key);
  case BackupDamage::Unreadable: break;
  }
  return at + QStringLiteral(" %1: \"%2\".").arg(damage.Key, damage.Text);
}

QString StageNumbersKeptNote(int positions) {
  return positions == 1 ? QStringLiteral("The backup holds no stage numbers: 1 position kept its stage number from "
                                         "the current configuration.")
                        : QStringLiteral("The backup holds no stage numbers: %1 positions kept their stage numbers "
                                         "from the current configuration.")
                              .arg(positions);
}

// The positions whose stage number or lower-deck flag (`what`, with its
// plural `whats`) the backup gives otherwise than the live file, by name:
// the operator learns which kept their own.
QString KeptLiveNote(const QStringList &positions, const QString &what, const QString &whats) {
  // The names are filled in together with the wording in one call of arg, so a position whose name
  // contains a percent sign is shown as it is.
  const QString names = positions.join(QStringLiteral(", "));
  return positions.size() == 1
             ? QStringLiteral("The backup gives another %1 to %2: it kept its %1 from the current configuration.")
                   .arg(what, names)
             : QStringLiteral("The backup gives other %1 to %2: they kept their %1 from the current configuration.")
                   .arg(whats, names);
}

QString StageNumbersDifferNote(const QStringList &positions) {
  return KeptLiveNote(positions, QStringLiteral("stage number"), QStringLiteral("stage numbers"));
}

QString DeckFlagsDifferNote(const QStringList &positions) {
  return KeptLiveNote(positions, QStringLiteral("lower-deck flag"), QStringLiteral("lower-deck flags"));
}

} // namespace

// Reads the backup, checks it, fills a staged copy and commits it, in that order; each failure
// shows its message and returns false with the live file unchanged. note is meaningful to the
// caller after true alone, as some failures leave text in it.
bool frmAddIn::ImportInto(const QString &chosen, const QString &live, QString &note) {
  const auto refuse = [&](const QString &text) {
    MsgBox(text + QStringLiteral(" Nothing was imported."), msgbox::OKOnly + msgbox::Critical, kImportTitle);
    return false;
  };
  // The backup is read once, within the bound, and everything below reads
  // that copy: what was checked is what is imported, however the file
  // changes meanwhile.
  const ChosenBackup read = ReadChosenBackup(chosen, kLargestBackup);
  switch (read.Outcome) {
  case ChosenBackup::TooLarge:
    return refuse(QStringLiteral("The file %1 is too large to be a calibration backup.").arg(chosen));
  case ChosenBackup::NotAFile:
    return refuse(QStringLiteral("%1 is not a file that can hold a calibration backup (a folder, a pipe or a device).")
                      .arg(chosen));
  case ChosenBackup::Unreadable:
    return refuse(QStringLiteral("The file %1 could not be read: %2.").arg(chosen, read.Reason));
  case ChosenBackup::Read: break;
  }
  // The folder and the copy in it are deleted when this function returns, so source must not be
  // kept beyond it.
  const QTemporaryDir copyFolder;
  const QString source = copyFolder.filePath(QStringLiteral("backup.bak"));
  // The file object ends with this if statement, which closes and flushes the copy before the
  // check below opens it by name. A short write counts as a failure, since a cut copy would be
  // blamed on the backup.
  if (QFile file(source);
      !copyFolder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(read.Bytes) != read.Bytes.size()) {
    return refuse(QStringLiteral("The file %1 could not be read.").arg(chosen));
  }
  // Every value the import would write is read first: a backup that is cut
  // short, has a gap or holds a value that does not read imports nothing.
  BackupContents contents;
  // Checked in the same format as it is imported in below. contents tells afterwards whether the
  // backup carries its own counts, which decides the wording of the final note.
  if (const auto damage = CheckCalibrationBackup(records_, source, live, build_.BacksUpRecords, &contents))
    return refuse(DamageText(chosen, *damage));
  // The import goes into a copy of the live file, which takes its place
  // only once every value is in: an import completes or changes nothing.
  StagedFile copy(IniHelper::OpenedFile(live), true);
  if (!copy.Open()) {
    CouldNotWrite(live, kImportTitle);
    return false;
  }
  bool written = false;
  int found = 0;
  int leftOut = 0;
  int stageNumbersKept = 0;
  QStringList stageNumbersDiffer;
  QStringList deckFlagsDiffer;
  // Both branches report through the same variables, so the notes and the final decisions below do
  // not depend on the format. The record transfer reloads the current records by itself; the list
  // import has to be given them loaded.
  if (build_.BacksUpRecords) {
    const TransferOutcome out =
        TransferCalibrationData(records_, source, copy.Path(), false, QStringLiteral("Importing"),
                                [this](const QString &text) { Status(text); });
    written = out.Written;
    found = out.Found;
    stageNumbersKept = out.StageNumbersKept;
    stageNumbersDiffer = out.StageNumbersDiffer;
    deckFlagsDiffer = out.DeckFlagsDiffer;
    // A value the backup does not hold stays as the live file has it.
    if (written)
      leftOut = KeepKeysTheBackupLacks(source, live, copy.Path(), written);
  } else {
    LoadCurrentRecords(records_);
    const ListImportOutcome out = ImportCalibrationList(records_, source, copy.Path());
    written = out.Written;
    found = out.Imported;
    leftOut = out.LeftOut;
    stageNumbersKept = out.StageNumbersKept;
  }
  // Assigned rather than added, so it must stay ahead of the addNote calls, which append their
  // lines to it.
  if (leftOut > 0)
    note = QStringLiteral("%1 items were not imported.").arg(leftOut);
  // Which stage a location stands on is the deck's configuration, not
  // calibration: the operator learns that the backup did not change it.
  const auto addNote = [&note](const QString &text) {
    note += (note.isEmpty() ? QString() : QStringLiteral("\r\n")) + text;
  };
  if (stageNumbersKept > 0)
    addNote(StageNumbersKeptNote(stageNumbersKept));
  if (!stageNumbersDiffer.isEmpty())
    addNote(StageNumbersDifferNote(stageNumbersDiffer));
  if (!deckFlagsDiffer.isEmpty())
    addNote(DeckFlagsDifferNote(deckFlagsDiffer));
  // A failed write is tested before an empty result, because a write that failed early may also
  // have counted nothing and would then be reported as a backup without data.
  if (!written) {
    CouldNotWrite(live, kImportTitle);
    return false;
  }
  // Returns before the commit, so a readable file without calibration data does not replace the
  // live file with an unchanged copy or claim a success.
  if (found == 0) {
    MsgBox(QStringLiteral("No calibration data was found in:\r\n\r\n") + chosen +
               (note.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + note),
           msgbox::OKOnly + msgbox::Exclamation, kImportTitle);
    return false;
  }
  if (QString reason; !copy.Commit(false, nullptr, &reason)) {
    CouldNotWrite(live, kImportTitle, reason);
    return false;
  }
  // A backup written before backups carried their counts and end line may
  // have lost its end without a trace: its count lets the operator judge.
  if (!contents.Marked)
    note = QStringLiteral("The backup held %1 values. It has no end line, so whether it is whole cannot be "
                          "checked.")
               .arg(contents.Values) +
           (note.isEmpty() ? QString() : QStringLiteral("\r\n") + note);
  return true;
}

// Each step runs if the one before it succeeded, and the target is touched by the commit alone. A
// failure anywhere before it leaves an existing backup of that name in place.
void frmAddIn::ExportCalibration() {
  if (RefuseDuringRun())
    return;
  EnableButtons(false);
  if (const QString chosen = ChooseBackupFile(true); !chosen.isEmpty()) {
    // Made absolute first, so that the file written and the path shown in the message do not
    // depend on the working directory.
    const QString target = IniHelper::OpenedFile(QFileInfo(chosen).absoluteFilePath());
    // Built beside the target: a copy of it for a settings-file backup, so
    // the sections it holds besides the calibration stay.
    StagedFile backup(target, build_.BacksUpRecords);
    bool written = backup.Open();
    if (written && build_.BacksUpRecords) {
      written = TransferCalibrationData(records_, DefaultInstrumentFile(), backup.Path(), true,
                                        QStringLiteral("Exporting"), [this](const QString &text) { Status(text); })
                    .Written;
    } else if (written) {
      // The list export works from the loaded records, while the record transfer above reloads
      // them itself.
      LoadCurrentRecords(records_);
      written = ExportCalibrationList(records_, backup.Path());
    }
    // Its counts and end line let an import tell a backup cut short.
    written = written && MarkBackupWhole(records_, backup.Path(), build_.BacksUpRecords);
    // An earlier backup under that name is kept, never overwritten.
    QString kept;
    QString reason;
    // Commit is tried once the backup is complete and marked. When an earlier step failed, reason
    // is still empty and the message shows the path alone; when the commit fails it can add the
    // cause.
    if (written && backup.Commit(true, &kept, &reason)) {
      MsgBox(QStringLiteral("Your calibration data has been exported to:\r\n\r\n") + target +
                 QStringLiteral("\r\n\r\nYou can import the data in this file to reset your \r\n"
                                "calibration data at any time using this Add-In module.") +
                 (kept.isEmpty() ? QString() : QStringLiteral("\r\n\r\nThe earlier file was kept as: ") + kept),
             msgbox::OKOnly + msgbox::Information, kExportTitle);
    } else {
      CouldNotWrite(target, kExportTitle, reason);
    }
  }
  Status(QString());
  EnableButtons(true);
}

} // namespace setup
