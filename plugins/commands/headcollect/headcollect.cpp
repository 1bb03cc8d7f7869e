#include "headcollect.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "headdepth.h"
#include "listhelpers.h"
#include "rangerule.h"
#include "recordreaders.h"
#include "runstate.h"
#include "sensorswitches.h"

#include <cmath>

namespace headcollect {

namespace {

const QString kGetQuery = QStringLiteral("HIDDEN:GetQuery");
const QString kPostQuery = QStringLiteral("HIDDEN:PostQuery");
const QString kCheckPostQuery = QStringLiteral("HIDDEN:CheckPostQuery");
const QString kIgnoreQuery = QStringLiteral("HIDDEN:IgnoreQuery");
const QString kFailQuery = QStringLiteral("HIDDEN:FailQuery");
const QString kLowerStageLocked = QStringLiteral("HIDDEN:LowerStageLocked");
const QString kReadModel = QStringLiteral("RFID READ_PERSISTENT MODEL");
const QString kRead = QStringLiteral("RFID READ_PERSISTENT");

QString Line(const QString &text) { return text + QStringLiteral("\r\n"); }
QString Num(double value) { return conv::NumberText(value); }
QString Num(qint64 value) { return QString::number(value); }

bool Setting(const IniHelper &ini, const char *section, const char *key, const char *fallback) {
  return runstate::IsTrue(ini.ReadValue(QString::fromLatin1(section), QString::fromLatin1(key), DefaultInstrumentFile(),
                                        QString::fromLatin1(fallback)));
}

QString Text(const Fields &record, const QString &key) { return record.Value(key).toString(); }

// The stored answer of a query line; no value when the run stored none.
std::optional<QString> Answer(const Fields &entry, const QString &line) {
  const QString key = QStringLiteral("HIDDEN:Query") + line;
  if (!entry.Item(key))
    return std::nullopt;
  return Text(entry, key);
}

std::optional<qint32> SpeedAnswer(const Fields &entry, const QString &line) {
  const auto answer = Answer(entry, line);
  if (!answer)
    return std::nullopt;
  return conv::ToInt32(*answer);
}

void SetFlag(const CmdFields &runList, const QString &key, bool value) { runstate::SetQueryValue(runList, key, value); }
bool Flag(const CmdFields &runList, const QString &key) { return runstate::IsTrue(runstate::QueryValue(runList, key)); }

} // namespace

const NestSlotRecord &ChooseSlot(const NestTypeRecord &nest, const HeadTypeRecord &head) {
  if (head.HeadTypeName == nest.Slots[0].HeadTypeName)
    return nest.Slots[0];
  if (head.HeadTypeName == nest.Slots[1].HeadTypeName)
    return nest.Slots[1];
  return nest.Slots[2];
}

ZTargets ComputeZTargets(const CurrentRecords &records, const HeadTypeRecord &head, const NestSlotRecord &slot,
                         bool lowerStage) {
  const AxisRecord &az = records.AxisZ;
  const double r = az.StepSize;
  const double d1 = az.SignZ1;
  const double d2 = az.SignZ2;
  ZTargets z;
  // A made-up reference would lower the module into the nest at a guess.
  if (r == 0 || !std::isfinite(r)) {
    z.Missing = QStringLiteral("no step size for the Z axis");
    return z;
  }
  const auto reference = GetZReference(records, lowerStage, true, true);
  if (!reference) {
    z.Missing = QStringLiteral("no Z reference");
    return z;
  }
  const double nestDepth =
      records.Device.HasXAxis ? records.ZCalibration.NestDepth_XY_6 : records.ZCalibration.NestDepth_Y;
  const double headDepth = GetHeadDepth(records.ZCalibration, head, HeadDepthRule::InNest);
  const double pre = head.SDPreCollectHeight;
  const double rfid = head.SDRFIDReadHeight;
  const double off = head.HeadValue15; // the head's collect Z offset

  // Offsets are rounded half away from zero, the sums stored as whole Z
  // positions; a part that leaves the range of a motor position spoils them.
  bool inRange = true;
  const auto nearest = [&](double steps) -> double {
    const auto rounded = conv::StepRound(steps);
    inRange = inRange && rounded.has_value();
    return rounded.value_or(0);
  };
  const auto position = [&](double steps) -> qint64 {
    const auto whole = conv::ToInt32(steps);
    inRange = inRange && whole.has_value();
    return whole.value_or(0);
  };
  z.NestBase =
      position(double(*reference) + nearest(nestDepth / r * d1) + nearest(headDepth / r * d1) + nearest(slot.Z * d1));
  z.PreCollect = position(double(z.NestBase) + pre * d1 + nearest(off * d2));
  z.RfidRead = position(double(z.PreCollect) + nearest(rfid * d1) + pre * d2);
  z.Collect = position(double(z.RfidRead) + nearest(rfid * d2));
  if (!inRange)
    z = ZTargets{0, 0, 0, 0, QStringLiteral("Z target out of range")};
  return z;
}

QString WrongHeadMessage(const QString &identifiedCaption, const QString &chosenCaption) {
  return QStringLiteral("You have loaded the wrong pipette head.\r\n\r\nPlease remove the ") + identifiedCaption +
         QStringLiteral(" pipetting head\r\nand load a ") + chosenCaption + QStringLiteral(" pipetting head.\r\n");
}

QString UnidentifiedHeadMessage(const QString &chosenCaption) {
  return QStringLiteral("Unable to determine the pipette head type.\r\n\r\nTo abort, click [Abort]\r\n\r\n"
                        "To continue, please install the following pipette into the nest:\r\n\r\n") +
         chosenCaption +
         QStringLiteral("\r\n\r\nTo retry, using automatic head identification, click [Retry]\r\n\r\n"
                        "To continue without using automatic head identification, please confirm that "
                        "the head type listed above is installed in the nest. If you do chose this option "
                        "and the installed head type is not as listed above, collisions may occur. "
                        "If you agree that the pipette head listed above is installed, click [Ignore] to continue.");
}

QString Execute(CmdFields &runList, const QString &key, CurrentRecords &records, RunState &state) {
  const auto entry = runList.Item(key);
  if (!entry || !runstate::Query(runList))
    return {};
  const IniHelper &ini = records.Ini;
  const QString file = DefaultInstrumentFile();
  // The head carried when the command starts: its home sensor offset homes S.
  const HeadTypeRecord installedHead = records.Head;

  const qint16 nestIndex = FindIniItemIndex(QStringLiteral("NestType"), Text(*entry, QStringLiteral("cboPosition")), 0);
  const NestTypeRecord nest = ReadNestRecord(records, QString::number(nestIndex), {}, {});
  const PositionRecord position = ReadStagePosition(records, {}, nest.StagePosition, {});
  const qint16 headIndex = FindIniItemIndex(QStringLiteral("HeadType"), Text(*entry, QStringLiteral("cboHeadType")), 0);
  const HeadTypeRecord chosen = ReadHeadRecord(records, QString::number(headIndex), {});

  // Whatever the pass, the nest named here is the nest in use from now on.
  ini.WriteValue(QStringLiteral("NestType"), QStringLiteral("Installed"), file, QString::number(nestIndex));

  const NestSlotRecord &slot = ChooseSlot(nest, chosen);
  const ZTargets z = ComputeZTargets(records, chosen, slot, position.LowerStage);
  const bool fastRead = Setting(ini, "HeadType", "RFIDFastReadEnabled", "");
  const bool zCollision = Setting(ini, "DeviceType", "ZCollisionStatus", "");
  bool rfidFitted = sensorswitch::IsOn(ini, sensorswitch::RFID());
  const bool xyStage = records.Device.HasXAxis;
  const AxisRecord &as = records.AxisS;
  const QString homeS = QStringLiteral("MOVE S ") + Num(installedHead.SDHomeSensorSeekOffset * double(as.SignZ2));

  QString text;
  const runstate::Pass pass = runstate::CurrentPass(runList);
  if (pass == runstate::Pass::Query) {
    text += Line(QStringLiteral("STATUS SPEED Z"));
    text += Line(QStringLiteral("STATUS SPEED S"));
    if (xyStage)
      text += Line(QStringLiteral("STATUS SLIDER"));
    state.Failed = state.ReadIssued = state.Collected = state.TagFailure = state.Skipped = false;
    // An Ignore answers the one command that asked for it: a head is never
    // collected unidentified on an answer given to an earlier command.
    SetFlag(runList, kIgnoreQuery, false);
    return text;
  }

  if (pass == runstate::Pass::Main && !Flag(runList, kCheckPostQuery)) {
    if (!z.Missing.isEmpty()) {
      // Nothing of the command goes out, and after an Ignore nothing of its
      // post-query passes either: the head stays where it is.
      state.Skipped = true;
      return runstate::CannotComputePositions(runList, QStringLiteral("Head Collect"), z.Missing);
    }
    state.Targets = z;
    if (const auto speed = SpeedAnswer(*entry, QStringLiteral("STATUS SPEED S")))
      state.SavedSSpeed = *speed;
    text += Line(QStringLiteral("SET_SPEED S ") + Num(qint64(as.MinSpeed)));
    text += Line(homeS);
    text += Line(QStringLiteral("HOME S"));
    text += Line(QStringLiteral("SET_SPEED S ") + Num(qint64(state.SavedSSpeed)));
    if (const auto speed = SpeedAnswer(*entry, QStringLiteral("STATUS SPEED Z")))
      state.SavedZSpeed = *speed;
    text += Line(QStringLiteral("MOVE Z 0"));
    if (!Flag(runList, kLowerStageLocked)) {
      text += Line(QStringLiteral("MOVE Y ") + Num(qint64(records.AxisY.ParkPosition)));
      text += Line(QStringLiteral("HOME Y"));
      SetFlag(runList, kLowerStageLocked, true);
    }
    if (xyStage) {
      const QString slider = Text(*entry, QStringLiteral("HIDDEN:QuerySTATUS SLIDER"));
      const QString latchX = Line(QStringLiteral("MOVE X ") + Num(qint64(records.AxisX.ParkPosition)));
      if (position.LowerStage && slider.contains(QStringLiteral("CLOSED")))
        text += latchX + Line(QStringLiteral("MOVE SLIDER_OPEN"));
      if (!position.LowerStage && slider.contains(QStringLiteral("OPEN")))
        text += latchX + Line(QStringLiteral("MOVE SLIDER_CLOSED"));
      text += Line(QStringLiteral("MOVE X ") + Num(qint64(position.X)));
    }
    text += Line(QStringLiteral("MOVE Y ") + Num(qint64(position.Y)));
    text += Line(QStringLiteral("MOVE SD_X ") + Num(qint64(position.Field5) + slot.X));
    text += Line(QStringLiteral("MOVE SD_Y ") + Num(qint64(position.Field6) + slot.Y));
    state.ZTarget = z.PreCollect;
    text += Line(QStringLiteral("MOVE Z ") + Num(state.ZTarget));
    if (zCollision)
      text += Line(QStringLiteral("OB_Z_COLLISION OFF"));
    state.ZTarget = z.RfidRead;
    text += Line(QStringLiteral("MOVE Z ") + Num(state.ZTarget));
    runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:Position"), position.Key.toInt());
    runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:Nest"), nest.Key.toInt());
    runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:NestPosition"), slot.Key.toInt());
    runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:Volume"), 0);
    return text;
  }

  if (state.Skipped) {
    SetFlag(runList, kPostQuery, false);
    return {};
  }

  if (Flag(runList, kCheckPostQuery)) {
    const bool ignore = Flag(runList, kIgnoreQuery);
    if (state.Failed) {
      if (!state.TagFailure && !ignore) {
        text = WrongHeadMessage(state.IdentifiedHead.Caption, chosen.Caption);
        SetFlag(runList, kPostQuery, true);
        SetFlag(runList, kFailQuery, true);
      } else if (!ignore) {
        text = UnidentifiedHeadMessage(chosen.Caption);
        SetFlag(runList, kPostQuery, true);
        SetFlag(runList, kFailQuery, true);
      } else {
        state.TagFailure = false;
        SetFlag(runList, kPostQuery, false);
      }
    } else if (state.Collected) {
      SetFlag(runList, kPostQuery, false);
    } else {
      SetFlag(runList, kPostQuery, true);
    }
    return text;
  }

  // Post-query passes: read the tag, then collect the head, then nothing.
  if (!state.ReadIssued) {
    if (rfidFitted)
      text += Line(fastRead ? kReadModel : kRead);
    state.ReadIssued = true;
    SetFlag(runList, kPostQuery, true);
    return text;
  }
  if (state.Collected)
    return {};

  rfidFitted = sensorswitch::IsOn(ini, sensorswitch::RFID());
  state.IdentifiedHead = chosen;
  if (rfidFitted && !state.TagFailure) {
    const auto tagFailure = [](const QString &answer) {
      return answer.toUpper().contains(QStringLiteral("TAG_ID_FAILURE"));
    };
    const auto modelAnswer = Answer(*entry, kReadModel);
    const auto plainAnswer = Answer(*entry, kRead);
    if (modelAnswer)
      state.TagFailure = tagFailure(*modelAnswer);
    if (plainAnswer)
      state.TagFailure = tagFailure(*plainAnswer);
    if (state.TagFailure) {
      state.Failed = true;
      text = Line(QStringLiteral("MOVE Z 0"));
      SetFlag(runList, kPostQuery, true);
    } else {
      QString tag;
      if (fastRead) {
        const QString answer = modelAnswer.value_or(QString());
        const qsizetype equals = answer.indexOf(u'=');
        tag = equals < 0 ? answer : answer.mid(equals + 1);
      } else {
        QStringList parts;
        ini.Split(parts, QStringLiteral(","), plainAnswer.value_or(QString()));
        tag = parts.value(2);
      }
      tag.remove(u'\r').remove(u'\n');
      for (int n = 1;; ++n) {
        state.IdentifiedHead = ReadHeadRecord(records, QString::number(n), {});
        if (state.IdentifiedHead.HeadIdentifier == tag || state.IdentifiedHead.Caption.isEmpty())
          break;
      }
    }
  }

  const bool ignore = Flag(runList, kIgnoreQuery);
  if (!((state.IdentifiedHead.Key == chosen.Key && !state.TagFailure) || ignore)) {
    if (state.TagFailure)
      return text;
    state.Failed = true;
    SetFlag(runList, kPostQuery, true);
    return Line(QStringLiteral("MOVE Z 0"));
  }

  if (state.TagFailure) {
    // The module went up after the failed read: down to the read height again.
    state.ZTarget = state.Targets.PreCollect;
    text += Line(QStringLiteral("MOVE Z ") + Num(state.ZTarget));
    if (zCollision)
      text += Line(QStringLiteral("OB_Z_COLLISION OFF"));
    if (rfidFitted) {
      text += Line(QStringLiteral("RFID OFF"));
      text += Line(QStringLiteral("RFID ON"));
    }
    state.ZTarget = state.Targets.RfidRead;
    text += Line(QStringLiteral("MOVE Z ") + Num(state.ZTarget));
  }
  text += Line(QStringLiteral("SET_SPEED S ") + Num(qint64(as.MinSpeed)));
  text += Line(QStringLiteral("MOVE S ") + Num(qint64(chosen.HeadNumber10)));
  text += Line(QStringLiteral("SET_SPEED Z 500"));
  state.ZTarget = state.Targets.Collect; // from the RFID read Z, lowered by the read height
  text += Line(QStringLiteral("MOVE Z ") + Num(state.ZTarget));
  text += Line(homeS);
  text += Line(QStringLiteral("HOME S"));
  text += Line(QStringLiteral("SET_SPEED S ") + Num(qint64(state.SavedSSpeed)));
  text += Line(QStringLiteral("SET_SPEED Z ") + Num(qint64(state.SavedZSpeed)));
  text += Line(QStringLiteral("MOVE Z 0"));
  if (zCollision)
    text += Line(QStringLiteral("OB_Z_COLLISION ON"));

  ini.WriteValue(QStringLiteral("TipType"), QStringLiteral("Installed"), file, QStringLiteral("0"));
  runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:Head"), chosen.Key.toInt());
  runstate::SetQueryValue(runList, QStringLiteral("HIDDEN:Tip"), 0);
  SetFlag(runList, kPostQuery, true);
  ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), file,
                 runstate::QueryValue(runList, QStringLiteral("HIDDEN:Head")).toString());
  state.Collected = true;
  return text;
}

QString SummaryText(const Fields &command) {
  return QStringLiteral("Collect ") + Text(command, QStringLiteral("cboHeadType")) + QStringLiteral(" from ") +
         Text(command, QStringLiteral("cboPosition"));
}

bool ValidateFields(Fields &command, CurrentRecords &records, bool autoCorrect) {
  if (RefuseUnusableNumbers(command))
    return false;
  Q_UNUSED(autoCorrect); // a command that fails its check is never made valid
  const qint16 headIndex =
      FindIniItemIndex(QStringLiteral("HeadType"), Text(command, QStringLiteral("cboHeadType")), 0);
  const HeadTypeRecord head = ReadHeadRecord(records, QString::number(headIndex), {});
  const CageTypeRecord cage = ReadCageRecord(records, Text(command, QStringLiteral("VALIDATE:Register3")), {});
  QString fail;
  if (head.Kind != cage.Kind)
    fail = QStringLiteral("Head type mismatch with Pipetting Module specified in the Main Sequence command");
  command.Valid = fail.isEmpty();
  command.FailText = fail;
  return command.Valid;
}

} // namespace headcollect
