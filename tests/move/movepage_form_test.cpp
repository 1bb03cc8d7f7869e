// The Move page offscreen: its lists, defaults, grid and field transfer.
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "fields.h"
#include "icmd.h"
#include "imagecombo.h"
#include "inihelper.h"
#include "move/frmcmd.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

// GoogleTest finds a printer by the namespace of the argument's type, and QString lives in the
// global one. Inside the unnamed namespace below, this function would not be found and a failed
// comparison would not print quoted text.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// The path is worked out again at each call and ends in the same file name that WriteInstrument
// gives to the copied fixture, so later writes and reads meet in one file.
QString IniFile() { return QDir(testsupport::DataDir()).filePath(QStringLiteral("Pellion.ini")); }

// Starts from a fresh copy of the fixture, so changes from an earlier test do not linger, then
// lays the changes over it. Each change is keyed by section and key. The cache is dropped before
// the writes, because the file under it was just replaced, and again after them, so that the page
// starts from what is on disk.
void WriteInstrument(const std::map<std::pair<QString, QString>, QString> &changes = {}) {
  testsupport::CopyFixture(QStringLiteral("move/pellion.ini"), QStringLiteral("Pellion.ini"));
  IniHelper::ClearCache();
  IniHelper ini;
  // WriteValue takes the file before the value: section, key, file, value. All four are strings,
  // so a swapped pair would still compile.
  for (const auto &[where, value] : changes)
    ini.WriteValue(where.first, where.second, IniFile(), value);
  IniHelper::ClearCache();
}

// The serial-dilute module with its 8 channel head installed: heads of 1, 8
// and 12 channels, so wells can be picked one by one.
const std::map<std::pair<QString, QString>, QString> kSerialDilute = {{{"CageType", "Installed"}, "2"},
                                                                      {{"HeadType", "Installed"}, "2"}};

// The serial-dilute module with a one-channel head installed.
const std::map<std::pair<QString, QString>, QString> kOneChannel = {
    {{"CageType", "Installed"}, "2"},
    {{"HeadType", "Installed"}, "4"},
    {{"HeadType", "Item4"}, "\"1 Channel Head\",SERIALDILUTE,1,300,10,1,4.5,0,0,0,0,0,300,0,0,0,NONE,0,\"\",0,0"}};

// Each test gets its own fixture object, but the page exists only after Open, so a test calls Open
// before any of the other helpers. The usual path is Open, NewMove to show a record, Pick or a
// direct widget change, then a look at the widgets, or SetFields and a look at the record.
class MovePage : public ::testing::Test {
protected:
  // The instrument file has to be in place before the page is built and loaded. A test may call
  // this more than once: the new page replaces the old one, so widget pointers taken before the
  // second call no longer hold.
  void Open(const std::map<std::pair<QString, QString>, QString> &changes = {}) {
    WriteInstrument(changes);
    form = std::make_unique<move::frmCmd>();
    form->Load();
  }
  // Looks a control up by its object name anywhere below the frame. The result is null when the
  // name is unknown or the control is not a T, and the callers use it unchecked, so the type has
  // to be given for anything but a combo box.
  template <class T = QComboBox> T *W(const char *name) { return form->Frame()->findChild<T *>(name); }
  // Keeps the order of the list, so comparing the result checks the order of the entries as well
  // as their presence.
  QStringList Entries(const char *name) {
    QStringList texts;
    for (int i = 0; i < W(name)->count(); ++i)
      texts << W(name)->itemText(i);
    return texts;
  }
  // The match is exact and heeds letter case. The assertion leaves this helper but not the calling
  // test, which runs on with the old choice. Picking the entry already shown emits no change
  // signal, since setCurrentIndex does nothing for an equal index.
  void Pick(const char *name, const QString &text) {
    QComboBox *list = W(name);
    const int index = list->findText(text);
    ASSERT_GE(index, 0) << name << " " << text.toStdString();
    list->setCurrentIndex(index);
  }
  // Adds a record and shows it at once, which makes it the command the page is working on. The
  // returned pointer is the document's own record, so what SetFields writes later can be read
  // through it.
  std::shared_ptr<Fields> NewMove(CmdFields &doc, const QString &key = "MOVE.1") {
    auto record = doc.Add(form.get(), "MAINSEQUENCE.1", key);
    form->GetFields(doc, key);
    return record;
  }
  // Null until Open. It is a member of the fixture, so it outlives the documents and widgets that
  // are local to a test body.
  std::unique_ptr<move::frmCmd> form;
};

// The record is read without a SetFields call, so adding and showing a command must already have
// put the defaults into its fields.
TEST_F(MovePage, ANewMoveWithoutStoredDefaults) {
  Open();
  CmdFields doc;
  const auto record = NewMove(doc);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Value("cboPosition").toString(), "Stage 1");
  EXPECT_EQ(record->Value("chkStageRiser"), QVariant(false));
  // The riser list follows the check box: with the box off it is disabled, yet it still holds a
  // choice.
  EXPECT_FALSE(W("cboStageRiser")->isEnabled());
  EXPECT_EQ(W("cboStageRiser")->currentText(), "Riser 10");
  EXPECT_EQ(record->Value("cboVesselType").toString(), "96 Plate");
  EXPECT_EQ(record->Value("cboPipetteModule").toString(), "96 Module");
  EXPECT_EQ(record->Value("cboHeadType").toString(), "96 channels");
  EXPECT_TRUE(W<QRadioButton>("optByIncrement")->isChecked());
  // A 96 channel head covers the whole 96 plate in one position, which leaves one starting pattern
  // and the single step "A1,". The text ends each step with a comma, the last one too.
  EXPECT_EQ(Entries("cboIncrSequence"), QStringList({"Start top left"}));
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), "A1,");
  EXPECT_TRUE(W<QLineEdit>("txtSequence")->isReadOnly());
  // Filling in defaults does not count as an edit.
  EXPECT_FALSE(record->Changed);
  // The positions offered: no tip rack or chute filter without the exclusion flag.
  EXPECT_EQ(Entries("cboPosition"),
            QStringList({"Stage 1", "Stage 2", "Reservoir", "Tip Rack", "Tip Chute", "Deck Access"}));
  EXPECT_EQ(Entries("cboVesselType"),
            QStringList({"96 Plate", "384 Plate", "1536 Plate", "Reservoir", "Tall Plate", "Deep Plate"}));
}

// Items 2, 3 and 6 are overwritten with entries that have to be dropped, while items 1, 4 and 5
// keep their fixture text. An unusable item is skipped and the reading goes on behind it, unlike
// an empty item, which ends the list.
TEST_F(MovePage, PositionFiltersAndLabwareByPositionType) {
  Open({{{"Position_1", "Item2"}, "STAGE2,\"Stage 2\",BARCODE,1,1"},
        {{"Position_1", "Item3"}, "R,\"Low\",pipette,1,1"},
        {{"Position_1", "Item6"}, "R,Short"},
        {{"Modules", "KVXExcluded"}, "0"}});
  CmdFields doc;
  NewMove(doc);
  // BARCODE, lower case and an item without a type are never offered.
  EXPECT_EQ(Entries("cboPosition"), QStringList({"Stage 1", "Tip Rack", "Tip Chute"}));
  // The type of the position decides which labware is offered: the rack takes the tip rack
  // labware, and the chute takes none, which empties and disables the list.
  Pick("cboPosition", "Tip Rack");
  EXPECT_EQ(Entries("cboVesselType"), QStringList({"Tip Rack 300"}));
  Pick("cboPosition", "Tip Chute");
  EXPECT_EQ(Entries("cboVesselType"), QStringList());
  EXPECT_FALSE(W("cboVesselType")->isEnabled());
}

// Item 3 is set to empty text, so items 4 to 6 are still in the file but the reading stops after
// item 2.
TEST_F(MovePage, AGapEndsThePositionListAndTheExclusionFlagHidesTipPositions) {
  Open({{{"Position_1", "Item3"}, ""}, {{"Modules", "KVXExcluded"}, "1"}});
  EXPECT_TRUE(form->KVXExcluded());
  CmdFields doc;
  NewMove(doc);
  EXPECT_EQ(Entries("cboPosition"), QStringList({"Stage 1", "Stage 2"}));
  EXPECT_TRUE(W<QRadioButton>("optByWell")->isHidden());
  EXPECT_TRUE(W<QTableWidget>("flxWellSelect")->isHidden());
  // Without the grid the well selection keeps its own height on a tall
  // page: the room goes below it, not around its caption.
  form->Frame()->resize(900, 1000);
  // The layout gives the widgets their sizes once the frame is shown and the events are handled.
  // Measured earlier, the heights would not yet reflect the resize.
  form->Frame()->show();
  QCoreApplication::processEvents();
  const auto *wells = W<QWidget>("fraWells");
  EXPECT_EQ(wells->height(), wells->sizeHint().height());
  EXPECT_LT(wells->geometry().bottom(), form->Frame()->height() / 2);
}

// The first half writes the settings and checks them as text, and the second half shows new moves
// that must start from them.
TEST_F(MovePage, DefaultsAreSavedAndComeBack) {
  Open();
  CmdFields doc;
  const auto record = NewMove(doc);
  W<QCheckBox>("chkStageRiser")->setChecked(true);
  EXPECT_TRUE(W("cboStageRiser")->isEnabled());
  EXPECT_TRUE(record->Changed);
  form->SetFields(doc, "MOVE.1");
  form->SaveDefaultValues(doc, "MOVE.1");
  IniHelper::ClearCache();
  // The file is read as plain text and not through IniHelper, so the order and spelling of the
  // keys are checked too. Note the two forms of a truth value: the check box is stored as 1, the
  // radio buttons as True and False.
  QFile file(IniFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(file.readAll());
  const qsizetype at = text.indexOf("[Settings_Move]");
  ASSERT_GE(at, 0);
  QStringList keys;
  // Splitting on runs of line ends copes with either line ending. Entry 0 is the section header,
  // so mid(1, 15) takes the 15 keys after it, and whatever follows them is not looked at.
  for (const QString &line : text.mid(at).split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts).mid(1, 15))
    keys << line;
  EXPECT_EQ(keys, QStringList({"Position=Stage 1", "UseStageRiser=1", "StageRiserType=Riser 10", "VesselType=96 Plate",
                               "PipetteModule=96 Module", "HeadType=96 channels", "ByIncrement=True",
                               "IncrementDirection=1", "RowStart=A", "RowEnd=A", "RowIncrement=1", "ColumnStart=1",
                               "ColumnEnd=1", "ColumnIncrement=1", "ByWell=False"}));

  // A stored module other than the installed one has no effect.
  IniHelper().WriteValue("Settings_Move", "PipetteModule", IniFile(), "SD Module");
  IniHelper().WriteValue("Settings_Move", "Position", IniFile(), "stage 2");
  IniHelper::ClearCache();
  const auto next = NewMove(doc, "MOVE.2");
  EXPECT_EQ(next->Value("chkStageRiser"), QVariant(true));
  EXPECT_TRUE(W("cboStageRiser")->isEnabled());
  EXPECT_EQ(next->Value("cboPipetteModule").toString(), "96 Module");
  EXPECT_EQ(next->Value("cboPosition").toString(), "Stage 2") << "found without regard to case";
}

// Checks the trip from the page to the record and back. Position is picked before labware, because
// the labware list is refilled to suit the position.
TEST_F(MovePage, FieldTransfer) {
  Open();
  CmdFields doc;
  const auto record = NewMove(doc);
  Pick("cboPosition", "Reservoir");
  Pick("cboVesselType", "Reservoir");
  form->SetFields(doc, "MOVE.1");
  EXPECT_EQ(record->Value("VALIDATE:Register10").toInt(), 4);
  EXPECT_EQ(record->Value("VALIDATE:Register10Locked"), QVariant(true));
  for (int n : {8, 9, 11, 12, 13})
    EXPECT_EQ(record->Value(QStringLiteral("VALIDATE:Register%1Locked").arg(n)), QVariant(false)) << n;
  EXPECT_EQ(record->Value("VALIDATE:Register7").toInt(), 3);
  EXPECT_EQ(record->Value("CurrentIndex").toInt(), 0);

  // Another command shown, then this one again: every field is kept.
  std::map<QString, QVariant> saved;
  for (const auto &field : *record)
    saved[field->Key] = field->Value;
  NewMove(doc, "MOVE.2");
  // The record is spoilt in three ways: labware in other letter case, a wrong labware number and a
  // set change flag. Showing it again has to find "Reservoir" regardless of case, bring the number
  // back to 4 and clear the flag.
  record->SetValue("cboVesselType", "reservoir");
  record->SetValue("VALIDATE:Register4", QVariant::fromValue(qint32(0)));
  record->Changed = true;
  form->GetFields(doc, "MOVE.1");
  EXPECT_FALSE(record->Changed);
  EXPECT_EQ(record->Value("VALIDATE:Register4").toInt(), 4);
  EXPECT_EQ(W("cboVesselType")->currentText(), "Reservoir");
  // After this write the fields must match the copy again, including the spelling "Reservoir".
  // They are compared as text, so a change of type would not show here.
  form->SetFields(doc, "MOVE.1");
  for (const auto &field : *record)
    EXPECT_EQ(field->Value.toString(), saved[field->Key].toString()) << qPrintable(field->Key);
}

// In the editor the page's frame is shown in the editor's pane, outside the
// form's window: a saved command must still be shown as saved there.
TEST_F(MovePage, ACommandShownInTheEditorsPaneKeepsItsPosition) {
  Open();
  QWidget pane;
  // Moving the frame takes it out of the form's own widget tree, which is why the tests look
  // controls up from Frame() and not from the form.
  form->Frame()->setParent(&pane);
  CmdFields doc;
  const auto first = NewMove(doc);
  Pick("cboPosition", "Reservoir");
  form->SetFields(doc, "MOVE.1");
  NewMove(doc, "MOVE.2");
  EXPECT_EQ(W("cboPosition")->currentText(), "Stage 1");
  form->GetFields(doc, "MOVE.1");
  EXPECT_EQ(W("cboPosition")->currentText(), "Reservoir");
  EXPECT_EQ(first->Value("chkStageRiser").typeId(), QMetaType::Bool) << "showing a command keeps its field types";
  form->SetFields(doc, "MOVE.1");
  EXPECT_EQ(first->Value("cboPosition").toString(), "Reservoir");
  // A widget deletes its children when it is destroyed. The pane goes at the end of this body,
  // before the form, so the frame has to leave it first.
  form->Frame()->setParent(nullptr);
}

// Follows a chain of choices: the head decides the patterns and the range lists, and pattern and
// range together decide the well text.
TEST_F(MovePage, PatternsAndRangesDrivenByThePage) {
  Open(kSerialDilute);
  CmdFields doc;
  const auto record = NewMove(doc);
  EXPECT_EQ(Entries("cboHeadType"), QStringList({"1 channel", "8 channels", "12 channels"}));
  EXPECT_EQ(W("cboHeadType")->currentText(), "8 channels");
  EXPECT_EQ(Entries("cboIncrSequence"), QStringList({"Start left move right", "Start right move left"}));
  Pick("cboHeadType", "1 channel");
  EXPECT_EQ(W("cboIncrSequence")->count(), 16);
  EXPECT_EQ(Entries("cboRowStart").size(), 8);
  EXPECT_EQ(W("cboRowEnd")->currentText(), "H");
  // This pattern walks along a row before going down. With rows A to B and columns 1 to 2 that
  // gives A1, A2, B1, B2.
  W("cboIncrSequence")->setCurrentIndex(1); // TLROW
  Pick("cboRowEnd", "B");
  Pick("cboColumnEnd", "2");
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), "A1,A2,B1,B2,");
  form->SetFields(doc, "MOVE.1");
  EXPECT_EQ(record->Value("SequenceList").toString(), "A1,A2,B1,B2,");
  // The pattern is stored counting from 1, so list index 1 becomes 2 in the record.
  EXPECT_EQ(record->Value("cboIncrSequence").toInt(), 2);
  // Item 2 stays item 2 on an eight-channel head: "Start right move left".
  Pick("cboHeadType", "8 channels");
  EXPECT_EQ(W("cboIncrSequence")->currentText(), "Start right move left");
  EXPECT_FALSE(W<QRadioButton>("optByWell")->isEnabled());
  // Picking the head already chosen changes nothing.
  record->Changed = false;
  // Setting the same index again emits nothing, so the signal is also sent by hand to make sure
  // the handler itself ignores an unchanged head.
  W("cboHeadType")->setCurrentIndex(W("cboHeadType")->currentIndex());
  emit W("cboHeadType")->currentIndexChanged(W("cboHeadType")->currentIndex());
  EXPECT_FALSE(record->Changed);
}

// Row 0 and column 0 of the grid hold labels, so cell (r, c) is plate row r and plate column c,
// both counted from 1. Cell (2, 3) is therefore well B3, and a 96 plate needs 9 grid rows.
TEST_F(MovePage, WellGrid) {
  Open(kOneChannel);
  CmdFields doc;
  const auto record = NewMove(doc);
  EXPECT_EQ(W("cboHeadType")->currentText(), "1 channel");
  ASSERT_TRUE(W<QRadioButton>("optByWell")->isEnabled());
  auto *grid = W<QTableWidget>("flxWellSelect");
  // In incremental mode a click does nothing.
  record->Changed = false;
  const QString before = W<QLineEdit>("txtSequence")->text();
  emit grid->cellClicked(2, 3);
  EXPECT_FALSE(record->Changed);
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), before);

  // Switching to by-well mode empties the text, which from here on is built from the picked wells.
  W<QRadioButton>("optByWell")->setChecked(true);
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), "");
  EXPECT_EQ(grid->rowCount(), 9);
  Pick("cboVesselType", "1536 Plate");
  EXPECT_TRUE(W<QRadioButton>("optByWell")->isChecked());
  EXPECT_FALSE(form->Loading());
  EXPECT_EQ(W("cboVesselType")->currentText(), "1536 Plate");
  // A 1536 plate has 32 rows and 48 columns, plus one of each for the labels. Row letters go on
  // after Z with two letters: row 27 is AA, 28 is AB and 32 is AF.
  EXPECT_EQ(grid->rowCount(), 33);
  EXPECT_EQ(grid->columnCount(), 49);
  EXPECT_EQ(grid->item(32, 0)->text(), "AF");
  EXPECT_EQ(grid->item(0, 48)->text(), "48");
  // The headers repeat the labels, so that they stay in view while scrolling.
  EXPECT_EQ(grid->verticalHeaderItem(32)->text(), "AF");
  EXPECT_EQ(grid->horizontalHeaderItem(48)->text(), "48");
  // The label cells stay in the grid but are hidden, since the headers already show the same text.
  EXPECT_TRUE(grid->isRowHidden(0));
  EXPECT_TRUE(grid->isColumnHidden(0));
  record->Changed = false;
  const QRect cell = grid->visualRect(grid->model()->index(2, 3));
  grid->show();
  // A real click on the viewport, where the rectangle's coordinates apply, checks that the mouse
  // reaches the handler. The clicks emitted by hand elsewhere skip that part.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(grid->item(2, 3)->text(), "x");
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), "B3,");
  EXPECT_TRUE(record->Changed);
  // Cell (28, 12) is well AB12. Wells are added to the text in the order they are picked, and a
  // second click on a marked well takes out that one entry and leaves the rest.
  emit grid->cellClicked(28, 12);
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), "B3,AB12,");
  emit grid->cellClicked(2, 3);
  EXPECT_EQ(grid->item(2, 3)->text(), "");
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), "AB12,");
  // By keys: the arrows go to a well, Space or Enter picks it or drops it.
  grid->setCurrentCell(1, 1);
  QTest::keyClick(grid, Qt::Key_Down);
  QTest::keyClick(grid, Qt::Key_Right);
  QTest::keyClick(grid, Qt::Key_Space);
  EXPECT_EQ(grid->item(2, 2)->text(), "x");
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), "AB12,B2,");
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(grid->item(2, 2)->text(), "");
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), "AB12,");
  // A new labware clears the marks; the text stays.
  Pick("cboVesselType", "384 Plate");
  EXPECT_EQ(grid->rowCount(), 17);
  EXPECT_EQ(grid->item(2, 3)->text(), "");
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), "AB12,");

  // The marks of a stored list, in by-well mode.
  Pick("cboVesselType", "1536 Plate");
  // Stores the by-well mode in the record first, because GetFields restores the mode from there
  // and the marks are drawn in that mode.
  form->SetFields(doc, "MOVE.1");
  record->SetValue("SequenceList", "A1,B3,AB12,");
  form->GetFields(doc, "MOVE.1");
  // The count runs over the label cells as well, and a cell may have no item, hence the null test.
  // Exactly three marks in total, together with the three places checked below, rule out stray
  // ones.
  int marks = 0;
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 0; c < grid->columnCount(); ++c)
      marks += grid->item(r, c) && grid->item(r, c)->text() == "x";
  EXPECT_EQ(marks, 3);
  EXPECT_EQ(grid->item(1, 1)->text(), "x");
  EXPECT_EQ(grid->item(2, 3)->text(), "x");
  EXPECT_EQ(grid->item(28, 12)->text(), "x");
}

// Counts from 1 at both ends, so Names(1, 12, false) is "1" to "12" and Names(1, 16, true) is "A"
// to "P". Rows are single letters, so the last one must not go beyond 26.
QStringList Names(int first, int last, bool rows) {
  QStringList names;
  for (int i = first; i <= last; ++i)
    names << (rows ? QString(QChar(u'A' + i - 1)) : QString::number(i));
  return names;
}

// Stage 1 with its column-travel (18) and row-travel (19) flags.
QString StageOne(bool columnTravel, bool rowTravel) {
  return QStringLiteral("STAGE1,\"Stage 1\",PIPETTE,10000,20000,1,2,3,4,5,6,1,1,X,0,0,1,0,%1,%2")
      .arg(columnTravel ? 1 : 0)
      .arg(rowTravel ? 1 : 0);
}

// Each case rebuilds the instrument file and the page, since both the module's name and the
// position's flags are read from the file.
TEST_F(MovePage, TravelLimitsOfThePositionThroughThePage) {
  struct Case {
    const char *module;
    const char *plate;
    const char *head;
    bool columnTravel, rowTravel;
    QStringList rows, columns;
  };
  const QString limited = "96/384 Pipetting Module";
  // Twelve channels on the 24 columns of a 384 plate cover every other column, so the head can
  // start at column 1 or 2. Without row travel it still has rows A and B, and with it all 16 rows.
  // A 16 channel head fills a whole column and a 24 channel head a whole row, which leaves one
  // place in that direction.
  const Case cases[] = {
      // Eight channels that may not travel along the columns: row A, column 1.
      {"96/384 Pipetting Module", "96 Plate", "8 channels", false, true, {"A"}, {"1"}},
      {"96/384 Pipetting Module", "96 Plate", "8 channels", true, false, {"A"}, Names(1, 12, false)},
      {"96/384 Pipetting Module", "384 Plate", "12 channels", true, false, {"A", "B"}, {"1", "2"}},
      {"96/384 Pipetting Module", "384 Plate", "12 channels", true, true, Names(1, 16, true), {"1", "2"}},
      {"96/384 Pipetting Module", "384 Plate", "16 channels", false, true, {"A"}, {"1"}},
      {"96/384 Pipetting Module", "384 Plate", "24 channels", true, false, {"A"}, {"1"}},
      // Another module has no travel limits.
      {"96 Module", "96 Plate", "8 channels", false, false, {"A"}, Names(1, 12, false)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4%5")
                     .arg(c.module, c.plate, c.head)
                     .arg(c.columnTravel)
                     .arg(c.rowTravel)
                     .toStdString());
    // The case's module name is written into item 1, which is the installed module in the fixture.
    // The check after NewMove makes sure the page really shows that module.
    Open({{{"CageType", "Item1"}, QStringLiteral("\"%1\",MICROTITER,0,0,1,1800,0,2400,2600,400,3200").arg(c.module)},
          {{"Position_1", "Item1"}, StageOne(c.columnTravel, c.rowTravel)}});
    CmdFields doc;
    const auto record = NewMove(doc);
    ASSERT_EQ(W("cboPipetteModule")->currentText(), c.module);
    // Labware goes before the head, because the heads on offer depend on the labware.
    Pick("cboVesselType", c.plate);
    Pick("cboHeadType", c.head);
    EXPECT_EQ(Entries("cboRowStart"), c.rows);
    EXPECT_EQ(Entries("cboRowEnd"), c.rows);
    EXPECT_EQ(Entries("cboColumnStart"), c.columns);
    EXPECT_EQ(Entries("cboColumnIncrement").size(), c.columns.size());
    // A refill selects the full range, so the end lists stand on their last entries.
    EXPECT_EQ(W("cboRowEnd")->currentText(), c.rows.last());
    EXPECT_EQ(W("cboColumnEnd")->currentText(), c.columns.last());
    form->SetFields(doc, "MOVE.1");
    EXPECT_EQ(record->Value("cboRowEnd").toString(), c.rows.last());
  }
}

// Range lists send change signals while they are being filled. The flag lets handlers tell those
// from a user's pick, so the text is not worked out from half-filled lists.
TEST_F(MovePage, TheLoadingFlagCoversExactlyTheFillingOfTheRangeLists) {
  Open(kOneChannel);
  CmdFields doc;
  const auto record = NewMove(doc);
  EXPECT_FALSE(form->Loading());
  // What the range lists' handlers see while a head change refills them.
  QList<bool> seen;
  QObject::connect(W("cboRowEnd"), &QComboBox::currentIndexChanged, [&] { seen << form->Loading(); });
  // This pattern goes down a column first, so two rows and two columns give A1, B1, A2, B2.
  W("cboIncrSequence")->setCurrentIndex(0); // TLCOL
  Pick("cboRowEnd", "B");
  Pick("cboColumnEnd", "2");
  ASSERT_EQ(W<QLineEdit>("txtSequence")->text(), "A1,B1,A2,B2,");
  // The setup picks above were recorded too and ran with the flag off, so they have to be dropped
  // before the head change.
  seen.clear();
  record->Changed = false;
  // Twelve channels cover a whole row of the 96 plate. That leaves column 1 and rows A to H, which
  // the column pattern walks as A1 to H1.
  Pick("cboHeadType", "12 channels");
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_EQ(seen, QList<bool>(seen.size(), true)) << "every selection of the fill ran with the flag set";
  EXPECT_FALSE(form->Loading()) << "cleared once the lists are full";
  // The lists ended on the full range, and the text was walked once from it.
  EXPECT_EQ(W("cboRowEnd")->currentText(), "H");
  EXPECT_EQ(W("cboColumnEnd")->currentText(), "1");
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), "A1,B1,C1,D1,E1,F1,G1,H1,");
  EXPECT_TRUE(record->Changed);
  // A user's pick afterwards is handled in full.
  seen.clear();
  Pick("cboRowEnd", "C");
  EXPECT_EQ(seen, QList<bool>({false}));
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), "A1,B1,C1,");
}

TEST_F(MovePage, TestModeKeepsTheEnabledStatesButStillSetsTheFrame) {
  Open(kOneChannel);
  CmdFields doc;
  NewMove(doc);
  auto *frame = W<QWidget>("fraWells");
  auto *byWell = W<QRadioButton>("optByWell");
  ASSERT_TRUE(byWell->isEnabled());
  ASSERT_FALSE(frame->isHidden());

  form->setTestMode(true);
  // Hidden by hand first, so that finding the frame shown again proves that the head change did
  // it. The page itself is not shown in this test, so isHidden is asked, which reports the
  // widget's own state and not that of its parents.
  frame->hide();
  // An eight-channel head would disable the by-well choice outside test mode.
  Pick("cboHeadType", "8 channels");
  EXPECT_TRUE(byWell->isEnabled()) << "enabled states stay as they were";
  EXPECT_TRUE(W<QTableWidget>("flxWellSelect")->isEnabled());
  EXPECT_FALSE(frame->isHidden()) << "the frame's visibility is still set";

  // Outside test mode the head decides.
  form->setTestMode(false);
  Pick("cboHeadType", "12 channels");
  EXPECT_FALSE(byWell->isEnabled());
  EXPECT_FALSE(W<QTableWidget>("flxWellSelect")->isEnabled());
  EXPECT_FALSE(frame->isHidden());
}

TEST_F(MovePage, PatternListRefillsAndAnEmptyList) {
  Open(kSerialDilute);
  CmdFields doc;
  NewMove(doc);
  Pick("cboHeadType", "1 channel");
  ASSERT_EQ(W("cboIncrSequence")->count(), 16);
  // The ranges are then set backwards, from B2 to A1. The walk takes row B from right to left and
  // turns back along row A, hence B2, B1, A1, A2.
  W("cboIncrSequence")->setCurrentIndex(15); // BRSROW: from the bottom right
  Pick("cboRowStart", "B");
  Pick("cboRowEnd", "A");
  Pick("cboColumnStart", "2");
  Pick("cboColumnEnd", "1");
  const QString walked = W<QLineEdit>("txtSequence")->text();
  ASSERT_EQ(walked, "B2,B1,A1,A2,");
  // Item 16 has no place in a list of two: the refill selects none and the
  // text stays. (In test mode the controls' own refill is left out.)
  form->setTestMode(true);
  Pick("cboHeadType", "8 channels");
  EXPECT_EQ(W("cboIncrSequence")->count(), 2);
  EXPECT_EQ(W("cboIncrSequence")->currentIndex(), -1);
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), walked);
  // Otherwise the controls refill the list once more, from its first item.
  form->setTestMode(false);
  // Back to one channel, so that item 16 exists again and the next pick is a real change of head.
  Pick("cboHeadType", "1 channel");
  W("cboIncrSequence")->setCurrentIndex(15);
  Pick("cboHeadType", "8 channels");
  EXPECT_EQ(W("cboIncrSequence")->currentText(), "Start left move right");
  // Eight channels fill a column of the 96 plate, so the head stays in row A and moves across the
  // 12 columns.
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), "A1,A2,A3,A4,A5,A6,A7,A8,A9,A10,A11,A12,");
}

// The added plate has 6 rows and 8 columns, and the installed module offers no head for it. The
// page must cope with an empty head list, and the change of labware still counts as an edit
// although the well text stays.
TEST_F(MovePage, AFortyEightWellLabwareOnTheMicrotiterModule) {
  Open({{{"PlateType", "Item8"},
         "\"48 Plate\",PLATE,6,8,15,7,9,9,14.5,11.5,ROUND,10,1,2,1,1,0,0,0,1,1,1,1,1,0,1,1,1,5,0"}});
  CmdFields doc;
  const auto record = NewMove(doc);
  const QString before = W<QLineEdit>("txtSequence")->text();
  record->Changed = false;
  Pick("cboVesselType", "48 Plate");
  EXPECT_TRUE(record->Changed);
  EXPECT_EQ(Entries("cboHeadType"), QStringList());
  EXPECT_EQ(W("cboHeadType")->currentIndex(), -1);
  // No head: no pattern, a single position, and the text stays.
  EXPECT_EQ(Entries("cboIncrSequence"), QStringList());
  EXPECT_EQ(Entries("cboRowStart"), QStringList({"A"}));
  EXPECT_EQ(Entries("cboColumnStart"), QStringList({"1"}));
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), before);
  form->SetFields(doc, "MOVE.1");
  EXPECT_EQ(record->Value("cboHeadType").toString(), "");
  EXPECT_EQ(record->Value("SequenceList").toString(), before);
}

TEST_F(MovePage, AnEqualChoiceChangesNothing) {
  Open(kOneChannel);
  CmdFields doc;
  const auto record = NewMove(doc);
  // Row C serves as a marker: a refill would select the last row again, so a C that is still there
  // shows that the range lists were left alone.
  Pick("cboRowEnd", "C");
  const QString text = W<QLineEdit>("txtSequence")->text();
  struct Case {
    const char *list, *choice;
    bool changes;
  };
  // Stage 2 is of Stage 1's type and travel flags; the tall plate has the 96
  // plate's wells and increments; the reservoir position is of another type.
  const Case cases[] = {
      {"cboPosition", "Stage 2", false},        {"cboVesselType", "Tall Plate", false},
      {"cboPipetteModule", "SD Module", false}, {"cboHeadType", "1 channel", false},
      {"cboVesselType", "384 Plate", true},
  };
  // The cases run on one page and build on each other. The one that refills the lists comes last,
  // as it would wipe out the marker; P is the last of the 16 rows of a 384 plate.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.choice);
    record->Changed = false;
    Pick(c.list, c.choice);
    EXPECT_EQ(record->Changed, c.changes);
    EXPECT_EQ(W("cboRowEnd")->currentText(), c.changes ? "P" : "C") << "range lists refilled";
    EXPECT_EQ(W<QLineEdit>("txtSequence")->text() == text, !c.changes);
  }
}

TEST_F(MovePage, ByWellNeedsOneChannelAndAPositionThatAllowsIt) {
  Open(kOneChannel);
  CmdFields doc;
  NewMove(doc);
  ASSERT_TRUE(W<QRadioButton>("optByWell")->isEnabled());
  W<QRadioButton>("optByWell")->setChecked(true);
  // The reservoir position does not allow picking wells one by one.
  Pick("cboPosition", "Reservoir");
  EXPECT_FALSE(W<QRadioButton>("optByWell")->isEnabled());
  EXPECT_FALSE(W<QTableWidget>("flxWellSelect")->isEnabled());
  // With by-well no longer possible, the page must fall back to the other mode and not stay in a
  // disabled one.
  EXPECT_TRUE(W<QRadioButton>("optByIncrement")->isChecked());
}

TEST_F(MovePage, MarksOnlyInByWellMode) {
  Open(kOneChannel);
  CmdFields doc;
  const auto record = NewMove(doc);
  // The record is stored in incremental mode, so the list put in afterwards shows up as text but
  // leaves no marks in the grid. The loops start at 1 to pass over the label cells.
  form->SetFields(doc, "MOVE.1");
  record->SetValue("SequenceList", "A1,B3,");
  form->GetFields(doc, "MOVE.1");
  auto *grid = W<QTableWidget>("flxWellSelect");
  ASSERT_EQ(grid->rowCount(), 9);
  for (int r = 1; r < grid->rowCount(); ++r)
    for (int c = 1; c < grid->columnCount(); ++c)
      EXPECT_EQ(grid->item(r, c)->text(), "") << r << "," << c;
  EXPECT_EQ(W<QLineEdit>("txtSequence")->text(), "A1,B3,");
}

// A new command after the instrument file changed shows the file as it is
// now, also when the file changed back after a check had read it.
TEST_F(MovePage, ANewMoveSeesTheInstrumentFileAsItIsNow) {
  Open();
  CmdFields doc;
  NewMove(doc);
  ASSERT_EQ(W("cboPipetteModule")->currentText(), "96 Module");
  // The cache is not cleared in this test, so the page has to notice the changed file by itself
  // when the next command is shown.
  IniHelper().WriteValue("CageType", "Installed", IniFile(), "2");
  IniHelper().WriteValue("PlateType", "Item6", IniFile(),
                         "\"Taller Plate\",PLATE,8,12,120,7,9,9,14,11,ROUND,100,1,2,1,1,1,1,1,1,1,1,1,1,1,1,1,1,5,0");
  IniHelper().WriteValue("Position_1", "Item2", IniFile(),
                         "STAGE2,\"Second Stage\",PIPETTE,10000,30000,1,2,3,4,5,6,0,1,X,0,0,2,0,0,0");
  IniHelper().WriteValue("StageRiserType", "Item2", IniFile(), "\"Riser 20\",20,1,0,1,1,1,1,1,0,1,1");
  // The stored default names a riser that the line above has just added, so it can only be
  // selected if the risers are read again too.
  IniHelper().WriteValue("Settings_Move", "StageRiserType", IniFile(), "Riser 20");
  NewMove(doc, "MOVE.2");
  EXPECT_EQ(Entries("cboPosition"),
            QStringList({"Stage 1", "Second Stage", "Reservoir", "Tip Rack", "Tip Chute", "Deck Access"}));
  EXPECT_EQ(Entries("cboStageRiser"), QStringList({"Riser 10", "Riser 20"}));
  EXPECT_EQ(W("cboStageRiser")->currentText(), "Riser 20");
  EXPECT_EQ(Entries("cboPipetteModule"), QStringList({"96 Module", "SD Module"}));
  EXPECT_EQ(W("cboPipetteModule")->currentText(), "SD Module");
  EXPECT_EQ(Entries("cboVesselType"),
            QStringList({"96 Plate", "384 Plate", "1536 Plate", "Reservoir", "Taller Plate", "Deep Plate"}));
  EXPECT_EQ(W("cboHeadType")->currentText(), "1 channel");

  // A check reads the file while the other module is installed; the file
  // then returns to the text the page last loaded.
  IniHelper().WriteValue("CageType", "Installed", IniFile(), "1");
  NewMove(doc, "MOVE.3");
  IniHelper().WriteValue("CageType", "Installed", IniFile(), "2");
  // The check reads the file with module 2 installed, and then the file goes back to the text used
  // for MOVE.3. If the page compared the file only with what it last showed, it would see no
  // change and keep what the check had read.
  form->ValidateFields(*doc.Item("MOVE.3"), false);
  IniHelper().WriteValue("CageType", "Installed", IniFile(), "1");
  NewMove(doc, "MOVE.4");
  EXPECT_EQ(W("cboPipetteModule")->currentText(), "96 Module");
}

// The Move template of a file's commands, with the page under test.
class MoveTemplate final : public ICmd {
public:
  // Builds a shared pointer that points to the form but owns nothing, so the fixture's unique_ptr
  // stays the sole owner. The template must not be used after the form is gone.
  explicit MoveTemplate(ICmdForm *form) : form_(std::shared_ptr<ICmdForm>(), form) {}
  QString Key() const override { return QStringLiteral("MOVE"); }
  std::shared_ptr<ICmdForm> Form() override { return form_; }

private:
  std::shared_ptr<ICmdForm> form_;
};

// Reading a file has to give the same records as showing each command on the page. The test writes
// one file, reads it twice, passes one copy through the page and compares the two field by field.
TEST_F(MovePage, CommandsReadFromAFileAreWhatShowingThemMakesThem) {
  Open();
  CmdTemplates templates;
  templates.Add(std::make_shared<MoveTemplate>(form.get()));
  QTemporaryDir dir;
  CmdFields written;
  written.Add(nullptr, QString(), QStringLiteral("MAINSEQUENCE.1"));
  written.setNextKey(1);
  // Alike and different moves; the file's labware numbers are stale.
  for (const char *vessel : {"96 Plate", "384 Plate", "96 Plate", "Tall Plate", "384 Plate", "96 Plate"}) {
    const QString key = QStringLiteral("MOVE.%1").arg(written.NextKey());
    NewMove(written, key);
    Pick("cboVesselType", vessel);
    form->SetFields(written, key);
    // Set after SetFields, which would otherwise put the right number back. A 99 that is still
    // there after reading would show that the number was taken from the file as it stood.
    written.Item(key)->SetValue("VALIDATE:Register4", QVariant::fromValue(qint32(99)));
  }
  // Then positions and labware as a file may name them: of other types, in
  // other letter case, not offered there, or not offered at all.
  const struct {
    const char *position;
    const char *vessel;
  } named[] = {
      {"Reservoir", "Reservoir"},   {"Reservoir", "96 Plate"}, {"stage 2", "tall PLATE"},    {"Tip Chute", "96 Plate"},
      {"Deck Access", "Reservoir"}, {"Nowhere", "Deep Plate"}, {"Stage 1", "No such plate"}, {"Stage 2", ""},
      {"Tip Rack", "Tip Rack 300"}, {"Stage 1", "384 Plate"}};
  for (const auto &[position, vessel] : named) {
    const QString key = QStringLiteral("MOVE.%1").arg(written.NextKey());
    NewMove(written, key);
    form->SetFields(written, key);
    const auto record = written.Item(key);
    // Written straight into the record, because the page's lists could not be made to hold these
    // pairs.
    record->SetValue("cboPosition", QString::fromLatin1(position));
    record->SetValue("cboVesselType", QString::fromLatin1(vessel));
    record->SetValue("VALIDATE:Register4", QVariant::fromValue(qint32(99)));
  }
  written.FileInfo().Path = dir.path();
  written.FileInfo().Filename = QStringLiteral("moves.obs");
  ASSERT_TRUE(written.SaveFile(&templates));

  // Each call builds a new document, so the copies share no records. EXPECT is used because an
  // ASSERT cannot stand in a function that returns a value.
  const auto read = [&] {
    auto doc = std::make_unique<CmdFields>();
    doc->FileInfo().Path = dir.path();
    doc->FileInfo().Filename = QStringLiteral("moves.obs");
    EXPECT_TRUE(doc->ReadFile(&templates));
    return doc;
  };
  // The labware numbers of the six moves picked through the page.
  const auto registers = [](const CmdFields &doc) {
    QList<int> numbers;
    for (const auto &record : doc)
      if (record->Key.startsWith("MOVE."))
        numbers << record->Value("VALIDATE:Register4").toInt();
    // The first six moves were picked on the page; the cut drops the ones with odd names that
    // follow.
    return numbers.mid(0, 6);
  };

  const auto fromFile = read();
  // The number is the item's place in the file's labware section, not in the list on the page.
  // Tall Plate is fifth among those offered on a stage but is item 6 in the file, so it gets 6.
  EXPECT_EQ(registers(*fromFile), QList<int>({1, 2, 1, 6, 2, 1}));
  // The same file with every command loaded through the page in turn.
  const auto shown = read();
  for (const auto &record : *shown)
    if (record->Key.startsWith("MOVE."))
      form->GetFields(*shown, record->Key);
  for (const auto &record : *shown) {
    if (!record->Key.startsWith("MOVE."))
      continue;
    const auto other = fromFile->Item(record->Key);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Text, record->Text) << qPrintable(record->Key);
    EXPECT_EQ(other->Changed, record->Changed) << qPrintable(record->Key);
    // An assertion, so that the loop below does not run past the end of the shorter record. Items
    // count from 1.
    ASSERT_EQ(other->Count(), record->Count());
    for (int i = 1; i <= record->Count(); ++i) {
      const auto mine = other->Item(i);
      const auto theirs = record->Item(i);
      EXPECT_EQ(mine->Key, theirs->Key);
      EXPECT_EQ(mine->Value, theirs->Value) << qPrintable(record->Key + u' ' + mine->Key);
      // The type is checked apart from the value, because QVariant can treat numbers of different
      // types as equal.
      EXPECT_EQ(mine->Value.typeId(), theirs->Value.typeId()) << qPrintable(record->Key + u' ' + mine->Key);
    }
  }

  // Once the labware list reads otherwise, the numbers follow it.
  IniHelper ini;
  // Items 1 and 2 trade places while the saved moves stay untouched. Reading again must turn 1, 2,
  // 1, 6, 2, 1 into 2, 1, 2, 6, 1, 2, with Tall Plate still at 6.
  ini.WriteValue("PlateType", "Item1", IniFile(),
                 "\"384 Plate\",PLATE,16,24,14,3,4.5,4.5,14,11,SQUARE,10,1,2,1,0,1,0,0,0,0,1,1,1,1,1,1,1,5,0");
  ini.WriteValue("PlateType", "Item2", IniFile(),
                 "\"96 Plate\",PLATE,8,12,15,7,9,9,14.5,11.5,ROUND,10,1,2,1,1,0,0,0,1,1,1,1,1,0,1,1,1,5,0");
  EXPECT_EQ(registers(*read()), QList<int>({2, 1, 2, 6, 1, 2}));
}

} // namespace
