#pragma once
// The syntax tree the parser builds and the evaluator walks.

#include "vbsvariant.h"

#include <QString>
#include <memory>
#include <vector>

namespace vbs {

enum class Op {
  Pow,
  Neg,
  Mul,
  Div,
  IntDiv,
  Mod,
  Add,
  Sub,
  Concat,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Is,
  Not,
  And,
  Or,
  Xor,
  Eqv,
  Imp,
};

struct Procedure;
struct Builtin;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
  enum Kind {
    Literal, // value
    Name,    // name
    Member,  // left.name
    Call,    // left(args): left is a Name or a Member
    Unary,   // op left
    Binary,  // left op right
    Paren,   // (left): passed by value
    Missing, // an argument left out: f(a, , c)
  } kind = Literal;
  int line = 0;
  int height = 1; // levels of the tree below and including this node
  Op op = Op::Add;
  Variant value;
  QString name;    // lower case
  QString display; // as written
  ExprPtr left, right;
  std::vector<ExprPtr> args;
  // What a Name that is no variable stands for, remembered by the evaluator
  // while its procedures stay the same (resolvedAt).
  mutable const Procedure *procedure = nullptr;
  mutable const Builtin *builtin = nullptr;
  mutable const Variant *constant = nullptr;
  mutable quint32 resolvedAt = 0;
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct DimItem {
  QString name;
  QString display;
  bool isArray = false;
  std::vector<ExprPtr> bounds; // empty for a dynamic array
};

struct CaseClause {
  struct Test {
    enum Kind { Value, Range, Compare } kind = Value;
    Op op = Op::Eq;
    ExprPtr a, b;
  };
  std::vector<Test> tests; // empty for Case Else
  bool isElse = false;
  Block body;
};

struct Stmt {
  enum Kind {
    Assign,   // target = expr (set: Set)
    CallStmt, // target with args
    Dim,      // dims (also Private/Public at module level)
    ReDim,    // dims, preserve
    Const,    // consts
    If,       // conds[i] -> blocks[i]; elseBlock
    Select,   // expr, cases
    For,      // var = from To to Step step
    ForEach,  // var In expr
    Do,       // cond at top/bottom, until
    While,    // cond
    Exit,     // exitKind
    OnErrorResumeNext,
    OnErrorGoto0,
    Erase,     // target
    Randomize, // expr optional
    Nothing,   // Option Explicit and the like: no run-time effect
  } kind = Nothing;
  int line = 0;
  bool set = false;
  bool preserve = false;
  ExprPtr target, expr, from, to, step;
  QString var; // For loop variable (lower case)
  QString varDisplay;
  std::vector<DimItem> dims;
  std::vector<std::pair<QString, ExprPtr>> consts;
  std::vector<ExprPtr> conds;
  std::vector<Block> blocks;
  Block body;
  Block elseBlock;
  bool hasElse = false;
  std::vector<CaseClause> cases;
  bool condAtTop = false, condAtBottom = false, until = false;
  enum ExitKind { ExitDo, ExitFor, ExitSub, ExitFunction } exitKind = ExitDo;
};

struct Param {
  QString name;
  bool byVal = false;
};

struct Procedure {
  QString name;    // lower case
  QString display; // as written
  bool isFunction = false;
  std::vector<Param> params;
  Block body;
  std::vector<QString> dims; // names a Dim inside declares, for Option Explicit
};

struct Program {
  std::vector<std::shared_ptr<Procedure>> procedures;
  Block body; // module-level statements
  bool optionExplicit = false;
};

// Run: the whole tree. Check: every error is found as in Run, but the
// procedures come without their bodies and the module's statements are
// left out (listing procedures, checking syntax).
enum class ParseMode { Run, Check };
// Parses a script; a ScriptError (1000s numbers) with the line on a syntax error.
std::unique_ptr<Program> Parse(const QString &text, ParseMode mode = ParseMode::Run);

} // namespace vbs
