// The text of a sequence printout: header, file block and the command
// listing, and how the engine lays it out on pages.

#include "pageimage.h"
#include "printout/sequenceprintout.h"
#include "printoutfixture.h"
#include "zkprint.h"

#include <QDate>
#include <QStringList>

#include <gtest/gtest.h>

using namespace printouttest;

namespace {

// The commands exercise the rules of the listing, and kListing below holds the text expected from
// them line by line, so the two must change together. Depth follows the parent key: REPEAT.3 sits
// under MAINSEQUENCE.1 and ASPIRATE.4 under REPEAT.3, which puts the title of ASPIRATE.4 two tabs
// in.
std::shared_ptr<CmdFields> FixtureDocument() {
  auto document = std::make_shared<CmdFields>();
  FileInfo &info = document->FileInfo();
  info.Filename = "serial dilution.obs";
  info.Path = "/data/sequences";
  info.Description = "Plate 3 dilution";
  info.LastRunDate = "02-Mar-2026";
  info.LastRunDuration = "00:14:09";
  info.EditLock = 1;
  info.RunLock = -1; // anything but 1 is "No"
  AddCommand(*document, "", "MAINSEQUENCE.1", true, {{"txtName", "Name", QString("Dilute")}});
  // A field is left out when its key holds HIDDEN in capitals, at the start or in the middle,
  // while "hidden:Speed" is still listed. The note has neither caption nor text and still takes a
  // line, " : ". A list of points has no text form, so "Odd" prints with nothing after the colon.
  AddCommand(*document, "MAINSEQUENCE.1", "ASPIRATE.2", true,
             {{"txtVolume", "Volume", 50.0f},
              {"HIDDEN:Volume", "Hidden volume", qint16(5)},
              {"txtVolumeHIDDENCopy", "Also hidden", qint16(6)},
              {"hidden:Speed", "Speed", qint16(3)},
              {"chkMix", "Mix", true},
              {"chkBlowOut", "Blow out", false},
              {"txtNote", "", QString()},
              {"lstOdd", "Odd", QVariant::fromValue(QList<QPoint>{{1, 2}})}});
  AddCommand(*document, "MAINSEQUENCE.1", "REPEAT.3", false, {{"txtCount", "Count", qint32(3)}});
  // Without fields a command still prints its title, its underline and the Selected line.
  AddCommand(*document, "REPEAT.3", "ASPIRATE.4", false, {});
  // Children of a command whose template takes none and has no assignments are not listed.
  AddCommand(*document, "ASPIRATE.4", "ASPIRATE.9", true, {});
  // Assignments linked to a command are listed one level under it.
  AddCommand(*document, "ASPIRATE.2", "GLOBALASSIGN.5", true, {{"txtValue", "Value", QString("V1 = 2")}});
  // ASPIRATE takes no children according to its template, so it is this link, a key between bars,
  // that brings GLOBALASSIGN.5 into the listing. ASPIRATE.9 above has a parent of the same kind
  // but no link, and stays out.
  document->EnsurePreChange().Set("ASPIRATE.2", "|GLOBALASSIGN.5|");
  AddCommand(*document, "", "PROCEDURES.6", false, {});
  // No template exists for UNKNOWN, nor for the key without a number after it. Both commands are
  // listed all the same, with an empty title before the bracketed key.
  AddCommand(*document, "PROCEDURES.6", "UNKNOWN.7", true, {});
  AddCommand(*document, "PROCEDURES.6", "NODOT", true, {});
  return document;
}

// The underline is as long as the title without its tabs: "Main Sequence (MAINSEQUENCE.1)" has 30
// characters and gets 30 dashes. With an empty title the blank before the bracket still counts, so
// " (UNKNOWN.7)" gets 12.
const QStringList kListing = {
    "Main Sequence (MAINSEQUENCE.1)",
    "------------------------------",
    "\tSelected : True",
    "\tName : Dilute",
    "\tAspirate (ASPIRATE.2)",
    "\t---------------------",
    "\t\tSelected : True",
    "\t\tVolume : 50",
    "\t\tSpeed : 3",
    "\t\tMix : Yes",
    "\t\tBlow out : No",
    "\t\t : ",
    "\t\tOdd : ",
    "\t\tGlobal Value Assign (GLOBALASSIGN.5)",
    "\t\t------------------------------------",
    "\t\t\tSelected : True",
    "\t\t\tValue : V1 = 2",
    "\tRepeat Loop (REPEAT.3)",
    "\t----------------------",
    "\t\tSelected : False",
    "\t\tCount : 3",
    "\t\tAspirate (ASPIRATE.4)",
    "\t\t---------------------",
    "\t\t\tSelected : False",
    "Sub Routine Section (PROCEDURES.6)",
    "----------------------------------",
    "\tSelected : False",
    "\t (UNKNOWN.7)",
    "\t------------",
    "\t\tSelected : True",
    "\t (NODOT)",
    "\t--------",
    "\t\tSelected : True",
};

// Every line ends in CR LF, the last one too, as the listing does.
QString Lines(const QStringList &lines) { return lines.join("\r\n") + "\r\n"; }

TEST(SequencePrintout, HeaderAndFileBlock) {
  const auto document = FixtureDocument();
  // No line break follows the path, whereas the file block ends in two, which leaves an empty line
  // between it and the listing.
  EXPECT_EQ(printout::HeaderText(document->FileInfo()),
            "Sequence File Contents\r\nFile\t: serial dilution.obs\r\nPath\t: /data/sequences");
  EXPECT_EQ(printout::FileBlockText(document->FileInfo()),
            "Title\t: Plate 3 dilution\r\nLast Run\t: 02-Mar-2026\tDuration : 00:14:09 (hh:mm:ss)\r\n"
            "Edit Lock\t: Yes\r\nRun Lock\t: No\r\n\r\n");
  // Without a file the labels still print.
  EXPECT_EQ(printout::FileBlockText(FileInfo()),
            "Title\t: \r\nLast Run\t: \tDuration :  (hh:mm:ss)\r\nEdit Lock\t: No\r\nRun Lock\t: No\r\n\r\n");
}

TEST(SequencePrintout, CommandsDepthFirstWithVisibleFields) {
  const auto document = FixtureDocument();
  const auto templates = Templates();
  EXPECT_EQ(printout::CommandListing(*document, templates.get()), Lines(kListing));
  // An empty document gives no text at all, not even the single line break that Lines would make
  // of an empty list.
  EXPECT_EQ(printout::CommandListing(CmdFields(), templates.get()), "");
}

TEST(SequencePrintout, FieldValuesAsText) {
  // The date is expected in the short format of the default locale, worked out at run time, so the
  // row holds whatever the locale of the machine is. Strings keep their outer blanks, and values
  // without a text form give an empty text.
  const struct {
    QVariant value;
    QString text;
  } cases[] = {
      {true, "Yes"},
      {false, "No"},
      {qint16(-12), "-12"},
      {qint32(120000), "120000"},
      {2.5f, "2.5"},
      {0.1, "0.1"},
      {QString("  as stored "), "  as stored "},
      {QVariant(), ""},
      {QDate(2026, 3, 2), QLocale().toString(QDate(2026, 3, 2), QLocale::ShortFormat)},
      {QVariant::fromValue(QList<QPoint>{{1, 2}}), ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(printout::FieldValueText(c.value), c.text) << c.value.typeName();
}

// The engine draws exactly the printout's lines: header, body, footer.
TEST(SequencePrintout, DrawnTextOfTheFixtureSequence) {
  const auto document = FixtureDocument();
  const auto templates = Templates();
  zkprint::ZKPrint engine;
  engine.SetShowStatus(false);
  printout::PrepareEngine(engine, *document, templates.get(), false);
  // The size is in twentieths of a point: 210 mm / 25.4 x 1440 is about 11906.
  auto page = std::make_shared<zkprint::PageImage>(11906, 16838, 96); // A4
  ASSERT_EQ(engine.StartPrint(page), zkprint::PrintResult::Finished);

  QStringList drawn;
  // Rules are drawn items as well, so only the text items are compared, in the order they were
  // drawn.
  for (const auto &item : page->Items())
    if (item.kind == zkprint::DrawnItem::Kind::Text)
      drawn << item.text;
  QStringList expected = {"Sequence File Contents",
                          "File\t: serial dilution.obs",
                          "Path\t: /data/sequences",
                          "Title\t: Plate 3 dilution",
                          "Last Run\t: 02-Mar-2026\tDuration : 00:14:09 (hh:mm:ss)",
                          "Edit Lock\t: Yes",
                          "Run Lock\t: No"};
  expected << kListing;
  // The fixture fits on one page, so header and footer are expected once each.
  expected << "Orbelle"
           << "Page 1";
  // Empty lines take their place without drawing anything.
  EXPECT_EQ(drawn, expected);

  // Fonts and rules: bold Arial 10 header, Courier New 8 body, rules of width 2.
  const auto &items = page->Items();
  EXPECT_TRUE(items.front().font.bold());
  EXPECT_EQ(items.front().font.pointSizeF(), 10.0);
  // A leading tab marks the indented lines of the listing. Header and file block lines carry their
  // tab after the label, so the size check passes over them.
  for (const auto &item : items) {
    if (item.kind == zkprint::DrawnItem::Kind::Line)
      EXPECT_EQ(item.width, 2);
    else if (item.text.startsWith("\t"))
      EXPECT_EQ(item.font.pointSizeF(), 8.0);
  }
}

} // namespace
