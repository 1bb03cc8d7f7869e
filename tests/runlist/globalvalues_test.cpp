// The lists of Global Value Assign commands kept per parent command.
#include "cmdfields.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A document holding assignments under two parents, with the flags of the
// assignment's form set directly on its record.
class GlobalValueLists : public ::testing::Test {
protected:
  struct Flags {
    bool before = false;
    bool after = false;
    bool linkToField = false;
    bool updateField = false;
  };

  // The first call creates the record without a form, so the four flag fields are added by hand.
  // Later calls just overwrite the flags: the parent argument is then ignored and does not move
  // the record. The lists stay as they are until Update is called.
  std::shared_ptr<Fields> Assign(const QString &key, const QString &parent, Flags flags) {
    auto record = doc.Item(key);
    if (!record) {
      record = doc.Add(nullptr, parent, key);
      for (const char *field :
           {"chkUpdateGlobalValueBefore", "chkUpdateGlobalValueAfter", "chkLinkToField", "chkUpdateField"})
        record->Add(false, field);
    }
    record->SetValue("chkUpdateGlobalValueBefore", flags.before);
    record->SetValue("chkUpdateGlobalValueAfter", flags.after);
    record->SetValue("chkLinkToField", flags.linkToField);
    record->SetValue("chkUpdateField", flags.updateField);
    return record;
  }
  void Update(const QString &key, bool remove = false) { doc.UpdateGlobalValueLists(key, remove); }
  // Reading through EnsurePreChange also leaves the list object in place, which the tests need
  // before they dereference GlobalValuePreChange(). After does the same for the other list.
  QString Before(const QString &parent) { return doc.EnsurePreChange().Item(parent); }
  QString After(const QString &parent) { return doc.EnsurePostChange().Item(parent); }

  CmdFields doc;
};

// An assignment goes into the before list when its before flag is set, or when linkToField and
// updateField are both set; the after flag alone decides the after list. The cases share one
// document, so each update must also clear what the previous case entered: "written back into the
// parent" has to empty the after list left by "both".
TEST_F(GlobalValueLists, RegistersByTheAssignmentsFlags) {
  struct Case {
    const char *name;
    Flags flags;
    const char *before;
    const char *after;
  };
  const Case cases[] = {
      {"before", {.before = true}, "|GLOBALVALUEASSIGN.4|", ""},
      {"after", {.after = true}, "", "|GLOBALVALUEASSIGN.4|"},
      {"both", {.before = true, .after = true}, "|GLOBALVALUEASSIGN.4|", "|GLOBALVALUEASSIGN.4|"},
      {"written back into the parent", {.linkToField = true, .updateField = true}, "|GLOBALVALUEASSIGN.4|", ""},
      {"linked without write-back", {.linkToField = true}, "", ""},
      {"write-back without link", {.updateField = true}, "", ""},
      {"none", {}, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Assign("GLOBALVALUEASSIGN.4", "ASPIRATE.3", c.flags);
    Update("GLOBALVALUEASSIGN.4");
    EXPECT_EQ(Before("ASPIRATE.3"), c.before);
    EXPECT_EQ(After("ASPIRATE.3"), c.after);
    // A parent is listed only while its list is not empty.
    EXPECT_EQ(doc.GlobalValuePreChange()->Contains("ASPIRATE.3"), *c.before != 0);
    // The first character of an empty expected text is the terminator, so the comparison gives
    // false exactly when no entry is expected.
    EXPECT_EQ(doc.GlobalValuePostChange()->Contains("ASPIRATE.3"), *c.after != 0);
  }
}

// The steps build on one another and cannot be reordered. Keys 1 and 12 share a beginning, so the
// bars around each key matter: "|GLOBALVALUEASSIGN.1|" does not match inside
// "|GLOBALVALUEASSIGN.12|", and removing 1 leaves 12 whole.
TEST_F(GlobalValueLists, ListTextsAfterAddsMovesAndDeletes) {
  struct Step {
    const char *what;
    std::function<void()> act;
    const char *beforeA; // lists of ASPIRATE.3
    const char *afterA;
    const char *beforeD; // lists of DISPENSE.9
  };
  const Step steps[] = {
      {"add 1 before",
       [&] {
         Assign("GLOBALVALUEASSIGN.1", "ASPIRATE.3", {.before = true});
         Update("GLOBALVALUEASSIGN.1");
       },
       "|GLOBALVALUEASSIGN.1|", "", ""},
      {"add 12 before and after",
       [&] {
         Assign("GLOBALVALUEASSIGN.12", "ASPIRATE.3", {.before = true, .after = true});
         Update("GLOBALVALUEASSIGN.12");
       },
       "|GLOBALVALUEASSIGN.1||GLOBALVALUEASSIGN.12|", "|GLOBALVALUEASSIGN.12|", ""},
      {"register 1 again: moves to the end", [&] { Update("GLOBALVALUEASSIGN.1"); },
       "|GLOBALVALUEASSIGN.12||GLOBALVALUEASSIGN.1|", "|GLOBALVALUEASSIGN.12|", ""},
      {"1 now after only",
       [&] {
         // Changing the flags has to take the key out of one list and append it to the other:
         // before goes from 12, 1 to 12, and after from 12 to 12, 1.
         Assign("GLOBALVALUEASSIGN.1", "ASPIRATE.3", {.after = true});
         Update("GLOBALVALUEASSIGN.1");
       },
       "|GLOBALVALUEASSIGN.12|", "|GLOBALVALUEASSIGN.12||GLOBALVALUEASSIGN.1|", ""},
      {"12 clears its after flag",
       [&] {
         Assign("GLOBALVALUEASSIGN.12", "ASPIRATE.3", {.before = true});
         Update("GLOBALVALUEASSIGN.12");
       },
       "|GLOBALVALUEASSIGN.12|", "|GLOBALVALUEASSIGN.1|", ""},
      {"move 1 to another parent",
       [&] {
         // Update receives no parent, so the entry is removed while the record still names
         // ASPIRATE.3. Once ParentKey has changed, the next Update enters it under DISPENSE.9.
         Update("GLOBALVALUEASSIGN.1", true);
         doc.Item("GLOBALVALUEASSIGN.1")->ParentKey = "DISPENSE.9";
         Assign("GLOBALVALUEASSIGN.1", "DISPENSE.9", {.linkToField = true, .updateField = true});
         Update("GLOBALVALUEASSIGN.1");
       },
       "|GLOBALVALUEASSIGN.12|", "", "|GLOBALVALUEASSIGN.1|"},
      {"delete 12, then remove it from the document",
       [&] {
         // The lists are cleared first because the record is still needed for that; the next step
         // shows that a key without a record changes nothing.
         Update("GLOBALVALUEASSIGN.12", true);
         doc.Remove("GLOBALVALUEASSIGN.12");
       },
       "", "", "|GLOBALVALUEASSIGN.1|"},
      {"a key that names no command changes nothing", [&] { Update("GLOBALVALUEASSIGN.12", true); }, "", "",
       "|GLOBALVALUEASSIGN.1|"},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(Before("ASPIRATE.3"), step.beforeA);
    EXPECT_EQ(After("ASPIRATE.3"), step.afterA);
    EXPECT_EQ(Before("DISPENSE.9"), step.beforeD);
  }
  // Before and After give an empty text for a parent that is not listed, so Contains is needed to
  // show that the parent itself is gone.
  EXPECT_FALSE(doc.GlobalValuePreChange()->Contains("ASPIRATE.3"));
  EXPECT_FALSE(doc.GlobalValuePostChange()->Contains("ASPIRATE.3"));
}

TEST_F(GlobalValueLists, OtherCommandsLeaveTheListsAlone) {
  doc.GlobalValueList = "|GLOBALVALUE.Count|";
  const auto global = doc.Add(nullptr, "MAINSEQUENCE.1", "GLOBALVALUE.Count");
  // The record carries a flag that would register an assignment, so it is its kind of command that
  // keeps it out of the lists.
  global->Add(true, "chkUpdateGlobalValueBefore");
  Update("GLOBALVALUE.Count");
  Update("ASPIRATE.3");
  // The pointers are read directly, since Before and After would create the lists that are
  // expected to be absent here.
  EXPECT_EQ(doc.GlobalValuePreChange(), nullptr);
  EXPECT_EQ(doc.GlobalValuePostChange(), nullptr);

  Assign("GLOBALVALUEASSIGN.4", "GLOBALVALUE.Count", {.before = true});
  Update("GLOBALVALUEASSIGN.4");
  EXPECT_EQ(doc.GlobalValueList, "|GLOBALVALUE.Count|");
}

// A qint16 of -1 and the text "True" both count as set. The two link fields are not added at all,
// and their absence does not stop the registration.
TEST_F(GlobalValueLists, FlagsStoredAsNumbersOrTextCount) {
  const auto record = doc.Add(nullptr, "ASPIRATE.3", "GLOBALVALUEASSIGN.4");
  record->Add(QVariant::fromValue<qint16>(-1), "chkUpdateGlobalValueBefore");
  record->Add(QString("True"), "chkUpdateGlobalValueAfter");
  Update("GLOBALVALUEASSIGN.4");
  EXPECT_EQ(Before("ASPIRATE.3"), "|GLOBALVALUEASSIGN.4|");
  EXPECT_EQ(After("ASPIRATE.3"), "|GLOBALVALUEASSIGN.4|");
}

} // namespace
