#pragma once
// Sequences made as a user makes them: each command added through the
// toolbox under the command named as its parent, its values given through
// its page; and the validation window's rows as a user reads them.

#include "firstrunhelpers.h"

#include "editor/frmsequenceeditor.h"
#include "shell/frmtoolbox.h"
#include "validation/frmvalidate.h"

#include <QApplication>
#include <QComboBox>
#include <QMap>
#include <QTableWidget>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace firstrun {

using FieldValues = std::vector<std::pair<const char *, QVariant>>;

struct Step {
  const char *parent; // the key of the command to add it under; nullptr: after the one before
  const char *name;   // the name later steps give as parent
  const char *templateKey;
  FieldValues fields;
};

struct Sample {
  const char *file;
  const char *caption;
  std::vector<Step> steps;
  // Values of the Main Sequence (the module, head and tips), given first.
  FieldValues mainFields = {};
};

inline QString ToolboxCaption(const frmMain &main, const QString &templateKey) {
  for (const ToolboxButton &button : main.ToolBox()->Buttons())
    if (button.key.compare(templateKey, Qt::CaseInsensitive) == 0)
      return button.toolTip;
  return QString();
}

// Builds the sample in a new editor and returns that editor's window. The
// parents "root" and "library" are the Main Sequence and the Procedure Library.
inline EditorWindow *BuildSample(frmMain &main, const Sample &sample) {
  main.mnuFileNew_Click();
  EditorWindow *window = ActiveEditor(main);
  if (!window)
    return nullptr;
  frmSequenceEditor &editor = window->Editor();
  QMap<QString, QString> keys{{QStringLiteral("root"), QStringLiteral("MAINSEQUENCE.1")},
                              {QStringLiteral("library"), QStringLiteral("SUBROUTINESECTION.2")}};
  if (!sample.mainFields.empty()) {
    // Chosen on the Main Sequence's page as a user chooses: each choice
    // fills the lists below it.
    editor.SelectNode(editor.Node(QStringLiteral("MAINSEQUENCE.1")));
    for (const auto &[field, value] : sample.mainFields) {
      QComboBox *list = nullptr;
      for (QWidget *widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String(field) && widget->isVisibleTo(window))
          list = qobject_cast<QComboBox *>(widget);
      EXPECT_TRUE(list) << "Main Sequence " << field;
      const int index = list ? list->findText(value.toString()) : -1;
      EXPECT_GE(index, 0) << "Main Sequence " << field << ": " << value.toString().toStdString();
      if (index < 0)
        continue;
      list->setCurrentIndex(index);
      emit list->activated(index);
    }
    editor.SelectNode(editor.Node(QStringLiteral("SUBROUTINESECTION.2")));
    const auto main = window->Document().Item(QStringLiteral("MAINSEQUENCE.1"));
    if (main)
      for (const auto &[field, value] : sample.mainFields)
        EXPECT_EQ(main->Value(QString::fromLatin1(field)).toString(), value.toString()) << "Main Sequence " << field;
    // The first command goes under the Main Sequence, as in a new file.
    editor.SelectNode(editor.Node(QStringLiteral("MAINSEQUENCE.1")));
  }
  for (const Step &step : sample.steps) {
    if (step.parent)
      editor.SelectNode(editor.Node(keys.value(QString::fromLatin1(step.parent))));
    const QString templateKey = QString::fromLatin1(step.templateKey);
    window->Toolbox_ButtonClick(templateKey, ToolboxCaption(main, templateKey));
    const QString key = editor.PaneKey();
    EXPECT_TRUE(key.startsWith(templateKey + u'.', Qt::CaseInsensitive)) << step.name << ": " << key.toStdString();
    keys.insert(QString::fromLatin1(step.name), key);
    auto record = window->Document().Item(key);
    if (!record)
      continue;
    if (!step.fields.empty()) {
      // The values go through the command's page, as if typed there: it
      // derives its other fields from them when the page is left.
      editor.SelectNode(editor.Node(keys.value(QStringLiteral("root"))));
      for (const auto &[field, value] : step.fields)
        EXPECT_TRUE(record->SetValue(QString::fromLatin1(field), value)) << step.name << " " << field;
      editor.SelectNode(editor.Node(key));
      editor.SelectNode(editor.Node(keys.value(QStringLiteral("root"))));
      editor.SelectNode(editor.Node(key));
      // (A call stores the path of the procedure it names.)
      for (const auto &[field, value] : step.fields)
        EXPECT_TRUE(record->Value(QString::fromLatin1(field)).toString().endsWith(value.toString()))
            << step.name << " " << field << ": " << record->Value(QString::fromLatin1(field)).toString().toStdString();
    }
    if (qEnvironmentVariableIsSet("ORBELLE_DUMP_SAMPLES")) {
      std::string dump = key.toStdString() + " parent " + record->ParentKey.toStdString() + ":";
      for (const auto &f : *record)
        dump += " " + f->Key.toStdString() + "=" + f->Value.toString().toStdString();
      std::fprintf(stderr, "%s\n", dump.c_str());
    }
  }
  window->Document().FileInfo().Description = QString::fromLatin1(sample.caption);
  return window;
}

// The rows of the validation window, one line each, its cells joined by " | ".
inline std::string FailRows(const frmValidate &validate) {
  std::string rows;
  for (int row = 0; row < validate.grdFail()->rowCount(); ++row)
    for (int column = 0; column < validate.grdFail()->columnCount(); ++column)
      if (const QTableWidgetItem *item = validate.grdFail()->item(row, column))
        rows += item->text().toStdString() + (column + 1 < validate.grdFail()->columnCount() ? " | " : "\n");
  return rows;
}

} // namespace firstrun
