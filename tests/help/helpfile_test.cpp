// The compiled help file against the program: every help context that a
// command, an add-in tool, the run and options plug-ins or one of the
// program's windows uses has its topic in bin/help/orbelle.qch.
//
// The pages are written for each context; this test names every context
// that has none.

#include "driverdoubles.h"
#include "helpcontexts.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QHelpContentItem>
#include <QHelpEngineCore>
#include <QHelpLink>

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(HelpFile, EveryHelpContextInUseHasItsTopic) {
  helptest::UseShippedSettings();
  const auto driver = std::make_shared<RecordingDriver>();
  const std::vector<helptest::UsedContext> used = helptest::UsedContexts(driver);
  // The walk found the plug-ins: commands, add-ins, run and options.
  std::map<int, QStringList> users;
  for (const auto &u : used)
    users[u.context] << u.who;
  for (const char *module : {"OBPAspirate", "OBPMove", "OBSubRoutine", "OBPRun", "OBPConfig", "OBPLabwareEditor"})
    EXPECT_TRUE(std::any_of(used.begin(), used.end(), [&](const auto &u) { return u.who == module; }))
        << module << " was not found among the plug-ins";

  ASSERT_TRUE(QFileInfo(ORBELLE_HELP_FILE).isFile()) << ORBELLE_HELP_FILE;
  QHelpEngineCore engine(testsupport::DataDir() + "/check.qhc");
  engine.setReadOnly(false);
  ASSERT_TRUE(engine.setupData()) << engine.error().toStdString();
  ASSERT_TRUE(engine.registerDocumentation(ORBELLE_HELP_FILE)) << engine.error().toStdString();

  QStringList missing;
  for (const auto &[context, who] : users) {
    const QList<QHelpLink> links = engine.documentsForIdentifier(QString::number(context));
    if (links.isEmpty()) {
      missing << QStringLiteral("%1 (%2)").arg(context).arg(who.join(QStringLiteral(", ")));
      continue;
    }
    EXPECT_FALSE(engine.fileData(links.first().url).isEmpty()) << links.first().url.toString().toStdString();
  }
  EXPECT_TRUE(missing.isEmpty()) << "help contexts without a topic in " << ORBELLE_HELP_FILE << ":\n  "
                                 << missing.join(QStringLiteral("\n  ")).toStdString();
}

} // namespace
