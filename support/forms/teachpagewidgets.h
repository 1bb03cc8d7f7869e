#pragma once
// The widgets of the pages that lead the operator to a fitted teach tool
// (switch on, fit the tool or eject the head onto a free stage position),
// shared by the calibration tools that teach with it. The pages' logic is
// calibration::TeachToolPages; these only show it.

#include "calibrationsteps.h"

#include <QString>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QVBoxLayout;
class QWidget;

// What differs between the tools on these pages.
struct TeachPageTexts {
  QString Warning0;  // what the calibration needs
  QString Warning1;  // the question
  QString Installed; // the check boxes
  QString Uninstalled;
  QString EjectDone; // after the head was ejected
};

class TeachPageWidgets final {
public:
  // Makes one of the tool's cmdButton elements on `page`.
  using AddButton = std::function<QAbstractButton *(QWidget *page, int index, const QString &caption)>;

  // Builds the five pages under `frame`, one below the other in `layout`,
  // with the Continue and Stop buttons `buttons` names, and wires the check
  // boxes to `pages`.
  TeachPageWidgets(QWidget *frame, QVBoxLayout *layout, const TeachPageTexts &texts,
                   const calibration::TeachButtons &buttons, calibration::TeachToolPages &pages,
                   const AddButton &addButton);

  // Shows `page` (the calibration page hides all five) with the state and
  // the texts the pages hold.
  void Show(calibration::TeachPage page);

  QGroupBox *fraInitial = nullptr, *fraWarning = nullptr, *fraEject = nullptr, *fraDoEject = nullptr,
            *fraEjectDone = nullptr;
  QCheckBox *chkToolInstalled = nullptr, *chkToolUninstalled = nullptr, *chkStageEmpty = nullptr;
  QLabel *lblContinue0 = nullptr, *lblContinue1 = nullptr, *lblEjecting = nullptr;

private:
  void ChecksChanged();

  calibration::TeachButtons buttons_;
  calibration::TeachToolPages &pages_;
  QAbstractButton *warningContinue_ = nullptr;
  QAbstractButton *ejectContinue_ = nullptr;
};
