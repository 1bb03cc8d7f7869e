// The add-in shell (Connect, form members) and the writers of the numbered
// lists of Pellion.ini.

#include "addinhelpers.h"
#include "addinshell.h"
#include "driverdoubles.h"
#include "icmds.h"
#include "imachinecontrol.h"
#include "recordinghost.h"
#include "recordwriters.h"

#include <gtest/gtest.h>

using namespace addintest;

namespace {

// The fields are joined by commas, and only the run of empty ones at the end is cut. An empty
// field with a value after it keeps its place, so "A", 1, empty, 2 becomes "A",1,,2 and the 2 is
// still the fourth field. A record of empty fields alone is written as an empty value, and the
// call still succeeds.
TEST(RecordWriters, WriteIniRecordDropsTrailingEmptyFieldsOnly) {
  WriteIni("[List]\n");
  struct Case {
    QStringList values;
    QString written;
  } cases[] = {
      {{"\"A\"", "1", "", "2"}, "\"A\",1,,2"}, {{"\"A\"", "1", "", ""}, "\"A\",1"}, {{"", "", ""}, ""}, {{"x"}, "x"}};
  for (const Case &c : cases) {
    ASSERT_TRUE(WriteIniRecord("List", "Item1", c.values, IniPath()));
    EXPECT_EQ(Value("List", "Item1"), c.written);
  }
}

// German writes a decimal comma, which would split a number in two inside a comma-separated
// record. The checks are EXPECT, not ASSERT, so the old locale is put back even when one fails.
TEST(RecordWriters, DecimalIsPlainAndUsesAPointInEveryLocale) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German));
  EXPECT_EQ(Decimal(12.5), "12.5");
  EXPECT_EQ(Decimal(0), "0");
  // The sum is 0.30000000000000004 as a double; that tail must not reach the file.
  EXPECT_EQ(Decimal(0.1 + 0.2), "0.3");
  EXPECT_EQ(Decimal(1e-7), "0.0000001");
  QLocale::setDefault(before);
}

TEST(RecordWriters, APlateRecordIsThirtyFieldsAfterTheLibraryReference) {
  WriteIni("[PlateType]\nItem1=\"Old\",PLATE\n");
  PlateTypeRecord r;
  r.Key = "2";
  r.Caption = "Deep 96";
  r.VesselType = "PLATE";
  r.Rows = 8;
  r.Columns = 12;
  r.PlateHeight = 41.3;
  r.WellWidth = 8;
  r.SpacingX = 9;
  r.SpacingY = 9;
  r.OffsetX = 14.38;
  r.OffsetY = 11.24;
  r.WellShape = "SQUARE";
  r.WellDepth = 39.3;
  r.WellAspirate = 0.5;
  r.WellDispense = 2;
  r.AllowIncrements = true;
  r.HeadUsage96 = true;
  // Fields are counted from 0, with the caption as field 0, so this flag is the 19th value of the
  // line checked below.
  r.HeadUsage1chSmall = true; // field 18, the 1250 uL head (field 17) not
  r.StageUsage2 = true;
  r.StageUsage6 = true;
  r.Available = true;
  r.TravelHeight = 5;
  // Written as 0, not left empty, so the cut of trailing empty fields does not shorten the record
  // to 29.
  r.Field29 = 0;
  ASSERT_TRUE(WritePlateRecord(r));
  EXPECT_EQ(Value("PlateType", "Item2"),
            "\"Deep 96\",PLATE,8,12,41.3,8,9,9,14.38,11.24,SQUARE,39.3,0.5,2,1,1,0,0,1,0,0,0,1,0,0,0,1,1,5,0");
  EXPECT_EQ(PlateRecordFields(r).size(), 30);
  const QByteArray file = testsupport::ReadFile(IniPath());
  EXPECT_LT(file.indexOf("SBSA1Xmm=0"), file.indexOf("SBSA1Ymm=0"));
  EXPECT_LT(file.indexOf("SBSA1Ymm=0"), file.indexOf("Item2="));
}

// Numbers are tried upwards from 1, so the gap at Item3 is taken before Item5. A section without
// entries and one that does not exist both give 1.
TEST(RecordWriters, AFreeNumberFillsTheFirstGap) {
  WriteIni("[PlateType]\nItem1=a\nItem2=b\nItem4=d\n[Empty]\n");
  EXPECT_EQ(GetFreeItemIndex("PlateType"), 3);
  EXPECT_EQ(GetFreeItemIndex("Empty"), 1);
  EXPECT_EQ(GetFreeItemIndex("Missing"), 1);
}

// Each later value is copied one number down. With lastIndex 0 the move runs to the end of the
// list and the last key stays with an empty value, which Value tells apart from a missing key.
// With index 1 and lastIndex 2 only Item1 and Item2 are overwritten, so c stands in both Item2 and
// Item3 and nothing is emptied.
TEST(RecordWriters, RemovingAnEntryMovesTheLaterOnesDown) {
  struct Case {
    qint16 index, lastIndex;
    QStringList after; // Item1..Item5
  } cases[] = {{2, 0, {"a", "c", "d", "", "<missing>"}},
               {1, 0, {"b", "c", "d", "", "<missing>"}},
               {4, 0, {"a", "b", "c", "", "<missing>"}},
               {1, 2, {"b", "c", "c", "d", "<missing>"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index * 10 + c.lastIndex);
    WriteIni("[List]\nItem1=a\nItem2=b\nItem3=c\nItem4=d\n");
    ASSERT_TRUE(RemoveIniListItem("Pellion", "List", "Item", c.index, c.lastIndex));
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(Value("List", QString("Item%1").arg(i + 1)), c.after[i]) << i + 1;
  }
}

TEST(RecordWriters, AFailedWriteIsReported) {
  BlockWrites();
  EXPECT_FALSE(WriteIniRecord("List", "Item1", {"a"}, IniPath()));
  EXPECT_FALSE(RemoveIniListItem("Pellion", "List", "Item", 1, 0));
  EXPECT_FALSE(WriteFailureReason(IniPath()).isEmpty());
}

// ----------------------------------------------------------------- the shell

template <AddInFormBase::LinkOnRelease Release> class ToolForm final : public AddInFormBase {
public:
  // The scope lasts to the end of the constructor and has to come before the calls that set up the
  // form.
  ToolForm() : AddInFormBase(77, LanguageStrings{{1101, "Tool Name"}}, Release) {
    LoadingScope loading(*this);
    ++Loads;
    LoadLanguage();
    SetChanged(); // while loading: not the operator's change
  }
  void Edit() { SetChanged(); }
  // Each Release value makes its own class with its own count.
  inline static int Loads = 0;
};

TEST(AddInShell, ConnectLoadsTheFormAndAReleasedFormIsLoadedAfresh) {
  using Form = ToolForm<AddInFormBase::LinkOnRelease::Leave>;
  // Other tests build this same class too, so the count starts again here.
  Form::Loads = 0;
  auto connect = std::make_shared<AddInConnect<Form>>();
  EXPECT_EQ(Form::Loads, 1);
  EXPECT_EQ(connect->Caption(), "Tool Name");
  // Holding the first form keeps it alive after its release, so the later comparison is between
  // two living objects and not a reused address.
  const auto first = connect->Form();
  EXPECT_EQ(connect->Form(), first);
  EXPECT_EQ(first->HelpContextID(), 77);
  EXPECT_TRUE(first->ShowButtons());
  EXPECT_TRUE(first->ShowStatusBar());
  first->setObjectParent(std::make_shared<RecordingDriver>());
  first->setObjectParent(nullptr); // the host lets it go
  // Letting go does not load a new form; the next call of Form() does.
  EXPECT_EQ(Form::Loads, 1);
  const auto second = connect->Form();
  EXPECT_NE(second, first);
  EXPECT_EQ(Form::Loads, 2);
}

TEST(AddInShell, ReleasingTheDriverClosesTheLinkOnlyForToolsThatUseIt) {
  // The driver is held here as well, so its link's calls can still be read after the form has
  // dropped it.
  const auto release = [](auto form) {
    auto driver = std::make_shared<RecordingDriver>();
    form->setObjectParent(driver);
    form->setObjectParent(nullptr);
    EXPECT_EQ(form->ObjectParent(), nullptr);
    return driver->link->Calls;
  };
  EXPECT_TRUE(release(std::make_shared<ToolForm<AddInFormBase::LinkOnRelease::Leave>>()).isEmpty());
  EXPECT_EQ(release(std::make_shared<ToolForm<AddInFormBase::LinkOnRelease::Close>>()),
            QStringList({"PortOpen(False)"}));
}

TEST(AddInShell, OnlyTheOperatorsChangesMarkTheHost) {
  ToolForm<AddInFormBase::LinkOnRelease::Leave> form;
  form.Edit(); // no host: nothing to mark
  RecordingHost host;
  form.setFormParent(&host);
  // The edit made before there was a host is not passed on when one is set.
  EXPECT_FALSE(host.changed);
  form.Edit();
  EXPECT_TRUE(host.changed);
  form.SetStatusText("Saved");
  form.SetDisableClose(true);
  EXPECT_EQ(host.Status, QStringList({"Saved"}));
  EXPECT_EQ(host.DisableClose, QList<bool>({true}));
}

} // namespace
