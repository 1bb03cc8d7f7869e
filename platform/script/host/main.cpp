// The script host: the process in which a script control's engines run, so
// that a script that eats memory, hangs in a built-in or crashes costs one
// call and never the program. It speaks the protocol of scriptprotocol.h on
// its standard input and output; anything a script prints goes to standard
// error.
//
//   orbelle-script-host [--memory-limit-mb N]

#include "dialogs.h"
#include "scriptengines.h"
#include "scriptprotocol.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace scriptprotocol;

[[noreturn]] void OutOfMemory() { _exit(kExitOutOfMemory); }

// The JavaScript engine ends itself with a write to this address when it
// cannot get memory; that is an out-of-memory, not a crash.
void *const kEngineOutOfMemory = reinterpret_cast<void *>(0xbbadbeef);

void OnSegmentationFault(int signal, siginfo_t *info, void *) {
  if (info && info->si_addr == kEngineOutOfMemory)
    OutOfMemory();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void WatchForEngineOutOfMemory() {
  // Its own stack, so that a fault from a stack overflow is still handled.
  static char stack[64 * 1024];
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = sizeof stack;
  ::sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnSegmentationFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGSEGV, &action, nullptr);
}

// The address space the process holds now, in bytes (0 when unknown).
quint64 AddressSpaceNow() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly))
    return 0;
  const QByteArray pages = statm.readAll().split(' ').value(0);
  return pages.toULongLong() * quint64(sysconf(_SC_PAGESIZE));
}

// The script may grow the process by limitMb beyond what it holds at start
// (the engines' libraries and, in checked builds, the sanitizer's own
// reservations are not the script's).
void LimitMemory(quint64 limitMb) {
  if (limitMb == 0)
    return;
  const rlim_t limit = rlim_t(AddressSpaceNow() + limitMb * 1024 * 1024);
  const rlimit value{limit, limit};
  if (setrlimit(RLIMIT_AS, &value) != 0)
    std::perror("orbelle-script-host: setrlimit");
}

// Moves the whole buffer through read or write, across short transfers and
// interrupted calls; false at the end of the pipe or on an error.
template <typename Transfer, typename Byte> bool Fully(Transfer transfer, int fd, Byte *data, size_t size) {
  while (size > 0) {
    const ssize_t n = transfer(fd, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

bool ReadFully(int fd, char *data, size_t size) { return Fully(::read, fd, data, size); }
bool WriteFully(int fd, const char *data, size_t size) { return Fully(::write, fd, data, size); }

class Host final : public ObjectPeer {
public:
  Host(int in, int out) : in_(in), out_(out) {}

  void Start(const std::shared_ptr<Host> &self) {
    codec_ = std::make_unique<Codec>(objects_, self);
    engines_.SetObjectFallback(
        [this](const QString &progId, ScriptError &error) { return CreateObject(progId, error); });
  }

  // Answers calls until the control closes the pipe.
  int Serve() {
    while (const auto payload = ReadPayload()) {
      if (!Answer(*payload))
        return 2;
    }
    return 0;
  }

  int MsgBox(const QString &prompt, int style, const QString &title) {
    QDataStream in(Request([&](QDataStream &out) { out << quint8(Op::MsgBox) << prompt << qint32(style) << title; }));
    qint32 result = 0;
    in >> result;
    return result;
  }

  std::optional<QString> InputBox(const QString &prompt, const QString &title, const QString &defaultText) {
    QDataStream in(Request([&](QDataStream &out) { out << quint8(Op::InputBox) << prompt << title << defaultText; }));
    bool given = false;
    QString text;
    in >> given >> text;
    return given ? std::optional<QString>(text) : std::nullopt;
  }

  bool InvokeRemote(quint32 handle, const QString &member, ScriptObject::Call call, const QList<ScriptValue> &args,
                    ScriptValue &result, ScriptError &error) override {
    QDataStream in(Request([&](QDataStream &out) {
      out << quint8(Op::Invoke) << handle << member << quint8(call);
      codec_->Write(out, args);
    }));
    return ReadOutcome(in, result, error);
  }

  bool IsPropertyRemote(quint32 handle, const QString &member) override {
    QDataStream in(Request([&](QDataStream &out) { out << quint8(Op::IsProperty) << handle << member; }));
    bool property = false;
    in >> property;
    return property;
  }

private:
  std::shared_ptr<ScriptObject> CreateObject(const QString &progId, ScriptError &error) {
    QDataStream in(Request([&](QDataStream &out) { out << quint8(Op::CreateObject) << progId; }));
    ScriptValue value;
    if (!ReadOutcome(in, value, error))
      return nullptr;
    return value.AsObject();
  }

  bool ReadOutcome(QDataStream &in, ScriptValue &result, ScriptError &error) {
    bool ok = false;
    ScriptValue value;
    if (!codec_->ReadOutcome(in, ok, error, value))
      Fail();
    result = value;
    return ok;
  }

  // Sends a request to the control and answers what it asks meanwhile
  // until its reply comes; the reply's stream is positioned after the Op.
  template <typename Fill> QByteArray Request(Fill fill) {
    Send(fill);
    while (const auto payload = ReadPayload()) {
      if (!payload->isEmpty() && quint8(payload->at(0)) == quint8(Op::Reply))
        return payload->mid(1);
      if (!Answer(*payload))
        Fail();
    }
    _exit(0); // the control is gone
  }

  template <typename Fill> void Send(Fill fill) {
    QByteArray payload;
    {
      QDataStream out(&payload, QIODevice::WriteOnly);
      out.setVersion(kStreamVersion);
      fill(out);
    }
    if (payload.size() > qsizetype(kMaxFrame)) {
      // Only a reply carries a value that large; it goes back as an error.
      payload.clear();
      QDataStream out(&payload, QIODevice::WriteOnly);
      out.setVersion(kStreamVersion);
      out << quint8(Op::Reply) << false;
      WriteError(out, ScriptError{7, QStringLiteral("Out of memory: the value is too large to hand over"), 0});
      codec_->Write(out, ScriptValue());
    }
    const QByteArray frame = Frame(payload);
    if (!WriteFully(out_, frame.constData(), size_t(frame.size())))
      _exit(0);
  }

  std::optional<QByteArray> ReadPayload() {
    char header[4];
    if (!ReadFully(in_, header, 4))
      return std::nullopt;
    const quint32 length = (quint32(quint8(header[0])) << 24) | (quint32(quint8(header[1])) << 16) |
                           (quint32(quint8(header[2])) << 8) | quint32(quint8(header[3]));
    if (length > kMaxFrame)
      Fail();
    QByteArray payload(qsizetype(length), Qt::Uninitialized);
    if (!ReadFully(in_, payload.data(), length))
      return std::nullopt;
    return payload;
  }

  [[noreturn]] void Fail() {
    std::fputs("orbelle-script-host: malformed message\n", stderr);
    _exit(2);
  }

  // Answers one call or request of the control.
  bool Answer(const QByteArray &payload) {
    QDataStream in(payload);
    in.setVersion(kStreamVersion);
    quint8 op = 0;
    in >> op;
    switch (Op(op)) {
    case Op::AddCode: {
      QString language, code;
      qint32 timeout = 0;
      bool allowUI = true;
      in >> language >> code >> timeout >> allowUI;
      QList<ScriptProcedure> defined;
      ScriptError error;
      const bool ok = engines_.AddCode(language, code, timeout, allowUI, defined, error);
      Send([&](QDataStream &out) {
        out << quint8(Op::Reply) << ok;
        WriteError(out, error);
        WriteProcedures(out, defined);
      });
      return true;
    }
    case Op::Run: {
      QString language, name;
      QList<ScriptValue> args;
      qint32 timeout = 0;
      bool allowUI = true;
      in >> language >> name;
      if (!codec_->Read(in, args))
        return false;
      in >> timeout >> allowUI;
      ScriptValue result;
      ScriptError error;
      bool ok = engines_.Run(language, name, args, timeout, allowUI, result, error);
      if (ok && !CheckValue(result, error)) {
        ok = false;
        result = ScriptValue();
      }
      SendOutcome(ok, error, result);
      return true;
    }
    case Op::Reset:
      engines_.Reset();
      objects_.Clear();
      Send([&](QDataStream &out) { out << quint8(Op::Reply); });
      return true;
    case Op::Invoke: {
      quint32 handle = 0;
      QString member;
      quint8 call = 0;
      QList<ScriptValue> args;
      in >> handle >> member >> call;
      if (!codec_->Read(in, args))
        return false;
      ScriptValue result;
      ScriptError error;
      bool ok = false;
      if (const auto object = objects_.Find(handle))
        ok = object->Invoke(member, ScriptObject::Call(call), args, result, error) && CheckValue(result, error);
      else
        error = ScriptError{91, QStringLiteral("The object is no longer available"), 0};
      SendOutcome(ok, error, ok ? result : ScriptValue());
      return true;
    }
    case Op::IsProperty: {
      quint32 handle = 0;
      QString member;
      in >> handle >> member;
      const auto object = objects_.Find(handle);
      const bool property = object && object->IsProperty(member);
      Send([&](QDataStream &out) { out << quint8(Op::Reply) << property; });
      return true;
    }
    default: return false;
    }
  }

  void SendOutcome(bool ok, const ScriptError &error, const ScriptValue &value) {
    Send([&](QDataStream &out) {
      out << quint8(Op::Reply);
      codec_->WriteOutcome(out, ok, error, value);
    });
  }

  int in_;
  int out_;
  ObjectTable objects_;
  std::unique_ptr<Codec> codec_;
  ScriptEngines engines_;
};

// Message and input boxes, shown by the program at the host's request.
class ForwardedDialogs final : public Dialogs {
public:
  explicit ForwardedDialogs(Host &host) : host_(host) {}
  int MsgBox(const QString &prompt, int style, const QString &title) override {
    return host_.MsgBox(prompt, style, title);
  }
  std::optional<QString> InputBox(const QString &prompt, const QString &title, const QString &defaultText) override {
    return host_.InputBox(prompt, title, defaultText);
  }
  QString FileDialog(const FileDialogRequest &) override { return QString(); }

private:
  Host &host_;
};

} // namespace

int main(int argc, char *argv[]) {
  // The protocol keeps standard output to itself; whatever else writes
  // there (a script's console, a library) goes to standard error.
  const int protocolOut = ::dup(STDOUT_FILENO);
  ::dup2(STDERR_FILENO, STDOUT_FILENO);

  quint64 limitMb = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (qstrcmp(argv[i], "--memory-limit-mb") == 0)
      limitMb = QByteArray(argv[i + 1]).toULongLong();

  std::set_new_handler([] { OutOfMemory(); });
  std::set_terminate([] {
    if (const auto current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::bad_alloc &) {
        OutOfMemory();
      } catch (...) {
      }
    }
    std::abort();
  });

  QCoreApplication app(argc, argv);
  WatchForEngineOutOfMemory();
  LimitMemory(limitMb);
  auto host = std::make_shared<Host>(STDIN_FILENO, protocolOut);
  host->Start(host);
  Dialogs::Install(std::make_shared<ForwardedDialogs>(*host));
  try {
    return host->Serve();
  } catch (const std::bad_alloc &) {
    OutOfMemory();
  }
}
