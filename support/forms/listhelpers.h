#pragma once
// Helpers the command forms use to show and edit a command's fields: list
// look-ups, putting a field's value into the control of the same name,
// filling a list from a list section of Pellion.ini, the tip-touch list and
// greying a control. (An entry of a type section is found by
// FindIniItemIndex, iniitemindex.h.)
//
// Like the rest of the forms' code they pass over a step that fails: a
// missing control, entry or field leaves things as they were. Control names
// and kinds: see formlanguage.h.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <optional>

class Field;
class ImageCombo;
class QComboBox;
class QListWidget;
class QObject;
class QWidget;

// The first index whose entry equals `text` without regard to case; 0 when
// none does, for an empty list and for no list.
qint16 FindListIndex(const QString &text, const QComboBox *list);
qint16 FindListIndex(const QString &text, const QListWidget *list);
qint16 FindListIndex(const QString &text, const QStringList &list);

// 0 for an empty text; otherwise the first index whose entry equals `text`
// exactly (case counts), 0 when none does. Unlike the other helpers it does
// not pass over a missing combo box: it gives nothing, and the caller's
// statement that would use the index is skipped.
std::optional<qint16> FindComboIndex(const QComboBox *combo, const QString &text);

// Gives `value` to every control under `form` whose name is the field's key
// (every element of a control array of that name), by its kind:
//   QComboBox     selects FindListIndex of the value as text (a value not in
//                 the list selects the first entry)
//   ImageCombo    selects the item whose key is the value (a text) or whose
//                 1-based position it is (a number)
//   QCheckBox     the absolute value as its state (True gives 1, ticked;
//                 2 is the greyed state)
//   QRadioButton  checked as the value's Boolean
//   other         its main property: the text of a text box or a label, the
//                 value of a spin box, the entry of a list box with that text
// A value a control cannot take leaves that control as it was. A value a
// control takes runs the control's handlers as a user's choice would, also
// when the control already showed that value: its change signal is raised
// then (combo boxes currentIndexChanged, check boxes and option buttons
// toggled, text boxes textChanged, sliders and spin boxes valueChanged, list
// boxes currentRowChanged), so a form connects its handlers to those
// signals. Then the field's Value becomes `value`, whether or not a control
// matched.
void SetControlValue(QObject *form, Field &oField, const QVariant &vValue);
// The same over a given set of controls (a form whose frame is shown elsewhere).
void SetControlValue(const QList<QWidget *> &controls, Field &oField, const QVariant &vValue);

// Fills a combo box from the list section `section` of Pellion.ini in the
// data folder:
//  - the combo box is cleared;
//  - the entry to select is named by the section's Default key, or by its
//    Installed key when Default is empty: the piece after the first "=",
//    quotation marks removed (a value without "=" names none);
//  - Item0, Item1, ... are read; an empty value below Item9 is passed over,
//    from Item9 on the first empty value ends the list;
//  - an entry's name is its comma field 0 with all quotation marks removed;
//    an entry with an empty name is passed over;
//  - filter 1 (field number not -1): the entry is taken only when that
//    field contains filterText1, without regard to case; filter 2 (field
//    number not -1): the entry is left out when that field contains
//    filterText2. An entry without the filter's field is left out;
//  - each name is added with its entry number n as item data (Qt::UserRole),
//    and the last entry whose name equals the name to select exactly is
//    selected at the end.
void FillListFromIni(QComboBox *combo, const QString &section, qint16 filterField1 = -1,
                     const QString &filterText1 = QString(), qint16 filterField2 = -1,
                     const QString &filterText2 = QString());

// Fills an image combo with the tip-touch locations, each with its key, its
// picture and its text, in this order: LEFT "Left", RIGHT "Right", TOP
// "Back", BOTTOM "Front", TOPLEFT "Back left corner", TOPRIGHT "Back right
// corner", BOTTOMLEFT "Front left corner", BOTTOMRIGHT "Front right corner"
// and, when asked, WELLBOTTOM "Well bottom (dry)"; selects the first.
void FillTipTouchList(ImageCombo *combo, bool withWellBottom);

// Enables or greys a control: the background of an enabled control has the
// colour of text-field backgrounds, that of a disabled one the colour of
// button faces.
void EnableControl(QWidget *control, bool enabled);

// Line breaks of text edited in a multi-line box (line feeds) in the form
// stored fields keep them in: carriage return and line feed.
QString StoredLineBreaks(const QString &edited);
// The text a multi-line plain text box gives back after being given `text`
// (its line breaks as line feeds, a no-break space as a space), worked out
// without a box.
QString PlainTextBoxText(const QString &text);

// The text of a field value as the forms show it ("True"/"False" for
// Booleans, numbers in their shortest form, single-precision values as the
// shortest text of the single: 0.1f gives "0.1").
QString VariantText(const QVariant &value);
// The shortest decimal text of a single-precision number ("0.5", "1000";
// "1E+07" beyond the range of plain notation).
QString SingleText(float value);
// A field value as a number: an empty value is 0, True -1 and False 0, a
// text must be a number in the user's locale; nothing for anything else,
// a number that is not finite ("NaN", an infinity) included.
std::optional<double> VariantNumber(const QVariant &value);
