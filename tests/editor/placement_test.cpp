// Where new commands go: the placement rule over a tree given as text, and
// the commands the pop-up menu offers.
#include "editor/placement.h"
#include "editordoubles.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

// A tree written as "PARENT>CHILD" lines; nodes named with "+" are expanded.
class TextTree final : public PlacementTree {
public:
  // Each edge string is split at '>': "SUBROUTINE.3>MOVE.4" yields child MOVE.4 under
  // SUBROUTINE.3, while a string without '>' such as "MAINSEQUENCE.1" has one part and becomes a
  // root with an empty parent. The expanded keys are stored as given, without a check that they
  // name a node.
  TextTree(std::initializer_list<const char *> edges, std::initializer_list<const char *> expanded = {}) {
    for (const char *edge : edges) {
      const QStringList parts = QString::fromLatin1(edge).split('>');
      const QString child = parts.last();
      const QString parent = parts.size() > 1 ? parts.first() : QString();
      // Roots are entered too, with an empty value, because HasNode looks only in this map.
      // Without the entry a root would be indistinguishable from an unknown key.
      parents_.insert(child, parent);
      if (!parent.isEmpty())
        children_[parent] << child;
    }
    for (const char *key : expanded)
      expanded_ << QString::fromLatin1(key);
  }
  bool HasNode(const QString &key) const override { return parents_.contains(key); }
  // Gives an empty string both for a root and for a key that is not in the tree, so a caller that
  // must tell them apart has to ask HasNode as well.
  QString ParentKey(const QString &key) const override { return parents_.value(key); }
  QStringList ChildKeys(const QString &key) const override { return children_.value(key); }
  bool Expanded(const QString &key) const override { return expanded_.contains(key); }

private:
  QHash<QString, QString> parents_;
  // Children stay in the order in which their edges are listed. The expected results rely on it:
  // "first child" and "leading assignments" mean nothing without a fixed sibling order.
  QHash<QString, QStringList> children_;
  QStringList expanded_;
};

// A sequence with one of everything. The Sub Routine SUBROUTINE.3 holds a
// Move; SUBROUTINE.5 is empty; the loop REPEATLOOP.10 holds assignments and
// a Move; REPEATLOOP.14 is empty; MOVE.20 carries two assignments.
const TextTree &sampleTree(bool expanded) {
  // Edge order is sibling order, so moving a line changes results in both tables. REPEATLOOP.10
  // must stay the first child of MAINSEQUENCE.1, its two assignments must come before MOVE.13, and
  // MOVE.20 must directly precede MOVE.23.
  static const auto edges = {
      "MAINSEQUENCE.1",
      "SUBROUTINESECTION.2",
      "SUBROUTINESECTION.2>SUBROUTINE.3",
      "SUBROUTINE.3>MOVE.4",
      "SUBROUTINESECTION.2>SUBROUTINE.5",
      "SUBROUTINESECTION.2>EXTERNALSUBROUTINE.6",
      "EXTERNALSUBROUTINE.6>SUBROUTINE.7",
      "SUBROUTINE.7>MOVE.8",
      "MAINSEQUENCE.1>REPEATLOOP.10",
      "REPEATLOOP.10>GLOBALVALUEASSIGN.11",
      "REPEATLOOP.10>GLOBALVALUEASSIGN.12",
      "REPEATLOOP.10>MOVE.13",
      "MAINSEQUENCE.1>REPEATLOOP.14",
      "MAINSEQUENCE.1>SHELL.15",
      "SHELL.15>GLOBALVALUEASSIGN.16",
      "MAINSEQUENCE.1>NOTE.17",
      "MAINSEQUENCE.1>MOVE.20",
      "MOVE.20>GLOBALVALUEASSIGN.21",
      "MOVE.20>GLOBALVALUEASSIGN.22",
      "MAINSEQUENCE.1>MOVE.23",
  };
  // Both trees are built once, on the first call, and shared by the tests as const references.
  // They hold the same nodes and differ only in what Expanded answers.
  static const TextTree collapsedTree(edges);
  static const TextTree expandedTree(edges, {"SUBROUTINE.3", "REPEATLOOP.10", "MOVE.20", "SUBROUTINESECTION.2"});
  return expanded ? expandedTree : collapsedTree;
}

// One row of the placement table. The name becomes part of the test's name, so it must be unique
// and contain only characters that are valid in an identifier. newKey may be a bare command name
// or a numbered key such as "ASPIRATE.40".
struct PlacementCase {
  const char *name;
  bool expanded;
  const char *node;
  const char *newKey;
  qint32 relation;
  // Compared only when the relation is not Refused; refused rows leave it empty.
  const char *relativeTo; // the node the relation is to
};

class PlacementTable : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTable, PlacesOrRefuses) {
  const PlacementCase &c = GetParam();
  EditorTestCmds cmds;
  // A modifiable copy, because InsertPosition both reads the node and writes back the one its
  // result refers to. A MOVE aimed at MAINSEQUENCE.1 comes back as Previous with node changed to
  // REPEATLOOP.10, meaning in front of the first child.
  QString node = QString::fromLatin1(c.node);
  const qint32 relation =
      InsertPosition(QString::fromLatin1(c.newKey), node, sampleTree(c.expanded), *cmds.CmdTemplates());
  EXPECT_EQ(relation, c.relation);
  // After a refusal there is no position, so whatever the node then holds is not part of the
  // contract tested here.
  if (relation != placement::Refused)
    EXPECT_EQ(node, QString::fromLatin1(c.relativeTo));
}

using namespace placement;
// The same target can give different answers depending on expansion. A MOVE on collapsed
// REPEATLOOP.10 goes after the loop itself, but on the expanded loop it goes inside, after
// GLOBALVALUEASSIGN.12 and so ahead of MOVE.13, which keeps assignments at the head of the body.
// Empty containers take the command as Child, having no sibling to stand beside.
INSTANTIATE_TEST_SUITE_P(
    Rule, PlacementTable,
    ::testing::Values(
        // Roots: always treated as expanded.
        PlacementCase{"MainSequenceTakesCommandFirst", false, "MAINSEQUENCE.1", "MOVE", Previous, "REPEATLOOP.10"},
        PlacementCase{"MainSequenceRefusesProcedure", false, "MAINSEQUENCE.1", "SUBROUTINE", Refused, ""},
        PlacementCase{"ProceduresTakeProcedureFirst", false, "SUBROUTINESECTION.2", "SUBROUTINE", Previous,
                      "SUBROUTINE.3"},
        PlacementCase{"ProceduresRefuseCommand", false, "SUBROUTINESECTION.2", "MOVE", Refused, ""},
        // Inside procedures.
        PlacementCase{"CommandAfterCommandInProcedure", false, "MOVE.4", "ASPIRATE", Next, "MOVE.4"},
        PlacementCase{"ProcedureRefusedAtCommandInProcedure", false, "MOVE.4", "SUBROUTINE", Refused, ""},
        PlacementCase{"ExpandedProcedureRefusesProcedure", true, "SUBROUTINE.3", "SUBROUTINE", Refused, ""},
        PlacementCase{"CollapsedProcedureTakesProcedureAfter", false, "SUBROUTINE.3", "SUBROUTINE", Next,
                      "SUBROUTINE.3"},
        PlacementCase{"EmptyProcedureTakesCommandAsChild", false, "SUBROUTINE.5", "MOVE", Child, "SUBROUTINE.5"},
        PlacementCase{"EmptyProcedureTakesProcedureAfter", false, "SUBROUTINE.5", "SUBROUTINE", Next, "SUBROUTINE.5"},
        // Loops.
        PlacementCase{"EmptyLoopTakesOnlyChild", false, "REPEATLOOP.14", "MOVE", Child, "REPEATLOOP.14"},
        PlacementCase{"CollapsedLoopTakesCommandAfter", false, "REPEATLOOP.10", "MOVE", Next, "REPEATLOOP.10"},
        PlacementCase{"ExpandedLoopTakesCommandAfterAssignments", true, "REPEATLOOP.10", "MOVE", Next,
                      "GLOBALVALUEASSIGN.12"},
        PlacementCase{"EmptyLoopTakesAssignment", false, "REPEATLOOP.14", "GLOBALVALUEASSIGN", Child, "REPEATLOOP.14"},
        PlacementCase{"LoopTakesAssignmentAfterAssignments", false, "REPEATLOOP.10", "GLOBALVALUEASSIGN", Next,
                      "GLOBALVALUEASSIGN.12"},
        // Assignments.
        PlacementCase{"MoveTakesAssignmentAsLastChild", false, "MOVE.20", "GLOBALVALUEASSIGN", Child, "MOVE.20"},
        PlacementCase{"AssignmentAfterAssignment", false, "GLOBALVALUEASSIGN.21", "GLOBALVALUEASSIGN.30", Next,
                      "GLOBALVALUEASSIGN.21"},
        PlacementCase{"NoteRefusesAssignment", false, "NOTE.17", "GLOBALVALUEASSIGN", Refused, ""},
        PlacementCase{"MainSequenceRefusesAssignment", false, "MAINSEQUENCE.1", "GLOBALVALUEASSIGN", Refused, ""},
        PlacementCase{"ProcedureRefusesAssignment", false, "SUBROUTINE.5", "GLOBALVALUEASSIGN", Refused, ""},
        PlacementCase{"CommandAfterShellAssignment", false, "GLOBALVALUEASSIGN.16", "MOVE", Next,
                      "GLOBALVALUEASSIGN.16"},
        PlacementCase{"CommandRefusedAtMoveAssignment", false, "GLOBALVALUEASSIGN.21", "MOVE", Refused, ""},
        PlacementCase{"CommandAfterPlainCommand", false, "MOVE.23", "ASPIRATE.40", Next, "MOVE.23"},
        // External procedure files: neither on them nor inside them.
        PlacementCase{"ExternalRefused", false, "EXTERNALSUBROUTINE.6", "SUBROUTINE", Refused, ""},
        PlacementCase{"InsideExternalRefused", false, "MOVE.8", "MOVE", Refused, ""},
        PlacementCase{"ProcedureInsideExternalRefused", false, "SUBROUTINE.7", "MOVE", Refused, ""},
        PlacementCase{"UnknownNodeRefused", false, "MOVE.99", "MOVE", Refused, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PlacementHelpers, LeadingAssignmentsAndExternalAncestors) {
  const TextTree &tree = sampleTree(false);
  EXPECT_EQ(LastGlobalValueAssignChild(tree, "REPEATLOOP.10"), "GLOBALVALUEASSIGN.12");
  // The main sequence has assignments further down, under its loop, Shell and Move, but none among
  // its direct children, so the answer is empty. Only the node's own children count.
  EXPECT_EQ(LastGlobalValueAssignChild(tree, "MAINSEQUENCE.1"), "");
  EXPECT_EQ(LastGlobalValueAssignChild(tree, "REPEATLOOP.14"), "");
  EXPECT_TRUE(IsInExternalSubRoutine(tree, "MOVE.8"));
  // The external procedure does not count as being inside itself; only nodes below it do.
  // InsertPosition therefore has to refuse the external node separately from its contents, as the
  // ExternalRefused row expects.
  EXPECT_FALSE(IsInExternalSubRoutine(tree, "EXTERNALSUBROUTINE.6"));
  EXPECT_FALSE(IsInExternalSubRoutine(tree, "MOVE.4"));
}

// The lists are compared in order, so the sequence of the offered commands is tested along with
// their selection. Procedures are offered only on the procedure section, and an external procedure
// offers nothing, which is reported through none as well as by the empty list.
TEST(PlacementHelpers, PopupOffersWhatMayBeAddedThere) {
  EditorTestCmds cmds;
  const auto procedures = FilterPopupCommands("SUBROUTINESECTION.2", *cmds.CmdTemplates());
  EXPECT_EQ(procedures.visible, QStringList({"SUBROUTINE", "EXTERNALSUBROUTINE"}));
  EXPECT_FALSE(procedures.none);
  const auto external = FilterPopupCommands("EXTERNALSUBROUTINE.6", *cmds.CmdTemplates());
  EXPECT_TRUE(external.visible.isEmpty());
  EXPECT_TRUE(external.none);
  const auto other = FilterPopupCommands("MOVE.4", *cmds.CmdTemplates());
  EXPECT_EQ(other.visible, QStringList({"REPEATLOOP", "BRANCHTO", "SHELL", "NOTE", "GLOBALVALUEASSIGN", "ASPIRATE",
                                        "MOVE", "GLOBALVALUE", "GLOBALVALUEEXPORT"}));
}

} // namespace

namespace {

// One row of the drag table. txtParent is the key of the command that owns a dragged assignment,
// for example MOVE.20 for GLOBALVALUEASSIGN.22; rows that drag anything else pass an empty string.
struct DropCase {
  const char *name;
  const char *dragged;
  const char *target;
  const char *txtParent;
  bool allowed;
};

class DropTable : public ::testing::TestWithParam<DropCase> {};

// Runs on the collapsed tree only, so no row here shows how an expanded target behaves.
TEST_P(DropTable, ShowsDragOrNoDrag) {
  const DropCase &c = GetParam();
  EditorTestCmds cmds;
  EXPECT_EQ(DropAllowed(c.dragged, c.target, c.txtParent, sampleTree(false), *cmds.CmdTemplates()), c.allowed);
}

// Several refusals concern moves that would change nothing or break the tree. MOVE.23 already
// follows MOVE.20, so dropping it there is refused, yet REPEATLOOP.14 may be dropped on
// REPEATLOOP.10, its previous sibling, because that one is a loop. A loop cannot land on its own
// child MOVE.13, which would put it beneath itself.
INSTANTIATE_TEST_SUITE_P(
    Rule, DropTable,
    ::testing::Values(
        DropCase{"CommandOnMainSequence", "MOVE.4", "MAINSEQUENCE.1", "", true},
        DropCase{"CommandOnLoop", "MOVE.23", "REPEATLOOP.14", "", true},
        DropCase{"CommandOnCommandInBody", "MOVE.4", "NOTE.17", "", true},
        DropCase{"CommandOnShellAssignment", "MOVE.23", "GLOBALVALUEASSIGN.16", "", true},
        DropCase{"CommandOnMoveAssignment", "MOVE.23", "GLOBALVALUEASSIGN.21", "", false},
        DropCase{"CommandOnProcedureSection", "MOVE.23", "SUBROUTINESECTION.2", "", false},
        DropCase{"ProcedureOnProcedureSection", "SUBROUTINE.5", "SUBROUTINESECTION.2", "", true},
        DropCase{"ProcedureOnMainSequence", "SUBROUTINE.5", "MAINSEQUENCE.1", "", false},
        DropCase{"OnPreviousSibling", "MOVE.23", "MOVE.20", "", false},
        DropCase{"OnPreviousSiblingLoop", "REPEATLOOP.14", "REPEATLOOP.10", "", true},
        DropCase{"OnItself", "MOVE.23", "MOVE.23", "", false},
        DropCase{"LoopOnItsOwnChild", "REPEATLOOP.10", "MOVE.13", "", false},
        DropCase{"AssignmentOnItsCommand", "GLOBALVALUEASSIGN.22", "MOVE.20", "MOVE.20", true},
        DropCase{"AssignmentOnOtherMove", "GLOBALVALUEASSIGN.22", "MOVE.23", "MOVE.20", false},
        DropCase{"AssignmentOnMoveAssignment", "GLOBALVALUEASSIGN.11", "GLOBALVALUEASSIGN.21", "REPEATLOOP.10", true},
        DropCase{"AssignmentOnShellAssignment", "GLOBALVALUEASSIGN.22", "GLOBALVALUEASSIGN.16", "MOVE.20", false},
        DropCase{"RootNever", "SUBROUTINESECTION.2", "MAINSEQUENCE.1", "", false},
        DropCase{"OnExternal", "SUBROUTINE.5", "EXTERNALSUBROUTINE.6", "", false},
        DropCase{"IntoExternal", "MOVE.23", "MOVE.8", "", false},
        DropCase{"OutOfExternal", "MOVE.8", "MOVE.23", "", false}, DropCase{"OverNoNode", "MOVE.23", "", "", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PlacementHelpers, DescendantsAreBelowTheirAncestorsOnly) {
  const TextTree &tree = sampleTree(false);
  EXPECT_TRUE(IsDescendantNode(tree, "SUBROUTINESECTION.2", "MOVE.8"));
  EXPECT_FALSE(IsDescendantNode(tree, "MOVE.8", "MOVE.8"));
  EXPECT_FALSE(IsDescendantNode(tree, "MAINSEQUENCE.1", "MOVE.8"));
}

} // namespace
