#pragma once
// What a script language implements to run inside ScriptControl, and how it
// makes itself known.
//
// A backend holds one global module of its language: code added to it
// accumulates (a procedure defined again replaces the earlier one, module
// variables keep their values), Procedures lists what the module defines in
// source order, Run calls one procedure, Reset discards everything.
//
// Every call but Interrupt comes on the thread that owns the control (the
// user-interface thread). Interrupt comes from the control's watchdog thread
// while AddCode or Run is busy: it must be thread-safe and make that call
// return soon with any error (the control replaces the error by its time-
// limit message and calls ClearInterrupt before the next call).
//
// Registering: a backend library registers a factory for one module name,
// the language names that select it and its parser, once, before the first
// control asks (a file-scope ScriptBackendRegistration in the backend's .cpp
// does it at load time, since the backends are built into the OrbelleScript
// library):
//
//   static const ScriptBackendRegistration reg{
//       "vbscript", {"vbscript"},
//       [](ScriptHost &host) { return std::make_unique<VBScriptBackend>(host); },
//       ParseVBScript};
//
// The parser reads a text without running any of it and needs no module, so
// a program may list a script's procedures or check its syntax in its own
// process, with no script host (ParseScript in scriptengines.h).
//
// Language names are matched without regard to letter case.

#include "script_export.h"
#include "scriptvalue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct ORBELLE_SCRIPT_EXPORT ScriptProcedure {
  QString Name;               // as written in the source
  int NumArgs = 0;            // declared parameters
  bool HasReturnValue = true; // false for a procedure that cannot return a value (a VBScript Sub)
  friend bool operator==(const ScriptProcedure &, const ScriptProcedure &) = default;
};

// What the control offers the backends it owns.
class ORBELLE_SCRIPT_EXPORT ScriptHost {
public:
  virtual ~ScriptHost();
  // Whether a script may show dialogs of its own (VBScript's MsgBox and
  // InputBox); when false they fail with an error instead. Dialogs go
  // through the Dialogs seam (platform/dialogs.h).
  virtual bool AllowUI() const = 0;
  // The object a script asks for by its program name ("new
  // ActiveXObject(...)" in JScript, CreateObject in VBScript). nullptr with
  // error 429 "ActiveX component can't create object: '<name>'" when no
  // registered factory makes it.
  virtual std::shared_ptr<ScriptObject> CreateObject(const QString &progId, ScriptError &error) = 0;
  // While held (a dialog waits for the user), the time limit does not run.
  virtual void HoldTimeLimit(bool held) = 0;
};

class ORBELLE_SCRIPT_EXPORT ScriptBackend {
public:
  virtual ~ScriptBackend();
  // Adds code to the module. On a compile error nothing of the text is kept
  // and error tells why (line counted in the added text). On success
  // defined lists the procedures this text declares, in source order.
  virtual bool AddCode(const QString &code, QList<ScriptProcedure> &defined, ScriptError &error) = 0;
  // Every procedure of the module in source order (a redefinition keeps the
  // place of the first definition).
  virtual QList<ScriptProcedure> Procedures() const = 0;
  // Runs a procedure (name matched as the language matches names) with the
  // given arguments (up to five). A procedure that returns nothing gives
  // Empty. False with error when the procedure is missing, the argument
  // count does not fit, or the procedure raised an error.
  virtual bool Run(const QString &name, const QList<ScriptValue> &args, ScriptValue &result, ScriptError &error) = 0;
  // Discards all code and module state.
  virtual void Reset() = 0;
  // Thread-safe: stop the busy AddCode / Run as soon as possible.
  virtual void Interrupt() = 0;
  // Makes the backend ready for the next call after an Interrupt.
  virtual void ClearInterrupt() = 0;
};

using ScriptBackendFactory = std::function<std::unique_ptr<ScriptBackend>(ScriptHost &)>;
// Reads code without running any of it or keeping it: false with error when
// it does not compile (line counted in the text), else the procedures it
// declares, in source order, as AddCode would list them.
using ScriptParser = std::function<bool(const QString &code, QList<ScriptProcedure> &procedures, ScriptError &error)>;

// Registers (or replaces) the factory and the parser of a module and the
// language names that select it.
ORBELLE_SCRIPT_EXPORT void RegisterScriptBackend(const QString &module, const QStringList &languages,
                                                 ScriptBackendFactory factory, ScriptParser parser);

struct ORBELLE_SCRIPT_EXPORT ScriptBackendRegistration {
  ScriptBackendRegistration(const QString &module, const QStringList &languages, ScriptBackendFactory factory,
                            ScriptParser parser) {
    RegisterScriptBackend(module, languages, std::move(factory), std::move(parser));
  }
};

// An object a script can create by program name. Returns nullptr when the
// factory does not make that name (the next factory is asked).
using ScriptObjectFactory = std::function<std::shared_ptr<ScriptObject>(const QString &progId)>;
// Registers a factory for every control of the process (e.g. the file-system
// object under "Scripting.FileSystemObject").
ORBELLE_SCRIPT_EXPORT void RegisterScriptObjectFactory(ScriptObjectFactory factory);
