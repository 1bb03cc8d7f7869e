/*
 * Puts the current language's captions on a form's controls, finding each string through the
 * control's object name. LoadFormLanguage splits a name into base and index, builds a string
 * number from a kind digit and that index, and looks it up in the given table. A control without a
 * matching string keeps the text it already has. CmdLanguageStrings prepares such a table for a
 * command plug-in.
 */
#include "formlanguage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QWidget>

ControlName SplitControlName(const QString &objectName) {
  // The first group is greedy, so only the last underscore splits: a_1_2 gives a_1 and 2.
  static const QRegularExpression element(QStringLiteral("^(.+)_([0-9]+)$"));
  const auto match = element.match(objectName);
  if (!match.hasMatch())
    return {objectName, std::nullopt};
  bool ok = false;
  const int index = match.captured(2).toInt(&ok);
  // Digits too large for an int leave the whole name unsplit.
  if (!ok)
    return {objectName, std::nullopt};
  return {match.captured(1), index};
}

QString ControlArrayName(const QString &name, int index) { return name + u'_' + QString::number(index); }

namespace {

// The number text of an array element: the kind digit and the index in two
// digits at least.
QString ElementNumber(char kind, int index) {
  // Kind 2 with index 3 gives 203 and with index 12 gives 212; two digits is a minimum, so index
  // 100 gives 2100.
  return QChar::fromLatin1(kind) + QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
}

std::optional<QString> Caption(const LanguageStrings &strings, const QString &language, const QString &number) {
  const auto id = language::ResourceNumber(language, number);
  if (!id)
    return std::nullopt;
  return strings.Find(*id);
}

} // namespace

void LoadFormLanguage(QWidget *form, const LanguageStrings &strings, const CmdImages *images) {
  if (!form)
    return;
  const QString language = language::CurrentLanguage();
  const auto controls = form->findChildren<QWidget *>();
  for (QWidget *control : controls) {
    const ControlName name = SplitControlName(control->objectName());

    if (auto *label = qobject_cast<QLabel *>(control)) {
      // The prefix test ignores case, and the full object name, index included, is the resource
      // name looked up.
      if (name.Name.startsWith(QLatin1String("img"), Qt::CaseInsensitive)) {
        if (!images)
          continue;
        const QPixmap picture = images->Resource(control->objectName());
        if (!picture.isNull())
          label->setPixmap(picture);
        continue;
      }
      std::optional<QString> caption;
      if (name.Name == QLatin1String("lblField") && name.Index)
        caption = Caption(strings, language, ElementNumber('2', *name.Index));
      else if (control->objectName() == QLatin1String("lblTitle"))
        caption = Caption(strings, language, QStringLiteral("101"));
      if (caption)
        label->setText(*caption);
      continue;
    }

    // From here the control's class alone picks the kind digit and its base name is ignored, so
    // any indexed check box number 4 takes string 604.
    if (!name.Index)
      continue;
    if (auto *frame = qobject_cast<QGroupBox *>(control)) {
      if (auto caption = Caption(strings, language, ElementNumber('5', *name.Index)))
        frame->setTitle(*caption);
    } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
      if (auto caption = Caption(strings, language, ElementNumber('6', *name.Index)))
        check->setText(*caption);
    } else if (auto *button = qobject_cast<QPushButton *>(control)) {
      if (auto caption = Caption(strings, language, ElementNumber('7', *name.Index)))
        button->setText(*caption);
    } else if (auto *option = qobject_cast<QRadioButton *>(control)) {
      if (auto caption = Caption(strings, language, ElementNumber('8', *name.Index)))
        option->setText(*caption);
    }
  }
}

LanguageStrings CmdLanguageStrings(CmdPlugin plugin, std::initializer_list<std::pair<int, const char *>> strings) {
  LanguageStrings table(strings);
  // A title passed in by the caller wins; the table row's title only fills the gap.
  if (!table.Find(1101))
    table.Insert(1101, CmdPluginRow(plugin).TitleText());
  return table;
}
