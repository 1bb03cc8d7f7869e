/*
 * Puts field values and INI entries into the widgets of a form. SetControlValue finds the controls
 * named after a field's key, converts the value to suit each kind of control through VariantText,
 * VariantNumber or VariantBoolean, and stores it in the field at the end. It compares what a
 * control showed before and after, and raises the change signal itself where a taken value changed
 * nothing. The list fillers work with the combo box's signals blocked and select last, so
 * listeners hear of the selection and not of the filling.
 */
#include "listhelpers.h"

#include "cmdimages.h"
#include "conversions.h"
#include "currentrecords.h"
#include "field.h"
#include "formlanguage.h"
#include "imagecombo.h"
#include "inihelper.h"
#include "textstart.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextEdit>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Lists and sections longer than a 16-bit count are not read further.
constexpr int kMaxEntries = std::numeric_limits<qint16>::max();

QString ItemKey(int n) { return QStringLiteral("Item") + QString::number(n); }

bool IsText(const QVariant &value) { return value.typeId() == QMetaType::QString; }

// The Boolean a control takes from a value: texts by the Boolean conversion
// rule, numbers not 0 are True.
std::optional<bool> VariantBoolean(const QVariant &value) {
  if (value.typeId() == QMetaType::Bool)
    return value.toBool();
  if (IsText(value))
    return conv::ToBoolean(value.toString());
  // An unset value counts as 0 in VariantNumber and so gives False here; a type that is neither
  // text nor number gives no Boolean.
  if (const auto number = VariantNumber(value))
    return *number != 0.0;
  return std::nullopt;
}

// A text is looked up as a key, even if it reads like a number: "3" means the item with key "3",
// while the number 3 means the third item, index 2. On false the selection stays as it was.
bool SetImageComboValue(ImageCombo *combo, const QVariant &value) {
  if (IsText(value)) {
    const int index = combo->FindKey(value.toString());
    if (index < 0)
      return false;
    combo->setCurrentIndex(index);
    return true;
  }
  // VariantNumber would turn a Boolean into a number, so it is refused before it can pass for a
  // position.
  if (value.typeId() == QMetaType::Bool)
    return false;
  const auto number = VariantNumber(value);
  if (!number)
    return false;
  const auto position = conv::ToInt32(*number);
  // Positions run from 1 to count(). An unset value arrives as 0 and is refused here.
  if (!position || *position < 1 || *position > combo->count())
    return false;
  combo->setCurrentIndex(*position - 1);
  return true;
}

bool SetCheckBoxValue(QCheckBox *check, const QVariant &value) {
  const auto number = VariantNumber(value);
  if (!number)
    return false;
  // The sign is dropped, so -1 gives 1 and checks the box just as 1 does.
  const auto state = conv::ToInt16(std::fabs(*number));
  if (!state)
    return false;
  switch (*state) {
  case 0: check->setCheckState(Qt::Unchecked); return true;
  case 1: check->setCheckState(Qt::Checked); return true;
  case 2:
    // The box stays tristate afterwards, so the user's clicks can then reach the partial state
    // too.
    check->setTristate(true);
    check->setCheckState(Qt::PartiallyChecked);
    return true;
  default: return false; // not a state a check box has
  }
}

// The main property of the other kinds of control. False when the control
// did not take the value.
bool SetDefaultProperty(QWidget *control, const QVariant &value) {
  if (auto *edit = qobject_cast<QLineEdit *>(control)) {
    textstart::Keep(edit);
    edit->setText(VariantText(value));
  } else if (auto *label = qobject_cast<QLabel *>(control)) {
    label->setText(VariantText(value));
  } else if (auto *plain = qobject_cast<QPlainTextEdit *>(control)) {
    plain->setPlainText(VariantText(value));
  } else if (auto *rich = qobject_cast<QTextEdit *>(control)) {
    rich->setPlainText(VariantText(value));
  } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
    const auto number = VariantNumber(value);
    const auto whole = number ? conv::ToInt32(*number) : std::nullopt;
    if (!whole)
      return false;
    // The spin box holds the value within its own range, so the number shown may differ from the
    // one given, and the value still counts as taken.
    spin->setValue(*whole);
  } else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(control)) {
    const auto number = VariantNumber(value);
    if (!number)
      return false;
    dspin->setValue(*number);
  } else if (auto *slider = qobject_cast<QAbstractSlider *>(control)) {
    const auto number = VariantNumber(value);
    const auto whole = number ? conv::ToInt32(*number) : std::nullopt;
    if (!whole)
      return false;
    slider->setValue(*whole);
  } else if (auto *list = qobject_cast<QListWidget *>(control)) {
    const QString text = VariantText(value);
    for (int i = 0; i < list->count(); ++i) {
      // The first row whose text matches, ignoring case, becomes the current row. Without a match
      // the current row stays and the value counts as not taken.
      if (list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0) {
        list->setCurrentRow(i);
        return true;
      }
    }
    return false;
  } else {
    return false;
  }
  return true;
}

// What a control shows, to tell afterwards whether setting it changed it.
QVariant ShownValue(QWidget *control) {
  if (auto *combo = qobject_cast<QComboBox *>(control))
    return combo->currentIndex();
  // A check box is a QAbstractButton too, so it must be tested first: isChecked() is true for both
  // the checked and the partial state and would hide a change between them.
  if (auto *check = qobject_cast<QCheckBox *>(control))
    return int(check->checkState());
  if (auto *option = qobject_cast<QAbstractButton *>(control))
    return option->isChecked();
  if (auto *edit = qobject_cast<QLineEdit *>(control))
    return edit->text();
  if (auto *spin = qobject_cast<QSpinBox *>(control))
    return spin->value();
  if (auto *dspin = qobject_cast<QDoubleSpinBox *>(control))
    return dspin->value();
  if (auto *slider = qobject_cast<QAbstractSlider *>(control))
    return slider->value();
  if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
    return plain->toPlainText();
  if (auto *rich = qobject_cast<QTextEdit *>(control))
    return rich->toPlainText();
  if (auto *list = qobject_cast<QListWidget *>(control))
    return list->currentRow();
  // Labels and other kinds end here with an empty value before and after. They compare as
  // unchanged, but RaiseUnchanged has no branch for them and does nothing.
  return {};
}

// Qt tells of a change only; a value set by code that the control already
// showed raises the control's change signal here, so its handler runs as it
// would for a user's choice.
void RaiseUnchanged(QWidget *control) {
  const auto emitSignal = [control](const char *signal, QGenericArgument argument) {
    // The direct connection runs the signal at once, in the calling thread, before SetControlValue
    // goes on to the next control.
    QMetaObject::invokeMethod(control, signal, Qt::DirectConnection, argument);
  };
  if (auto *combo = qobject_cast<QComboBox *>(control)) {
    emitSignal("currentIndexChanged", Q_ARG(int, combo->currentIndex()));
  } else if (auto *check = qobject_cast<QAbstractButton *>(control)) {
    emitSignal("toggled", Q_ARG(bool, check->isChecked()));
  } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
    emitSignal("textChanged", Q_ARG(QString, edit->text()));
  } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
    emitSignal("valueChanged", Q_ARG(int, spin->value()));
  } else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(control)) {
    emitSignal("valueChanged", Q_ARG(double, dspin->value()));
  } else if (auto *slider = qobject_cast<QAbstractSlider *>(control)) {
    emitSignal("valueChanged", Q_ARG(int, slider->value()));
  } else if (qobject_cast<QPlainTextEdit *>(control) || qobject_cast<QTextEdit *>(control)) {
    QMetaObject::invokeMethod(control, "textChanged", Qt::DirectConnection);
  } else if (auto *list = qobject_cast<QListWidget *>(control)) {
    emitSignal("currentRowChanged", Q_ARG(int, list->currentRow()));
  }
}

// The key "lblField" matches a control of that name and each element "lblField_0", "lblField_1"
// and so on, while the key "lblField_3" matches just that one element.
bool NamedLike(const QWidget *control, const QString &key) {
  const QString name = control->objectName();
  if (name == key)
    return true;
  const ControlName split = SplitControlName(name);
  return split.Index.has_value() && split.Name == key;
}

} // namespace

// Writes the shortest digits that read back as the same float, so 0.1f gives "0.1" and not the
// longer digits of its double. Magnitudes from 0.00001 up to but not including 10000000 are
// written plainly, others with an exponent: 12345678 gives "1.2345678E+07".
QString SingleText(float value) {
  // Zero lies below the plain range and would get an exponent, so it is answered here, negative
  // zero as "0" too. NaN and the infinities are left to Qt's own spelling.
  if (value == 0.0f || std::isnan(value) || std::isinf(value))
    return value == 0.0f ? QStringLiteral("0") : QString::number(double(value));
  char buf[64];
  const float magnitude = std::fabs(value);
  const bool plain = magnitude >= 1e-5f && magnitude < 1e7f;
  const auto result = plain ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                            : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  QString text = QString::fromLatin1(buf, result.ptr - buf);
  if (!plain) {
    // "1e+07" as "1E+07".
    text.replace(u'e', u'E');
  }
  return text;
}

// Gives the text as it would come back from a plain text box, for comparing with an edited one: a
// CR LF pair returns as a single "\n".
QString PlainTextBoxText(const QString &text) {
  // The box keeps its text in a document of its own.
  QTextDocument document;
  document.setPlainText(text);
  return document.toPlainText();
}

QString StoredLineBreaks(const QString &edited) {
  QString stored = edited;
  // The order matters. Pairs are joined first, or the CR and the LF of one break would become two
  // breaks; only then are lone CRs turned and every LF widened. "a\r\nb\rc" becomes "a\r\nb\r\nc".
  stored.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  stored.replace(u'\r', u'\n');
  stored.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return stored;
}

// Booleans are spelled "True" and "False", where Qt would write them in lower case. A float has
// its own case because widening it to double first would bring out extra digits.
QString VariantText(const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::UnknownType: return {};
  case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  case QMetaType::Float: return SingleText(value.toFloat());
  case QMetaType::Double: return conv::NumberText(value.toDouble());
  default: return value.toString();
  }
}

// Gives no number for a text that cannot be read, for NaN and the infinities, and for types not
// listed. An unset value is 0, not a failure, so it unchecks a check box and sets a spin box to 0,
// as far as its range allows.
std::optional<double> VariantNumber(const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::UnknownType: return 0.0;
  case QMetaType::Bool: return value.toBool() ? double(conv::kTrue) : double(conv::kFalse);
  case QMetaType::QString: return conv::LocaleNumber(value.toString());
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar:
  case QMetaType::Float:
  case QMetaType::Double: {
    // "NaN" and the infinities are no number a command can use.
    const double number = value.toDouble();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
  }
  default: return std::nullopt; // an unread number among them
  }
}

// Ignores case and gives the first match. The answer 0 also stands for no match and for no list,
// so a caller cannot tell these from a match on the first entry.
qint16 FindListIndex(const QString &text, const QComboBox *list) {
  if (!list)
    return 0;
  // With at most 32767 entries read, the highest index is 32766, which fits the 16-bit result.
  const int count = std::min(list->count(), kMaxEntries);
  for (int i = 0; i < count; ++i)
    if (list->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
      return qint16(i);
  return 0;
}

qint16 FindListIndex(const QString &text, const QListWidget *list) {
  if (!list)
    return 0;
  const int count = std::min(list->count(), kMaxEntries);
  for (int i = 0; i < count; ++i)
    if (list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
      return qint16(i);
  return 0;
}

qint16 FindListIndex(const QString &text, const QStringList &list) {
  const int count = std::min(int(list.size()), kMaxEntries);
  for (int i = 0; i < count; ++i)
    if (list.at(i).compare(text, Qt::CaseInsensitive) == 0)
      return qint16(i);
  return 0;
}

// Unlike FindListIndex this compares case too. An empty text gives 0 even without a combo box; no
// result comes back only for a text with no combo box to search, and an unknown text gives 0.
std::optional<qint16> FindComboIndex(const QComboBox *combo, const QString &text) {
  if (text.isEmpty())
    return qint16(0);
  if (!combo)
    return std::nullopt;
  const int count = std::min(combo->count(), kMaxEntries);
  for (int i = 0; i < count; ++i)
    if (combo->itemText(i) == text)
      return qint16(i);
  return qint16(0);
}

// Looks through the form's widgets at any depth. Without a form no control is set, but the field
// still takes the value.
void SetControlValue(QObject *form, Field &oField, const QVariant &vValue) {
  SetControlValue(form ? form->findChildren<QWidget *>() : QList<QWidget *>(), oField, vValue);
}

// Each matching control is set, so all elements of a control array get the same value. A caller
// that sets many fields can pass one list of widgets and save the search of the form each time.
void SetControlValue(const QList<QWidget *> &controls, Field &oField, const QVariant &vValue) {
  for (QWidget *control : controls) {
    if (!control || !NamedLike(control, oField.Key))
      continue;
    const QVariant before = ShownValue(control);
    bool taken = true;
    // ImageCombo must come before the plain combo box, whose branch goes by the item text and not
    // by key or position.
    if (auto *imageCombo = qobject_cast<ImageCombo *>(control))
      taken = SetImageComboValue(imageCombo, vValue);
    else if (auto *combo = qobject_cast<QComboBox *>(control))
      combo->setCurrentIndex(FindListIndex(VariantText(vValue), combo));
    else if (auto *check = qobject_cast<QCheckBox *>(control))
      taken = SetCheckBoxValue(check, vValue);
    else if (auto *option = qobject_cast<QRadioButton *>(control)) {
      const auto checked = VariantBoolean(vValue);
      taken = checked.has_value();
      if (checked)
        option->setChecked(*checked);
    } else
      taken = SetDefaultProperty(control, vValue);
    // If the value changed what the control shows, Qt has already raised the signal; raising it
    // again would run the handler twice.
    if (taken && control->isWidgetType() && ShownValue(control) == before)
      RaiseUnchanged(control);
  }
  // The field takes the value even if no control matched or took it. This comes last, so handlers
  // run by the loop run before the field changes.
  oField.Value = vValue;
}

void FillListFromIni(QComboBox *combo, const QString &section, qint16 filterField1, const QString &filterText1,
                     qint16 filterField2, const QString &filterText2) {
  if (!combo)
    return;
  const IniHelper ini;
  const QString file = DefaultInstrumentFile();

  // The name to select.
  std::optional<QString> selectName;
  QString preset = ini.ReadValue(section, QStringLiteral("Default"), file, QString());
  if (preset.isEmpty())
    preset = ini.ReadValue(section, QStringLiteral("Installed"), file, QString());
  if (!preset.isEmpty()) {
    QStringList pieces;
    // The preset has the form key=name, and the part after the first "=" counts, without quotes:
    // Item2="Abc" selects the entry named Abc, compared with case.
    if (ini.Split(pieces, QStringLiteral("="), preset) > 1)
      selectName = QString(pieces.at(1)).remove(u'"');
  }

  // Filling a list is not a choice of the user: the combo box tells its
  // listeners only of the final selection.
  int selectIndex = -1;
  {
    // The block ends with this scope, before the final selection, which listeners must hear.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (int n = 0; n <= kMaxEntries; ++n) {
      const QString value = ini.ReadValue(section, ItemKey(n), file, QString());
      if (value.isEmpty()) {
        // Gaps are allowed among Item0 to Item8; from Item9 on the first empty entry ends the
        // list. With Item1 to Item12 present, Item0 is skipped and Item13 ends the loop.
        if (n >= 9)
          break;
        continue;
      }
      QStringList fields;
      ini.Split(fields, QStringLiteral(","), value);
      QString name = fields.value(0);
      name.remove(u'"');
      if (name.isEmpty())
        continue;
      // Field numbers count from 0, the name, and -1 turns a filter off. The first filter keeps
      // entries whose field contains its text; an entry without that field is dropped.
      if (filterField1 != -1) {
        if (filterField1 < 0 || filterField1 >= fields.size() ||
            !fields.at(filterField1).contains(filterText1, Qt::CaseInsensitive))
          continue;
      }
      // The second filter works the other way round: it drops entries whose field contains its
      // text, and also those without the field.
      if (filterField2 != -1) {
        if (filterField2 < 0 || filterField2 >= fields.size() ||
            fields.at(filterField2).contains(filterText2, Qt::CaseInsensitive))
          continue;
      }
      // The item's data is its number in the section, which differs from its position once entries
      // are skipped.
      combo->addItem(name, n);
      if (selectName && name == *selectName)
        selectIndex = combo->count() - 1;
    }
    // Qt selects the first item added to an empty combo box. Clearing that makes the later
    // selection a real change, even for index 0; with no preset found the box stays without a
    // selection.
    combo->setCurrentIndex(-1);
  }
  if (selectIndex >= 0)
    combo->setCurrentIndex(selectIndex);
}

// Commands store the 1-based position, so the order of the table is part of their data. The well
// bottom is last, at 9, and leaving it out moves no other entry.
void FillTipTouchList(ImageCombo *combo, bool withWellBottom) {
  if (!combo)
    return;
  struct Location {
    const char *key;
    const char *text;
  };
  static const Location locations[] = {
      {"LEFT", "Left"},
      {"RIGHT", "Right"},
      {"TOP", "Back"},
      {"BOTTOM", "Front"},
      {"TOPLEFT", "Back left corner"},
      {"TOPRIGHT", "Back right corner"},
      {"BOTTOMLEFT", "Front left corner"},
      {"BOTTOMRIGHT", "Front right corner"},
      {"WELLBOTTOM", "Well bottom (dry)"},
  };
  {
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const auto &location : locations) {
      const QString key = QString::fromLatin1(location.key);
      if (key == QLatin1String("WELLBOTTOM") && !withWellBottom)
        continue;
      combo->AddItem(key, QString::fromLatin1(location.text), QIcon(TipTouchPicture(key)));
    }
    combo->setCurrentIndex(-1);
  }
  // Going from -1 to 0 outside the block tells listeners once that the first entry is selected.
  combo->setCurrentIndex(0);
}

// A disabled control takes the button colour as its background and an enabled one the normal base
// colour, both from the application's palette; the control's other colours stay as they are.
void EnableControl(QWidget *control, bool enabled) {
  if (!control)
    return;
  const QPalette &system = QApplication::palette();
  QPalette palette = control->palette();
  palette.setColor(QPalette::Base, system.color(enabled ? QPalette::Base : QPalette::Button));
  control->setPalette(palette);
  control->setEnabled(enabled);
}
