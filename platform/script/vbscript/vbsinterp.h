#pragma once
// The evaluator behind Engine: walks the syntax tree with the language's
// scoping (one global module, one frame per procedure call).

#include "vbsast.h"
#include "vbsengine.h"

#include <QHash>
#include <chrono>
#include <unordered_map>

namespace vbs {

// A variable: its own value, or a reference to the caller's (ByRef).
struct Slot {
  Variant own;
  Variant *ref = nullptr;
  bool isConst = false;
  Variant &Get() { return ref ? *ref : own; }
};

using Scope = std::unordered_map<QString, Slot>;

struct Frame {
  const Procedure *proc = nullptr; // null at module level
  Scope locals;
  bool resumeNext = false;
};

class Interp;
using BuiltinFn = Variant (*)(Interp &, std::vector<Variant> &);
struct Builtin {
  BuiltinFn fn;
  int minArgs;
  int maxArgs;
};
// The built-in functions and constants by lower-case name.
const Builtin *FindBuiltin(const QString &lowerName);
const Variant *FindConstant(const QString &lowerName);
std::shared_ptr<Object> MakeFileSystemObject();

// Thrown to stop a script at once (deadline, interrupt); never caught by
// On Error Resume Next.
struct StopScript {};

enum class Flow { Normal, ExitDo, ExitFor, ExitProc };

class Interp {
public:
  Interp();

  RunResult AddCode(const QString &text);
  RunResult Run(const QString &name, std::vector<Variant> args);
  void Reset();

  std::vector<std::shared_ptr<Procedure>> procedures; // in source order
  Scope globals;
  bool optionExplicit = false;

  // Err's state.
  struct ErrState {
    int number = 0;
    QString description;
    QString source;
  } err;
  std::shared_ptr<Object> errObject;

  // Rnd's generator state.
  quint32 rndSeed = 0x50000;
  double lastRnd = 0;

  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::atomic<bool> interrupted{false};
  bool allowUI = true;
  std::function<void(bool)> dialogHold;
  Engine::ObjectMaker objectMaker;

  void CheckLimits();
  void CheckStack();

private:
  Flow ExecBlock(const Block &block);
  Flow ExecStmt(const Stmt &s);
  Flow ExecFor(const Stmt &s);
  Flow ExecForEach(const Stmt &s);
  Flow ExecDo(const Stmt &s);
  void ExecDim(const Stmt &s);
  void ExecReDim(const Stmt &s);
  // A new array of the given upper bounds (none: a dynamic array without size).
  std::shared_ptr<ArrayData> NewArray(const std::vector<ExprPtr> &bounds);
  Variant Eval(const Expr &e);
  Variant EvalCall(const Expr &callee, const std::vector<ExprPtr> *args, bool statement);
  Variant CallProcedure(const Procedure &proc, const std::vector<ExprPtr> *argExprs, std::vector<Variant> *values);
  std::shared_ptr<Object> EvalObject(const Expr &e);
  void AssignTo(const Expr &target, Variant value, bool isSet);
  std::vector<Variant> EvalArgs(const std::vector<ExprPtr> &args);
  std::vector<qint32> EvalSubscripts(const std::vector<ExprPtr> &args);

  Slot *FindSlot(const QString &name);
  Slot &CreateSlot(const QString &name, const QString &display);
  const Procedure *FindProcedure(const QString &name) const;
  void Fail(ScriptError &e, int line);

  Frame moduleFrame_;
  Frame *frame_ = &moduleFrame_;
  int callDepth_ = 0;
  quint32 procedureGeneration_ = 1; // changes whenever the procedures change
  quint32 tick_ = 0;
  const char *stackBase_ = nullptr;
};

// Operators (vbsoperators.cpp).
Variant Arith(Op op, const Variant &a, const Variant &b);
Variant Concat(const Variant &a, const Variant &b);
Variant Negate(const Variant &a);
Variant LogicNot(const Variant &a);
Variant Logic(Op op, const Variant &a, const Variant &b);
// -1, 0, 1; nothing when either side is Null.
std::optional<int> Compare(const Variant &a, const Variant &b, bool textCompare = false);
Variant CompareOp(Op op, const Variant &a, const Variant &b);
// The value to store by plain assignment: an object gives its default value.
Variant LetValue(const Variant &v);
// Raises "Out of memory" for texts beyond what a script may build.
void CheckLength(qint64 length);

} // namespace vbs
