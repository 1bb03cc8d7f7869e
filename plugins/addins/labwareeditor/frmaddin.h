#pragma once
// The labware library editor's page: the entry list with New and Delete,
// the "New Vessel Type" choice of an entry to start from, and the detail
// fields of the shown entry with Save.

#include "addinshell.h"
#include "currentrecords.h"
#include "labwareeditor.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace labwareeditor {

class frmAddIn final : public AddInFormBase {
public:
  frmAddIn();
  ~frmAddIn() override;

  // IAddInForm
  void LoadDefaults() override;
  void SaveChanges() override;

  // A click on element `index` of the button array cmdButton: 0 Save,
  // 1 Cancel, 5 Delete, 7 New, 9 Load.
  void ButtonClick(int index);

  // Shows entry n of [PlateType] in the detail fields.
  void ShowPlateRecord(qint16 n);
  void StartNewPlateType();
  void CancelNewPlateType();
  void DeletePlateType();

  bool KVXExcluded() const { return kvxExcluded_; }
  // The detail fields as the controls hold them.
  PlatePage Page() const;

private:
  void BuildPage();
  void FillHeadUsageList();
  void ShowPage(const PlatePage &page);
  // A click in the entry list (also when the page selects an entry itself).
  void PlateClicked();
  void FillPlateList(QComboBox *combo);
  // The Item number the chosen entry of a list carries, or nothing.
  static std::optional<qint16> ChosenItem(const QComboBox *combo);
  // Field 1 of the chosen entry of a list of `section`, or nothing.
  std::optional<QString> ChosenKey(const QComboBox *combo, const QString &section) const;
  void SelectByKey(QComboBox *combo, const QString &section, const QString &key);
  bool NewEntryShown() const;

  CurrentRecords records_;
  bool kvxExcluded_ = true;

  QGroupBox *fraSelect_ = nullptr;
  QGroupBox *fraNewVessel_ = nullptr;
  QGroupBox *fraDetail_ = nullptr;
  QComboBox *cboPlate_ = nullptr;
  QComboBox *cboPlateSimilar_ = nullptr;
  QComboBox *cboVessel_ = nullptr;
  QComboBox *cboWellShape_ = nullptr;
  QLineEdit *txtVesselCaption_ = nullptr;
  QLineEdit *txtRowCount_ = nullptr;
  QLineEdit *txtColumnCount_ = nullptr;
  QLineEdit *txtPlateHeight_ = nullptr;
  QLineEdit *txtTravelHeight_ = nullptr;
  QLineEdit *txtWellWidth_ = nullptr;
  QLineEdit *txtSpacingX_ = nullptr;
  QLineEdit *txtSpacingY_ = nullptr;
  QLineEdit *txtOffsetX_ = nullptr;
  QLineEdit *txtOffsetY_ = nullptr;
  QLineEdit *txtWellDepth_ = nullptr;
  QLineEdit *txtWellAspirate_ = nullptr;
  QLineEdit *txtWellDispense_ = nullptr;
  QCheckBox *chkAllowIncrements_ = nullptr;
  QCheckBox *chkAvailable_ = nullptr;
  QListWidget *lstStageUsage_ = nullptr;
  QListWidget *lstHeadUsage_ = nullptr;
};

} // namespace labwareeditor
