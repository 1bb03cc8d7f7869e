/*
 * Holds the English dialog and progress captions by number, in one table built on the first call
 * and shared by later ones.
 */
#include "frameworkstrings.h"

namespace frameworkstrings {

const LanguageStrings &Table() {
  static const LanguageStrings table{
      {1401, "Open Sequence File"},
      {1402, "Save Sequence File"},
      {1403, "Orbelle sequence files"},
      {1404, "All files"},
      {1405, "Loading file"},
      {1406, "Building sequence"},
      {1407, "Loading"},
      {1408, "Saving"},
      {1409, "Saving file"},
  };
  return table;
}

} // namespace frameworkstrings
