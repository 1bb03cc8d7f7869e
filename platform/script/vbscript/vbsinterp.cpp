/*
 * Runs parsed scripts by walking their statement and expression trees. AddCode registers a text's
 * procedures and executes its module body, and Run calls one procedure by name; both work through
 * ExecBlock, ExecStmt and Eval, while CallProcedure gives each call its own Frame. Names are
 * looked up in the current frame's locals and then in globals. A failure travels as a thrown
 * ScriptError that ExecBlock either records in err or passes on; StopScript passes through
 * ExecBlock and ends the run in AddCode or Run. Engine forwards to the Interp it owns.
 */
#include "vbsinterp.h"

#include <QHash>

#include <cmath>
#include <cstring>

namespace vbs {

namespace {

// How much of the thread's stack running code may use, and how deep calls
// may go, before "Out of stack space".
constexpr std::ptrdiff_t kStackBudget = 1024 * 1024;
constexpr int kMaxCallDepth = 1000;
// Limit on the elements of one array.
constexpr qint64 kMaxArrayItems = qint64(1) << 22;

// The script's Err object: the engine's error state.
class ErrObject final : public Object {
public:
  explicit ErrObject(Interp &interp) : interp_(interp) {}
  QString TypeName() const override { return QStringLiteral("ErrObject"); }
  // Where a plain value is wanted, the object stands for its error number.
  Variant DefaultValue() override { return Variant::Long(interp_.err.number); }
  Variant Invoke(const QString &name, std::vector<Variant> &args) override {
    auto &e = interp_.err;
    if (name == u"number" && args.empty())
      return Variant::Long(e.number);
    if (name == u"description" && args.empty())
      return Variant::Str(e.description);
    if (name == u"source" && args.empty())
      return Variant::Str(e.source);
    if (name == u"clear" && args.empty()) {
      e = {};
      return Variant();
    }
    // Throws like any runtime failure, so ExecBlock decides whether the script goes on, and err is
    // filled there and not here. Err.Raise 1000, , "x" passes Empty as the source, which gets the
    // default text, while the description becomes "x".
    if (name == u"raise") {
      if (args.empty() || args.size() > 5)
        Raise(450, QStringLiteral("Raise"));
      ScriptError error;
      error.number = args[0].ToLong();
      // Zero means that no error is set, so it cannot be raised.
      if (error.number == 0)
        Raise(5, QStringLiteral("Raise"));
      error.source =
          args.size() > 1 && !args[1].IsEmpty() ? args[1].ToString() : QStringLiteral("VBScript runtime error");
      error.description = args.size() > 2 && !args[2].IsEmpty() ? args[2].ToString() : ErrorDescription(error.number);
      throw error;
    }
    Raise(438, name);
  }
  // Writing a field only changes the recorded state; unlike Raise it does not interrupt the
  // script.
  void Assign(const QString &name, std::vector<Variant> &args, const Variant &value) override {
    auto &e = interp_.err;
    if (!args.empty())
      Raise(450);
    if (name == u"number")
      e.number = value.ToLong();
    else if (name == u"description")
      e.description = value.ToString();
    else if (name == u"source")
      e.source = value.ToString();
    else
      Raise(438, name);
  }

private:
  Interp &interp_;
};

// Restores the current frame when a call ends, however it ends.
struct FrameGuard {
  // saved_ takes the caller's frame before the slot is overwritten. The destructor also runs while
  // an exception unwinds, so a handler in the caller's ExecBlock already sees the caller's frame
  // and depth.
  FrameGuard(Frame *&slot, Frame *next, int &depth) : slot_(slot), saved_(slot), depth_(depth) {
    slot_ = next;
    ++depth_;
  }
  ~FrameGuard() {
    slot_ = saved_;
    --depth_;
  }
  Frame *&slot_;
  Frame *saved_;
  int &depth_;
};

} // namespace

// The Err object refers to this interpreter without owning it, so it must not be used after the
// interpreter is gone.
Interp::Interp() { errObject = std::make_shared<ErrObject>(*this); }

// The interrupt flag is read on every call, the clock only on each 256th, because reading the time
// for every statement would be costly. Relaxed order is enough, as the flag announces no other
// data.
void Interp::CheckLimits() {
  if (interrupted.load(std::memory_order_relaxed))
    throw StopScript{};
  if ((++tick_ & 0xFF) == 0 && deadline && std::chrono::steady_clock::now() >= *deadline)
    throw StopScript{};
}

// Measures how far this stack frame lies from the one where the outermost AddCode or Run began.
// Nested expressions and blocks use stack without raising callDepth_, so the call limit alone
// would not stop them. The distance is taken without sign, so the direction of stack growth does
// not matter.
void Interp::CheckStack() {
  const char *here = static_cast<const char *>(__builtin_frame_address(0));
  if (stackBase_ && std::abs(stackBase_ - here) > kStackBudget)
    Raise(28);
}

// Fills in only what is still unset. An error passing through several blocks keeps the line of the
// innermost statement, which reaches this first.
void Interp::Fail(ScriptError &e, int line) {
  if (e.line == 0)
    e.line = line;
  if (e.source.isEmpty())
    e.source = QStringLiteral("VBScript runtime error");
}

void Interp::Reset() {
  // Makes every call expression look up its procedure again, so no cached pointer to a discarded
  // one is followed.
  ++procedureGeneration_;
  procedures.clear();
  globals.clear();
  moduleFrame_.locals.clear();
  optionExplicit = false;
  err = {};
}

// Expects a lower-case name. The walk is linear, which EvalCall offsets by caching the result in
// the expression.
const Procedure *Interp::FindProcedure(const QString &name) const {
  for (const auto &p : procedures)
    if (p->name == name)
      return p.get();
  return nullptr;
}

// A local hides a global of the same name. At module level the frame has no procedure, and only
// globals is searched. Returns null for a name not yet declared; callers decide whether that is an
// error or creates the variable.
Slot *Interp::FindSlot(const QString &name) {
  if (frame_->proc) {
    auto it = frame_->locals.find(name);
    if (it != frame_->locals.end())
      return &it->second;
  }
  auto it = globals.find(name);
  return it == globals.end() ? nullptr : &it->second;
}

// Declares a variable at its first use. Inside a procedure it becomes a local, so assigning an
// undeclared name there does not leak into the module. Option Explicit forbids this with 500, and
// names already taken by a procedure, builtin, constant or Err give 501.
Slot &Interp::CreateSlot(const QString &name, const QString &display) {
  if (optionExplicit)
    Raise(500, display);
  if (FindProcedure(name) || FindBuiltin(name) || FindConstant(name) || name == u"err")
    Raise(501);
  return frame_->proc ? frame_->locals[name] : globals[name];
}

namespace {
// Only the outermost entry sets the base and clears it again. If running code leads back into
// AddCode or Run on the same interpreter, the inner call keeps the base, so the budget covers the
// whole chain and does not start anew.
struct StackBase {
  StackBase(const char *&base) : base_(base), owner_(base == nullptr) {
    if (owner_)
      base_ = static_cast<const char *>(__builtin_frame_address(0));
  }
  ~StackBase() {
    if (owner_)
      base_ = nullptr;
  }
  const char *&base_;
  bool owner_;
};
} // namespace

RunResult Interp::AddCode(const QString &text) {
  RunResult result;
  std::unique_ptr<Program> program;
  try {
    // A syntax error returns before any member has changed, which is why a text that does not
    // compile adds nothing.
    program = Parse(text);
  } catch (ScriptError &e) {
    result.error = e;
    return result;
  }
  // Procedures first, so module-level code may call those defined below it.
  if (!program->procedures.empty())
    ++procedureGeneration_;
  // A large script defines thousands: each is found by name, not by walking the list.
  QHash<QString, size_t> at;
  at.reserve(qsizetype(procedures.size() + program->procedures.size()));
  for (size_t i = 0; i < procedures.size(); ++i)
    at.insert(procedures[i]->name, i);
  for (auto &proc : program->procedures) {
    result.defined.push_back({proc->display, int(proc->params.size()), proc->isFunction});
    // A replaced procedure keeps its position. With a and b in the list, a text declaring c and b
    // puts the new b at index 1 and appends c at index 2. New names go into the index too, so a
    // second declaration within the same text replaces the first.
    if (const auto existing = at.constFind(proc->name); existing != at.constEnd()) {
      procedures[*existing] = proc;
    } else {
      at.insert(proc->name, procedures.size());
      procedures.push_back(proc);
    }
  }
  // Stays on for texts added later, until Reset.
  if (program->optionExplicit)
    optionExplicit = true;
  StackBase base(stackBase_);
  try {
    moduleFrame_.resumeNext = false;
    frame_ = &moduleFrame_;
    // The returned flow is dropped, so an Exit that no loop takes just ends the module body. After
    // an error, the procedures and whatever the earlier statements did remain.
    ExecBlock(program->body);
  } catch (ScriptError &e) {
    result.error = e;
  } catch (StopScript &) {
    result.stopped = true;
  }
  // The module's statements stay alive with the procedures only; a later
  // AddCode never runs them again.
  frame_ = &moduleFrame_;
  moduleFrame_.resumeNext = false;
  return result;
}

// Reports failure in the result and does not throw: an unknown name gives error 35 before anything
// runs.
RunResult Interp::Run(const QString &name, std::vector<Variant> args) {
  RunResult result;
  const Procedure *proc = FindProcedure(name.toLower());
  if (!proc) {
    ScriptError e;
    e.number = 35;
    e.description = ErrorDescription(35) + QStringLiteral(": '") + name + u'\'';
    e.source = QStringLiteral("VBScript runtime error");
    result.error = e;
    return result;
  }
  // Keep the procedure alive even if it re-adds code that replaces it.
  std::shared_ptr<Procedure> keep;
  for (const auto &p : procedures)
    if (p.get() == proc)
      keep = p;
  StackBase base(stackBase_);
  try {
    result.value = CallProcedure(*proc, nullptr, &args);
  } catch (ScriptError &e) {
    if (e.source.isEmpty())
      e.source = QStringLiteral("VBScript runtime error");
    result.error = e;
  } catch (StopScript &) {
    result.stopped = true;
  }
  frame_ = &moduleFrame_;
  callDepth_ = 0;
  return result;
}

// With On Error Resume Next, a failed statement is recorded in err and the loop goes on with the
// next one of this block. A called procedure has its own frame with resumeNext off, so an error
// there abandons that procedure, and execution resumes after the calling statement here. A flow
// other than Normal ends the block and goes up to the loop or procedure that takes it.
Flow Interp::ExecBlock(const Block &block) {
  for (const StmtPtr &s : block) {
    CheckLimits();
    try {
      const Flow flow = ExecStmt(*s);
      if (flow != Flow::Normal)
        return flow;
    } catch (ScriptError &e) {
      // Done before the rethrow, so the error carries its line even when no outer block handles
      // it.
      Fail(e, s->line);
      if (!frame_->resumeNext)
        throw;
      err.number = e.number;
      err.description = e.description;
      err.source = e.source;
    }
  }
  return Flow::Normal;
}

Flow Interp::ExecStmt(const Stmt &s) {
  CheckStack();
  switch (s.kind) {
  case Stmt::Assign: {
    // "s = s & x" appends in place instead of copying the text each time.
    const Expr &t = *s.target;
    // Applies to a plain name whose text stands first on the right: s = s & x qualifies, s = x & s
    // does not.
    if (!s.set && t.kind == Expr::Name && s.expr->kind == Expr::Binary && s.expr->op == Op::Concat &&
        s.expr->left->kind == Expr::Name && s.expr->left->name == t.name) {
      Slot *slot = FindSlot(t.name);
      if (slot && !slot->isConst && slot->Get().IsString()) {
        const Variant right = Eval(*s.expr->right);
        if (!right.IsNull()) {
          const QString add = LetValue(right).ToString();
          // Evaluating the right side can run script code that changes this variable, so the slot
          // found before it is not trusted and is looked up again.
          slot = FindSlot(t.name);
          if (slot && slot->Get().IsString()) {
            QString &text = slot->Get().MutableString();
            CheckLength(qint64(text.size()) + add.size());
            text += add;
            return Flow::Normal;
          }
        }
        // The right side has been evaluated already and may have had effects, so this path joins
        // the values itself and must not fall through to the general Eval below.
        AssignTo(t, Concat(slot ? slot->Get() : Variant(), right), false);
        return Flow::Normal;
      }
    }
    AssignTo(t, Eval(*s.expr), s.set);
    return Flow::Normal;
  }
  // A call with arguments is stored as a Call node and split here; a bare name or member goes on
  // without a list.
  case Stmt::CallStmt: {
    const Expr &t = *s.target;
    if (t.kind == Expr::Call)
      EvalCall(*t.left, &t.args, true);
    else
      EvalCall(t, nullptr, true);
    return Flow::Normal;
  }
  case Stmt::Dim: ExecDim(s); return Flow::Normal;
  case Stmt::ReDim: ExecReDim(s); return Flow::Normal;
  case Stmt::Const:
    for (const auto &[name, expr] : s.consts) {
      Variant v = Eval(*expr);
      Slot *slot = FindSlot(name);
      if (slot && frame_->proc && !frame_->locals.count(name))
        slot = nullptr; // a local constant hides a global name
      if (!slot) {
        if (FindProcedure(name))
          Raise(501);
        slot = frame_->proc ? &frame_->locals[name] : &globals[name];
      }
      // Drops any link to a caller's variable, so the constant's value is stored in this slot
      // alone.
      slot->ref = nullptr;
      slot->own = LetValue(v);
      slot->isConst = true;
    }
    return Flow::Normal;
  case Stmt::If: {
    for (size_t k = 0; k < s.conds.size(); ++k) {
      const Variant c = Eval(*s.conds[k]);
      // A Null condition counts as false and goes on to the next ElseIf. Conditions after the
      // first true one are not evaluated.
      if (!c.IsNull() && LetValue(c).ToBool())
        return ExecBlock(s.blocks[k]);
    }
    if (s.hasElse)
      return ExecBlock(s.elseBlock);
    return Flow::Normal;
  }
  // The selected value is evaluated once; tests run in order and stop at the first match. Case 1
  // To 5 with the value 5 compares as 1 with the lower bound and 0 with the upper one, so it
  // matches: both ends belong to the range. A comparison without a result, as with Null, does not
  // match.
  case Stmt::Select: {
    const Variant v = Eval(*s.expr);
    for (const CaseClause &clause : s.cases) {
      bool match = clause.isElse;
      for (const CaseClause::Test &test : clause.tests) {
        if (test.kind == CaseClause::Test::Value) {
          const auto c = Compare(v, Eval(*test.a));
          match = c && *c == 0;
        } else if (test.kind == CaseClause::Test::Range) {
          const Variant lo = Eval(*test.a), hi = Eval(*test.b);
          const auto c1 = Compare(v, lo), c2 = Compare(v, hi);
          match = c1 && c2 && *c1 >= 0 && *c2 <= 0;
        } else {
          const Variant c = CompareOp(test.op, v, Eval(*test.a));
          match = !c.IsNull() && c.ToBool();
        }
        if (match)
          break;
      }
      if (match)
        return ExecBlock(clause.body);
    }
    return Flow::Normal;
  }
  case Stmt::For: return ExecFor(s);
  case Stmt::ForEach: return ExecForEach(s);
  case Stmt::Do: return ExecDo(s);
  case Stmt::While:
    for (;;) {
      CheckLimits();
      const Variant c = Eval(*s.expr);
      if (c.IsNull() || !LetValue(c).ToBool())
        return Flow::Normal;
      const Flow flow = ExecBlock(s.body);
      // While takes no Exit of its own: Exit Do or Exit For in its body leaves the loop and goes
      // on to an enclosing Do or For.
      if (flow == Flow::ExitProc || flow == Flow::ExitFor || flow == Flow::ExitDo)
        return flow;
    }
  case Stmt::Exit:
    switch (s.exitKind) {
    case Stmt::ExitDo: return Flow::ExitDo;
    case Stmt::ExitFor: return Flow::ExitFor;
    default: return Flow::ExitProc;
    }
  case Stmt::OnErrorResumeNext:
    // The setting belongs to the frame and so ends with the procedure that made it.
    frame_->resumeNext = true;
    err = {};
    return Flow::Normal;
  case Stmt::OnErrorGoto0:
    frame_->resumeNext = false;
    err = {};
    return Flow::Normal;
  case Stmt::Erase: {
    Slot *slot = FindSlot(s.target->name);
    if (!slot || !slot->Get().IsArray())
      Raise(13, s.target->display);
    Variant &v = slot->Get();
    ArrayData &a = v.MutableArray();
    // A fixed array keeps its bounds and only its elements become Empty; a dynamic one loses its
    // dimensions and needs a ReDim before it holds elements again.
    if (a.fixed) {
      for (Variant &item : a.items)
        item = Variant();
    } else {
      a.upper.clear();
      a.items.clear();
    }
    return Flow::Normal;
  }
  case Stmt::Randomize: {
    double seed = 0;
    if (s.expr)
      seed = Eval(*s.expr).ToDouble();
    else
      seed = double(std::chrono::steady_clock::now().time_since_epoch().count() % 86400000);
    quint32 bits = 0;
    const float f = float(seed);
    std::memcpy(&bits, &f, sizeof bits);
    // Folds the float's two halves into the upper 16 bits of the 24-bit seed and keeps the low 8
    // bits of the old one. Randomize 1 has the bits 3F800000 in hex, which fold to 3F80 and give
    // 3F8000 plus the old low byte. The same seed value can therefore lead to different sequences,
    // depending on the state before.
    rndSeed = (rndSeed & 0xFF) | (((bits >> 16) ^ (bits & 0xFFFF)) << 8);
    rndSeed &= 0xFFFFFF;
    return Flow::Normal;
  }
  case Stmt::Nothing: return Flow::Normal;
  }
  return Flow::Normal;
}

void Interp::ExecDim(const Stmt &s) {
  for (const DimItem &item : s.dims) {
    // Inside a procedure only the locals are searched, so a local Dim hides a global of that name
    // and never touches it.
    Slot *existing = frame_->proc ? nullptr : FindSlot(item.name);
    if (frame_->proc) {
      auto it = frame_->locals.find(item.name);
      if (it != frame_->locals.end())
        existing = &it->second;
    }
    // CallProcedure creates a procedure's declared names beforehand, so a plain Dim finds its
    // variable and does nothing. A Dim with parentheses goes on unless the variable already holds
    // an array.
    if (existing && (!item.isArray || existing->Get().IsArray()))
      continue; // declared again: keeps its value
    Slot &slot = existing ? *existing : (frame_->proc ? frame_->locals[item.name] : globals[item.name]);
    if (!item.isArray)
      continue;
    auto data = NewArray(item.bounds);
    // Dim a(3) makes an array that ReDim refuses with error 10; Dim a() leaves it open to ReDim.
    data->fixed = !item.bounds.empty();
    slot.Get() = Variant::Arr(std::move(data));
  }
}

// Bounds are upper indexes counted from 0, so (2, 3) gives 3 * 4 = 12 elements, and -1 is allowed
// as a dimension without elements. Testing the total after every dimension keeps it at most 2^22
// before the next factor of at most 2^31, so the 64-bit product cannot overflow.
std::shared_ptr<ArrayData> Interp::NewArray(const std::vector<ExprPtr> &bounds) {
  auto data = std::make_shared<ArrayData>();
  qint64 total = 1;
  for (const ExprPtr &b : bounds) {
    const qint32 upper = LetValue(Eval(*b)).ToLong();
    if (upper < -1)
      Raise(9);
    data->upper.push_back(upper);
    total *= qint64(upper) + 1;
    if (total > kMaxArrayItems)
      Raise(7);
  }
  if (!bounds.empty())
    data->items.resize(size_t(total));
  return data;
}

void Interp::ExecReDim(const Stmt &s) {
  for (const DimItem &item : s.dims) {
    Slot *slot = FindSlot(item.name);
    if (!slot)
      slot = &CreateSlot(item.name, item.display);
    auto data = NewArray(item.bounds);
    Variant &v = slot->Get();
    if (v.IsArray()) {
      const ArrayData &old = *v.RawArray();
      if (old.fixed)
        Raise(10);
      if (s.preserve && !old.upper.empty()) {
        if (old.upper.size() != data->upper.size())
          Raise(9);
        // Only the last dimension may change size.
        for (size_t k = 0; k + 1 < old.upper.size(); ++k)
          if (old.upper[k] != data->upper[k])
            Raise(9);
        data->depth = old.depth;
        std::vector<qint32> subs(old.upper.size(), 0);
        // Turns each flat position back into subscripts, the last dimension varying fastest, and
        // stores the element where those subscripts lie in the new array. With old bounds (1, 2),
        // position 4 gives 4 % 3 = 1 and then 1 % 2 = 1, so the element is (1, 1). Elements beyond
        // a smaller last bound are dropped.
        for (size_t n = 0; n < old.items.size(); ++n) {
          size_t rest = n;
          for (size_t k = old.upper.size(); k-- > 0;) {
            subs[k] = qint32(rest % size_t(old.upper[k] + 1));
            rest /= size_t(old.upper[k] + 1);
          }
          if (subs.back() <= data->upper.back())
            data->items[data->Index(subs)] = old.items[n];
        }
      }
    }
    // The old array is replaced only after its elements have been copied.
    v = Variant::Arr(std::move(data));
  }
}

// Start, end and step are evaluated once, before the counter is touched, so changing their
// variables in the body does not alter the loop.
Flow Interp::ExecFor(const Stmt &s) {
  const Variant from = LetValue(Eval(*s.from)).ToNumber();
  const Variant to = LetValue(Eval(*s.to)).ToNumber();
  const Variant step = s.step ? LetValue(Eval(*s.step)).ToNumber() : Variant::Int(1);
  if (from.IsNull() || to.IsNull() || step.IsNull())
    Raise(94);
  Slot *slot = FindSlot(s.var);
  if (!slot) {
    Expr name;
    name.name = s.var;
    name.display = s.varDisplay;
    slot = &CreateSlot(s.var, s.varDisplay);
  }
  if (slot->isConst)
    Raise(501);
  const double limit = to.ToDouble();
  // A step of 0 counts as upward, so such a loop runs until the body exits or moves the counter
  // past the end.
  const bool up = step.ToDouble() >= 0;
  // The counter takes the widest type of start, end and step.
  slot->Get() = Arith(Op::Add, from, Arith(Op::Mul, to, Variant::Int(0)));
  // Adding step times zero changes the type but not the value: from 1 with step 0.5, the counter
  // starts as the Double 1.0.
  slot->Get() = Arith(Op::Add, slot->Get(), Arith(Op::Mul, step, Variant::Int(0)));
  for (;;) {
    CheckLimits();
    // Looked up anew on each pass, since the body can run code that alters the variable tables.
    // The test uses the current value, so a body that assigns the counter affects the loop.
    slot = FindSlot(s.var);
    if (!slot)
      return Flow::Normal;
    const double value = slot->Get().ToDouble();
    if (up ? value > limit : value < limit)
      return Flow::Normal;
    const Flow flow = ExecBlock(s.body);
    // Exit For ends here; Exit Do and a procedure exit are handed on to the enclosing code.
    if (flow == Flow::ExitFor)
      return Flow::Normal;
    if (flow != Flow::Normal)
      return flow;
    slot = FindSlot(s.var);
    if (!slot)
      return Flow::Normal;
    // The step comes before the next test, so For i = 1 To 3 leaves i at 4.
    slot->Get() = Arith(Op::Add, slot->Get(), step);
  }
}

Flow Interp::ExecForEach(const Stmt &s) {
  const Variant group = Eval(*s.expr);
  // Only arrays can be walked: any object gives 451, other values 13.
  if (!group.IsArray())
    Raise(group.IsObject() ? 451 : 13);
  const std::shared_ptr<ArrayData> items = group.RawArray(); // a snapshot: the loop sees the array as it began
  for (const Variant &item : items->items) {
    CheckLimits();
    Slot *slot = FindSlot(s.var);
    if (!slot)
      slot = &CreateSlot(s.var, s.varDisplay);
    if (slot->isConst)
      Raise(501);
    // The variable receives a copy, so assigning to it in the body leaves the array's element
    // alone.
    slot->Get() = item;
    const Flow flow = ExecBlock(s.body);
    if (flow == Flow::ExitFor)
      return Flow::Normal;
    if (flow != Flow::Normal)
      return flow;
  }
  return Flow::Normal;
}

Flow Interp::ExecDo(const Stmt &s) {
  // Null counts as false before Until is applied, so Do While Null stops while Do Until Null goes
  // on.
  auto test = [&] {
    const Variant c = Eval(*s.expr);
    const bool value = !c.IsNull() && LetValue(c).ToBool();
    return s.until ? !value : value;
  };
  for (;;) {
    CheckLimits();
    // Without a condition at either end the loop runs until an Exit, an error or a stop.
    if (s.condAtTop && !test())
      return Flow::Normal;
    const Flow flow = ExecBlock(s.body);
    if (flow == Flow::ExitDo)
      return Flow::Normal;
    if (flow != Flow::Normal)
      return flow;
    if (s.condAtBottom && !test())
      return Flow::Normal;
  }
}

std::vector<Variant> Interp::EvalArgs(const std::vector<ExprPtr> &args) {
  std::vector<Variant> values;
  values.reserve(args.size());
  // An argument left out becomes Empty and keeps its place, so those after it do not shift.
  for (const ExprPtr &a : args)
    values.push_back(a->kind == Expr::Missing ? Variant() : Eval(*a));
  return values;
}

std::vector<qint32> Interp::EvalSubscripts(const std::vector<ExprPtr> &args) {
  std::vector<qint32> subs;
  subs.reserve(args.size());
  for (const ExprPtr &a : args) {
    if (a->kind == Expr::Missing)
      Raise(9);
    subs.push_back(LetValue(Eval(*a)).ToLong());
  }
  return subs;
}

// A value that is no object gives 424 and Nothing gives 91. The returned pointer shares ownership,
// so the object lives through the member call even if an argument's evaluation clears the variable
// that held it.
std::shared_ptr<Object> Interp::EvalObject(const Expr &e) {
  const Variant v = Eval(e);
  if (!v.IsObject())
    Raise(424, e.display);
  if (!v.RawObject())
    Raise(91);
  return v.RawObject();
}

// Resolves a name in a fixed order: variable, procedure, Err, constant, builtin. A null args means
// that no parentheses were written, which differs from an empty list; statement is true when the
// call stands alone and its value is not used.
Variant Interp::EvalCall(const Expr &callee, const std::vector<ExprPtr> *args, bool statement) {
  static const std::vector<ExprPtr> none;
  const std::vector<ExprPtr> &argList = args ? *args : none;
  if (callee.kind == Expr::Member) {
    const std::shared_ptr<Object> object = EvalObject(*callee.left);
    std::vector<Variant> values = EvalArgs(argList);
    return object->Invoke(callee.name, values);
  }
  if (callee.kind != Expr::Name) {
    if (args)
      Raise(13);
    return Eval(callee);
  }
  const QString &name = callee.name;
  // Inside a function its own name has two meanings: alone in an expression it reads the result so
  // far, while with parentheses or as a statement it calls the function again. The second case
  // must skip the variable lookup, or the result variable would be found first and recursion would
  // not work.
  const bool isOwnResult = frame_->proc && frame_->proc->isFunction && frame_->proc->name == name;
  if (!(isOwnResult && (args || statement))) {
    if (Slot *slot = FindSlot(name)) {
      const Variant &v = slot->Get();
      if (!args || argList.empty()) {
        if (statement && v.IsObject() && v.RawObject())
          return v.RawObject()->DefaultValue();
        if (!statement)
          return v;
        if (!args)
          return v;
      }
      if (v.IsArray()) {
        const std::vector<qint32> subs = EvalSubscripts(argList);
        // Evaluating the subscripts can run code that assigns this variable, so it is fetched
        // again and tested again.
        const Variant &again = FindSlot(name)->Get();
        if (!again.IsArray())
          Raise(13);
        return again.RawArray()->items[again.RawArray()->Index(subs)];
      }
      if (v.IsObject() && v.RawObject()) {
        std::vector<Variant> values = EvalArgs(argList);
        return v.RawObject()->Invoke(QString(), values);
      }
      Raise(13, callee.display);
    }
  }
  // The lookup is kept in the expression and renewed when the generation has changed. Anything
  // that changes the procedure list must raise procedureGeneration_, or calls would follow
  // pointers to replaced procedures.
  if (callee.resolvedAt != procedureGeneration_) {
    callee.procedure = FindProcedure(name);
    callee.constant = FindConstant(name);
    callee.builtin = FindBuiltin(name);
    callee.resolvedAt = procedureGeneration_;
  }
  if (const Procedure *proc = callee.procedure)
    return CallProcedure(*proc, &argList, nullptr);
  if (name == u"err") {
    if (args && !argList.empty())
      Raise(13, callee.display);
    return Variant::Obj(errObject);
  }
  if (const Variant *c = callee.constant) {
    if (args && !argList.empty())
      Raise(13, callee.display);
    return *c;
  }
  if (const Builtin *b = callee.builtin) {
    std::vector<Variant> values = EvalArgs(argList);
    if (int(values.size()) < b->minArgs || int(values.size()) > b->maxArgs)
      Raise(450, callee.display);
    return b->fn(*this, values);
  }
  if (args || statement)
    Raise(13, callee.display);
  // Without Option Explicit, reading an unknown name gives Empty and does not create the variable.
  if (optionExplicit)
    Raise(500, callee.display);
  return Variant();
}

// Takes either argument expressions from script code or ready values from Run. The arguments are
// evaluated while frame_ is still the caller's, so their names resolve in the caller's scope; the
// new frame becomes current only once it is filled.
Variant Interp::CallProcedure(const Procedure &proc, const std::vector<ExprPtr> *argExprs,
                              std::vector<Variant> *values) {
  const size_t count = argExprs ? argExprs->size() : values->size();
  // The count must match exactly, as parameters have no defaults.
  if (count != proc.params.size())
    Raise(450, proc.display);
  if (callDepth_ >= kMaxCallDepth)
    Raise(28);
  CheckStack();
  Frame frame;
  frame.proc = &proc;
  for (size_t k = 0; k < count; ++k) {
    const Param &p = proc.params[k];
    Slot slot;
    if (values) {
      slot.own = (*values)[k];
    } else {
      const Expr &a = *(*argExprs)[k];
      // Only a bare variable name is passed by reference. A parenthesised name, an array element
      // or any other expression is copied, and so is the calling function's own result variable.
      if (!p.byVal && a.kind == Expr::Name &&
          !(frame_->proc && frame_->proc->isFunction && frame_->proc->name == a.name)) {
        Slot *caller = FindSlot(a.name);
        // An undeclared name is created in the caller first, so that a value the procedure assigns
        // to its parameter has somewhere to go.
        if (!caller && !FindProcedure(a.name) && !FindBuiltin(a.name) && !FindConstant(a.name))
          caller = &CreateSlot(a.name, a.display);
        // A constant is copied, so the procedure cannot change it through its parameter.
        if (caller && !caller->isConst)
          slot.ref = &caller->Get();
        else
          slot.own = Eval(a);
      } else {
        slot.own = a.kind == Expr::Missing ? Variant() : Eval(a);
      }
    }
    frame.locals.emplace(p.name, std::move(slot));
  }
  // The result is a local under the function's own name; it starts Empty, which is what a function
  // returns if it never assigns it.
  if (proc.isFunction)
    frame.locals.emplace(proc.name, Slot{});
  // Declared names exist from the start of the call, even before their Dim runs. try_emplace
  // leaves a parameter or the result alone if it has the same name.
  for (const QString &d : proc.dims)
    frame.locals.try_emplace(d);
  {
    // The inner scope makes the caller's frame current again before the result is read. The flow
    // from ExecBlock is dropped, so a procedure exit goes no further than this.
    FrameGuard guard(frame_, &frame, callDepth_);
    ExecBlock(proc.body);
  }
  if (proc.isFunction)
    return frame.locals[proc.name].Get();
  return Variant();
}

// Set demands an object, while a plain assignment reduces an object to its value through LetValue
// before it is stored. The value is complete before any subscript of the target is evaluated.
void Interp::AssignTo(const Expr &target, Variant value, bool isSet) {
  if (isSet) {
    if (!value.IsObject())
      Raise(424);
  } else if (value.IsObject()) {
    value = LetValue(value);
  }
  switch (target.kind) {
  case Expr::Name: {
    Slot *slot = FindSlot(target.name);
    if (!slot)
      slot = &CreateSlot(target.name, target.display);
    if (slot->isConst)
      Raise(501);
    slot->Get() = std::move(value);
    return;
  }
  case Expr::Member: {
    const std::shared_ptr<Object> object = EvalObject(*target.left);
    std::vector<Variant> none;
    object->Assign(target.name, none, value);
    return;
  }
  case Expr::Call: {
    const Expr &callee = *target.left;
    if (callee.kind == Expr::Member) {
      const std::shared_ptr<Object> object = EvalObject(*callee.left);
      std::vector<Variant> values = EvalArgs(target.args);
      object->Assign(callee.name, values, value);
      return;
    }
    if (callee.kind != Expr::Name)
      Raise(501);
    // Subscripts come before the slot lookup, since evaluating them can run code that would make
    // an earlier pointer stale.
    const std::vector<qint32> subs = EvalSubscripts(target.args);
    Slot *slot = FindSlot(callee.name);
    if (!slot) {
      if (optionExplicit)
        Raise(500, callee.display);
      Raise(13, callee.display);
    }
    Variant &v = slot->Get();
    if (!v.IsArray())
      Raise(13, callee.display);
    ArrayData &a = v.MutableArray();
    const size_t index = a.Index(subs);
    // Must precede the move, which leaves value without its content.
    a.NoteItem(value);
    a.items[index] = std::move(value);
    return;
  }
  default: Raise(501);
  }
}

Variant Interp::Eval(const Expr &e) {
  switch (e.kind) {
  case Expr::Literal: return e.value;
  case Expr::Paren: return Eval(*e.left);
  case Expr::Missing: return Variant();
  case Expr::Name: return EvalCall(e, nullptr, false);
  case Expr::Call: CheckStack(); return EvalCall(*e.left, &e.args, false);
  case Expr::Member: {
    const std::shared_ptr<Object> object = EvalObject(*e.left);
    std::vector<Variant> none;
    return object->Invoke(e.name, none);
  }
  case Expr::Unary: {
    const Variant a = Eval(*e.left);
    return e.op == Op::Neg ? Negate(a) : LogicNot(a);
  }
  case Expr::Binary: {
    CheckStack();
    // Both sides are always evaluated, so And and Or do not stop early: with a = 0, the condition
    // a <> 0 And 1 / a > 1 still divides.
    const Variant a = Eval(*e.left);
    const Variant b = Eval(*e.right);
    switch (e.op) {
    case Op::Concat: return Concat(a, b);
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge: return CompareOp(e.op, a, b);
    case Op::Is: {
      if (!a.IsObject() || !b.IsObject())
        Raise(424);
      // Compares identity, not content; two references to Nothing are therefore the same.
      return Variant::Bool(a.RawObject() == b.RawObject());
    }
    case Op::And:
    case Op::Or:
    case Op::Xor:
    case Op::Eqv:
    case Op::Imp: return Logic(e.op, a, b);
    default: return Arith(e.op, a, b);
    }
  }
  }
  return Variant();
}

// Engine: the public face.

Engine::Engine() : interp_(std::make_unique<Interp>()) {}
// Defined here because the header only declares Interp, and unique_ptr needs the full type to
// delete it.
Engine::~Engine() = default;

RunResult Engine::AddCode(const QString &text) { return interp_->AddCode(text); }

std::vector<ProcedureInfo> Engine::Procedures() const {
  std::vector<ProcedureInfo> list;
  for (const auto &p : interp_->procedures)
    list.push_back({p->display, int(p->params.size()), p->isFunction});
  return list;
}

bool Engine::HasProcedure(const QString &name) const {
  const QString lower = name.toLower();
  for (const auto &p : interp_->procedures)
    if (p->name == lower)
      return true;
  return false;
}

RunResult Engine::Run(const QString &name, std::vector<Variant> args) { return interp_->Run(name, std::move(args)); }

void Engine::Reset() { interp_->Reset(); }

// Names are stored in lower case, so the lookup ignores the caller's spelling. Constants of the
// module are found too, as they share the table.
Variant Engine::Global(const QString &name) const {
  auto it = interp_->globals.find(name.toLower());
  return it == interp_->globals.end() ? Variant() : it->second.Get();
}

// A plain value that CheckLimits reads without a lock, so unlike Interrupt it must not be called
// from another thread while code runs.
void Engine::SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
  interp_->deadline = deadline;
}

void Engine::Interrupt() { interp_->interrupted = true; }

void Engine::ClearInterrupt() { interp_->interrupted = false; }

void Engine::SetObjectMaker(ObjectMaker maker) { interp_->objectMaker = std::move(maker); }

void Engine::SetDialogHold(std::function<void(bool)> hold) { interp_->dialogHold = std::move(hold); }

void Engine::SetAllowUI(bool allow) { interp_->allowUI = allow; }

} // namespace vbs
