/*
 * Counts the nested passes and keeps shared values by key until the count is back at zero; at
 * zero, Find returns null and Keep stores nothing.
 */
#include "readpass.h"

#include <QHash>

namespace {

// Everything runs on the one thread that holds the passes (the window's).
struct Passes {
  int depth = 0;
  QHash<QByteArray, std::shared_ptr<const void>> kept;
};

Passes &State() {
  static Passes passes;
  return passes;
}

} // namespace

ReadPass::ReadPass() { ++State().depth; }

ReadPass::~ReadPass() {
  Passes &passes = State();
  // Clearing drops only the map's references; a caller still holding a pointer from Find keeps its
  // value alive.
  if (--passes.depth == 0)
    passes.kept.clear();
}

namespace readpass {

bool Held() { return State().depth > 0; }

std::shared_ptr<const void> Find(const QByteArray &key) {
  const Passes &passes = State();
  return passes.depth > 0 ? passes.kept.value(key) : nullptr;
}

void Keep(const QByteArray &key, std::shared_ptr<const void> value) {
  Passes &passes = State();
  if (passes.depth > 0)
    passes.kept.insert(key, std::move(value));
}

} // namespace readpass
