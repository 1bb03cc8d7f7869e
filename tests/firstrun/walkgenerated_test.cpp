// What validation accepts, the instrument accepts line by line: sequences
// made at random in the editor on the shipped configurations (both editions,
// both pipetting modules, their heads, stages with the slider open and
// closed) from Move, Aspirate, Dispense and Mix with tip offsets, Wash Tips,
// Tip Collect and Eject, Head Eject and Collect, Home, Repeat Loop and Call
// Procedure. Each is validated; one that is accepted runs on the default
// simulated instrument to "Run completed, ready", and one that the walk
// refuses names a line the simulated instrument refuses by its own reading of
// the configuration (or a wash over labware), with nothing sent.
//
// The seeds are fixed, so a run repeats; a failure names its seed, and
//   ORBELLE_WALK_SEED=<seed> ORBELLE_WALK_COUNT=1 firstrun_tests --gtest_filter='*Generated*'
// makes that one sequence again (ORBELLE_WALK_COUNT=<n>: n sequences from
// that seed on).

#include "firstrunhelpers.h"
#include "operatorhand.h"
#include "samplebuilder.h"

#include "hosts/frmrun.h"
#include "travellimits.h"
#include "validation/frmglobalvalues.h"
#include "validation/runchain.h"
#include "validation/runwalk.h"

#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <deque>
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
};

const std::vector<Rig> &Rigs() {
  static const std::vector<Rig> setups = {
      {"96 channel", "operator", {}, "", false, "96 channels", nullptr},
      {"96 channel, calibration edition", "calibration", {}, "", false, "96 channels", nullptr},
      {"384 channel",
       "operator",
       {{"cboPellionHeadType", QStringLiteral("384 Channel Head 30 uL")}},
       "set rfid_model H384\n",
       false,
       "384 channels",
       nullptr},
      {"8 channel",
       "operator",
       {{"cboPellionCageType", QStringLiteral("1/8/12 Channel Pipetting Module")},
        {"cboPellionNestType", QStringLiteral("Head Nest 1/8 Channel")},
        {"cboPellionHeadType", QStringLiteral("8 Channel Head 300 uL")}},
       "set mech SD\nset rfid_model PH8-300\n",
       true,
       "8 channels",
       "Head Nest 1/8 Channel"},
      {"12 channel",
       "operator",
       {{"cboPellionCageType", QStringLiteral("1/8/12 Channel Pipetting Module")},
        {"cboPellionNestType", QStringLiteral("Head Nest 12 Channel")},
        {"cboPellionHeadType", QStringLiteral("12 Channel Head 300 uL")}},
       "set mech SD\nset rfid_model PH12-300\n",
       true,
       "12 channels",
       "Head Nest 12 Channel"},
      {"1 channel",
       "calibration",
       {{"cboPellionCageType", QStringLiteral("1/8/12 Channel Pipetting Module")},
        {"cboPellionNestType", QStringLiteral("Head Nest 1/8 Channel")},
        {"cboPellionHeadType", QStringLiteral("1 Channel Head 300 uL")}},
       "set mech SD\nset rfid_model PH1L-300\n",
       true,
       "1 channel",
       "Head Nest 1/8 Channel"},
  };
  return setups;
}

// A sequence made at random from `seed` for `setup`; the maker keeps the
// names its steps point at.
class SequenceMaker {
public:
  SequenceMaker(quint32 seed, const Rig &setup) : random_(seed), setup_(setup) {}

  Sample Make() {
    sample_ = Sample{"generated.obs", "Generated", {}, setup_.main};
    const bool withProcedure = Chance(3);
    if (withProcedure) {
      Add("library", "SUBROUTINE", {{"txtName", QStringLiteral("Procedure")}}, "procedure");
      // The procedure takes the head somewhere: what it leaves is the run's
      // to follow, not the tree's.
      Add("procedure", "MOVE", Chance(2) ? PlateMove() : MoveTo(QStringLiteral("Wash Station")));
    }
    // The commands of the Main Sequence: (the head put down and taken up
    // again,) tips on, some work, tips off.
    Add(AddHeadChange("root") ? nullptr : "root", "TIPCOLLECT", Tips());
    AddWork(Between(1, 4), withProcedure);
    // A Repeat Loop after them, each pass with tips (and now and then the
    // head) of its own.
    if (Chance(2)) {
      const char *loop = Name("loop");
      Add(names_.at(names_.size() - 2).c_str(), "REPEATLOOP", {{"txtLoop", Between(2, 3)}}, loop);
      Add(AddHeadChange(loop) ? nullptr : loop, "TIPCOLLECT", Tips());
      AddWork(Between(1, 3), withProcedure);
    }
    return sample_;
  }

private:
  bool Chance(int oneIn) { return Between(1, oneIn) == 1; }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  template <class T> T Pick(std::initializer_list<T> items) {
    return *(items.begin() + Between(0, int(items.size()) - 1));
  }
  const char *Name(const char *stem) {
    names_.push_back(std::string(stem) + std::to_string(names_.size()));
    return names_.back().c_str();
  }
  void Add(const char *parent, const char *templateKey, FieldValues fields, const char *name = nullptr) {
    sample_.steps.push_back({parent, name ? name : Name("step"), templateKey, std::move(fields)});
  }
  // Now and then, on the 1/8/12 module, the head goes back to its nest and
  // is taken up again (the head the instrument holds, so that its tag is the
  // one the Head Collect reads): the first commands under `parent`. True
  // when they were added.
  bool AddHeadChange(const char *parent) {
    if (!setup_.nest || !Chance(3))
      return false;
    Add(parent, "HEADEJECT", {});
    Add(nullptr, "HEADCOLLECT",
        {{"cboPosition", QString::fromLatin1(setup_.nest)}, {"cboHeadType", setup_.main.at(2).second}});
    return true;
  }
  // `count` pieces of work after the command before, then the tips off over
  // labware (or, on the 1/8/12 module, mostly over the Tip Chute).
  void AddWork(int count, bool withProcedure) {
    for (int i = 0; i < count; ++i) {
      switch (Between(0, 9)) {
      case 0:
        if (withProcedure) {
          Add(nullptr, "BRANCHTO", {{"cboList", QStringLiteral("Procedure")}});
          break;
        }
        [[fallthrough]];
      case 1: Add(nullptr, "HOME", {}); break;
      case 3:
      case 4:
        // A wash at the wash station, or now and then where the work before left the head.
        if (!Chance(4) && !FourHundredEighty())
          Add(nullptr, "MOVE", MoveTo(QStringLiteral("Wash Station")));
        Add(nullptr, "WASHTIPS", {{"txtVolume", 10}});
        break;
      default: AddPlateWork(nullptr); break;
      }
    }
    if (setup_.serialDilute && Chance(2))
      Add(nullptr, "MOVE", MoveTo(QStringLiteral("Tip Chute")));
    else
      Add(nullptr, "MOVE", PlateMove());
    Add(nullptr, "TIPEJECT", {});
  }
  // A Move to labware on a stage and what the tips do there.
  void AddPlateWork(const char *parent) {
    Add(parent, "MOVE", PlateMove());
    const int liquid = Between(0, 2);
    if (liquid == 0) {
      Add(nullptr, "MIX", {});
    } else {
      Add(nullptr, "ASPIRATE", LiquidFields());
      if (liquid == 2)
        Add(nullptr, "MOVE", PlateMove());
      Add(nullptr, "DISPENSE", DispenseFields());
    }
  }
  // The tips of the head: the 384 channel head takes its own.
  FieldValues Tips() const {
    if (FourHundredEighty())
      return {{"cboTips", QStringLiteral("30 uL Tips (384 Channel)")}};
    return {};
  }
  bool FourHundredEighty() const { return setup_.moveHead == std::string("384 channels"); }
  // A Move to a place without wells (the wash station, the chute).
  FieldValues MoveTo(const QString &position) {
    FieldValues fields{{"cboPosition", position}};
    if (setup_.serialDilute)
      fields.push_back({"cboPipetteModule", QStringLiteral("1/8/12 Channel Pipetting Module")});
    return fields;
  }
  FieldValues PlateMove() {
    FieldValues fields = MoveTo(QStringLiteral("Stage %1").arg(Between(1, 6)));
    const QString labware =
        FourHundredEighty()
            ? Pick<QString>({QStringLiteral("384 Well Flat Bottom"), QStringLiteral("Single Well Reservoir")})
        : setup_.serialDilute
            ? Pick<QString>({QStringLiteral("96 Well Flat Bottom"), QStringLiteral("96 Deep Well 2 mL"),
                             QStringLiteral("Single Well Reservoir")})
            : Pick<QString>({QStringLiteral("96 Well Flat Bottom"), QStringLiteral("96 Deep Well 2 mL"),
                             QStringLiteral("Single Well Reservoir"), QStringLiteral("12 Column Reservoir")});
    fields.push_back({"cboVesselType", labware});
    // A plate's wells are reached by the head the Move names.
    if (!labware.contains(QLatin1String("Reservoir")))
      fields.push_back({"cboHeadType", QString::fromLatin1(setup_.moveHead)});
    // The 8 and 1 channel heads reach single columns of a plate.
    const bool columns = setup_.moveHead == std::string("8 channels") || setup_.moveHead == std::string("1 channel");
    if (columns && labware.startsWith(QLatin1String("96")) && Chance(2)) {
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
  FieldValues LiquidFields() {
    FieldValues fields{{"txtVolume", 10}};
    const FieldValues offset = Offset();
    fields.insert(fields.end(), offset.begin(), offset.end());
    return fields;
  }
  FieldValues DispenseFields() { return Offset(); }

  std::mt19937 random_;
  const Rig &setup_;
  Sample sample_;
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

// Whether a refusal of the walk names what the simulated instrument refuses.
::testing::AssertionResult SimulatorRefuses(const std::string &rows, bool serialDilute) {
  if (rows.find("Wash Tips would wash over the labware at ") != std::string::npos)
    return ::testing::AssertionSuccess();
  static const QRegularExpression line(QStringLiteral(
      "would refuse \"MOVE (X|Y|Z|S|SD_X|SD_Y) (-?\\d+)\": Movement beyond[^(]*\\(\\S+ -?\\d+, limit -?\\d+(, "
      "slider open)?\\)"));
  const QRegularExpressionMatch m = line.match(QString::fromStdString(rows));
  if (!m.hasMatch())
    return ::testing::AssertionFailure() << "no refused line named:\n" << rows;
  const QString mech = serialDilute ? QStringLiteral("SD") : QStringLiteral("96/384");
  const auto travel = DataTravel().Of(QStringLiteral("XY6"), mech, m.captured(1), !m.captured(3).isEmpty());
  if (!travel || !travelrule::Refused(*travel, DataTravel().Release(QStringLiteral("XY6"), mech), m.captured(1),
                                      m.captured(2).toLongLong()))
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
  // Validation refused it by the walk (a line or a wash), not by a command's own checks.
  bool walkRefused = false;
  std::string rows;
  // The run's last status (accepted sequences only) and the lines the simulated instrument received.
  QString runEnd;
  QStringList sent;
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
    const Sample sample = maker.Make();
    EditorWindow *window = firstrun::BuildSample(main, sample);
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
                                               outcome.rows.find("would wash over") != std::string::npos);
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
    // "Save changes ?" No: the next sequence starts in a window of its own.
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
    window->close();
    QCoreApplication::processEvents();
    testsupport::Dialogs().Clear();
    return outcome;
  }

private:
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
    if (outcome.valid) {
      ++walked;
      EXPECT_EQ(outcome.runEnd, QStringLiteral("Run completed, ready"))
          << "accepted by validation, not by the instrument; the last lines sent:\n"
          << LastSent(outcome.sent);
    } else if (outcome.walkRefused) {
      ++walked;
      EXPECT_TRUE(SimulatorRefuses(outcome.rows, setup.serialDilute));
      EXPECT_TRUE(outcome.sent.isEmpty()) << "validation sent lines";
    }
    // Others fail a command's own checks: nothing of them is walked.
  }
  // The sequences are made so that most pass their commands' own checks.
  if (seeds.size() > 1) {
    EXPECT_GE(walked, int(seeds.size()) / 2) << "too few sequences reached the walk";
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, Generated, ::testing::Range(0, kShards));

// With validation's walk of the run switched off, the generated sequences
// soon include one that validation accepts and the instrument stops: the
// generator reaches the routes the walk guards, so the test above fails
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
    }
  }
  ADD_FAILURE() << "no generated sequence of the first " << kSeedsPerSetUp
                << " of each 1/8/12 set-up is accepted without the walk and stopped by the instrument";
}

} // namespace
