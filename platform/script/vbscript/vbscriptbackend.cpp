/*
 * Bridges the VBScript engine to the script control's language-neutral interface. Script values
 * cross the boundary through ToScriptValue and FromScriptValue, which call themselves for array
 * items and wrap objects in one of two adapters, one for each direction. An object that crosses
 * back is unwrapped, not wrapped again, so both sides keep working on the same instance. Engine
 * failures, whether thrown or returned in a run result, become a false return with a filled
 * ScriptError. Static initialisers register the backend and the file object factory before either
 * is looked up.
 */
#include "vbscriptbackend.h"

#include "vbsast.h"
#include "vbsfiles.h"

namespace {

ScriptError ToScriptError(const vbs::ScriptError &e) { return ScriptError{e.number, e.description, e.line}; }

// A call's outcome in the control's terms (a stopped call's error is
// replaced by the control with its time-limit message).
bool Succeeded(const vbs::RunResult &outcome, ScriptError &error) {
  // The error is tested before the stop flag, so an outcome carrying both is reported with the
  // engine's own number, text and line.
  if (outcome.error) {
    error = ToScriptError(*outcome.error);
    return false;
  }
  if (outcome.stopped) {
    error = ScriptError{1000, QStringLiteral("Script stopped"), 0};
    return false;
  }
  return true;
}

// A language-neutral face of one of the engine's objects (the file object
// and its streams), so that every language of the control reaches the same
// object.
class ObjectForScripts final : public ScriptObject {
public:
  explicit ObjectForScripts(std::shared_ptr<vbs::Object> object) : object_(std::move(object)) {}
  const std::shared_ptr<vbs::Object> &Inner() const { return object_; }
  QString TypeName() const override { return object_->TypeName(); }
  // Member names are lower-cased here and in Invoke before they reach the engine object, so
  // callers may use any casing.
  bool IsProperty(const QString &member) const override { return object_->IsProperty(member.toLower()); }
  bool Invoke(const QString &member, Call call, const QList<ScriptValue> &args, ScriptValue &result,
              ScriptError &error) override {
    // Only the engine's ScriptError is turned into a false return; other exceptions pass through
    // to the caller.
    try {
      std::vector<vbs::Variant> values;
      for (const ScriptValue &a : args)
        values.push_back(FromScriptValue(a));
      const QString name = member.toLower();
      if (call == Call::PropertyPut) {
        // For a property put the last argument is the new value and those before it are indexes:
        // (1, "x") becomes Assign(name, {1}, "x"). With no arguments there is no value to assign,
        // so error 450 is raised and caught below.
        if (values.empty())
          vbs::Raise(450, member);
        // This must be a copy, because pop_back destroys the element that back() refers to.
        const vbs::Variant value = values.back();
        values.pop_back();
        object_->Assign(name, values, value);
        result = ScriptValue();
      } else {
        // The object receives the local vector, so changes it makes to its arguments do not travel
        // back to the caller.
        result = ToScriptValue(object_->Invoke(name, values));
      }
      return true;
    } catch (const vbs::ScriptError &e) {
      error = ToScriptError(e);
      return false;
    }
  }

private:
  std::shared_ptr<vbs::Object> object_;
};

// The other way: an object of the control handed to a VBScript script.
class ObjectFromScripts final : public vbs::Object {
public:
  explicit ObjectFromScripts(std::shared_ptr<ScriptObject> object) : object_(std::move(object)) {}
  const std::shared_ptr<ScriptObject> &Inner() const { return object_; }
  QString TypeName() const override { return object_->TypeName(); }
  vbs::Variant Invoke(const QString &name, std::vector<vbs::Variant> &args) override {
    // The engine does not say whether a read or a call is meant, so the argument count decides:
    // none is a property get, one or more is a method call. An indexed property read therefore
    // arrives as Method.
    return Call(name, args.empty() ? ScriptObject::Call::PropertyGet : ScriptObject::Call::Method, args);
  }
  void Assign(const QString &name, std::vector<vbs::Variant> &args, const vbs::Variant &value) override {
    std::vector<vbs::Variant> all = args;
    // The value goes last, the layout that ObjectForScripts::Invoke takes apart for a property
    // put.
    all.push_back(value);
    Call(name, ScriptObject::Call::PropertyPut, all);
  }

private:
  vbs::Variant Call(const QString &name, ScriptObject::Call call, const std::vector<vbs::Variant> &args) {
    QList<ScriptValue> values;
    for (const vbs::Variant &a : args)
      values.append(ToScriptValue(a));
    ScriptValue result;
    ScriptError error;
    if (!object_->Invoke(name, call, values, result, error)) {
      // Number and description are carried over, while the line from the other side is not copied
      // into the engine's error.
      vbs::ScriptError e;
      e.number = error.number;
      e.description = error.description;
      throw e;
    }
    return FromScriptValue(result);
  }
  std::shared_ptr<ScriptObject> object_;
};

// "Scripting.FileSystemObject" for every language of the control.
const bool kFileObjectRegistered = [] {
  RegisterScriptObjectFactory([](const QString &progId) -> std::shared_ptr<ScriptObject> {
    // Other ProgIDs get a null pointer; the match ignores case and surrounding spaces.
    if (progId.trimmed().compare(QLatin1String("Scripting.FileSystemObject"), Qt::CaseInsensitive) != 0)
      return nullptr;
    return std::make_shared<ObjectForScripts>(vbs::MakeFileSystemObject());
  });
  return true;
}();

const ScriptBackendRegistration kRegistration{QStringLiteral("vbscript"),
                                              {QStringLiteral("vbscript")},
                                              [](ScriptHost &host) { return std::make_unique<VBScriptBackend>(host); },
                                              ParseVBScript};

} // namespace

ScriptValue ToScriptValue(const vbs::Variant &v) {
  using vbs::VType;
  switch (v.Type()) {
  case VType::Empty: return ScriptValue();
  case VType::Null: return ScriptValue::Null();
  case VType::Boolean: return ScriptValue::Boolean(v.RawInt() != 0);
  case VType::Integer:
  // Byte has no counterpart here and widens to Integer: a Byte of 200 comes back from a round trip
  // as Integer 200.
  case VType::Byte: return ScriptValue::Integer(qint16(v.RawInt()));
  case VType::Long: return ScriptValue::Long(v.RawInt());
  case VType::Single:
  case VType::Double:
  // Single and Currency also lose their subtype and return to the engine as Double.
  case VType::Currency: return ScriptValue::Double(v.RawDouble());
  case VType::Date: return ScriptValue::Date(v.RawDouble());
  case VType::String: return ScriptValue::String(v.RawString());
  case VType::Object: {
    const auto &object = v.RawObject();
    if (!object)
      return ScriptValue();
    // An object that came from the control is handed back as itself, which avoids stacking
    // adapters on each crossing.
    if (auto *from = dynamic_cast<ObjectFromScripts *>(object.get()))
      return ScriptValue::Object(from->Inner());
    return ScriptValue::Object(std::make_shared<ObjectForScripts>(object));
  }
  case VType::Array: {
    const vbs::ArrayData &data = *v.RawArray();
    // Arrays are copied item by item, nested ones included, so later changes on one side do not
    // show on the other.
    auto array = std::make_shared<ScriptArray>();
    for (int upper : data.upper)
      array->upperBounds.append(upper);
    for (const vbs::Variant &item : data.items)
      array->items.append(ToScriptValue(item));
    return ScriptValue::Array(array);
  }
  }
  return ScriptValue();
}

vbs::Variant FromScriptValue(const ScriptValue &v) {
  switch (v.type()) {
  case ScriptValue::Type::Empty: return vbs::Variant();
  case ScriptValue::Type::Null: return vbs::Variant::Null();
  case ScriptValue::Type::Boolean: return vbs::Variant::Bool(v.AsBoolean());
  case ScriptValue::Type::Integer: return vbs::Variant::Int(v.AsInteger());
  case ScriptValue::Type::Long: return vbs::Variant::Long(v.AsInteger());
  case ScriptValue::Type::Double: return vbs::Variant::Dbl(v.AsDouble());
  case ScriptValue::Type::Date: return vbs::Variant::Date(v.AsDouble());
  case ScriptValue::Type::String: return vbs::Variant::Str(v.AsString());
  case ScriptValue::Type::Object: {
    const auto object = v.AsObject();
    if (!object)
      return vbs::Variant::Nothing();
    if (auto *mine = dynamic_cast<ObjectForScripts *>(object.get()))
      return vbs::Variant::Obj(mine->Inner());
    return vbs::Variant::Obj(std::make_shared<ObjectFromScripts>(object));
  }
  case ScriptValue::Type::Array: {
    const auto array = v.AsArray();
    auto data = std::make_shared<vbs::ArrayData>();
    // The item count implied by the bounds is the product of each upper bound plus one: bounds 2
    // and 3 give 3 * 4 = 12. Without bounds it is 0.
    qint64 total = array && !array->upperBounds.isEmpty() ? 1 : 0;
    if (array)
      for (int upper : array->upperBounds) {
        data->upper.push_back(upper);
        total *= qint64(upper) + 1;
      }
    if (!array || total != array->items.size() || total < 0) {
      // A malformed array from outside: taken as its items in one row.
      data->upper = {array ? int(array->items.size()) - 1 : -1};
    }
    if (array)
      for (const ScriptValue &item : array->items) {
        vbs::Variant value = FromScriptValue(item);
        // NoteItem has to see the value before the next line moves it away.
        data->NoteItem(value);
        data->items.push_back(std::move(value));
      }
    return vbs::Variant::Arr(std::move(data));
  }
  }
  return vbs::Variant();
}

VBScriptBackend::VBScriptBackend(ScriptHost &host) : host_(host) {
  // The callback holds a raw this, so the backend must stay at one address while the engine can
  // call it.
  engine_.SetDialogHold([this](bool waiting) { host_.HoldTimeLimit(waiting); });
}

VBScriptBackend::~VBScriptBackend() = default;

bool VBScriptBackend::AddCode(const QString &code, QList<ScriptProcedure> &defined, ScriptError &error) {
  // The host's setting is read again before each AddCode and Run, so a change takes effect from
  // the next call.
  engine_.SetAllowUI(host_.AllowUI());
  const vbs::RunResult result = engine_.AddCode(code);
  // The list is replaced before success is checked, so a failed call still reports the procedures
  // the engine returned as defined.
  defined.clear();
  for (const vbs::ProcedureInfo &p : result.defined)
    defined.append(ScriptProcedure{p.name, p.numArgs, p.isFunction});
  return Succeeded(result, error);
}

QList<ScriptProcedure> VBScriptBackend::Procedures() const {
  QList<ScriptProcedure> list;
  for (const vbs::ProcedureInfo &p : engine_.Procedures())
    list.append(ScriptProcedure{p.name, p.numArgs, p.isFunction});
  return list;
}

bool VBScriptBackend::Run(const QString &name, const QList<ScriptValue> &args, ScriptValue &result,
                          ScriptError &error) {
  engine_.SetAllowUI(host_.AllowUI());
  std::vector<vbs::Variant> values;
  for (const ScriptValue &a : args)
    values.push_back(FromScriptValue(a));
  const vbs::RunResult run = engine_.Run(name, std::move(values));
  // On failure the caller's result is left untouched.
  if (!Succeeded(run, error))
    return false;
  result = ToScriptValue(run.value);
  return true;
}

void VBScriptBackend::Reset() { engine_.Reset(); }

bool ParseVBScript(const QString &code, QList<ScriptProcedure> &procedures, ScriptError &error) {
  // Cleared before parsing, so a syntax error leaves an empty list, not stale entries. No engine
  // instance is involved.
  procedures.clear();
  try {
    const std::unique_ptr<vbs::Program> program = vbs::Parse(code, vbs::ParseMode::Check);
    for (const auto &p : program->procedures)
      procedures.append(ScriptProcedure{p->display, int(p->params.size()), p->isFunction});
    return true;
  } catch (const vbs::ScriptError &e) {
    error = ToScriptError(e);
    return false;
  }
}

void VBScriptBackend::Interrupt() { engine_.Interrupt(); }

// Neither AddCode nor Run in this class calls this; clearing is a separate step for the caller.
void VBScriptBackend::ClearInterrupt() { engine_.ClearInterrupt(); }
