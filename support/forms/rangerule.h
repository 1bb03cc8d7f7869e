#pragma once
// The numeric range rule that a command's validation applies to each of its
// numeric fields.

#include <QString>

class Field;
class Fields;

// Checks the field's value against [min, max], both bounds included.
//  - Below min: "<caption> too low (<min> - <max>)"; with bAutoCorrect the
//    field's Value becomes min (a single) and " auto corrected to minimum"
//    is appended. A value that is not a number (a text that does not read
//    as a number in the user's locale) counts as below min.
//  - Above max: the same with " too high (" and " auto corrected to
//    maximum", the value becoming max.
// A message ends with carriage return and line feed; a value in range gives
// the empty text. The bounds are written as the shortest text of the single
// (0.5, 1000). The texts are fixed, not language strings. Never fails.
//
// Example: caption "Aspirate Volume", range 1 to 1000, value 0, auto-correct
// on: "Aspirate Volume too low (1 - 1000) auto corrected to minimum\r\n",
// and the value becomes 1.
QString CheckFieldRange(Field &oField, float min, float max, bool bAutoCorrect);

// The fields of a record that hold a number no command can use: a stored
// text that did not read as a number of its type (words, a whole number
// beyond 32 bits), "NaN" or an infinity. One line for each,
// "<caption> \"<text>\" is not a usable number" (the key when the field has
// no caption), each ended by carriage return and line feed; "" when there is
// none. Such a value is never corrected: there is no number to correct it to.
QString UnusableNumberFields(const Fields &record);
// Makes a record with such fields invalid, with their lines as its failure
// text, whatever the auto-correct flag. True when it did.
bool RefuseUnusableNumbers(Fields &record);
