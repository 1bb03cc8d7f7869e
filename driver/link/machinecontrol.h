#pragma once
// The link to the instrument over the serial line: the one object through
// which the whole program talks to the instrument.
//
// Wire format, both directions: STX, text, ETX; every message received is
// acknowledged at once with STX ACK ETX; a command frame is sent again when
// no acknowledgement came within 3.0 seconds, four sends at most; a reply is
// one message per line, closed by a message "END". Reply time-outs,
// firmware queries, status rules and the line settings come from
// Pellion.ini (see linksettings.h).
//
// Everything runs on the GUI thread. Waits for the instrument sleep on the
// port and let window events through every few hundredths of a second (so a
// handler may call SendCommand again, or set Abort, while an outer call
// waits); they end as soon as Abort is seen. A caller may
// even release the link from such an event: a link owned by a shared_ptr
// keeps itself alive until its own waits have returned.
//
// The line has no sequence numbers, so the link never lets an answer reach
// the wrong command: every complete message is acknowledged, nothing
// received is thrown away unread, a reply that comes after its command gave
// up is dropped, and after any fault (a time-out, a re-send, a framing
// fault) nothing is sent until the line has been quiet for a moment.

#include "currentrecords.h"
#include "framedecoder.h"
#include "imachinecontrol.h"
#include "inihelper.h"
#include "linksettings.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <bitset>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class ICmds;
class SerialPort;

class MachineControl final : public IMachineControl,
                             public std::enable_shared_from_this<MachineControl> {
public:
  // The last position commanded for each axis, in steps (0 after a home),
  // and the last slider position commanded.
  struct AxisTargets {
    qint32 Z = 0;
    qint32 S = 0;
    qint32 SDX = 0;
    qint32 SDY = 0;
    qint32 X = 0;
    qint32 Y = 0;
    QString Slider;
  };

  // Reads the communication settings, the records of the installed
  // instrument and the status rules; the port stays closed until PortOpen
  // is set. A driver given as ObjectParent that shares its records
  // (DriverRecords) has them reloaded and used from then on; one that asks
  // questions for its components (MessageRouter) asks the link's questions.
  MachineControl();
  ~MachineControl() override;

  void setTimeOut(float) override {}
  QString ID() const override { return QStringLiteral("N/A"); }
  void setID(const QString &) override {}
  bool SendCommand(const QString &sCmd, QString *sData = nullptr, bool bWaitForResponse = false) override;
  void setCommPort(qint16 port) override;
  void setCommSettings(const QString &settings) override;
  bool Abort() const override { return abort_; }
  void setAbort(bool abort) override;
  bool Execute(const QVariant &) override { return false; }
  void setPortOpen(bool open) override;
  void setPortLogging(bool) override {}
  void setSendDelay(qint16) override {}
  void setQueryDelay(qint16) override {}
  void ResetDevice(const QString &sXaxis = QString()) override;
  QVariant Status() const override { return status_; }
  QString ConnectionFault() const override { return connectionFault_; }
  void setStatus(const QVariant &status) override { status_ = status; }
  // The driver whose LogText writes the port log. Held weakly: the driver
  // owns the link, so the link must not keep the driver alive.
  void setObjectParent(const std::shared_ptr<ICmds> &parent) override;
  LinkFault Fault() const override { return fault_; }

  // Set by PortOpen from the instrument's positions, by every command sent,
  // read when the axes are brought back after a pause.
  const AxisTargets &Targets() const { return targets_; }

private:
  // One command exchange. It stays on the list after its command returned
  // while the instrument still owes it something: an acknowledgement that
  // is to come after the reply, or the reply of a command that gave up.
  struct Exchange {
    QString command;
    bool acked = false;
    bool answered = false;
    QStringList lines;              // the reply's messages before "END"
    bool done = false;              // its SendFrame has returned
    bool gaveUp = false;            // returned without its reply
    bool replyDroppedAhead = false; // a late reply of an exchange ahead of it was dropped meanwhile
  };
  struct FrameResult {
    QString reply;      // the reply lines, each followed by CR LF
    bool acked = false; // the instrument acknowledged (or answered) the frame
    bool answered = false;
    bool notSent = false;    // nothing was sent (see SendFrame)
    bool linkFailed = false; // no acknowledgement, or the port failed or is closed
  };
  // How a motion wait ended: the motion is over (or no wait applies, or
  // Abort was set), a pause or collision was seen, the motion took too long,
  // or a poll went unacknowledged.
  enum class MotionEnd { Done, Stopped, TimedOut, LinkFailed };

  // Serial link.
  void ApplyCommunicationSettings();
  // What an exchange needs to know of its command from Pellion.ini.
  struct CommandSettings {
    qint32 ReplyTimeoutMs = 0;
    bool IsQuery = false;
  };
  CommandSettings SettingsFor(const QString &command) const;
  FrameResult SendFrame(const QString &command);
  FrameResult SendFrame(const QString &command, const CommandSettings &settings);
  bool CheckSendable(const QString &command);
  bool CheckPort();
  bool Settle();
  std::function<bool(int)> SleepOnPort();
  void Forget(const std::shared_ptr<Exchange> &exchange);
  void WriteFrame(const QByteArray &frame);
  bool PortLogged() const;
  void PortLogLine(const QString &text);
  void PortLogFrame(const QString &direction, const QByteArray &frame);
  void LogError(const QString &text);
  void OnComm(int event);
  void OnPortFailed(const QString &reason);
  void ReadPending();
  void Receive(const QByteArray &bytes);
  // Frames characters the mask let through.
  void Decode(const QByteArray &accepted);
  void HandleReceivedFrame(const QByteArray &text);
  void HandleAck();
  void HandleMessage(const QString &text);
  void ResetLine();

  // Motion wait.
  MotionEnd WaitForMotionEnd(const QString &command);
  MotionEnd WaitForMotionEnd(const QString &command, qint32 timeoutMs);

  // Command layer.
  void TrackAxisTargets(const QString &command);
  int DoorAndCoverCheck(QString &reply);
  void RecheckDoorAndCover(QString &reply);
  void ResumeAfterPause(const QString &state);
  void RestoreAxisPositions();
  int Ask(const QString &prompt, int buttons, const QString &title);
  QString Query(const QString &command);
  QString PositionQuery(const QString &command);
  void LoadRecords();
  CurrentRecords &Records();

  // Hardware discovery when the port opens.
  void DiscoverHardware();
  void NoteConnectionFault(const QString &text);

  const QString &PellionIni() const { return iniFile_; }

  IniHelper ini_;
  QString iniFile_; // Pellion.ini in the data folder
  // SettingsFor by command text: read from the instrument file once, kept
  // until the settings are applied again (the port is opened) or the
  // program writes a settings file, so that an exchange reads no file.
  mutable QHash<QString, CommandSettings> commandSettings_;
  mutable quint64 commandSettingsWrites_ = 0;
  std::unique_ptr<SerialPort> port_;
  std::weak_ptr<ICmds> parent_;
  CurrentRecords ownRecords_; // used until a driver shares its records
  StatusRules statusRules_;

  QString portLogMode_;
  QString connectionFault_; // see ConnectionFault()
  bool queryInProgress_ = false;
  std::bitset<256> inputMask_;
  FrameDecoder decoder_;
  QStringList replyLines_;                          // messages of the reply being received
  std::deque<std::shared_ptr<Exchange>> exchanges_; // sent and still owed something, oldest first
  QElapsedTimer lastReceived_;                      // since the last character came in
  bool settleNeeded_ = false;                       // a fault happened: wait for a quiet line before sending
  QString portError_;                               // why the port cannot be used, until it opens again

  bool abort_ = false;
  LinkFault fault_; // what set abort_ on its own, until abort_ is cleared
  QVariant status_;
  AxisTargets targets_;
};
