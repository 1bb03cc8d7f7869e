// The global-value lists the pages offer, and stored names kept as they are.
#include "cmdfields.h"
#include "fields.h"
#include "globalvaluelists.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace {

QStringList Entries(const QComboBox &combo) {
  QStringList entries;
  for (int i = 0; i < combo.count(); ++i)
    entries << combo.itemText(i);
  return entries;
}

TEST(GlobalValueLists, TheNamesInTheOrderOfTheDocumentsList) {
  CmdFields doc;
  for (const char *name : {"B", "A"})
    doc.Add(nullptr, QString(), QString("GLOBALVALUE.") + name)->Add(QString(name), "txtName");
  // The reverse of the order in which the records were added, with one key that has no record: the
  // list decides the order, and GONE is skipped.
  doc.GlobalValueList = "|GLOBALVALUE.A||GLOBALVALUE.GONE||GLOBALVALUE.B|";
  QComboBox names;
  names.addItem("old");
  FillGlobalValueCombo(&names, &doc);
  EXPECT_EQ(Entries(names), QStringList({"A", "B"}));
  // QComboBox selects the first item added to an empty box, so the fill has to clear the selection
  // itself.
  EXPECT_EQ(names.currentIndex(), -1);
  FillGlobalValueCombo(&names, nullptr);
  EXPECT_EQ(names.count(), 0);
}

TEST(GlobalValueLists, CopiesBehindAnOptionalBlank) {
  QComboBox empty, source, dest;
  dest.addItem("old");
  CopyListToCombo(&empty, &dest, false);
  EXPECT_EQ(dest.count(), 0);
  // The blank is added even when the source has no entries.
  CopyListToCombo(&empty, &dest, true);
  EXPECT_EQ(Entries(dest), QStringList({""}));
  EXPECT_EQ(dest.currentIndex(), 0);
  source.addItems({"A", "B"});
  CopyListToCombo(&source, &dest, true);
  EXPECT_EQ(Entries(dest), QStringList({"", "A", "B"}));
  EXPECT_EQ(dest.currentIndex(), 0);
  CopyListToCombo(&source, &dest, false);
  EXPECT_EQ(dest.currentText(), "A");
}

// "b" finds "B" without regard to case and adds nothing. An unknown name is appended and selected,
// making three entries, so a deleted value's name is not lost. An empty name leaves the first
// entry selected.
TEST(GlobalValueLists, AStoredNameIsShownAsItIs) {
  const struct {
    const char *stored;
    const char *shown;
    int count;
  } rows[] = {{"b", "B", 2}, {"DELETED", "DELETED", 3}, {"", "A", 2}};
  for (const auto &row : rows) {
    QComboBox names;
    names.addItems({"A", "B"});
    SelectStoredName(&names, row.stored);
    EXPECT_EQ(names.currentText(), row.shown) << row.stored;
    EXPECT_EQ(names.count(), row.count) << row.stored;
  }
}

} // namespace
