// Every line the commands send on the shipped deck lies within the travel
// the template declares, with every head of both modules on both devices.
//
// Each command's whole instrument text is taken from its own logic, driven
// pass by pass as a run drives it, the answers to its questions coming from
// the simulated instrument's logic (fitted as the template's device and
// module, its travel not enforced, so that a line beyond travel is seen
// here rather than stopping the command): a Move to the first and the last
// well a head is sent to on every labware each stage position takes, then
// Aspirate, Dispense and Mix there at the well's centre, at every predefined
// offset and with every tip touch; Tip Collect and Tip Eject over every
// labware and at the tip chute; Wash Tips at each wash location over each
// labware of its kind, drawing from each reservoir vessel, into and between
// the chimneys, with blow-out, with and without tip touch; Head Collect and
// Head Eject at every nest slot a head fits; Home of every axis. Each MOVE
// of a deck axis is held against the travel rule for the slider as it
// stood when the line was sent, and the instrument takes every line.
//
// A predefined offset or a tip touch takes the tips to the wall of the well:
// half the well's width less half the tip's from its centre, to the side or
// corner the item names (a growing step count takes the head to the right
// and to the front, on both modules), a corner touch of a round well by that
// distance along the diagonal where the module moves both ways. On a wide
// well at the edge of the deck that wall lies beyond travel: the user's
// choice, which the check before a run refuses. Which do is worked out here
// from that geometry and must be exactly the combinations whose lines pass a
// limit; everything else stays within travel.

#include "aspirate/aspirate.h"
#include "aspirate/frmcmd.h"
#include "aspiratetestsupport.h"
#include "cmdfields.h"
#include "currentrecords.h"
#include "dispense/dispense.h"
#include "dispense/frmcmd.h"
#include "dispensetestsupport.h"
#include "fields.h"
#include "frmprompt.h"
#include "headcollect/headcollect.h"
#include "headeject/headeject.h"
#include "home/home.h"
#include "imagecombo.h"
#include "inihelper.h"
#include "instrument.h"
#include "instrumentreply.h"
#include "mix/frmcmd.h"
#include "mix/mix.h"
#include "mixtestsupport.h"
#include "move/move.h"
#include "nestheights.h"
#include "recordreaders.h"
#include "runstate.h"
#include "shippeddeck.h"
#include "testsupport.h"
#include "tipcollect/tipcollect.h"
#include "tipeject/tipeject.h"
#include "washentry.h"
#include "washtips/washrun.h"
#include "washtips/washtips.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using namespace shippeddeck;
namespace key = runstate::key;

// The operator of a tip change answers every prompt at once.
class ContinuingOperator final : public OperatorPrompt {
public:
  bool Show(const std::optional<QString> &, bool) override { return true; }
  void Unload() override {}
};

// The instrument the commands talk to, and every line they sent it.
class Bench {
public:
  Bench(const char *file, const CurrentRecords &records, const QString &headTag)
      : records_(records), instrument_(Settings(file, records, headTag), [] { return qint64(0); }) {}

  // Sends one line; its reply, in one piece as the run keeps it.
  QString Send(const QString &line) {
    const bool sliderOpen = instrument_.State().slider == u"OPEN";
    Sent << line;
    const QString reply = instrument_.Execute(line).join(QString());
    if (reply == u"COMMAND_IGNORED" || reply == u"SYNTAX_ERROR" || reply == u"TAG_ID_FAILURE")
      Refused << line + QStringLiteral(": ") + reply;
    if (const auto beyond = LineBeyond(records_, line, sliderOpen))
      Beyond << beyond->Text();
    return reply;
  }
  qint64 Position(const char *axis) { return instrument_.State().axes.value(QString::fromLatin1(axis)).position; }
  bool SliderOpen() { return instrument_.State().slider == u"OPEN"; }

  // Where the instrument stands, to come back to.
  pellionsim::Instrument Snapshot() const { return instrument_; }
  void Restore(const pellionsim::Instrument &snapshot) { instrument_ = snapshot; }

  QStringList Sent;    // every line, in order
  QStringList Refused; // lines the instrument did not take
  QStringList Beyond;  // MOVE lines beyond travel, with their limits

private:
  static pellionsim::InstrumentSettings Settings(const char *file, const CurrentRecords &records,
                                                 const QString &headTag) {
    pellionsim::InstrumentSettings s;
    const auto table = pellionsim::TravelTable::Parse(
        QString::fromLatin1(testsupport::ReadFile(testsupport::Resource(QString::fromLatin1(file)))), nullptr);
    EXPECT_TRUE(table) << file;
    s.travel = table.value_or(pellionsim::TravelTable());
    s.travelLimits = false; // the test holds the lines against the travel itself
    s.stage = records.Device.StageIdentifier;
    s.mech = records.Cage.Kind == u"MICROTITER" ? QStringLiteral("96/384") : QStringLiteral("SD");
    s.rfidModel = headTag;
    // A reservoir that reads empty and fills once its pump has run a while.
    s.reservoir = QStringLiteral("CLOSED");
    s.reservoirFillReads = 1;
    s.reservoirFull = QStringLiteral("OPEN");
    return s;
  }

  CurrentRecords records_;
  pellionsim::Instrument instrument_;
};

using ExecuteFn = std::function<QString(CmdFields &, const QString &)>;

void SetFlag(Fields &query, const QString &flag, bool on) { query.SetValue(flag, on); }
bool Flag(const Fields &query, const QString &flag) { return runstate::IsTrue(query.Value(flag)); }

// Sends the lines of a pass; a query pass's answers are kept in the entry.
void Send(Bench &bench, Fields &entry, const QString &text, bool keepAnswers) {
  for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    if (line.startsWith(QLatin1String("INTERNAL_PAUSE")))
      continue;
    const QString reply = bench.Send(line);
    if (keepAnswers)
      runstate::StoreAnswer(entry, line, instrument::ReplyValue(reply));
  }
}

// Whether a run of an entry asks its query pass, or takes the answers its
// last run stored, the instrument standing where it stood then.
enum class Queries { Ask, Kept };

// Runs entry `key` as a run does: the query pass with its answers, the main
// pass, then post-query and check passes for as long as the command asks.
// A command that cannot go on (it raises the run's query failure) is a
// failure of the test, named with its text.
void RunEntry(CmdFields &runList, const QString &key, const ExecuteFn &execute, Bench &bench,
              Queries queries = Queries::Ask) {
  Fields &query = *runstate::Query(runList);
  Fields &entry = *runList.Item(key);
  const auto failed = [&](const QString &text) {
    if (!Flag(query, key::FailQuery))
      return false;
    ADD_FAILURE() << key.toStdString() << " failed: " << text.toStdString();
    return true;
  };
  SetFlag(query, key::CheckPostQuery, false);
  SetFlag(query, key::PostQuery, false);
  SetFlag(query, key::FailQuery, false);
  if (queries == Queries::Ask) {
    SetFlag(query, key::GetQuery, true);
    const QString questions = execute(runList, key);
    if (Flag(query, key::GetQuery))
      Send(bench, entry, questions, true);
  }
  SetFlag(query, key::GetQuery, false);
  QString text = execute(runList, key);
  if (failed(text))
    return;
  Send(bench, entry, text, false);
  for (int cycle = 0;; ++cycle) {
    ASSERT_LT(cycle, 100) << key.toStdString() << " never ends";
    SetFlag(query, key::PostQuery, true);
    SetFlag(query, key::CheckPostQuery, false);
    text = execute(runList, key);
    if (!Flag(query, key::PostQuery))
      return;
    Send(bench, entry, text, true);
    SetFlag(query, key::PostQuery, false);
    SetFlag(query, key::CheckPostQuery, true);
    text = execute(runList, key);
    if (failed(text) || !Flag(query, key::PostQuery))
      return;
  }
}

// A run list whose "QUERY" stands as a run starts it with the installed
// module, head, nest and tips (the Main Sequence's part).
std::shared_ptr<Fields> NewRun(CmdFields &runList, const CurrentRecords &records) {
  runstate::EnsureQuery(runList);
  auto query = runstate::Query(runList);
  const auto add = [&](const QString &field, const QVariant &value) { query->Add(value, field); };
  for (const QString &flag :
       {key::CheckPostQuery, key::GetQuery, key::PostQuery, key::FailQuery, key::IgnoreQuery, key::LowerStageLocked})
    add(flag, false);
  for (const QString &field :
       {key::Position, key::StageRiserType, key::PlateType, key::Volume, key::CurrentX, key::CurrentY, key::CurrentSDX,
        key::CurrentSDY, key::CurrentZ, key::CurrentS, key::NestPosition})
    add(field, QVariant::fromValue<qint16>(0));
  add(key::Cage, records.Cage.Key);
  add(key::Head, records.Head.Key);
  add(key::Nest, records.Nest.Key);
  add(key::Tip, records.Tip.Key);
  return query;
}

// The wall positions of a well, by the item texts the pages offer: the way
// each takes the tips along X and Y (a growing count to the right and to
// the front).
struct Wall {
  const char *text;
  int dx, dy;
};
const Wall kWalls[] = {
    {"Back left corner", -1, -1},
    {"Back", 0, -1},
    {"Back right corner", 1, -1},
    {"Right side", 1, 0},
    {"Front right corner", 1, 1},
    {"Front", 0, 1},
    {"Front left corner", -1, 1},
    {"Left side", -1, 0},
    {"Left", -1, 0},
    {"Right", 1, 0},
    {"Well bottom (dry)", 0, 0},
};
std::optional<Wall> WallOf(const QString &text) {
  for (const Wall &wall : kWalls)
    if (text == QLatin1String(wall.text))
      return wall;
  return std::nullopt;
}

// The items of an image list, by their texts.
QStringList ItemTexts(const ImageCombo *combo) {
  QStringList texts;
  for (int i = 0; combo && i < combo->count(); ++i)
    texts << combo->itemText(i);
  return texts;
}

// One way to run a liquid command at a well: its name, its entry's fields,
// and where its lines take the tips from the well's centre (in millimetres,
// to the right and to the front).
struct Variation {
  QString Name;
  QList<std::pair<QString, QVariant>> Fields;
  double Dx = 0, Dy = 0;
};

struct LiquidCommand;

// The commands of the shipped deck, for one template, device and head.
class DeckCommands : public ::testing::TestWithParam<std::tuple<int, int, int>> {
protected:
  void SetUp() override {
    const auto [file, device, head] = GetParam();
    file_ = kShipped[file];
    device_ = device;
    head_ = kHeads[head];
    ASSERT_NO_FATAL_FAILURE(UseShipped(file_));
    records_ = Install(device_, head_.cage, head_.headItem, head_.tipItem);
    ASSERT_FALSE(records_.Head.Caption.isEmpty());
    bench_ = std::make_unique<Bench>(file_, records_, records_.Head.HeadIdentifier);
  }
  void TearDown() override {
    if (bench_) {
      EXPECT_EQ(bench_->Refused, QStringList()) << "lines the instrument did not take";
    }
  }

  bool SerialDilute() const { return head_.cage == 2; }

  // The stage positions and the labware the installed head may work on
  // there: every labware a stage takes, and at the wash station and the
  // reservoir the labware of their kind.
  QList<std::pair<PositionRecord, PlateTypeRecord>> Places() const {
    QList<std::pair<PositionRecord, PlateTypeRecord>> places;
    const QList<PlateTypeRecord> library = Library(records_);
    for (const PositionRecord &position : Positions(records_)) {
      const bool stage = position.Field16 >= 1;
      if (!stage && position.PositionType != u"TIPWASH" && position.PositionType != u"RESERVOIR")
        continue;
      for (const PlateTypeRecord &plate : library)
        if ((plate.*head_.usage) &&
            (stage ? TakesStage(plate, position.Field16) : plate.VesselType == position.PositionType))
          places.append({position, plate});
    }
    return places;
  }
  // The first and the last well the head is sent to there (a location that
  // is no stage takes the head to itself).
  QStringList Wells(const PositionRecord &position, const PlateTypeRecord &plate) const {
    const QStringList wells = AddressedWells(plate, head_.channels);
    if (position.Field16 < 1 || wells.size() == 1)
      return {wells.first()};
    return {wells.first(), wells.last()};
  }

  // A Move of the installed head to `well` of `plate` at `position`: its
  // lines stay within travel.
  void MoveTo(CmdFields &runList, const PositionRecord &position, const PlateTypeRecord &plate, const QString &well) {
    AddMoveEntry(runList, QStringLiteral("MOVE.1.1"), head_.cage, position, plate, head_.channels, well);
    EXPECT_EQ(Run(runList, QStringLiteral("MOVE.1.1"),
                  [this](CmdFields &list, const QString &k) { return move::Execute(list, k, records_, false); }),
              QStringList())
        << position.Caption.toStdString() << ", " << plate.Caption.toStdString() << ", " << well.toStdString();
  }

  // Runs a command; the MOVE lines it sent beyond travel.
  QStringList Run(CmdFields &runList, const QString &entryKey, const ExecuteFn &execute,
                  Queries queries = Queries::Ask) {
    bench_->Beyond.clear();
    RunEntry(runList, entryKey, execute, *bench_, queries);
    return bench_->Beyond;
  }

  void WalkLiquidCommand(const LiquidCommand &command);

  // Whether the tips at the wall `v` names lie beyond travel, the well's
  // centre standing at the bench's present position: the serial-dilute
  // axes carry them there, or the stage's (a wash always moves the stage).
  bool WallBeyond(const Variation &v, bool serialDiluteAxes) {
    const bool open = bench_->SliderOpen();
    const auto beyond = [&](const char *axis, double mm, double stepSize) {
      if (mm == 0 || stepSize == 0)
        return false;
      const auto travel = TravelOf(records_, QString::fromLatin1(axis), open);
      return travel && !travel->Allows(std::llround(double(bench_->Position(axis)) + mm / stepSize));
    };
    if (serialDiluteAxes)
      return beyond("SD_X", v.Dx, records_.AxisSDX.StepSize) || beyond("SD_Y", v.Dy, records_.AxisSDY.StepSize);
    // Without an X axis only the tips' Y moves.
    return (records_.Device.HasXAxis && beyond("X", v.Dx, records_.AxisX.StepSize)) ||
           beyond("Y", v.Dy, records_.AxisY.StepSize);
  }

  const char *file_ = nullptr;
  int device_ = 1;
  Head head_{};
  CurrentRecords records_;
  std::unique_ptr<Bench> bench_;
  ContinuingOperator operator_;
  tipcollect::CollectState collectState_;
  tipeject::EjectState ejectState_;
  washtips::RunState washState_;
  headcollect::RunState collectHead_;
  headeject::RunState ejectHead_;
};

// The variations of a liquid command at `plate`: at the well's centre, at
// each predefined offset of `offsets` (none for Mix), and with each tip
// touch of `touches`. The tips go to the wall: half the well's width less
// half the tip's from the centre; a corner touch of a round well goes there
// along the diagonal when the module moves both ways.
QList<Variation> Variations(const PlateTypeRecord &plate, const TipTypeRecord &tip, bool bothWays,
                            const ImageCombo *offsets, const ImageCombo *touches) {
  const double toWall = plate.WellWidth / 2 - tip.Field5 / 2;
  QList<Variation> variations{{QStringLiteral("at the centre"),
                               {{QStringLiteral("chkPositionOffset"), false}, {QStringLiteral("chkTipTouch"), false}}}};
  const QStringList offsetTexts = ItemTexts(offsets);
  for (qsizetype i = 0; i < offsetTexts.size(); ++i) {
    const auto wall = WallOf(offsetTexts.at(i));
    EXPECT_TRUE(wall) << offsetTexts.at(i).toStdString();
    if (!wall)
      continue;
    variations.append({QStringLiteral("offset ") + offsetTexts.at(i),
                       {{QStringLiteral("chkPositionOffset"), true},
                        {QStringLiteral("optPredefinedOffset"), true},
                        {QStringLiteral("optSpecificOffset"), false},
                        {QStringLiteral("cboPredefinedOffset"), QVariant::fromValue(qint16(i + 1))},
                        {QStringLiteral("chkTipTouch"), false}},
                       wall->dx * toWall,
                       wall->dy * toWall});
  }
  const QStringList touchTexts = ItemTexts(touches);
  for (qsizetype i = 0; i < touchTexts.size(); ++i) {
    const auto wall = WallOf(touchTexts.at(i));
    EXPECT_TRUE(wall) << touchTexts.at(i).toStdString();
    if (!wall)
      continue;
    const bool diagonal = wall->dx != 0 && wall->dy != 0 && plate.WellShape == u"ROUND" && bothWays;
    const double along = diagonal ? toWall / std::sqrt(2.0) : toWall;
    variations.append({QStringLiteral("tip touch ") + touchTexts.at(i),
                       {{QStringLiteral("chkPositionOffset"), false},
                        {QStringLiteral("chkTipTouch"), true},
                        {QStringLiteral("cboTipTouch"), QVariant::fromValue(qint16(i + 1))}},
                       wall->dx * along,
                       wall->dy * along});
  }
  return variations;
}

std::string Listed(const QStringList &items) { return items.join(QStringLiteral("\n")).toStdString(); }

// The walks over every labware at every position are the longest. The
// calibration edition of the template describes the same instrument line for
// line (the first-run tests hold the two equal but for comments and
// add-ins), so they walk the operator's edition alone.
class DeckWalks : public DeckCommands {};

// One liquid command and the lists of its page.
struct LiquidCommand {
  QString Name, Key;
  ExecuteFn Execute;
  const ImageCombo *Offsets, *Touches;
  // Adds its entry: a small volume, the installed head and tips.
  std::function<void(CmdFields &, const QVariant &head, const QVariant &tip)> AddEntry;
};

// Combinations worked out by hand from the template: on stage 5 (X 28000)
// the single well reservoir's well stands 63.9 - 14.38 = 49.52 mm to the
// right of the stage's A1 place, and its wall 80 / 2 = 40 mm further: X 28000
// + 4952 + 4000 = 36952 beyond 34000 with the 96 channel head. A Move to the
// Reservoir location moves the stage alone, so the 12 channel head's
// serial-dilute axes stay where the wash station before it left them (Y 200
// mm): the reservoir's front wall there, 200 + 40 = 240 mm, is beyond 230.
struct HandWorked {
  int device, headItem;
  const char *label;
};
const HandWorked kHandWorked[] = {
    {1, 1, "Stage 5, Single Well Reservoir, A1: Aspirate offset Right side"},
    {1, 11, "Reservoir, Single Well Reservoir, A1: Aspirate offset Front"},
};

// `command` at the first and last well of every labware at every position,
// at the centre, every predefined offset and every tip touch: its lines pass
// a limit exactly where the wall lies beyond travel. A tip rack location
// shares its stage's place and is walked there.
void DeckCommands::WalkLiquidCommand(const LiquidCommand &command) {
  const bool bothWays = SerialDilute() || records_.Device.HasXAxis;
  const QVariant head = QVariant::fromValue(qint16(records_.Head.Key.toInt()));
  const QVariant tip = QVariant::fromValue(qint16(records_.Tip.Key.toInt()));
  QStringList expected, found, lines;
  int runs = 0;
  for (const auto &[position, plate] : Places()) {
    if (position.PositionType == u"TIPRACK")
      continue;
    for (const QString &well : Wells(position, plate)) {
      CmdFields runList;
      const auto query = NewRun(runList, records_);
      MoveTo(runList, position, plate, well);
      const pellionsim::Instrument atWell = bench_->Snapshot();
      command.AddEntry(runList, head, tip);
      const auto entry = runList.Item(command.Key);
      // The positions asked for once at the well serve every variation there.
      Queries queries = Queries::Ask;
      for (const Variation &v : Variations(plate, records_.Tip, bothWays, command.Offsets, command.Touches)) {
        bench_->Restore(atWell);
        // Something for a Dispense to give; a Mix starts with empty tips.
        query->SetValue(key::Volume, command.Name == u"Mix" ? 0.0 : 5.0);
        for (const auto &[field, value] : v.Fields)
          if (!entry->SetValue(field, value))
            entry->Add(value, field);
        const QString label =
            QStringLiteral("%1, %2, %3: %4 %5").arg(position.Caption, plate.Caption, well, command.Name, v.Name);
        if (WallBeyond(v, SerialDilute()))
          expected << label;
        const QStringList beyond = Run(runList, command.Key, command.Execute, queries);
        queries = Queries::Kept;
        ++runs;
        if (!beyond.isEmpty()) {
          found << label;
          lines << label + QStringLiteral(": ") + beyond.join(QStringLiteral(", "));
        }
      }
    }
  }
  EXPECT_GT(runs, 0);
  EXPECT_EQ(found, expected) << "beyond travel:\n" << Listed(lines);
  for (const HandWorked &hand : kHandWorked) {
    if (command.Name == u"Aspirate" && device_ == hand.device && head_.headItem == hand.headItem) {
      EXPECT_TRUE(expected.contains(QString::fromLatin1(hand.label))) << hand.label;
    }
  }
}

TEST_P(DeckWalks, AspirateReachesEveryWallWithinTravelOrKnowsItBeyond) {
  aspirate::frmCmd form;
  form.Load();
  WalkLiquidCommand({QStringLiteral("Aspirate"), QStringLiteral("ASPIRATE.2.1"),
                     [&](CmdFields &l, const QString &k) { return aspirate::Execute(l, k, form.Lists()); },
                     form.Lists().Offset, form.Lists().TipTouch,
                     [](CmdFields &runList, const QVariant &head, const QVariant &tip) {
                       aspiratetest::AddEntry(runList, QStringLiteral("ASPIRATE.2.1"),
                                              {{"cboLiquidType", QStringLiteral("Water @ 20 - 25 Celsius")},
                                               {"txtVolume", 5.0},
                                               {"VALIDATE:Register1", head},
                                               {"VALIDATE:Register2", tip}});
                     }});
}

TEST_P(DeckWalks, DispenseReachesEveryWallWithinTravelOrKnowsItBeyond) {
  dispense::frmCmd form;
  form.Load();
  WalkLiquidCommand({QStringLiteral("Dispense"), QStringLiteral("DISPENSE.3.1"),
                     [&](CmdFields &l, const QString &k) { return dispense::Execute(l, k, form.Lists()); },
                     form.Lists().Offset, form.Lists().TipTouch,
                     [](CmdFields &runList, const QVariant &head, const QVariant &tip) {
                       dispensetest::AddEntry(runList, QStringLiteral("DISPENSE.3.1"),
                                              {{"VALIDATE:Register1", head}, {"VALIDATE:Register2", tip}});
                     }});
}

TEST_P(DeckWalks, MixReachesEveryWallWithinTravelOrKnowsItBeyond) {
  mix::frmCmd form;
  form.Load();
  WalkLiquidCommand(
      {QStringLiteral("Mix"), QStringLiteral("MIX.4.1"),
       [&](CmdFields &l, const QString &k) { return mix::Execute(l, k, form.Lists()); }, nullptr, form.Lists().TipTouch,
       [](CmdFields &runList, const QVariant &head, const QVariant &tip) {
         mixtest::AddEntry(
             runList, QStringLiteral("MIX.4.1"),
             {{"txtMixVolume", 5.0}, {"txtBlowOut", 2.0}, {"VALIDATE:Register1", head}, {"VALIDATE:Register2", tip}});
       }});
}

// Tip Collect and Tip Eject over every labware each stage takes.
TEST_P(DeckWalks, TipCollectAndEjectOverEveryLabwareStayWithinTravel) {
  QStringList beyond;
  const auto collect = [this](CmdFields &l, const QString &k) {
    return tipcollect::Execute(l, k, collectState_, operator_);
  };
  const auto eject = [this](CmdFields &l, const QString &k) { return tipeject::Execute(l, k, ejectState_, operator_); };
  int places = 0;
  for (const auto &[position, plate] : Places()) {
    if (position.Field16 < 1)
      continue;
    ++places;
    CmdFields runList;
    NewRun(runList, records_);
    MoveTo(runList, position, plate, Wells(position, plate).first());
    tipcollect::AddFieldSet(*runList.AddFields(nullptr, QString(), QStringLiteral("TIPCOLLECT.2.1")),
                            records_.Tip.Caption);
    tipeject::AddFieldSet(*runList.AddFields(nullptr, QString(), QStringLiteral("TIPEJECT.3.1")));
    const QString where = position.Caption + QStringLiteral(", ") + plate.Caption + QStringLiteral(": ");
    for (const QString &line : Run(runList, QStringLiteral("TIPCOLLECT.2.1"), collect))
      beyond << where + QStringLiteral("Tip Collect ") + line;
    for (const QString &line : Run(runList, QStringLiteral("TIPEJECT.3.1"), eject))
      beyond << where + QStringLiteral("Tip Eject ") + line;
    Write("TipType", "Installed", head_.tipItem);
  }
  EXPECT_GT(places, 0);
  EXPECT_EQ(beyond, QStringList()) << Listed(beyond);
}

// Tip Eject at the tip chute. On the first device the 1/8/12 module clears
// the chute: X to its park position 0, the slider opened, then 0 + 12.5 mm
// / 0.01 mm x -1 (the X line's second offset factor) = -1250 and back, within
// X's travel while the slider is open; the second device has no X to move.
TEST_P(DeckCommands, TipEjectAtTheChuteStaysWithinTravel) {
  QStringList beyond;
  const auto eject = [this](CmdFields &l, const QString &k) { return tipeject::Execute(l, k, ejectState_, operator_); };
  int chutes = 0;
  for (const PositionRecord &chute : Positions(records_)) {
    if (chute.PositionType != u"TIPEJECT")
      continue;
    ++chutes;
    CmdFields runList;
    NewRun(runList, records_);
    MoveTo(runList, chute, PlateTypeRecord(), QStringLiteral("A1"));
    tipeject::AddFieldSet(*runList.AddFields(nullptr, QString(), QStringLiteral("TIPEJECT.2.1")));
    bench_->Sent.clear();
    for (const QString &line : Run(runList, QStringLiteral("TIPEJECT.2.1"), eject))
      beyond << chute.Caption + QStringLiteral(": Tip Eject ") + line;
    Write("TipType", "Installed", head_.tipItem);
    if (SerialDilute() && device_ == 1) {
      const qsizetype open = bench_->Sent.indexOf(QStringLiteral("MOVE SLIDER_OPEN"));
      ASSERT_GE(open, 1) << Listed(bench_->Sent);
      EXPECT_EQ(bench_->Sent.mid(open - 1, 5),
                QStringList({"MOVE X 0", "MOVE SLIDER_OPEN", "MOVE X -1250", "MOVE X 0", "MOVE X -1250"}))
          << Listed(bench_->Sent);
    }
    if (device_ == 2) {
      EXPECT_FALSE(bench_->Sent.join(u'\n').contains(QStringLiteral("MOVE X"))) << Listed(bench_->Sent);
    }
  }
  EXPECT_EQ(chutes, 1);
  EXPECT_EQ(beyond, QStringList()) << Listed(beyond);
}

// Wash Tips with the head at each wash location over each labware of its
// kind: into and between the chimneys, with tip touch and without, with
// blow-out, drawing (from the reservoir location) from each reservoir
// vessel at stage 1 and filling it. The tip touch takes the tips to the rim
// of the well under the head, diagonally to the front right: half the
// well's width and half the tip's from its centre along the diagonal. Over
// a wide reservoir at the front of the deck that lies beyond travel, the
// user's choice as an offset to a wall is; which do is worked out from that
// geometry, and every other line stays within travel.
TEST_P(DeckCommands, WashTipsAtEveryWashLocationStaysWithinTravelOrKnowsItBeyond) {
  const auto wash = [this](CmdFields &l, const QString &k) { return washtips::Execute(l, k, washState_); };
  const QList<PlateTypeRecord> library = Library(records_);
  const QList<washtips::ListEntry> vessels = washtips::ReservoirVessels(records_);
  const QList<washtips::ListEntry> dispenses = washtips::DispenseLocations();
  ASSERT_FALSE(vessels.isEmpty());
  QStringList expected, found, lines;
  for (const washtips::ListEntry &location : washtips::AspirateLocations(records_)) {
    const auto site = washtips::FindWashSite(records_, location.Text);
    ASSERT_TRUE(site) << location.Text.toStdString();
    const PositionRecord &here = site->Location;
    QList<PlateTypeRecord> labware;
    for (const PlateTypeRecord &plate : library)
      if (plate.VesselType == here.PositionType && (plate.*head_.usage))
        labware << plate;
    ASSERT_FALSE(labware.isEmpty()) << here.PositionType.toStdString();
    // Each vessel drawn from, and each way of washing over each labware:
    // they change different lines.
    struct Wash {
      const PlateTypeRecord *over;
      QString vessel, dispense;
      bool touch;
    };
    QList<Wash> washes;
    if (here.PositionType == u"RESERVOIR")
      for (const washtips::ListEntry &vessel : vessels.mid(1))
        washes.append({&labware.first(), vessel.Text, dispenses.first().Text, true});
    for (const PlateTypeRecord &over : labware)
      for (const washtips::ListEntry &dispense : dispenses)
        for (const bool touch : {false, true})
          washes.append({&over, vessels.first().Text, dispense.Text, touch});
    for (const Wash &w : washes) {
      CmdFields runList;
      NewRun(runList, records_);
      MoveTo(runList, here, *w.over, QStringLiteral("A1"));
      const auto entry = runList.AddFields(nullptr, QString(), QStringLiteral("WASHTIPS.2.1"));
      washtest::AddWashFields(*entry, qint16(records_.Tip.Key.toInt()));
      entry->SetValue(QStringLiteral("VALIDATE:Register1"), QVariant::fromValue(qint16(records_.Head.Key.toInt())));
      entry->SetValue(QStringLiteral("cboAspirateLocation"), location.Text);
      entry->SetValue(QStringLiteral("cboVesselType"), w.vessel);
      entry->SetValue(QStringLiteral("cboDispenseLocation"), w.dispense);
      entry->SetValue(QStringLiteral("txtFillCycles"), 1.0);
      entry->SetValue(QStringLiteral("chkBlowOut"), true);
      entry->SetValue(QStringLiteral("chkTipTouch"), w.touch);
      const QString label = QStringLiteral("%1 over %2 drawing from %3, %4, tip touch %5")
                                .arg(location.Text, w.over->Caption, w.vessel, w.dispense,
                                     w.touch ? QStringLiteral("on") : QStringLiteral("off"));
      if (w.touch) {
        const double rim = (w.over->WellWidth / 2 + records_.Tip.Field5 / 2) / std::sqrt(2.0);
        const Variation touch{label, {}, rim, rim};
        if (WallBeyond(touch, /*serialDiluteAxes=*/false))
          expected << label;
      }
      const QStringList beyond = Run(runList, QStringLiteral("WASHTIPS.2.1"), wash);
      if (!beyond.isEmpty()) {
        found << label;
        lines << label + QStringLiteral(": ") + beyond.join(QStringLiteral(", "));
      }
    }
  }
  EXPECT_EQ(found, expected) << "beyond travel:\n" << Listed(lines);
}

// A serial-dilute head collected from and put back into every nest slot
// that takes it.
TEST_P(DeckCommands, HeadCollectAndEjectAtEveryNestSlotStayWithinTravel) {
  if (!SerialDilute())
    GTEST_SKIP() << "only the 1/8/12 module changes heads";
  QStringList beyond;
  const auto collect = [this](CmdFields &l, const QString &k) {
    CurrentRecords records;
    LoadCurrentRecords(records);
    return headcollect::Execute(l, k, records, collectHead_);
  };
  const auto eject = [this](CmdFields &l, const QString &k) {
    CurrentRecords records;
    LoadCurrentRecords(records);
    return headeject::Execute(l, k, records, ejectHead_);
  };
  int nestSlots = 0;
  for (int n = 1;; ++n) {
    const NestTypeRecord nest = ReadNestRecord(records_, QString::number(n), {}, {});
    if (nest.Caption.isEmpty())
      break;
    const NestSlotRecord &slot = nestheights::SlotFor(nest, records_.Head);
    if (slot.HeadTypeName != records_.Head.HeadTypeName)
      continue;
    ++nestSlots;
    CmdFields runList;
    NewRun(runList, records_);
    const auto entry = runList.AddFields(nullptr, QString(), QStringLiteral("HEADCOLLECT.1.1"));
    entry->Add(nest.Caption, QStringLiteral("cboPosition"));
    entry->Add(records_.Head.Caption, QStringLiteral("cboHeadType"));
    runList.AddFields(nullptr, QString(), QStringLiteral("HEADEJECT.2.1"));
    for (const QString &line : Run(runList, QStringLiteral("HEADCOLLECT.1.1"), collect))
      beyond << nest.Caption + QStringLiteral(": Head Collect ") + line;
    for (const QString &line : Run(runList, QStringLiteral("HEADEJECT.2.1"), eject))
      beyond << nest.Caption + QStringLiteral(": Head Eject ") + line;
    Write("HeadType", "Installed", head_.headItem);
    Write("TipType", "Installed", head_.tipItem);
  }
  EXPECT_GT(nestSlots, 0);
  EXPECT_EQ(beyond, QStringList()) << Listed(beyond);
}

// Home of everything and of each axis on its own.
TEST_P(DeckCommands, HomeOfEveryAxisStaysWithinTravel) {
  QStringList beyond;
  const auto homeAxes = [this](CmdFields &l, const QString &k) {
    CurrentRecords records;
    LoadCurrentRecords(records);
    return home::Execute(l, k, home::SetupFrom(records));
  };
  for (const QString &box : home::AxisBoxKeys()) {
    CmdFields runList;
    NewRun(runList, records_);
    const auto entry = runList.AddFields(nullptr, QString(), QStringLiteral("HOME.1.1"));
    for (const QString &other : home::AxisBoxKeys())
      entry->Add(other == box, other);
    for (const QString &line : Run(runList, QStringLiteral("HOME.1.1"), homeAxes))
      beyond << box + QStringLiteral(": ") + line;
  }
  EXPECT_EQ(beyond, QStringList()) << Listed(beyond);
}

std::string Name(const ::testing::TestParamInfo<std::tuple<int, int, int>> &info) {
  const auto [file, device, head] = info.param;
  const Head &h = kHeads[head];
  return std::string(file == 0 ? "Operator" : "Calibration") + "Device" + std::to_string(device) + "Module" +
         std::to_string(h.cage) + "Head" + std::to_string(h.headItem);
}

INSTANTIATE_TEST_SUITE_P(ShippedDeck, DeckCommands,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(1, 2),
                                            ::testing::Range(0, int(std::size(kHeads)))),
                         Name);
INSTANTIATE_TEST_SUITE_P(ShippedDeck, DeckWalks,
                         ::testing::Combine(::testing::Values(0), ::testing::Values(1, 2),
                                            ::testing::Range(0, int(std::size(kHeads)))),
                         Name);

} // namespace
