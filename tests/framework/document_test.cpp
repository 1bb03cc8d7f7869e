/*
 * Exercises a document of command records: an ordered list in which each record is found by key or
 * position. Most tests start from the fixture's empty document and either pass the fake form to
 * Add, which gives the new record three fields, or pass nullptr when just keys, parents and order
 * matter. Answers the document may give from remembered state, such as the record added last, a
 * noted child or the children and template indexes, are checked again after changes that could
 * make that state stale. A plain walk over the records serves as the reference for both indexes.
 */
#include "cmdfields.h"
#include "fakecmd.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class DocumentTest : public ::testing::Test {
protected:
  FakeCmd cmd;
  // Bound to the form inside cmd, so cmd has to stay declared before it: members are initialised
  // in the order of their declaration.
  FakeCmdForm &form = cmd.fakeForm();
  CmdFields doc;

  // The keys of the records of a template, found by the document, and by a
  // look at every record (the part of the key before its first full stop,
  // letter case and all).
  QStringList OfTemplate(const QString &templateKey) const {
    QStringList keys;
    for (const auto &r : doc.OfTemplate(templateKey))
      keys << r->Key;
    return keys;
  }
  // The added full stop makes the match end at the first part of the key: "MOVE" takes in "MOVE.5"
  // and "MOVE.5.7" but not a bare "MOVE". A template that itself contains a full stop can't be a
  // first part, so it gets no records even though "MOVE.5.7" starts with "MOVE.5.".
  QStringList OfTemplateByScan(const QString &templateKey) const {
    QStringList keys;
    for (const auto &r : doc)
      if (r->Key.startsWith(templateKey + u'.') && !templateKey.contains(u'.'))
        keys << r->Key;
    return keys;
  }
};

TEST_F(DocumentTest, NextKeyCountsFromOneAndFollowsAWrite) {
  EXPECT_EQ(doc.NextKey(), 1);
  EXPECT_EQ(doc.NextKey(), 2);
  EXPECT_EQ(doc.NextKey(), 3);
  // The counter holds the key handed out last, not the next one, so setting 40 makes the following
  // call return 41, and CurrentKey then reads 41 without advancing it.
  doc.setNextKey(40);
  EXPECT_EQ(doc.NextKey(), 41);
  EXPECT_EQ(doc.CurrentKey(), 41);
}

TEST_F(DocumentTest, AddCreatesTheRecordAndLetsTheFormFillIt) {
  const auto r = doc.Add(&form, "MAINSEQUENCE.1", "ASPIRATE.3");
  ASSERT_TRUE(r);
  EXPECT_EQ(doc.Count(), 1);
  EXPECT_EQ(doc.Item("aspirate.3"), r);
  EXPECT_EQ(r->ParentKey, "MAINSEQUENCE.1");
  EXPECT_EQ(r->Count(), 3);
  EXPECT_EQ(r->Value("txtVolume").toDouble(), 50.0);
  // The form stores the liquid as a qint16, and the record has to keep that type rather than widen
  // it to int.
  EXPECT_EQ(r->Item("cboLiquid")->Value.typeId(), QMetaType::Short);
  EXPECT_EQ(r->Item("txtVolume")->Caption, "Volume");
  EXPECT_FALSE(r->Selected);
}

// A record whose defaults wait for the file's values is whole again before
// the next record is made, and when the deferring ends.
TEST_F(DocumentTest, DeferredDefaultsAreFilledByTheNextAddAndAtTheEnd) {
  auto defaults = std::make_shared<Fields>();
  defaults->Add(50.0, "txtVolume");
  defaults->Add(QStringLiteral("Water"), "cboLiquid");
  doc.DeferDefaults(true);
  EXPECT_TRUE(doc.DefersDefaults());
  const auto first = doc.Add(nullptr, "", "ASPIRATE.1");
  // Lists both keys without values; the file's value can then be told from a default that is still
  // due.
  first->AddKeysOf(*defaults);
  first->SetValue("cboLiquid", QStringLiteral("from the file"));
  doc.DeferredDefaults(first, defaults);
  // Handing over the defaults doesn't apply them yet: the volume stays without a value until the
  // Add below, which fills in 50 and leaves the liquid that was set from the file.
  EXPECT_FALSE(first->Value("txtVolume").isValid());
  const auto second = doc.Add(nullptr, "", "ASPIRATE.2");
  EXPECT_EQ(first->Value("txtVolume").toDouble(), 50.0);
  EXPECT_EQ(first->Value("cboLiquid").toString(), QStringLiteral("from the file"));
  second->AddKeysOf(*defaults);
  doc.DeferredDefaults(second, defaults);
  defaults.reset(); // the document holds what it still has to give
  doc.DeferDefaults(false);
  EXPECT_FALSE(doc.DefersDefaults());
  EXPECT_EQ(second->Value("txtVolume").toDouble(), 50.0);
  EXPECT_EQ(second->Value("cboLiquid").toString(), QStringLiteral("Water"));
}

// The record added last is found under the very text it was added with only
// while the document still holds it there.
TEST_F(DocumentTest, TheRecordAddedLastIsFoundOnlyWhileItIsHeld) {
  const QString key = QStringLiteral("ASPIRATE.1");
  const auto first = doc.Add(nullptr, "", key);
  EXPECT_EQ(doc.Item(key), first);
  EXPECT_EQ(doc.Item(QStringLiteral("aspirate.1")), first);
  const QString duplicate = QStringLiteral("aspirate.1");
  const auto outside = doc.Add(nullptr, "", duplicate); // belongs to no document
  // The duplicate's text was the last one given to Add, yet the lookup must return the listed
  // record and not the one just handed back.
  EXPECT_EQ(doc.Item(duplicate), first);
  EXPECT_NE(outside, first);
  doc.Remove(key);
  EXPECT_EQ(doc.Item(key), nullptr);
  doc.Add(nullptr, "", key);
  doc.RemoveAll();
  EXPECT_EQ(doc.Item(key), nullptr);
  doc.Add(nullptr, "", key);
  doc.Add(nullptr, "", QStringLiteral("DISPENSE.2"));
  const QString last = QStringLiteral("MIX.3");
  const auto mix = doc.Add(nullptr, "", last);
  doc.Move(last, QStringLiteral("DISPENSE.2"));
  // Move puts a rebuilt record under the same key, so a remembered pointer to the old one would be
  // a wrong answer although the key text still matches.
  EXPECT_NE(doc.Item(last), mix); // a new record stands there now
  EXPECT_EQ(doc.Item(last)->Key, last);
}

// A child noted as found is answered by the very text of its key only while
// no record has left the document since the children were listed: after a
// removal, a move or emptying, the record now under that key is found.
TEST_F(DocumentTest, AChildNotedAsFoundIsAnsweredOnlyWhileNoRecordHasLeft) {
  // Each step starts from the same four records, MAINSEQUENCE.1, A.3, SUBROUTINESECTION.2 and B.4,
  // and changes them after the children have been listed.
  const struct Step {
    const char *what;
    bool replaced; // another record stands under the child's key
    std::function<void(CmdFields &)> change;
  } steps[] = {
      {"a child removed and added again", true,
       [](CmdFields &d) {
         d.Remove("B.4");
         d.Add(nullptr, "MAINSEQUENCE.1", "B.4");
       }},
      {"another record removed", false, [](CmdFields &d) { d.Remove("SUBROUTINESECTION.2"); }},
      {"a child moved", true, [](CmdFields &d) { d.Move("B.4", "A.3"); }},
      {"emptied and filled again", true,
       [](CmdFields &d) {
         d.RemoveAll();
         d.Add(nullptr, "MAINSEQUENCE.1", "B.4");
       }},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    doc.RemoveAll();
    doc.Add(nullptr, "", "MAINSEQUENCE.1");
    doc.Add(nullptr, "MAINSEQUENCE.1", "A.3");
    doc.Add(nullptr, "", "SUBROUTINESECTION.2");
    doc.Add(nullptr, "MAINSEQUENCE.1", "B.4");
    // Read before the children are listed, so that a later departure makes this count differ from
    // the document's own and the note based on it is not used.
    const quint64 departures = doc.Departures();
    const auto children = doc.Children("MAINSEQUENCE.1");
    ASSERT_EQ(children.size(), 2);
    // B.4, the second child in list order. Holding the pointer keeps the old record alive after it
    // has left, so its key stays readable and no new record can take its address and pass for it.
    const std::shared_ptr<Fields> child = children.at(1);
    // Nothing has left yet: noted, it is the one found.
    doc.NoteFound(child, departures);
    EXPECT_EQ(doc.Item(child->Key), child);
    step.change(doc);
    // The same note with the count from before the change. In the step that removes another record
    // the child is still listed, so an ordinary lookup has to find it all the same.
    doc.NoteFound(child, departures);
    const auto found = doc.Item(child->Key);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, doc.Item(QStringLiteral("b.4"))); // as a look finds it
    EXPECT_EQ(found == child, !step.replaced);
  }
}

TEST_F(DocumentTest, MainSequenceIsReusedAndKeepsItsValues) {
  const auto first = doc.Add(&form, "", "MAINSEQUENCE.1");
  first->SetValue("txtVolume", 7.5);
  // MAINSEQUENCE.1 is the exception to the duplicate rule: Add returns the listed record, ignores
  // the new parent "OTHER" and calls the form again. The value 7.5 survives because the form adds
  // a field just where it is missing.
  const auto second = doc.Add(&form, "OTHER", "MAINSEQUENCE.1");
  EXPECT_EQ(first, second);
  EXPECT_EQ(doc.Count(), 1);
  EXPECT_EQ(second->ParentKey, "");
  EXPECT_EQ(second->Value("txtVolume").toDouble(), 7.5);
  EXPECT_EQ(form.addFieldsCalls, 2);
}

TEST_F(DocumentTest, ADuplicateKeyLeavesTheDocumentsRecordUnchanged) {
  const auto original = doc.Add(&form, "P", "ASPIRATE.4");
  original->SetValue("txtVolume", 9.0);
  // Differs from the listed key in letter case alone and so counts as a duplicate. The caller
  // still gets a record, but one that is not in the list, and the parent "Q" does not reach the
  // original.
  const auto dup = doc.Add(&form, "Q", "aspirate.4");
  EXPECT_NE(dup, original);
  EXPECT_EQ(doc.Count(), 1);
  EXPECT_EQ(doc.Item("ASPIRATE.4"), original);
  EXPECT_EQ(original->Value("txtVolume").toDouble(), 9.0);
  EXPECT_EQ(original->ParentKey, "P");
}

// The position key is matched without regard to letter case, and an empty one means the end of the
// list. An unknown one leaves the list as it was, though Add still returns a record.
TEST_F(DocumentTest, AddAfterAKey) {
  const struct {
    const char *after;
    QStringList expected;
  } cases[] = {
      {"B", {"A", "B", "N", "C"}},
      {"c", {"A", "B", "C", "N"}},
      {"", {"A", "B", "C", "N"}},
      {"MISSING", {"A", "B", "C"}},
  };
  for (const auto &c : cases) {
    CmdFields d;
    for (const char *k : {"A", "B", "C"})
      d.Add(nullptr, "", k);
    const auto added = d.Add(&form, "", "N", c.after);
    EXPECT_EQ(keysOf(d), c.expected) << c.after;
    EXPECT_TRUE(added) << c.after;
    // For "MISSING" the lookup gives null while the returned record is not null, so both sides are
    // false; in the other cases both are true.
    EXPECT_EQ(d.Item("N") == added, c.expected.contains("N")) << c.after;
  }
}

TEST_F(DocumentTest, ItemByKeyOrPositionAndRemove) {
  doc.Add(&form, "", "MAINSEQUENCE.1");
  doc.Add(&form, "MAINSEQUENCE.1", "ASPIRATE.2");
  doc.Add(&form, "", "1");
  EXPECT_EQ(doc.Item("mainsequence.1")->Key, "MAINSEQUENCE.1");
  EXPECT_EQ(doc.Item(1)->Key, "MAINSEQUENCE.1");
  // A text is taken as a key and a number as a position counted from one: "1" finds the third
  // record, whereas 1 finds MAINSEQUENCE.1.
  EXPECT_EQ(doc.Item("1")->Key, "1");
  EXPECT_EQ(doc.Item(0), nullptr);
  EXPECT_EQ(doc.Item(4), nullptr);
  EXPECT_EQ(doc.Item("NONE"), nullptr);

  doc.Remove("NONE");
  doc.Remove(17);
  EXPECT_EQ(doc.Count(), 3);
  doc.Remove("MAINSEQUENCE.1");
  EXPECT_EQ(doc.Count(), 2);
  EXPECT_EQ(doc.Item("ASPIRATE.2")->ParentKey, "MAINSEQUENCE.1"); // children stay
  // Positions close up after a removal: ASPIRATE.2 has moved from second to first place, so it
  // goes and the record with key "1" remains.
  doc.Remove(1);
  EXPECT_EQ(keysOf(doc), QStringList{"1"});
}

TEST_F(DocumentTest, FieldsAddWithAnExistingKeyReturnsAFieldOutsideTheList) {
  Fields f;
  const auto a = f.Add(1, "Key");
  // The returned field holds 2 but is not listed, so writing through it would not reach the
  // record, whose own field keeps 1.
  const auto b = f.Add(2, "KEY");
  EXPECT_EQ(f.Count(), 1);
  EXPECT_EQ(b->Value.toInt(), 2);
  EXPECT_EQ(f.Item("key")->Value.toInt(), 1);
  EXPECT_EQ(f.Item("key"), a);
  EXPECT_EQ(f.Item(1), a);
  EXPECT_EQ(f.Item(2), nullptr);
  f.Remove("missing");
  EXPECT_EQ(f.Count(), 1);
}

TEST_F(DocumentTest, MoveRebuildsTheRecordBehindAnother) {
  for (const char *k : {"A", "B", "C"})
    doc.Add(&form, "P", k);
  auto b = doc.Item("B");
  b->Text = "text of B";
  // Set so that the checks after the move can tell a reset flag from one that was never set.
  b->Selected = b->Valid = b->Changed = true;
  b->FailText = "fail";
  b->SetValue("txtVolume", 12.0);

  doc.Move("B", "C");
  EXPECT_EQ(keysOf(doc), (QStringList{"A", "C", "B"}));
  const auto moved = doc.Item("B");
  // A pointer taken before a move no longer leads to the listed record; callers have to look the
  // key up again.
  EXPECT_NE(moved, b);
  EXPECT_EQ(moved->Text, "text of B");
  EXPECT_EQ(moved->ParentKey, "P");
  EXPECT_FALSE(moved->Selected);
  EXPECT_FALSE(moved->Valid);
  EXPECT_FALSE(moved->Changed);
  EXPECT_EQ(moved->FailText, "");
  EXPECT_EQ(moved->Value("txtVolume").toDouble(), 12.0);
  // The rebuilt fields carry keys and values but not captions, which is why the form's "Volume" is
  // gone here.
  EXPECT_EQ(moved->Item("txtVolume")->Caption, "");
  EXPECT_EQ(moved->Count(), 3);
}

TEST_F(DocumentTest, CopyTakesValuesOfSharedFieldsAndTheFlags) {
  Fields src, dest;
  src.Add("a1", "a");
  src.Add("b1", "b");
  src.Add("c1", "c");
  src.Key = "SRC";
  src.ParentKey = "PS";
  src.Text = "source";
  src.Selected = src.Valid = src.Changed = true;
  src.FailText = "why";
  dest.Add("b0", "b")->Caption = "B caption";
  dest.Add("c0", "c");
  dest.Add("d0", "d");
  dest.Key = "DEST";
  dest.ParentKey = "PD";

  // Values pass where both sides have the field: "a" is not added to the target and "d" keeps
  // "d0". Text, fail text, Selected and Valid come from the source, while the target keeps its
  // captions, key and parent and does not take over Changed.
  CmdFields::Copy(src, dest);
  EXPECT_EQ(dest.Count(), 3);
  EXPECT_EQ(dest.Value("b").toString(), "b1");
  EXPECT_EQ(dest.Value("c").toString(), "c1");
  EXPECT_EQ(dest.Value("d").toString(), "d0");
  EXPECT_FALSE(dest.Item("a"));
  EXPECT_EQ(dest.Item("b")->Caption, "B caption");
  EXPECT_EQ(dest.Text, "source");
  EXPECT_TRUE(dest.Selected);
  EXPECT_TRUE(dest.Valid);
  EXPECT_EQ(dest.FailText, "why");
  EXPECT_EQ(dest.Key, "DEST");
  EXPECT_EQ(dest.ParentKey, "PD");
  EXPECT_FALSE(dest.Changed);
}

TEST_F(DocumentTest, ForwardersReachTheForm) {
  doc.Add(&form, "", "ASPIRATE.1");
  form.volume = 0;
  doc.SetFields(&form, "ASPIRATE.1");
  EXPECT_EQ(doc.Item("ASPIRATE.1")->Text, "Aspirate 0 ul");
  EXPECT_FALSE(doc.ValidateFields(&form, "ASPIRATE.1", false));
  EXPECT_EQ(doc.Item("ASPIRATE.1")->FailText, "Volume too low");
  // Reaches the form's volume but not the record, which still holds 0; the SetFields below has to
  // write 25 into the record before validation can succeed.
  doc.SetField(&form, "ASPIRATE.1", "txtVolume", 25.0);
  EXPECT_EQ(form.volume, 25.0);
  doc.SetFields(&form, "ASPIRATE.1");
  EXPECT_TRUE(doc.ValidateFields(&form, "ASPIRATE.1", false));
  EXPECT_FALSE(doc.ValidateFields(nullptr, "ASPIRATE.1", false));
  EXPECT_FALSE(doc.ValidateFields(&form, "MISSING", false));
}

TEST_F(DocumentTest, AFakeCommandGoesIntoARunList) {
  doc.Add(&form, "MAINSEQUENCE.1", "ASPIRATE.3")->SetValue("txtVolume", 30.0);
  doc.Item("ASPIRATE.3")->Selected = true;
  CmdFields run;
  bool reset = false;
  // The run list's counter starts at 1, giving "ASPIRATE.3.1". The entry first gets the form's
  // default volume of 50, then the copy from the source record replaces it with 30.
  const auto entry = form.AddToList(nullptr, doc, run, "ASPIRATE.3", reset);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->Key, "ASPIRATE.3.1");
  EXPECT_TRUE(entry->Selected);
  EXPECT_EQ(form.Execute(run, "ASPIRATE.3.1", false), "MOVE S 30");
}

TEST_F(DocumentTest, ChildrenInListOrder) {
  doc.Add(nullptr, "", "MAINSEQUENCE.1");
  doc.Add(nullptr, "MAINSEQUENCE.1", "A.3");
  doc.Add(nullptr, "", "SUBROUTINESECTION.2");
  // The parent is spelt in another letter case, and B.4 must still be listed among the children.
  doc.Add(nullptr, "mainsequence.1", "B.4");
  QStringList keys;
  for (const auto &c : doc.Children("MAINSEQUENCE.1"))
    keys << c->Key;
  EXPECT_EQ(keys, (QStringList{"A.3", "B.4"}));
}

// The children are kept in an index: after each kind of change, asked
// before and after it, they are what a look at every record gives; so are
// the records of each template.
TEST_F(DocumentTest, ChildrenFollowEveryChangeOfTheList) {
  const auto byScan = [this](const QString &parent) {
    QStringList keys;
    for (const auto &r : doc)
      if (r->ParentKey.compare(parent, Qt::CaseInsensitive) == 0)
        keys << r->Key;
    return keys;
  };
  const auto children = [this](const QString &parent) {
    QStringList keys;
    for (const auto &c : doc.Children(parent))
      keys << c->Key;
    return keys;
  };
  // The steps build on one another, so their order matters: removing position 2 takes out E.7,
  // which an earlier step placed right behind MAINSEQUENCE.1.
  const struct Step {
    const char *what;
    std::function<void(CmdFields &)> change;
  } steps[] = {
      {"appended", [](CmdFields &d) { d.Add(nullptr, "MAINSEQUENCE.1", "C.5"); }},
      {"added after a sibling", [](CmdFields &d) { d.Add(nullptr, "MAINSEQUENCE.1", "D.6", "A.3"); }},
      {"added after its parent", [](CmdFields &d) { d.Add(nullptr, "Mainsequence.1", "E.7", "MAINSEQUENCE.1"); }},
      {"added inside a child", [](CmdFields &d) { d.Add(nullptr, "A.3", "F.8", "A.3"); }},
      {"removed by key", [](CmdFields &d) { d.Remove("d.6"); }},
      {"removed by position", [](CmdFields &d) { d.Remove(2); }},
      {"moved", [](CmdFields &d) { d.Move("C.5", "SUBROUTINESECTION.2"); }},
      {"a duplicate key refused", [](CmdFields &d) { d.Add(nullptr, "SUBROUTINESECTION.2", "a.3"); }},
      {"another letter case", [](CmdFields &d) { d.Add(nullptr, "MAINSEQUENCE.1", "a.10"); }},
      {"emptied", [](CmdFields &d) { d.RemoveAll(); }},
      {"filled again", [](CmdFields &d) { d.Add(nullptr, "MAINSEQUENCE.1", "G.9"); }},
  };
  doc.Add(nullptr, "", "MAINSEQUENCE.1");
  doc.Add(nullptr, "MAINSEQUENCE.1", "A.3");
  doc.Add(nullptr, "", "SUBROUTINESECTION.2");
  doc.Add(nullptr, "mainsequence.1", "B.4");
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    children("MAINSEQUENCE.1"); // the indexes made before the change
    OfTemplate("A");
    step.change(doc);
    for (const QString parent : {"MAINSEQUENCE.1", "mainsequence.1", "A.3", "", "SUBROUTINESECTION.2"})
      EXPECT_EQ(children(parent), byScan(parent)) << parent.toStdString();
    // Unlike parents, templates are told apart by letter case: once a.10 is added, "A" gives A.3
    // and "a" gives a.10.
    for (const QString templateKey : {"A", "a", "C", "D", "G", "MAINSEQUENCE", "SUBROUTINESECTION"})
      EXPECT_EQ(OfTemplate(templateKey), OfTemplateByScan(templateKey)) << templateKey.toStdString();
  }
  // Children are found by the parent key they carry, so G.9 is listed although no MAINSEQUENCE.1
  // record exists after the emptying.
  EXPECT_EQ(children("MAINSEQUENCE.1"), QStringList{"G.9"});
}

// A document that lists every template (as a file being read does) finds
// the records of each, a template first asked for included, as a look at
// every record does, through appends and after a change that forgets them.
TEST_F(DocumentTest, EveryTemplateListedAsRecordsAreAdded) {
  const QStringList templates{"A", "a", "B", "MOVE", "MOVE.1", "NODOT", "", "X"};
  doc.Add(nullptr, "", "MAINSEQUENCE.1");
  doc.Add(nullptr, "MAINSEQUENCE.1", "A.2");
  // Called with two records already present, so A.2 has to be found along with the records
  // appended afterwards.
  doc.IndexEveryTemplate();
  for (const char *key : {"B.3", "A.4", "MOVE.5", "a.6", "MOVE.5.7", "NODOT", ".8", "B.9"})
    doc.Add(nullptr, "MAINSEQUENCE.1", QString::fromLatin1(key));
  for (const QString &templateKey : templates)
    EXPECT_EQ(OfTemplate(templateKey), OfTemplateByScan(templateKey)) << templateKey.toStdString();
  doc.Remove("A.4");
  // The removal took A.4 out of the list, so template "A" must now give A.2 and then A.10.
  doc.Add(nullptr, "MAINSEQUENCE.1", "A.10");
  for (const QString &templateKey : templates)
    EXPECT_EQ(OfTemplate(templateKey), OfTemplateByScan(templateKey))
        << "after a removal: " << templateKey.toStdString();
}

TEST(ListText, KeysAreEnclosedInBars) {
  EXPECT_EQ(listtext::Keys("|A||B.2|"), (QStringList{"A", "B.2"}));
  EXPECT_EQ(listtext::Keys(""), QStringList{});
  EXPECT_EQ(listtext::AppendKey("|A|", "B"), "|A||B|");
  // Takes out each occurrence of the key, not just the first.
  EXPECT_EQ(listtext::RemoveKey("|A||B||A|", "A"), "|B|");
  EXPECT_TRUE(listtext::Contains("|A||B|", "B"));
  // The bars are part of the match, so a key that is merely the start of another one is not found.
  EXPECT_FALSE(listtext::Contains("|AB|", "A"));
}

} // namespace
