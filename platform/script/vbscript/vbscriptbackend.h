#pragma once
// The "vbscript" language of the script control, on the VBScript engine of
// this folder; values cross between the two at this boundary.

#include "scriptbackend.h"
#include "vbsengine.h"

// Conversions at the boundary. Single and Currency become Double, Byte
// becomes Integer, Nothing becomes Empty.
ScriptValue ToScriptValue(const vbs::Variant &value);
vbs::Variant FromScriptValue(const ScriptValue &value);

// Reads a text with the parser alone: the procedures it declares, or the
// syntax error with its line. Nothing of the text runs.
bool ParseVBScript(const QString &code, QList<ScriptProcedure> &procedures, ScriptError &error);

class VBScriptBackend final : public ScriptBackend {
public:
  explicit VBScriptBackend(ScriptHost &host);
  ~VBScriptBackend() override;

  bool AddCode(const QString &code, QList<ScriptProcedure> &defined, ScriptError &error) override;
  QList<ScriptProcedure> Procedures() const override;
  bool Run(const QString &name, const QList<ScriptValue> &args, ScriptValue &result, ScriptError &error) override;
  void Reset() override;
  void Interrupt() override;
  void ClearInterrupt() override;

private:
  ScriptHost &host_;
  vbs::Engine engine_;
};
