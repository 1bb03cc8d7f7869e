#include "conversions.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>

namespace {

struct LeadingCase {
  const char *text;
  double expected;
};

TEST(Conversions, LeadingNumberParse) {
  const LeadingCase cases[] = {
      {"", 0},           {"abc", 0},         {"12", 12},          {"  1 2 3", 123},   {"\t-4.5mm", -4.5},
      {"+7", 7},         {"3.14.15", 3.14},  {"1E3", 1000},       {"1D3", 1000},      {"2.5e-2x", 0.025},
      {"1E", 1},         {"1e+", 1},         {"&H10", 16},        {"&hFF", 255},      {"&HFFFF", -1},
      {"&H10000", 65536}, {"&O17", 15},      {"&H", 0},           {".5", 0.5},        {"-.5", -0.5},
      {"12,5", 12},      {"1\n0", 10},       {"-", 0},            {"5-3", 5},         {"0012", 12},
  };
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(conv::LeadingNumber(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(Conversions, LeadingNumberIgnoresTheLocale) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_DOUBLE_EQ(conv::LeadingNumber(QStringLiteral("1.5")), 1.5);
  EXPECT_DOUBLE_EQ(conv::LeadingNumber(QStringLiteral("1,5")), 1.0);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(Conversions, LocaleNumberFollowsTheLocale) {
  EXPECT_EQ(conv::LocaleNumber(QStringLiteral(" 2.5 ")), 2.5);
  EXPECT_EQ(conv::LocaleNumber(QStringLiteral("-1e2")), -100.0);
  for (const char *bad : {"", "  ", "abc", "1.2.3", "12mm"})
    EXPECT_FALSE(conv::LocaleNumber(QString::fromLatin1(bad))) << bad;

  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(conv::LocaleNumber(QStringLiteral("2,5")), 2.5);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(Conversions, BooleanConversion) {
  const struct {
    const char *text;
    std::optional<bool> expected;
  } cases[] = {{"True", true},   {"TRUE", true},   {"false", false}, {"-1", true},      {"0", false},
               {"1", true},      {"2.5", true},    {"0.0", false},   {"", std::nullopt}, {"yes", std::nullopt},
               {"T", std::nullopt}};
  for (const auto &c : cases)
    EXPECT_EQ(conv::ToBoolean(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(Conversions, IntegerConversionRoundsHalfToEven) {
  const struct {
    double value;
    std::optional<qint16> expected;
  } cases[] = {{0.5, 0},         {1.5, 2},         {2.5, 2},         {-0.5, 0},     {-1.5, -2},   {-2.5, -2},
               {2.4999, 2},      {2.5001, 3},      {32767, 32767},   {32767.4, 32767}, {32767.5, std::nullopt},
               {-32768, -32768}, {-32768.5, -32768}, {-32769, std::nullopt}, {NAN, std::nullopt},
               {INFINITY, std::nullopt}};
  for (const auto &c : cases)
    EXPECT_EQ(conv::ToInt16(c.value), c.expected) << c.value;

  EXPECT_EQ(conv::ToInt32(2147483647.0), 2147483647);
  EXPECT_EQ(conv::ToInt32(2147483647.5), std::nullopt);
  EXPECT_EQ(conv::ToInt32(-2147483648.0), -2147483647 - 1);
  EXPECT_EQ(conv::ToInt32(3.5), 4);
  EXPECT_EQ(conv::ToInt16(QStringLiteral("12.5")), 12);
  EXPECT_EQ(conv::ToInt16(QStringLiteral("abc")), std::nullopt);
  EXPECT_EQ(conv::ToInt16(QStringLiteral("40000")), std::nullopt);
}

TEST(Conversions, StepRoundingRoundsHalfAwayFromZero) {
  const struct {
    double value;
    std::optional<qint32> expected;
  } cases[] = {{10.5, 11},    {-10.5, -11},  {10.4999, 10}, {-10.4999, -10}, {0.5, 1},  {-0.5, -1},
               {2.5, 3},      {0, 0},        {1e10, std::nullopt}, {-1e10, std::nullopt}, {NAN, std::nullopt}};
  for (const auto &c : cases)
    EXPECT_EQ(conv::StepRound(c.value), c.expected) << c.value;
}

TEST(Conversions, BooleanValuesThatCrossInterfaces) {
  EXPECT_EQ(conv::BoolValue(true), -1);
  EXPECT_EQ(conv::BoolValue(false), 0);
}

} // namespace
