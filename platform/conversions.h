#pragma once
// The fixed rules by which configuration text becomes numbers and flags.
// Every reader names the rule of each field; they live here once so that all
// components convert the same text the same way.

#include "platform_export.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace conv {

// Leading-number parse: blanks, tabs and line feeds anywhere are ignored; an
// optional sign, digits, one "." and an optional exponent ("E" or "D") are
// taken up to the first other character; "&H" / "&O" read hexadecimal and
// octal whole numbers. No number gives 0. Locale independent, never fails.
ORBELLE_PLATFORM_EXPORT double LeadingNumber(const QString &text);

// Leading decimal parse, the rule of a number typed into a text box: blanks
// before it, then an optional sign, digits and a "." decimal part at the very
// start; no exponent, no hexadecimal, no blanks inside. No number gives 0
// ("12ab" 12, "1,5" 1, "1 2" 1). Locale independent.
ORBELLE_PLATFORM_EXPORT double LeadingDecimal(const QString &text);

// Locale number conversion: the whole text (surrounding blanks allowed) must
// be a number; anything else is a conversion error. It reads the same in
// every locale: "." is the decimal point, and "," is taken as one when the
// text holds no "." (files written under a decimal-comma locale). There are
// no thousands separators.
ORBELLE_PLATFORM_EXPORT std::optional<double> LocaleNumber(const QString &text);

// Boolean conversion: "True"/"False" in any case, or a number (not 0 is
// True). Anything else, the empty text included, is a conversion error.
ORBELLE_PLATFORM_EXPORT std::optional<bool> ToBoolean(const QString &text);

// Integer conversion: round half to even into 16 or 32 bits; out of range
// (or not a finite number) is an overflow error.
ORBELLE_PLATFORM_EXPORT std::optional<qint16> ToInt16(double value);
ORBELLE_PLATFORM_EXPORT std::optional<qint32> ToInt32(double value);
// The same applied to text: locale number conversion first.
ORBELLE_PLATFORM_EXPORT std::optional<qint16> ToInt16(const QString &text);
ORBELLE_PLATFORM_EXPORT std::optional<qint32> ToInt32(const QString &text);

// Step rounding: a value already in motor steps is formatted with no
// decimals (a half away from zero) and converted to a 32-bit integer.
ORBELLE_PLATFORM_EXPORT std::optional<qint32> StepRound(double steps);

// Text of a number as the instrument and the settings files expect it:
// shortest form, "." as decimal point, no exponent for ordinary magnitudes.
ORBELLE_PLATFORM_EXPORT QString NumberText(double value);

// Spaces (and only spaces) removed at both ends, as stored texts have
// always been trimmed; tabs and line ends stay.
ORBELLE_PLATFORM_EXPORT QString TrimSpaces(const QString &text);

// The single-byte code page of the settings and sequence files (Western,
// Windows-1252; the five bytes it leaves undefined stand for the control
// characters of the same number): the byte of a character (nothing when the
// code page lacks it), the character of a byte, and whole texts.
ORBELLE_PLATFORM_EXPORT std::optional<uchar> CodePageByte(char16_t c);
ORBELLE_PLATFORM_EXPORT QChar CodePageChar(uchar byte);
ORBELLE_PLATFORM_EXPORT QString FromCodePage(const QByteArray &bytes);
// Nothing when the text holds a character the code page lacks.
ORBELLE_PLATFORM_EXPORT std::optional<QByteArray> ToCodePage(const QString &text);

// Booleans that cross the interfaces or are stored: True = -1, False = 0.
constexpr int kTrue = -1;
constexpr int kFalse = 0;
inline int BoolValue(bool b) { return b ? kTrue : kFalse; }

} // namespace conv
