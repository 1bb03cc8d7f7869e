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
// The engines run in a helper process of the program (the script host,
// orbelle-script-host), one per control, started by the first AddCode or
// Run. Only those two ever run a script's statements. Parse and Declare read
// a text in the program's own process, with the languages' parsers alone:
// they run none of it and start no host; the control keeps what a text gave
// (by the text's digest), so the same text is parsed once. A script can
// cost a call, never the program:
// - each AddCode and Run is limited to Timeout seconds (0: no limit); past
//   it the call fails with "Script time limit of <n> s reached";
// - the host may grow by MemoryLimit MB (0: no limit); a script that needs
//   more fails its call with "The script ran out of memory";
// - a value that takes longer than the rest of the limit to hand back fails
//   the call with the time limit's message too;
// - a host that breaks the protocol (a reply cut short, a request the
//   program does not know) is ended, and the call fails with "The program
//   ended the script engine: <what it did>";
// - a host that ends otherwise fails the call with "The script engine ended
//   unexpectedly: <signal>".
// The next call after the host is gone starts a fresh one and adds the
// control's code again (module variables start anew), so the control stays
// usable. While a call runs the program keeps handling its events; it never
// waits on the host longer than the time limit and one second. MsgBox and
// InputBox of a script are shown by the program, through the Dialogs seam,
// and the time limit pauses while they wait. A call that comes while another
// one runs (from an event handled meanwhile) fails with "The script control
// is busy".
//
// Settings are the caller's: ScriptControlSettings reads them from
// Orbelle.ini [ScriptControl]. The host is looked for in
// ORBELLE_SCRIPT_HOST, beside the program, then in the installed libexec
// folder.

#include "script_export.h"
#include "scriptbackend.h"
#include "scriptvalue.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Error numbers the control itself gives.
namespace scripterror {
constexpr int NotSupported = 380;  // language not supported / not available
constexpr int TimeLimit = 1000;    // time limit reached
constexpr int NoProcedure = 35;    // no procedure of that name
constexpr int ArgumentCount = 450; // wrong number of arguments
constexpr int CannotCreateObject = 429;
constexpr int OutOfMemory = 7;    // the host ran out of memory, or a value beyond the limits
constexpr int EngineEnded = 1001; // the host ended otherwise, or could not be started
constexpr int Busy = 1002;        // a call came while another was running
} // namespace scripterror

struct ORBELLE_SCRIPT_EXPORT ScriptControlSettings {
  int timeoutSeconds = 30;  // [ScriptControl] Timeout
  bool allowUI = true;      // [ScriptControl] AllowUI
  int memoryLimitMB = 1024; // [ScriptControl] MemoryLimit; 0 = no limit
  // Reads Orbelle.ini (the application-data one unless a file is given);
  // missing or unreadable keys keep the defaults above.
  static ScriptControlSettings Read(const QString &iniFile = QString());
};

// What tells one script text from another wherever a reading of a text is
// kept (the control's parses, validation's verdicts): its length and
// digest. Two texts with the same key are the same text.
ORBELLE_SCRIPT_EXPORT QByteArray ScriptTextKey(const QString &code);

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

  // Adds code to the current module and runs its module-level statements;
  // false (nothing kept) with LastError on a compile error, an unavailable
  // language or the time limit. defined (when given) receives the
  // procedures this text declares.
  bool AddCode(const QString &code, QList<ScriptProcedure> *defined = nullptr);
  // Lists the procedures a text declares with the current module's, as
  // AddCode would, without adding the text to the module: none of it runs,
  // and Run knows only procedures of code added. False with LastError
  // (nothing listed) when it does not compile.
  bool Declare(const QString &code, QList<ScriptProcedure> *defined = nullptr);
  // The procedures of the current module (added or declared) in source order.
  QList<ScriptProcedure> Procedures() const;
  // The procedure of that name (without regard to letter case), if any.
  std::optional<ScriptProcedure> FindProcedure(const QString &name) const;
  // Runs a procedure with up to five arguments; false with LastError when
  // it fails (no such procedure, too many arguments, an error it raised,
  // the time limit).
  bool Run(const QString &name, const QList<ScriptValue> &args, ScriptValue &result);
  // Discards the code of every module, and what was declared.
  void Reset();
  // Reads code in the current language without running or keeping any of
  // it (a syntax check); false with LastError when it does not compile
  // (its line in LastError), else procedures lists what it declares.
  bool Parse(const QString &code, QList<ScriptProcedure> &procedures);

  // The error of the last failed call (cleared by each call).
  const ScriptError &LastError() const;

  int Timeout() const; // seconds; 0 = no limit
  void SetTimeout(int seconds);
  bool AllowUI() const;
  void SetAllowUI(bool allow);
  int MemoryLimit() const; // MB; 0 = no limit; takes effect at the next host start
  void SetMemoryLimit(int megabytes);
  void Apply(const ScriptControlSettings &settings);

  // Whether a backend serves the language (e.g. "vbscript" once built in).
  static bool IsAvailable(const QString &language);

private:
  class Impl;
  std::unique_ptr<Impl> d;
};
