/*
 * Runs CheckFieldRange over a table of values and bounds, then over number texts in a German
 * locale. Each case fills a Field, calls the check once and compares the returned text as well as
 * the value left in the field, since the check may write a corrected bound back. The second test
 * changes the default QLocale of the whole process, so it has to put the former one back at its
 * end.
 */
#include "field.h"
#include "rangerule.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

struct RangeCase {
  QVariant value;
  float min;
  float max;
  bool autoCorrect;
  const char *message;
  QVariant after; // the field's value afterwards
};

TEST(CheckFieldRange, MessagesAndCorrections) {
  // The boolean true is expected below a minimum of 0, so it does not count as 1 here. A corrected
  // field holds the bound as a float: 0 against 1 - 1000 becomes 1.0f, while a value left alone
  // keeps its type, as the text "12.5" does.
  const RangeCase cases[] = {
      // In range, bounds included.
      {1, 1, 1000, true, "", 1},
      {1000, 1, 1000, true, "", 1000},
      {500.5, 1, 1000, false, "", 500.5},
      {QString("12.5"), 1, 1000, true, "", QString("12.5")},
      // Too low.
      {0, 1, 1000, true, "Aspirate Volume too low (1 - 1000) auto corrected to minimum\r\n", QVariant::fromValue(1.0f)},
      {0, 1, 1000, false, "Aspirate Volume too low (1 - 1000)\r\n", 0},
      {0.4, 0.5f, 2.5f, false, "Aspirate Volume too low (0.5 - 2.5)\r\n", 0.4},
      {true, 0, 1, false, "Aspirate Volume too low (0 - 1)\r\n", true},
      // Too high.
      {1001, 1, 1000, true, "Aspirate Volume too high (1 - 1000) auto corrected to maximum\r\n",
       QVariant::fromValue(1000.0f)},
      {QString("2000"), 1, 1000, false, "Aspirate Volume too high (1 - 1000)\r\n", QString("2000")},
      {0.11, -0.25f, 0.1f, false, "Aspirate Volume too high (-0.25 - 0.1)\r\n", 0.11},
      // Not a number counts as too low.
      {QString("abc"), 1, 1000, true, "Aspirate Volume too low (1 - 1000) auto corrected to minimum\r\n",
       QVariant::fromValue(1.0f)},
      {QString(""), 1, 1000, false, "Aspirate Volume too low (1 - 1000)\r\n", QString("")},
      {QString("5 uL"), 1, 1000, false, "Aspirate Volume too low (1 - 1000)\r\n", QString("5 uL")},
      // An empty value is 0.
      {QVariant(), 0, 10, false, "", QVariant()},
      {QVariant(), 1, 10, false, "Aspirate Volume too low (1 - 10)\r\n", QVariant()},
  };
  for (const auto &c : cases) {
    Field field;
    field.Key = "txtVolume";
    field.Caption = "Aspirate Volume";
    field.Value = c.value;
    EXPECT_EQ(CheckFieldRange(field, c.min, c.max, c.autoCorrect), c.message) << c.value.toString().toStdString();
    EXPECT_EQ(field.Value, c.after) << c.value.toString().toStdString();
  }
}

TEST(CheckFieldRange, TextIsReadInTheUsersLocale) {
  // A default-constructed QLocale copies the current default, so it must be taken before
  // setDefault.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Field field;
  field.Caption = "Volume";
  field.Value = QString("2,5");
  // The comma is the decimal separator now: "2,5" is 2.5 and lies within 1 - 3, "3,5" is 3.5 and
  // lies above it.
  EXPECT_EQ(CheckFieldRange(field, 1, 3, false), "");
  field.Value = QString("3,5");
  EXPECT_EQ(CheckFieldRange(field, 1, 3, false), "Volume too high (1 - 3)\r\n");
  QLocale::setDefault(before);
}

} // namespace
