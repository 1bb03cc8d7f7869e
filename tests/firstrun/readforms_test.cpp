// Reading a sequence file of many commands takes each command's stored
// fields and brings it up to date through its form without loading every
// one into the form's page. What a read leaves behind must not depend on how
// that is done: every record (each field's key, type, value and caption, the
// tree text and the flags) and what each form's page shows afterwards are
// compared with a committed description, made by reading the same file.
//
// To write the description again after a deliberate change of what a
// command's page shows or of a command's fields:
// ORBELLE_WRITE_SAMPLES=1 ctest -R ReadCommandsThroughForms

#include "firstrunhelpers.h"

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "editor/frmsequenceeditor.h"
#include "fields.h"
#include "icmd.h"
#include "icmdform.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

QString DescribeRecords(const CmdFields &doc) {
  QString out;
  for (const auto &record : doc) {
    out += QStringLiteral("record %1 in %2: \"%3\" changed %4 selected %5 valid %6 fail \"%7\"\n")
               .arg(record->Key, record->ParentKey, record->Text)
               .arg(record->Changed)
               .arg(record->Selected)
               .arg(record->Valid)
               .arg(record->FailText);
    for (const auto &field : *record)
      out += QStringLiteral("  %1 = %2 (%3)\n").arg(field->Key, firstrun::ValueText(field->Value), field->Caption);
  }
  return out;
}

// What a page shows: each control's state as a user sees it.
QString DescribePage(QWidget *frame) {
  QString out;
  for (QWidget *control : frame->findChildren<QWidget *>()) {
    if (control->objectName().isEmpty() || control->objectName().startsWith(QLatin1String("qt_")))
      continue;
    QString state;
    if (auto *edit = qobject_cast<QLineEdit *>(control))
      state = u'"' + edit->text() + u'"';
    else if (auto *combo = qobject_cast<QComboBox *>(control))
      state =
          QStringLiteral("#%1 \"%2\" of %3").arg(combo->currentIndex()).arg(combo->currentText()).arg(combo->count());
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
      state = QStringLiteral("\"%1\" checked %2").arg(button->text()).arg(button->isChecked());
    else if (auto *label = qobject_cast<QLabel *>(control))
      state = u'"' + label->text() + u'"';
    else if (auto *slider = qobject_cast<QAbstractSlider *>(control))
      state = QString::number(slider->value());
    else if (auto *text = qobject_cast<QTextEdit *>(control))
      state = u'"' + text->toPlainText() + u'"';
    else if (auto *list = qobject_cast<QListWidget *>(control))
      state = QStringLiteral("row %1 of %2").arg(list->currentRow()).arg(list->count());
    else if (auto *grid = qobject_cast<QTableWidget *>(control)) {
      state = QStringLiteral("%1x%2").arg(grid->rowCount()).arg(grid->columnCount());
      for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column < grid->columnCount(); ++column)
          if (const QTableWidgetItem *item = grid->item(row, column); item && !item->text().isEmpty())
            state += QStringLiteral(" %1,%2=%3").arg(row).arg(column).arg(item->text());
    } else
      continue;
    out += QStringLiteral("  %1 %2 enabled %3: %4\n")
               .arg(control->objectName(), QString::fromLatin1(control->metaObject()->className()))
               .arg(control->isEnabled())
               .arg(state);
  }
  return out;
}

void CopyRecord(const Fields &source, Fields &target) {
  for (const auto &field : source)
    if (const auto added = target.Add(field->Value, field->Key))
      added->Caption = field->Caption;
  CmdFields::Copy(source, target);
}

// Sets a field the record has to `text`, in the field's own type.
void SetText(Fields &record, const char *key, const QString &text) {
  const auto field = record.Item(QString::fromLatin1(key));
  if (!field)
    return;
  QVariant value(text);
  if (field->Value.isValid() && value.convert(field->Value.metaType()))
    field->Value = value;
}

class ReadCommandsThroughForms : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(firstrun::PrepareDataFolder());
    app = firstrun::StartProgram({});
    main = &app->Main();
    ASSERT_TRUE(main);
  }
  void TearDown() override {
    // The commands kept belong to the plug-ins: they go before the program.
    roots.clear();
    commands.clear();
    templates.reset();
    firstrun::CloseProgram(app);
  }

  // everykind.obs in the data folder, naming the scripts and the external
  // procedure file it uses there; the templates of the program.
  void PrepareEveryKind() {
    ASSERT_TRUE(OpenSample("platetransfer.obs"));
    ASSERT_TRUE(templates);
    for (const char *script : {"calc.js", "other.js"})
      testsupport::CopyFixture(QStringLiteral("scripts/") + QString::fromLatin1(script));
    testsupport::CopyFixture(QStringLiteral("editor/external.obs"));
    QString text =
        QString::fromUtf8(testsupport::ReadFile(testsupport::Fixture(QStringLiteral("firstrun/everykind.obs"))));
    ASSERT_TRUE(text.contains(QLatin1String("@DATA@")));
    text.replace(QStringLiteral("@DATA@"), testsupport::DataDir());
    testsupport::WriteFile(testsupport::DataDir() + QStringLiteral("/everykind.obs"), text.toUtf8());
  }

  // The commands of the samples, as the program reads them: the main
  // sequence and the procedures, and the commands under them.
  void TakeSampleCommands() {
    for (const char *sample : {"platetransfer.obs", "washmix.obs"}) {
      EditorWindow *window = OpenSample(sample);
      ASSERT_TRUE(window) << sample;
      for (const auto &record : window->Document()) {
        auto kept = std::make_shared<Fields>();
        kept->Key = record->Key;
        kept->ParentKey = record->ParentKey;
        CopyRecord(*record, *kept);
        (record->ParentKey.isEmpty() ? roots : commands).append(kept);
      }
    }
    ASSERT_TRUE(templates);
    ASSERT_GE(roots.size(), 2);
  }

  // Starts `written` with the samples' main sequence and procedure library,
  // for copies of their commands to go under (AddCommandCopy).
  void StartWithRoots(CmdFields &written) const {
    for (int i = 0; i < 2; ++i)
      CopyRecord(*roots.at(i), *written.AddFields(nullptr, QString(), roots.at(i)->Key));
    written.setNextKey(2);
  }
  // A copy of `source` under the main sequence of `written`, with a key of
  // its own.
  static std::shared_ptr<Fields> AddCommandCopy(CmdFields &written, const Fields &source) {
    const QString templateKey = source.Key.left(source.Key.indexOf(u'.'));
    auto record = written.AddFields(nullptr, QStringLiteral("MAINSEQUENCE.1"),
                                    templateKey + u'.' + QString::number(written.NextKey()));
    CopyRecord(source, *record);
    return record;
  }

  // Opens the sample file of that name from the data folder in the editor
  // and takes the program's templates from it; its window, or nullptr.
  EditorWindow *OpenSample(const char *name) {
    main->OpenSequenceFile(testsupport::CopyFixture(QStringLiteral("samples/") + QString::fromLatin1(name)));
    EditorWindow *window = firstrun::ActiveEditor(*main);
    if (window)
      templates = window->Editor().CmdTemplates();
    return window;
  }

  // Reads `file` of the data folder twice (the second read meets what the
  // forms kept from the first) and describes after each read every record
  // and every form's page.
  QString DescribeReads(const QString &file) {
    QString description;
    for (int read = 1; read <= 2; ++read) {
      CmdFields doc;
      doc.FileInfo().Path = testsupport::DataDir();
      doc.FileInfo().Filename = file;
      EXPECT_TRUE(doc.ReadFile(templates.get())) << doc.LastError().toStdString();
      description += QStringLiteral("read %1\n").arg(read) + DescribeRecords(doc);
      for (const auto &command : *templates)
        if (const auto form = command->Form(); form && form->Frame())
          description += QStringLiteral("page of %1\n").arg(command->Key()) + DescribePage(form->Frame());
    }
    return description;
  }

  std::unique_ptr<Application> app;
  frmMain *main = nullptr;
  std::shared_ptr<CmdTemplates> templates;
  QList<std::shared_ptr<Fields>> roots;
  QList<std::shared_ptr<Fields>> commands;
};

TEST_F(ReadCommandsThroughForms, LeaveTheRecordsAndPagesAsCommitted) {
  ASSERT_NO_FATAL_FAILURE(TakeSampleCommands());

  // Each command several times over in turns, alike and with other values:
  // a form sees the same command again and new ones, and the file's derived
  // values (registers, texts) are stale. A turn sets the fields it names that
  // a command has, in the field's own type.
  struct Turn {
    std::vector<std::pair<const char *, QString>> texts;
    bool staleText = false;
  };
  const std::vector<Turn> turns = {
      {},
      {{{"cboPosition", "Stage 2"}, {"txtVolume", "75"}, {"VALIDATE:Register3", "2"}, {"VALIDATE:Register4", "99"}},
       true},
      {{{"cboVesselType", "384 Plate"}}},
      // Options and tips the earlier turns leave as they were; a tip type
      // spelt in other letter case and one the list lacks.
      {{{"chkBlowOut", "True"},
        {"optDispenseAll", "False"},
        {"optBlowOut", "True"},
        {"txtMixCycles", "3"},
        {"txtCycles", "2"},
        {"cboTips", "30 UL TIPS (384 CHANNEL)"},
        {"optManual", "0"},
        {"optAutomatic", "1"}}},
      {{{"optBlowOut", "False"}, {"txtVolume", "12.5"}, {"cboTips", "No such tips"}, {"cboPosition", "Stage 3"}}},
      // The first turn again: what the forms kept from it serves again.
      {},
  };
  CmdFields written;
  StartWithRoots(written);
  for (const Turn &turn : turns) {
    for (const auto &source : commands) {
      const auto record = AddCommandCopy(written, *source);
      for (const auto &[field, text] : turn.texts)
        SetText(*record, field, text);
      if (turn.staleText)
        record->Text = QStringLiteral("stale");
    }
  }
  // A tip command whose module register is stored as text, naming the
  // serial-dilute module: its options are not offered.
  for (const auto &source : commands)
    if (source->Key.startsWith(QLatin1String("TIP")))
      AddCommandCopy(written, *source)->SetValue(QStringLiteral("VALIDATE:Register3"), QStringLiteral("2"));
  written.FileInfo().Path = testsupport::DataDir();
  written.FileInfo().Filename = QStringLiteral("forms.obs");
  written.FileInfo().SequenceValid = true;
  ASSERT_TRUE(written.SaveFile(templates.get())) << written.LastError().toStdString();

  firstrun::ExpectCommitted(DescribeReads(QStringLiteral("forms.obs")), QStringLiteral("firstrun/readforms.txt"));
}

// The intrinsic commands and the head, stage map and script commands, each
// several times with other values (empty and missing fields among them),
// nested in a group and a procedure: global values with assignments and
// exports, a head collect naming its nest by type (NEST8, NEST12), notes of
// several lines, a script file and one that is missing, external procedures.
TEST_F(ReadCommandsThroughForms, LeaveEveryKindOfCommandAndItsPageAsCommitted) {
  ASSERT_NO_FATAL_FAILURE(PrepareEveryKind());
  QString description = DescribeReads(QStringLiteral("everykind.obs"));
  // The data folder is another for each run.
  description.replace(testsupport::DataDir(), QStringLiteral("<data>"));
  firstrun::ExpectCommitted(description, QStringLiteral("firstrun/readforms-everykind.txt"));
}

// Reading a file loads no command into its form's page: each command's page
// is loaded when the page is next looked at, and only the last command read
// of each kind. Many commands of each kind differ in a value their page
// shows; the pages' text boxes and lists are watched during the read and
// when they are looked at afterwards.
TEST_F(ReadCommandsThroughForms, LoadNoPageWhileReadingAndOnlyTheLastCommandsWhenLookedAt) {
  ASSERT_NO_FATAL_FAILURE(PrepareEveryKind());
  CmdFields sample;
  sample.FileInfo().Path = testsupport::DataDir();
  sample.FileInfo().Filename = QStringLiteral("everykind.obs");
  ASSERT_TRUE(sample.ReadFile(templates.get())) << sample.LastError().toStdString();

  // Each kind: the field its page shows in a text box or list, and the
  // values given to its ten commands in turn.
  struct Kind {
    const char *templateKey;
    const char *field;
    QStringList values;
  };
  const auto numbered = [](const char *text) {
    QStringList values;
    for (int i = 1; i <= 5; ++i)
      values.append(QString::fromLatin1(text).arg(i));
    return values;
  };
  const std::vector<Kind> kinds = {
      {"NOTE", "txtNote", numbered("note %1")},
      {"SHELL", "txtFilename", numbered("/opt/program%1")},
      {"EXTERNALSUBROUTINE", "txtFilename", numbered("procedures%1.obs")},
      {"GLOBALVALUE", "txtCaption", numbered("caption %1")},
      {"GLOBALVALUEASSIGN", "txtComments", numbered("assignment %1")},
      {"GLOBALVALUEEXPORT", "txtComments", numbered("export %1")},
      {"SCRIPTFILEEXECUTE", "txtFilename", numbered("script%1.js")},
      {"STAGEMAP",
       "cboVessel1",
       {QStringLiteral("96 Well Flat Bottom"), QStringLiteral("24 Well Plate"), QStringLiteral("8 Row Reservoir"),
        QStringLiteral("96 Well PCR Plate"), QStringLiteral("Single Well Reservoir")}},
      // A new command shows the installed nest, the other one only a command.
      {"HEADCOLLECT", "cboPosition", {QStringLiteral("Head Nest 12 Channel")}},
  };
  CmdFields written;
  for (const auto &record : sample)
    if (record->ParentKey.isEmpty() || record->Key.startsWith(QLatin1String("ASPIRATE")))
      CopyRecord(*record, *written.AddFields(nullptr, record->ParentKey, record->Key));
  written.setNextKey(sample.NextKey());
  for (const Kind &kind : kinds) {
    const QString templateKey = QString::fromLatin1(kind.templateKey);
    std::shared_ptr<Fields> source;
    for (const auto &record : sample)
      if (!source && record->Key.startsWith(templateKey + u'.'))
        source = record;
    ASSERT_TRUE(source) << kind.templateKey;
    // Assignments stay under their command, the rest go in the main sequence.
    const QString parent = templateKey == u"GLOBALVALUEASSIGN" ? source->ParentKey : QStringLiteral("MAINSEQUENCE.1");
    for (int n = 0; n < 10; ++n) {
      const QString &value = kind.values.at(n % kind.values.size());
      const QString index = templateKey == u"GLOBALVALUE" ? QStringLiteral("V%1").arg(written.NextKey())
                                                          : QString::number(written.NextKey());
      written.setNextKey(written.NextKey() + (templateKey == u"GLOBALVALUE" ? 1 : 0));
      auto record = written.AddFields(nullptr, parent, templateKey + u'.' + index);
      CopyRecord(*source, *record);
      record->SetValue(QString::fromLatin1(kind.field), value);
      if (templateKey == u"GLOBALVALUE")
        record->SetValue(QStringLiteral("txtName"), index);
    }
  }
  written.FileInfo().Path = testsupport::DataDir();
  written.FileInfo().Filename = QStringLiteral("many.obs");
  ASSERT_TRUE(written.SaveFile(templates.get())) << written.LastError().toStdString();

  // Every text a page's text box or list comes to show.
  QStringList shown;
  std::vector<QMetaObject::Connection> watches;
  for (const auto &command : *templates) {
    const auto form = command->Form();
    QWidget *frame = form ? form->Frame() : nullptr;
    if (!frame)
      continue;
    for (auto *box : frame->findChildren<QLineEdit *>())
      watches.push_back(QObject::connect(box, &QLineEdit::textChanged, [&](const QString &text) { shown << text; }));
    for (auto *box : frame->findChildren<QPlainTextEdit *>())
      watches.push_back(QObject::connect(box, &QPlainTextEdit::textChanged, [&, box] { shown << box->toPlainText(); }));
    for (auto *list : frame->findChildren<QComboBox *>())
      watches.push_back(
          QObject::connect(list, &QComboBox::currentTextChanged, [&](const QString &text) { shown << text; }));
  }
  const auto shownOf = [&](const Kind &kind) {
    QStringList of;
    for (const QString &value : kind.values)
      if (shown.contains(value))
        of.append(value);
    return of;
  };

  CmdFields doc;
  doc.FileInfo().Path = testsupport::DataDir();
  doc.FileInfo().Filename = QStringLiteral("many.obs");
  ASSERT_TRUE(doc.ReadFile(templates.get())) << doc.LastError().toStdString();
  for (const Kind &kind : kinds)
    EXPECT_EQ(shownOf(kind), QStringList()) << kind.templateKey << " while reading";

  shown.clear();
  for (const Kind &kind : kinds)
    if (const auto command = templates->Item(QString::fromLatin1(kind.templateKey)))
      command->Form()->Frame();
  for (const Kind &kind : kinds)
    EXPECT_EQ(shownOf(kind), QStringList(kind.values.last())) << kind.templateKey << " when looked at";
  for (const auto &watch : watches)
    QObject::disconnect(watch);
}

// A field the file holds as empty stays empty, and one it leaves out takes
// its default, in a command whose form gives its records their defaults.
TEST_F(ReadCommandsThroughForms, AnEmptyFieldStaysEmptyAndAMissingOneTakesItsDefault) {
  EditorWindow *window = OpenSample("platetransfer.obs");
  ASSERT_TRUE(window);
  ASSERT_TRUE(templates);
  const auto move = templates->Item(QStringLiteral("MOVE"));
  ASSERT_TRUE(move && move->Form());
  CmdFields shown; // a command made outside a read: its form's defaults
  const auto defaults = shown.AddFields(move->Form().get(), QString(), QStringLiteral("MOVE.1"));
  ASSERT_GE(defaults->Count(), 3);
  QStringList withValues;
  for (const auto &field : *defaults)
    if (field->Value.isValid() && !field->Value.toString().isEmpty())
      withValues.append(field->Key);
  ASSERT_GE(withValues.size(), 2);
  const QString emptied = withValues.at(0);
  const QString left = withValues.at(1);

  CmdFields written;
  for (const auto &record : window->Document())
    if (record->ParentKey.isEmpty())
      CopyRecord(*record, *written.AddFields(nullptr, QString(), record->Key));
  // Several alike: the later ones take the values of the ones before.
  const QStringList keys = {QStringLiteral("MOVE.7"), QStringLiteral("MOVE.8"), QStringLiteral("MOVE.9"),
                            QStringLiteral("MOVE.10")};
  for (const QString &key : keys)
    CopyRecord(*defaults, *written.AddFields(nullptr, QStringLiteral("MAINSEQUENCE.1"), key));
  written.FileInfo().Path = testsupport::DataDir();
  written.FileInfo().Filename = QStringLiteral("empty.obs");
  ASSERT_TRUE(written.SaveFile(templates.get())) << written.LastError().toStdString();
  const QString path = written.FileInfo().FullPath();
  QString text = QString::fromUtf8(testsupport::ReadFile(path));
  const QRegularExpression emptiedField(QStringLiteral("<field name=\"%1\" type=\"[^\"]*\">\\s*<value>[^<]*</value>")
                                            .arg(QRegularExpression::escape(emptied)));
  const QRegularExpression leftField(
      QStringLiteral("<field name=\"%1\" type=\"[^\"]*\">\\s*<value>[^<]*</value>\\s*</field>")
          .arg(QRegularExpression::escape(left)));
  ASSERT_TRUE(text.contains(emptiedField));
  ASSERT_TRUE(text.contains(leftField));
  text.replace(emptiedField, QStringLiteral("<field name=\"%1\" type=\"empty\"><value></value>").arg(emptied));
  text.remove(leftField);
  testsupport::WriteFile(path, text.toUtf8());

  CmdFields doc;
  doc.FileInfo().Path = testsupport::DataDir();
  doc.FileInfo().Filename = QStringLiteral("empty.obs");
  ASSERT_TRUE(doc.ReadFile(templates.get())) << doc.LastError().toStdString();
  for (const QString &key : keys) {
    const auto read = doc.Item(key);
    ASSERT_TRUE(read) << key.toStdString();
    ASSERT_TRUE(read->Item(emptied));
    EXPECT_FALSE(read->Value(emptied).isValid()) << emptied.toStdString() << " in " << key.toStdString();
    ASSERT_TRUE(read->Item(left));
    EXPECT_EQ(read->Value(left), defaults->Value(left)) << left.toStdString() << " in " << key.toStdString();
    EXPECT_EQ(read->Count(), defaults->Count());
  }
}

// A command read holds its values shared (with its form's defaults, or with
// an earlier command alike) until one of them is changed: the change is the
// changed command's alone.
TEST_F(ReadCommandsThroughForms, CommandsReadShareTheirValuesTillOneIsChanged) {
  ASSERT_NO_FATAL_FAILURE(TakeSampleCommands());
  CmdFields written;
  StartWithRoots(written);
  for (const auto &source : commands)
    for (int copy = 0; copy < 3; ++copy)
      AddCommandCopy(written, *source);
  written.FileInfo().Path = testsupport::DataDir();
  written.FileInfo().Filename = QStringLiteral("shared.obs");
  ASSERT_TRUE(written.SaveFile(templates.get())) << written.LastError().toStdString();

  CmdFields doc;
  doc.FileInfo().Path = testsupport::DataDir();
  doc.FileInfo().Filename = QStringLiteral("shared.obs");
  ASSERT_TRUE(doc.ReadFile(templates.get())) << doc.LastError().toStdString();
  // Read without taking copies.
  const auto valuesOf = [](const Fields &record) {
    QStringList values;
    for (const Field &field : record.ReadOnly())
      values << field.Key + u'=' + firstrun::ValueText(field.Value);
    return values;
  };
  std::vector<std::pair<std::shared_ptr<Fields>, QStringList>> before;
  int sharing = 0;
  for (const auto &record : doc) {
    sharing += record->SharesFields() ? 1 : 0;
    before.emplace_back(record, valuesOf(*record));
  }
  EXPECT_GT(sharing, int(commands.size())) << "the commands alike share their values";

  // One command of each kind that shares its values gets a text of its own.
  QSet<QString> changedKinds;
  std::set<const Fields *> changed;
  for (const auto &record : doc) {
    const QString kind = record->Key.left(record->Key.indexOf(u'.'));
    if (!record->SharesFields() || changedKinds.contains(kind))
      continue;
    for (const Field &field : record->ReadOnly())
      if (field.Value.typeId() == QMetaType::QString) {
        ASSERT_TRUE(record->SetValue(field.Key, QStringLiteral("changed")));
        EXPECT_EQ(record->Value(field.Key).toString(), QStringLiteral("changed"));
        changedKinds.insert(kind);
        changed.insert(record.get());
        break;
      }
  }
  EXPECT_FALSE(changed.empty());
  for (const auto &[record, values] : before) {
    if (!changed.count(record.get())) {
      EXPECT_EQ(valuesOf(*record), values) << record->Key.toStdString();
    }
  }
}

// A command whose field elements are those of an earlier command of its kind,
// or are but for a value or two, takes the values they gave that one (and
// those two read on top). What it ends up with must be what the
// same command read field by field gets: the same file with the first
// character of every value written as a character reference, which no
// earlier command's elements match.
TEST_F(ReadCommandsThroughForms, CommandsAlikeReadAsOnesReadFieldByField) {
  ASSERT_NO_FATAL_FAILURE(TakeSampleCommands());

  // Each command three times in a row, then all of them once more with one
  // value changed, then the first ones again: kinds seen with several sets
  // of values, alike and not.
  CmdFields written;
  StartWithRoots(written);
  for (const auto &source : commands)
    for (int copy = 0; copy < 3; ++copy)
      AddCommandCopy(written, *source);
  for (const auto &source : commands)
    for (int copy = 0; copy < 2; ++copy)
      SetText(*AddCommandCopy(written, *source), "txtVolume", QStringLiteral("75"));
  for (const auto &source : commands)
    AddCommandCopy(written, *source);
  // Then each a few times more, a value or two changed from copy to copy
  // (one of them emptied): commands read on top of the values of the one
  // before that differ from them in those alone.
  for (const auto &source : commands)
    for (int copy = 0; copy < 4; ++copy) {
      const auto record = AddCommandCopy(written, *source);
      const int count = record->Count();
      for (const int step : {copy, copy * 7 + 3}) {
        if (count == 0)
          break;
        const auto field = record->Item(1 + step % count);
        switch (field->Value.typeId()) {
        case QMetaType::Double: field->Value = field->Value.toDouble() + 1 + copy; break;
        case QMetaType::Bool: field->Value = !field->Value.toBool(); break;
        case QMetaType::QString: field->Value = copy == 2 ? QString() : QStringLiteral("v%1").arg(copy); break;
        default: {
          // Kept in the field's own type.
          QVariant changed(field->Value.toInt() + 1 + copy);
          if (field->Value.isValid() && changed.convert(field->Value.metaType()))
            field->Value = changed;
          break;
        }
        }
      }
    }
  written.FileInfo().Path = testsupport::DataDir();
  written.FileInfo().Filename = QStringLiteral("alike.obs");
  written.FileInfo().SequenceValid = true;
  ASSERT_TRUE(written.SaveFile(templates.get())) << written.LastError().toStdString();

  QByteArray escaped = testsupport::ReadFile(written.FileInfo().FullPath());
  const QRegularExpression firstCharacter(QStringLiteral("<value>([!-%(-;=-~])"));
  QString text = QString::fromLatin1(escaped);
  const qsizetype values = text.count(firstCharacter);
  ASSERT_GT(values, 20);
  for (auto match = firstCharacter.match(text); match.hasMatch(); match = firstCharacter.match(text)) {
    const QString character = match.captured(1);
    text.replace(match.capturedStart(), match.capturedLength(),
                 QStringLiteral("<value>&#x%1;").arg(character.at(0).unicode(), 0, 16));
  }
  testsupport::WriteFile(testsupport::DataDir() + QStringLiteral("/byfield.obs"), text.toLatin1());

  const auto read = [&](const char *name) {
    CmdFields doc;
    doc.FileInfo().Path = testsupport::DataDir();
    doc.FileInfo().Filename = QString::fromLatin1(name);
    EXPECT_TRUE(doc.ReadFile(templates.get())) << doc.LastError().toStdString();
    return DescribeRecords(doc);
  };
  // Each read after one of the other file: the forms meet the same past.
  const QString byField = read("byfield.obs");
  const QString alike = read("alike.obs");
  const QString byFieldAgain = read("byfield.obs");
  ASSERT_FALSE(alike.isEmpty());
  const QStringList mine = alike.split(u'\n');
  const QStringList theirs = byFieldAgain.split(u'\n');
  for (qsizetype i = 0; i < std::min(mine.size(), theirs.size()); ++i)
    ASSERT_EQ(mine.at(i).toStdString(), theirs.at(i).toStdString()) << "line " << i + 1;
  EXPECT_EQ(mine.size(), theirs.size());
  EXPECT_EQ(byField, byFieldAgain);
}

} // namespace
