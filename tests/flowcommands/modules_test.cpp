// Each flow-control plug-in module, created through the component factory.
#include "componentfactory.h"
#include "flowfixture.h"
#include "icmd.h"
#include "icmdform.h"

#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Runs a table of flow-control modules through one loop: each row names a component, the factory
// makes it as an ICmd, and what the command and then its form answer is compared with the row. The
// instrument files are written before the first component is created. The asserts on the command
// and the form end the test before a null one could be used, and the trace names the row that
// failed.
struct Module {
  const char *identifier;
  QString key;
  QString title;
  bool root, children;
  qint16 childType, parentType;
  bool globalValues;
  qint32 helpContext;
};

TEST(FlowModules, CreatedByTheirComponentNames) {
  flowtest::WriteInstrumentFiles();
  const QList<Module> modules = {
      {"OBMainSequence.Connect", "MAINSEQUENCE", "Main Sequence", true, true, 1, 0, false, 0},
      {"OBSubRoutineSection.Connect", "SUBROUTINESECTION", "Procedure Library", true, true, 2, 0, false, 8006},
      {"obsubroutine.connect", "SUBROUTINE", "Procedure", false, true, 1, 2, false, 8005},
      {"OBExternalSubRoutine.Connect", "EXTERNALSUBROUTINE", "External Procedure File", false, true, 2, 2, false, 8009},
      {"OBBranchTo.Connect", "BRANCHTO", "Call Procedure", false, false, 1, 1, false, 8001},
      {"OBRepeatLoop.Connect", "REPEATLOOP", "Group Commands", false, true, 1, 1, true, 8002},
  };
  for (const Module &m : modules) {
    SCOPED_TRACE(m.identifier);
    // One row spells its identifier all in lower case, so the factory has to accept that spelling
    // as well.
    const auto cmd = ComponentFactory::CreateAs<ICmd>(QString::fromLatin1(m.identifier));
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->Key(), m.key);
    EXPECT_EQ(cmd->ModuleName(), "Intrinsic");
    EXPECT_TRUE(cmd->Intrinsic());
    EXPECT_FALSE(cmd->CanTest());
    EXPECT_EQ(cmd->Root(), m.root);
    EXPECT_EQ(cmd->Children(), m.children);
    EXPECT_EQ(cmd->ChildType(), m.childType);
    EXPECT_EQ(cmd->ParentType(), m.parentType);
    EXPECT_EQ(cmd->GlobalValues(), m.globalValues);
    const auto form = cmd->Form();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Name(), "frmCmd");
    EXPECT_EQ(form->Title(), m.title);
    EXPECT_EQ(form->HelpContextID(), m.helpContext);
    // A variant without a usable image gives a null pixmap of size 0 by 0, so the size check also
    // catches a missing image.
    EXPECT_EQ(form->CmdImage(32, false).value<QPixmap>().size(), QSize(32, 32));
    ASSERT_TRUE(form->Frame());
  }
}

} // namespace
