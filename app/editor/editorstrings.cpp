/*
 * Keeps the editor's English texts in memory, each paired with its message number. Load in the
 * header goes through Table() for each lookup, so the first lookup builds the table and later ones
 * share it, with no setup call.
 */
#include "editorstrings.h"

namespace editorstrings {

const LanguageStrings &Table() {
  // A local static is built once, on the first call, even if threads arrive together. Numbers have
  // gaps and may share a text: 1415 and 1442 both read "Loading", so changing one leaves the
  // other. Adjacent literals join into one text, so the space ending a piece must stay.
  static const LanguageStrings table{
      {13, "Lock File"},
      {14, "File Locked"},
      {19, "Sequence File Editor"},
      {1200, "Password"},
      {1201, "Confirm password"},
      {1202, "This file has an active edit lock. If you wish to edit it then you must provide the correct password. "
             "Select Cancel if you want to view the file in Read Only mode."},
      {1203, "This file has an active run lock. If you wish to run it then you must provide the correct password. "
             "Select Cancel to abort the run."},
      {1205, "Title"},
      {1401, "Save changes ?"},
      {1402, "Changed"},
      {1404, "Passwords do not match, please re-enter"},
      {1405, "Invalid password entered."},
      {1414, "Test status"},
      {1415, "Loading"},
      {1416, "Last run"},
      {1417, "Locked"},
      {1419, "Commands"},
      {1420, "Command errors"},
      {1421, "Commands OK"},
      {1422, "auto corrected"},
      {1423, "Sequence unchecked"},
      {1424, "Sequence OK"},
      {1425, "Sequence invalid"},
      {1426, "<New>"},
      {1431, "The file that you have selected has an active edit lock. If you wish to use this filename then you must "
             "open the file, enter the correct password and either remove the lock or edit it to make the changes "
             "that you require."},
      {1434, "Executing"},
      {1435, "Edit mode"},
      {1436, "Test mode"},
      {1437, "Note: Operating in test mode, all field value changes for this command will be issued directly to "
             "the device."},
      {1441, "Building sequence"},
      {1442, "Loading"},
      {1445, "Inserting procedures"},
      {1600, "Edit lock"},
      {1601, "Run lock"},
      {1700, "OK"},
      {1701, "Cancel"},
      {1702, "Help"},
      {1706, "Set"},
      {1707, "Undo"},
  };
  // The reference outlives the call because the table has static storage.
  return table;
}

} // namespace editorstrings
