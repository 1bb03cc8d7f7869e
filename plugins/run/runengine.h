#pragma once
// The engine of a run: the checks before it, the passes in which each command
// of the run list gives its instrument text, the sending of that text line by
// line, local waits and pauses, the operator's Stop, and what a run leaves
// behind (last run date and duration, the emptied run state).
//
// Everything runs on the one user-interface thread. The waits and the
// driver's exchanges let window events through, so the run clock and the
// Stop button run inside them; no lock is needed.

#include "currentrecords.h"
#include "imachinecontrol.h"
#include "languagestrings.h"
#include "prerunchecks.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <memory>

class CmdFields;
class Fields;
class ICmds;
class IMachineControl;
class QObject;

// What the engine shows on the run page; the page implements it. The bare
// class shows nothing, which suits a run without a window.
class RunView {
public:
  virtual ~RunView() = default;
  virtual void SetProgressMax(qint32) {}
  virtual void SetProgressValue(qint32) {}
  // The estimated time remaining.
  virtual void SetDurationText(const QString &) {}
  // The message box of the page: pause messages, the RFID notice.
  virtual void SetUserMessage(const QString &) {}
  // The run clock: while it runs, ClockTick is called every half second.
  virtual void SetClockRunning(bool) {}
  virtual void SetFileTexts(const QString & /*file*/, const QString & /*lastRunDate*/,
                            const QString & /*lastRunDuration*/) {}
  // The alarm of a timed pause.
  virtual void Beep() {}
};

class RunEngine final {
public:
  explicit RunEngine(RunView *view);
  ~RunEngine();

  void setObjectParent(const std::shared_ptr<ICmds> &cmds) { objectParent_ = cmds; }
  std::shared_ptr<ICmds> ObjectParent() const { return objectParent_; }
  void setOrbelleCmds(const std::shared_ptr<ICmds> &cmds) { orbelleCmds_ = cmds; }
  void setCmdFields(const std::shared_ptr<CmdFields> &list) { runList_ = list; }
  // The host window: its status panel and its changed flag.
  void setHost(QObject *host) { host_ = host; }

  void StartRun(bool bTestMode = false, const QString &sTestKey = QString());
  void UpdateFrame();
  void PauseRun();
  // One tick of the run clock.
  void ClockTick();

  // Sends the lines of `text`, each after a "STATUS MOTION" that reports the
  // motion system working; "INTERNAL_PAUSE,<s>" lines wait locally. False
  // when the run was aborted before the last line. `reply` keeps the reply
  // to the last line.
  bool SendCommandLines(const QString &text, QString &reply, bool ignoreFailures, const QString &statusText);
  // "PAUSED,<seconds>,<beep>,<message>": a counted-down pause, or with no
  // seconds an operator wait.
  void RunTimedPause(const QString &text);
  void ShowStatusText(const QString &text);
  void ShowCurrentCommand(const QString &text);
  qint16 AskQueryFailure(const QString &caption, const QString &text);

  // The engine's own texts (language strings of the run page).
  QString LoadLanguageString(int number) const { return strings_.LoadLanguageString(number); }
  const LanguageStrings &Strings() const { return strings_; }

  // "hh:mm:ss" of whole seconds; hours are not wrapped at 24.
  static QString DurationText(qint64 seconds);
  // The time left of a run that took `lastDuration` ("hh:mm:ss") after
  // `elapsedSeconds`; "00:00:00" once the run has taken longer.
  static QString RemainingText(const QString &lastDuration, qint64 elapsedSeconds);
  // What the run window says of a run that a fault of the link ended.
  static QString FaultText(const LinkFault &fault);
  // What it says of a run refused before anything was sent (a port that
  // did not open, an instrument that did not answer or is not in remote
  // mode, a connection that could not learn what is fitted),
  // and of a run whose calibration check failed (nothing executed).
  static QString RefusalText(const QString &why);
  static QString NotVerifiedText();
  // The date a run writes into the file's header, as every run date is
  // written ("07-Mar-2026").
  static QString RunDateText(const QDate &date);

private:
  class EngineCarrier;
  enum class Answer { Ok, Stop };

  std::shared_ptr<IMachineControl> Link() const;
  std::shared_ptr<IMachineControl> PollLink() const;
  bool Aborted() const;
  void SetAbort(bool on);
  qint16 Ask(const QString &prompt, qint16 buttons, const QString &title, qint16 style = 0);
  void Log(const QString &text);
  qint16 AskCommandFailure(const QString &statusText);
  bool WaitSeconds(double seconds);

  // The records the checks before a run look at, read afresh.
  prerun::Input PreRunInput(const std::shared_ptr<Fields> &mainEntry) const;
  bool PreRunChecks(const std::shared_ptr<Fields> &mainEntry);
  std::shared_ptr<Fields> MainSequenceEntry() const;
  // True when every entry ran to its end (none stopped or aborted the run).
  bool CommandLoop(bool testMode, const QString &testKey, Fields &query);
  // The passes of one entry; false ends the loop. `retry` asks for the entry again.
  bool RunEntry(Fields &entry, Fields &query, bool testMode, bool &retry);
  // The fault of the link that ended the run, if one did.
  LinkFault RunFault() const;
  // How a run that got past its checks ended.
  enum class Ending { Completed, Stopped, Fault, NotVerified };
  void CloseRun(bool testMode, const std::shared_ptr<Fields> &query, Ending ending, const LinkFault &fault);
  // A run refused before anything was sent: the message, and the reason
  // left in the status panel.
  void Refuse(const QString &prompt, const QString &status);

  RunView *view_;
  LanguageStrings strings_;
  std::shared_ptr<ICmds> objectParent_;
  std::shared_ptr<ICmds> orbelleCmds_;
  std::shared_ptr<CmdFields> runList_;
  std::shared_ptr<CmdFields> running_;
  QPointer<QObject> host_;
  CurrentRecords records_;
  bool logging_ = false;
  bool inRun_ = false;
  QElapsedTimer clock_;
};
