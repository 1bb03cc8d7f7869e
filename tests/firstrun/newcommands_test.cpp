// A new command holds what its page shows from the moment it exists: every
// command of the toolbox, added to a new sequence in each shipped
// configuration and saved without touching its page, is saved with the
// values its page showed. The Main Sequence of a new sequence holds the
// head the instrument has loaded, with the registers the commands below it
// are checked by, so a Move added to it validates; Set on its untouched page
// changes nothing. And whatever makes a file fail its validation, the
// editor's status says so.

#include "firstrunhelpers.h"

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "editor/frmsequenceeditor.h"
#include "fields.h"
#include "shell/frmtoolbox.h"
#include "validation/frmglobalvalues.h"
#include "validation/frmvalidate.h"
#include "validation/runchain.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

const QString kMain = QStringLiteral("MAINSEQUENCE.1");
const QString kLibrary = QStringLiteral("SUBROUTINESECTION.2");

// A stored truth value: True, a number other than 0, or its text.
bool StoredTrue(const QVariant &value) {
  if (value.typeId() == QMetaType::Bool)
    return value.toBool();
  const QString text = value.toString().trimmed();
  bool number = false;
  const double n = text.toDouble(&number);
  return number ? n != 0 : text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

bool SameNumberOrText(const QString &shown, const QVariant &stored) {
  const QString text = stored.typeId() == QMetaType::Bool ? (stored.toBool() ? "True" : "False") : stored.toString();
  if (text == shown)
    return true;
  bool a = false;
  bool b = false;
  const double x = shown.toDouble(&a);
  const double y = text.toDouble(&b);
  return a && b && qAbs(x - y) <= 1e-6 * qMax(1.0, qAbs(y));
}

// What a control of the page shows for its field, and the test of whether
// a stored value is that; nothing for a control that shows no value of its own.
std::optional<std::pair<QString, std::function<bool(const QVariant &)>>> Showing(QWidget *control) {
  using Same = std::function<bool(const QVariant &)>;
  if (qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control)) {
    const bool on = static_cast<QAbstractButton *>(control)->isChecked();
    return std::pair{QString(on ? "ticked" : "not ticked"),
                     Same([on](const QVariant &v) { return StoredTrue(v) == on; })};
  }
  if (auto *list = qobject_cast<QComboBox *>(control)) {
    // A list stores the text of its entry; a picture list the entry's key
    // or its place (from 1); a call the path of the procedure it names.
    const QString text = list->currentText();
    const QString key = list->currentData(Qt::UserRole + 1).toString();
    const bool picture = control->inherits("ImageCombo");
    const int place = list->currentIndex() + 1;
    return std::pair{text, Same([=](const QVariant &stored) {
                       const QString value = stored.toString();
                       bool number = false;
                       const int at = value.toInt(&number);
                       return value == text || (picture && !key.isEmpty() && value == key) ||
                              (picture && number && at == place) ||
                              (!text.isEmpty() && value.endsWith(QStringLiteral("/TEXT.") + text));
                     })};
  }
  QString text;
  if (auto *edit = qobject_cast<QLineEdit *>(control))
    text = edit->text();
  else if (auto *spin = qobject_cast<QSpinBox *>(control))
    text = QString::number(spin->value());
  else if (auto *spin = qobject_cast<QDoubleSpinBox *>(control))
    text = QString::number(spin->value());
  else if (auto *box = qobject_cast<QPlainTextEdit *>(control))
    text = box->toPlainText();
  else if (auto *box = qobject_cast<QTextEdit *>(control))
    text = box->toPlainText();
  else
    return std::nullopt;
  return std::pair{text, Same([text](const QVariant &stored) {
                     const auto lines = [](QString t) { return t.replace(QLatin1String("\r\n"), QLatin1String("\n")); };
                     return SameNumberOrText(text, stored) || lines(text) == lines(stored.toString());
                   })};
}

// A field value a page shows: the field, what the page shows, and the
// value the command held for it when that was what the page shows.
struct ShownField {
  QString field;
  QString text;
  std::function<bool(const QVariant &)> same;
};
using Shown = QList<ShownField>;

// Compares what the page shows of each of the record's fields with the
// record; the fields it shows and the mismatches.
Shown ComparePage(QWidget *page, const Fields &record, QStringList &mismatches) {
  Shown shown;
  if (!page)
    return shown;
  const QList<QWidget *> controls = page->findChildren<QWidget *>();
  for (const auto &field : record) {
    for (QWidget *control : controls) {
      if (control->objectName().compare(field->Key, Qt::CaseInsensitive) != 0 || !control->isVisibleTo(page))
        continue;
      const auto showing = Showing(control);
      if (!showing)
        continue;
      shown.append({field->Key, showing->first, showing->second});
      if (!showing->second(field->Value))
        mismatches << QStringLiteral("%1: the page shows \"%2\", the command holds \"%3\"")
                          .arg(field->Key, showing->first, field->Value.toString());
      break;
    }
  }
  return shown;
}

// The command page the editor's pane holds (the program's window need not
// be on a screen).
QWidget *PageOf(const frmSequenceEditor &editor) {
  for (QWidget *child : editor.picCmd->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
    if (child->isVisibleTo(editor.picCmd))
      return child;
  return nullptr;
}

// The number n of Item<n> of a list section of Pellion.ini whose caption is `caption`.
int ItemNumber(const QString &section, const QString &caption) {
  const QString ini = testsupport::DataDir() + QStringLiteral("/Pellion.ini");
  for (int n = 1;; ++n) {
    const QString item = IniHelper().ReadValue(section, QStringLiteral("Item%1").arg(n), ini, QString());
    if (item.isEmpty())
      return 0;
    if (QString(item.split(u',').at(0)).remove(u'"').compare(caption, Qt::CaseInsensitive) == 0)
      return n;
  }
}

QString Reasons(const frmValidate &validation) {
  QString reasons;
  for (int row = 0; row < validation.grdFail()->rowCount(); ++row)
    for (int column = 0; column < validation.grdFail()->columnCount(); ++column)
      if (const QTableWidgetItem *item = validation.grdFail()->item(row, column))
        reasons += item->text() + u'\n';
  return reasons;
}

class ShippedNewSequence : public ::testing::TestWithParam<const char *> {
protected:
  void SetUp() override {
    ASSERT_TRUE(firstrun::PrepareDataFolder(QString::fromLatin1(GetParam())));
    testsupport::PointPortAt(1, testsupport::DataDir() + QStringLiteral("/no-instrument"));
    IniHelper::ClearCache();
    app = firstrun::StartProgram({});
    main = &app->Main();
    ASSERT_TRUE(main && main->ToolBox());
  }
  void TearDown() override { firstrun::CloseProgram(app); }

  EditorWindow *NewSequence() {
    main->mnuFileNew_Click();
    return firstrun::ActiveEditor(*main);
  }

  // Adds a command of the template from the toolbox where it may stand:
  // in the Main Sequence, with the procedures, or under one added before.
  QString Add(frmSequenceEditor &editor, const QString &templateKey, const QStringList &added = {}) {
    QToolButton *button = main->ToolBox()->Button(templateKey);
    if (!button)
      return {};
    for (const QString &at : QStringList{kMain, kLibrary} + added) {
      editor.ShowNode(at);
      const int before = editor.oCmdFields->Count();
      button->click();
      if (editor.oCmdFields->Count() > before)
        return editor.PaneKey();
    }
    return {};
  }

  std::unique_ptr<Application> app;
  frmMain *main = nullptr;
};

// The Main Sequence of a new sequence: the head the instrument has loaded,
// its registers those of the types its page shows, and a Move added below it
// validates; Set on the untouched page changes nothing.
TEST_P(ShippedNewSequence, HoldsTheLoadedHeadAndAMoveBelowItValidates) {
  EditorWindow *window = NewSequence();
  ASSERT_TRUE(window);
  frmSequenceEditor &editor = window->Editor();
  editor.ShowNode(kMain);
  const auto root = editor.oCmdFields->Item(kMain);
  ASSERT_TRUE(root);
  QStringList mismatches;
  const Shown shown = ComparePage(PageOf(editor), *root, mismatches);
  EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(u'\n').toStdString();
  const auto page = [&](const char *key) {
    for (const ShownField &field : shown)
      if (field.field == QLatin1String(key))
        return field.text;
    return QString();
  };
  EXPECT_EQ(page("chkPellionPreinstalledHead"), "ticked") << "the shipped instrument has its head loaded";
  EXPECT_EQ(page("chkPellionPreinstalledTip"), "not ticked");
  const QString installedHead = IniHelper().ReadValue(QStringLiteral("HeadType"), QStringLiteral("Installed"),
                                                      testsupport::DataDir() + QStringLiteral("/Pellion.ini"), "");
  EXPECT_EQ(QString::number(ItemNumber("HeadType", page("cboPellionHeadType"))), installedHead);
  // The registers the commands below are checked by: the types shown.
  const auto reg = [&](int n) { return root->Value(QStringLiteral("VALIDATE:Register%1").arg(n)).toInt(); };
  EXPECT_EQ(reg(1), ItemNumber("HeadType", page("cboPellionHeadType")));
  EXPECT_EQ(reg(2), 0) << "no tips are on";
  EXPECT_EQ(reg(3), ItemNumber("CageType", page("cboPellionCageType")));
  EXPECT_EQ(reg(5), ItemNumber("NestType", page("cboPellionNestType"))) << "a 96/384 channel module has no nest";
  EXPECT_EQ(reg(6), ItemNumber("DeviceType", page("cboDeviceType")));
  EXPECT_EQ(root->Value(QStringLiteral("HIDDEN:HeadCollect")).toInt(), 1);

  // Set on the page as it came changes nothing the command holds.
  QList<std::pair<QString, QVariant>> before;
  for (const auto &field : *root)
    before.append({field->Key, field->Value});
  editor.cmdButton_Click(6);
  for (const auto &[key, value] : before)
    EXPECT_EQ(root->Value(key), value) << key.toStdString();

  const QString move = Add(editor, QStringLiteral("MOVE"));
  ASSERT_TRUE(move.startsWith(QStringLiteral("MOVE.")));
  main->mnuRunValidateFile_Click();
  frmValidate *validation = app->Chain().ValidateWindow();
  ASSERT_TRUE(validation);
  EXPECT_EQ(validation->StatusText(), QStringLiteral("Validation OK ")) << Reasons(*validation).toStdString();
  EXPECT_EQ(editor.PanelText(QStringLiteral("ValidFile")), QStringLiteral("Sequence OK "));
}

// Every command of the toolbox, added to a new sequence: its page shows
// what it holds, and saved without touching the page it is saved so.
TEST_P(ShippedNewSequence, EveryNewCommandHoldsAndSavesWhatItsPageShows) {
  EditorWindow *window = NewSequence();
  ASSERT_TRUE(window);
  frmSequenceEditor &editor = window->Editor();
  QList<std::pair<QString, Shown>> pages;
  QStringList added;
  editor.ShowNode(kMain);
  {
    QStringList mismatches;
    pages.append({kMain, ComparePage(PageOf(editor), *editor.oCmdFields->Item(kMain), mismatches)});
    EXPECT_TRUE(mismatches.isEmpty()) << "Main Sequence:\n" << mismatches.join(u'\n').toStdString();
  }
  for (const ToolboxButton &button : main->ToolBox()->Buttons()) {
    if (button.kind != ToolboxButton::Command || !button.enabled)
      continue;
    SCOPED_TRACE(button.title.toStdString());
    const QString key = Add(editor, button.key, added);
    ASSERT_TRUE(key.startsWith(button.key + u'.', Qt::CaseInsensitive)) << "not added: " << key.toStdString();
    added << key;
    const auto record = editor.oCmdFields->Item(key);
    ASSERT_TRUE(record);
    QStringList mismatches;
    pages.append({key, ComparePage(PageOf(editor), *record, mismatches)});
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(u'\n').toStdString();
    // What Set works out from the page (the registers the commands after it
    // are checked by, hidden limits and flags, the tree text) the new
    // command holds already: Set on the untouched page changes none of it.
    QList<std::pair<QString, QVariant>> derived;
    for (const auto &field : *record)
      if (field->Key.startsWith(QStringLiteral("VALIDATE:")) || field->Key.startsWith(QStringLiteral("HIDDEN:")))
        derived.append({field->Key, field->Value});
    const QString text = record->Text;
    editor.cmdButton_Click(6);
    for (const auto &[field, value] : derived)
      EXPECT_TRUE(record->Value(field) == value)
          << field.toStdString() << " changed by Set from \"" << value.toString().toStdString() << "\" to \""
          << record->Value(field).toString().toStdString() << '"';
    EXPECT_EQ(record->Text, text);
  }

  const QString file = testsupport::DataDir() + QStringLiteral("/new-%1.obs").arg(QString::fromLatin1(GetParam()));
  testsupport::Dialogs().QueueFileName(file);
  main->mnuFileSave_Click();
  ASSERT_TRUE(QFile::exists(file));
  CmdFields saved;
  saved.FileInfo().Path = testsupport::DataDir();
  saved.FileInfo().Filename = QFileInfo(file).fileName();
  ASSERT_TRUE(saved.ReadFile(editor.CmdTemplates().get())) << saved.LastError().toStdString();
  for (const auto &[key, shown] : pages) {
    SCOPED_TRACE(key.toStdString());
    const auto record = saved.Item(key);
    ASSERT_TRUE(record) << "not saved";
    for (const ShownField &field : shown) {
      const auto stored = record->Item(field.field);
      ASSERT_TRUE(stored) << field.field.toStdString() << " not saved";
      EXPECT_TRUE(field.same(stored->Value))
          << field.field.toStdString() << ": the page showed \"" << field.text.toStdString() << "\", the file holds \""
          << stored->Value.toString().toStdString() << '"';
    }
  }
}

// A file that fails its validation for a position the configuration lacks
// reads "Sequence invalid" in the editor's status, as a file failing for
// any other reason does.
TEST_P(ShippedNewSequence, AFileFailingForAMissingPositionReadsInvalid) {
  QString text =
      QString::fromUtf8(testsupport::ReadFile(testsupport::Fixture(QStringLiteral("samples/platetransfer.obs"))));
  const QString first =
      QStringLiteral("<field name=\"cboPosition\" type=\"string\">\r\n          <value>Stage 1</value>");
  ASSERT_TRUE(text.contains(first));
  text.replace(text.indexOf(first), first.size(),
               QStringLiteral("<field name=\"cboPosition\" type=\"string\">\r\n          <value>Stage 9</value>"));
  const QString path = testsupport::DataDir() + QStringLiteral("/stage9.obs");
  testsupport::WriteFile(path, text.toUtf8());
  main->OpenSequenceFile(path);
  EditorWindow *window = firstrun::ActiveEditor(*main);
  ASSERT_TRUE(window);
  main->mnuRunValidateFile_Click();
  frmValidate *validation = app->Chain().ValidateWindow();
  ASSERT_TRUE(validation);
  EXPECT_FALSE(validation->Valid());
  EXPECT_TRUE(Reasons(*validation).contains(QStringLiteral("Stage 9"))) << Reasons(*validation).toStdString();
  EXPECT_EQ(window->Editor().PanelText(QStringLiteral("ValidFile")), QStringLiteral("Sequence invalid "));
  EXPECT_FALSE(window->Editor().FileValid());
}

INSTANTIATE_TEST_SUITE_P(Editions, ShippedNewSequence, ::testing::Values("operator", "calibration"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace
