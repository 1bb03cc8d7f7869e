/*
 * Resolves a sensor switch to on or off. The file overload fetches the ini text and works out
 * whether the key is stored, and the text overload alone applies the default.
 */
#include "sensorswitches.h"

#include "conversions.h"
#include "currentrecords.h"
#include "inihelper.h"

namespace sensorswitch {

bool IsOn(const QString &key, const QString &text, bool stored, WithoutValue rule) {
  const bool offWithoutValue = rule == WithoutValue::ByKey && key.compare(TipsInstalled(), Qt::CaseInsensitive) == 0;
  if (!stored)
    return !offWithoutValue;
  // The default also covers text ToBoolean cannot read: under ByKey that leaves the tips switch
  // off and any other switch on.
  return conv::ToBoolean(text).value_or(!offWithoutValue);
}

bool IsOn(const IniHelper &ini, const QString &key, const QString &file, WithoutValue rule) {
  const QString path = file.isEmpty() ? DefaultInstrumentFile() : file;
  // Two different defaults tell a missing key from any stored text.
  const QString text = ini.ReadValue(QStringLiteral("DeviceType"), key, path, QStringLiteral("\x01"));
  const bool stored = text != QStringLiteral("\x01");
  return IsOn(key, stored ? text : QString(), stored, rule);
}

bool IsOn(const QString &key) { return IsOn(IniHelper(), key); }

} // namespace sensorswitch
