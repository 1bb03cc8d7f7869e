/*
 * Tracks under one lock the paths whose last save failed, so Note passes on a path's first failure
 * and then stays silent until an empty reason clears it; setting a reporter forgets all failures.
 */
#include "writefailures.h"

#include <QDir>
#include <QMutex>
#include <QSet>

namespace writefailures {

namespace {

struct State {
  QMutex lock;
  QSet<QString> failing; // files whose last save failed
  Reporter reporter;
  static State &instance() {
    static State state;
    return state;
  }
};

} // namespace

void SetReporter(Reporter reporter) {
  State &state = State::instance();
  const QMutexLocker locker(&state.lock);
  state.reporter = std::move(reporter);
  state.failing.clear();
}

void Note(const QString &path, const QString &reason) {
  State &state = State::instance();
  // Copied under the lock but called after its release, so a reporter that itself calls Note
  // cannot deadlock on the non-recursive mutex.
  Reporter reporter;
  {
    const QMutexLocker locker(&state.lock);
    if (reason.isEmpty()) {
      state.failing.remove(path);
      return;
    }
    if (state.failing.contains(path))
      return;
    state.failing.insert(path);
    reporter = state.reporter;
  }
  const QString message = QStringLiteral("%1 could not be saved: %2").arg(QDir::toNativeSeparators(path), reason);
  if (reporter)
    reporter(message);
  else
    qWarning("%s", qPrintable(message));
}

} // namespace writefailures
