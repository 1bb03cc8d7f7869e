#pragma once
// Language captions of a command form.
//
// Control names. A form's controls are found by their object names, because
// a command's field keys are the names of the controls that show them.
// Elements of a control array carry the array's name, an underscore and
// their index: element 3 of the label array lblField is the QLabel named
// "lblField_3". A name without such a suffix is a single control, not part
// of an array. Use ControlArrayName() to make the names.
//
// Control kinds, by the widget classes that stand for them:
//   Label          QLabel (but see Image)
//   Image          QLabel whose name begins with "img" (it shows a picture)
//   Frame          QGroupBox
//   CheckBox       QCheckBox
//   CommandButton  QPushButton
//   OptionButton   QRadioButton
//   ComboBox       QComboBox (ImageCombo, imagecombo.h, for an image combo)
//   ListBox        QListWidget
//   TextBox        QLineEdit, QPlainTextEdit, QTextEdit

#include "cmdimages.h"
#include "languagestrings.h"

#include <QString>
#include <optional>

class QObject;
class QWidget;

struct ControlName {
  QString Name;             // the control's (or its array's) name
  std::optional<int> Index; // the element's index, none for a single control
};

// Splits an object name into array name and index ("lblField_3" gives
// lblField and 3; "lblTitle" gives lblTitle and no index).
ControlName SplitControlName(const QString &objectName);
// The object name of element `index` of array `name` ("lblField", 3 gives
// "lblField_3").
QString ControlArrayName(const QString &name, int index);

// Sets the captions of the form's controls (the form's widgets at any depth)
// from the library's string table in the current language
// (Orbelle.ini [General] Language, default "1"), for language L:
//   the label lblTitle                    string L & "101"
//   element i of the label array lblField string L & "2" & i
//   element i of a frame array            string L & "5" & i
//   element i of a check box array        string L & "6" & i
//   element i of a command button array   string L & "7" & i
//   element i of an option button array   string L & "8" & i
// with i written in two digits at least ("03", "100"). An image control
// shows the picture of `images` named like the control (imgCmdLarge shows
// IMGCMDLARGE). Each control is handled on its own: one that is not in an
// array, a number without a string, or a number beyond the 16-bit range
// leaves that control as designed.
void LoadFormLanguage(QWidget *form, const LanguageStrings &strings, const CmdImages *images = nullptr);

// The string table of a command plug-in: the given strings, and the
// command's title from the plug-in table as string 1101 unless the given
// strings hold one.
LanguageStrings CmdLanguageStrings(CmdPlugin plugin, std::initializer_list<std::pair<int, const char *>> strings = {});
