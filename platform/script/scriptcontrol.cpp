#include "scriptcontrol.h"

#include "appdata.h"
#include "conversions.h"
#include "inihelper.h"

#include <QHash>
#include <QMutex>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

struct BackendEntry {
  QString module;
  ScriptBackendFactory factory;
};

struct Registry {
  QMutex mutex;
  QHash<QString, BackendEntry> byLanguage; // lower-case language name
  QList<ScriptObjectFactory> objectFactories;
};

Registry &TheRegistry() {
  static Registry registry;
  return registry;
}

std::optional<BackendEntry> FindBackend(const QString &language) {
  Registry &r = TheRegistry();
  QMutexLocker lock(&r.mutex);
  const auto it = r.byLanguage.constFind(language.toLower());
  if (it == r.byLanguage.constEnd())
    return std::nullopt;
  return *it;
}

bool IsVBScript(const QString &language) { return language.compare(QLatin1String("vbscript"), Qt::CaseInsensitive) == 0; }

// Runs beside the user-interface thread and interrupts a backend whose call
// outlives the time limit. One call at a time is watched.
class Watchdog {
public:
  Watchdog() : thread_([this] { Loop(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void Start(ScriptBackend *backend, int seconds) {
    std::lock_guard lock(mutex_);
    backend_ = backend;
    remaining_ = std::chrono::milliseconds(qint64(seconds) * 1000);
    held_ = false;
    fired_ = false;
    deadline_ = Clock::now() + remaining_;
    cv_.notify_all();
  }
  // Returns whether the watchdog interrupted the call.
  bool Stop() {
    std::lock_guard lock(mutex_);
    backend_ = nullptr;
    cv_.notify_all();
    return fired_;
  }
  void Hold(bool held) {
    std::lock_guard lock(mutex_);
    if (!backend_ || held == held_)
      return;
    held_ = held;
    if (held)
      remaining_ = std::max(std::chrono::milliseconds(0),
                            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()));
    else
      deadline_ = Clock::now() + remaining_;
    cv_.notify_all();
  }

private:
  using Clock = std::chrono::steady_clock;
  void Loop() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (!backend_ || held_ || fired_) {
        cv_.wait(lock);
        continue;
      }
      if (cv_.wait_until(lock, deadline_) == std::cv_status::timeout && backend_ && !held_ && !fired_ &&
          Clock::now() >= deadline_) {
        fired_ = true;
        backend_->Interrupt();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  ScriptBackend *backend_ = nullptr;
  Clock::time_point deadline_;
  std::chrono::milliseconds remaining_{0};
  bool held_ = false;
  bool fired_ = false;
  bool quit_ = false;
  std::thread thread_;
};

} // namespace

void RegisterScriptBackend(const QString &module, const QStringList &languages, ScriptBackendFactory factory) {
  Registry &r = TheRegistry();
  QMutexLocker lock(&r.mutex);
  for (const QString &language : languages)
    r.byLanguage.insert(language.toLower(), BackendEntry{module, factory});
}

void RegisterScriptObjectFactory(ScriptObjectFactory factory) {
  Registry &r = TheRegistry();
  QMutexLocker lock(&r.mutex);
  r.objectFactories.append(std::move(factory));
}

ScriptControlSettings ScriptControlSettings::Read(const QString &iniFile) {
  ScriptControlSettings s;
  const QString file = iniFile.isEmpty() ? AppDataFile(QStringLiteral("Orbelle.ini")) : iniFile;
  if (file.isEmpty())
    return s;
  IniHelper ini;
  const QString timeout = ini.ReadValue(QStringLiteral("ScriptControl"), QStringLiteral("Timeout"), file, QString());
  if (const auto n = conv::LocaleNumber(timeout); n && *n >= 0 && *n <= 86400)
    s.timeoutSeconds = int(*n);
  const QString allow = ini.ReadValue(QStringLiteral("ScriptControl"), QStringLiteral("AllowUI"), file, QString());
  if (const auto b = conv::ToBoolean(allow))
    s.allowUI = *b;
  return s;
}

class ScriptControl::Impl final : public ScriptHost {
public:
  QString language = QStringLiteral("vbscript");
  std::map<QString, std::unique_ptr<ScriptBackend>> modules; // by module name
  ScriptError lastError;
  int timeout = 30;
  bool allowUI = true;
  Watchdog watchdog;

  bool AllowUI() const override { return allowUI; }
  std::shared_ptr<ScriptObject> CreateObject(const QString &progId, ScriptError &error) override {
    QList<ScriptObjectFactory> factories;
    {
      Registry &r = TheRegistry();
      QMutexLocker lock(&r.mutex);
      factories = r.objectFactories;
    }
    for (const ScriptObjectFactory &f : factories)
      if (auto object = f(progId))
        return object;
    error = ScriptError{scripterror::CannotCreateObject,
                        QStringLiteral("ActiveX component can't create object: '%1'").arg(progId), 0};
    return nullptr;
  }
  void HoldTimeLimit(bool held) override { watchdog.Hold(held); }

  // The backend of the current language, made on first use; nullptr with
  // lastError when none serves it.
  ScriptBackend *Current() {
    const auto entry = FindBackend(language);
    if (!entry) {
      lastError = IsVBScript(language)
                      ? ScriptError{scripterror::NotSupported, QStringLiteral("VBScript is not available"), 0}
                      : ScriptError{scripterror::NotSupported,
                                    QStringLiteral("The script language %1 is not supported.").arg(language), 0};
      return nullptr;
    }
    auto &slot = modules[entry->module];
    if (!slot)
      slot = entry->factory(*this);
    return slot.get();
  }
  ScriptBackend *CurrentIfMade() const {
    const auto entry = FindBackend(language);
    if (!entry)
      return nullptr;
    const auto it = modules.find(entry->module);
    return it == modules.end() ? nullptr : it->second.get();
  }

  // Runs one backend call under the time limit.
  template <typename Call> bool Watched(ScriptBackend *backend, Call call) {
    if (timeout > 0)
      watchdog.Start(backend, timeout);
    ScriptError error;
    bool ok = call(error);
    if (timeout > 0 && watchdog.Stop()) {
      backend->ClearInterrupt();
      ok = false;
      error = ScriptError{scripterror::TimeLimit, QStringLiteral("Script time limit of %1 s reached").arg(timeout), 0};
    }
    if (!ok)
      lastError = error.IsSet() ? error : ScriptError{scripterror::NotSupported, QStringLiteral("Script failed"), 0};
    return ok;
  }
};

ScriptControl::ScriptControl() : d(std::make_unique<Impl>()) {}
ScriptControl::~ScriptControl() = default;

QString ScriptControl::Language() const { return d->language; }

bool ScriptControl::SetLanguage(const QString &language) {
  d->lastError = {};
  if (!IsVBScript(language) && !FindBackend(language)) {
    d->lastError = ScriptError{scripterror::NotSupported,
                               QStringLiteral("The script language %1 is not supported.").arg(language), 0};
    return false;
  }
  d->language = language;
  return true;
}

bool ScriptControl::AddCode(const QString &code, QList<ScriptProcedure> *defined) {
  d->lastError = {};
  ScriptBackend *backend = d->Current();
  if (!backend)
    return false;
  QList<ScriptProcedure> procs;
  const bool ok = d->Watched(backend, [&](ScriptError &e) { return backend->AddCode(code, procs, e); });
  if (defined)
    *defined = ok ? procs : QList<ScriptProcedure>();
  return ok;
}

QList<ScriptProcedure> ScriptControl::Procedures() const {
  const ScriptBackend *backend = d->CurrentIfMade();
  return backend ? backend->Procedures() : QList<ScriptProcedure>();
}

std::optional<ScriptProcedure> ScriptControl::FindProcedure(const QString &name) const {
  for (const ScriptProcedure &p : Procedures())
    if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
      return p;
  return std::nullopt;
}

bool ScriptControl::Run(const QString &name, const QList<ScriptValue> &args, ScriptValue &result) {
  d->lastError = {};
  result = ScriptValue();
  if (args.size() > 5) {
    d->lastError = ScriptError{scripterror::ArgumentCount, QStringLiteral("Wrong number of arguments"), 0};
    return false;
  }
  ScriptBackend *backend = d->Current();
  if (!backend)
    return false;
  ScriptValue value;
  const bool ok = d->Watched(backend, [&](ScriptError &e) { return backend->Run(name, args, value, e); });
  if (ok)
    result = value;
  return ok;
}

void ScriptControl::Reset() {
  d->lastError = {};
  for (auto &[name, backend] : d->modules)
    if (backend)
      backend->Reset();
}

const ScriptError &ScriptControl::LastError() const { return d->lastError; }

int ScriptControl::Timeout() const { return d->timeout; }
void ScriptControl::SetTimeout(int seconds) { d->timeout = std::max(0, seconds); }
bool ScriptControl::AllowUI() const { return d->allowUI; }
void ScriptControl::SetAllowUI(bool allow) { d->allowUI = allow; }
void ScriptControl::Apply(const ScriptControlSettings &settings) {
  SetTimeout(settings.timeoutSeconds);
  SetAllowUI(settings.allowUI);
}

bool ScriptControl::IsAvailable(const QString &language) { return FindBackend(language).has_value(); }
