#pragma once
// The JavaScript module of the script control (languages "JScript" and
// "javascript"), on QJSEngine.
//
// Procedures are the top-level function declarations of the added code, in
// source order, with their declared parameters as NumArgs; code accumulates
// in one engine (a redefinition replaces a function and keeps its place,
// `var` state survives adding more code). Undefined and null results give
// Empty. `new ActiveXObject(name)` asks the host for an object by program
// name and fails naming it when there is none.

#include "scriptbackend.h"

#include <QList>
#include <QString>

#include <memory>

// The top-level function declarations of a JavaScript text (which must
// compile), in source order: name and number of declared parameters.
// Exposed for tests.
QList<ScriptProcedure> JavaScriptTopLevelFunctions(const QString &code);

// Reads a text as the module would take it, without running any of it: the
// top-level function declarations, or the syntax error with its line.
bool ParseJavaScript(const QString &code, QList<ScriptProcedure> &procedures, ScriptError &error);

class JavaScriptBackend final : public ScriptBackend {
public:
  explicit JavaScriptBackend(ScriptHost &host);
  ~JavaScriptBackend() override;

  bool AddCode(const QString &code, QList<ScriptProcedure> &defined, ScriptError &error) override;
  QList<ScriptProcedure> Procedures() const override;
  bool Run(const QString &name, const QList<ScriptValue> &args, ScriptValue &result, ScriptError &error) override;
  void Reset() override;
  void Interrupt() override;
  void ClearInterrupt() override;

private:
  class Engine;
  ScriptHost &host_;
  std::unique_ptr<Engine> engine_;
  QList<ScriptProcedure> procedures_;
};
