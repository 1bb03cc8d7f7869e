/*
 * Checks the helpers that look up list entries, fill lists from an ini file and push values into
 * controls, mostly by running small tables of cases against real Qt widgets. The ini tests write
 * their own text to Pellion.ini, drop the cached copy and only then call the helper. The two memo
 * tests drive one memo through a row of changes, so their steps depend on the order in which they
 * stand. The SetControlValue tests share a fixture that builds a form anew for each test and
 * reaches its controls by object name.
 */
#include "field.h"
#include "imagecombo.h"
#include "inihelper.h"
#include "iniitemindex.h"
#include "listhelpers.h"
#include "listindexmemo.h"
#include "summarymemo.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

namespace {

using testsupport::DataDir;
using testsupport::WriteFile;

// The cache is cleared after the write, so that the next read takes the new text and not what an
// earlier test left behind.
void WritePellionIni(const QByteArray &text) {
  WriteFile(DataDir() + "/Pellion.ini", text);
  IniHelper::ClearCache();
}

QStringList Entries(const QComboBox &combo) {
  QStringList entries;
  for (int i = 0; i < combo.count(); ++i)
    entries << combo.itemText(i);
  return entries;
}

// ---- list look-ups --------------------------------------------------------------

TEST(FindListIndex, IgnoresCaseAndGivesZeroWhenNothingMatches) {
  QComboBox combo;
  combo.addItems({"Right", "Left", "left"});
  // The first match in row order wins even over an exact one further down: "left" stops at "Left"
  // in row 1 and never reaches row 2.
  EXPECT_EQ(FindListIndex("left", &combo), 1);
  EXPECT_EQ(FindListIndex("RIGHT", &combo), 0);
  // A miss gives 0 just as a hit in the first row does, so a caller cannot tell the two apart by
  // the result.
  EXPECT_EQ(FindListIndex("Back", &combo), 0);
  // The cast picks the overload, since a bare nullptr would fit both the combo and the list
  // widget.
  EXPECT_EQ(FindListIndex("Left", static_cast<QComboBox *>(nullptr)), 0);
  QComboBox empty;
  EXPECT_EQ(FindListIndex("Left", &empty), 0);

  QListWidget list;
  list.addItems({"Water", "Ethanol"});
  EXPECT_EQ(FindListIndex("ETHANOL", &list), 1);
  EXPECT_EQ(FindListIndex("x", static_cast<QListWidget *>(nullptr)), 0);
  EXPECT_EQ(FindListIndex("b", QStringList{"a", "B"}), 1);
}

TEST(ListIndexMemo, FindsWhatFindListIndexFindsAfterEveryChangeOfTheList) {
  // Held by pointer so that the combo can be destroyed below while the memo made for it lives on.
  auto combo = std::make_unique<QComboBox>();
  combo->addItems({"Right", "Left", "left"});
  ListIndexMemo memo(combo.get());
  // "Back" and "Top" are missing at first and come in with later steps, so a miss that was kept
  // must be dropped as well as a hit.
  const QStringList asked = {"left", "LEFT", "Right", "Back", "Top", ""};
  const struct {
    const char *what;
    std::function<void(QComboBox &)> change;
  } steps[] = {
      {"as filled", [](QComboBox &) {}},
      {"an entry put first", [](QComboBox &c) { c.insertItem(0, "Back"); }},
      {"an entry added last", [](QComboBox &c) { c.addItem("Top"); }},
      {"an entry taken out", [](QComboBox &c) { c.removeItem(0); }},
      {"an entry's text changed", [](QComboBox &c) { c.setItemText(1, "Top"); }},
      {"cleared and filled again",
       [](QComboBox &c) {
         c.clear();
         c.addItems({"Left", "Right", "Back"});
       }},
      {"the entries sorted", [](QComboBox &c) { c.model()->sort(0); }},
      {"another model",
       [](QComboBox &c) {
         // The combo is the parent and so deletes the model with itself.
         auto *model = new QStandardItemModel(&c);
         for (const char *text : {"Top", "left", "Back"})
           model->appendRow(new QStandardItem(QString::fromLatin1(text)));
         c.setModel(model);
       }},
      {"an entry added to it", [](QComboBox &c) { c.insertItem(0, "Right"); }},
  };
  for (const auto &step : steps) {
    // The changes add up on one combo. After the text change, for example, the rows are Right,
    // Top, left, Top: "left" moves from row 1 to row 2 and "Top" from row 3 to row 1, so an index
    // kept from the step before would be wrong for both.
    step.change(*combo);
    for (int pass = 0; pass < 2; ++pass) // the second pass meets what was kept
      for (const QString &text : asked)
        EXPECT_EQ(memo.Find(text), FindListIndex(text, combo.get())) << step.what << ": " << text.toStdString();
  }
  combo.reset();
  EXPECT_EQ(memo.Find("Left"), 0) << "a list gone";
}

TEST(SummaryMemo, MakesTheTextAgainOnlyWhenAPartDiffersInValueOrType) {
  SummaryMemo memo;
  // Counts the runs of the maker, which the memo should call only when it cannot hand out the text
  // it kept.
  int made = 0;
  const auto text = [&](std::initializer_list<QVariant> parts) {
    return memo.Text(parts, [&] {
      ++made;
      QStringList texts;
      // The type name goes into the text because 3.0 and 3.0f both print as "3"; an invalid
      // QVariant may have no type name, hence "none".
      for (const QVariant &part : parts)
        texts << QString::fromLatin1(part.typeName() ? part.typeName() : "none") + u':' + part.toString();
      return texts.join(u' ');
    });
  };
  // Each row is compared with the one before it, so the order matters. The third row builds "Mix"
  // at run time: equal text in another buffer must count as unchanged. Later rows change only the
  // number's type, then add a part, change it, or change the case of a letter.
  const struct {
    std::initializer_list<QVariant> parts;
    bool makes;
  } cases[] = {
      {{QStringLiteral("Mix"), 3.0}, true},
      {{QStringLiteral("Mix"), 3.0}, false},
      {{QString(QStringLiteral("Mi")) + u'x', 3.0}, false},
      {{QStringLiteral("Mix"), QVariant::fromValue(3.0f)}, true},
      {{QStringLiteral("Mix"), QVariant::fromValue<qint16>(3)}, true},
      {{QStringLiteral("Mix"), QVariant::fromValue<qint32>(3)}, true},
      {{QStringLiteral("Mix"), QVariant::fromValue<qint32>(3), true}, true},
      {{QStringLiteral("Mix"), QVariant::fromValue<qint32>(3), false}, true},
      {{QStringLiteral("Mix"), QVariant::fromValue<qint32>(3), QVariant()}, true},
      {{QStringLiteral("mix"), QVariant::fromValue<qint32>(3), QVariant()}, true},
      {{QStringLiteral("mix"), QVariant::fromValue<qint32>(3), QVariant()}, false},
  };
  for (const auto &c : cases) {
    const int before = made;
    QStringList expected;
    for (const QVariant &part : c.parts)
      expected << QString::fromLatin1(part.typeName() ? part.typeName() : "none") + u':' + part.toString();
    // The expected text is built apart from the memo, so a stale text shows here even if the count
    // of runs is right.
    EXPECT_EQ(text(c.parts), expected.join(u' '));
    EXPECT_EQ(made > before, c.makes) << expected.join(u' ').toStdString();
  }
}

TEST(FindComboIndex, ComparesExactlyAndDoesNotPassOverAMissingCombo) {
  QComboBox combo;
  combo.addItems({"Right", "Left"});
  EXPECT_EQ(FindComboIndex(&combo, "left"), qint16(0)) << "case counts";
  EXPECT_EQ(FindComboIndex(&combo, "Left"), qint16(1));
  EXPECT_EQ(FindComboIndex(&combo, ""), qint16(0));
  EXPECT_EQ(FindComboIndex(nullptr, ""), qint16(0));
  // Without a combo only the empty text gives 0. Any other text gives no index at all, which keeps
  // a missing combo apart from a text that is not in the list, as "left" was above.
  EXPECT_EQ(FindComboIndex(nullptr, "Left"), std::nullopt);
}

// ---- SetControlValue ------------------------------------------------------------

class SetControlValueTest : public ::testing::Test {
protected:
  // The combo starts on its last entry, so that both a match in row 1 and the fallback to row 0
  // show as a change.
  void SetUp() override {
    combo = add<QComboBox>("cboLiquid");
    combo->addItems({"Water", "Ethanol", "DMSO"});
    combo->setCurrentIndex(2);
    images = add<ImageCombo>("cboTouch");
    images->AddItem("LEFT", "Left");
    images->AddItem("RIGHT", "Right");
    images->AddItem("TOP", "Back");
    check = add<QCheckBox>("chkBlowOut");
    option = add<QRadioButton>("optSlow");
    edit = add<QLineEdit>("txtVolume");
    label = add<QLabel>("lblSummary");
    list = add<QListWidget>("lstPlates");
    list->addItems({"Plate A", "Plate B"});
  }
  // The object name is what ties a control to a field's Key. The frame owns the control, so the
  // caller must not delete it.
  template <class T> T *add(const QString &name) {
    auto *w = new T(frame);
    w->setObjectName(name);
    return w;
  }
  // Returns the field so that a test can check the Value stored in it as well as the effect on the
  // control.
  Field set(const QString &key, const QVariant &value) {
    Field field;
    field.Key = key;
    SetControlValue(&form, field, value);
    return field;
  }

  // Must be declared before frame, whose initializer takes its address. Destroying the form
  // deletes the frame and the controls in it, so the pointers below own nothing.
  QWidget form;
  QWidget *frame = new QWidget(&form); // controls sit below the form, at any depth
  QComboBox *combo = nullptr;
  ImageCombo *images = nullptr;
  QCheckBox *check = nullptr;
  QRadioButton *option = nullptr;
  QLineEdit *edit = nullptr;
  QLabel *label = nullptr;
  QListWidget *list = nullptr;
};

TEST_F(SetControlValueTest, ComboSelectsByTextAndFallsBackToTheFirstEntry) {
  set("cboLiquid", "ethanol");
  EXPECT_EQ(combo->currentIndex(), 1);
  const Field field = set("cboLiquid", "Glycerol");
  EXPECT_EQ(combo->currentIndex(), 0) << "a value not in the list selects the first entry";
  EXPECT_EQ(field.Value, QVariant("Glycerol")) << "the field still takes the value";
}

TEST_F(SetControlValueTest, ImageComboSelectsByKeyOrOneBasedPosition) {
  set("cboTouch", "RIGHT");
  EXPECT_EQ(images->currentIndex(), 1);
  set("cboTouch", 3);
  EXPECT_EQ(images->currentIndex(), 2);
  set("cboTouch", 1.0);
  EXPECT_EQ(images->currentIndex(), 0);
  // Positions run from 1 to 3 here, so 9 and 0 are out of range, and "MIDDLE" is no key. True is
  // not read as position 1, which would select row 0.
  for (const QVariant &unusable : {QVariant(9), QVariant(0), QVariant("MIDDLE"), QVariant(true)}) {
    // Starting from row 1 makes a fallback to the first entry visible; unlike the plain combo,
    // this one keeps its selection.
    images->setCurrentIndex(1);
    set("cboTouch", unusable);
    EXPECT_EQ(images->currentIndex(), 1) << unusable.toString().toStdString();
  }
}

TEST_F(SetControlValueTest, CheckBoxTakesTheAbsoluteValue) {
  // The absolute value is taken as the Qt check state: -1 becomes 1, Checked, and 2 is
  // PartiallyChecked. With 5 and "yes", which name no state, the box stays as it was.
  struct Case {
    QVariant value;
    Qt::CheckState before;
    Qt::CheckState after;
  } cases[] = {
      {true, Qt::Unchecked, Qt::Checked},
      {false, Qt::Checked, Qt::Unchecked},
      {-1, Qt::Unchecked, Qt::Checked},
      {1, Qt::Unchecked, Qt::Checked},
      {0, Qt::Checked, Qt::Unchecked},
      {QString("1"), Qt::Unchecked, Qt::Checked},
      {2, Qt::Unchecked, Qt::PartiallyChecked},
      {5, Qt::Checked, Qt::Checked},
      {QString("yes"), Qt::Checked, Qt::Checked},
  };
  for (const auto &c : cases) {
    // Setting PartiallyChecked switches tristate on in Qt, so it is reset before each case.
    check->setTristate(false);
    check->setCheckState(c.before);
    const Field field = set("chkBlowOut", c.value);
    EXPECT_EQ(check->checkState(), c.after) << c.value.toString().toStdString();
    // The field keeps the value as given, -1 for instance, not the state made from it.
    EXPECT_EQ(field.Value, c.value);
  }
}

TEST_F(SetControlValueTest, OptionButtonAndTextControls) {
  set("optSlow", true);
  EXPECT_TRUE(option->isChecked());
  set("txtVolume", 2.5);
  EXPECT_EQ(edit->text(), "2.5");
  set("txtVolume", QVariant::fromValue(0.1f));
  // A float is written with its own precision; printed as a double it would show the digits of its
  // rounding error.
  EXPECT_EQ(edit->text(), "0.1");
  set("txtVolume", true);
  EXPECT_EQ(edit->text(), "True");
  set("txtVolume", QVariant::fromValue(qint16(250)));
  EXPECT_EQ(edit->text(), "250");
  set("lblSummary", "Aspirate 50 uL");
  EXPECT_EQ(label->text(), "Aspirate 50 uL");
  set("lstPlates", "plate b");
  EXPECT_EQ(list->currentRow(), 1);
}

TEST_F(SetControlValueTest, EveryElementOfAControlArrayAndNoControlAtAll) {
  // Elements of a control array are named by the key, an underscore and an index. "txtOffsetX"
  // only begins with the key and must stay untouched.
  auto *first = add<QLineEdit>("txtOffset_0");
  auto *second = add<QLineEdit>("txtOffset_1");
  auto *other = add<QLineEdit>("txtOffsetX");
  set("txtOffset", 7);
  EXPECT_EQ(first->text(), "7");
  EXPECT_EQ(second->text(), "7");
  EXPECT_EQ(other->text(), "");

  const Field field = set("txtNothing", 3);
  EXPECT_EQ(field.Value, QVariant(3));
  Field noForm;
  noForm.Key = "txtVolume";
  SetControlValue(static_cast<QObject *>(nullptr), noForm, 4);
  EXPECT_EQ(noForm.Value, QVariant(4));
}

TEST_F(SetControlValueTest, AValueSetByCodeRunsTheHandlerAlsoWhenUnchanged) {
  auto *slider = add<QSlider>("hsbSpeed");
  slider->setRange(1, 100);
  slider->setValue(40);
  check->setChecked(true);
  combo->setCurrentIndex(1);
  edit->setText("5");
  int comboRuns = 0, checkRuns = 0, editRuns = 0, sliderRuns = 0, optionRuns = 0;
  // Connected after the starting values are set, so that the setup does not count as a run.
  QObject::connect(combo, &QComboBox::currentIndexChanged, [&] { ++comboRuns; });
  QObject::connect(check, &QCheckBox::toggled, [&] { ++checkRuns; });
  QObject::connect(edit, &QLineEdit::textChanged, [&] { ++editRuns; });
  QObject::connect(slider, &QSlider::valueChanged, [&] { ++sliderRuns; });
  QObject::connect(option, &QRadioButton::toggled, [&] { ++optionRuns; });

  // Unchanged values: each handler runs once.
  set("cboLiquid", "Ethanol");
  set("chkBlowOut", true);
  set("txtVolume", "5");
  set("hsbSpeed", 40);
  set("optSlow", false);
  // Qt emits these signals only on a change, so for an unchanged value SetControlValue itself has
  // to see that the handler runs.
  EXPECT_EQ(comboRuns, 1);
  EXPECT_EQ(checkRuns, 1);
  EXPECT_EQ(editRuns, 1);
  EXPECT_EQ(sliderRuns, 1);
  EXPECT_EQ(optionRuns, 1);

  // Changed values: Qt's own signal, once, not twice.
  set("cboLiquid", "DMSO");
  set("chkBlowOut", false);
  set("hsbSpeed", 60);
  // One run from the unchanged value and one from the change; 3 would mean that the forced run
  // came on top of Qt's signal.
  EXPECT_EQ(comboRuns, 2);
  EXPECT_EQ(checkRuns, 2);
  EXPECT_EQ(sliderRuns, 2);

  // A value the control does not take runs nothing.
  set("chkBlowOut", QString("yes"));
  set("hsbSpeed", QString("fast"));
  EXPECT_EQ(checkRuns, 2);
  EXPECT_EQ(sliderRuns, 2);
}

// ---- FillListFromIni ------------------------------------------------------------

TEST(FillListFromIni, ReadsEntriesZeroToNineAndThenUpToTheFirstGap) {
  // Gaps are passed over up to Item9; beyond it reading goes on only while no number is missing.
  // In [Ten] Item9 is missing, so Item10 is not read, while in [Three] Items 9 and 10 are read and
  // the gap at 11 hides Item12. In [Zero], Items 3 and 4 give no row.
  WritePellionIni("[One]\nItem1=\"A\"\nItem9=\"B\"\n"
                  "[Two]\nItem1=\"A\"\nItem12=\"B\"\n"
                  "[Ten]\nItem1=\"A\"\nItem10=\"B\"\n"
                  "[Three]\nItem9=\"A\"\nItem10=\"B\"\nItem12=\"C\"\n"
                  "[Zero]\nItem0=\"Z\",1\nItem3=\"\",x\nItem4=\",\"\nItem5=Plain\n");
  struct Case {
    const char *section;
    QStringList names;
    QList<int> items;
  } cases[] = {
      {"One", {"A", "B"}, {1, 9}},      {"Two", {"A"}, {1}}, {"Ten", {"A"}, {1}}, {"Three", {"A", "B"}, {9, 10}},
      {"Zero", {"Z", "Plain"}, {0, 5}}, {"Missing", {}, {}},
  };
  for (const auto &c : cases) {
    QComboBox combo;
    // Must be gone after the call, even when the section does not exist.
    combo.addItem("left over");
    FillListFromIni(&combo, c.section);
    EXPECT_EQ(Entries(combo), c.names) << c.section;
    // Each row carries its item number as data, not its row: "B" in [One] stands in row 1 and
    // holds 9. The double bound keeps the loop inside both lists if the counts differ.
    for (int i = 0; i < c.items.size() && i < combo.count(); ++i)
      EXPECT_EQ(combo.itemData(i).toInt(), c.items[i]) << c.section;
    // Qt selects the first entry added to an empty combo by itself, so having no selection takes a
    // deliberate step.
    EXPECT_EQ(combo.currentIndex(), -1) << c.section << ": nothing to select";
  }
}

TEST(FillListFromIni, SelectsTheEntryNamedByDefaultOrInstalled) {
  // The name to select follows a second equals sign inside the value, with or without quotes.
  // "Installed=2" has none and selects nothing.
  WritePellionIni("[Quoted]\nDefault=Liquid=\"Ethanol\"\nItem1=\"Water\"\nItem2=\"Ethanol\"\n"
                  "[Bare]\nDefault=x=Water\nItem1=\"Water\"\nItem2=\"Ethanol\"\n"
                  "[Installed]\nInstalled=Tip=\"Ethanol\"\nItem1=\"Water\"\nItem2=\"Ethanol\"\n"
                  "[Number]\nInstalled=2\nItem1=\"Water\"\nItem2=\"Ethanol\"\n"
                  "[Twice]\nDefault==\"Water\"\nItem1=\"Water\"\nItem2=\"Water\"\n"
                  "[CaseCounts]\nDefault=x=ethanol\nItem1=\"Water\"\nItem2=\"Ethanol\"\n"
                  "[DefaultFirst]\nDefault=x=Water\nInstalled=x=Ethanol\nItem1=\"Water\"\nItem2=\"Ethanol\"\n");
  struct Case {
    const char *section;
    // Of two equal names the last is selected, so [Twice] gives row 1. The comparison is exact,
    // and Default goes before Installed when both are there.
    int selected;
  } cases[] = {
      {"Quoted", 1}, {"Bare", 0},        {"Installed", 1},    {"Number", -1},
      {"Twice", 1},  {"CaseCounts", -1}, {"DefaultFirst", 0},
  };
  for (const auto &c : cases) {
    QComboBox combo;
    FillListFromIni(&combo, c.section);
    EXPECT_EQ(combo.count(), 2) << c.section;
    EXPECT_EQ(combo.currentIndex(), c.selected) << c.section;
  }
}

TEST(FillListFromIni, FiltersOnFieldsWithoutRegardToCase) {
  WritePellionIni("[TipType]\n"
                  "Item1=\"Tip 30\",Microtiter,5\n"
                  "Item2=\"Tip 1250\",SERIALDILUTE,5\n"
                  "Item3=\"Tip 300 NC\",MICROTITER NCFILL,5\n"
                  "Item4=\"Bare\"\n"
                  "Item5=\"Tip 12\",MICROTITER,5\n");
  QComboBox combo;
  // The arguments are a field and the text it must contain, then a field and the text it must not
  // contain; -1 switches a filter off. "MICROTITER NCFILL" passes the first filter because
  // containing the text is enough.
  FillListFromIni(&combo, "TipType", 1, "MICROTITER", -1, "");
  EXPECT_EQ(Entries(combo), (QStringList{"Tip 30", "Tip 300 NC", "Tip 12"})) << "an entry without field 1 is left out";
  FillListFromIni(&combo, "TipType", -1, "", 1, "ncfill");
  // "Bare" is left out here too: an entry without the tested field fails the excluding filter as
  // well.
  EXPECT_EQ(Entries(combo), (QStringList{"Tip 30", "Tip 1250", "Tip 12"}));
  FillListFromIni(&combo, "TipType", 1, "MICROTITER", 1, "NCFILL");
  EXPECT_EQ(Entries(combo), (QStringList{"Tip 30", "Tip 12"}));
  EXPECT_EQ(combo.itemData(1).toInt(), 5);
}

TEST(FillListFromIni, TellsListenersOnlyOfTheFinalSelection) {
  WritePellionIni("[Volumetric]\nDefault=x=Ethanol\nItem1=\"Water\"\nItem2=\"Ethanol\"\n");
  QComboBox combo;
  combo.addItem("old");
  // Attached after "old" is added, because that already selects it and emits the signal.
  QSignalSpy changes(&combo, &QComboBox::currentIndexChanged);
  FillListFromIni(&combo, "Volumetric");
  // Clearing and refilling would emit several changes on their own; the assertion also guards the
  // access to the first one below.
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes.at(0).at(0).toInt(), 1);
}

// ---- FillTipTouchList, EnableControl, FindIniItemIndex ------------------------------------

TEST(FillTipTouchList, LocationsInOrderWithTheFirstSelected) {
  ImageCombo combo;
  combo.AddItem("OLD", "old");
  FillTipTouchList(&combo, false);
  const QStringList keys{"LEFT", "RIGHT", "TOP", "BOTTOM", "TOPLEFT", "TOPRIGHT", "BOTTOMLEFT", "BOTTOMRIGHT"};
  const QStringList texts{"Left",
                          "Right",
                          "Back",
                          "Front",
                          "Back left corner",
                          "Back right corner",
                          "Front left corner",
                          "Front right corner"};
  // Stops the test here on a wrong count, since the loop indexes keys and texts by row.
  ASSERT_EQ(combo.count(), 8);
  for (int i = 0; i < combo.count(); ++i) {
    EXPECT_EQ(combo.ItemKey(i), keys[i]);
    EXPECT_EQ(combo.itemText(i), texts[i]);
    EXPECT_FALSE(combo.itemIcon(i).isNull()) << keys[i].toStdString();
  }
  EXPECT_EQ(combo.currentIndex(), 0);

  // Moves off the first row, so that the refill has to select it again.
  combo.setCurrentIndex(3);
  FillTipTouchList(&combo, true);
  ASSERT_EQ(combo.count(), 9);
  EXPECT_EQ(combo.ItemKey(8), "WELLBOTTOM");
  EXPECT_EQ(combo.itemText(8), "Well bottom (dry)");
  EXPECT_EQ(combo.currentIndex(), 0);
}

TEST(EnableControl, GreysTheBackgroundAndDisables) {
  QLineEdit edit;
  EnableControl(&edit, false);
  EXPECT_FALSE(edit.isEnabled());
  // Compared with the application's palette and not with fixed colours, so the test holds under
  // any style.
  EXPECT_EQ(edit.palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
  EnableControl(&edit, true);
  EXPECT_TRUE(edit.isEnabled());
  EXPECT_EQ(edit.palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
  EnableControl(nullptr, true);
}

TEST(FindIniItemIndex, MatchesAFieldWithoutRegardToCaseUpToTheFirstGap) {
  // The result is the item number of the first match, or 0. "microtiter" in field 1 fits Item1 and
  // Item4 and gives 1. Item3 is missing, so "8 Channel" is never reached; unlike FillListFromIni,
  // this search stops at a gap below 10 too. Quotes are not part of a field, and a field number
  // past the end matches nothing.
  WritePellionIni("[HeadType]\n"
                  "Item1=\"96 Channel\",MICROTITER,50\n"
                  "Item2=\"1 Channel\",SerialDilute,1250\n"
                  "Item4=\"8 Channel\",MICROTITER,300\n");
  struct Case {
    const char *text;
    qint16 field;
    qint16 expected;
  } cases[] = {
      {"1 channel", 0, 2}, {"96 Channel", 0, 1}, {"SERIALDILUTE", 1, 2}, {"microtiter", 1, 1},     {"1250", 2, 2},
      {"8 Channel", 0, 0}, {"Nothing", 0, 0},    {"50", 7, 0},           {"\"96 Channel\"", 0, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FindIniItemIndex("HeadType", c.text, c.field), c.expected) << c.text;
  EXPECT_EQ(FindIniItemIndex("headtype", "1 Channel", 0), 2) << "section names ignore case";
  EXPECT_EQ(FindIniItemIndex("Missing", "x", 0), 0);
}

} // namespace
