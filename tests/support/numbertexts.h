#pragma once
// Texts a settings or sequence file may hold where a number is expected:
// the ones the conversion rules read as a number (with the number) and the
// ones they refuse, for the tests of each reader of such files.

#include <optional>

namespace testsupport {

struct NumberText {
  const char *text;
  std::optional<double> number; // nothing: no number
};

inline constexpr NumberText kNumberTexts[] = {
    // Numbers: one sign at most, in front; blanks around them; a decimal
    // point (or a comma in a text without one); an exponent with its sign.
    {"1", 1.0},
    {"-1", -1.0},
    {"+1", 1.0},
    {"  2.5  ", 2.5},
    {"-3.25E+1", -32.5},
    {"+3.25e-1", 0.325},
    {"1e3", 1000.0},
    {".5", 0.5},
    {"-.5", -0.5},
    {"5.", 5.0},
    {"007", 7.0},
    {"-0", -0.0},
    {"2,5", 2.5},
    // Doubled signs.
    {"+-1", std::nullopt},
    {"-+1", std::nullopt},
    {"--1", std::nullopt},
    {"++1", std::nullopt},
    {"+-3.25E+1", std::nullopt},
    {"-+.5", std::nullopt},
    {"1e+-5", std::nullopt},
    {"1e--5", std::nullopt},
    // A sign after the digits or inside them.
    {"1-", std::nullopt},
    {"1+", std::nullopt},
    {"1-2", std::nullopt},
    {"2.5-", std::nullopt},
    {"3.25E+1-", std::nullopt},
    {"1.-5", std::nullopt},
    // Blanks inside, a sign alone, no digits, an exponent without digits.
    {"- 1", std::nullopt},
    {"1 2", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {".", std::nullopt},
    {"-.", std::nullopt},
    {"E5", std::nullopt},
    {"1E", std::nullopt},
    {"1e+", std::nullopt},
    // The empty text, words, units, several separators, and what is no
    // finite number.
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"abc", std::nullopt},
    {"12mm", std::nullopt},
    {"1.2.3", std::nullopt},
    {"1,000.5", std::nullopt},
    {"1,2,3", std::nullopt},
    {"0x10", std::nullopt},
    {"inf", std::nullopt},
    {"-infinity", std::nullopt},
    {"nan", std::nullopt},
    {"1e400", std::nullopt},
};

} // namespace testsupport
