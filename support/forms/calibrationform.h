#pragma once
// The forms the calibration tools are built on: what every one shares (the
// add-in shell with the tools' help topic and title, the host of the shared
// calibration steps, the cmdButton array, the link's Stop flag, the module
// check, the end of a save and the host's OK); for the tools that move to a
// location, the moves home and there and the start of a save; for the
// tools that teach a location's reference point by jogging, the calibration
// page with its position and jog frames; and for those that first lead the
// operator to a fitted teach tool, the teach-tool pages and their page
// driver.

#include "addinshell.h"
#include "calibrationframes.h"
#include "calibrationsteps.h"
#include "currentrecords.h"

#include <QMap>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class QAbstractButton;
class QGroupBox;
class QPushButton;
class QVBoxLayout;

// What every calibration tool shares: the add-in shell with the tools' help
// topic and title, the host of the shared calibration steps, the cmdButton
// array, the link's Stop flag, the module check before the first move, the
// end of a save and the host's OK.
class CalibrationToolBase : public AddInFormBase, protected calibration::StepHost {
public:
  // `title`: the tool's name (string 1101, the window title); `calibratedKey`:
  // the DeviceType flag that says the tool's calibration is in use.
  CalibrationToolBase(const char *title, QString calibratedKey);
  // Unloading closes the port the steps opened.
  ~CalibrationToolBase() override;

  // IAddInForm: the host's OK. Saves only what is not saved yet: after a
  // completed save OK just closes; a jog, factory defaults or an upload that
  // stopped leave something to save again.
  void SaveChanges() final;

  // The page driver: a click on button `index`.
  virtual void cmdButton_Click(int index) = 0;
  QAbstractButton *Button(int index) const { return buttons_.value(index); }

protected:
  // StepHost
  ICmds *Cmds() const override { return ObjectParent().get(); }
  void SetStatusText(const QString &text) override { AddInFormBase::SetStatusText(text); }
  void SetChanged() override { AddInFormBase::SetChanged(); }
  void SetDisableClose(bool disable) override { AddInFormBase::SetDisableClose(disable); }

  // The tool's save, with its own confirmation.
  virtual void SaveCalibration() = 0;

  // Makes `button` element `index` of the array; a click runs cmdButton_Click.
  void AddButton(QWidget *parent, int index, QAbstractButton *button);
  // AddButton for the shared frames.
  calibration::ButtonAdder Adder();
  // A page (or a frame of one) named `name` in the tool's frame.
  QGroupBox *AddPage(const QString &name, const QString &caption);
  // The link's Stop flag.
  void SetAbort(bool abort);

  // Whether the calibration flag is set (a value that is no Boolean is not).
  bool Calibrated();
  void SetCalibrated(bool calibrated);

  // RetrieveConfiguration of the tools that teach with the teach tool of the
  // 1/8/12 channel module: an instrument that answered must carry that
  // module, else the operator is told (an information box titled "Incorrect
  // Pipetting Module Installed") and the result is false before the page
  // loads anything or anything moves. Otherwise `pageRoutine` runs; an
  // instrument that did not answer gives true all the same.
  bool RetrieveOnSerialDiluteModule(const std::function<void()> &pageRoutine);

  // The end of a save once Pellion.ini holds the new values: the flag is
  // set and, when the device uploads calibration data, `text` goes to the
  // instrument (never while a run executes). The status is cleared and the
  // host unchanged when the instrument took it all (or nothing was to go);
  // otherwise the status says the upload was not completed and the host is
  // marked changed, so that OK offers the save again.
  void CompleteSave(const std::function<QString()> &text);
  // Whether the host counts something not yet saved: a jog since the page
  // came up or since the last completed save. Without a host, always.
  bool UnsavedChanges();

  CurrentRecords records_;

private:
  QString calibratedKey_;
  QMap<int, QAbstractButton *> buttons_;
};

class CalibrationFormBase : public CalibrationToolBase {
public:
  // `title`: the tool's name (string 1101, the window title and the title
  // above the pages); `enableRows`: the movement buttons EnableButtons sets;
  // `calibratedKey`: the DeviceType flag that says the tool's calibration is
  // in use.
  CalibrationFormBase(const char *title, std::span<const calibration::EnableRow> enableRows, QString calibratedKey);

  bool Homed() const { return homed_; }

protected:
  // The layout of the tool's frame, the tool's title at its top.
  QVBoxLayout *TitledLayout();
  // A button of the array with a caption.
  QPushButton *AddPushButton(QWidget *parent, int index, const QString &caption);
  // EnableButtons over the tool's rows.
  void ApplyButtons(bool busy);

  // The move home or to the tool's location: sets homed_ and the boxes.
  virtual TextOutcome MoveTo(calibration::MoveMode mode) = 0;
  // Home All: the axes home; of the movement buttons only Move to Position
  // stays on.
  void HomeAll();
  // Move to Position: homes first when `fromHome` or not homed yet. True
  // when the instrument took every line and stands at the location.
  bool MoveToLocation(bool fromHome);

  // The start of a save: asks `prompt` (OK and Cancel, titled `title`); on
  // OK the status says the values are being saved and the device record is
  // read afresh.
  bool ConfirmSave(const QString &prompt, const QString &title);
  // A save that stops after ConfirmSave with nothing stored: the status no
  // longer says values are being saved, and `prompt` (OK only, titled
  // `title`) says why.
  void RefuseSave(const QString &prompt, const QString &title);

  bool homed_ = false;
  bool locationFlag_ = false; // the location lies where the slider must be open

private:
  const char *title_;
  std::span<const calibration::EnableRow> enableRows_;
};

// A tool whose calibration page teaches a location's reference point: the
// position frame across the top ("fraPosition", the reference boxes) and
// the X/Y and Z jog frames below it.
class ReferenceFormBase : public CalibrationFormBase {
protected:
  // Whose X and Y the jog arrows and the current-position boxes move.
  enum class Axes { SerialDilute, Stage };
  ReferenceFormBase(const char *title, std::span<const calibration::EnableRow> enableRows, Axes axes,
                    QString calibratedKey);

  // Builds the page's frames into `layout`.
  void BuildCalibrationPage(QVBoxLayout *layout, const calibration::PositionFrameLayout &position);

  // Shows the chosen location's reference.
  virtual void ShowLocation() = 0;
  // Another location was chosen: shown, not homed, Move to Position on.
  void LocationChosen();
  // A jog arrow: homes first when not homed yet. Sent when the instrument
  // took the move.
  calibration::JogResult Jog(int index);
  calibration::PositionBoxes Boxes() const;
  void ShowBoxes(const calibration::PositionBoxes &boxes);
  // The reference in the reference boxes and as the current position.
  void ShowReference(qint32 x, qint32 y);
  // Both step lists back at their first step.
  void ResetStepLists();

  // Asks before loading the factory defaults; then clears the flag, shows
  // the location again and, when the flag was set, marks the host changed:
  // the stored locations take the factory values only at the next save.
  void LoadFactoryDefaults(const QString &prompt);
  // A save that stopped at `name`: "The <what> <name> could not be saved."
  // as a message titled `title` and as the status.
  void ReportNotSaved(const QString &what, const QString &name, const QString &title);

  QGroupBox *fraPosition_ = nullptr, *fraStage_ = nullptr, *fraZAxis_ = nullptr;
  calibration::PositionFrame position_;
  calibration::JogFrames jog_;

private:
  Axes axes_;
};

// A reference tool that first leads the operator to a fitted teach tool on
// the serial-dilute module: the teach-tool pages, then the calibration page.
class TeachToolFormBase : public ReferenceFormBase, protected calibration::TeachSteps {
public:
  calibration::TeachPage Page() const { return pages_.Page(); }

  // The page driver: Stop (the eject page's and 16), the teach-tool pages,
  // what ToolButton takes, Home All (1), Move to Position (2), Save (4) and
  // the jog arrows.
  void cmdButton_Click(int index) final;

protected:
  // `quiet`: the buttons that send nothing and so may be clicked while a
  // run executes (besides the eject page's Continue while the stage is not
  // confirmed empty).
  TeachToolFormBase(const char *title, std::span<const calibration::EnableRow> enableRows, QString calibratedKey,
                    std::initializer_list<int> quiet, const calibration::TeachButtons &buttons = {});

  ~TeachToolFormBase() override;

  // The tool's own buttons; false for a button it leaves to the page driver.
  virtual bool ToolButton(int index) = 0;

  // The teach-tool pages (their labels named as `names` says), then the
  // calibration page.
  void BuildPages(const calibration::PositionFrameLayout &position, const calibration::TeachLabelNames &names = {});

  // TeachSteps
  // Also refuses (with a message naming the module and the tool that fits
  // it) when the installed pipetting module is not the 1/8/12 channel one.
  bool RetrieveConfiguration() override;
  bool TeachToolFitted() override;
  void SelectTeachToolHead() override;
  bool HasSlider() override { return records_.Device.HasXAxis; }
  void Stop() override;
  void PageShown(calibration::TeachPage page) override;

  calibration::TeachToolPages pages_;

private:
  // Save with nothing taught on the page says so instead of saving.
  bool RefuseUntaughtSave();

  calibration::TeachButtons buttons_;
  // The teach tool was moved to the shown location (Move to Position or an
  // arrow) since the page or the location was shown.
  bool taught_ = false;
  std::vector<int> quiet_;
  std::unique_ptr<calibration::TeachToolFrames> frames_;
};
