// What validation accepts, the instrument runs, and runs soundly: sequences
// made at random in the editor on the shipped configurations (both editions,
// both pipetting modules, their heads, stages with the slider open and
// closed, labware on stage risers) from Move, Aspirate, Dispense and Mix with
// tip offsets and working heights, Wash Tips, Tip Collect and Eject (at the
// rack, the chute and, now and then, over other labware), Head Eject and
// Collect, Home, Repeat Loops (nested, and drawing pass after pass) and
// procedures (of the file, and of a file beside it through an External
// Procedure File or a call naming that file) called with the tips on. Each is
// validated. One that is accepted runs on the default simulated instrument to
// "Run completed, ready", and the lines the instrument received, read with
// the configuration alone, never take the tips beyond their volume, give more
// than they hold, take a tip end below the floor of the labware under it, or
// the bare head below its top. One that the walk refuses names a line the
// simulated instrument refuses by its own reading of the configuration, a
// line that the configuration's geometry says drives the head into the deck
// by as much as the row says, a wash over labware, or the tips' maximum,
// with nothing sent. No sequence is refused for want of a head or tips.
//
// The seeds are fixed, so a run repeats; a failure names its seed, and
//   ORBELLE_WALK_SEED=<seed> ORBELLE_WALK_COUNT=1 firstrun_tests --gtest_filter='*Generated*'
// makes that one sequence again (ORBELLE_WALK_COUNT=<n>: n sequences from
// that seed on).

#include "firstrunhelpers.h"
#include "operatorhand.h"
#include "samplebuilder.h"
#include "tiplog.h"

#include "hosts/frmrun.h"
#include "travellimits.h"
#include "validation/frmglobalvalues.h"
#include "validation/runchain.h"
#include "validation/runwalk.h"

#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <random>

namespace {

using firstrun::FieldValues;
using firstrun::Sample;
using firstrun::Step;

// An instrument set-up: the edition, the Main Sequence's module, head and
// tips, and the simulated instrument that has them fitted.
struct Rig {
  const char *name;
  const char *edition;
  FieldValues main;
  const char *scenario;
  bool serialDilute;
  // The head a Move positions, as its page lists it.
  const char *moveHead;
  // The nest a Head Eject puts the head in and a Head Collect takes it from
  // (the 1/8/12 module only), as the Head Collect page lists it.
  const char *nest;
  // The head fitted and the tips its Tip Collects take, as the
  // configuration names them.
  const char *head;
  const char *tips;
};

const std::vector<Rig> &Rigs() {
  static const std::vector<Rig> setups = {
      {"96 channel", "operator", {}, "", false, "96 channels", nullptr, "96 Channel Head 300 uL",
       "300 uL Tips (96 Channel)"},
      {"96 channel, calibration edition", "calibration", {}, "", false, "96 channels", nullptr,
       "96 Channel Head 300 uL", "300 uL Tips (96 Channel)"},
      {"384 channel",
       "operator",
       {{"cboPellionHeadType", QStringLiteral("384 Channel Head 30 uL")}},
       "set rfid_model H384\n",
       false,
       "384 channels",
       nullptr,
       "384 Channel Head 30 uL",
       "30 uL Tips (384 Channel)"},
      {"8 channel",
       "operator",
       {{"cboPellionCageType", QStringLiteral("1/8/12 Channel Pipetting Module")},
        {"cboPellionNestType", QStringLiteral("Head Nest 1/8 Channel")},
        {"cboPellionHeadType", QStringLiteral("8 Channel Head 300 uL")}},
       "set mech SD\nset rfid_model PH8-300\n",
       true,
       "8 channels",
       "Head Nest 1/8 Channel",
       "8 Channel Head 300 uL",
       "300 uL Tips"},
      {"12 channel",
       "operator",
       {{"cboPellionCageType", QStringLiteral("1/8/12 Channel Pipetting Module")},
        {"cboPellionNestType", QStringLiteral("Head Nest 12 Channel")},
        {"cboPellionHeadType", QStringLiteral("12 Channel Head 300 uL")}},
       "set mech SD\nset rfid_model PH12-300\n",
       true,
       "12 channels",
       "Head Nest 12 Channel",
       "12 Channel Head 300 uL",
       "300 uL Tips"},
      {"1 channel",
       "calibration",
       {{"cboPellionCageType", QStringLiteral("1/8/12 Channel Pipetting Module")},
        {"cboPellionNestType", QStringLiteral("Head Nest 1/8 Channel")},
        {"cboPellionHeadType", QStringLiteral("1 Channel Head 300 uL")}},
       "set mech SD\nset rfid_model PH1L-300\n",
       true,
       "1 channel",
       "Head Nest 1/8 Channel",
       "1 Channel Head 300 uL",
       "300 uL Tips"},
  };
  return setups;
}

// The file of procedures a generated sequence calls, beside it.
const char *const kProcedureFile = "procedures.obs";

// A generated sequence: the file of procedures it calls (when it calls
// any), saved before the sequence is made, and the labware its Moves put on
// the stages.
struct MadeSequence {
  Sample main;
  std::optional<Sample> procedures;
  firstrun::Deck deck;
  int rack = 0; // the stage the tip rack stands on (the 1/8/12 module)
};

// A sequence made at random from `seed` for `setup`; the maker keeps the
// names its steps point at.
//
// The deck is laid out first: a labware (now and then on a stage riser) on
// each stage, the same for every Move to that stage; on the 1/8/12 module
// a tip rack on stage 1 or 2, where the head takes its tips, and stage 4
// left to the head nests' holder. The Main Sequence puts the tips on and
// off around its work, so every Aspirate, Dispense, Mix and Wash Tips, in
// it or in a procedure it calls, runs with tips on: local procedures, and
// procedures of another file, called through an External Procedure File or
// by the file's name.
class SequenceMaker {
public:
  SequenceMaker(quint32 seed, const Rig &setup) : random_(seed), setup_(setup) {}

  MadeSequence Make() {
    made_ = MadeSequence{};
    made_.main = Sample{"generated.obs", "Generated", {}, setup_.main};
    sample_ = &made_.main;
    MakeDeck();
    MakeProcedures();
    sample_ = &made_.main;
    cursor_ = "root";
    // The commands of the Main Sequence: (the head put down and taken up
    // again,) tips on, some work, tips off; and now and then a Repeat Loop
    // after them, each pass with tips (and now and then the head) of its
    // own. Without the loop the tips may stay on at the end.
    const bool loop = Chance(2);
    AddHeadChange();
    CollectTips();
    AddWork(Between(1, 4));
    if (loop || !Chance(5))
      EjectTips();
    if (loop) {
      AddLoop(Between(2, 3), [this] {
        AddHeadChange();
        CollectTips();
        AddWork(Between(1, 3));
        EjectTips();
      });
    }
    return made_;
  }

private:
  enum class Reach { Local, ExternalFile, OtherFile };
  struct Procedure {
    std::string name;
    Reach reach;
  };

  bool Chance(int oneIn) { return Between(1, oneIn) == 1; }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  template <class T> T Pick(std::initializer_list<T> items) {
    return *(items.begin() + Between(0, int(items.size()) - 1));
  }
  const char *Name(const char *stem) {
    names_.push_back(std::string(stem) + std::to_string(names_.size()));
    return names_.back().c_str();
  }
  // A command added with `parent` selected: into it when it is a container
  // without commands yet, after it when it is a command.
  void Add(const char *parent, const char *templateKey, FieldValues fields, const char *name) {
    sample_->steps.push_back({parent, name, templateKey, std::move(fields)});
  }
  // A command after the cursor, which then stands on it.
  void Put(const char *templateKey, FieldValues fields = {}) {
    const char *name = Name("step");
    Add(cursor_, templateKey, std::move(fields), name);
    cursor_ = name;
  }
  // A Repeat Loop of `passes` after the cursor, `body` made in it. With
  // `after`, a command made after the loop, on which the cursor then
  // stands: it is made before the loop, as a command added with a loop
  // selected goes into the loop. Without it nothing follows the loop.
  void AddLoop(int passes, const std::function<void()> &body,
               std::optional<std::pair<const char *, FieldValues>> after = std::nullopt) {
    const char *before = cursor_;
    const char *afterName = nullptr;
    if (after) {
      Put(after->first, after->second);
      afterName = cursor_;
    }
    const char *loop = Name("loop");
    Add(before, "REPEATLOOP", {{"txtLoop", passes}}, loop);
    cursor_ = loop;
    body();
    cursor_ = afterName ? afterName : loop;
  }

  // The labware on each stage, for every Move there.
  void MakeDeck() {
    const int rack = setup_.serialDilute ? Between(1, 2) : 0;
    rack_ = rack;
    made_.rack = rack;
    for (int stage = 1; stage <= 6; ++stage) {
      if (stage == rack || (setup_.serialDilute && stage == 4))
        continue;
      firstrun::StagePlace place{Labware(), QString()};
      // A riser takes the labware its configuration entry lists: both
      // risers plates and reservoirs, the cooling block plates on stages
      // 1 to 3.
      if (Chance(5)) {
        const bool plate = !place.labware.contains(QLatin1String("Reservoir"));
        place.riser = plate && stage <= 3 && Chance(3) ? QStringLiteral("Cooling Block")
                                                        : Pick<QString>({QStringLiteral("Riser 10 mm"),
                                                                         QStringLiteral("Riser 25 mm")});
      }
      made_.deck[stage] = place;
    }
  }
  QString Labware() {
    if (FourHundredEighty())
      return Pick<QString>({QStringLiteral("384 Well Flat Bottom"), QStringLiteral("Single Well Reservoir")});
    if (setup_.serialDilute)
      return Pick<QString>({QStringLiteral("96 Well Flat Bottom"), QStringLiteral("96 Well PCR Plate"),
                            QStringLiteral("96 Deep Well 2 mL"), QStringLiteral("Single Well Reservoir")});
    return Pick<QString>({QStringLiteral("96 Well Flat Bottom"), QStringLiteral("96 Well PCR Plate"),
                          QStringLiteral("96 Deep Well 2 mL"), QStringLiteral("Single Well Reservoir"),
                          QStringLiteral("12 Column Reservoir")});
  }

  // Procedures of this file and of a file beside it, their commands made
  // at random.
  void MakeProcedures() {
    const int local = Chance(2) ? Between(1, 2) : 0;
    for (int n = 1; n <= local; ++n) {
      procedures_.push_back({"Work " + std::to_string(n), Reach::Local});
      AddProcedure(procedures_.back().name);
    }
    if (!Chance(3))
      return;
    // The other file: its Main Sequence names the module and head, as
    // every file made for the instrument does.
    made_.procedures = Sample{kProcedureFile, "Procedures", {}, setup_.main};
    sample_ = &*made_.procedures;
    const Reach reach = Chance(2) ? Reach::ExternalFile : Reach::OtherFile;
    for (int n = 1, count = Between(1, 2); n <= count; ++n) {
      procedures_.push_back({"Outside " + std::to_string(n), reach});
      AddProcedure(procedures_.back().name);
    }
    sample_ = &made_.main;
    if (reach == Reach::ExternalFile)
      Add("library", "EXTERNALSUBROUTINE",
          {{"txtFilename", QString::fromLatin1(kProcedureFile)},
           {"txtPath", testsupport::DataDir()},
           {"chkCheckFile", false}},
          Name("external"));
  }
  // A procedure named `name` in the sample being made: where the head is,
  // or after a Move of its own, an Aspirate, a Dispense, a Mix or a wash.
  void AddProcedure(const std::string &name) {
    const char *procedure = Name("procedure");
    Add("library", "SUBROUTINE", {{"txtName", QString::fromStdString(name)}}, procedure);
    cursor_ = procedure;
    switch (Between(0, 7)) {
    case 0: Put("MOVE", PlateMove()); break;
    case 1:
      Put("MOVE", MoveTo(QStringLiteral("Wash Station")));
      Put("WASHTIPS", {{"txtVolume", WashVolume()}});
      break;
    case 2: Put("WASHTIPS", {{"txtVolume", WashVolume()}}); break;
    case 3: Put("ASPIRATE", LiquidFields()); break;
    case 4:
      Put("ASPIRATE", LiquidFields());
      Put("DISPENSE", DispenseFields());
      break;
    case 5: Put("MIX"); break;
    case 6: Put("DISPENSE", DispenseFields()); break;
    default:
      Put("MOVE", PlateMove());
      Put("ASPIRATE", LiquidFields());
      break;
    }
  }
  // A call of one of the procedures after the cursor.
  void Call() {
    const Procedure &procedure = procedures_.at(size_t(Between(0, int(procedures_.size()) - 1)));
    const QString name = QString::fromStdString(procedure.name);
    if (procedure.reach == Reach::OtherFile)
      Put("BRANCHTO", {{"chkThisFile", false},
                       {"chkDifferentFile", true},
                       {"txtFilename", QString::fromLatin1(kProcedureFile)},
                       {"txtPath", testsupport::DataDir()},
                       {"cboList", name}});
    else
      Put("BRANCHTO", {{"cboList", name}});
  }

  // Now and then, on the 1/8/12 module, the head goes back to its nest and
  // is taken up again (the head the instrument holds, so that its tag is the
  // one the Head Collect reads).
  void AddHeadChange() {
    if (!setup_.nest || !Chance(3))
      return;
    Put("HEADEJECT");
    Put("HEADCOLLECT",
        {{"cboPosition", QString::fromLatin1(setup_.nest)}, {"cboHeadType", QString::fromLatin1(setup_.head)}});
  }
  // Tips on: the 96/384 module takes them from a magazine the operator
  // puts in, the 1/8/12 module from the tip rack the head stands over, and
  // now and then, wrongly, over other labware.
  void CollectTips() {
    if (setup_.serialDilute)
      Put("MOVE", Chance(20) ? PlateMove() : RackMove());
    Put("TIPCOLLECT", {{"cboTips", QString::fromLatin1(setup_.tips)}});
  }
  FieldValues RackMove() {
    FieldValues rack = MoveTo(QStringLiteral("Tip Rack Stage %1").arg(rack_));
    rack.push_back({"cboVesselType", QStringLiteral("300 uL Tip Rack")});
    rack.push_back({"cboHeadType", QString::fromLatin1(setup_.moveHead)});
    return rack;
  }
  // Tips off: the 96/384 module strips them into the magazine over
  // labware (a Move over labware comes first, as its check asks); the
  // 1/8/12 module drops them into the Tip Chute, puts them back into the
  // tip rack, whose top its head comes down to, or, now and then, ejects
  // them over other labware, down to whose top its head comes.
  void EjectTips() {
    if (!setup_.serialDilute)
      Put("MOVE", PlateMove());
    else if (Chance(10))
      Put("MOVE", PlateMove());
    else if (Chance(2))
      Put("MOVE", MoveTo(QStringLiteral("Tip Chute")));
    else
      Put("MOVE", RackMove());
    Put("TIPEJECT");
  }
  // `count` pieces of work after the cursor, with tips on.
  void AddWork(int count, int depth = 0) {
    for (int i = 0; i < count; ++i) {
      switch (Between(0, 10)) {
      case 0:
      case 1:
      case 2:
        if (!procedures_.empty()) {
          // Mostly where a Move has taken the head; now and then where
          // the work before left it.
          if (!Chance(4))
            Put("MOVE", PlateMove());
          Call();
          break;
        }
        [[fallthrough]];
      case 3: Put("HOME"); break;
      case 4:
      case 5:
        // A wash at the wash station, or now and then where the work before left the head.
        if (!Chance(4) && !FourHundredEighty())
          Put("MOVE", MoveTo(QStringLiteral("Wash Station")));
        Put("WASHTIPS", {{"txtVolume", WashVolume()}});
        break;
      case 6:
        if (depth < 2) {
          AddDraws(depth);
          break;
        }
        [[fallthrough]];
      default: AddPlateWork(); break;
      }
    }
  }
  // Aspirates that add up: a Repeat Loop whose passes draw (themselves or
  // through a procedure) and give nothing back, then one Dispense.
  void AddDraws(int depth) {
    const int volume = Volume();
    AddLoop(
        Between(2, 8),
        [&] {
          if (Chance(2))
            Put("MOVE", PlateMove());
          if (!procedures_.empty() && Chance(3))
            Call();
          else
            Put("ASPIRATE", LiquidFields(volume));
          if (Chance(4))
            AddWork(1, depth + 1);
        },
        std::pair{"MOVE", PlateMove()});
    Put("DISPENSE", DispenseFields());
  }
  // A Move to labware on a stage and what the tips do there.
  void AddPlateWork() {
    Put("MOVE", PlateMove());
    const int liquid = Between(0, 2);
    if (liquid == 0) {
      Put("MIX");
    } else {
      Put("ASPIRATE", LiquidFields());
      if (liquid == 2)
        Put("MOVE", PlateMove());
      Put("DISPENSE", DispenseFields());
    }
  }
  bool FourHundredEighty() const { return setup_.moveHead == std::string("384 channels"); }
  // Volumes a tenth of the tips' to three quarters of it, more or less.
  int Volume() { return FourHundredEighty() ? Pick({1, 2, 5, 7}) : Pick({10, 25, 50, 75}); }
  int WashVolume() { return FourHundredEighty() ? 10 : Pick({10, 50}); }
  // A Move to a place without wells (the wash station, the chute).
  FieldValues MoveTo(const QString &position) {
    FieldValues fields{{"cboPosition", position}};
    if (setup_.serialDilute)
      fields.push_back({"cboPipetteModule", QStringLiteral("1/8/12 Channel Pipetting Module")});
    return fields;
  }
  // A Move to one of the stages the deck has labware on.
  FieldValues PlateMove() {
    std::vector<int> stages;
    for (const auto &entry : made_.deck)
      stages.push_back(entry.first);
    const int stage = stages.at(size_t(Between(0, int(stages.size()) - 1)));
    const firstrun::StagePlace &place = made_.deck.at(stage);
    FieldValues fields = MoveTo(QStringLiteral("Stage %1").arg(stage));
    fields.push_back({"cboVesselType", place.labware});
    if (!place.riser.isEmpty()) {
      fields.push_back({"chkStageRiser", true});
      fields.push_back({"cboStageRiser", place.riser});
    }
    // A plate's wells are reached by the head the Move names.
    if (!place.labware.contains(QLatin1String("Reservoir")))
      fields.push_back({"cboHeadType", QString::fromLatin1(setup_.moveHead)});
    // The 8 and 1 channel heads reach single columns of a plate.
    const bool columns = setup_.moveHead == std::string("8 channels") || setup_.moveHead == std::string("1 channel");
    if (columns && place.labware.startsWith(QLatin1String("96")) && Chance(2)) {
      const QString column = QString::number(Between(1, 12));
      fields.push_back({"cboColumnStart", column});
      fields.push_back({"cboColumnEnd", column});
    }
    return fields;
  }
  // A tip offset: none, a predefined one (to a well's wall), or a small specific one.
  FieldValues Offset() {
    switch (Between(0, 2)) {
    case 0: return {};
    case 1: return {{"chkPositionOffset", true}, {"cboPredefinedOffset", Between(1, 8)}};
    default:
      return {{"chkPositionOffset", true},
              {"optPredefinedOffset", false},
              {"optSpecificOffset", true},
              {"cboXAxisOffset", Pick<QString>({QStringLiteral("Left"), QStringLiteral("Right")})},
              {"txtXAxisOffset", Between(0, FourHundredEighty() ? 1 : 3)},
              {"cboYAxisOffset", Pick<QString>({QStringLiteral("Forward"), QStringLiteral("Backward")})},
              {"txtYAxisOffset", Between(0, FourHundredEighty() ? 1 : 3)}};
    }
  }
  // The height the tips work at: the page's default, one of the predefined
  // heights (well top, well bottom, aspirate or dispense height), or a
  // specific one above the well's top or below it, now and then deeper
  // than some of the deck's wells.
  FieldValues Height(const char *predefined) {
    switch (Between(0, 5)) {
    case 3: return {{"optPredefinedHeight", true}, {predefined, Between(1, 4)}};
    case 4:
      return {{"optPredefinedHeight", false},
              {"optSpecificHeight", true},
              {"cboZAxisOffset", QStringLiteral("Above")},
              {"txtZAxisOffset", Between(0, 8)}};
    case 5:
      return {{"optPredefinedHeight", false},
              {"optSpecificHeight", true},
              {"cboZAxisOffset", QStringLiteral("Below")},
              {"txtZAxisOffset", Chance(3) ? Pick({12, 14, 20, 30}) : Between(1, 9)}};
    default: return {};
    }
  }
  FieldValues LiquidFields(std::optional<int> volume = std::nullopt) {
    FieldValues fields{{"txtVolume", volume ? *volume : Volume()}};
    for (FieldValues more : {Offset(), Height("cboAspirateHeight")})
      fields.insert(fields.end(), more.begin(), more.end());
    return fields;
  }
  FieldValues DispenseFields() {
    FieldValues fields = Offset();
    const FieldValues height = Height("cboDispenseHeight");
    fields.insert(fields.end(), height.begin(), height.end());
    return fields;
  }

  std::mt19937 random_;
  const Rig &setup_;
  MadeSequence made_;
  Sample *sample_ = nullptr;
  // The command the next one goes after, or the container it goes into.
  const char *cursor_ = nullptr;
  int rack_ = 0;
  std::vector<Procedure> procedures_;
  // The steps' names: a deque keeps each text where it is as more are added.
  std::deque<std::string> names_;
};

// The simulated instrument's own travel, read from the data folder's
// configuration as it reads it.
const pellionsim::TravelTable &DataTravel() {
  static std::optional<pellionsim::TravelTable> table;
  QString error;
  table = pellionsim::TravelTable::Parse(
      QString::fromLatin1(testsupport::ReadFile(testsupport::DataDir() + QStringLiteral("/Pellion.ini"))), &error);
  EXPECT_TRUE(table) << error.toStdString();
  static const pellionsim::TravelTable none;
  return table ? *table : none;
}

// Whether the rows hold a question the run would ask about the liquid: a
// Dispense of more than the tips hold, a Mix while they hold liquid.
bool LiquidQuestion(const std::string &rows) {
  return rows.find(") is more than the tips hold (") != std::string::npos ||
         rows.find(" uL: Mix starts with empty tips") != std::string::npos;
}

// Whether a refusal of the walk names what the simulated instrument
// refuses, or more liquid than the tips hold (`maxVolume`, by the
// configuration).
::testing::AssertionResult SimulatorRefuses(const std::string &rows, bool serialDilute, double maxVolume) {
  if (rows.find("Wash Tips would wash over the labware at ") != std::string::npos)
    return ::testing::AssertionSuccess();
  // The run's own questions about the liquid: it would stop there and ask.
  if (LiquidQuestion(rows))
    return ::testing::AssertionSuccess();
  static const QRegularExpression overfill(
      QStringLiteral("The tips would hold (\\d+(?:\\.\\d+)?) uL, more than their maximum of (\\d+(?:\\.\\d+)?) uL"));
  if (const QRegularExpressionMatch m = overfill.match(QString::fromStdString(rows)); m.hasMatch()) {
    if (std::abs(m.captured(2).toDouble() - maxVolume) > 1e-9 || m.captured(1).toDouble() <= maxVolume)
      return ::testing::AssertionFailure() << "the tips hold " << maxVolume << " uL: " << m.captured(0).toStdString();
    return ::testing::AssertionSuccess();
  }
  static const QRegularExpression line(QStringLiteral(
      "would refuse \"MOVE (X|Y|Z|S|SD_X|SD_Y) (-?\\d+)\": Movement beyond[^(]*\\(\\S+ -?\\d+, limit -?\\d+(, "
      "slider open)?\\)"));
  const QRegularExpressionMatch m = line.match(QString::fromStdString(rows));
  if (!m.hasMatch())
    return ::testing::AssertionFailure() << "no refused line named:\n" << rows;
  const QString mech = serialDilute ? QStringLiteral("SD") : QStringLiteral("96/384");
  const auto travel = DataTravel().Of(QStringLiteral("XY6"), mech, m.captured(1), !m.captured(3).isEmpty());
  if (!travel || !travelrule::Refused(*travel, DataTravel().Release(QStringLiteral("XY6"), mech), m.captured(1),
                                      m.captured(2).toLongLong(), travelrule::kAnySender))
    return ::testing::AssertionFailure() << "the simulated instrument accepts " << m.captured(0).toStdString();
  return ::testing::AssertionSuccess();
}

int EnvNumber(const char *name, int fallback) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(name, &ok);
  return ok ? value : fallback;
}

// The generated sequences of one `./test.sh`: kShards tests of kPerShard
// sequences each. A shard keeps to one set-up (kShards is a multiple of the
// number of set-ups), so it readies the program once.
constexpr int kShards = 36;
constexpr int kPerShard = 12;
constexpr quint32 kFirstSeed = 1000;

const Rig &RigOf(quint32 seed) { return Rigs()[seed % Rigs().size()]; }

// What became of one generated sequence.
struct Outcome {
  bool valid = false;
  // Validation refused it by the walk (a line, a wash, the tips' volume or
  // a question about the liquid), not only by commands' own checks.
  bool walkRefused = false;
  std::string rows;
  // The run's last status (accepted sequences only) and the lines the simulated instrument received.
  QString runEnd;
  QStringList sent;
  // The labware its Moves put on the stages, and the tip rack's stage.
  firstrun::Deck deck;
  int rack = 0;
};

// The program readied for one set-up: a configuration of its own made from
// the edition's template, and the program started on it.
class Session {
public:
  explicit Session(const Rig &setup) : setup_(setup) {}
  ~Session() { firstrun::CloseProgram(app_); }

  ::testing::AssertionResult Start() {
    QFile::remove(testsupport::DataDir() + QStringLiteral("/Pellion.ini"));
    if (auto prepared = firstrun::PrepareDataFolder(QString::fromLatin1(setup_.edition)); !prepared)
      return prepared;
    const QString templateFile = testsupport::DataDir() + QStringLiteral("/Pellion.new");
    // The 1/8/12 module offered (Tools > Options: no longer excluded).
    if (setup_.serialDilute) {
      IniHelper().WriteValue(QStringLiteral("Modules"), QStringLiteral("KVXExcluded"), templateFile,
                             QStringLiteral("0"));
      // (its nest in place, as Pellion Setup records it)
      IniHelper().WriteValue(QStringLiteral("NestType"), QStringLiteral("Installed"), templateFile,
                             setup_.main.at(1).second.toString().contains(QLatin1String("12")) ? QStringLiteral("2")
                                                                                               : QStringLiteral("1"));
      // (and calibrated for it, as its calibration tool leaves it)
      IniHelper().WriteValue(QStringLiteral("DeviceType"), QStringLiteral("SerialDiluteIsCalibrated"), templateFile,
                             QStringLiteral("1"));
      // The simulated instrument's memory holds no serial-dilute calibration to compare with.
      IniHelper().WriteValue(QStringLiteral("DeviceType"), QStringLiteral("VerifyCalibrationData"), templateFile,
                             QStringLiteral("0"));
    }
    // The line to the simulated instrument is polled without the pause a
    // serial line wants before each motion poll: the lines sent, and so
    // what is checked, are the same, and a run takes half the time.
    IniHelper().WriteValue(QStringLiteral("Settings_Communication"), QStringLiteral("Timeout"), templateFile,
                           QStringLiteral("0"));
    IniHelper::ClearCache();
    scenario_ =
        testsupport::WriteFile(testsupport::DataDir() + QStringLiteral("/scenario.txt"), QByteArray(setup_.scenario));
    app_ = firstrun::StartProgram({});
    return ::testing::AssertionSuccess();
  }

  // Makes the sequence of `seed`, validates it and, when it is accepted,
  // runs it on a simulated instrument of its own.
  Outcome Walk(quint32 seed) {
    Outcome outcome;
    frmMain &main = app_->Main();
    firstrun::DefaultSimulator sim;
    // (the instrument's state file is not looked at)
    EXPECT_TRUE(sim.Start({QStringLiteral("--scenario"), scenario_}, /*stateFile=*/false));
    SequenceMaker maker(seed, setup_); // holds the names the steps point at
    const MadeSequence made = maker.Make();
    outcome.deck = made.deck;
    outcome.rack = made.rack;
    if (made.procedures && !SaveProcedures(*made.procedures))
      return outcome;
    EditorWindow *window = firstrun::BuildSample(main, made.main);
    EXPECT_TRUE(window);
    if (!window)
      return outcome;
    main.mnuRunValidateFile_Click();
    frmValidate *validate = app_->Chain().ValidateWindow();
    EXPECT_TRUE(validate);
    if (validate) {
      outcome.rows = firstrun::FailRows(*validate);
      outcome.valid = validate->Valid();
      outcome.walkRefused = !outcome.valid && (outcome.rows.find("would refuse") != std::string::npos ||
                                               outcome.rows.find("would drive the head into the deck") !=
                                                   std::string::npos ||
                                               outcome.rows.find("would wash over") != std::string::npos ||
                                               outcome.rows.find("The tips would hold") != std::string::npos ||
                                               LiquidQuestion(outcome.rows));
      if (qEnvironmentVariableIsSet("ORBELLE_DUMP_SAMPLES"))
        std::fprintf(stderr, "seed %u rows:\n%s\n", seed, outcome.rows.c_str());
      if (outcome.valid) {
        main.mnuRunStart_Click();
        FrmRun *run = app_->RunWindow();
        EXPECT_TRUE(run) << "the run window did not open";
        if (run) {
          {
            testsupport::OperatorHand hand;
            run->Start();
          }
          outcome.runEnd = run->Panel(1)->text().trimmed();
          run->close();
        }
      }
      validate->close();
    }
    outcome.sent = sim.Received();
    if (qEnvironmentVariableIsSet("ORBELLE_DUMP_SAMPLES"))
      std::fprintf(stderr, "seed %u sent:\n%s\n", seed, qPrintable(outcome.sent.join(u'\n')));
    // "Save changes ?" No: the next sequence starts in a window of its own.
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
    window->close();
    QCoreApplication::processEvents();
    testsupport::Dialogs().Clear();
    return outcome;
  }

private:
  // The file of procedures made in an editor of its own and saved beside
  // the sequence, which reads it from there.
  bool SaveProcedures(const Sample &procedures) {
    frmMain &main = app_->Main();
    EditorWindow *window = firstrun::BuildSample(main, procedures);
    EXPECT_TRUE(window);
    if (!window)
      return false;
    CmdFields &document = window->Document();
    document.FileInfo().Path = testsupport::DataDir();
    document.FileInfo().Filename = QString::fromLatin1(procedures.file);
    const bool saved = document.SaveFile(window->Editor().CmdTemplates().get());
    EXPECT_TRUE(saved) << document.LastError().toStdString();
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
    window->close();
    QCoreApplication::processEvents();
    testsupport::Dialogs().Clear();
    return saved;
  }

  const Rig &setup_;
  QString scenario_;
  std::unique_ptr<Application> app_;
};

// The last lines sent, for a failure message.
std::string LastSent(const QStringList &sent) {
  constexpr qsizetype kShown = 40;
  return ((sent.size() > kShown ? QStringLiteral("...\n") : QString()) +
          sent.mid(std::max<qsizetype>(0, sent.size() - kShown)).join(u'\n'))
      .toStdString();
}

// The seeds of a shard: `count` seeds from `first` on, kShards apart, so
// that each falls to the shard's set-up. ORBELLE_WALK_SEED (and
// ORBELLE_WALK_COUNT, default 1 then) replay from a seed: the first shard
// takes those, on whatever set-ups they fall to.
std::vector<quint32> SeedsOf(int shard) {
  std::vector<quint32> seeds;
  if (qEnvironmentVariableIsSet("ORBELLE_WALK_SEED")) {
    const quint32 from = quint32(EnvNumber("ORBELLE_WALK_SEED", 0));
    if (shard == 0)
      for (int i = 0; i < EnvNumber("ORBELLE_WALK_COUNT", 1); ++i)
        seeds.push_back(from + quint32(i));
    return seeds;
  }
  for (int i = 0; i < EnvNumber("ORBELLE_WALK_COUNT", kPerShard); ++i)
    seeds.push_back(kFirstSeed + quint32(shard) + quint32(i) * kShards);
  return seeds;
}

class Generated : public ::testing::TestWithParam<int> {};

TEST_P(Generated, WhatValidationAcceptsTheInstrumentRuns) {
  static_assert(kShards % 6 == 0, "a shard keeps to one set-up");
  const std::vector<quint32> seeds = SeedsOf(GetParam());
  if (seeds.empty())
    GTEST_SKIP() << "the replayed seeds are the first shard's";
  int walked = 0;
  std::unique_ptr<Session> session;
  const Rig *current = nullptr;
  for (const quint32 seed : seeds) {
    const Rig &setup = RigOf(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + " (" + setup.name +
                 "); replay: ORBELLE_WALK_SEED=" + std::to_string(seed) + " ORBELLE_WALK_COUNT=1");
    if (&setup != current) {
      session.reset();
      session = std::make_unique<Session>(setup);
      current = &setup;
      ASSERT_TRUE(session->Start());
    }
    const Outcome outcome = session->Walk(seed);
    const firstrun::TipLog tips(
        firstrun::ConfigText::Read(testsupport::DataDir() + QStringLiteral("/Pellion.ini")), setup.serialDilute,
        QString::fromLatin1(setup.head), QString::fromLatin1(setup.tips), outcome.deck, outcome.rack);
    // Every command is made to run with the head on and tips on it: where
    // the run has them, whatever the document's order.
    for (const char *absent : {"No tips collected prior to", "No pipette head installed prior to"})
      EXPECT_EQ(outcome.rows.find(absent), std::string::npos) << outcome.rows;
    if (outcome.valid) {
      ++walked;
      EXPECT_EQ(outcome.runEnd, QStringLiteral("Run completed, ready"))
          << "accepted by validation, not by the instrument; the last lines sent:\n"
          << LastSent(outcome.sent);
      if (const auto fault = tips.Fault(outcome.sent))
        ADD_FAILURE() << "accepted by validation: " << *fault << "; the last lines sent:\n" << LastSent(outcome.sent);
    } else if (outcome.walkRefused) {
      ++walked;
      // A row of the deck is judged by the configuration's geometry alone;
      // any other by the simulated instrument's reading of it.
      if (outcome.rows.find("would drive the head into the deck") != std::string::npos)
        EXPECT_TRUE(tips.DeckRowHolds(outcome.rows));
      else
        EXPECT_TRUE(SimulatorRefuses(outcome.rows, setup.serialDilute, tips.MaxVolume()));
      EXPECT_TRUE(outcome.sent.isEmpty()) << "validation sent lines";
    }
    // Others fail commands' own checks only.
  }
  // The sequences are made so that most pass their commands' own checks.
  if (seeds.size() > 1) {
    EXPECT_GE(walked, int(seeds.size()) / 2) << "too few sequences reached the walk";
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, Generated, ::testing::Range(0, kShards));

// With validation's walk of the run switched off, the generated sequences
// soon include one that validation accepts and the instrument stops, or
// whose run drives the head into the deck or the tips past their volume:
// the generator reaches the routes the walk guards, so the test above fails
// without the walk. The 1/8/12 module's set-ups are searched: they run
// without the tip changes' operator pauses.
TEST(GeneratedWithoutTheWalk, SoonMakesASequenceTheInstrumentStops) {
  struct WalkOff {
    WalkOff() { RunWalk::SetEnabledForTests(false); }
    ~WalkOff() { RunWalk::SetEnabledForTests(true); }
  } off;
  // The generated test's own first seeds of each of those set-ups.
  constexpr int kSeedsPerSetUp = 12;
  for (quint32 shard = 0; shard < Rigs().size(); ++shard) {
    const Rig &setup = RigOf(kFirstSeed + shard);
    if (!setup.serialDilute)
      continue;
    Session session(setup);
    ASSERT_TRUE(session.Start());
    for (int i = 0; i < kSeedsPerSetUp; ++i) {
      const quint32 seed = kFirstSeed + shard + quint32(i * kShards);
      const Outcome outcome = session.Walk(seed);
      if (outcome.valid && outcome.runEnd != QStringLiteral("Run completed, ready")) {
        std::printf("seed %u (%s): accepted without the walk, the run ended \"%s\" after:\n%s\n", seed, setup.name,
                    outcome.runEnd.toStdString().c_str(), LastSent(outcome.sent).c_str());
        return;
      }
      // Or the run drove the head into the deck, or the tips beyond what
      // they hold, by the lines the instrument received.
      const firstrun::TipLog tips(
          firstrun::ConfigText::Read(testsupport::DataDir() + QStringLiteral("/Pellion.ini")), setup.serialDilute,
          QString::fromLatin1(setup.head), QString::fromLatin1(setup.tips), outcome.deck, outcome.rack);
      if (outcome.valid)
        if (const auto fault = tips.Fault(outcome.sent)) {
          std::printf("seed %u (%s): accepted without the walk, the run went on after %s\n", seed, setup.name,
                      fault->c_str());
          return;
        }
    }
  }
  ADD_FAILURE() << "no generated sequence of the first " << kSeedsPerSetUp
                << " of each 1/8/12 set-up is accepted without the walk and stopped by the instrument or faulted by "
                   "its lines";
}

} // namespace
