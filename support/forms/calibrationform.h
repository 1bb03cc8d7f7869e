#pragma once
// The form every calibration tool is built on: the add-in shell with the
// tools' help topic and title, the host of the shared calibration steps, the
// cmdButton array, the link's Stop flag and the transfer that ends a save.

#include "addinshell.h"
#include "calibrationsteps.h"
#include "currentrecords.h"

#include <QMap>

#include <span>

class QAbstractButton;
class QGroupBox;
class QPushButton;

class CalibrationFormBase : public AddInFormBase, protected calibration::StepHost {
public:
  // `title`: the tool's name (string 1101 and the window title).
  explicit CalibrationFormBase(const char *title);
  // Unloading closes the port the steps opened.
  ~CalibrationFormBase() override;

  // The page driver: a click on button `index`.
  virtual void cmdButton_Click(int index) = 0;
  QAbstractButton *Button(int index) const { return buttons_.value(index); }

protected:
  // StepHost
  ICmds *Cmds() const override { return ObjectParent().get(); }
  void SetStatusText(const QString &text) override { AddInFormBase::SetStatusText(text); }
  void SetChanged() override { AddInFormBase::SetChanged(); }
  void SetDisableClose(bool disable) override { AddInFormBase::SetDisableClose(disable); }

  // Makes `button` element `index` of the array; a click runs cmdButton_Click.
  void AddButton(QWidget *parent, int index, QAbstractButton *button);
  // A button of the array with a caption.
  QPushButton *AddPushButton(QWidget *parent, int index, const QString &caption);
  // A page (or a frame of one) named `name` in the tool's frame.
  QGroupBox *AddPage(const QString &name, const QString &caption);
  // EnableButtons over the tool's rows.
  void ApplyButtons(const CurrentRecords &records, std::span<const calibration::EnableRow> rows, bool busy);
  // The link's Stop flag.
  void SetAbort(bool abort);

  // The end of a save once Pellion.ini holds the new values: when `upload`,
  // the text goes to the instrument (never while a run executes). The status
  // is cleared and the host unchanged when the instrument took it all (or
  // nothing was to go); otherwise the status says the upload was not
  // completed and the host stays changed.
  void TransferCalibration(bool upload, const std::function<QString()> &text);

private:
  QMap<int, QAbstractButton *> buttons_;
};
