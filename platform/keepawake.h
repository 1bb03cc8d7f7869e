#pragma once
// Keeping the computer awake while a run drives the instrument: the login
// manager (org.freedesktop.login1 on the system bus) is asked for a "sleep"
// and "idle" inhibitor, held as the file descriptor it hands back, and
// released by closing that descriptor when the run ends or the program goes.
//
// Where no login manager answers (no system bus, a desktop without one) the
// run goes on regardless; the reason is told once, through the given log.

#include "platform_export.h"

#include <QString>
#include <functional>

class QDBusConnection;

class ORBELLE_PLATFORM_EXPORT KeepAwake final {
public:
  using BusFactory = std::function<QDBusConnection()>;
  using Log = std::function<void(const QString &)>;

  // bus: the bus the login manager is on (the system bus when empty);
  // log: where the first failure is told (nothing when empty).
  explicit KeepAwake(BusFactory bus = {}, Log log = {});
  ~KeepAwake();
  KeepAwake(const KeepAwake &) = delete;
  KeepAwake &operator=(const KeepAwake &) = delete;

  // Asks for the inhibitor unless it is held; true when it is held.
  bool Hold(const QString &why);
  // Gives it back (nothing when none is held).
  void Release();
  bool Held() const { return fd_ >= 0; }
  // Why the last request failed ("" after a success).
  QString ErrorText() const { return errorText_; }

private:
  BusFactory bus_;
  Log log_;
  int fd_ = -1;
  bool told_ = false;
  QString errorText_;
};
