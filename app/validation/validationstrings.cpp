/*
 * Keeps English captions and messages under fixed numbers; Load in the header looks them up here,
 * so Load(1412) asks for "Validation OK".
 */
#include "validation/validationstrings.h"

namespace validationstrings {

// Built on the first call and shared by later ones, so the returned reference holds until statics
// are destroyed at exit.
const LanguageStrings &Table() {
  static const LanguageStrings table{
      {10, "Edit Global Values"},
      {18, "Validate Sequence File"},
      {1204, "Sequence file"},
      {1206, "Please change any required values before continuing. These values will be used during the "
             "validation and execution process."},
      {1409, "Command"},
      {1410, "Fail Reason"},
      {1411, "Validating file sequence"},
      {1412, "Validation OK"},
      {1413, "Validation errors"},
      {1443, "1st Pass"},
      {1444, "2nd Pass"},
      {1700, "OK"},
      {1701, "Cancel"},
      {1702, "Help"},
      {1705, "Show"},
  };
  return table;
}

} // namespace validationstrings
