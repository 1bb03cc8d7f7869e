/*
 * Holds the main program's texts and finds them by message number for the language set at the time
 * of the call. The table is keyed by resource number, which is the language code followed by the
 * message number, so callers pass the shorter message number. LoadLanguageString and
 * LoadLanguageText give an empty string when nothing is found, and Caption turns that into the
 * caller's own wording. SetPanel is separate from the lookup: it puts a text and picture that the
 * caller already has into a status panel.
 */
#include "shellstrings.h"

#include "statuspanel.h"

namespace shell {

// The table is built on the first call and the same object is returned from then on, so the
// reference stays valid while the program runs.
const LanguageStrings &Strings() {
  // Every key starts with the 1 of language 1 and the rest is the message number: 19 is message
  // "9", 107 is message "07" and 1426 is message 426. Numbers with the same ending are therefore
  // different messages: 118 is a tool tip, "Next page", and 1118 a menu text, "&Open Sequence
  // File". The numbers have gaps, such as 1122 and 1438. Some texts occur twice, such as "Loading"
  // under 1415 and 1442, so a change to one does not reach the other. An "&" marks the access key
  // of a menu item.
  static const LanguageStrings strings{
      // Window captions.
      {10, "Edit Global Values"},
      {12, "Options"},
      {13, "Lock File"},
      {14, "File Locked"},
      {15, "Preview Sequence File"},
      {16, "Execute Sequence File"},
      {17, "Toolbox"},
      {18, "Validate Sequence File"},
      {19, "Sequence File Editor"},
      // Tool tips of the toolbar buttons "_02" to "_25".
      {102, "Cut"},
      {103, "Copy"},
      {104, "Paste"},
      {105, "Delete command"},
      {106, "Print"},
      {107, "Open sequence file"},
      {108, "Save changes for all files"},
      {109, "New sequence file"},
      {110, "Toolbox"},
      {111, "View clipboard contents"},
      {112, "Validate file"},
      {113, "Run"},
      {114, "Add command"},
      {115, "First page"},
      {116, "Last page"},
      {117, "Previous page"},
      {118, "Next page"},
      {119, "Options"},
      {120, "Printer setup"},
      {121, "Print preview"},
      {122, "Help"},
      {123, "Save changes for current file"},
      {125, "Refresh"},
      // Menus.
      {1110, "&File"},
      {1111, "&Edit"},
      {1112, "&View"},
      {1113, "&Run"},
      {1114, "&Tools"},
      {1115, "&Window"},
      {1116, "&Help"},
      {1117, "&New Sequence File"},
      {1118, "&Open Sequence File"},
      {1119, "&Save"},
      {1120, "Save &As"},
      {1121, "Save A&ll Open Files"},
      {1123, "&Print Preview"},
      {1124, "&Print Setup"},
      {1125, "E&xit"},
      {1126, "&Cut"},
      {1127, "Cop&y"},
      {1128, "&Paste"},
      {1129, "&Delete"},
      {1130, "&View Clipboard"},
      {1131, "Tool&bar"},
      {1132, "&Statusbar"},
      {1133, "&Toolbox"},
      {1134, "&Validate File"},
      {1135, "&Start"},
      {1136, "&Options"},
      {1137, "Tile &Horizontally"},
      {1138, "Tile &Vertically"},
      {1139, "&Cascade"},
      {1140, "&Arrange Icons"},
      {1141, "&Contents"},
      {1142, "&Search"},
      {1143, "&About"},
      {1144, "Add-Ins"},
      {1145, "Toolbox &Text"},
      {1146, "Toolbox &icon size"},
      {1147, "&Small"},
      {1148, "&Large"},
      // Dialog labels.
      {1200, "Password"},
      {1201, "Confirm password"},
      {1202, "This file has an active edit lock. If you wish to edit it then you must provide the correct password. "
             "Select Cancel if you want to view the file in Read Only mode."},
      {1203, "This file has an active run lock. If you wish to run it then you must provide the correct password. "
             "Select Cancel to abort the run."},
      {1204, "Sequence file"},
      {1205, "Title"},
      {1206, "Please change any required values before continuing. These values will be used during the validation "
             "and execution process."},
      // Messages and status texts.
      {1401, "Save changes ?"},
      {1402, "Changed"},
      {1403, "Auto correct:"},
      {1404, "Passwords do not match, please re-enter"},
      {1405, "Invalid password entered."},
      {1406, "Page"},
      {1407, "Validating sequence"},
      {1408, "Executing"},
      {1409, "Command"},
      {1410, "Fail Reason"},
      {1411, "Validating file sequence"},
      {1412, "Validation OK"},
      {1413, "Validation errors"},
      {1414, "Test status"},
      {1415, "Loading"},
      {1416, "Last run"},
      {1417, "Locked"},
      {1418, "Current file"},
      {1419, "Commands"},
      {1420, "Command errors"},
      {1421, "Commands OK"},
      {1422, "auto corrected"},
      {1423, "Sequence unchecked"},
      {1424, "Sequence OK"},
      {1425, "Sequence invalid"},
      {1426, "<New>"},
      {1427, "Add Command"},
      {1428, "Open files"},
      {1429, "Add a new command"},
      {1430, "Clipboard active"},
      {1431, "The file that you have selected has an active edit lock. If you wish to use this filename then you "
             "must open the file, enter the correct password and either remove the lock or edit it to make the "
             "changes that you require."},
      {1432, "On"},
      {1433, "Off"},
      {1434, "Executing"},
      {1435, "Edit mode"},
      {1436, "Test mode"},
      {1437, "Note: Operating in test mode, all field value changes for this command will be issued directly to "
             "the device."},
      {1439, "Module version"},
      {1440, "for"},
      {1441, "Building sequence"},
      {1442, "Loading"},
      {1443, "1st Pass"},
      {1444, "2nd Pass"},
      {1445, "Inserting procedures"},
      // Check boxes and buttons.
      {1600, "Edit lock"},
      {1601, "Run lock"},
      {1700, "OK"},
      {1701, "Cancel"},
      {1702, "Help"},
      {1703, "Start"},
      {1704, "Stop"},
      {1705, "Show"},
      {1706, "Set"},
      {1707, "Undo"},
  };
  return strings;
}

QString LoadLanguageString(int number) { return Strings().LoadLanguageString(number); }

// Takes the number as text because its leading zero counts: "07" leads to resource 107, and an int
// could not keep the zero.
QString LoadLanguageText(const QString &number) {
  const auto id = language::ResourceNumber(language::CurrentLanguage(), number);
  // Two things can fail, the making of a resource number and the search for it in the table; both
  // end in an empty string, so the caller need not tell them apart.
  return id ? Strings().Find(*id).value_or(QString()) : QString();
}

// Caption(426, "<New>") gives the text of resource 1426 in language 1, and the caller's "<New>" in
// a language without texts.
QString Caption(int number, const QString &designed) {
  const QString text = LoadLanguageString(number);
  // The test is for an empty text, so an entry left empty in the table would also give way to the
  // designed caption.
  return text.isEmpty() ? designed : text;
}

// Replaces both parts of the panel on each call: a caller that changes only the text must pass the
// picture again, or it is lost.
void SetPanel(StatusPanel *panel, const QString &text, const QPixmap &picture) {
  // A missing panel is passed over, so callers need not check for one.
  if (!panel)
    return;
  panel->setPicture(picture);
  // The blank is added even to an empty text, so a cleared panel holds " " and not "".
  panel->setText(text + QLatin1Char(' '));
}

} // namespace shell
