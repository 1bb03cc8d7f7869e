#pragma once
// The sensor switches of [DeviceType] in Pellion.ini, read by one rule for
// every caller (the link when it connects, the run, the head and tip
// commands).
//
// A switch is on when its text reads as a true Boolean ("True", a number
// other than 0) and off when it reads as a false one. A missing, empty or
// unreadable text reads as on: an instrument whose sensor is fitted is the
// safe assumption, since a sensor taken for absent lets a wrong head or an
// empty magazine pass unnoticed. The tip-magazine switch is the exception:
// without a readable value it is off, so that a command never waits for a
// magazine sensor nobody enabled.

#include <QString>

class IniHelper;

namespace sensorswitch {

// The keys of the switches.
inline QString RFID() { return QStringLiteral("SensorEnableRFID"); }
inline QString HeadInstalled() { return QStringLiteral("SensorEnableHeadInstalled"); }
inline QString TipsInstalled() { return QStringLiteral("SensorEnableTipsInstalled"); }

// How a switch without a readable value reads: by the rule above, or on.
// The link queries the magazine when it connects unless the switch is
// plainly off, so that an instrument that reports no magazine is recorded
// without tips; that caller asks for On.
enum class WithoutValue { ByKey, On };

// The switch `key` as stored text (`stored` false when the key is missing).
bool IsOn(const QString &key, const QString &text, bool stored, WithoutValue rule = WithoutValue::ByKey);
// The switch `key` of the file (empty: the default instrument file).
bool IsOn(const IniHelper &ini, const QString &key, const QString &file = QString(),
          WithoutValue rule = WithoutValue::ByKey);
bool IsOn(const QString &key);

} // namespace sensorswitch
