#pragma once
// The link to the instrument. The bare class sends nothing.

#include "orbellecmds_export.h"

#include <QString>
#include <QVariant>
#include <memory>

class ICmds;

// Why the link gave up by itself, as opposed to an abort somebody asked for:
// the instrument did not acknowledge a line (Detail is the line), or the
// serial line went away (Detail is the system's reason).
struct LinkFault {
  enum class Kind { None, NotAcknowledged, PortLost };
  Kind What = Kind::None;
  QString Detail;
};

class ORBELLE_CMDS_EXPORT IMachineControl {
public:
  virtual ~IMachineControl();
  virtual void setTimeOut(float) {}
  virtual QString ID() const { return {}; }
  virtual void setID(const QString &) {}
  // Sends one command line and waits for its outcome: true on success with
  // the reply in *sData (when given); false when it failed or the run was
  // aborted, with the reason in Status().
  virtual bool SendCommand(const QString &sCmd, QString *sData = nullptr, bool bWaitForResponse = false) {
    return false;
  }
  virtual void setCommPort(qint16) {}
  virtual void setCommSettings(const QString &) {}
  virtual bool Abort() const { return false; }
  virtual void setAbort(bool) {}
  virtual bool Execute(const QVariant &) { return false; }
  virtual void setPortOpen(bool) {}
  virtual void setPortLogging(bool) {}
  virtual void setSendDelay(qint16) {}
  virtual void setQueryDelay(qint16) {}
  virtual void ResetDevice(const QString &sXaxis = QString()) {}
  virtual QVariant Status() const { return {}; }
  virtual void setStatus(const QVariant &) {}
  virtual void setObjectParent(const std::shared_ptr<ICmds> &) {}
  // The fault that set Abort, kept until Abort is cleared; None when nothing
  // went wrong on the line or the abort was asked for.
  virtual LinkFault Fault() const { return {}; }
  // Why the last opening of the port did not learn the fitted hardware (a
  // query left unanswered or answered with something unexpected, a setting
  // that cannot be used); "" when it did.
  virtual QString ConnectionFault() const { return {}; }
};
