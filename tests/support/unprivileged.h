#pragma once
// Running part of a test as a user without the rights root has.

#include <QString>

#include <cerrno>
#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// A save runs as the user who asked for it: where this process runs as
// root (as in CI), `body` runs in a child process that has become the user
// nobody. Its exit code, or nothing when no child could be had that way
// (`why` says why). The exit code 126 is taken.
inline std::optional<int> AsUnprivilegedUser(const std::function<int()> &body, QString &why) {
  uid_t uid = 65534;
  gid_t gid = 65534;
  if (const passwd *nobody = ::getpwnam("nobody")) {
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    why = QStringLiteral("no child process: %1").arg(qt_error_string(errno));
    return std::nullopt;
  }
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
      ::_exit(126);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    why = QStringLiteral("the child process did not end normally");
    return std::nullopt;
  }
  if (WEXITSTATUS(status) == 126) {
    why = QStringLiteral("could not become the user nobody");
    return std::nullopt;
  }
  return WEXITSTATUS(status);
}

} // namespace testsupport
