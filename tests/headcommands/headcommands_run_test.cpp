// A Head Collect and a Head Eject through the run engine and the real driver
// against pellion-sim.

#include "../run/runtesthelpers.h"

#include "componentfactory.h"
#include "icmd.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST_F(RunTest, HeadCollectThenHeadEjectOnTheSimulatedInstrument) {
  // A serial-dilute 8 channel head whose tag reads "SD8", standing in slot 1
  // of the nest at "Nest 8".
  Set(QStringLiteral("HeadType"), QStringLiteral("Item4"),
      QStringLiteral("\"SD 8\",SERIALDILUTE,1,300,10,8,1,0,0,-1,1600,0,0,0,5,7,8_CH,0,SD8,0,0"));
  Set(QStringLiteral("NestType"), QStringLiteral("Item1"),
      QStringLiteral("\"Nest 8\",NEST8,\"S1\",8_CH,1,1,2,3,\"S2\",1_CH_SHORT,2,3,4,4,\"S3\",12_CH,3,5,6,5"));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString scenario = dir.filePath(QStringLiteral("scenario.txt"));
  {
    QFile file(scenario);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("set rfid_model SD8\n");
  }
  const QString log = dir.filePath(QStringLiteral("received.log"));
  QProcess instrument;
  instrument.start(SimProcess::Program(), {QStringLiteral("--link"), dir.filePath(QStringLiteral("tty")),
                                           QStringLiteral("--scenario"), scenario, QStringLiteral("--log"), log});
  ASSERT_TRUE(instrument.waitForReadyRead(10000));
  ASSERT_TRUE(instrument.readAllStandardOutput().startsWith("ready "));
  Attach(dir.filePath(QStringLiteral("tty")));
  for (const char *name : {"OBPHeadCollect.Connect", "OBPHeadEject.Connect"}) {
    const auto cmd = std::dynamic_pointer_cast<ICmd>(ComponentFactory::Create(QString::fromLatin1(name)));
    ASSERT_TRUE(cmd) << name;
    driver->CmdTemplates()->Add(cmd);
  }

  AddMainSequence();
  AddCommand(QStringLiteral("HeadCollect.2.1"),
             {{"cboPosition", QStringLiteral("Nest 8")}, {"cboHeadType", QStringLiteral("SD 8")}});
  AddCommand(QStringLiteral("HeadEject.3.2"), {});
  form->StartRun();
  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  form.reset();
  driver.reset();

  QFile logFile(log);
  ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
  QStringList received = WithoutPolls(QString::fromLatin1(logFile.readAll()).split(u'\n'));
  received.removeAll(QString());
  // What the run sends after its axis initialisation, which ends at "MOVE Z 0".
  received = received.mid(received.indexOf(QStringLiteral("MOVE Z 0")) + 1);
  const QStringList expected = {
      // Head Collect: queries, S homed, the approach over slot 1 down to the read height (the
      // run instrument has no serial-dilute offsets), the fast tag read, the collection.
      "STATUS SPEED Z", "STATUS SPEED S", "STATUS SLIDER", "SET_SPEED S 100", "MOVE S 0", "HOME S", "SET_SPEED S 800",
      "MOVE Z 0", "MOVE Y 0", "HOME Y", "MOVE X 0", "MOVE Y 0", "MOVE SD_X 401", "MOVE SD_Y 2", "MOVE Z 295",
      "MOVE Z 295", "RFID READ_PERSISTENT MODEL", "SET_SPEED S 100", "MOVE S 1600", "SET_SPEED Z 500", "MOVE Z 295",
      "MOVE S 0", "HOME S", "SET_SPEED S 800", "SET_SPEED Z 1500", "MOVE Z 0",
      // Head Eject: the head back into slot 1 (its eject offset 5 steps higher) and released.
      "STATUS SLIDER", "STATUS SPEED S", "SET_SPEED S 100", "MOVE Z 0", "MOVE X 0", "MOVE Y 0", "MOVE SD_X 401",
      "MOVE SD_Y 2", "MOVE Z 293", "MOVE S 1600", "MOVE Z 0", "MOVE S 0", "SET_SPEED S 800",
      // The reset at the end of the run.
      "SET_SPEED S 800", "SET_SPEED Z 1500", "SET_SPEED X 2000", "SET_SPEED Y 2500", "STOP PUMP_1", "STOP PUMP_2",
      "STOP PUMP_3", "MOVE Z 1200"};
  EXPECT_EQ(received, expected) << qPrintable(received.join(u'|'));
  EXPECT_EQ(Get(QStringLiteral("HeadType"), QStringLiteral("Installed")), "0");
  EXPECT_EQ(Get(QStringLiteral("TipType"), QStringLiteral("Installed")), "0");
  EXPECT_EQ(Get(QStringLiteral("NestType"), QStringLiteral("Installed")), "1");
  instrument.terminate();
  EXPECT_TRUE(instrument.waitForFinished(5000));
}
