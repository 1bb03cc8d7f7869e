#pragma once
// The widgets the calibration tools share: the pages that lead the operator
// to a fitted teach tool (switch on, whether a teach tool is fitted, the
// stage to eject a head onto, the eject under way and its end), their
// Continue rows, and the position and jog frames of the calibration page.
// Which teach-tool page shows and what Continue does is the widget-free
// TeachToolPages; these frames only mirror it.

#include "calibrationsteps.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace calibration {

// The object names of the pages' fixed labels.
struct TeachLabelNames {
  QString Initial = QStringLiteral("lblInitial");
  QString Warning0 = QStringLiteral("lblWarning_0");
  QString Warning1 = QStringLiteral("lblWarning_1");
  QString EjectDone = QStringLiteral("lblEjectDone");
};

// The captions that differ between the tools on these pages.
struct TeachPageTexts {
  // What the calibration needs, and the question.
  QString Warning0 = QStringLiteral("To accurately calibrate, this Add-In feature requires a 1/8/12 "
                                    "Pipette Module loaded with a teaching tool.");
  QString Warning1 = QStringLiteral("Please confirm whether or not a teaching tool is currently installed "
                                    "in the pipette module.");
  // The check boxes.
  QString Installed = QStringLiteral("A teaching tool is installed in the pipette module");
  QString Uninstalled = QStringLiteral("A teaching tool is NOT installed in the pipette module");
  // After the head was ejected.
  QString EjectDone = QStringLiteral("Please remove the ejected pipette head and insert a Teaching Tool into "
                                     "the pipette module.");
};

// Adds a button of the tool's control array at `index` under `parent`.
using ButtonAdder = std::function<void(QWidget *parent, int index, QAbstractButton *button)>;

// A button of the array at the right of a row closing `box`, the spare
// height below it: the Continue (or Stop) of a page.
QPushButton *AddContinueRow(QWidget *page, QVBoxLayout *box, int index, const QString &caption, const ButtonAdder &add);

// The names and captions of the X/Y jog frame: the serial-dilute axes' by
// default, the stage's in kStageJogNames.
struct XYJogNames {
  QString Caption = QStringLiteral("Move Serial Dilute Axis (X and Y)");
  QString StepList = QStringLiteral("cboSDXYStep");
  QString XBox = QStringLiteral("txtSDXCurrentStep");
  QString YBox = QStringLiteral("txtSDYCurrentStep");
  QString XCaption = QStringLiteral("SD X");
  QString YCaption = QStringLiteral("SD Y");
};
inline const XYJogNames kStageJogNames{
    QStringLiteral("Move Stage (X and Y)"), QStringLiteral("cboXYStep"), QStringLiteral("txtXCurrentStep"),
    QStringLiteral("txtYCurrentStep"),      QStringLiteral("X"),         QStringLiteral("Y")};

// The two jog frames of a calibration page: "fraStage" (captioned and named
// as `names` says) with the step list, arrows 12 (up), 13 (left), 14 (right)
// and 15 (down), the two current-position boxes and Save (4), and "Move Z
// Axis" with its step list, arrows 6 (up) and 9 (down) and the Z box.
struct JogFrames {
  QGroupBox *Stage = nullptr, *ZAxis = nullptr;
  QComboBox *XYStep = nullptr, *ZStep = nullptr;
  QLineEdit *XCurrent = nullptr, *YCurrent = nullptr, *ZCurrent = nullptr;
};
JogFrames BuildJogFrames(QWidget *frame, const ButtonAdder &add, const XYJogNames &names = {});

// The frame "fraPosition" at the top of a calibration page: the list of what
// can be taught, an optional read-only row, the two reference boxes (each
// with its "steps") and a column of buttons on the right.
struct PositionFrameLayout {
  QString List;        // the list's object name
  QString ListCaption; // its label, lblField(50)
  // A read-only box in the row under the list, labelled lblField(4) "Head";
  // none when empty.
  QString HeadBox;
  QString XBox, YBox;                           // the reference boxes' names
  QString XCaption, YCaption;                   // their labels, lblField(1) and lblField(0)
  std::vector<std::pair<int, QString>> Buttons; // index and caption, top down
  int StretchRow = -1;                          // a row that takes the spare height, if any
};
struct PositionFrame {
  QComboBox *List = nullptr;
  QLineEdit *Head = nullptr, *XReference = nullptr, *YReference = nullptr;
};
PositionFrame BuildPositionFrame(QGroupBox *frame, const PositionFrameLayout &layout, const ButtonAdder &add);

class TeachToolFrames {
public:
  // Builds the five pages under `frame` into `layout`, their Continue and
  // Stop buttons at the indexes of `buttons`; the check boxes set `pages`.
  TeachToolFrames(QWidget *frame, QVBoxLayout *layout, TeachToolPages &pages, const TeachButtons &buttons,
                  const ButtonAdder &add, const TeachLabelNames &names = {}, const TeachPageTexts &texts = {});

  // Shows the frames of `page` (the calibration page's frames for
  // TeachPage::Calibration) and fills the page that comes up from `pages`.
  void Show(TeachPage page, std::initializer_list<QWidget *> calibrationFrames);

private:
  void ChecksChanged();

  TeachToolPages &pages_;
  TeachButtons buttons_;
  QAbstractButton *warningContinue_ = nullptr, *ejectContinue_ = nullptr;
  QGroupBox *initial_ = nullptr, *warning_ = nullptr, *eject_ = nullptr, *doEject_ = nullptr, *ejectDone_ = nullptr;
  QCheckBox *toolInstalled_ = nullptr, *toolUninstalled_ = nullptr, *stageEmpty_ = nullptr;
  QLabel *continue0_ = nullptr, *continue1_ = nullptr, *ejecting_ = nullptr;
};

} // namespace calibration
