#pragma once
// The form of a number in a settings or sequence file, apart from the
// readers that turn it into a value.

#include "platform_export.h"

#include <QStringView>

namespace conv {

// Whether a text, blanks already taken off, has the form of one number and
// nothing else: one optional sign, digits with at most one "." among or
// after them (a digit at least), and an optional exponent ("E" or "e", one
// optional sign, digits). A second sign, a sign after or inside the digits,
// blanks, words and the infinities are not numbers. The locale number
// conversion and the values of sequence files take a number only in this
// form, whatever a faster reader behind it would take.
ORBELLE_PLATFORM_EXPORT bool IsNumberForm(QStringView text);
ORBELLE_PLATFORM_EXPORT bool IsNumberForm(const char *begin, const char *end);

} // namespace conv
