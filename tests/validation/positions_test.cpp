// A Move read from a sequence file by the real plug-in, to a position the
// installed configuration lacks, fails its validation naming the position;
// on the shipped configuration the same Move to a position it holds passes.
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "componentfactory.h"
#include "fields.h"
#include "icmd.h"
#include "icmdform.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The position goes into the XML as it is, without escaping, so it must hold no "&" or "<". The
// other fields stay the same from case to case, which leaves the position as the one thing the
// file changes.
QByteArray MoveTo(const QString &position) {
  const auto field = [](const char *name, const char *type, const QString &value) {
    return QByteArray("      <field name=\"") + name + "\" type=\"" + type + "\">\r\n        <value>" + value.toUtf8() +
           "</value>\r\n      </field>\r\n";
  };
  return QByteArray(
             "<?xml version=\"1.0\"?>\r\n<sequencefile>\r\n  <sequence>\r\n"
             "    <command module=\"Pellion\" template=\"MOVE\" index=\"1\" selected=\"True\" valid=\"True\">\r\n"
             "      <caption>x</caption>\r\n") +
         field("cboPosition", "string", position) + field("cboVesselType", "string", "96 Well Flat Bottom") +
         field("cboPipetteModule", "string", "96/384 Channel Pipetting Module") +
         field("cboHeadType", "string", "96 channels") + field("optByIncrement", "boolean", "True") +
         field("SequenceList", "string", "A1,") + field("VALIDATE:Register1", "integer", "1") +
         field("VALIDATE:Register2", "integer", "1") + "    </command>\r\n  </sequence>\r\n</sequencefile>\r\n";
}

TEST(PositionsOfTheConfiguration, AMoveToAPositionTheConfigurationLacksFailsNamingIt) {
  const QString ini = testsupport::DataDir() + QStringLiteral("/Pellion.ini");
  // QFile::copy does not overwrite, so a Pellion.ini left in the data folder has to go first;
  // there may be none, hence the unchecked result.
  QFile::remove(ini);
  ASSERT_TRUE(QFile::copy(testsupport::Resource(QStringLiteral("Pellion.ini.new")), ini));
  // The copy takes over the permissions of its source; without write access for the owner,
  // Installed could not be changed for each case.
  QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
  const auto move = ComponentFactory::CreateAs<ICmd>(QStringLiteral("OBPMove.Connect"));
  ASSERT_NE(move, nullptr);
  CmdTemplates templates;
  templates.Add(move);
  // "Stage 5" stands under both devices with opposite results, so a check that looks at the name
  // alone, or keeps the positions of the case before, fails here.
  const struct {
    const char *device; // [DeviceType] Installed: 1 the XY6, 2 the Y3
    const char *position;
    bool known;
  } cases[] = {{"1", "Stage 5", true},
               {"2", "Stage 5", false},
               {"2", "Tip Rack Stage 1", false},
               {"1", "Stage 9", false},
               {"2", "Stage 3", true}};
  for (const auto &c : cases) {
    const QString position = QString::fromLatin1(c.position);
    SCOPED_TRACE(std::string("device ") + c.device + ", " + c.position);
    // Cleared before and after the write: the ini changes on disk while the process goes on, and a
    // cached Installed would carry the last device into this case.
    IniHelper::ClearCache();
    IniHelper().WriteValue(QStringLiteral("DeviceType"), QStringLiteral("Installed"), ini,
                           QString::fromLatin1(c.device));
    IniHelper::ClearCache();
    CmdFields doc;
    doc.FileInfo().Path = testsupport::DataDir();
    doc.FileInfo().Filename = QStringLiteral("positions.obs");
    testsupport::WriteFile(testsupport::DataDir() + QStringLiteral("/positions.obs"), MoveTo(position));
    ASSERT_TRUE(doc.ReadFile(&templates)) << doc.LastError().toStdString();
    const auto record = doc.Item(QStringLiteral("MOVE.1"));
    ASSERT_NE(record, nullptr);
    // The whole line is looked for, quotes and line end included, so a text that names another
    // position does not count. For a known position the same line must be absent.
    const QString line = QStringLiteral("The position \"%1\" is not in the instrument configuration\r\n").arg(position);
    EXPECT_EQ(move->Form()->ValidateFields(*record, false), c.known) << record->FailText.toStdString();
    EXPECT_EQ(record->FailText.contains(line), !c.known) << record->FailText.toStdString();
  }
}

} // namespace
