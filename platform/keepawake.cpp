/*
 * Holds a sleep and idle inhibitor as one descriptor: Hold asks the login manager over the bus and
 * stores a duplicate in fd_, while Release and the destructor close it. A non-negative fd_ is the
 * only record of holding, so Hold returns at once when it is called again and the new reason is
 * not sent. A failed Hold leaves fd_ negative and the cause in errorText_, and the next call tries
 * again.
 */
#include "keepawake.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusReply>

#include <unistd.h>

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
// A login manager answers at once; one that hangs must not hold up the run.
constexpr int kTimeoutMs = 3000;
} // namespace

KeepAwake::KeepAwake(BusFactory bus, Log log) : bus_(std::move(bus)), log_(std::move(log)) {}

KeepAwake::~KeepAwake() { Release(); }

bool KeepAwake::Hold(const QString &why) {
  if (Held())
    return true;
  QDBusConnection bus = bus_ ? bus_() : QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    errorText_ = bus.lastError().message();
    if (errorText_.isEmpty())
      errorText_ = QStringLiteral("no message bus");
  } else {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Orbelle") << why << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, kTimeoutMs);
    if (reply.isValid() && reply.value().isValid()) {
      // The reply's descriptor closes with it; ours is kept until released.
      fd_ = ::dup(reply.value().fileDescriptor());
      errorText_ = fd_ >= 0 ? QString() : QStringLiteral("the inhibitor could not be kept");
    } else {
      errorText_ = reply.error().message();
      if (errorText_.isEmpty())
        errorText_ = QStringLiteral("the login manager gave no inhibitor");
    }
  }
  // Once logged, told_ stays set, so later failures only change errorText_.
  if (!Held() && !told_ && log_) {
    told_ = true;
    log_(QStringLiteral("The computer may sleep during runs: the login manager gave no sleep inhibitor (") +
         errorText_ + QLatin1Char(')'));
  }
  return Held();
}

void KeepAwake::Release() {
  if (fd_ >= 0)
    ::close(fd_);
  // Without the reset a second Release, such as the destructor's, would close a descriptor number
  // that may since belong to something else.
  fd_ = -1;
}
