#include "move.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "iniitemindex.h"
#include "instrumenttext.h"
#include "rangerule.h"
#include "recordreaders.h"
#include "runstate.h"
#include "stagemoves.h"

#include <cmath>
#include <limits>

namespace move {

namespace {

const QString kCurrentIndex = QStringLiteral("CurrentIndex");
const QString kSequenceList = QStringLiteral("SequenceList");

QString Text(const Fields &record, const QString &key) { return record.Value(key).toString(); }
QString Text(const Fields &record, const char *key) { return Text(record, QString::fromLatin1(key)); }
bool IsTrue(const Fields &record, const char *key) { return runstate::FieldIsTrue(&record, QString::fromLatin1(key)); }

// The command's position by its caption; nothing when the installed device
// has no such position (one of the other device type, or one taken out of
// the file).
std::optional<PositionRecord> Position(const CurrentRecords &records, const Fields &command) {
  return FindStagePosition(records, Text(command, "cboPosition"), 1);
}
QString MissingPosition(const Fields &command) { return MissingPositionReason(Text(command, "cboPosition")); }

// The item numbers of the command's labware and stage riser.
qint16 PlateIndex(const Fields &command) {
  return FindIniItemIndex(QStringLiteral("PlateType"), Text(command, "cboVesselType"), 0);
}
qint16 RiserIndex(const Fields &command) {
  return FindIniItemIndex(QStringLiteral("StageRiserType"), Text(command, "cboStageRiser"), 0);
}

// What stops a Move from computing its targets, each named once.
class Problems final {
public:
  void Add(const QString &reason) {
    if (!reasons_.contains(reason))
      reasons_ << reason;
  }
  bool Any() const { return !reasons_.isEmpty(); }
  QString Text() const { return reasons_.join(QStringLiteral(", ")); }

private:
  QStringList reasons_;
};

// Millimetres along an axis as motor steps: d x factor / step size, a half
// rounded away from zero. 0 (and a problem noted) when it cannot be had.
qint64 Steps(double mm, qint16 factor, const AxisRecord &axis, const QString &axisName, Problems &problems) {
  const double stepSize = axis.StepSize;
  if (stepSize == 0 || !std::isfinite(stepSize)) {
    problems.Add(QStringLiteral("no step size for the %1 axis").arg(axisName));
    return 0;
  }
  const auto steps = conv::StepRound(mm * double(factor) / stepSize);
  if (!steps) {
    problems.Add(QStringLiteral("%1 target out of range").arg(axisName));
    return 0;
  }
  return *steps;
}

// The target that a line sends; a sum that left the range of a motor
// position is a problem, never a wrapped number.
qint64 Target(qint64 steps, const QString &axisName, Problems &problems) {
  if (steps < std::numeric_limits<qint32>::min() || steps > std::numeric_limits<qint32>::max()) {
    problems.Add(QStringLiteral("%1 target out of range").arg(axisName));
    return 0;
  }
  return steps;
}

// Half a pitch (or one and a half) when a head with fewer channels than the
// plate has wells reaches the plate's A1 well through its own first channel.
void PitchOffsets(int wellCount, qint16 channels, const PlateTypeRecord &plate, double &offX, double &offY) {
  offX = 0;
  offY = 0;
  const bool small = channels == 1 || channels == 8 || channels == 12 || channels == 96;
  const bool large = channels == 16 || channels == 24 || channels == 384;
  if (wellCount == 384 && small) {
    offX = plate.SpacingX / 2;
    offY = plate.SpacingY / 2;
  } else if (wellCount == 1536 && small) {
    offX = plate.SpacingX / 2 + plate.SpacingX;
    offY = plate.SpacingY / 2 + plate.SpacingY;
  } else if (wellCount == 1536 && large) {
    offX = plate.SpacingX / 2;
    offY = plate.SpacingY / 2;
  }
}

// Everything the main pass of one Move entry reads, gathered once, and the
// problems met while turning it into motor targets.
struct Journey {
  const CurrentRecords &records;
  const Fields &entry;
  bool testMode = false;
  bool xyStage = false;
  qint16 positionIndex = 0;
  PositionRecord position;
  QString type; // the position's type: TIPEJECT, DECKACCESS, RESERVOIR, ...
  bool lower = false;
  qint16 plateIndex = 0;
  PlateTypeRecord plate;
  bool riser = false;
  qint16 riserIndex = 0;
  QString headText;
  qint16 channels = 0;
  Problems problems;

  bool Is(const char16_t *positionType) const { return type == QStringView(positionType); }
};

Journey PlanJourney(const CurrentRecords &records, const Fields &entry, bool testMode) {
  Journey j{records, entry};
  j.testMode = testMode;
  j.xyStage = records.Device.HasXAxis;
  // A position the configuration lacks would read as X 0, Y 0: the head
  // goes nowhere rather than there.
  if (const auto position = Position(records, entry)) {
    j.position = *position;
    j.positionIndex = qint16(position->Key.toInt());
  } else {
    j.problems.Add(MissingPosition(entry));
  }
  j.type = j.position.PositionType;
  j.lower = j.position.LowerStage;
  j.plateIndex = PlateIndex(entry);
  j.plate = ReadPlateRecord(records, QString::number(j.plateIndex), {});
  j.riser = IsTrue(entry, "chkStageRiser");
  j.riserIndex = j.riser ? RiserIndex(entry) : qint16(0);
  j.headText = Text(entry, "cboHeadType");
  j.channels = j.Is(u"TIPEJECT") ? records.Head.Channels : ChannelValue(j.headText);
  return j;
}

// Z over the labware (plus its riser) when the head travels over it.
qint64 TravelZ(Journey &j) {
  const AxisRecord &az = j.records.AxisZ;
  const QString Z = QStringLiteral("Z");
  if (az.StepSize == 0 || !std::isfinite(az.StepSize)) {
    j.problems.Add(QStringLiteral("no step size for the Z axis"));
    return 0;
  }
  const auto reference = GetZReference(j.records, j.lower, false, false);
  if (!reference) {
    j.problems.Add(QStringLiteral("no Z reference"));
    return 0;
  }
  qint64 z = *reference;
  if (j.riser) {
    const StageRiserRecord r = ReadStageRiserRecord(j.records, QString::number(j.riserIndex), {});
    z += Steps(r.Height, az.SignZ1, az, Z, j.problems);
  }
  return z + Steps(j.plate.PlateHeight + j.plate.TravelHeight, az.SignZ1, az, Z, j.problems);
}

// The first Z line: up to travel height over labware the head already
// stands at, else all the way up.
void LeaveCurrentPosition(Journey &j, const CmdFields &runList, instrument::Lines &text) {
  const QString Z = QStringLiteral("Z");
  const bool samePosition = runstate::PositionItem(runList).toInt() == j.positionIndex;
  if (samePosition && !j.Is(u"DECKACCESS") && !j.Is(u"RESERVOIR"))
    text.Move(Z, Target(TravelZ(j), Z, j.problems));
  else
    text.Move(Z, 0);
}

// The X and Y targets of the position, the labware's own A1 and the well of
// this pass; the axis the previous position is left by moves first.
void CrossToPosition(Journey &j, const CmdFields &runList, instrument::Lines &text) {
  const AxisRecord &ax = j.records.AxisX;
  const AxisRecord &ay = j.records.AxisY;
  const QString X = QStringLiteral("X"), Y = QStringLiteral("Y");
  const PlateTypeRecord &plate = j.plate;
  const bool microtiter = j.records.Cage.Kind == u"MICROTITER";

  double offX = 0, offY = 0;
  const int wellCount = int(plate.Rows) * int(plate.Columns);
  if (!j.Is(u"TIPEJECT") && wellCount >= 96)
    PitchOffsets(wellCount, ChannelValue(j.headText), plate, offX, offY);

  qint64 x = 0;
  if (j.xyStage) {
    text.Append(stagemoves::LatchSlider(&j.entry, j.records, j.lower));
    x = j.position.X + Steps(std::abs(offX), ax.SignX2, ax, X, j.problems);
  }
  qint64 y = j.position.Y + Steps(std::abs(offY), ay.SignY2, ay, Y, j.problems);

  // Positions are taught for the library's reference A1 well; this
  // labware's own A1 lies off it.
  if (microtiter && j.xyStage) {
    const double dx = plate.OffsetX - plate.SBSA1Xmm;
    x += dx < 0 ? Steps(std::abs(dx), ax.SignX2, ax, X, j.problems) : Steps(dx, ax.SignX1, ax, X, j.problems);
    const double dy = plate.OffsetY - plate.SBSA1Ymm;
    y += dy < 0 ? Steps(std::abs(dy), ay.SignY2, ay, Y, j.problems) : Steps(dy, ay.SignY1, ay, Y, j.problems);
  }
  if (microtiter && IsTrue(j.entry, "optByIncrement"))
    if (const auto well = ParseWellName(stagemoves::WellOfPass(j.entry, j.testMode))) {
      if (j.xyStage)
        x += Steps(plate.SpacingX * well->Column, ax.SignX1, ax, X, j.problems);
      y += Steps(plate.SpacingY * well->Row, ay.SignY1, ay, Y, j.problems);
    }

  const QString xLine = j.xyStage ? instrument::Lines().Move(X, Target(x, X, j.problems)).Text() : QString();
  const QString yLine = instrument::Lines().Move(Y, Target(y, Y, j.problems));
  if (ReadStagePosition(j.records, runstate::PositionItem(runList), {}, {}).Field13 == u"X")
    text.Append(xLine).Append(yLine);
  else
    text.Append(yLine).Append(xLine);
}

// The serial-dilute axes: the position's taught targets for the head's
// channel count, moved by the labware's A1 and the well of this pass.
void AlignSerialDilute(Journey &j, instrument::Lines &text) {
  if (j.records.Cage.Kind != u"SERIALDILUTE" || j.Is(u"RESERVOIR"))
    return;
  const AxisRecord &sdx = j.records.AxisSDX;
  const AxisRecord &sdy = j.records.AxisSDY;
  const QString SDX = QStringLiteral("SD_X"), SDY = QStringLiteral("SD_Y");
  const PositionRecord &position = j.position;
  const PlateTypeRecord &plate = j.plate;
  qint64 sx = 0, sy = 0;
  switch (j.channels) {
  case 1: sx = position.Field5, sy = position.Field6; break;
  case 8: sx = position.Field7, sy = position.Field8; break;
  case 12: sx = position.Field9, sy = position.Field10; break;
  default: break;
  }
  if (!j.Is(u"DECKACCESS") && !j.Is(u"TIPEJECT")) {
    // The serial-dilute axes take the factors of each pair the other way round.
    const double dx = plate.OffsetX - plate.SBSA1Xmm;
    sx += dx < 0 ? Steps(std::abs(dx), sdx.SignX1, sdx, SDX, j.problems) : Steps(dx, sdx.SignX2, sdx, SDX, j.problems);
    const double dy = plate.OffsetY - plate.SBSA1Ymm;
    sy += dy < 0 ? Steps(std::abs(dy), sdy.SignY1, sdy, SDY, j.problems) : Steps(dy, sdy.SignY2, sdy, SDY, j.problems);
    if (plate.VesselType != u"RESERVOIR" && position.Field12)
      if (const auto well = ParseWellName(stagemoves::WellOfPass(j.entry, j.testMode))) {
        sx += Steps(plate.SpacingX * well->Column, sdx.SignX2, sdx, SDX, j.problems);
        sy += Steps(plate.SpacingY * well->Row, sdy.SignY2, sdy, SDY, j.problems);
      }
  }
  text.Move(SDY, Target(sy, SDY, j.problems));
  text.Move(SDX, Target(sx, SDX, j.problems));
}

// Down to travel height over the labware (all the way up at a tip eject).
void ArriveAtPosition(Journey &j, instrument::Lines &text) {
  const QString Z = QStringLiteral("Z");
  if (!j.Is(u"RESERVOIR") && !j.Is(u"DECKACCESS"))
    text.Move(Z, j.Is(u"TIPEJECT") ? 0 : Target(TravelZ(j), Z, j.problems));
}

// The main pass: the whole journey's text, or nothing at all (and the head
// stays where it was) when any target cannot be computed. Only a journey
// that goes out tells the commands after it where the head now is.
QString MainPass(CmdFields &runList, const Fields &entry, const CurrentRecords &records, bool testMode) {
  Journey j = PlanJourney(records, entry, testMode);
  instrument::Lines text;
  LeaveCurrentPosition(j, runList, text);
  // The lock counts only once the whole entry goes out.
  const QString lock = !j.Is(u"DECKACCESS") ? stagemoves::LowerStageLockLines(runList, records, false) : QString();
  text.Append(lock);
  CrossToPosition(j, runList, text);
  AlignSerialDilute(j, text);
  ArriveAtPosition(j, text);

  if (j.problems.Any())
    return runstate::CannotComputePositions(runList, QStringLiteral("Move"), j.problems.Text());

  if (!lock.isEmpty())
    runstate::SetLowerStageLocked(runList, true);
  runstate::SetStage(runList, QVariant::fromValue(j.positionIndex), QVariant::fromValue(j.plateIndex),
                     QVariant::fromValue(j.riserIndex));
  if (j.Is(u"DECKACCESS"))
    runstate::SetLowerStageLocked(runList, false);
  return text.Text();
}

} // namespace

const QStringList &FieldKeys() {
  static const QStringList keys = [] {
    QStringList k = {"cboPosition",
                     "chkStageRiser",
                     "cboStageRiser",
                     "cboVesselType",
                     "cboPipetteModule",
                     "cboHeadType",
                     "optByIncrement",
                     "cboIncrSequence",
                     "cboRowStart",
                     "cboRowEnd",
                     "cboRowIncrement",
                     "cboColumnStart",
                     "cboColumnEnd",
                     "cboColumnIncrement",
                     "optByWell",
                     "SequenceList",
                     "CurrentIndex",
                     "VALIDATE:Register1",
                     "VALIDATE:Register2",
                     "VALIDATE:Register3",
                     "VALIDATE:Register4",
                     "VALIDATE:Register4Locked",
                     "VALIDATE:Register6",
                     "VALIDATE:Register7",
                     "VALIDATE:Register7Locked"};
    for (int n = 8; n <= 13; ++n)
      k << QStringLiteral("VALIDATE:Register%1").arg(n) << QStringLiteral("VALIDATE:Register%1Locked").arg(n);
    return k;
  }();
  return keys;
}

int WellCount(const QString &sequenceList) {
  // The parts between commas, a last one left empty by a closing comma not
  // counted; counted without splitting, as each loop pass asks again.
  if (sequenceList.isEmpty())
    return 0;
  return int(sequenceList.count(u',') + (sequenceList.endsWith(u',') ? 0 : 1));
}

std::optional<WellIndex> ParseWellName(const QString &well) {
  qsizetype digit = -1;
  for (qsizetype i = 1; i < well.size(); ++i)
    if (well.at(i).isDigit()) {
      digit = i;
      break;
    }
  if (digit < 0)
    return std::nullopt;
  WellIndex index;
  // One row letter: A is row 0. Two: the second letter counts on from Z.
  index.Row = digit == 1 ? well.at(0).unicode() - 65 : well.at(1).unicode() - 39;
  index.Column = int(conv::LeadingNumber(well.mid(digit))) - 1;
  return index;
}

qint16 ChannelValue(const QString &channelText) {
  qsizetype end = 0;
  while (end < channelText.size() && channelText.at(end).isDigit())
    ++end;
  return conv::ToInt16(channelText.left(end).toDouble()).value_or(0);
}

QString Execute(CmdFields &runList, const QString &key, const CurrentRecords &records, bool testMode) {
  const auto entry = runList.Item(key);
  if (!entry || !runstate::Query(runList))
    return {};

  switch (runstate::CurrentPass(runList)) {
  case runstate::Pass::Query:
    runstate::KeepQuerying(runList);
    return records.Device.HasXAxis ? instrument::Lines().Status(QStringLiteral("SLIDER")).Text() : QString();
  case runstate::Pass::PostQuery: runstate::KeepPostQuerying(runList, false); return {};
  case runstate::Pass::Check:
  case runstate::Pass::Main: break;
  }
  return MainPass(runList, *entry, records, testMode);
}

void AdvanceWellIndex(CmdFields &runList, Fields &source, Fields &entry, bool reset) {
  if (reset)
    source.SetValue(kCurrentIndex, QVariant::fromValue(qint16(0)));
  int index = source.Value(kCurrentIndex).toInt() + 1;
  if (index > WellCount(Text(source, kSequenceList)))
    index = 1;
  source.SetValue(kCurrentIndex, QVariant::fromValue(qint16(index)));
  entry.SetValue(kCurrentIndex, QVariant::fromValue(qint16(index)));
  runstate::EnsureQuery(runList);
}

bool IsVesselTooHigh(const CurrentRecords &records, const PositionRecord &position, const PlateTypeRecord &plate,
                     const HeadTypeRecord &head, const TipTypeRecord &tip, double riserHeight) {
  if (position.Field17)
    return true;
  const double stepSize = records.AxisZ.StepSize;
  const auto z0 = GetZReference(records, position.LowerStage, head, tip);
  // Without a Z reference the height cannot be known: the labware fails.
  if (!z0 || stepSize == 0)
    return false;
  const double top = *z0 + (riserHeight + plate.PlateHeight) / stepSize + plate.TravelHeight / stepSize;
  return top <= 0;
}

bool ValidateFields(Fields &command, CurrentRecords &records, bool autoCorrect) {
  if (RefuseUnusableNumbers(command))
    return false;
  (void)autoCorrect; // a failing Move is never made valid: it corrects nothing
  const auto reg = [&](int n) { return command.Value(QStringLiteral("VALIDATE:Register%1").arg(n)).toString(); };
  const HeadTypeRecord head = ReadHeadRecord(records, reg(1), {});
  const TipTypeRecord tip = ReadTipRecord(records, reg(2), {});
  const CageTypeRecord cage = ReadCageRecord(
      records, QString::number(FindIniItemIndex(QStringLiteral("CageType"), Text(command, "cboPipetteModule"), 0)), {});
  const std::optional<PositionRecord> found = Position(records, command);
  const PositionRecord position = found.value_or(PositionRecord());
  const StageRiserRecord riser = ReadStageRiserRecord(records, QString::number(RiserIndex(command)), {});
  const PlateTypeRecord vessel = Text(command, "cboVesselType").isEmpty()
                                     ? PlateTypeRecord()
                                     : ReadPlateRecord(records, QString::number(PlateIndex(command)), {});
  const qint16 s = position.Field16;
  const bool onStage = s >= 1 && s <= 6;
  const QString headText = Text(command, "cboHeadType");
  const qint16 channelValue = ChannelValue(headText);
  const bool microtiter = cage.Kind == u"MICROTITER";
  const QString type = position.PositionType;
  const bool useRiser = IsTrue(command, "chkStageRiser");

  QString fail;
  const auto line = [&](const QString &text) { fail += text + QStringLiteral("\r\n"); };

  // Every check below still runs; without a stage number the per-stage
  // ones pass, so this line is what tells of the missing position.
  if (!found) {
    QString reason = MissingPosition(command);
    reason[0] = reason.at(0).toUpper();
    line(reason);
  }

  if (useRiser) {
    const bool riserStages[] = {riser.Field2, riser.Field3, riser.Field4, riser.Field5, riser.Field6, riser.Field7};
    if (onStage && !riserStages[s - 1])
      line(riser.Caption + QStringLiteral(" cannot be used at ") + position.Caption);
    const QString vesselTypes[] = {"PLATE", "RESERVOIR", "TIPWASH", "TIPRACK"};
    const bool riserTypes[] = {riser.Field8, riser.Field9, riser.Field10, riser.Field11};
    for (int i = 0; i < 4; ++i)
      if (vessel.VesselType == vesselTypes[i] && !riserTypes[i])
        line(vessel.Caption + QStringLiteral(" cannot be used with ") + riser.Caption);
  }

  // The labware must pass under the head, on its riser when it stands on one.
  if (!IsVesselTooHigh(records, position, vessel, head, tip, useRiser ? riser.Height : 0)) {
    line(vessel.Caption + QStringLiteral(" is too high to be used at ") + position.Caption);
    line(QStringLiteral("(when ") + head.Caption + QStringLiteral(" pipette head with ") + tip.Caption +
         QStringLiteral(" installed)"));
  }

  const bool noWells = Text(command, kSequenceList).isEmpty();
  if (IsTrue(command, "optByWell") && noWells)
    line(QStringLiteral("No wells have been selected"));

  if ((type == u"TIPEJECT" || type == u"TIPRACK") && microtiter) {
    line(QStringLiteral("The selected vessel and head types cannot be used together"));
  } else if (type != u"TIPEJECT" && type != u"DECKACCESS") {
    if (head.Caption.isEmpty()) {
      line(QStringLiteral("No pipette head has been selected either via Head Collect or Main Sequence commands."));
    } else {
      bool allowed = true;
      const QString &name = head.HeadTypeName;
      if (name == u"1_CH_LONG")
        allowed = vessel.HeadUsage1chSmall;
      else if (name == u"1_CH_SHORT")
        allowed = vessel.HeadUsage1ch1250;
      else if (name == u"8_CH")
        allowed = vessel.HeadUsage8;
      else if (name == u"12_CH")
        allowed = vessel.HeadUsage12;
      else if (name == u"NONE" && head.Channels == 96)
        allowed = vessel.HeadUsage96;
      else if (name == u"NONE" && head.Channels == 384)
        allowed = vessel.HeadUsage384;
      if (!allowed)
        line(vessel.Caption + QStringLiteral(" cannot be used with a ") + head.Caption +
             QStringLiteral(" pipette head"));
    }
  }

  const bool stageUsage[] = {vessel.StageUsage1, vessel.StageUsage2, vessel.StageUsage3,
                             vessel.StageUsage4, vessel.StageUsage5, vessel.StageUsage6};
  if (onStage && !stageUsage[s - 1])
    line(vessel.Caption + QStringLiteral(" cannot be used at ") + position.Caption);

  if (microtiter) {
    struct Neighbour {
      bool columnsOrRows; // 8/16 channels, else 12/24
      int stage;
      int reg;
      const char *first;
      const char *second;
    };
    static const Neighbour table[] = {
        {true, 3, 12, "The vessel on Stage 5 is taller than the vessel on Stage 3",
         "(when incremental column movements have been specified)"},
        {true, 4, 13, "The vessel on Stage 6 is taller than the vessel on Stage 4",
         "(when incremental row movements have been specified)"},
        {false, 1, 9, "The vessel on Stage 2 is taller than the vessel on Stage 1", nullptr},
        {false, 3, 11, "The vessel on Stage 4 is taller than the vessel on Stage 3", nullptr},
        {false, 5, 13, "The vessel on Stage 6 is taller than the vessel on Stage 5", nullptr},
    };
    const bool eightOrSixteen = channelValue == 8 || channelValue == 16;
    const bool twelveOrTwentyFour = channelValue == 12 || channelValue == 24;
    for (const Neighbour &n : table) {
      if (s != n.stage || !(n.columnsOrRows ? eightOrSixteen : twelveOrTwentyFour))
        continue;
      const PlateTypeRecord neighbour = ReadPlateRecord(records, reg(n.reg), {});
      if (!neighbour.Caption.isEmpty() && neighbour.PlateHeight > vessel.PlateHeight) {
        line(QString::fromLatin1(n.first));
        if (n.second)
          line(QString::fromLatin1(n.second));
      }
    }
  }

  // The channel choice stored with the command stands for its own count.
  const qint16 chosen = channelValue;
  const auto oneOf = [&](std::initializer_list<int> values) {
    for (int v : values)
      if (channelValue == v)
        return true;
    return false;
  };
  if (chosen != head.Channels && type != u"DECKACCESS" && !head.Caption.isEmpty() && !microtiter &&
      oneOf({8, 12, 16, 24}))
    line(QStringLiteral("Head type mismatch (") + headText + QStringLiteral(" <> ") + head.Caption + u')');
  if (chosen != tip.Field22 && type != u"DECKACCESS" && !tip.Caption.isEmpty() && microtiter &&
      oneOf({8, 12, 16, 24, 96, 384}))
    line(QStringLiteral("Head type mismatch (") + headText + QStringLiteral(" <> ") + tip.Caption + u')');

  if (IsTrue(command, "optByIncrement") && noWells)
    line(QStringLiteral("The row and columns selected will not produce any movement in the incremental direction "
                        "specified"));

  command.FailText = fail;
  command.Valid = fail.isEmpty();
  return fail.isEmpty();
}

} // namespace move
