#pragma once
// The volumetric calculation tool's page: the list of liquid entries with
// Add, Delete and Edit, and the edit panel placed over the page while an
// entry is edited, with the sample grid in which the operator types the
// weights of up to five delivered samples.

#include "addinshell.h"
#include "volumetric.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace volumetric {

class frmAddIn final : public AddInFormBase {
public:
  frmAddIn();
  ~frmAddIn() override;

  // IAddInForm
  void LoadDefaults() override;
  void SaveChanges() override;

  // A click on element `index` of the button array cmdButton: 0 Add,
  // 1 Delete, 2 Edit (page), 4 Save, 5 Cancel Edit (panel).
  void ButtonClick(int index);

  qint16 CurrentItem() const { return currentItem_; }
  qint16 EditRow() const { return editRow_; }
  bool EditPanelShown() const;

  // A click on row `row` of the list (1 for the first entry).
  void DetailRowClicked(int row);
  void DetailRowDoubleClicked(int row);
  // A click on a cell of the sample grid (rows 1 to 6, columns 0 to 2).
  void SampleCellClicked(int row, int column);
  // Enter in the floating weight box, and leaving it.
  void EditReturn();
  void EditLeft();
  // Escape in the weight box: the cell is left as it was.
  void EditEscape();
  // Enter elsewhere in the edit panel.
  void PanelEnter();
  // Leaving the factor and volume boxes.
  void FactorLeft();
  void VolumeLeft();

  void ShowEditPanel(bool show);
  void ReadVolumetricRecord();
  void CalculateFactors();
  void UpdateSaveButton();
  bool WriteVolumetricRecord();
  void DeleteVolumetricEntry();

  QString StepFactorText() const;

private:
  void BuildPage();
  void InitDetailGrid();
  void ResetSampleGrid();
  void BeginCellEdit(int column);
  void SetStepFactor(const QString &text);
  void SetDetailRow(int row, const ListRow &values);
  int SelectedDetailRow() const;
  qint16 ItemOfRow(int row) const;

  qint16 currentItem_ = 1;
  qint16 editRow_ = 0;

  QWidget *listPane_ = nullptr;
  QWidget *picEdit_ = nullptr;
  QTableWidget *grdDetail_ = nullptr;
  QTableWidget *grdSample_ = nullptr;
  QLineEdit *txtEdit_ = nullptr;
  QLineEdit *txtLiquidType_ = nullptr;
  QLineEdit *txtTempMin_ = nullptr;
  QLineEdit *txtTempMax_ = nullptr;
  QLineEdit *txtVolume_ = nullptr;
  QLineEdit *txtFactor_ = nullptr;
  QLabel *lblStepFactor_ = nullptr;
};

} // namespace volumetric
