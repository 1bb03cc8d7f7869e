// The calibration upload: the value formats, the calibration text built from
// a Pellion.ini that holds every group, the save of the jogged position, and
// the sending to pellion-sim with its Stop and its failures.

#include "confighelpers.h"

#include "calibrationlines.h"
#include "calibrationupload.h"
#include "currentrecords.h"
#include "recordreaders.h"

#include <QFile>
#include <QTimer>

#include <gmock/gmock.h>

#include <functional>

using ::testing::ElementsAre;

namespace {

class UploadTest : public ConfigTest {
protected:
  // Also called by tests between their cases to start again from a fresh file. The base goes first
  // because the copy then replaces its Pellion.ini; clearing the cache keeps the former content
  // from being read. The version key is set from the driver, so the fixture need not follow
  // version changes.
  void SetUp() override {
    ConfigTest::SetUp();
    ini = testsupport::CopyFixture(QStringLiteral("config/Calibration.ini"), QStringLiteral("Pellion.ini"));
    IniHelper::ClearCache();
    Set(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber"), pellion::DriverVersion());
  }

  static QStringList Golden() {
    QStringList lines =
        QString::fromLatin1(testsupport::ReadFile(testsupport::Fixture(QStringLiteral("config/Calibration.golden"))))
            .split(u'\n');
    // The newline at the end of the file leaves an empty piece after splitting, which would
    // otherwise count as one more expected line.
    lines.removeAll(QString());
    return lines;
  }

  // The text as the upload builds it, one line a piece; every line must end
  // with CR LF.
  static QStringList Built() {
    // The records must come from the file as the test has just changed it.
    IniHelper::ClearCache();
    CurrentRecords records;
    LoadCurrentRecords(records);
    const QString text = calibration::BuildCalibrationText(records);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The final CR LF leaves an empty piece: A and B, each with its ending, split into A, B and an
    // empty string.
    lines.removeLast();
    return lines;
  }

  QString Position(int item) { return Get(QStringLiteral("Position_1"), QStringLiteral("Item%1").arg(item)); }
  // Keeps the order of arrival, so the result can be compared with the golden list directly.
  QStringList SentCalibration() const { return sim.ReceivedLines().filter(QStringLiteral("SET_CALIBRATION")); }
};

TEST(CalibrationFormats, ValuesAreWrittenAsTheInstrumentReadsThem) {
  using namespace calibration;
  EXPECT_EQ(Whole(-42), "-42");
  // Halves go away from zero here, unlike the saving of a position, which rounds them to even.
  EXPECT_EQ(Rounded(2.5), "3");
  EXPECT_EQ(Rounded(-2.5), "-3");
  // A number too large for the whole-number range gives no value instead of a wrapped one.
  EXPECT_EQ(Rounded(1e12), std::nullopt);
  EXPECT_EQ(Decimal(12.5), "12.5");
  EXPECT_EQ(Decimal(3), "3");
  // The sum is not exactly 0.3 in binary; the text must not show the stray digits. Large numbers
  // likewise come without an exponent.
  EXPECT_EQ(Decimal(0.1 + 0.2), "0.3");
  EXPECT_EQ(Decimal(-0.0625), "-0.0625");
  EXPECT_EQ(Decimal(123456789012), "123456789012");
  EXPECT_EQ(Negated(500), "-500");
  // The sign is put in front even of zero, while a negative number loses its own.
  EXPECT_EQ(Negated(0), "-0");
  EXPECT_EQ(Negated(-500), "500");
  // The difference of 0.62 becomes 62 by rounding; cutting off could give 61 if the binary result
  // falls just short.
  EXPECT_EQ(Hundredths(15.00 - 14.38), "62");
  EXPECT_EQ(Hundredths(1e10), std::nullopt);
}

TEST_F(UploadTest, TextOfEveryGroupMatchesTheGoldenText) {
  const QStringList built = Built();
  const QStringList golden = Golden();
  // Runs to the end of the longer list. value() gives an empty string past the end, so a missing
  // or surplus line fails under its own number.
  for (qsizetype i = 0; i < std::max(built.size(), golden.size()); ++i)
    EXPECT_EQ(built.value(i).toStdString(), golden.value(i).toStdString()) << "line " << i + 1;
}

TEST_F(UploadTest, LibraryContentsDecideWhichLinesAreSent) {
  struct Case {
    const char *name;
    std::function<void()> change;
    // Lines in present must match whole, while an entry in absent may be any part of a line and so
    // can rule out a group.
    QStringList present, absent;
  };
  // Only builds the change; it has to run later, after SetUp has put the fresh file in place. The
  // pointers are copied into the inner function and refer to string literals, so they stay valid.
  const auto set = [this](const char *section, const char *key, const char *value) {
    return [=, this] { Set(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(value)); };
  };
  // Missing data acts in different ways. Without a reservoir position or a microtiter cage the
  // lines are still sent with 0, whereas without the 96-channel head or the Z step size they are
  // left out. Cases with an empty change check the fixture as it stands.
  const QList<Case> cases{
      {"no reservoir position",
       set("Position_1", "Item10", "OTHER,\"Other\",PLATE,1,2"),
       {"SET_CALIBRATION RESERVOIR_X 0", "SET_CALIBRATION RESERVOIR_Y 0", "SET_CALIBRATION WASH_X 3800"},
       {}},
      {"no 96-channel microtiter head",
       set("HeadType", "Item1", "\"96 channel\",MICROTITER,1,300,0,8,10,0,0,0,0,0,1234,0,55.5,0,8_CH"),
       {},
       {"SET_CALIBRATION TipChange_S 4200", "SET_CALIBRATION HeadChange_Z 55.5", "SET_CALIBRATION HeadChange_S 4100",
        "SET_CALIBRATION AspirateOrigin_96_384 1234"}},
      {"no microtiter cage",
       set("CageType", "Item1", "\"96/384 cage\",CALIBRATE,0,0,0,4100,0,4200"),
       {"SET_CALIBRATION TipChange_S 0", "SET_CALIBRATION HeadChange_Z 55.5", "SET_CALIBRATION HeadChange_S 0"},
       {}},
      {"a head of 200 uL adds nothing", [] {}, {}, {"SET_CALIBRATION TipEject_12Ch", "AspirateOrigin_12Ch"}},
      {"a negative tip-eject stroke is sent as its size",
       set("HeadType", "Item3", "\"SD 1ch long\",SERIALDILUTE,1,300,0,1,10,0,0,0,0,0,910,-1.25,42,43.5,1_CH_LONG"),
       {"SET_CALIBRATION TipEject_1Ch_300_S 50"},
       {}},
      {"A1 on the reference",
       set("PlateType", "Item1", "\"Rack 300\",TIPRACK,8,12,0,0,0,0,14.38,11.24,,0,0,0,0,0,0,0,-1"),
       {},
       {"SET_CALIBRATION RACK_12_300_OFFSET_X 62"}},
      {"no Z step size leaves the Z lines out",
       set("Device_Type1_Cage1", "Axis3", "Z,0,100,5000,1500,-8000,0,0,-1,1,1,-1,-1,1,0"),
       {"SET_CALIBRATION Delta_Z 12.5", "SET_CALIBRATION STAGE1_X 1000"},
       {"SET_CALIBRATION MountHeight", "SET_CALIBRATION TipMountDepth1250"}},
      {"no serial-dilute X step size gives products of 0",
       set("Device_Type1_Cage2", "Axis5", "SDX,0,100,5000,700,0,8000,8000,-1,1,1,-1,-1,1,0"),
       {"SET_CALIBRATION NEST_1A_SD_X 0", "SET_CALIBRATION NEST_1A_SD_Y 1000"},
       {}},
      {"an empty volume-correction entry ends the table", [] {}, {}, {"VC_1CHL_40"}},
  };
  for (const Case &c : cases) {
    // Undoes the change of the case before, so that the cases do not add up.
    SetUp();
    c.change();
    const QStringList built = Built();
    // SAVE must close the text whatever the library holds.
    EXPECT_EQ(built.last(), "SET_CALIBRATION SAVE") << c.name;
    for (const QString &line : c.present)
      EXPECT_TRUE(built.contains(line)) << c.name << ": " << qPrintable(line);
    for (const QString &part : c.absent)
      EXPECT_TRUE(built.filter(part).isEmpty()) << c.name << ": " << qPrintable(part);
  }
}

TEST_F(UploadTest, TipRackOffsetsFollowEachOtherInEntryOrder) {
  // 14.38 and 11.24 are the reference for A1, so this rack gets offsets of 0 and 0. Another rack
  // sends the same two names again; both pairs must stay, in entry order, and are not merged.
  Set(QStringLiteral("PlateType"), QStringLiteral("Item1"),
      QStringLiteral("\"Rack 300\",TIPRACK,8,12,0,0,0,0,14.38,11.24,,0,0,0,0,0,0,0,-1"));
  EXPECT_THAT(Built().filter(QStringLiteral("OFFSET")),
              ElementsAre("SET_CALIBRATION RACK_12_300_OFFSET_X 0", "SET_CALIBRATION RACK_12_300_OFFSET_Y 0",
                          "SET_CALIBRATION RACK_12_300_OFFSET_X 0", "SET_CALIBRATION RACK_12_300_OFFSET_Y 100",
                          "SET_CALIBRATION RACK_1250_OFFSET_X 0", "SET_CALIBRATION RACK_1250_OFFSET_Y 100"));
}

TEST_F(UploadTest, VolumeCorrectionsEraseOncePerTable) {
  CurrentRecords records;
  LoadCurrentRecords(records);
  // The ERASE comes once, ahead of the points.
  EXPECT_EQ(UploadVolumeCorrections(records, QStringLiteral("1_CH_LONG"), QStringLiteral("12.5"), QString()),
            "SET_CALIBRATION VC_1CHL ERASE\r\nSET_CALIBRATION VC_1CHL_10 105000\r\n"
            "SET_CALIBRATION VC_1CHL_20 110000\r\n");
  // With only the tip's table named, the lines carry the VCT prefix and no head table is touched.
  EXPECT_EQ(UploadVolumeCorrections(records, QString(), QString(), QStringLiteral("VCTIP300")),
            "SET_CALIBRATION VCT ERASE\r\nSET_CALIBRATION VCT_5 150000\r\n");
  // No table fits this head and volume, and then not even an ERASE is produced.
  EXPECT_EQ(UploadVolumeCorrections(records, QStringLiteral("8_CH"), QStringLiteral("12.5"), QString()), "");
}

TEST_F(UploadTest, SaveWritesTheChosenPositionByModuleKind) {
  struct Case {
    const char *name;
    const char *cage;
    QString x, y, channels, sdx, sdy;
    QString written;
  };
  const QString unchanged = QStringLiteral("STAGE1,\"Stage 1\",PLATE,1000,2000,6,7,250,150,60,61,0,0,0,1,1,0,0,0,0");
  // A microtiter module writes only the stage pair. For eight channels, 520 and 290 steps become
  // 260 and 145, half the number of steps. The old pair was 250 and 150, so the other two pairs
  // move by the same +10 and -5: 6,7 becomes 16,2 and 60,61 becomes 70,56. Halves go to even:
  // 1200.5 gives 1200 and 799.5 gives 800.
  const QList<Case> cases{
      {"microtiter", "1", "1200 steps", "800 steps", "8", "520 steps", "290 steps",
       "STAGE1,\"Stage 1\",PLATE,1200,800,6,7,250,150,60,61,0,0,0,1,1,0,0,0,0"},
      {"microtiter, halves to even", "1", "1200.5 steps", "799.5 steps", "", "", "",
       "STAGE1,\"Stage 1\",PLATE,1200,800,6,7,250,150,60,61,0,0,0,1,1,0,0,0,0"},
      {"serial-dilute, 8 channels", "2", "1200 steps", "800 steps", "8", "520 steps", "290 steps",
       "STAGE1,\"Stage 1\",PLATE,1000,2000,16,2,260,145,70,56,0,0,0,1,1,0,0,0,0"},
      {"serial-dilute, no channel count", "2", "1200 steps", "800 steps", "", "520 steps", "290 steps", unchanged},
      {"serial-dilute, 96 channels", "2", "1200 steps", "800 steps", "96", "520 steps", "290 steps", unchanged},
      {"other module", "3", "1200 steps", "800 steps", "8", "520 steps", "290 steps", unchanged},
  };
  for (const Case &c : cases) {
    SetUp();
    Set(QStringLiteral("CageType"), QStringLiteral("Installed"), QString::fromLatin1(c.cage));
    Open();
    form->LoadDefaults();
    // The boxes are filled by hand only after LoadDefaults, which would overwrite them.
    Box(QStringLiteral("txtXCurrentStep"))->setText(c.x);
    Box(QStringLiteral("txtYCurrentStep"))->setText(c.y);
    Box(QStringLiteral("txtChannelCount"))->setText(c.channels);
    Box(QStringLiteral("txtSDXCurrentStep"))->setText(c.sdx);
    Box(QStringLiteral("txtSDYCurrentStep"))->setText(c.sdy);
    Click(4);
    IniHelper::ClearCache();
    EXPECT_EQ(Position(1), c.written) << c.name;
    // The neighbour keeps its short form, so only the chosen item is rewritten.
    EXPECT_EQ(Position(2), "STAGE2,\"Stage 2\",PLATE,1100,2100") << c.name;
  }
}

TEST_F(UploadTest, WrittenPositionCutsTrailingCommasAndKeepsItsOwnItem) {
  CurrentRecords records;
  LoadCurrentRecords(records);
  PositionRecord p = ReadStagePosition(records, QStringLiteral("2"), QString(), QString());
  ASSERT_TRUE(WriteStagePosition(records, p));
  IniHelper::ClearCache();
  // The stored entry ended after the coordinates; writing it back spells out the remaining fields
  // with their defaults. Field13 is text and stays empty between its commas.
  EXPECT_EQ(Position(2), "STAGE2,\"Stage 2\",PLATE,1100,2100,0,0,0,0,0,0,0,0,,0,0,0,0,0,0");
  p.Field13.clear();
  p.Field16 = 3;
  p.Field19 = true;
  // The key decides which item is written, so the changed record goes to Item14.
  p.Key = QStringLiteral("14");
  p.Name = QStringLiteral("NEW");
  p.Caption = QStringLiteral("New");
  ASSERT_TRUE(WriteStagePosition(records, p));
  IniHelper::ClearCache();
  EXPECT_EQ(Position(14), "NEW,\"New\",PLATE,1100,2100,0,0,0,0,0,0,0,0,,0,0,3,0,0,1");
  // Without a step factor the stored millimetres cannot be recovered.
  records.Device.SDXYEncoderMMStepFactorOff = 0;
  records.Device.SDXYEncoderMMStepFactorOn = 0;
  EXPECT_FALSE(WriteStagePosition(records, p));
}

TEST_F(UploadTest, SaveWithTheRecordingLinkSendsTheTextAndShowsEachGroup) {
  Open();
  form->LoadDefaults();
  host.Status.clear();
  Click(4);
  // Saving first writes the chosen position from the boxes. They still show the loaded values, so
  // the text sent stays the golden one.
  EXPECT_EQ(recorder->link->Sent, Golden());
  // The exact sequence is checked; the empty text at the end clears the status line.
  EXPECT_THAT(host.Status,
              ElementsAre("Uploading Data to Pellion", "Uploading Data to Pellion...Stage XY",
                          "Uploading Data to Pellion...Heights", "Uploading Data to Pellion...SD XY",
                          "Uploading Data to Pellion...Volume Precision", "Uploading Data to Pellion", ""));
  EXPECT_FALSE(form->PositionsChanged());
}

TEST_F(UploadTest, FailedLineStopsTheUploadAndLeavesItPending) {
  Open();
  form->LoadDefaults();
  recorder->link->Succeeds = false;
  Click(4);
  // The first line already fails, and no later one may follow it, SAVE included.
  EXPECT_THAT(recorder->link->Sent, ElementsAre("SET_CALIBRATION STAGE1_X 1000"));
  EXPECT_TRUE(host.Status.last().startsWith("Upload to Pellion not completed: SET_CALIBRATION STAGE1_X 1000"))
      << host.Status.last().toStdString();
  // Pending although nothing was jogged, so the next save tries the upload again.
  EXPECT_TRUE(form->PositionsChanged());
}

TEST_F(UploadTest, SaveSendsEveryLineAndTheInstrumentKeepsTheSet) {
  Start();
  form->LoadDefaults();
  Click(4);
  EXPECT_EQ(SentCalibration(), Golden());
  EXPECT_EQ(host.Status.last(), "");
  IniHelper::ClearCache();
  // The simulator writes its state to a file of its own, where the names stand in upper case:
  // Delta_Z is found as DELTA_Z.
  const QString state = sim.StatePath();
  const IniHelper reader;
  EXPECT_EQ(reader.ReadValue(QStringLiteral("SavedCalibration"), QStringLiteral("STAGE1_X"), state, {}), "1000");
  EXPECT_EQ(reader.ReadValue(QStringLiteral("SavedCalibration"), QStringLiteral("DELTA_Z"), state, {}), "12.5");
  EXPECT_EQ(reader.ReadValue(QStringLiteral("SavedCalibration"), QStringLiteral("VC_1CHL_20"), state, {}), "110000");
  EXPECT_EQ(reader.ReadValue(QStringLiteral("SavedCalibration"), QStringLiteral("VC_1CHL_40"), state, {}), "");
}

TEST_F(UploadTest, StopDuringADelayedLineSendsNoFurtherLineAndNoSave) {
  // The reply to this one line is held back for 1500 ms, which leaves a wide gap in which to press
  // Stop.
  Start(QStringLiteral("on \"SET_CALIBRATION STAGE2_X *\" delay 1500\n"));
  form->LoadDefaults();
  QTimer watch;
  // Runs while Click(4) is still busy, since the upload keeps processing events as it waits for
  // the reply. The timer is stopped before the click, so Stop is pressed only once.
  QObject::connect(&watch, &QTimer::timeout, [this, &watch] {
    if (sim.ReceivedLines().contains(QStringLiteral("SET_CALIBRATION STAGE2_X 1100"))) {
      watch.stop();
      Click(16);
    }
  });
  watch.start(20);
  Click(4);
  const QStringList sent = SentCalibration();
  EXPECT_EQ(sent.last(), "SET_CALIBRATION STAGE2_X 1100");
  EXPECT_FALSE(sent.contains(QStringLiteral("SET_CALIBRATION SAVE")));
  IniHelper::ClearCache();
  // STAGE1_X had reached the simulator, but without the SAVE line it does not enter the saved set.
  EXPECT_EQ(IniHelper().ReadValue(QStringLiteral("SavedCalibration"), QStringLiteral("STAGE1_X"), sim.StatePath(), {}),
            "");
  // The status names the line the Stop ended the upload at.
  const QString status = host.Status.last();
  // Checked only up to STAGE2_, which leaves open whether the Stop is noticed at the X line or at
  // the one after it.
  EXPECT_TRUE(status.startsWith("Upload to Pellion not completed: SET_CALIBRATION STAGE2_")) << status.toStdString();
  EXPECT_TRUE(status.endsWith("(Aborted)")) << status.toStdString();
  EXPECT_TRUE(form->PositionsChanged());
}

// A jog marks the window changed; a completed Save leaves nothing to save,
// so the mark goes (and Cancel asks nothing), while an unsaved connection
// setting keeps it.
TEST_F(UploadTest, ACompletedSaveClearsTheChangedMark) {
  Start();
  form->LoadDefaults();
  // The move to the position comes first because the arrows are locked until then; button 14 then
  // jogs X.
  Click(2);
  Click(14);
  // Without a mark to begin with, the checks after the save would prove nothing.
  ASSERT_TRUE(host.changed);
  Click(4);
  EXPECT_EQ(host.Status.last(), "");
  EXPECT_FALSE(form->PositionsChanged());
  EXPECT_FALSE(host.changed);

  // The second jog needs no new move to the position.
  Click(14);
  Box(QStringLiteral("txtTimeout"))->setText(QStringLiteral("12"));
  Click(4);
  EXPECT_FALSE(form->PositionsChanged());
  EXPECT_TRUE(form->CommsChanged());
  // The upload has cleared its own part, but the host's mark stands for both parts and must stay
  // while the timeout is unsaved.
  EXPECT_TRUE(host.changed);
}

TEST_F(UploadTest, OkUploadsOnlyAfterAJog) {
  Start();
  form->LoadDefaults();
  form->SaveChanges();
  // SaveChanges has run here with nothing jogged, unlike button 4, which uploads regardless.
  EXPECT_TRUE(SentCalibration().isEmpty());
  Click(2);
  Click(14);
  ASSERT_TRUE(form->PositionsChanged());
  form->SaveChanges();
  // Counting the SAVE lines shows that the whole set went out once and not twice.
  EXPECT_EQ(SentCalibration().filter(QStringLiteral("SET_CALIBRATION SAVE")).size(), 1);
  EXPECT_FALSE(form->PositionsChanged());
}

} // namespace
