// The sample sequences of tests/fixtures/samples, where the README sends
// newcomers, are made here, with the program's own editor and file writer on
// the shipped configuration: each is built command by command through the
// toolbox, given its values, saved, and must equal the committed sample byte
// for byte. Each sample opens and validates without a failure, and every
// file of that folder is a sample that validates and runs to its end on both
// shipped editions and the default simulated instrument: a sample teaches
// what a lab should do (tips are washed at the wash station, never over a
// plate).
//
// To write the samples again after a deliberate change of the file format or
// of a command's fields: ORBELLE_WRITE_SAMPLES=1 ctest -R SampleFiles

#include "firstrunhelpers.h"
#include "samplebuilder.h"
#include "operatorhand.h"

#include "cmdfields.h"
#include "currentrecords.h"
#include "editor/frmsequenceeditor.h"
#include "hosts/frmrun.h"
#include "recordreaders.h"
#include "validation/frmglobalvalues.h"
#include "validation/frmvalidate.h"
#include "validation/runchain.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using firstrun::FailRows;
using firstrun::Sample;
using firstrun::Step;

const Sample kSamples[] = {
    {"platetransfer.obs",
     "Plate transfer: 50 uL from the plate at stage 1 to the plate at stage 2",
     {
         {nullptr, "collect", "TIPCOLLECT", {}},
         {nullptr, "to source", "MOVE", {}},
         {nullptr, "aspirate", "ASPIRATE", {{"txtVolume", 50}}},
         {nullptr, "to target", "MOVE", {{"cboPosition", QStringLiteral("Stage 2")}}},
         {nullptr, "dispense", "DISPENSE", {}},
         {nullptr, "eject", "TIPEJECT", {}},
     }},
    {"procedureloop.obs",
     "A procedure called three times from a loop",
     {
         {"library", "procedure", "SUBROUTINE", {{"txtName", QStringLiteral("Visit the plate")}}},
         {"procedure", "move", "MOVE", {}},
         {"root", "loop", "REPEATLOOP", {{"txtLoop", 3}}},
         {"loop", "call", "BRANCHTO", {{"cboList", QStringLiteral("Visit the plate")}}},
     }},
    {"washmix.obs",
     "Wash the tips, then mix",
     {
         {nullptr, "collect", "TIPCOLLECT", {}},
         {nullptr, "to plate", "MOVE", {}},
         {nullptr, "mix", "MIX", {}},
         {nullptr, "to wash", "MOVE", {{"cboPosition", QStringLiteral("Wash Station")}}},
         {nullptr, "wash", "WASHTIPS", {{"txtVolume", 50}}},
         {nullptr, "eject", "TIPEJECT", {}},
     }},
};

class SampleFiles : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(firstrun::PrepareDataFolder());
    app = firstrun::StartProgram({});
    main = &app->Main();
    ASSERT_TRUE(main && main->ToolBox());
  }
  void TearDown() override { firstrun::CloseProgram(app); }

  EditorWindow *Build(const Sample &sample) { return firstrun::BuildSample(*main, sample); }

  std::unique_ptr<Application> app;
  frmMain *main = nullptr;
};

TEST_F(SampleFiles, MadeByTheEditorOpenAndValidate) {
  for (const Sample &sample : kSamples) {
    SCOPED_TRACE(sample.file);
    EditorWindow *window = Build(sample);
    ASSERT_TRUE(window);
    // Validated, as a user does before saving, so that the file carries its
    // validation; then saved with the program's writer.
    main->mnuRunValidateFile_Click();
    CmdFields &document = window->Document();
    document.FileInfo().Path = testsupport::DataDir();
    document.FileInfo().Filename = QString::fromLatin1(sample.file);
    ASSERT_TRUE(document.SaveFile(window->Editor().CmdTemplates().get())) << document.LastError().toStdString();
    const QString written = document.FileInfo().FullPath();
    const QString fixture = testsupport::Fixture(QStringLiteral("samples/") + QString::fromLatin1(sample.file));
    if (qEnvironmentVariableIsSet("ORBELLE_WRITE_SAMPLES")) {
      QFile::remove(fixture);
      ASSERT_TRUE(QFile::copy(written, fixture));
    }
    EXPECT_EQ(testsupport::ReadFile(written), testsupport::ReadFile(fixture))
        << "the editor no longer writes this sample as committed";

    // The committed sample opens and validates on the shipped configuration.
    const QString copy = testsupport::CopyFixture(QStringLiteral("samples/") + QString::fromLatin1(sample.file),
                                                  QStringLiteral("open-") + QString::fromLatin1(sample.file));
    main->OpenSequenceFile(copy);
    EditorWindow *opened = firstrun::ActiveEditor(*main);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->windowTitle(), QStringLiteral("open-") + QString::fromLatin1(sample.file));
    EXPECT_EQ(opened->Document().Count(), document.Count());
    main->mnuRunValidateFile_Click();
    frmValidate *validate = app->Chain().ValidateWindow();
    ASSERT_TRUE(validate);
    const std::string failures = FailRows(*validate);
    EXPECT_TRUE(validate->Valid()) << validate->StatusText().toStdString() << "\n" << failures;
    EXPECT_EQ(validate->grdFail()->rowCount(), 0) << failures;
    // Opening and validating a sample that was saved valid changes nothing,
    // nor does showing each of its commands in the pane.
    EXPECT_FALSE(opened->Document().Changed);
    QStringList keys;
    for (const auto &record : opened->Document())
      keys << record->Key;
    for (const QString &key : keys)
      opened->Editor().SelectNode(opened->Editor().Node(key));
    opened->Editor().SelectNode(opened->Editor().Node(QStringLiteral("MAINSEQUENCE.1")));
    EXPECT_FALSE(opened->Document().Changed);
  }
}

// A wash where the Move before it left the head over a plate or a tip rack
// is refused, naming the command and the position; the same wash after a
// Move to the wash station or the reservoir passes.
TEST_F(SampleFiles, AWashOverLabwareIsRefusedWhereTheWashStationOrReservoirPasses) {
  const struct {
    const char *position;
    bool refused;
  } cases[] = {{"Stage 1", true}, {"Stage 4", true}, {"Stage 6", true}, {"Wash Station", false}, {"Reservoir", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.position);
    const Sample washAt{"washat.obs",
                        "Wash after a Move",
                        {
                            {nullptr, "collect", "TIPCOLLECT", {}},
                            {nullptr, "to", "MOVE", {{"cboPosition", QString::fromLatin1(c.position)}}},
                            {nullptr, "wash", "WASHTIPS", {{"txtVolume", 50}}},
                        }};
    EditorWindow *window = Build(washAt);
    ASSERT_TRUE(window);
    main->mnuRunValidateFile_Click();
    frmValidate *validate = app->Chain().ValidateWindow();
    ASSERT_TRUE(validate);
    const std::string rows = FailRows(*validate);
    const std::string refusal = "Wash Tips would wash over the labware at " + std::string(c.position) +
                                ", where the commands before it leave the head: move to the Wash Station first.";
    EXPECT_EQ(validate->Valid(), !c.refused) << rows;
    EXPECT_EQ(rows.find(refusal) != std::string::npos, c.refused) << rows;
    if (c.refused)
      EXPECT_NE(rows.find("Wash Tips 1 Wash Cycles"), std::string::npos) << "the row names the command: " << rows;
  }
}

// A file written before Wash Tips carried the head's position (no such
// field in it), whose Move before the wash goes to the plate at stage 1, as
// washmix.obs once did: the field takes its default as the file is read, the
// commands before hand the position down, and validation refuses the wash.
TEST_F(SampleFiles, AnOlderFileWashingOverAPlateIsRefused) {
  QString text = QString::fromUtf8(testsupport::ReadFile(testsupport::Fixture(QStringLiteral("samples/washmix.obs"))));
  const qsizetype wash = text.indexOf(QStringLiteral("<caption>Move to Wash Station</caption>"));
  ASSERT_GT(wash, 0);
  const qsizetype end = text.indexOf(QStringLiteral("template=\"TIPEJECT\""), wash);
  ASSERT_GT(end, wash);
  QString move = text.mid(wash, end - wash);
  // The Move as the editor stores one to stage 1: its position, labware and
  // their registers, handed down to the Wash Tips after it.
  const qsizetype washTips = move.indexOf(QStringLiteral("template=\"WASHTIPS\""));
  ASSERT_GT(washTips, 0);
  QString before = move.left(washTips);
  QString after = move.mid(washTips);
  CurrentRecords records;
  LoadCurrentRecords(records);
  const std::optional<PositionRecord> stage1 = FindStagePosition(records, QStringLiteral("STAGE1"), 0);
  ASSERT_TRUE(stage1);
  before.replace(QStringLiteral("Move to Wash Station"), QStringLiteral("Move to Stage 1"));
  before.replace(QRegularExpression(QStringLiteral("(<field name=\"cboPosition\" type=\"string\">\\s*<value>)[^<]*")),
                 QStringLiteral("\\1Stage 1"));
  before.replace(QRegularExpression(QStringLiteral("(<field name=\"cboVesselType\" type=\"string\">\\s*<value>)[^<]*")),
                 QStringLiteral("\\196 Well Flat Bottom"));
  before.replace(
      QRegularExpression(QStringLiteral("(<field name=\"VALIDATE:Register7\" type=\"long\">\\s*<value>)[^<]*")),
      QStringLiteral("\\1") + stage1->Key);
  // The Wash Tips without the field.
  const QRegularExpression positionField(
      QStringLiteral("\\s*<field name=\"VALIDATE:Register7\" type=\"long\">\\s*<value>[^<]*</value>\\s*</field>"));
  ASSERT_TRUE(after.contains(positionField));
  after.remove(positionField);
  text.replace(wash, end - wash, before + after);
  const QString file = testsupport::WriteFile(testsupport::DataDir() + QStringLiteral("/older.obs"), text.toUtf8());

  main->OpenSequenceFile(file);
  ASSERT_TRUE(firstrun::ActiveEditor(*main));
  main->mnuRunValidateFile_Click();
  frmValidate *validate = app->Chain().ValidateWindow();
  ASSERT_TRUE(validate);
  EXPECT_FALSE(validate->Valid());
  EXPECT_EQ(FailRows(*validate),
            "Wash Tips 1 Wash Cycles | Wash Tips would wash over the labware at Stage 1, where the "
            "commands before it leave the head: move to the Wash Station first. | WASHTIPS.7\n");
}

using testsupport::OperatorHand;

// Every file of the folder the README names is a sample that validates and
// runs to its end, through the run window, on each shipped edition and the
// default simulated instrument.
TEST(SampleFolder, EverySampleValidatesAndRunsOnBothEditions) {
  const QDir folder(testsupport::Fixture(QStringLiteral("samples")));
  const QStringList samples = folder.entryList({QStringLiteral("*.obs")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(samples.isEmpty());
  EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), samples)
      << "the folder holds a file that is no sample";
  for (const char *edition : {"operator", "calibration"}) {
    SCOPED_TRACE(edition);
    ASSERT_TRUE(firstrun::PrepareDataFolder(QString::fromLatin1(edition)));
    IniHelper::ClearCache();
    firstrun::DefaultSimulator sim;
    ASSERT_TRUE(sim.Start());
    std::unique_ptr<Application> app = firstrun::StartProgram({});
    frmMain &main = app->Main();
    for (const QString &sample : samples) {
      SCOPED_TRACE(sample.toStdString());
      main.OpenSequenceFile(testsupport::CopyFixture(QStringLiteral("samples/") + sample));
      EditorWindow *window = firstrun::ActiveEditor(main);
      ASSERT_TRUE(window);
      ASSERT_EQ(window->windowTitle(), sample);
      main.mnuRunValidateFile_Click();
      frmValidate *validate = app->Chain().ValidateWindow();
      ASSERT_TRUE(validate);
      EXPECT_TRUE(validate->Valid()) << FailRows(*validate);
      main.mnuRunStart_Click();
      FrmRun *run = app->RunWindow();
      ASSERT_TRUE(run) << "the run window did not open";
      {
        OperatorHand hand;
        run->Start();
      }
      EXPECT_EQ(run->Panel(1)->text().trimmed(), QStringLiteral("Run completed, ready"));
    }
    firstrun::CloseProgram(app);
    sim.Stop();
  }
}

} // namespace
