// The two shipped configurations as ./run.sh starts them, switched with
// ORBELLE_EDITION: every add-in each lists loads and has its entry in the
// Add-Ins menu under a caption of its own, and between them every add-in
// module the program builds can be reached.

#include "firstrunhelpers.h"

#include "addins.h"
#include "componentfactory.h"
#include "iaddin.h"
#include "icmds.h"

#include <QAction>
#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The [Objects] AddIn<n> values of a shipped configuration, n = 1, 2, ...
QStringList ListedAddIns(const char *resource) {
  QStringList names;
  const QString file = testsupport::Resource(QString::fromLatin1(resource));
  for (int n = 1;; ++n) {
    const QString name =
        IniHelper().ReadValue(QStringLiteral("Objects"), QStringLiteral("AddIn%1").arg(n), file, QString());
    if (name.isEmpty())
      return names;
    names << name;
  }
}

QString PellionIni() { return testsupport::DataDir() + QStringLiteral("/Pellion.ini"); }

TEST(ShippedEditions, EveryAddInLoadsWithAMenuEntryOfItsOwnAndEveryToolIsReached) {
  const struct {
    const char *edition, *resource;
  } editions[] = {
      {"operator", "Pellion.ini.new"}, {"calibration", "Pellion-calibration.ini.new"}, {"operator", "Pellion.ini.new"}};
  QSet<QString> reached;
  // Operator, calibration and back: the second and third start switch the
  // Pellion.ini the first one made.
  for (const auto &edition : editions) {
    SCOPED_TRACE(edition.edition);
    const QStringList names = ListedAddIns(edition.resource);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_LE(names.size(), 10) << "the Add-Ins menu holds ten entries";
    ASSERT_TRUE(firstrun::PrepareDataFolder(QString::fromLatin1(edition.edition)));
    IniHelper::ClearCache();
    auto app = firstrun::StartProgram({});
    ASSERT_TRUE(app->Cmds());
    const auto addIns = app->Cmds()->AddIns();
    ASSERT_TRUE(addIns);
    EXPECT_EQ(addIns->Count(), names.size()) << names.join(u' ').toStdString();
    QStringList captions;
    for (int i = 1; i <= 10; ++i) {
      QAction *entry = app->Main().Menu(QStringLiteral("mnuAddInOption_%1").arg(i));
      ASSERT_TRUE(entry) << i;
      if (i > addIns->Count()) {
        EXPECT_FALSE(entry->isVisible()) << i;
        continue;
      }
      EXPECT_TRUE(entry->isVisible()) << i;
      // The caption, with an access key of its own.
      EXPECT_EQ(QString(entry->text()).remove(u'&'), addIns->Item(i)->Caption()) << i;
      EXPECT_FALSE(entry->text().isEmpty()) << i;
      captions << QString(entry->text()).remove(u'&');
    }
    EXPECT_EQ(QSet<QString>(captions.begin(), captions.end()).size(), captions.size())
        << captions.join(u',').toStdString();
    for (const QString &name : names)
      reached.insert(name.toLower());
    firstrun::CloseProgram(app);
    // The rest of Pellion.ini stays as the program left it through a switch.
    IniHelper::ClearCache();
    if (&edition == &editions[0])
      IniHelper().WriteValue(QStringLiteral("Z_Calibration"), QStringLiteral("DeltaZ"), PellionIni(),
                             QStringLiteral("17"));
    else
      EXPECT_EQ(
          IniHelper().ReadValue(QStringLiteral("Z_Calibration"), QStringLiteral("DeltaZ"), PellionIni(), QString()),
          QStringLiteral("17"));
  }

  // An edition it does not know changes nothing.
  const QByteArray before = testsupport::ReadFile(PellionIni());
  EXPECT_FALSE(firstrun::PrepareDataFolder(QStringLiteral("service")));
  EXPECT_EQ(testsupport::ReadFile(PellionIni()), before);

  // Every plug-in module that is an add-in tool, found in the plug-in
  // folder, is listed by one of the two configurations.
  qputenv("ORBELLE_PLUGIN_PATH", testsupport::PluginDir().toUtf8());
  QStringList tools;
  for (const QString &file : QDir(testsupport::PluginDir()).entryList({QStringLiteral("OBP*.so")}, QDir::Files)) {
    const QString module = file.chopped(3);
    if (ComponentFactory::CreateAs<IAddIn>(module + QStringLiteral(".Connect")))
      tools << module.mid(3);
  }
  EXPECT_GE(tools.size(), 12) << tools.join(u' ').toStdString();
  for (const QString &tool : tools)
    EXPECT_TRUE(reached.contains(tool.toLower())) << tool.toStdString() << " is in neither configuration";
}

} // namespace
