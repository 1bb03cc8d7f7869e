#pragma once
// What the add-in tests share: a Pellion.ini written for the test, the
// values read back from it, and a control of a page by its name.

#include "inihelper.h"
#include "testsupport.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace addintest {

inline QString IniPath() { return testsupport::DataDir() + "/Pellion.ini"; }

// Writes the test's Pellion.ini (forgetting what any reader parsed before).
inline void WriteIni(const QByteArray &text) {
  testsupport::WriteFile(IniPath(), text);
  IniHelper::ClearCache();
}

// Writes the test's Pellion.ini where it is constructed: before the page
// that reads it at its own construction.
struct IniFile {
  explicit IniFile(const QByteArray &text) { WriteIni(text); }
};

inline QString Value(const QString &section, const QString &key) {
  return IniHelper().ReadValue(section, key, IniPath(), "<missing>");
}

// Puts a folder in the place of Pellion.ini, so every write fails.
inline void BlockWrites() {
  QFile::remove(IniPath());
  QDir().mkpath(IniPath());
  IniHelper::ClearCache();
}

template <class T> T *Control(QWidget *form, const QString &name) {
  T *control = form->findChild<T *>(name);
  if (!control)
    ADD_FAILURE() << "no control " << name.toStdString();
  return control;
}

} // namespace addintest
