// Hardware discovery when the port opens: what the instrument reports of
// its fitted hardware goes into Pellion.ini and into the axis targets.
//
// A query that gets no reply, or a reply the discovery cannot understand,
// leaves its keys in Pellion.ini as they were: writing "nothing installed"
// for a silent instrument would lose the configuration and later refuse a
// run for the wrong cause. The first such query is named in Status and in
// ConnectionFault, and each one in the port log.

#include "machinecontrol.h"

#include "conversions.h"
#include "iniitemindex.h"
#include "instrumenttext.h"
#include "recordreaders.h"
#include "sensorswitches.h"

#include <optional>

namespace {

const QString kDeviceType = QStringLiteral("DeviceType");
const QString kCageType = QStringLiteral("CageType");
const QString kHeadType = QStringLiteral("HeadType");
const QString kTipType = QStringLiteral("TipType");
const QString kInstalled = QStringLiteral("Installed");

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// The collision detection counts as on when the instrument answered and
// reported neither "OFF" nor that it lacks the function.
bool collisionOn(const QString &reply) {
  return !reply.isEmpty() && !reply.contains(QStringLiteral("OFF")) && !reply.contains(QStringLiteral("SYNTAX_ERROR"));
}

} // namespace

void MachineControl::DiscoverHardware() {
  const QString &file = PellionIni();
  const auto write = [&](const QString &section, const QString &key, const QString &value) {
    ini_.WriteValue(section, key, file, value);
  };
  // A status reply: the reply text without any carriage return or line feed.
  const auto status = [&](const QString &command) {
    QString reply = SendFrame(command).reply;
    reply.remove(u'\r');
    reply.remove(u'\n');
    return reply;
  };
  const auto sensor = [&](const char *key, const char *defaultValue) {
    return conv::ToBoolean(
               ini_.ReadValue(kDeviceType, QString::fromLatin1(key), file, QString::fromLatin1(defaultValue)))
        .value_or(false);
  };
  // A key-deciding query: its reply as status() gives it, or nothing when
  // the instrument did not answer.
  const auto query = [&](const QString &command) -> std::optional<QString> {
    const FrameResult result = SendFrame(command);
    if (!result.answered)
      return std::nullopt;
    QString reply = result.reply;
    reply.remove(u'\r');
    reply.remove(u'\n');
    return reply;
  };
  // A query whose reply cannot be used. When the link itself failed (Abort
  // set), Status already says so and nothing is written anyway.
  const auto unusable = [&](const QString &command, const QString &reply) {
    if (abort_)
      return;
    NoteConnectionFault(
        reply.isEmpty() ? QStringLiteral("The instrument did not answer %1").arg(command)
                        : QStringLiteral("The instrument gave an unexpected answer to %1: \"%2\"").arg(command, reply));
  };
  // Sets a target from a position reply that begins with its keyword.
  const auto readPosition = [&](const char *axis, const QString &keyword, qint32 &target) {
    const QString reply = SendFrame(instrument::Position(QString::fromLatin1(axis))).reply.toUpper();
    if (!reply.contains(keyword))
      return;
    if (const auto steps = conv::ToInt32(conv::LeadingNumber(reply.mid(keyword.size()))))
      target = *steps;
  };

  // Firmware and stage.
  const auto firmware = query(instrument::Revision());
  if (firmware && !firmware->isEmpty())
    write(kDeviceType, QStringLiteral("Firmware"), *firmware);
  else
    unusable(instrument::Revision(), QString());
  const auto stage = query(instrument::StageStatus());
  const int stageItem = stage && !stage->isEmpty() ? FindIniItemIndex(kDeviceType, *stage, 2, file) : 0;
  if (stageItem > 0 && !abort_)
    write(kDeviceType, kInstalled, QString::number(stageItem));
  else
    unusable(instrument::StageStatus(), stage.value_or(QString()));

  // Pipetting module.
  const auto mechReply = query(instrument::MechStatus());
  if (abort_)
    return;
  const QString mech = mechReply.value_or(QString());
  if (mech == u"96/384") {
    write(kCageType, kInstalled, QString::number(FindIniItemIndex(kCageType, QStringLiteral("MICROTITER"), 1, file)));
    if (sensorswitch::IsOn(ini_, sensorswitch::HeadInstalled(), file)) {
      const QString pipette = status(instrument::Status(QStringLiteral("PIPETTE")));
      if (!abort_ && pipette.contains(QStringLiteral("OPEN")))
        write(kHeadType, kInstalled, QStringLiteral("0"));
    }
    if (sensorswitch::IsOn(ini_, sensorswitch::TipsInstalled(), file, sensorswitch::WithoutValue::On)) {
      const QString magazine = status(instrument::Status(QStringLiteral("MAGAZINE")));
      if (!abort_ && magazine.contains(QStringLiteral("OPEN")))
        write(kTipType, kInstalled, QStringLiteral("0"));
    }
  } else if (mech == u"SD") {
    write(kCageType, kInstalled, QString::number(FindIniItemIndex(kCageType, QStringLiteral("SERIALDILUTE"), 1, file)));

    const bool encoders = sensor("SDXYEncodersEnable", "");
    const QString sdQuery = instrument::Status(QStringLiteral("SD_COLLISION"));
    const QString sd = status(sdQuery);
    if (encoders && sd.contains(QStringLiteral("OFF")))
      status("SD_COLLISION ON");
    else if (!encoders && sd.contains(QStringLiteral("ON")))
      status("SD_COLLISION OFF");
    const auto sdNow = query(sdQuery);
    if (sdNow && !abort_) {
      write(kDeviceType, QStringLiteral("SDXYEncoderStatus"), flag(collisionOn(*sdNow)));
      write(kDeviceType, QStringLiteral("SDXYCollisionStatus"), flag(collisionOn(*sdNow)));
    } else {
      unusable(sdQuery, QString());
    }

    const bool zDetect = sensor("CollisionDetectEnableZ", "");
    const QString zQuery = instrument::Status(QStringLiteral("Z_COLLISION"));
    const QString z = status(zQuery);
    if (zDetect && z.contains(QStringLiteral("OFF")))
      status("OB_Z_COLLISION ON");
    else if (!zDetect && z.contains(QStringLiteral("ON")))
      status("OB_Z_COLLISION OFF");
    const auto zNow = query(zQuery);
    if (zNow && !abort_)
      write(kDeviceType, QStringLiteral("ZCollisionStatus"), flag(collisionOn(*zNow)));
    else
      unusable(zQuery, QString());
  } else {
    // Neither module: nothing more can be asked, and nothing is known.
    unusable(instrument::MechStatus(), mech);
    return;
  }

  // The head, identified by its RFID tag.
  const bool rfid = sensorswitch::IsOn(ini_, sensorswitch::RFID(), file);
  const QString rfidStatus = status(instrument::Status(QStringLiteral("RFID")));
  if (rfid) {
    if (rfidStatus.contains(QStringLiteral("OFF")))
      status(instrument::Rfid(QStringLiteral("ON")));
    if (!abort_) {
      QString model;
      bool understood = true;
      const auto fastRead = query(instrument::Rfid(QStringLiteral("READ_PERSISTENT MODEL")));
      QString last = fastRead.value_or(QString());
      if (!fastRead || abort_) {
        understood = false;
        unusable(instrument::Rfid(QStringLiteral("READ_PERSISTENT MODEL")), QString());
      } else if (!last.contains(QStringLiteral("SYNTAX_ERROR"))) {
        const qsizetype eq = last.indexOf(u'=');
        model = eq < 0 ? last : last.mid(eq + 1);
        write(kHeadType, QStringLiteral("RFIDFastReadEnabled"), QStringLiteral("1"));
      } else {
        const auto longRead = query(instrument::Rfid(QStringLiteral("READ_PERSISTENT")));
        last = longRead.value_or(QString());
        QStringList fields;
        if (!longRead || abort_) {
          understood = false;
          unusable(instrument::Rfid(QStringLiteral("READ_PERSISTENT")), QString());
        } else if (ini_.Split(fields, QStringLiteral(","), last) == 5) {
          model = fields[2];
          write(kHeadType, QStringLiteral("RFIDFastReadEnabled"), QStringLiteral("0"));
        } else if (!last.toUpper().contains(QStringLiteral("FAIL"))) {
          // Neither a tag nor a failed read: a damaged reply.
          understood = false;
          unusable(instrument::Rfid(QStringLiteral("READ_PERSISTENT")), last);
        }
      }

      QString installed = QStringLiteral("0");
      if (understood && !model.isEmpty() && !last.toUpper().contains(QStringLiteral("FAIL"))) {
        // Head records are read one by one on a copy, so that the search
        // leaves the current records alone.
        CurrentRecords scratch = Records();
        for (int n = 1; n <= 32767; ++n) {
          const HeadTypeRecord head = ReadHeadRecord(scratch, QString::number(n), QString());
          if (head.HeadIdentifier == model) {
            installed = QString::number(n);
            break;
          }
          if (head.Caption.isEmpty())
            break;
        }
      }
      if (understood)
        write(kHeadType, kInstalled, installed);
      Records().Head = ReadHeadRecord(Records(), QString(), QString());
    }
  } else if (rfidStatus.contains(QStringLiteral("ON"))) {
    status(instrument::Rfid(QStringLiteral("OFF")));
  }

  // The pump module: only an answer tells whether it is connected.
  const QString pumpsQuery = instrument::Status(QStringLiteral("PUMPS"));
  const auto pumps = query(pumpsQuery);
  if (pumps && !pumps->isEmpty() && !abort_)
    write(QStringLiteral("PumpControl"), QStringLiteral("ModuleInstalled"),
          flag(!pumps->contains(QStringLiteral("OPEN"))));
  else
    unusable(pumpsQuery, QString());

  // Where the axes stand now.
  const CageTypeRecord cage = ReadCageRecord(Records(), QString(), QString());
  if (cage.Kind == u"SERIALDILUTE") {
    readPosition("SD_X", QStringLiteral("SERIAL_DILUTE_X_AXIS_POSITION="), targets_.SDX);
    readPosition("SD_Y", QStringLiteral("SERIAL_DILUTE_Y_AXIS_POSITION="), targets_.SDY);
  }
  const DeviceTypeRecord device = ReadDeviceRecord(Records(), QString(), QString());
  if (device.HasXAxis) {
    readPosition("X", QStringLiteral("X_AXIS_POSITION="), targets_.X);
    const QString slider = SendFrame(instrument::Status(QStringLiteral("SLIDER"))).reply.toUpper();
    if (slider.contains(QStringLiteral("OPEN")))
      targets_.Slider = QStringLiteral("OPEN");
    if (slider.contains(QStringLiteral("CLOSED")))
      targets_.Slider = QStringLiteral("CLOSED");
  }
  readPosition("Y", QStringLiteral("Y_AXIS_POSITION="), targets_.Y);
}
