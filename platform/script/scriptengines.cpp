/*
 * Keeps the process-wide table of language backends and runs the calls of a ScriptEngines object
 * on them. Languages map to a module name, so two languages with one module share a backend and
 * its code, while each ScriptEngines makes backends of its own on first use. AddCode and Run pass
 * through Watched, which arms the Watchdog around the backend's call; a second thread interrupts
 * the call once the deadline passes. Backends reach back through Impl, their ScriptHost, for
 * objects, the UI setting and pausing the clock. The registry's lock is not held while a factory,
 * parser or backend runs.
 */
#include "scriptengines.h"

#include <QHash>
#include <QMutex>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

struct BackendEntry {
  QString module;
  ScriptBackendFactory factory;
  ScriptParser parser;
};

struct Registry {
  QMutex mutex;
  QHash<QString, BackendEntry> byLanguage; // lower-case language name
  QList<ScriptObjectFactory> objectFactories;
};

// Built on the first call, so a backend can register during static initialisation whatever order
// the files are initialised in.
Registry &TheRegistry() {
  static Registry registry;
  return registry;
}

// Returns a copy, so the caller can use the factory and parser after the lock is gone, even if
// another registration changes the table meanwhile.
std::optional<BackendEntry> FindBackend(const QString &language) {
  Registry &r = TheRegistry();
  QMutexLocker lock(&r.mutex);
  const auto it = r.byLanguage.constFind(language.toLower());
  if (it == r.byLanguage.constEnd())
    return std::nullopt;
  return *it;
}

bool IsVBScript(const QString &language) {
  return language.compare(QLatin1String("vbscript"), Qt::CaseInsensitive) == 0;
}

constexpr int kNotSupported = 380;
constexpr int kCannotCreateObject = 429;
constexpr int kTimeLimit = 1000;

// Runs beside the thread that runs scripts and interrupts a backend whose
// call outlives the time limit. One call at a time is watched.
class Watchdog {
public:
  Watchdog() : thread_([this] { Loop(); }) {}
  // quit_ is set under the lock so that Loop cannot miss it between its test and its wait. The
  // lock is given up before the join, because Loop needs it to wake and leave.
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
    // Widened to 64 bits before multiplying: 3,000,000 s is 3,000,000,000 ms, more than a 32-bit
    // int holds.
    remaining_ = std::chrono::milliseconds(qint64(seconds) * 1000);
    held_ = false;
    fired_ = false;
    deadline_ = Clock::now() + remaining_;
    cv_.notify_all();
  }
  // Returns whether the watchdog interrupted the call.
  bool Stop() {
    // Interrupt runs with this mutex held, so once Stop has the lock an interrupt has either
    // finished or will not come for this call.
    std::lock_guard lock(mutex_);
    backend_ = nullptr;
    cv_.notify_all();
    return fired_;
  }
  // Pauses by saving the time left and resumes by setting a new deadline from it: with 30 s
  // allowed and 10 s used, 20 s are saved and run from the release. Does nothing when no call is
  // watched or the state is unchanged, so a repeated hold does not save the time twice.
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
      // Start or Hold may move the deadline while this thread waits for the lock again, so a
      // timeout counts only if the state and the clock still agree.
      if (cv_.wait_until(lock, deadline_) == std::cv_status::timeout && backend_ && !held_ && !fired_ &&
          Clock::now() >= deadline_) {
        fired_ = true;
        // Called on the watchdog's thread with mutex_ held: a backend must not call HoldTimeLimit
        // from Interrupt, or it would deadlock.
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
  // Declared last, because the thread starts in the constructor and uses the members above at
  // once.
  std::thread thread_;
};

} // namespace

// A language registered again replaces its earlier entry. Backends already made from the old entry
// stay in use.
void RegisterScriptBackend(const QString &module, const QStringList &languages, ScriptBackendFactory factory,
                           ScriptParser parser) {
  Registry &r = TheRegistry();
  QMutexLocker lock(&r.mutex);
  for (const QString &language : languages)
    r.byLanguage.insert(language.toLower(), BackendEntry{module, factory, parser});
}

void RegisterScriptObjectFactory(ScriptObjectFactory factory) {
  Registry &r = TheRegistry();
  QMutexLocker lock(&r.mutex);
  r.objectFactories.append(std::move(factory));
}

std::shared_ptr<ScriptObject> CreateScriptObject(const QString &progId, ScriptError &error) {
  // The list is copied so that the factories run without the lock; one that registers or creates
  // another object would otherwise block on it. They are asked in order of registration and the
  // first object wins.
  QList<ScriptObjectFactory> factories;
  {
    Registry &r = TheRegistry();
    QMutexLocker lock(&r.mutex);
    factories = r.objectFactories;
  }
  for (const ScriptObjectFactory &f : factories)
    if (auto object = f(progId))
      return object;
  error =
      ScriptError{kCannotCreateObject, QStringLiteral("ActiveX component can't create object: '%1'").arg(progId), 0};
  return nullptr;
}

bool ParseScript(const QString &language, const QString &code, QList<ScriptProcedure> &procedures,
                 ScriptError &error) {
  procedures.clear();
  const auto entry = FindBackend(language);
  if (!entry || !entry->parser) {
    error = ScriptEngines::Unavailable(language);
    return false;
  }
  return entry->parser(code, procedures, error);
}

QString ScriptModuleOf(const QString &language) {
  const auto entry = FindBackend(language);
  return entry ? entry->module : QString();
}

class ScriptEngines::Impl final : public ScriptHost {
public:
  std::map<QString, std::unique_ptr<ScriptBackend>> modules; // by module name
  bool allowUI = true;
  ObjectFallback fallback;
  // Declared after modules, so it is destroyed first and its thread has ended before the backends
  // go.
  Watchdog watchdog;

  bool AllowUI() const override { return allowUI; }
  std::shared_ptr<ScriptObject> CreateObject(const QString &progId, ScriptError &error) override {
    if (auto object = CreateScriptObject(progId, error); object || !fallback)
      return object;
    // Clears the factories' error, so that the caller sees the fallback's outcome alone.
    error = {};
    return fallback(progId, error);
  }
  void HoldTimeLimit(bool held) override { watchdog.Hold(held); }

  // The backend of a language, made on first use; nullptr with error when
  // none serves it.
  ScriptBackend *Module(const QString &language, ScriptError &error) {
    const auto entry = FindBackend(language);
    if (!entry) {
      error = Unavailable(language);
      return nullptr;
    }
    auto &slot = modules[entry->module];
    if (!slot)
      slot = entry->factory(*this);
    return slot.get();
  }

  // Runs one backend call under the time limit.
  template <typename Call> bool Watched(ScriptBackend *backend, int timeout, ScriptError &error, Call call) {
    if (timeout > 0)
      watchdog.Start(backend, timeout);
    bool ok = call(error);
    // Stop is asked even when the call succeeded: a call that was interrupted just as it finished
    // still counts as timed out. The interrupt is cleared so that it does not hit the backend's
    // next call.
    if (timeout > 0 && watchdog.Stop()) {
      backend->ClearInterrupt();
      ok = false;
      error = ScriptError{kTimeLimit, QStringLiteral("Script time limit of %1 s reached").arg(timeout), 0};
    }
    // Makes sure a failed call carries an error, even if the backend gave none.
    if (!ok && !error.IsSet())
      error = ScriptError{kNotSupported, QStringLiteral("Script failed"), 0};
    return ok;
  }
};

ScriptEngines::ScriptEngines() : d(std::make_unique<Impl>()) {}
ScriptEngines::~ScriptEngines() = default;

void ScriptEngines::SetObjectFallback(ObjectFallback fallback) { d->fallback = std::move(fallback); }

ScriptError ScriptEngines::Unavailable(const QString &language) {
  return IsVBScript(language)
             ? ScriptError{kNotSupported, QStringLiteral("VBScript is not available"), 0}
             : ScriptError{kNotSupported, QStringLiteral("The script language %1 is not supported.").arg(language), 0};
}

bool ScriptEngines::AddCode(const QString &language, const QString &code, int timeoutSeconds, bool allowUI,
                            QList<ScriptProcedure> &defined, ScriptError &error) {
  defined.clear();
  ScriptBackend *backend = d->Module(language, error);
  if (!backend)
    return false;
  d->allowUI = allowUI;
  // Filled apart from defined, so a call that fails or times out hands back an empty list.
  QList<ScriptProcedure> procs;
  const bool ok =
      d->Watched(backend, timeoutSeconds, error, [&](ScriptError &e) { return backend->AddCode(code, procs, e); });
  if (ok)
    defined = procs;
  return ok;
}

QList<ScriptProcedure> ScriptEngines::Procedures(const QString &language) const {
  const auto entry = FindBackend(language);
  if (!entry)
    return {};
  // Looks the module up without making it: a language not used yet simply has no procedures.
  const auto it = d->modules.find(entry->module);
  return it == d->modules.end() || !it->second ? QList<ScriptProcedure>() : it->second->Procedures();
}

bool ScriptEngines::Run(const QString &language, const QString &name, const QList<ScriptValue> &args,
                        int timeoutSeconds, bool allowUI, ScriptValue &result, ScriptError &error) {
  result = ScriptValue();
  ScriptBackend *backend = d->Module(language, error);
  if (!backend)
    return false;
  d->allowUI = allowUI;
  ScriptValue value;
  const bool ok =
      d->Watched(backend, timeoutSeconds, error, [&](ScriptError &e) { return backend->Run(name, args, value, e); });
  if (ok)
    result = value;
  return ok;
}

// The backends stay in the map and only drop their code, so the next call uses the same instances.
void ScriptEngines::Reset() {
  for (auto &[name, backend] : d->modules)
    if (backend)
      backend->Reset();
}
