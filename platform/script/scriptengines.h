#pragma once
// The language modules of one script control, in the process that runs
// them (the script host). ScriptControl reaches them through the host's
// protocol; tests of the engines may use them directly.
//
// Each call names its language; modules are made on first use and keep
// their code until Reset. A watchdog interrupts an AddCode or Run that
// outlives its time limit (the control's own clock ends the process if the
// interrupt does not take).

#include "script_export.h"
#include "scriptbackend.h"
#include "scriptvalue.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class ORBELLE_SCRIPT_EXPORT ScriptEngines final {
public:
  // Asked for an object no factory of this process makes (nullptr with
  // error when there is none either).
  using ObjectFallback = std::function<std::shared_ptr<ScriptObject>(const QString &progId, ScriptError &error)>;

  ScriptEngines();
  ~ScriptEngines();
  ScriptEngines(const ScriptEngines &) = delete;
  ScriptEngines &operator=(const ScriptEngines &) = delete;

  void SetObjectFallback(ObjectFallback fallback);

  bool AddCode(const QString &language, const QString &code, int timeoutSeconds, bool allowUI,
               QList<ScriptProcedure> &defined, ScriptError &error);
  QList<ScriptProcedure> Procedures(const QString &language) const;
  bool Run(const QString &language, const QString &name, const QList<ScriptValue> &args, int timeoutSeconds,
           bool allowUI, ScriptValue &result, ScriptError &error);
  void Reset();

  // The error a language no backend serves gives.
  static ScriptError Unavailable(const QString &language);

private:
  class Impl;
  std::unique_ptr<Impl> d;
};

// Reads code of a language in the calling process without running any of
// it: false with error when it does not compile or no backend serves the
// language, else the procedures it declares. Starts no script host.
ORBELLE_SCRIPT_EXPORT bool ParseScript(const QString &language, const QString &code,
                                       QList<ScriptProcedure> &procedures, ScriptError &error);

// The module that serves a language ("javascript" for "JScript"), without
// regard to letter case; empty when no backend serves it.
ORBELLE_SCRIPT_EXPORT QString ScriptModuleOf(const QString &language);

// An object of the factories registered in this process; nullptr with error
// 429 "ActiveX component can't create object: '<name>'" when none makes it.
ORBELLE_SCRIPT_EXPORT std::shared_ptr<ScriptObject> CreateScriptObject(const QString &progId, ScriptError &error);
