/*
 * Checks the stage map command: which labware each of the six stage positions offers, and how its
 * form moves descriptions and record numbers between its lists and a document record. An
 * instrument file is written before a form loads, because the offered labware comes from its
 * [PlateType] section. List cboVessel n pairs with VALIDATE:Register n + 7, so list 1 uses
 * Register8 and list 6 uses Register13. GetFields shows a record on the form, SetFields stores the
 * form back, and the tests watch when Changed is set between the two.
 */
#include "cmdfields.h"
#include "dropdowncombo.h"
#include "fields.h"
#include "stagemap/frmcmd.h"
#include "stagemap/stagemap.h"
#include "testsupport.h"
#include "utilitytestsupport.h"

#include <QGroupBox>

#include <gtest/gtest.h>

namespace {

using utiltest::AddQuery;

// 28 fields: description, 20 fields, six stage flags (21..26), availability (27).
QString Plate(const QString &description, const QString &stages, const QString &available) {
  // The description must bring its own quotes, and `stages` must be six characters long, or the
  // availability flag no longer lands on index 27.
  QStringList fields = {description};
  for (int i = 1; i <= 20; ++i)
    fields << "0";
  for (const QChar flag : stages)
    fields << QString(flag);
  fields << available;
  return fields.join(',');
}

// Item4 is left out on purpose: reading ends at the missing number, so Item5 is not offered
// although its flags are all 1. Item3 is numbered in sequence but unavailable.
void WriteLabware() {
  utiltest::WriteInstrument(true, true,
                            "[PlateType]\r\n"
                            "Item1=" +
                                Plate("\"Zebra \"\"Deep\"\" Plate\"", "111111", "1") + "\r\n" +
                                "Item2=" + Plate("\"Alpha Plate\"", "100000", "1") + "\r\n" +
                                "Item3=" + Plate("\"Hidden Plate\"", "111111", "0") + "\r\n" +
                                "Item5=" + Plate("\"After Gap\"", "111111", "1") + "\r\n");
}

// Joins each entry with its record number, so "Alpha Plate=2" means the plate of Item2; record 0
// is the "Position Empty" entry, which has no item.
QStringList Descriptions(int position) {
  QStringList texts;
  for (const auto &entry : stagemap::VesselEntries(position))
    texts << entry.Description + "=" + QString::number(entry.Record);
  return texts;
}

TEST(StageMapLists, OfferAvailableLabwareOfThePositionUpToTheFirstGap) {
  WriteLabware();
  EXPECT_EQ(Descriptions(1), QStringList({"Alpha Plate=2", "Position Empty=0", "Zebra Deep Plate=1"}));
  EXPECT_EQ(Descriptions(2), QStringList({"Position Empty=0", "Zebra Deep Plate=1"}));
}

TEST(StageMapLists, WithoutLabwareOnlyPositionEmpty) {
  utiltest::WriteInstrument();
  EXPECT_EQ(Descriptions(6), QStringList({"Position Empty=0"}));
}

// The x stands at position 2, so "Odd" is offered for position 1 but not for 2. The three-field
// Item2 has no stage flags and appears in neither list.
TEST(StageMapLists, ARecordWithNonBooleanFlagsIsNotOffered) {
  utiltest::WriteInstrument(true, true,
                            "[PlateType]\r\nItem1=" + Plate("\"Odd\"", "1x1111", "1") + "\r\nItem2=\"Short\",1,1\r\n");
  EXPECT_EQ(Descriptions(1), QStringList({"Odd=1", "Position Empty=0"}));
  EXPECT_EQ(Descriptions(2), QStringList({"Position Empty=0"}));
}

class StageMapForm : public ::testing::Test {
protected:
  // The labware has to be on disk before Load() runs.
  void SetUp() override {
    WriteLabware();
    form = std::make_unique<stagemap::frmCmd>();
    form->Load();
  }
  DropDownCombo *list(int n) { return form->Frame()->findChild<DropDownCombo *>(QString("cboVessel%1").arg(n)); }
  std::unique_ptr<stagemap::frmCmd> form;
};

TEST_F(StageMapForm, ANewCommandHasEmptyListsAndLockedRegisters) {
  CmdFields doc;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "StageMap.3");
  QStringList keys;
  for (const auto &field : *record)
    keys << field->Key;
  EXPECT_EQ(keys.mid(0, 8), QStringList({"cboVessel1", "cboVessel2", "cboVessel3", "cboVessel4", "cboVessel5",
                                         "cboVessel6", "VALIDATE:Register8", "VALIDATE:Register8Locked"}));
  EXPECT_EQ(keys.last(), "VALIDATE:Register13Locked");
  EXPECT_EQ(record->Value("cboVessel3"), QVariant(QString()));
  EXPECT_EQ(record->Value("VALIDATE:Register10"), QVariant::fromValue(qint16(0)));
  EXPECT_EQ(record->Item("cboVessel6")->Caption, "Vessel at Stage Position 6");
  EXPECT_EQ(record->Text, "Stage Map ");
  EXPECT_FALSE(record->Changed);
}

// Vessel 1 is stored in lower case: GetFields still finds record 2 for it, and SetFields writes
// back the library's spelling.
TEST_F(StageMapForm, ShowAndSetKeepEveryDescriptionAndPickingMarksChanged) {
  CmdFields doc;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "StageMap.3");
  record->SetValue("cboVessel1", "alpha plate");
  record->SetValue("cboVessel2", "Zebra Deep Plate");
  record->SetValue("cboVessel3", "Retired Plate"); // no longer in the library
  // No plate has record 7, so a register that was looked up again or reset would show.
  record->SetValue("VALIDATE:Register10", QVariant::fromValue(qint32(7)));

  // A second form instance whose lists were never filled.
  stagemap::frmCmd fresh;
  fresh.Load();
  fresh.GetFields(doc, "StageMap.3");
  EXPECT_FALSE(record->Changed);
  EXPECT_EQ(record->Value("VALIDATE:Register8"), QVariant::fromValue(qint32(2)));
  EXPECT_EQ(record->Value("VALIDATE:Register9"), QVariant::fromValue(qint32(1)));
  EXPECT_EQ(record->Value("VALIDATE:Register10"), QVariant::fromValue(qint32(7)))
      << "an unknown description keeps its register";

  fresh.SetFields(doc, "StageMap.3");
  EXPECT_EQ(record->Value("cboVessel1"), QVariant("Alpha Plate"));
  EXPECT_EQ(record->Value("cboVessel2"), QVariant("Zebra Deep Plate"));
  EXPECT_EQ(record->Value("cboVessel3"), QVariant("Retired Plate")) << "nothing picked: nothing lost";
  EXPECT_EQ(record->Value("VALIDATE:Register10"), QVariant::fromValue(qint32(7)));

  auto *four = fresh.Frame()->findChild<DropDownCombo *>("cboVessel4");
  four->setCurrentIndex(four->findText("Position Empty"));
  // Picking an entry marks the record at once, before SetFields stores anything.
  EXPECT_TRUE(record->Changed);
  fresh.SetFields(doc, "StageMap.3");
  EXPECT_EQ(record->Value("VALIDATE:Register11"), QVariant::fromValue(qint32(0)));
}

TEST_F(StageMapForm, OpeningAListRefillsItWithoutMarkingTheCommand) {
  CmdFields doc;
  const auto record = doc.Add(form.get(), "MAINSEQUENCE.1", "StageMap.3");
  form->GetFields(doc, "StageMap.3");
  // Emits the signal by hand, as opening the list would. The three entries are Alpha Plate,
  // Position Empty and Zebra Deep Plate; none is selected because the stored description is empty.
  emit list(1)->dropDown();
  EXPECT_EQ(list(1)->count(), 3);
  EXPECT_EQ(list(1)->currentIndex(), -1);
  EXPECT_FALSE(record->Changed);
}

// The run list holds only the QUERY record and no StageMap.3.1 entry. Whichever pass flag was set,
// Execute must leave both cleared.
TEST_F(StageMapForm, EveryPassIsEmpty) {
  for (const auto &[getQuery, postQuery] : {std::pair{true, false}, std::pair{false, true}, std::pair{false, false}}) {
    CmdFields runList;
    const auto query = AddQuery(runList, getQuery, postQuery);
    EXPECT_EQ(form->Execute(runList, "StageMap.3.1"), "");
    EXPECT_EQ(query->Value("HIDDEN:GetQuery"), QVariant(false));
    EXPECT_EQ(query->Value("HIDDEN:PostQuery"), QVariant(false));
  }
}

TEST(StageMapFormLoad, WithoutAnXAxisOnlyTheUpperDeckShowsWhereTheLowerDeckWas) {
  utiltest::WriteInstrument(false);
  stagemap::frmCmd form;
  // Read before Load(), which hides fraUpperDeck and moves fraLowerDeck up to this y.
  const int lowerTop = form.Frame()->findChild<QGroupBox *>("fraUpperDeck")->y();
  form.Load();
  // isHidden() is used because the form is never shown, and isVisible() would be false for both
  // boxes.
  EXPECT_TRUE(form.Frame()->findChild<QGroupBox *>("fraUpperDeck")->isHidden());
  EXPECT_FALSE(form.Frame()->findChild<QGroupBox *>("fraLowerDeck")->isHidden());
  EXPECT_EQ(form.Frame()->findChild<QGroupBox *>("fraLowerDeck")->y(), lowerTop);
}

} // namespace
