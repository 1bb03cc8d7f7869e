/*
 * Joins three roles in one object: a widget, the form interface the host drives, and the view the
 * engine writes to. Host calls mostly pass straight to the engine, whose results come back through
 * the RunView overrides.
 */
#pragma once
// The run page: the file, its last run, the time left, the progress and the
// pause messages, with the run clock. The host embeds Frame(); the engine
// does the work.

#include "alarmsound.h"
#include "irun.h"
#include "runengine.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QGroupBox;
class ZKProgressBar;

class frmRun final : public QWidget, public IRunForm, public RunView {
  Q_OBJECT
public:
  frmRun();
  ~frmRun() override;

  // IRunForm
  void setObjectParent(const std::shared_ptr<ICmds> &cmds) override;
  void setFormParent(QObject *host) override;
  void setOrbelleCmds(const std::shared_ptr<ICmds> &cmds) override { engine_.setOrbelleCmds(cmds); }
  void setCmdFields(const std::shared_ptr<CmdFields> &list) override { engine_.setCmdFields(list); }
  void StartRun(bool bTestMode = false, const QString &sTestKey = QString()) override;
  void UpdateFrame() override { engine_.UpdateFrame(); }
  void PauseRun() override { engine_.PauseRun(); }
  // Null once the frame has been destroyed, since the pointer is a guarded one.
  QWidget *Frame() override { return picFrame_; }
  qint32 hwnd() const override { return static_cast<qint32>(effectiveWinId()); }
  qint32 HelpContextID() const override { return 2001; }

  // RunView
  void SetProgressMax(qint32 max) override;
  void SetProgressValue(qint32 value) override;
  void SetDurationText(const QString &text) override;
  void SetUserMessage(const QString &text) override;
  void SetClockRunning(bool on) override;
  void SetFileTexts(const QString &file, const QString &lastRunDate, const QString &lastRunDuration) override;
  void Beep() override;

  RunEngine &Engine() { return engine_; }
  QTimer *Timer1() { return &Timer1_; }
  // The end-of-pause alarm.
  AlarmSound &Alarm() { return alarm_; }

private:
  void Unload();

  // Constructed before the widget pointers below are set, so the engine's constructor may keep
  // this view but must not call it.
  RunEngine engine_{this};
  // Guarded because the host may take the frame into its own window. The raw pointers below refer
  // to widgets inside the frame and are valid only as long as it exists.
  QPointer<QWidget> picFrame_;
  QLabel *lblFilename_ = nullptr;
  QLabel *lblLastRunDate_ = nullptr;
  QLabel *lblLastRunDuration_ = nullptr;
  QLabel *lblDuration_ = nullptr;
  ZKProgressBar *ZKProgressBar1_ = nullptr;
  QGroupBox *Frame1_ = nullptr;
  QPlainTextEdit *txtUserMessage_ = nullptr;
  QTimer Timer1_;
  AlarmSound alarm_;
};
