#include "headcollect.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "headdepth.h"
#include "iniitemindex.h"
#include "instrumentreply.h"
#include "instrumenttext.h"
#include "nestheights.h"
#include "rangerule.h"
#include "recordreaders.h"
#include "runstate.h"
#include "sensorswitches.h"
#include "stagemoves.h"
#include "tipchange.h"

#include <cmath>

namespace headcollect {

namespace {

const QString kReadModel = instrument::Rfid(QStringLiteral("READ_PERSISTENT MODEL"));
const QString kRead = instrument::Rfid(QStringLiteral("READ_PERSISTENT"));

QString Num(double value) { return conv::NumberText(value); }

bool Setting(const IniHelper &ini, const char *section, const char *key, const char *fallback) {
  return runstate::IsTrue(ini.ReadValue(QString::fromLatin1(section), QString::fromLatin1(key), DefaultInstrumentFile(),
                                        QString::fromLatin1(fallback)));
}

QString Text(const Fields &record, const QString &key) { return record.Value(key).toString(); }

std::optional<qint32> SpeedAnswer(const Fields &entry, const QString &line) {
  const auto answer = runstate::StoredAnswer(&entry, line);
  if (!answer)
    return std::nullopt;
  return conv::ToInt32(*answer);
}

// The head nest the command names, and the stage position it stands at.
struct NestLookup {
  qint16 Index = 0;
  NestTypeRecord Nest;
  PositionRecord Position;
  QString Missing; // why the position cannot be had, or empty
};

// A nest the configuration lacks, or one whose position the installed device
// lacks, would read as a position at X 0, Y 0: it is named instead.
NestLookup FindNest(const CurrentRecords &records, const Fields &command) {
  NestLookup n;
  const QString text = Text(command, QStringLiteral("cboPosition"));
  n.Index = FindIniItemIndex(QStringLiteral("NestType"), text, 0);
  n.Nest = ReadNestRecord(records, QString::number(n.Index), {}, {});
  if (const auto position = NestStagePosition(records, n.Nest))
    n.Position = *position;
  else
    n.Missing = MissingPositionReason(n.Index > 0 ? n.Nest.StagePosition : text);
  return n;
}

} // namespace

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

namespace {

// What every pass of a Head Collect reads afresh.
struct Pass {
  Pass(CmdFields &runList, const Fields &entry, CurrentRecords &records, RunState &state)
      : RunList(runList), Entry(entry), Records(records), State(state) {}

  CmdFields &RunList;
  const Fields &Entry;
  CurrentRecords &Records;
  RunState &State;
  HeadTypeRecord InstalledHead; // carried when the command starts: its home sensor offset homes S
  NestTypeRecord Nest;
  PositionRecord Position;
  QString PositionMissing; // why the nest's position cannot be had, or empty
  HeadTypeRecord Chosen;
  NestSlotRecord Slot;
  ZTargets Z;
  bool FastRead = false;
  bool ZCollision = false;
  bool RfidFitted = false;

  const AxisRecord &S() const { return Records.AxisS; }
  // The plunger homed against the sensor of the head carried at the start.
  QString HomeS() const {
    return instrument::Lines()
        .Move(QStringLiteral("S"), Num(InstalledHead.SDHomeSensorSeekOffset * double(S().SignZ2)))
        .Home(QStringLiteral("S"));
  }
  // The Z target of this step, kept for the passes after it.
  void LowerTo(instrument::Lines &text, qint64 z) const {
    State.ZTarget = z;
    text.Move(QStringLiteral("Z"), z);
  }
};

Pass LoadPass(CmdFields &runList, const Fields &entry, CurrentRecords &records, RunState &state) {
  Pass p(runList, entry, records, state);
  const IniHelper &ini = records.Ini;
  p.InstalledHead = records.Head;
  const NestLookup nest = FindNest(records, entry);
  const qint16 nestIndex = nest.Index;
  p.Nest = nest.Nest;
  p.Position = nest.Position;
  p.PositionMissing = nest.Missing;
  const qint16 headIndex = FindIniItemIndex(QStringLiteral("HeadType"), Text(entry, QStringLiteral("cboHeadType")), 0);
  p.Chosen = ReadHeadRecord(records, QString::number(headIndex), {});

  // Whatever the pass, the nest named here is the nest in use from now on.
  ini.WriteValue(QStringLiteral("NestType"), QStringLiteral("Installed"), DefaultInstrumentFile(),
                 QString::number(nestIndex));

  p.Slot = nestheights::SlotFor(p.Nest, p.Chosen);
  p.Z = ComputeZTargets(records, p.Chosen, p.Slot, p.Position.LowerStage);
  p.FastRead = Setting(ini, "HeadType", "RFIDFastReadEnabled", "");
  p.ZCollision = tipchange::DeviceFlag(QStringLiteral("ZCollisionStatus"));
  p.RfidFitted = sensorswitch::IsOn(ini, sensorswitch::RFID());
  return p;
}

QString QueryPass(Pass &p) {
  instrument::Lines text;
  text.Status(QStringLiteral("SPEED Z")).Status(QStringLiteral("SPEED S"));
  if (p.Records.Device.HasXAxis)
    text.Status(QStringLiteral("SLIDER"));
  p.State.Failed = p.State.ReadIssued = p.State.Collected = p.State.TagFailure = p.State.Skipped = false;
  // An Ignore answers the one command that asked for it: a head is never
  // collected unidentified on an answer given to an earlier command.
  runstate::ForgetIgnore(p.RunList);
  return text;
}

// Over the slot and down to where the reader sees the head's tag.
QString MainPass(Pass &p) {
  RunState &state = p.State;
  const QString missing = !p.PositionMissing.isEmpty() ? p.PositionMissing : p.Z.Missing;
  if (!missing.isEmpty()) {
    // Nothing of the command goes out, and after an Ignore nothing of its
    // post-query passes either: the head stays where it is.
    state.Skipped = true;
    return runstate::CannotComputePositions(p.RunList, QStringLiteral("Head Collect"), missing);
  }
  state.Targets = p.Z;
  if (const auto speed = SpeedAnswer(p.Entry, instrument::Status(QStringLiteral("SPEED S"))))
    state.SavedSSpeed = *speed;
  instrument::Lines text;
  text.SetSpeed(QStringLiteral("S"), p.S().MinSpeed).Append(p.HomeS()).SetSpeed(QStringLiteral("S"), state.SavedSSpeed);
  if (const auto speed = SpeedAnswer(p.Entry, instrument::Status(QStringLiteral("SPEED Z"))))
    state.SavedZSpeed = *speed;
  text.Move(QStringLiteral("Z"), 0);
  text.Append(stagemoves::LockLowerStage(p.RunList, p.Records, false));
  if (p.Records.Device.HasXAxis)
    text.Append(stagemoves::LatchSlider(&p.Entry, p.Records, p.Position.LowerStage));
  text.Append(nestheights::OverSlotLines(p.Position, p.Slot, p.Records.Device.HasXAxis));
  p.LowerTo(text, p.Z.PreCollect);
  if (p.ZCollision)
    text.Add(QStringLiteral("OB_Z_COLLISION OFF"));
  p.LowerTo(text, p.Z.RfidRead);
  runstate::SetQueryValue(p.RunList, runstate::key::Position, p.Position.Key.toInt());
  runstate::SetQueryValue(p.RunList, runstate::key::Nest, p.Nest.Key.toInt());
  runstate::SetQueryValue(p.RunList, runstate::key::NestPosition, p.Slot.Key.toInt());
  runstate::SetVolumeHeld(p.RunList, 0);
  return text;
}

// After each post-query pass: asks the operator about a head that was not
// confirmed, or says whether another post-query pass is needed.
QString CheckPass(Pass &p) {
  RunState &state = p.State;
  const CmdFields &runList = p.RunList;
  const bool ignore = runstate::Ignored(runList);
  QString text;
  if (state.Failed) {
    if (!ignore) {
      text = state.TagFailure ? UnidentifiedHeadMessage(p.Chosen.Caption)
                              : WrongHeadMessage(state.IdentifiedHead.Caption, p.Chosen.Caption);
      runstate::KeepPostQuerying(runList);
      runstate::RaiseQueryFail(runList);
    } else {
      state.TagFailure = false;
      runstate::KeepPostQuerying(runList, false);
    }
  } else {
    runstate::KeepPostQuerying(runList, !state.Collected);
  }
  return text;
}
// The head the tag names, in the state; the chosen head when no tag is read.
// True when the reader found no tag just now.
bool IdentifyHead(Pass &p) {
  RunState &state = p.State;
  state.IdentifiedHead = p.Chosen;
  // Validation's walk reads no tag: the head in the nest is the operator's
  // to load, and the walk takes it to be the one the command asks for.
  if (!p.RfidFitted || state.TagFailure || runstate::Walking(p.RunList))
    return false;
  const auto tagFailure = [](const QString &answer) {
    return answer.toUpper().contains(QStringLiteral("TAG_ID_FAILURE"));
  };
  const auto modelAnswer = runstate::StoredAnswer(&p.Entry, kReadModel);
  const auto plainAnswer = runstate::StoredAnswer(&p.Entry, kRead);
  if (modelAnswer)
    state.TagFailure = tagFailure(*modelAnswer);
  if (plainAnswer)
    state.TagFailure = tagFailure(*plainAnswer);
  if (state.TagFailure)
    return true;
  QString tag;
  if (p.FastRead) {
    tag = instrument::ReplyValue(modelAnswer.value_or(QString()));
  } else {
    QStringList parts;
    p.Records.Ini.Split(parts, QStringLiteral(","), plainAnswer.value_or(QString()));
    tag = parts.value(2);
  }
  tag.remove(u'\r').remove(u'\n');
  for (int n = 1;; ++n) {
    state.IdentifiedHead = ReadHeadRecord(p.Records, QString::number(n), {});
    if (state.IdentifiedHead.HeadIdentifier == tag || state.IdentifiedHead.Caption.isEmpty())
      break;
  }
  return false;
}

// The head taken out of its slot, the speeds given back, and the run told
// which head is carried.
QString CollectHead(Pass &p, instrument::Lines &text) {
  RunState &state = p.State;
  const HeadTypeRecord &chosen = p.Chosen;
  if (state.TagFailure) {
    // The module went up after the failed read: down to the read height again.
    p.LowerTo(text, state.Targets.PreCollect);
    if (p.ZCollision)
      text.Add(QStringLiteral("OB_Z_COLLISION OFF"));
    if (p.RfidFitted)
      text.Rfid(QStringLiteral("OFF")).Rfid(QStringLiteral("ON"));
    p.LowerTo(text, state.Targets.RfidRead);
  }
  text.SetSpeed(QStringLiteral("S"), p.S().MinSpeed).Move(QStringLiteral("S"), chosen.HeadNumber10);
  text.SetSpeed(QStringLiteral("Z"), 500);
  p.LowerTo(text, state.Targets.Collect); // from the RFID read Z, lowered by the read height
  text.Append(p.HomeS());
  text.SetSpeed(QStringLiteral("S"), state.SavedSSpeed).SetSpeed(QStringLiteral("Z"), state.SavedZSpeed);
  text.Move(QStringLiteral("Z"), 0);
  if (p.ZCollision)
    text.Add(QStringLiteral("OB_Z_COLLISION ON"));

  const IniHelper &ini = p.Records.Ini;
  const QString file = DefaultInstrumentFile();
  ini.WriteValue(QStringLiteral("TipType"), QStringLiteral("Installed"), file, QStringLiteral("0"));
  runstate::SetQueryValue(p.RunList, runstate::key::Head, chosen.Key.toInt());
  runstate::SetQueryValue(p.RunList, runstate::key::Tip, 0);
  runstate::KeepPostQuerying(p.RunList);
  ini.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), file,
                 runstate::QueryValue(p.RunList, runstate::key::Head).toString());
  state.Collected = true;
  return text;
}

// Post-query passes: read the tag, then collect the head, then nothing.
QString PostPass(Pass &p) {
  RunState &state = p.State;
  instrument::Lines text;
  if (!state.ReadIssued) {
    if (p.RfidFitted)
      text.Add(p.FastRead ? kReadModel : kRead);
    state.ReadIssued = true;
    runstate::KeepPostQuerying(p.RunList);
    return text;
  }
  if (state.Collected)
    return {};

  p.RfidFitted = sensorswitch::IsOn(p.Records.Ini, sensorswitch::RFID());
  if (IdentifyHead(p)) {
    state.Failed = true;
    text.Move(QStringLiteral("Z"), 0);
    runstate::KeepPostQuerying(p.RunList);
  }
  const bool confirmed = state.IdentifiedHead.Key == p.Chosen.Key && !state.TagFailure;
  if (!confirmed && !runstate::Ignored(p.RunList)) {
    if (state.TagFailure)
      return text;
    state.Failed = true;
    runstate::KeepPostQuerying(p.RunList);
    return instrument::Lines().Move(QStringLiteral("Z"), 0);
  }
  return CollectHead(p, text);
}

} // namespace

QString Execute(CmdFields &runList, const QString &key, CurrentRecords &records, RunState &state) {
  const auto entry = runList.Item(key);
  if (!entry || !runstate::Query(runList))
    return {};
  Pass p = LoadPass(runList, *entry, records, state);
  const runstate::Pass pass = runstate::CurrentPass(runList);
  if (pass == runstate::Pass::Query)
    return QueryPass(p);
  if (pass == runstate::Pass::Main)
    return MainPass(p);
  if (state.Skipped) {
    runstate::KeepPostQuerying(runList, false);
    return {};
  }
  return pass == runstate::Pass::Check ? CheckPass(p) : PostPass(p);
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
  const NestLookup nest = FindNest(records, command);
  if (QString missing = nest.Missing; !missing.isEmpty()) {
    missing[0] = missing.at(0).toUpper();
    fail += (fail.isEmpty() ? QString() : QStringLiteral("\r\n")) + missing;
  }
  command.Valid = fail.isEmpty();
  command.FailText = fail;
  return command.Valid;
}

} // namespace headcollect
