#include "washrun.h"

#include "iniitemindex.h"
#include "washtips.h"

#include "cmdfields.h"
#include "conversions.h"
#include "currentrecords.h"
#include "fields.h"
#include "inihelper.h"
#include "instrumenttext.h"
#include "listhelpers.h"
#include "pumprecords.h"
#include "recordreaders.h"
#include "runstate.h"
#include "settingstext.h"
#include "washmix.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <utility>

namespace washtips {

namespace {

using liquidkit::Number;

const QString kStationQuery = instrument::Status(QStringLiteral("WASH_STATION"));
const QString kReservoirQuery = instrument::Status(QStringLiteral("RESERVOIR"));

double FieldNumber(const Fields &entry, const QString &key) { return Number(entry.Value(key)); }
bool FieldOn(const Fields &entry, const QString &key) { return runstate::FieldIsTrue(&entry, key); }

QString Setting(const char *section, const char *key, const char *fallback) {
  return IniHelper().ReadValue(QString::fromLatin1(section), QString::fromLatin1(key), DefaultInstrumentFile(),
                               QString::fromLatin1(fallback));
}

// mm x factor / step of an axis; nothing without a step size.
std::optional<double> Steps(double mm, qint16 factor, const AxisRecord &axis) {
  if (axis.StepSize == 0)
    return std::nullopt;
  return mm * factor / double(axis.StepSize);
}

std::optional<qint32> R(std::optional<double> steps) { return steps ? conv::StepRound(*steps) : std::nullopt; }
std::optional<qint32> C(std::optional<double> steps) { return steps ? conv::ToInt32(*steps) : std::nullopt; }

// A 32-bit sum of whole steps; nothing when a term is missing or it overflows.
std::optional<qint32> Sum(std::initializer_list<std::optional<qint32>> terms) {
  qint64 sum = 0;
  for (const auto &term : terms) {
    if (!term)
      return std::nullopt;
    sum += *term;
  }
  if (sum < std::numeric_limits<qint32>::min() || sum > std::numeric_limits<qint32>::max())
    return std::nullopt;
  return qint32(sum);
}

// R or C of a distance along X (Y): the positive factor for a distance of 0
// or more, the negative one for the absolute value of a negative distance.
std::optional<qint32> Correction(double d, qint16 positive, qint16 negative, const AxisRecord &axis) {
  return d >= 0 ? R(Steps(d, positive, axis)) : R(Steps(std::fabs(d), negative, axis));
}

} // namespace

namespace {
WashSetup ReadWashSetup(liquidkit::Setup here, const QString &text, const QString &vesselText,
                        const QString &registerTip) {
  WashSetup s;
  s.Here = std::move(here);
  const CurrentRecords &r = s.Here.Records;

  // The location of the field's text. A text the configuration lacks (a
  // location of the other device type, or one taken out of the file) is no
  // location at all: the first listed one would wash where the sequence
  // does not say.
  s.LocationText = text;
  if (const std::optional<WashSite> site = FindWashSite(r, text)) {
    s.HasLocation = true;
    s.Location = site->Location;
    s.Aspirate = site->Aspirate;
  }
  const qint16 vessel = FindIniItemIndex(QStringLiteral("PlateType"), vesselText, 0);
  if (vessel > 0)
    s.Vessel = ReadPlateRecord(r, QString::number(vessel), QString());
  s.RegisterTipField22 = ReadTipRecord(r, registerTip, QString()).Field22;
  s.DispenseMM = conv::LeadingNumber(Setting("Settings_WashTips", "DispenseHeightMM", "5"));
  return s;
}
} // namespace

std::shared_ptr<const WashSetup> LoadWashSetup(const CmdFields &runList, const Fields &entry) {
  const QString text = VariantText(entry.Value(QStringLiteral("cboAspirateLocation")));
  const QString vessel = VariantText(entry.Value(QStringLiteral("cboVesselType")));
  const QString registerTip = VariantText(entry.Value(QStringLiteral("VALIDATE:register2")));
  const QStringList place{runstate::PositionItem(runList), runstate::StageRiserItem(runList),
                          runstate::PlateTypeItem(runList)};
  // Every pass of every wash reads it: the same settings, place and fields
  // give the same records.
  // Held, not copied: each holds the whole installed instrument.
  static SettingsTextTable<std::shared_ptr<const WashSetup>> kept;
  const QString key = (place + QStringList{text, vessel, registerTip}).join(QChar(u'\x1f'));
  return kept.Get(key, [&] {
    return std::make_shared<const WashSetup>(
        ReadWashSetup(liquidkit::LoadSetup(runList, liquidkit::TipDepthBy::Caption), text, vessel, registerTip));
  });
}

WashFields ReadWashFields(const Fields &entry) {
  WashFields f;
  f.Cycles = FieldNumber(entry, QStringLiteral("txtCycles"));
  f.FillCycles = FieldNumber(entry, QStringLiteral("txtFillCycles"));
  f.Volume = FieldNumber(entry, QStringLiteral("txtVolume"));
  f.PreAirGapOn = FieldOn(entry, QStringLiteral("chkPreAirGap"));
  f.PreAirGap = FieldNumber(entry, QStringLiteral("txtPreAirGap"));
  f.Predefined = FieldOn(entry, QStringLiteral("optPredefinedHeight"));
  const auto index = conv::ToInt32(FieldNumber(entry, QStringLiteral("cboAspirateHeight")));
  // The lists are fixed: their upper-case texts are made once.
  static const QStringList heights = [] {
    QStringList upper;
    for (const HeightItem &item : HeightItems())
      upper.append(item.Text.toUpper());
    return upper;
  }();
  if (index && *index >= 1 && *index <= heights.size())
    f.HeightText = heights.at(*index - 1);
  f.ZOffset = FieldNumber(entry, QStringLiteral("txtZAxisOffset"));
  f.FillSpeed = FieldNumber(entry, QStringLiteral("hsbSpeed"));
  static const QString gapText = DispenseLocations().at(1).Text.toUpper();
  f.GapMode = VariantText(entry.Value(QStringLiteral("cboDispenseLocation"))).toUpper() == gapText;
  f.BlowOutOn = FieldOn(entry, QStringLiteral("chkBlowOut"));
  f.BlowOut = FieldNumber(entry, QStringLiteral("txtBlowOut"));
  f.TipTouchOn = FieldOn(entry, QStringLiteral("chkTipTouch"));
  return f;
}

Positions ComputePositions(const WashSetup &s, const WashFields &f, qint32 x0, qint32 y0) {
  Positions p;
  const CurrentRecords &r = s.Here.Records;
  const AxisRecord &ax = r.AxisX, &ay = r.AxisY, &az = r.AxisZ, &as = r.AxisS;
  const PlateTypeRecord &plate = s.Here.Plate;
  const double up = az.SignZ1, down = az.SignZ2;

  // Heights above the wash station.
  if (s.Here.ZRef && az.StepSize != 0) {
    const qint32 zRef = *s.Here.ZRef;
    const double mZ = az.StepSize;
    const double h = plate.PlateHeight;
    p.Dispense = liquidkit::SpecificHeight(s.Here, QStringLiteral("ABOVE"), s.DispenseMM);
    p.Safe = liquidkit::SpecificHeight(s.Here, QStringLiteral("ABOVE"), plate.TravelHeight);
    p.BlowOutZ = liquidkit::FromZReference(s.Here, (h + s.DispenseMM) * up / mZ);
    // The tip's depth times the down factor is a 16-bit product.
    const qint32 depth = qint32(r.Tip.Field4) * az.SignZ2;
    if (depth >= std::numeric_limits<qint16>::min() && depth <= std::numeric_limits<qint16>::max())
      p.Dip = conv::StepRound(zRef + (h * up + depth) / mZ);
    p.Gap = liquidkit::FromZReference(s.Here, h * up / mZ + down * r.Tip.Field11);

    // In the reservoir vessel.
    if (!s.Vessel.Caption.isEmpty()) {
      liquidkit::Setup inVessel = s.Here;
      inVessel.Plate = s.Vessel;
      if (!f.Predefined)
        p.AspirateZ = liquidkit::SpecificHeight(inVessel, QStringLiteral("BELOW"), f.ZOffset);
      else if (f.HeightText == u"WELL BOTTOM" || f.HeightText == u"DISPENSE HEIGHT" ||
               f.HeightText == u"ASPIRATE HEIGHT")
        p.AspirateZ = liquidkit::PredefinedHeight(inVessel, f.HeightText, 0);
      else
        p.AspirateZ = 0; // a text that names no height leaves it at 0
    }
  }

  // The gap between the chimneys and the tip touch, from where the head stood.
  p.GapX = Sum({x0, C(Steps(plate.SpacingX / 2, ax.SignX1, ax))});
  p.GapY = Sum({y0, C(Steps(plate.SpacingY / 2, ay.SignY1, ay))});
  p.TouchStartX = Sum({x0, R(Steps(plate.SpacingX / 2, ax.SignX1, ax))});
  const double touch = (plate.WellWidth / 2 + plate.Field29 * 0.5 + r.Tip.Field5 / 2) / std::sqrt(2.0);
  p.TouchX = Sum({x0, R(Steps(touch, ax.SignX1, ax))});
  p.TouchY = Sum({y0, R(Steps(touch, ay.SignY1, ay))});

  // The reservoir: its A1 well from the aspirate position, its filling from
  // the location's own position.
  if (s.HasLocation && !s.Vessel.Caption.isEmpty()) {
    const PlateTypeRecord &v = s.Vessel;
    double hx = 0, hy = 0;
    const qint32 wells = qint32(v.Rows) * v.Columns;
    if (wells == 384 && (s.RegisterTipField22 == 1 || s.RegisterTipField22 == 8 || s.RegisterTipField22 == 12 ||
                         s.RegisterTipField22 == 96)) {
      hx = v.SpacingX / 2;
      hy = v.SpacingY / 2;
    }
    const auto xCorrection = Correction(v.OffsetX - v.SBSA1Xmm, ax.SignX1, ax.SignX2, ax);
    const auto yCorrection = Correction(v.OffsetY - v.SBSA1Ymm, ay.SignY1, ay.SignY2, ay);
    p.WellX = Sum({s.Aspirate.X, R(Steps(std::fabs(hx), ax.SignX2, ax)), xCorrection});
    p.WellY = Sum({s.Aspirate.Y, R(Steps(std::fabs(hy), ay.SignY2, ay)), yCorrection});
    p.FillX = Sum({s.Location.X, xCorrection});
    p.FillY = Sum({s.Location.Y, yCorrection});
  }

  // The syringe, from the head's default volume factor.
  if (as.Loaded) {
    const HeadTypeRecord &head = r.Head;
    const double F = head.VolumeFactor, sign = as.SignZ1, blow = as.SignZ2;
    const double readyBase = head.SStartVolume * F * sign + head.SStartBase;
    p.Ready = conv::StepRound(readyBase);
    p.PreAirGapS = conv::StepRound(readyBase + sign * (F * f.PreAirGap));
    const double drawn = f.Volume + (f.PreAirGapOn ? f.PreAirGap : 0);
    p.Draw = conv::StepRound(readyBase + sign * (F * drawn));
    if (const auto reserve = conv::StepRound(head.SStartVolume * F * sign))
      p.BlowOutS = conv::StepRound(head.SStartBase + double(*reserve) + blow * (F * f.BlowOut));
  }
  return p;
}

namespace {

// The pumps and sensor words of a wash.
struct Pumps {
  QString Empty, Fill; // "PUMP_<n>"
  QString EmptyRole, FillRole;
  bool HasEmpty = false, HasFill = false;
  double FillLimitSeconds = 0;
  std::optional<qint16> EmptySpeed, FillSpeed;
  QString StationEmpty, ReservoirEmpty, ReservoirFull;
};

Pumps ReadPumpsFor(const QString &aspirateName) {
  Pumps p;
  const PumpRecord empty = ReadPumpRecord(QString(), QStringLiteral("EMPTY"));
  const PumpRecord fill = ReadPumpRecord(QString(), FillPumpRole(aspirateName));
  p.EmptyRole = QStringLiteral("EMPTY");
  p.FillRole = FillPumpRole(aspirateName);
  p.HasEmpty = !empty.Role.isEmpty();
  p.HasFill = !fill.Role.isEmpty();
  p.Empty = QStringLiteral("PUMP_") + QString::number(empty.Number);
  p.Fill = QStringLiteral("PUMP_") + QString::number(fill.Number);
  p.FillLimitSeconds = fill.TimeLimit;
  p.EmptySpeed = conv::ToInt16(conv::LeadingNumber(Setting("Settings_WashTips", "EmptyPumpSpeed", "2")));
  p.FillSpeed = conv::ToInt16(conv::LeadingNumber(Setting("Settings_WashTips", "FillPumpSpeed", "1")));
  p.StationEmpty = Setting("Settings_WashTips", "SensorStatusEmpty", "OPEN");
  p.ReservoirEmpty = Setting("Settings_PumpControl", "SensorStatusEmpty", "CLOSED");
  p.ReservoirFull = Setting("Settings_PumpControl", "SensorStatusFull", "OPEN");
  return p;
}

// Every pass of every wash reads them: the same settings and place give the
// same pumps.
Pumps ReadPumps(const WashSetup &s) {
  static SettingsTextTable<Pumps> kept;
  return kept.Get(s.Aspirate.Name, [&] { return ReadPumpsFor(s.Aspirate.Name); });
}

// Instrument lines, each ended by CR LF; a value that is missing writes no
// line and is named in `missing`.
class Writer {
public:
  // `zCause` names why no Z height can be had at all ("" when they can).
  Writer(washmix::Missing &missing, const QString &zCause) : missing_(missing), zCause_(zCause) {}
  // The lines that need nothing computed.
  instrument::Lines &Lines() { return text_; }
  void Move(const char *axis, std::optional<qint32> target, const char *name) {
    if (!target)
      missing_.Add(axis == std::string_view("Z") && !zCause_.isEmpty() ? zCause_ : QString::fromLatin1(name));
    else
      text_.Move(axis, *target);
  }
  void Speed(const QString &device, std::optional<qint16> value, const char *name) {
    if (!value)
      missing_.Add(QString::fromLatin1(name));
    else
      text_.SetSpeed(device, *value);
  }
  const QString &Text() const { return text_.Text(); }

private:
  washmix::Missing &missing_;
  QString zCause_;
  instrument::Lines text_;
};

// The lines of a wash cycle as made once for one set of positions, with
// what they missed: every cycle of a wash sends the same.
struct KeptCycle {
  bool Made = false;
  QString Text;
  QStringList Missing;
};

// The line tables of a wash, for one set of positions.
class Tables {
public:
  Tables(const WashSetup &s, const WashFields &f, const Positions &p, const Pumps &pumps, qint32 x0, qint32 y0,
         KeptCycle *keptCycle = nullptr)
      : s_(s), f_(f), p_(p), pumps_(pumps), x0_(x0), y0_(y0), keptCycle_(keptCycle) {}

  // Cycle's lines, made once for these positions when they are kept.
  QString KeptCycleText(washmix::Missing &missing) const {
    if (!keptCycle_)
      return Cycle(missing);
    if (!keptCycle_->Made) {
      washmix::Missing own;
      keptCycle_->Text = Cycle(own);
      keptCycle_->Missing = own.Names();
      keptCycle_->Made = true;
    }
    for (const QString &name : keptCycle_->Missing)
      missing.Add(name);
    return keptCycle_->Text;
  }

  QString Main(washmix::Missing &missing) const {
    Writer w(missing, ZCause());
    const QString e = pumps_.Empty, fill = pumps_.Fill;
    w.Speed(e, pumps_.EmptySpeed, "the empty pump speed");
    w.Lines().SetDirection(e, QStringLiteral("REVERSE")).Start(e);
    if (s_.AtWashStation()) {
      w.Speed(fill, pumps_.FillSpeed, "the fill pump speed");
      w.Lines().SetDirection(fill, QStringLiteral("FORWARD")).Start(fill);
    } else {
      w.Speed(fill, conv::ToInt16(f_.FillSpeed), "the fill pump speed");
      w.Lines().SetDirection(fill, QStringLiteral("FORWARD"));
    }
    if (f_.GapMode)
      ToGap(w);
    else
      w.Move("Z", p_.Dispense, "dispense height");
    Expel(w);
    return w.Text();
  }

  QString Cycle(washmix::Missing &missing) const {
    Writer w(missing, ZCause());
    if (f_.PreAirGapOn)
      w.Move("S", p_.PreAirGapS, "pre-air-gap position");
    if (f_.GapMode) {
      w.Move("Z", p_.Dispense, "dispense height");
      BackToStart(w);
    }
    if (s_.AtWashStation()) {
      w.Move("Z", p_.Dip, "dip height");
    } else {
      if (Slider())
        w.Move("X", p_.WellX, "reservoir well X");
      w.Move("Y", p_.WellY, "reservoir well Y");
      w.Move("Z", p_.AspirateZ, "aspirate height");
    }
    w.Move("S", p_.Draw, "draw position");
    w.Move("Z", p_.Dispense, "dispense height");
    if (s_.FromReservoir())
      BackToStart(w);
    if (f_.GapMode)
      ToGap(w);
    Expel(w);
    return w.Text();
  }

  QString Finish(washmix::Missing &missing) const {
    Writer w(missing, ZCause());
    if (f_.GapMode) {
      w.Move("Z", p_.Safe, "safe height");
      BackToStart(w);
    }
    w.Lines().Stop(pumps_.Fill).Stop(pumps_.Empty);
    if (f_.BlowOutOn) {
      w.Move("Z", p_.BlowOutZ, "blow-out height");
      w.Move("S", p_.BlowOutS, "blow-out position");
    }
    if (f_.TipTouchOn) {
      w.Move("Z", p_.Safe, "safe height");
      if (Slider())
        w.Move("X", p_.TouchStartX, "touch start X");
      w.Move("Y", p_.GapY, "gap Y");
      w.Move("Z", p_.Gap, "gap height");
      if (Slider())
        w.Move("X", p_.TouchX, "touch X");
      w.Move("Y", p_.TouchY, "touch Y");
      w.Move("Z", p_.Safe, "safe height");
      BackToStart(w);
    }
    w.Move("Z", p_.Dispense, "dispense height");
    w.Move("S", p_.Ready, "ready position");
    return w.Text();
  }

  QString FillStart(washmix::Missing &missing) const {
    Writer w(missing, ZCause());
    if (Slider())
      w.Move("X", p_.FillX, "fill X");
    w.Move("Y", p_.FillY, "fill Y");
    w.Lines().SetDirection(pumps_.Fill, QStringLiteral("FORWARD")).Start(pumps_.Fill);
    return w.Text();
  }

  // Runs the fill pump back briefly to clear its line, and leaves it set
  // forward for the next refill.
  QString FillEnd() const {
    washmix::Missing none;
    Writer w(none, ZCause());
    const QString f = pumps_.Fill;
    w.Lines()
        .Stop(f)
        .SetDirection(f, QStringLiteral("REVERSE"))
        .Start(f)
        .Status(QStringLiteral("ALL"))
        .Stop(f)
        .SetDirection(f, QStringLiteral("FORWARD"));
    return w.Text();
  }

  // Everything a wash of these fields may write; what cannot be had is named.
  washmix::Missing Check() const {
    washmix::Missing missing;
    if (!s_.HasLocation) {
      missing.Add(MissingPositionReason(s_.LocationText));
      return missing;
    }
    // A pump that is not configured would be addressed as "PUMP_0".
    if (!pumps_.HasEmpty)
      missing.Add(QStringLiteral("no pump of role ") + pumps_.EmptyRole);
    if (!pumps_.HasFill)
      missing.Add(QStringLiteral("no pump of role ") + pumps_.FillRole);
    if (!s_.AtWashStation() && s_.Vessel.Caption.isEmpty()) {
      missing.Add(QStringLiteral("no reservoir vessel type"));
      return missing;
    }
    Main(missing);
    if (f_.Cycles > 0)
      Cycle(missing);
    Finish(missing);
    if (s_.FromReservoir())
      FillStart(missing);
    return missing;
  }

private:
  bool Slider() const { return s_.Here.Slider(); }
  QString ZCause() const {
    if (s_.Here.Records.AxisZ.StepSize == 0)
      return QStringLiteral("no Z step size");
    if (!s_.Here.ZRef)
      return QStringLiteral("no Z reference");
    return {};
  }
  // Down between the chimneys next to where the head stood.
  void ToGap(Writer &w) const {
    if (Slider())
      w.Move("X", p_.GapX, "gap X");
    w.Move("Y", p_.GapY, "gap Y");
    w.Move("Z", p_.Gap, "gap height");
  }
  // The plunger back to ready; out of the gap to the dispense height.
  void Expel(Writer &w) const {
    w.Move("S", p_.Ready, "ready position");
    if (f_.GapMode)
      w.Move("Z", p_.Dispense, "dispense height");
  }
  void BackToStart(Writer &w) const {
    if (Slider())
      w.Move("X", x0_, "start X");
    w.Move("Y", y0_, "start Y");
  }

  const WashSetup &s_;
  const WashFields &f_;
  const Positions &p_;
  const Pumps &pumps_;
  qint32 x0_, y0_;
  KeptCycle *keptCycle_;
};

QString QueryLines(const WashSetup &s) {
  instrument::Lines lines;
  lines.Position(QStringLiteral("S"));
  if (s.Here.Slider())
    lines.Position(QStringLiteral("X")).Status(QStringLiteral("SLIDER"));
  lines.Position(QStringLiteral("Y")).Position(QStringLiteral("Z"));
  return lines.Text();
}

// The fields the answers to "POS X" and "POS Y" are stored under, made once:
// every pass after the query pass reads them.
const QString &StartAnswerKey(char axis) {
  static const QString x = runstate::AnswerKey(instrument::Position(QStringLiteral("X")));
  static const QString y = runstate::AnswerKey(instrument::Position(QStringLiteral("Y")));
  return axis == 'X' ? x : y;
}

void TakeStart(const Fields &entry, char axis, qint32 &into) {
  const QVariant answer = entry.Value(StartAnswerKey(axis));
  if (!answer.isValid())
    return;
  if (const auto whole = conv::ToInt32(VariantText(answer)))
    into = *whole;
}

bool ReservoirDue(const RunState &state, const WashFields &f) {
  if (state.CyclesDone == 0)
    return true;
  const auto every = conv::ToInt32(f.FillCycles);
  return !every || *every == 0 || state.CyclesDone % qint64(*every) == 0;
}

// One post-query pass: a sensor question or the lines of the wash's next step.
QString PostQuery(CmdFields &runList, Fields &entry, RunState &state, const WashSetup &s, const WashFields &f,
                  const Pumps &pumps, const Tables &tables) {
  const auto setPostQuery = [&](bool on) { runstate::KeepPostQuerying(runList, on); };
  if (state.Finished) {
    setPostQuery(false);
    return {};
  }
  const auto stationAnswer = runstate::StoredAnswer(&entry, kStationQuery);
  if (!stationAnswer)
    return kStationQuery;

  QString text;
  washmix::Missing missing;
  const QString station = *stationAnswer;
  if (!station.contains(pumps.StationEmpty)) {
    // Stop filling and keep draining; the check pass asks the operator.
    if (!state.Tripped)
      text = instrument::Stop(pumps.Fill);
    state.Tripped = true;
    setPostQuery(true);
    runstate::ForgetAnswer(entry, kStationQuery);
    return text;
  }

  if (s.FromReservoir() && ReservoirDue(state, f)) {
    const auto reservoirAnswer = runstate::StoredAnswer(&entry, kReservoirQuery);
    if (!reservoirAnswer)
      return kReservoirQuery;
    const QString reservoir = *reservoirAnswer;
    if (!state.FillRunning) {
      state.FillRunning = true;
      if (reservoir.contains(pumps.ReservoirEmpty)) {
        text = tables.FillStart(missing);
        if (!missing.Any()) {
          state.FillStart.start();
          return text;
        }
      }
    }
    if (!missing.Any()) {
      const bool expired =
          !state.FillStart.isValid() || double(state.FillStart.elapsed()) >= pumps.FillLimitSeconds * 1000.0;
      if (!reservoir.contains(pumps.ReservoirFull) && !expired)
        return kReservoirQuery;
      text = tables.FillEnd();
      state.FillRunning = false;
      runstate::ForgetAnswer(entry, kReservoirQuery);
    }
  }

  if (!missing.Any()) {
    if (state.CyclesDone < f.Cycles) {
      text += tables.KeptCycleText(missing);
      ++state.CyclesDone;
    } else {
      text += tables.Finish(missing);
      state.Finished = true;
    }
  }
  if (missing.Any()) {
    // The configuration changed under the wash: stop filling, report it at
    // the check pass, send no position.
    state.Failure = washmix::CannotComputeText(QStringLiteral("Wash Tips"), missing);
    state.Finished = true;
    text = instrument::Stop(pumps.Fill);
  }
  setPostQuery(true);
  runstate::ForgetAnswer(entry, kStationQuery);
  return text;
}

} // namespace

struct EntryReading {
  QByteArray SettingsText; // SettingsTextKey() when read
  std::shared_ptr<const WashSetup> Setup;
  WashFields Read;
  Pumps PumpsUsed;
  // The positions from the start last asked for, and the cycle's lines there.
  mutable std::optional<std::pair<qint32, qint32>> PositionsFrom;
  mutable Positions At;
  mutable KeptCycle Cycle;

  const Positions &PositionsFor(qint32 x0, qint32 y0) const {
    if (!PositionsFrom || PositionsFrom->first != x0 || PositionsFrom->second != y0) {
      At = ComputePositions(*Setup, Read, x0, y0);
      PositionsFrom = std::pair{x0, y0};
      Cycle = {};
    }
    return At;
  }
};

namespace {
// The reading of `entry` for this pass: afresh at the passes an entry starts
// with, else the one its earlier passes read while it still stands.
std::shared_ptr<const EntryReading> ReadingFor(const CmdFields &runList, const std::shared_ptr<Fields> &entry,
                                               RunState &state, runstate::Pass pass) {
  QByteArray settings = SettingsTextKey();
  const bool starts = pass == runstate::Pass::Query || pass == runstate::Pass::Main;
  if (!starts && state.Reading && state.ReadingOf.lock() == entry && !settings.isEmpty() &&
      state.Reading->SettingsText == settings)
    return state.Reading;
  auto reading = std::make_shared<EntryReading>();
  reading->SettingsText = std::move(settings);
  reading->Setup = LoadWashSetup(runList, *entry);
  reading->Read = ReadWashFields(*entry);
  reading->PumpsUsed = ReadPumps(*reading->Setup);
  state.ReadingOf = entry;
  state.Reading = reading;
  return reading;
}
} // namespace

QString Execute(CmdFields &runList, const QString &key, RunState &state) {
  const auto entry = runList.Item(key);
  if (!entry)
    return {};
  const runstate::Pass pass = runstate::CurrentPass(runList);
  const auto reading = ReadingFor(runList, entry, state, pass);
  const WashSetup &setup = *reading->Setup;
  const WashFields &fields = reading->Read;
  const Pumps &pumps = reading->PumpsUsed;

  if (pass == runstate::Pass::Query) {
    runstate::KeepQuerying(runList);
    return QueryLines(setup);
  }
  if (pass == runstate::Pass::PostQuery) {
    const Positions &positions = reading->PositionsFor(state.StartX, state.StartY);
    const Tables tables(setup, fields, positions, pumps, state.StartX, state.StartY, &reading->Cycle);
    return PostQuery(runList, *entry, state, setup, fields, pumps, tables);
  }

  TakeStart(*entry, 'X', state.StartX);
  TakeStart(*entry, 'Y', state.StartY);
  if (pass == runstate::Pass::Check) {
    if (!state.Failure.isEmpty()) {
      runstate::FailCheck(runList);
      return state.Failure;
    }
    if (state.Tripped) {
      runstate::FailCheck(runList);
      return QStringLiteral("Wash sensor has tripped");
    }
    runstate::KeepPostQuerying(runList);
    return {};
  }

  // Where the run has left the head is known only now: validation's walk
  // refuses a wash over labware before anything of it is sent.
  if (runstate::Walking(runList))
    if (const QString refusal = WashOverLabware(setup.Here.Position, setup.LocationText); !refusal.isEmpty()) {
      runstate::RefuseInWalk(runList, refusal);
      state.Finished = true;
      return {};
    }

  // Main pass. A retried wash starts clean: neither sensor answer of the
  // earlier attempt is judged again.
  state.CyclesDone = 0;
  state.Tripped = false;
  state.FillRunning = false;
  state.FillStart.invalidate();
  state.Failure.clear();
  runstate::ForgetAnswer(*entry, kStationQuery);
  runstate::ForgetAnswer(*entry, kReservoirQuery);

  const Positions &positions = reading->PositionsFor(state.StartX, state.StartY);
  const Tables tables(setup, fields, positions, pumps, state.StartX, state.StartY);
  const washmix::Missing missing = tables.Check();
  if (missing.Any()) {
    state.Finished = true; // the post-query pass then ends the entry
    return washmix::CannotCompute(runList, QStringLiteral("Wash Tips"), missing);
  }
  state.Finished = false;
  runstate::SetVolumeHeld(runList, QVariant::fromValue(qint16(0)));
  washmix::Missing none;
  return tables.Main(none);
}

} // namespace washtips
