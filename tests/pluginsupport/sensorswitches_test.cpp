/*
 * Checks how a sensor switch is decided from INI text, given a key and file, a text already read,
 * or no file at all. The cases differ mainly in what happens without a clear value: RFID and head
 * installed are then on, tips installed is off unless the caller asks otherwise. Files are written
 * before the switch is read, since the reader keeps what it has parsed.
 */
#include "sensorswitches.h"

#include "currentrecords.h"
#include "inihelper.h"

#include <testsupport.h>

#include <gtest/gtest.h>

namespace {

struct SwitchCase {
  const char *key;
  const char *line; // the [DeviceType] line, or nullptr for none
  bool on;
};

TEST(SensorSwitches, OneRuleForEveryCaller) {
  const SwitchCase cases[] = {
      {"SensorEnableRFID", "SensorEnableRFID=True", true},
      {"SensorEnableRFID", "SensorEnableRFID=0", false},
      {"SensorEnableRFID", "SensorEnableRFID=false", false},
      {"SensorEnableRFID", "SensorEnableRFID=-1", true},
      {"SensorEnableRFID", "SensorEnableRFID=maybe", true},
      {"SensorEnableRFID", "SensorEnableRFID=", true},
      {"SensorEnableRFID", nullptr, true},
      {"SensorEnableHeadInstalled", "SensorEnableHeadInstalled=yes", true},
      {"SensorEnableHeadInstalled", "SensorEnableHeadInstalled=0", false},
      {"SensorEnableHeadInstalled", nullptr, true},
      // The tip-magazine switch is off unless it reads as on.
      {"SensorEnableTipsInstalled", "SensorEnableTipsInstalled=1", true},
      {"SensorEnableTipsInstalled", "SensorEnableTipsInstalled=False", false},
      {"SensorEnableTipsInstalled", "SensorEnableTipsInstalled=yes", false},
      {"SensorEnableTipsInstalled", "SensorEnableTipsInstalled=", false},
      {"SensorEnableTipsInstalled", nullptr, false},
  };
  int n = 0;
  for (const SwitchCase &c : cases) {
    // A file of its own for each case: the INI reader keeps parsed files.
    const QString file = testsupport::DataDir() + QStringLiteral("/switch%1.ini").arg(++n);
    // The Installed line keeps the section present even in the cases without a switch line.
    testsupport::WriteFile(file, QByteArray("[DeviceType]\r\nInstalled=1\r\n") + (c.line ? c.line : "") + "\r\n");
    EXPECT_EQ(sensorswitch::IsOn(IniHelper(), QString::fromLatin1(c.key), file), c.on) << (c.line ? c.line : c.key);
  }
}

TEST(SensorSwitches, TheLinkQueriesTheMagazineUnlessItsSwitchIsOff) {
  // WithoutValue::On reverses the tip switch's usual fallback: "yes" is off in the table above but
  // on here, and so is an empty text that was not stored. A clear "0" or "False" still turns it
  // off.
  const auto on = [](const char *text, bool stored) {
    return sensorswitch::IsOn(sensorswitch::TipsInstalled(), QString::fromLatin1(text), stored,
                              sensorswitch::WithoutValue::On);
  };
  EXPECT_TRUE(on("", false));
  EXPECT_TRUE(on("yes", true));
  EXPECT_TRUE(on("1", true));
  EXPECT_FALSE(on("0", true));
  EXPECT_FALSE(on("False", true));
}

TEST(SensorSwitches, WithoutAFileTheInstrumentFileIsRead) {
  // Only the RFID switch is written, so the other two show their own fallbacks: tips off, head on.
  testsupport::WriteFile(DefaultInstrumentFile(), "[DeviceType]\r\nSensorEnableRFID=0\r\n");
  EXPECT_FALSE(sensorswitch::IsOn(sensorswitch::RFID()));
  EXPECT_FALSE(sensorswitch::IsOn(sensorswitch::TipsInstalled()));
  EXPECT_TRUE(sensorswitch::IsOn(sensorswitch::HeadInstalled()));
}

} // namespace
