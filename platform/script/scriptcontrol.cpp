#include "scriptcontrol.h"

#include "appdata.h"
#include "conversions.h"
#include "dialogs.h"
#include "inihelper.h"
#include "scriptengines.h"
#include "scriptprotocol.h"
#include "waiting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QScopeGuard>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>

#ifndef ORBELLE_SCRIPT_HOST_FROM_BIN
#define ORBELLE_SCRIPT_HOST_FROM_BIN "../libexec/orbelle/orbelle-script-host"
#endif

namespace {

using namespace scriptprotocol;

const QString kHostName = QStringLiteral("orbelle-script-host");
// The longest the program goes without handling its events while it waits.
constexpr int kEventTurnMs = 20;
// How long a new host may take to load before it counts as not started.
constexpr int kHostStartSeconds = 30;

// The program that runs the engines: ORBELLE_SCRIPT_HOST, else beside the
// program (the build tree), else the installed libexec folder.
QString FindHost() {
  const QString chosen = qEnvironmentVariable("ORBELLE_SCRIPT_HOST");
  if (!chosen.isEmpty())
    return chosen;
  const QDir dir(QCoreApplication::applicationDirPath());
  for (const QString &candidate :
       {dir.filePath(kHostName), dir.filePath(QStringLiteral(ORBELLE_SCRIPT_HOST_FROM_BIN))}) {
    const QFileInfo info(candidate);
    if (info.isFile() && info.isExecutable())
      return info.absoluteFilePath();
  }
  return QString();
}

QString SignalName(int signal) {
  if (const char *abbrev = sigabbrev_np(signal))
    return QStringLiteral("SIG") + QString::fromLatin1(abbrev);
  return QStringLiteral("signal %1").arg(signal);
}

// One running host: its process and the objects handed over to it. A fresh
// one is made whenever the last one is gone, so objects of a dead host
// (held through weak references) fail instead of reaching a new one.
class HostProcess final : public ObjectPeer {
public:
  enum class End { Reply, TimeLimit, Gone };

  ~HostProcess() override {
    if (process_.state() == QProcess::NotRunning)
      return;
    // Closing its input ends the host once it is idle; files a script left
    // open are closed in good order.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(1000)) {
      process_.kill();
      process_.waitForFinished(1000);
    }
  }

  bool Start(const std::shared_ptr<HostProcess> &self, int memoryLimitMB, ScriptError &error) {
    codec_ = std::make_unique<Codec>(objects_, self);
    const QString program = FindHost();
    if (program.isEmpty()) {
      error = ScriptError{scripterror::EngineEnded,
                          QStringLiteral("The script engine could not be started: %1 not found").arg(kHostName), 0};
      return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#if defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer a failed allocation must fail as it
    // does in a release build, not end the host with a report.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), environment.value(QStringLiteral("ASAN_OPTIONS")) +
                                                           QStringLiteral(":allocator_may_return_null=1"));
#endif
    process_.setProcessEnvironment(environment);
    process_.setReadChannel(QProcess::StandardOutput);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, {QStringLiteral("--memory-limit-mb"), QString::number(std::max(0, memoryLimitMB))});
    if (!process_.waitForStarted(5000)) {
      error = ScriptError{scripterror::EngineEnded,
                          QStringLiteral("The script engine could not be started: %1").arg(process_.errorString()), 0};
      return false;
    }
    // Loading the host's libraries and engines is not the script's time:
    // the host answers once before the first call's limit starts to run.
    ScriptError notReady;
    if (!Call([](QDataStream &out) { out << quint8(Op::Reset); }, kHostStartSeconds, notReady)) {
      Kill();
      const QString why = notReady.number == scripterror::TimeLimit
                              ? QStringLiteral("it did not answer within %1 s").arg(kHostStartSeconds)
                              : notReady.description;
      error = ScriptError{scripterror::EngineEnded,
                          QStringLiteral("The script engine could not be started: %1").arg(why), 0};
      return false;
    }
    return true;
  }

  bool Running() const { return process_.state() == QProcess::Running; }

  // Sends a call and waits for its reply, answering the host's requests
  // meanwhile. limitSeconds > 0 bounds the wait (dialogs the host asked for
  // do not count); past it the host is ended, and a reply that comes later
  // counts as none. The reply's stream starts after its Op; what is left of
  // the limit goes on for reading its value (ReadOutcome).
  template <typename Fill> std::optional<QByteArray> Call(Fill fill, int limitSeconds, ScriptError &error) {
    Send(fill);
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    qint64 paused = 0;
    // The host's own watchdog interrupts a script at the limit; the extra
    // time is for a built-in that cannot be interrupted.
    const qint64 budget = limitSeconds > 0 ? qint64(limitSeconds) * 1000 + 900 : -1;
    const auto timeLimit = [&] {
      error =
          ScriptError{scripterror::TimeLimit, QStringLiteral("Script time limit of %1 s reached").arg(limitSeconds), 0};
      return std::nullopt;
    };
    for (;;) {
      std::optional<QByteArray> payload;
      while (true) {
        if (!TakeFrame(buffer_, payload)) {
          error = EndFor(QStringLiteral("its reply was longer than the protocol allows"));
          return std::nullopt;
        }
        if (!payload)
          break;
        if (!payload->isEmpty() && quint8(payload->at(0)) == quint8(Op::Reply)) {
          const qint64 used = clock.elapsed() - paused;
          if (budget >= 0 && used >= budget)
            return timeLimit();
          // A value is handed back within the limit itself: one that is not
          // all read by then fails the call as the limit does.
          const qint64 left = limitSeconds > 0 ? qint64(limitSeconds) * 1000 - used : -1;
          replyLate_ = limitSeconds > 0 && left <= 0;
          replyDeadline_ =
              limitSeconds > 0 ? QDeadlineTimer(std::max<qint64>(0, left)) : QDeadlineTimer(QDeadlineTimer::Forever);
          return payload->mid(1);
        }
        QElapsedTimer answering;
        answering.start();
        if (!Answer(*payload)) {
          error = EndedError();
          return std::nullopt;
        }
        paused += answering.elapsed(); // the operator's time at a dialog
      }
      if (!Running()) {
        buffer_ += process_.readAllStandardOutput();
        if (!buffer_.isEmpty() && ContainsFrame())
          continue;
        error = EndedError();
        return std::nullopt;
      }
      const qint64 left = budget < 0 ? 50 : budget - (clock.elapsed() - paused);
      if (left <= 0) {
        Kill();
        return timeLimit();
      }
      if (process_.waitForReadyRead(int(std::min<qint64>(left, kEventTurnMs))) || process_.bytesAvailable() > 0)
        buffer_ += process_.readAllStandardOutput();
      // The windows stay responsive while a script runs; a quick call
      // comes back before they need a turn.
      if (sinceEvents.elapsed() >= kEventTurnMs) {
        waiting::Yield();
        sinceEvents.restart();
      }
    }
  }

  // Ends a host that broke the protocol; the error says so.
  ScriptError EndFor(const QString &reason) {
    endedFor_ = reason;
    Kill();
    return EndedError();
  }

  // The error of a reply that did not read to its end; the host is ended
  // unless it was only the time that ran out.
  ScriptError Unreadable(Codec::Failure failure, int limitSeconds) {
    switch (failure) {
    case Codec::Failure::TimeLimit:
      return ScriptError{scripterror::TimeLimit, QStringLiteral("Script time limit of %1 s reached").arg(limitSeconds),
                         0};
    case Codec::Failure::CutShort: return EndFor(QStringLiteral("its reply was cut short"));
    default: return EndFor(QStringLiteral("its reply could not be read"));
    }
  }

  // Checks that a reply read to its end.
  bool Complete(const QDataStream &in, ScriptError &error) {
    if (in.status() == QDataStream::Ok)
      return true;
    error = Unreadable(in.status() == QDataStream::ReadPastEnd ? Codec::Failure::CutShort : Codec::Failure::Malformed,
                       limitSeconds_);
    return false;
  }

  Codec &codec() { return *codec_; }
  void ResetObjects() { objects_.Clear(); }
  void SetLimit(int seconds) { limitSeconds_ = seconds; }

  bool InvokeRemote(quint32 handle, const QString &member, ScriptObject::Call call, const QList<ScriptValue> &args,
                    ScriptValue &result, ScriptError &error) override {
    if (!Running()) {
      error = ScriptError{91, QStringLiteral("The object is no longer available"), 0};
      return false;
    }
    const auto reply = Call(
        [&](QDataStream &out) {
          out << quint8(Op::Invoke) << handle << member << quint8(call);
          codec_->Write(out, args);
        },
        limitSeconds_, error);
    return reply && ReadOutcome(*reply, limitSeconds_, result, error);
  }

  bool IsPropertyRemote(quint32 handle, const QString &member) override {
    ScriptError error;
    if (!Running())
      return false;
    const auto reply =
        Call([&](QDataStream &out) { out << quint8(Op::IsProperty) << handle << member; }, limitSeconds_, error);
    if (!reply)
      return false;
    QDataStream in(*reply);
    in.setVersion(kStreamVersion);
    bool property = false;
    in >> property;
    return Complete(in, error) && property;
  }

  // The outcome of a call, its value read within what is left of the time
  // limit (an error the host sends is taken as it comes).
  bool ReadOutcome(const QByteArray &reply, int limitSeconds, ScriptValue &result, ScriptError &error) {
    QDataStream in(reply);
    in.setVersion(kStreamVersion);
    bool ok = false;
    in >> ok;
    const ScriptError sent = ReadError(in);
    if (!Complete(in, error))
      return false;
    if (ok && replyLate_) {
      error =
          ScriptError{scripterror::TimeLimit, QStringLiteral("Script time limit of %1 s reached").arg(limitSeconds), 0};
      return false;
    }
    ScriptValue value;
    codec_->SetDeadline(replyDeadline_);
    const bool read = codec_->Read(in, value);
    codec_->SetDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
    if (!read) {
      error = Unreadable(codec_->LastFailure(), limitSeconds);
      return false;
    }
    error = sent;
    result = value;
    return ok;
  }

private:
  bool ContainsFrame() const {
    QByteArray copy = buffer_;
    std::optional<QByteArray> payload;
    return TakeFrame(copy, payload) && payload.has_value();
  }

  template <typename Fill> void Send(Fill fill) {
    QByteArray payload;
    {
      QDataStream out(&payload, QIODevice::WriteOnly);
      out.setVersion(kStreamVersion);
      fill(out);
    }
    process_.write(Frame(payload));
  }

  void Kill() {
    process_.kill();
    process_.waitForFinished(1000);
  }

  ScriptError EndedError() {
    process_.waitForFinished(1000);
    if (!endedFor_.isEmpty())
      return ScriptError{scripterror::EngineEnded,
                         QStringLiteral("The program ended the script engine: %1").arg(endedFor_), 0};
    if (process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == kExitOutOfMemory)
      return ScriptError{scripterror::OutOfMemory, QStringLiteral("The script ran out of memory"), 0};
    const QString how = process_.exitStatus() == QProcess::CrashExit
                            ? SignalName(process_.exitCode())
                            : QStringLiteral("exit status %1").arg(process_.exitCode());
    return ScriptError{scripterror::EngineEnded, QStringLiteral("The script engine ended unexpectedly: %1").arg(how),
                       0};
  }

  // Answers one request of the host; false when the host broke the protocol
  // and was ended.
  bool Answer(const QByteArray &payload) {
    QDataStream in(payload);
    in.setVersion(kStreamVersion);
    quint8 op = 0;
    in >> op;
    switch (Op(op)) {
    case Op::MsgBox: {
      QString prompt, title;
      qint32 style = 0;
      in >> prompt >> style >> title;
      if (!RequestRead(in))
        return false;
      const int result = Dialogs::Instance().MsgBox(prompt, style, title);
      Send([&](QDataStream &out) { out << quint8(Op::Reply) << qint32(result); });
      return true;
    }
    case Op::InputBox: {
      QString prompt, title, defaultText;
      in >> prompt >> title >> defaultText;
      if (!RequestRead(in))
        return false;
      const std::optional<QString> answer = Dialogs::Instance().InputBox(prompt, title, defaultText);
      Send([&](QDataStream &out) { out << quint8(Op::Reply) << answer.has_value() << answer.value_or(QString()); });
      return true;
    }
    case Op::CreateObject: {
      QString progId;
      in >> progId;
      if (!RequestRead(in))
        return false;
      ScriptError error;
      // The host makes the objects it has itself (the file object); these
      // are the program's own.
      std::shared_ptr<ScriptObject> object = CreateScriptObject(progId, error);
      SendOutcome(object != nullptr, error, object ? ScriptValue::Object(object) : ScriptValue());
      return true;
    }
    case Op::Invoke: {
      quint32 handle = 0;
      QString member;
      quint8 call = 0;
      QList<ScriptValue> args;
      in >> handle >> member >> call;
      ScriptValue result;
      ScriptError error;
      bool ok = false;
      const auto object = objects_.Find(handle);
      const bool argsRead = codec_->Read(in, args);
      if (!argsRead && codec_->LastFailure() == Codec::Failure::CutShort) {
        EndFor(QStringLiteral("its request was cut short"));
        return false;
      }
      if (!argsRead)
        error = ScriptError{scripterror::OutOfMemory, QStringLiteral("Out of memory: an argument is too large"), 0};
      else if (!object)
        error = ScriptError{91, QStringLiteral("The object is no longer available"), 0};
      else
        ok = object->Invoke(member, ScriptObject::Call(call), args, result, error);
      SendOutcome(ok, error, ok ? result : ScriptValue());
      return true;
    }
    case Op::IsProperty: {
      quint32 handle = 0;
      QString member;
      in >> handle >> member;
      if (!RequestRead(in))
        return false;
      const auto object = objects_.Find(handle);
      const bool property = object && object->IsProperty(member);
      Send([&](QDataStream &out) { out << quint8(Op::Reply) << property; });
      return true;
    }
    default: EndFor(QStringLiteral("it sent a request the program does not know (%1)").arg(int(op))); return false;
    }
  }

  // Whether a request read to its end; a host that sent one cut short is
  // ended (the waiting call then says so).
  bool RequestRead(const QDataStream &in) {
    if (in.status() == QDataStream::Ok)
      return true;
    EndFor(in.status() == QDataStream::ReadPastEnd ? QStringLiteral("its request was cut short")
                                                   : QStringLiteral("its request could not be read"));
    return false;
  }

  void SendOutcome(bool ok, const ScriptError &error, const ScriptValue &value) {
    Send([&](QDataStream &out) {
      out << quint8(Op::Reply);
      codec_->WriteOutcome(out, ok, error, value);
    });
  }

  QProcess process_;
  QByteArray buffer_;
  int limitSeconds_ = 0;
  // Why the program ended the host, when it did so for the protocol.
  QString endedFor_;
  // What is left of the time limit for reading the last reply, and whether
  // it came after the limit.
  QDeadlineTimer replyDeadline_{QDeadlineTimer::Forever};
  bool replyLate_ = false;
  ObjectTable objects_;
  std::unique_ptr<Codec> codec_;
};

} // namespace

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
  const QString memory = ini.ReadValue(QStringLiteral("ScriptControl"), QStringLiteral("MemoryLimit"), file, QString());
  if (const auto n = conv::LocaleNumber(memory); n && *n >= 0 && *n <= 1024 * 1024)
    s.memoryLimitMB = int(*n);
  return s;
}

QByteArray ScriptTextKey(const QString &code) {
  // The key is only ever compared within this process, never stored: two
  // passes of Qt's fast hash under two seeds (128 bits with the length)
  // tell texts apart as surely as a cryptographic digest does, at a small
  // part of its cost over a script of megabytes.
  const auto *bytes = reinterpret_cast<const char *>(code.constData());
  const size_t size = size_t(code.size()) * 2;
  const size_t digest[] = {qHashBits(bytes, size, 0x243f6a8885a308d3ULL),
                           qHashBits(bytes, size, 0x13198a2e03707344ULL)};
  return QByteArray::number(code.size()) + '\n' + QByteArray(reinterpret_cast<const char *>(digest), sizeof digest);
}

class ScriptControl::Impl final {
public:
  QString language = QStringLiteral("vbscript");
  ScriptError lastError;
  int timeout = 30;
  bool allowUI = true;
  int memoryLimitMB = 1024;
  std::map<QString, QList<ScriptProcedure>> procedures; // by module
  // The code added so far, by language, for a fresh host.
  QList<std::pair<QString, QString>> added;
  std::shared_ptr<HostProcess> host;
  bool busy = false;

  // What reading a text gave, by its language's parser and its digest: a
  // page shown again or a file validated again costs a digest, not a parse.
  // A few texts are kept, the one read longest ago goes first.
  struct Reading {
    bool read = false;
    QList<ScriptProcedure> procedures;
    ScriptError error;
  };
  static constexpr qsizetype kReadingsKept = 32;
  QHash<QByteArray, Reading> readings;
  QList<QByteArray> readingOrder;

  bool Read(const QString &code, QList<ScriptProcedure> &procs, ScriptError &error) {
    const QString module = ScriptModuleOf(language);
    if (module.isEmpty()) // no parser: nothing to keep
      return ParseScript(language, code, procs, error);
    const QByteArray key = module.toUtf8() + '\n' + ScriptTextKey(code);
    if (const auto kept = readings.constFind(key); kept != readings.constEnd()) {
      procs = kept->procedures;
      error = kept->error;
      readingOrder.removeOne(key);
      readingOrder.append(key);
      return kept->read;
    }
    Reading reading;
    reading.read = ParseScript(language, code, reading.procedures, reading.error);
    procs = reading.procedures;
    error = reading.error;
    if (readingOrder.size() >= kReadingsKept)
      readings.remove(readingOrder.takeFirst());
    readings.insert(key, reading);
    readingOrder.append(key);
    return reading.read;
  }

  // A running host with the control's code; nullptr with lastError.
  HostProcess *Host() {
    if (host && host->Running())
      return host.get();
    host = std::make_shared<HostProcess>();
    if (!host->Start(host, memoryLimitMB, lastError)) {
      host.reset();
      return nullptr;
    }
    host->SetLimit(timeout);
    for (const auto &[lang, code] : std::as_const(added)) {
      QList<ScriptProcedure> defined;
      if (!AddToHost(lang, code, defined)) {
        if (host && !host->Running())
          host.reset();
        return nullptr;
      }
    }
    return host.get();
  }

  bool AddToHost(const QString &lang, const QString &code, QList<ScriptProcedure> &defined) {
    defined.clear();
    const auto reply =
        host->Call([&](QDataStream &out) { out << quint8(Op::AddCode) << lang << code << qint32(timeout) << allowUI; },
                   timeout, lastError);
    if (!reply)
      return false;
    QDataStream in(*reply);
    in.setVersion(kStreamVersion);
    bool ok = false;
    in >> ok;
    const ScriptError error = ReadError(in);
    const QList<ScriptProcedure> procs = ReadProcedures(in);
    if (!host->Complete(in, lastError))
      return false;
    lastError = error;
    if (!ok)
      return false;
    defined = procs;
    List(lang, procs);
    return true;
  }

  // Lists the procedures a text declares with those of its language's
  // module, as the module keeps them: a procedure declared again takes
  // the place of the earlier one.
  void List(const QString &lang, const QList<ScriptProcedure> &declared) {
    const QString module = ScriptModuleOf(lang);
    // VBScript names are the same in any letter case, JavaScript names not.
    const Qt::CaseSensitivity names = module == QLatin1String("vbscript") ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QList<ScriptProcedure> &listed = procedures[module];
    // A lab's script declares thousands: found by name, not by walking the list.
    const auto nameKey = [&](const QString &name) { return names == Qt::CaseInsensitive ? name.toCaseFolded() : name; };
    QHash<QString, qsizetype> at;
    at.reserve(listed.size() + declared.size());
    for (qsizetype i = 0; i < listed.size(); ++i)
      at.insert(nameKey(listed.at(i).Name), i);
    for (const ScriptProcedure &p : declared) {
      const QString key = nameKey(p.Name);
      if (const auto same = at.constFind(key); same != at.constEnd()) {
        listed[*same] = p;
      } else {
        at.insert(key, listed.size());
        listed.append(p);
      }
    }
  }

  // Guards against a call made while another one waits (the program keeps
  // handling events meanwhile).
  bool Enter() {
    lastError = {};
    if (busy) {
      lastError = ScriptError{scripterror::Busy, QStringLiteral("The script control is busy"), 0};
      return false;
    }
    busy = true;
    return true;
  }
};

ScriptControl::ScriptControl() : d(std::make_unique<Impl>()) {}
ScriptControl::~ScriptControl() = default;

QString ScriptControl::Language() const { return d->language; }

bool ScriptControl::SetLanguage(const QString &language) {
  d->lastError = {};
  if (language.compare(QLatin1String("vbscript"), Qt::CaseInsensitive) != 0 && ScriptModuleOf(language).isEmpty()) {
    d->lastError = ScriptError{scripterror::NotSupported,
                               QStringLiteral("The script language %1 is not supported.").arg(language), 0};
    return false;
  }
  d->language = language;
  return true;
}

bool ScriptControl::AddCode(const QString &code, QList<ScriptProcedure> *defined) {
  if (defined)
    defined->clear();
  if (!d->Enter())
    return false;
  const QScopeGuard leave([this] { d->busy = false; });
  if (ScriptModuleOf(d->language).isEmpty()) {
    d->lastError = ScriptEngines::Unavailable(d->language);
    return false;
  }
  if (!d->Host())
    return false;
  QList<ScriptProcedure> procs;
  if (!d->AddToHost(d->language, code, procs))
    return false;
  // A text added again is replayed once, at its latest place.
  const std::pair<QString, QString> entry{d->language, code};
  d->added.removeOne(entry);
  d->added.append(entry);
  if (defined)
    *defined = procs;
  return true;
}

QList<ScriptProcedure> ScriptControl::Procedures() const {
  const auto it = d->procedures.find(ScriptModuleOf(d->language));
  return it == d->procedures.end() ? QList<ScriptProcedure>() : it->second;
}

std::optional<ScriptProcedure> ScriptControl::FindProcedure(const QString &name) const {
  for (const ScriptProcedure &p : Procedures())
    if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
      return p;
  return std::nullopt;
}

bool ScriptControl::Run(const QString &name, const QList<ScriptValue> &args, ScriptValue &result) {
  result = ScriptValue();
  if (!d->Enter())
    return false;
  const QScopeGuard leave([this] { d->busy = false; });
  if (args.size() > 5) {
    d->lastError = ScriptError{scripterror::ArgumentCount, QStringLiteral("Wrong number of arguments"), 0};
    return false;
  }
  if (ScriptModuleOf(d->language).isEmpty()) {
    d->lastError = ScriptEngines::Unavailable(d->language);
    return false;
  }
  for (const ScriptValue &a : args)
    if (!scriptprotocol::CheckValue(a, d->lastError))
      return false;
  HostProcess *host = d->Host();
  if (!host)
    return false;
  const auto reply = host->Call(
      [&](QDataStream &out) {
        out << quint8(Op::Run) << d->language << name;
        host->codec().Write(out, args);
        out << qint32(d->timeout) << d->allowUI;
      },
      d->timeout, d->lastError);
  if (!reply)
    return false;
  ScriptValue value;
  if (!host->ReadOutcome(*reply, d->timeout, value, d->lastError))
    return false;
  d->lastError = {};
  result = value;
  return true;
}

// Reading happens here, with no host: it never waits on a call that runs,
// so it is no business of the busy guard.
bool ScriptControl::Parse(const QString &code, QList<ScriptProcedure> &procedures) {
  d->lastError = {};
  procedures.clear();
  return d->Read(code, procedures, d->lastError);
}

bool ScriptControl::Declare(const QString &code, QList<ScriptProcedure> *defined) {
  if (defined)
    defined->clear();
  d->lastError = {};
  QList<ScriptProcedure> procs;
  if (!d->Read(code, procs, d->lastError))
    return false;
  d->List(d->language, procs);
  if (defined)
    *defined = procs;
  return true;
}

void ScriptControl::Reset() {
  if (!d->Enter())
    return; // the running call keeps the code it runs
  const QScopeGuard leave([this] { d->busy = false; });
  d->added.clear();
  d->procedures.clear();
  if (!d->host || !d->host->Running())
    return;
  ScriptError ignored;
  d->host->Call([](QDataStream &out) { out << quint8(Op::Reset); }, d->timeout, ignored);
  if (d->host)
    d->host->ResetObjects();
}

const ScriptError &ScriptControl::LastError() const { return d->lastError; }

int ScriptControl::Timeout() const { return d->timeout; }
void ScriptControl::SetTimeout(int seconds) {
  d->timeout = std::max(0, seconds);
  if (d->host)
    d->host->SetLimit(d->timeout);
}
bool ScriptControl::AllowUI() const { return d->allowUI; }
void ScriptControl::SetAllowUI(bool allow) { d->allowUI = allow; }
int ScriptControl::MemoryLimit() const { return d->memoryLimitMB; }
void ScriptControl::SetMemoryLimit(int megabytes) { d->memoryLimitMB = std::max(0, megabytes); }
void ScriptControl::Apply(const ScriptControlSettings &settings) {
  SetTimeout(settings.timeoutSeconds);
  SetAllowUI(settings.allowUI);
  SetMemoryLimit(settings.memoryLimitMB);
}

bool ScriptControl::IsAvailable(const QString &language) { return !ScriptModuleOf(language).isEmpty(); }
