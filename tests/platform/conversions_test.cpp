/*
 * Runs the conv functions over tables of inputs and expected results: reading a number from the
 * front of a text or from the whole of it, writing one, rounding to integers, and turning
 * characters into single bytes. Refused input is expected as an empty optional, except from the
 * two leading-number readers, which give 0. Tests that change Qt's default locale set US English
 * at their end, because the default is shared by the whole process and would carry over into later
 * tests.
 */
#include "conversions.h"
#include "inihelper.h"
#include "numbertexts.h"
#include "testsupport.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct LeadingCase {
  const char *text;
  double expected;
};

TEST(Conversions, LeadingNumberParse) {
  // Blanks and line ends between digits are skipped, so "  1 2 3" reads 123, and D serves as an
  // exponent letter like E. An exponent without digits is dropped: "1E" is 1. &HFFFF is taken as a
  // signed 16-bit value and gives -1, while &H10000 needs more bits and gives 65536.
  const LeadingCase cases[] = {
      {"", 0},           {"abc", 0},    {"12", 12},     {"  1 2 3", 123},   {"\t-4.5mm", -4.5}, {"+7", 7},
      {"3.14.15", 3.14}, {"1E3", 1000}, {"1D3", 1000},  {"2.5e-2x", 0.025}, {"1E", 1},          {"1e+", 1},
      {"&H10", 16},      {"&hFF", 255}, {"&HFFFF", -1}, {"&H10000", 65536}, {"&O17", 15},       {"&H", 0},
      {".5", 0.5},       {"-.5", -0.5}, {"12,5", 12},   {"1\n0", 10},       {"-", 0},           {"5-3", 5},
      {"0012", 12},
  };
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(conv::LeadingNumber(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(Conversions, LeadingDecimalTakesOnlyAPlainNumberAtTheStart) {
  // The same kind of texts read more strictly than by LeadingNumber: a blank ends the number, so
  // "1 2" is 1 and not 12, "1E3" stops before the E, and "&H10" gives 0. Blanks and tabs before
  // the number are still skipped.
  const LeadingCase cases[] = {
      {"", 0},    {"abc", 0}, {"12ab", 12}, {"  -4.5mm", -4.5}, {"+7", 7}, {".5", 0.5}, {"-.5", -0.5}, {"1,5", 1},
      {"1 2", 1}, {"1E3", 1}, {"&H10", 0},  {"3.", 3},          {"-", 0},  {"x12", 0},  {"0012", 12},  {"\t9", 9},
  };
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(conv::LeadingDecimal(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(Conversions, LeadingNumberIgnoresTheLocale) {
  // German writes the decimal sign as a comma. The reader must still take the point and stop at
  // the comma, so "1,5" gives 1.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_DOUBLE_EQ(conv::LeadingNumber(QStringLiteral("1.5")), 1.5);
  EXPECT_DOUBLE_EQ(conv::LeadingNumber(QStringLiteral("1,5")), 1.0);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(Conversions, LocaleNumberReadsTheSameInEveryLocale) {
  // A single point or comma is the decimal sign, so "2,5" is 2.5. Two separators are refused even
  // where they would group thousands, as in "1,000.5", because the meaning would depend on the
  // locale. Blanks around the number are dropped, blanks inside refuse it.
  const struct {
    const char *text;
    std::optional<double> expected;
  } cases[] = {{" 2.5 ", 2.5},
               {"-1e2", -100.0},
               {"12.5", 12.5},
               {"2,5", 2.5},
               {"-0,125", -0.125},
               {"7", 7.0},
               {"", std::nullopt},
               {"  ", std::nullopt},
               {"abc", std::nullopt},
               {"1.2.3", std::nullopt},
               {"12mm", std::nullopt},
               {"1,000.5", std::nullopt},
               {"1.000,5", std::nullopt},
               {"1,2,3", std::nullopt},
               {"1 000", std::nullopt},
               {"inf", std::nullopt},
               // Whole numbers, read apart from the others.
               {"+7", 7.0},
               {"\t42\r\n", 42.0},
               {"000123", 123.0},
               {"-0", 0.0},
               {"123456789012345", 123456789012345.0},
               {"1234567890123456", 1234567890123456.0},
               {"-", std::nullopt},
               {"+", std::nullopt},
               {"--5", std::nullopt},
               {"12 3", std::nullopt},
               {"12-", std::nullopt}};
  for (const QLocale &locale :
       {QLocale::c(), QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::French, QLocale::France)}) {
    QLocale::setDefault(locale);
    for (const auto &c : cases)
      EXPECT_EQ(conv::LocaleNumber(QString::fromLatin1(c.text)), c.expected)
          << c.text << " in " << locale.name().toStdString();
    // The text reads as 1.5, and the half goes to the even neighbour, 2.
    EXPECT_EQ(conv::ToInt32(QStringLiteral("1,5")), 2);
    EXPECT_EQ(conv::ToBoolean(QStringLiteral("0,0")), false);
    EXPECT_EQ(conv::NumberText(12.5), "12.5");
  }
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A settings value is a number only when the whole of it is one: a doubled
// sign, a sign after or inside the digits, and the other texts the rules
// refuse are conversion errors of every rule that reads a number (and of
// the Boolean conversion, which takes numbers too), in every locale.
TEST(Conversions, ASettingIsANumberOnlyWhenTheWholeTextIsOne) {
  QByteArray ini = "[Numbers]\r\n";
  // Keys are numbered in table order, Value1 onwards. The reading loop counts from 0 again for
  // each locale, so that each key meets the row it was written from.
  int n = 0;
  for (const auto &c : testsupport::kNumberTexts)
    ini += "Value" + QByteArray::number(++n) + '=' + c.text + "\r\n";
  const QString file = testsupport::WriteFile(testsupport::DataDir() + "/Pellion.ini", ini);
  for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
    QLocale::setDefault(locale);
    IniHelper::ClearCache();
    n = 0;
    for (const auto &c : testsupport::kNumberTexts) {
      const QString text = IniHelper().ReadValue("Numbers", "Value" + QString::number(++n), file, "?");
      SCOPED_TRACE(std::string("\"") + c.text + "\" in " + locale.name().toStdString());
      EXPECT_EQ(conv::LocaleNumber(text), c.number);
      // The expected integers come from nearbyint, which rounds halves to even in the default
      // rounding mode, followed by a plain cast. That holds only while the table's numbers fit 16
      // bits; a larger one would have to expect nothing from ToInt16.
      EXPECT_EQ(conv::ToInt32(text),
                c.number ? std::optional<qint32>(qint32(std::nearbyint(*c.number))) : std::nullopt);
      EXPECT_EQ(conv::ToInt16(text),
                c.number ? std::optional<qint16>(qint16(std::nearbyint(*c.number))) : std::nullopt);
      EXPECT_EQ(conv::ToBoolean(text), c.number ? std::optional<bool>(*c.number != 0) : std::nullopt);
    }
  }
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Texts of numbers are kept by value: values met again, and values that
// share a place among those kept, each still read as themselves.
TEST(Conversions, NumberTextsOfValuesMetAgain) {
  const struct {
    double value;
    const char *text;
  } cases[] = {{12.5, "12.5"}, {0.1, "0.1"}, {-0.0, "0"}, {1e20, "1E+20"}, {1.0 / 3, "0.333333333333333"},
               {-7, "-7"}, {250, "250"}, {2.5e-7, "2.5E-07"}};
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto &c : cases)
      EXPECT_EQ(conv::NumberText(c.value), QString::fromLatin1(c.text)) << c.text;
    // Halves from 0.5 to 100 never reach the exponent form, so Qt's text can be compared as it is.
    // Asking for them between the passes makes the second pass meet the cases after many other
    // values.
    for (int i = 1; i <= 200; ++i) // more values than are kept
      EXPECT_EQ(conv::NumberText(i * 0.5), QString::number(i * 0.5, 'g', 15));
  }
}

// The texts are Qt's fifteen significant digits, values of every size and
// kind alike: whole, fractions, near where the exponent form starts, and
// values whose fifteenth digit is rounded.
TEST(Conversions, NumberTextsAreQtsFifteenDigits) {
  std::vector<double> values = {1e-5,  1e-4,  0.00012345,  0.001,   999999999999999.0, 1e15, 1e14 + 0.5,
                                123456789012345.6, 0.1 + 0.2, 2.0 / 3, 1e-300, 1.7976931348623157e308,
                                -0.000099999999999999, 5e-324, 100, 1234.5678, -98765.4321};
  // The fixed seed repeats the same values on each run of a build, so a failing one can be met
  // again.
  std::mt19937_64 random(79);
  std::uniform_real_distribution<double> fraction(-1, 1);
  std::uniform_int_distribution<int> exponent(-8, 18);
  // Scales from 1e-8 to 1e18 put values on both sides of 1e15, where fifteen digits change to the
  // exponent form. Each value is also added rounded to a whole number and to hundredths.
  for (int i = 0; i < 20000; ++i) {
    const double value = fraction(random) * std::pow(10.0, exponent(random));
    values.push_back(value);
    values.push_back(std::round(value));
    values.push_back(std::round(value * 100) / 100);
  }
  for (const double value : values) {
    QString qt = QString::number(value, 'g', 15);
    // Qt writes a small e in the exponent, NumberText a capital one.
    qt.replace(u'e', u'E');
    // Rounding a small negative value gives -0.0, which equals 0 and has to read "0" without a
    // sign.
    ASSERT_EQ(conv::NumberText(value), value == 0 ? QStringLiteral("0") : qt) << qt.toStdString();
  }
}

TEST(Conversions, CodePageOfTheFiles) {
  EXPECT_EQ(conv::CodePageByte(u'\u20AC'), uchar(0x80));
  EXPECT_EQ(conv::CodePageByte(u'\u00E9'), uchar(0xE9));
  // The Greek letter mu has no byte in this code page, although it looks like the micro sign.
  EXPECT_EQ(conv::CodePageByte(u'\u03BC'), std::nullopt);
  QByteArray all(256, Qt::Uninitialized);
  for (int b = 0; b < 256; ++b)
    all[b] = char(b);
  // All 256 byte values have to survive the way to text and back, or reading and writing a file
  // would change it.
  EXPECT_EQ(conv::ToCodePage(conv::FromCodePage(all)), all);
  // One character without a byte refuses the whole text; nothing is put in its place.
  EXPECT_EQ(conv::ToCodePage(QStringLiteral("10 \u03BCl")), std::nullopt);
}

TEST(Conversions, BooleanConversion) {
  const struct {
    const char *text;
    std::optional<bool> expected;
  } cases[] = {{"True", true},     {"TRUE", true},        {"false", false},   {"-1", true},
               {"0", false},       {"1", true},           {"2.5", true},      {"0.0", false},
               {"", std::nullopt}, {"yes", std::nullopt}, {"T", std::nullopt}};
  for (const auto &c : cases)
    EXPECT_EQ(conv::ToBoolean(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(Conversions, IntegerConversionRoundsHalfToEven) {
  // The range is checked after rounding. 32767.5 goes to the even 32768 and is refused, while
  // -32768.5 goes to the even -32768 and still fits.
  const struct {
    double value;
    std::optional<qint16> expected;
  } cases[] = {{0.5, 0},
               {1.5, 2},
               {2.5, 2},
               {-0.5, 0},
               {-1.5, -2},
               {-2.5, -2},
               {2.4999, 2},
               {2.5001, 3},
               {32767, 32767},
               {32767.4, 32767},
               {32767.5, std::nullopt},
               {-32768, -32768},
               {-32768.5, -32768},
               {-32769, std::nullopt},
               {NAN, std::nullopt},
               {INFINITY, std::nullopt}};
  for (const auto &c : cases)
    EXPECT_EQ(conv::ToInt16(c.value), c.expected) << c.value;

  EXPECT_EQ(conv::ToInt32(2147483647.0), 2147483647);
  EXPECT_EQ(conv::ToInt32(2147483647.5), std::nullopt);
  // Written as a subtraction because 2147483648 does not fit an int, so negating it would not give
  // an int constant.
  EXPECT_EQ(conv::ToInt32(-2147483648.0), -2147483647 - 1);
  EXPECT_EQ(conv::ToInt32(3.5), 4);
  EXPECT_EQ(conv::ToInt16(QStringLiteral("12.5")), 12);
  EXPECT_EQ(conv::ToInt16(QStringLiteral("abc")), std::nullopt);
  EXPECT_EQ(conv::ToInt16(QStringLiteral("40000")), std::nullopt);
}

TEST(Conversions, StepRoundingRoundsHalfAwayFromZero) {
  // Unlike ToInt16, halves move away from zero here: 0.5 gives 1 and 2.5 gives 3, where ToInt16
  // gives 0 and 2. Values outside 32 bits and NaN give nothing.
  const struct {
    double value;
    std::optional<qint32> expected;
  } cases[] = {{10.5, 11}, {-10.5, -11}, {10.4999, 10},        {-10.4999, -10},       {0.5, 1},           {-0.5, -1},
               {2.5, 3},   {0, 0},       {1e10, std::nullopt}, {-1e10, std::nullopt}, {NAN, std::nullopt}};
  for (const auto &c : cases)
    EXPECT_EQ(conv::StepRound(c.value), c.expected) << c.value;
}

TEST(Conversions, BooleanValuesThatCrossInterfaces) {
  // True is -1, all bits set, and not the 1 that a C++ cast would give.
  EXPECT_EQ(conv::BoolValue(true), -1);
  EXPECT_EQ(conv::BoolValue(false), 0);
}

} // namespace
