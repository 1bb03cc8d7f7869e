#pragma once
// The outcome of loading a plug-in's form. Loading never throws: a form
// that cannot load says so here, and the plug-in's Connect decides whether
// its creation goes on (see cmdconnect.h).

#include <QString>

struct FormLoadResult {
  bool Loaded = true;
  QString Error;

  static FormLoadResult Ok() { return {}; }
  static FormLoadResult Failed(const QString &error) { return {false, error}; }
  explicit operator bool() const { return Loaded; }
};
