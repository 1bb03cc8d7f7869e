#pragma once
// The link to the instrument. The bare class sends nothing.

#include "orbellecmds_export.h"

#include <QString>
#include <QVariant>
#include <memory>

class ICmds;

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
};
