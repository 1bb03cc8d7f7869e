#pragma once
// The platform's script control: one object that holds script code of the
// desktop scripting languages and runs its procedures.
//
//   ScriptControl sc;
//   sc.SetLanguage("JScript");          // "vbscript", "JScript", "javascript"
//   sc.AddCode("function Sum(a, b) { return a + b; }");
//   sc.Procedures();                    // {{"Sum", 2}}
//   ScriptValue r; sc.Run("Sum", {ScriptValue::Long(4), ScriptValue::Long(5)}, r); // 9
//   sc.Reset();                         // all code gone
//
// Each module (one per backend: "JScript" and "javascript" share the
// JavaScript one) keeps its own code; SetLanguage switches between them
// without losing any. AddCode, Procedures and Run act on the module of the
// current language; Reset clears every module. Languages without a backend
// are refused by SetLanguage ("The script language XML is not supported.")
// and the language stays; "vbscript" is always accepted and, while its
// backend is not built in, AddCode fails "VBScript is not available".
//
// A watchdog limits each AddCode and Run to Timeout seconds (0: no limit);
// past it the call fails with "Script time limit of <n> s reached" and the
// control stays usable. Settings are the caller's: ScriptControlSettings
// reads them from Orbelle.ini [ScriptControl].

#include "script_export.h"
#include "scriptbackend.h"
#include "scriptvalue.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Error numbers the control itself gives.
namespace scripterror {
constexpr int NotSupported = 380;     // language not supported / not available
constexpr int TimeLimit = 1000;       // time limit reached
constexpr int NoProcedure = 35;       // no procedure of that name
constexpr int ArgumentCount = 450;    // wrong number of arguments
constexpr int CannotCreateObject = 429;
} // namespace scripterror

struct ORBELLE_SCRIPT_EXPORT ScriptControlSettings {
  int timeoutSeconds = 30; // [ScriptControl] Timeout
  bool allowUI = true;     // [ScriptControl] AllowUI
  // Reads Orbelle.ini (the application-data one unless a file is given);
  // missing or unreadable keys keep the defaults above.
  static ScriptControlSettings Read(const QString &iniFile = QString());
};

class ORBELLE_SCRIPT_EXPORT ScriptControl final {
public:
  ScriptControl();
  ~ScriptControl();
  ScriptControl(const ScriptControl &) = delete;
  ScriptControl &operator=(const ScriptControl &) = delete;

  // The current language name as last accepted (initially "vbscript").
  QString Language() const;
  // False with LastError set for a language no backend serves.
  bool SetLanguage(const QString &language);

  // Adds code to the current module; false (nothing kept) with LastError
  // on a compile error, an unavailable language or the time limit. defined
  // (when given) receives the procedures this text declares.
  bool AddCode(const QString &code, QList<ScriptProcedure> *defined = nullptr);
  // The procedures of the current module in source order.
  QList<ScriptProcedure> Procedures() const;
  // The procedure of that name (without regard to letter case), if any.
  std::optional<ScriptProcedure> FindProcedure(const QString &name) const;
  // Runs a procedure with up to five arguments; false with LastError when
  // it fails (no such procedure, too many arguments, an error it raised,
  // the time limit).
  bool Run(const QString &name, const QList<ScriptValue> &args, ScriptValue &result);
  // Discards the code of every module.
  void Reset();

  // The error of the last failed call (cleared by each call).
  const ScriptError &LastError() const;

  int Timeout() const;              // seconds; 0 = no limit
  void SetTimeout(int seconds);
  bool AllowUI() const;
  void SetAllowUI(bool allow);
  void Apply(const ScriptControlSettings &settings);

  // Whether a backend serves the language (e.g. "vbscript" once built in).
  static bool IsAvailable(const QString &language);

private:
  class Impl;
  std::unique_ptr<Impl> d;
};
