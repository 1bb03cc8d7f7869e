#pragma once
// The driver and its link as a plug-in page, tool or window sees them, for
// tests that check what was asked of the instrument rather than its answers.
//
// A RecordingLink keeps every line it is given and every setting made on it.
// On its own it answers each line with Reply (and Succeeds); made in front of
// a real link it passes each call on, so a test on pellion-sim sees just the
// lines of the page under test and not the driver's own.

#include "icmds.h"
#include "imachinecontrol.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class RecordingLink final : public IMachineControl {
public:
  RecordingLink() = default;
  explicit RecordingLink(std::shared_ptr<IMachineControl> real) : real_(std::move(real)) {}

  bool SendCommand(const QString &line, QString *reply, bool wait) override {
    Sent << line;
    Calls << line;
    if (BeforeSend)
      BeforeSend(line);
    if (real_) {
      const bool taken = real_->SendCommand(line, reply, wait);
      Taken << taken;
      return taken;
    }
    if (reply)
      *reply = Reply;
    Taken << Succeeds;
    return Succeeds;
  }
  void setCommPort(qint16 port) override { Ports << port; }
  void setPortOpen(bool open) override {
    Opens << open;
    Calls << (open ? QStringLiteral("PortOpen(True)") : QStringLiteral("PortOpen(False)"));
    if (real_)
      real_->setPortOpen(open);
  }
  void ResetDevice(const QString &axis) override {
    Calls << QStringLiteral("ResetDevice(%1)").arg(axis);
    if (real_)
      real_->ResetDevice(axis);
  }
  void setPortLogging(bool on) override { Logging << on; }
  void setTimeOut(float seconds) override { TimeOut = seconds; }
  bool Abort() const override { return real_ ? real_->Abort() : abort_; }
  // What the link says of itself comes from the real one.
  QVariant Status() const override { return real_ ? real_->Status() : QVariant(); }
  LinkFault Fault() const override { return real_ ? real_->Fault() : LinkFault{}; }
  QString ConnectionFault() const override { return real_ ? real_->ConnectionFault() : QString(); }
  void setAbort(bool on) override {
    if (real_)
      real_->setAbort(on);
    else
      abort_ = on;
  }

  // The lines sent since the last call.
  QStringList Take() { return std::exchange(Sent, {}); }

  QStringList Sent;  // every line, in order
  QList<bool> Taken; // whether each line was taken, in the same order
  QStringList Calls; // lines and port openings, in order
  QList<qint16> Ports;
  QList<bool> Opens;
  QList<bool> Logging;
  float TimeOut = -1;
  QString Reply = QStringLiteral("MODE=REMOTE");
  bool Succeeds = true;
  // Called with each line before it goes on: a test acts "while" it is sent.
  std::function<void(const QString &)> BeforeSend;

private:
  std::shared_ptr<IMachineControl> real_;
  bool abort_ = false;
};

// The driver with a recording link; it keeps what it is asked to log. The
// rest of what a driver offers is what the test sets: a template table (none
// unless given), the run plug-in, the automation flag and its names.
class RecordingDriver : public ICmds {
public:
  RecordingDriver() = default;
  explicit RecordingDriver(std::shared_ptr<::CmdTemplates> table) : templates(std::move(table)) {}

  std::shared_ptr<IMachineControl> MachineControl() override { return link; }
  std::shared_ptr<::CmdTemplates> CmdTemplates() override { return templates; }
  std::shared_ptr<IRun> Run() override { return run; }
  bool OLEConnection() const override { return ole; }
  void LogText(const QString &text) override { Logged << text; }
  QString Caption() const override { return caption; }
  QString ID() const override { return id; }
  QString Version() const override { return version; }

  std::shared_ptr<RecordingLink> link = std::make_shared<RecordingLink>();
  std::shared_ptr<::CmdTemplates> templates;
  std::shared_ptr<IRun> run;
  bool ole = false;
  QString caption, id, version;
  QStringList Logged;
};
