#pragma once
// A VBScript engine: one global module to which code is added, whose
// procedures are listed and run by name. Nothing a script text holds can
// crash it: nesting and recursion are limited, and a deadline (or an
// interrupt from another thread) stops running code between statements.

#include "vbsvariant.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vbs {

class Interp;

struct ProcedureInfo {
  QString name; // as written in its declaration
  int numArgs = 0;
  bool isFunction = false; // a Sub returns nothing
};

struct RunResult {
  Variant value;                    // Empty for a Sub
  std::optional<ScriptError> error; // set when the call failed
  bool stopped = false;             // the deadline or an interrupt ended it
  std::vector<ProcedureInfo> defined; // AddCode: the procedures the text declares
};

class Engine final {
public:
  Engine();
  ~Engine();
  Engine(const Engine &) = delete;
  Engine &operator=(const Engine &) = delete;

  // Compiles the text and adds its procedures (one of an existing name
  // replaces it in its place), then runs its module-level statements.
  // A text that does not compile adds nothing. Module-level variables
  // survive; a repeated Dim keeps the value.
  RunResult AddCode(const QString &text);
  std::vector<ProcedureInfo> Procedures() const;
  bool HasProcedure(const QString &name) const;
  // Runs a procedure with the given arguments (each passed by value).
  RunResult Run(const QString &name, std::vector<Variant> args);
  // Discards all code and every module-level variable.
  void Reset();
  // A module-level variable's value (Empty when there is none).
  Variant Global(const QString &name) const;

  // Running code stops with an error once the deadline has passed.
  void SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);
  // Safe from any thread: running code stops at the next statement, and
  // every call fails at once until ClearInterrupt.
  void Interrupt();
  void ClearInterrupt();
  // Whether MsgBox and InputBox may show their windows (through the
  // program's dialogs); otherwise they fail with error 70.
  void SetAllowUI(bool allow);
  // Told true while a dialog waits for the user and false after, so that a
  // time limit can pause meanwhile.
  void SetDialogHold(std::function<void(bool waiting)> hold);
  // What CreateObject may make: by default the file object only. A maker
  // that returns nullptr refuses the name (error 429).
  using ObjectMaker = std::function<std::shared_ptr<Object>(const QString &name)>;
  void SetObjectMaker(ObjectMaker maker);

private:
  std::unique_ptr<Interp> interp_;
};

} // namespace vbs
