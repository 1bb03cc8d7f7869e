#pragma once
// The instrument settings page: the serial port, the time-out and the
// transaction log on the "Connection" page, with the link test; moving to a
// stored stage position and jogging the axes on the "Stage Positions" page.
// The options host embeds Frame() and calls LoadDefaults and SaveChanges.

#include "currentrecords.h"
#include "iconfig.h"
#include "languagestrings.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class ICmds;
class IMachineControl;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class frmConfig final : public QWidget, public IConfigForm {
  Q_OBJECT
public:
  frmConfig();
  ~frmConfig() override;

  // IConfigForm
  void SaveChanges() override;
  void LoadDefaults() override;
  void setObjectParent(const std::shared_ptr<ICmds> &cmds) override;
  void setFormParent(QObject *host) override;
  QWidget *Frame() override { return picFrame_; }
  qint32 hwnd() const override { return static_cast<qint32>(effectiveWinId()); }
  qint32 HelpContextID() const override { return 2002; }

  // A click on element `index` of the command button array.
  void ButtonClick(int index);

  // Saving the stage positions to the instrument (Save, and SaveChanges
  // after a jog).
  void UploadCalibration();

  // The state the pages keep between calls.
  bool Loading() const { return loading_; }
  bool CommsChanged() const { return commsChanged_; }
  bool PositionsChanged() const { return positionsChanged_; }
  bool Homed() const { return homed_; }
  bool SliderOpen() const { return sliderOpen_; }
  bool HideSerialDilution() const { return hideSerialDilution_; }

private:
  void BuildPage();
  void GiveAccessKeys();
  QPushButton *AddButton(QWidget *parent, int index, const QString &caption);
  QLabel *AddFieldLabel(QWidget *parent, int index, const QString &caption);

  // Host and link.
  void MarkChanged();
  void SetHostChanged(bool changed);
  void SetStatus(const QString &text);
  std::shared_ptr<IMachineControl> Link() const;
  bool SendMachineCommand(const QString &line, QString &reply);
  // Sends one line unless Stop was pressed; false when it was not sent.
  bool SendUnlessAborted(const QString &line);

  // The "Connection" page.
  void LoadConnectionSettings();
  void SaveConnectionSettings();
  void TestConnection();
  void ApplyComPort();
  QString GetFirmwareText() const;
  QString ModuleText() const;
  void ComPortChanged();
  // The port number typed (0 when none).
  int PortNumber() const;
  // Fills the device box: the device of the typed number first, then the
  // system's serial devices.
  void ShowPortDevice();
  // The device picked or typed in the box (its path).
  QString ChosenPortDevice() const;
  // Writes the picked device as Orbelle.ini [Ports] COM<n>.
  void SavePortDevice();
  void SettingChanged();

  // The "Stage Positions" page.
  void FillPositionList();
  void PositionChanged();
  void ShowPositionValues();
  void SetMoveButtons(bool busy);
  void EnterMoveNeeded();
  bool MoveToPosition(int kind);
  void JogAxis(int index);
  bool HomeIfNeeded();
  PositionRecord CurrentPosition() const;
  void ShowMillimetres(QLineEdit *stepBox, QLineEdit *mmBox, const AxisRecord &axis);

  std::shared_ptr<ICmds> objectParent_;
  QPointer<QObject> formParent_;
  CurrentRecords records_;
  LanguageStrings strings_;
  bool loading_ = false;
  bool commsChanged_ = false;
  bool positionsChanged_ = false;
  bool homed_ = false;
  bool sliderOpen_ = false;
  bool hideSerialDilution_ = false;
  int busyDepth_ = 0;

  QPointer<QWidget> picFrame_;
  QTabWidget *tabField_ = nullptr;
  QLineEdit *txtComPort_ = nullptr;
  QLineEdit *txtTimeout_ = nullptr;
  QComboBox *cboLogging_ = nullptr;
  QComboBox *cboPortDevice_ = nullptr;
  bool showingDevice_ = false; // the device box is being filled, not edited
  QLabel *lblModule_ = nullptr;
  QLabel *lblVersion_ = nullptr;
  QComboBox *cboPosn_ = nullptr;
  QGroupBox *fraStage_ = nullptr;
  QGroupBox *fraSD_ = nullptr;
  QGroupBox *fraZAxis_ = nullptr;
  QLineEdit *txtXCurrentMM_ = nullptr;
  QLineEdit *txtXCurrentStep_ = nullptr;
  QLineEdit *txtYCurrentMM_ = nullptr;
  QLineEdit *txtYCurrentStep_ = nullptr;
  QLineEdit *txtSDXCurrentMM_ = nullptr;
  QLineEdit *txtSDXCurrentStep_ = nullptr;
  QLineEdit *txtSDYCurrentMM_ = nullptr;
  QLineEdit *txtSDYCurrentStep_ = nullptr;
  QLineEdit *txtZCurrentMM_ = nullptr;
  QLineEdit *txtZCurrentStep_ = nullptr;
  QLineEdit *txtChannelCount_ = nullptr;
  QComboBox *cboXYStep_ = nullptr;
  QComboBox *cboSDStep_ = nullptr;
  QComboBox *cboZStep_ = nullptr;
  QPushButton *cmdButton_[17] = {};
};
