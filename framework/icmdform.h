#pragma once
// The editing, validation and execution side of a command type: the form of
// a command plug-in. The bare class does nothing and answers empty values.

#include "orbellecmds_export.h"

#include <QString>
#include <QVariant>
#include <memory>

class QObject;
class QWidget;
class CmdFields;
class Field;
class Fields;
class ICmds;

class ORBELLE_CMDS_EXPORT ICmdForm {
public:
  virtual ~ICmdForm();
  // The form itself as an object (hosts look for the typed host interfaces on it).
  virtual QObject *AsObject() { return nullptr; }
  // The host window showing the form (a sequence editor); may implement
  // ISequenceEditorHost / IHostWindow.
  virtual void setParent(QObject *) {}
  // Creates the fields of entry sKey of the document with the controls'
  // current values and captions; fields that exist keep their values.
  virtual void AddFields(CmdFields &, const QString &sKey) {}
  virtual void GetFields(CmdFields &, const QString &sKey) {}
  virtual void SetFields(CmdFields &, const QString &sKey) {}
  virtual void SetField(Field &, const QVariant &vValue) {}
  // Instrument command text of the run-list entry sKey: lines joined by CR LF.
  virtual QString Execute(CmdFields &, const QString &sKey, bool bTestMode = false) { return {}; }
  // Adds the run-list entries of document command sKey of oCmdFields to the
  // run list oChildCmdFields and returns the entry added (nullptr when none).
  // bResetHidden is handed on by reference through the whole build.
  virtual std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                            const QString &sKey, bool &bResetHidden) {
    return nullptr;
  }
  virtual bool ValidateFields(Fields &, bool bAutoCorrect) { return false; }
  // The check of a command without auto-correct: what ValidateFields(record,
  // false) makes of it. A form may answer from the outcome it found for a
  // record holding the same values.
  virtual bool CheckFields(Fields &record) { return ValidateFields(record, false); }
  virtual void SaveDefaultValues(CmdFields &, const QString &sKey) {}
  virtual QString Name() const { return {}; }
  // A QPixmap of size 16 or 32, valid or invalid look; empty for other sizes.
  virtual QVariant CmdImage(qint16 iSize, bool bValid) { return {}; }
  virtual QString Title() const { return {}; }
  // The container of the editing controls; hosts re-parent it.
  virtual QWidget *Frame() { return nullptr; }
  virtual qint32 hwnd() const { return 0; }
  virtual qint32 HelpContextID() const { return 0; }
  virtual void setTestMode(bool) {}
};
