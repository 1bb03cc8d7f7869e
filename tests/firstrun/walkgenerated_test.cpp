// What validation accepts, the instrument accepts line by line: sequences
// made at random in the editor on the shipped configurations (both editions,
// both pipetting modules, their heads, stages with the slider open and
// closed) from Move, Aspirate, Dispense and Mix with tip offsets, Wash Tips,
// Tip Collect and Eject, Home, Repeat Loop and Call Procedure. Each is validated; one that is accepted runs on the
// default simulated instrument to "Run completed, ready", and one that the walk refuses names a line the simulated
// instrument refuses by its own reading of the configuration (or a wash over labware), with nothing sent.
//
// The seeds are fixed, so a run repeats; a failure names its seed, and
//   ORBELLE_WALK_SEED=<seed> ORBELLE_WALK_COUNT=1 firstrun_tests --gtest_filter='Generated*'
// makes that one sequence again.

#include "firstrunhelpers.h"
#include "operatorhand.h"
#include "samplebuilder.h"

#include "hosts/frmrun.h"
#include "travellimits.h"
#include "validation/frmglobalvalues.h"
#include "validation/runchain.h"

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
};

const std::vector<Rig> &Rigs() {
  static const std::vector<Rig> setups = {
      {"96 channel", "operator", {}, "", false, "96 channels"},
      {"96 channel, calibration edition", "calibration", {}, "", false, "96 channels"},
      {"384 channel",
       "operator",
       {{"cboPellionHeadType", QStringLiteral("384 Channel Head 30 uL")}},
       "set rfid_model H384\n",
       false,
       "384 channels"},
      {"8 channel",
       "operator",
       {{"cboPellionCageType", QStringLiteral("1/8/12 Channel Pipetting Module")},
        {"cboPellionNestType", QStringLiteral("Head Nest 1/8 Channel")},
        {"cboPellionHeadType", QStringLiteral("8 Channel Head 300 uL")}},
       "set mech SD\nset rfid_model PH8-300\n",
       true,
       "8 channels"},
      {"12 channel",
       "operator",
       {{"cboPellionCageType", QStringLiteral("1/8/12 Channel Pipetting Module")},
        {"cboPellionNestType", QStringLiteral("Head Nest 12 Channel")},
        {"cboPellionHeadType", QStringLiteral("12 Channel Head 300 uL")}},
       "set mech SD\nset rfid_model PH12-300\n",
       true,
       "12 channels"},
      {"1 channel",
       "calibration",
       {{"cboPellionCageType", QStringLiteral("1/8/12 Channel Pipetting Module")},
        {"cboPellionNestType", QStringLiteral("Head Nest 1/8 Channel")},
        {"cboPellionHeadType", QStringLiteral("1 Channel Head 300 uL")}},
       "set mech SD\nset rfid_model PH1L-300\n",
       true,
       "1 channel"},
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
    // The commands of the Main Sequence: tips on, some work, tips off.
    Add("root", "TIPCOLLECT", Tips());
    AddWork(Between(1, 4), withProcedure);
    // A Repeat Loop after them, each pass with tips of its own.
    if (Chance(2)) {
      const char *loop = Name("loop");
      Add(names_.at(names_.size() - 2).c_str(), "REPEATLOOP", {{"txtLoop", Between(2, 3)}}, loop);
      Add(loop, "TIPCOLLECT", Tips());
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
      "would refuse \"MOVE (X|Y|SD_X|SD_Y) (-?\\d+)\": Movement beyond[^(]*\\(\\S+ -?\\d+, limit -?\\d+(, "
      "slider open)?\\)"));
  const QRegularExpressionMatch m = line.match(QString::fromStdString(rows));
  if (!m.hasMatch())
    return ::testing::AssertionFailure() << "no refused line named:\n" << rows;
  const auto travel =
      DataTravel().Of(QStringLiteral("XY6"), serialDilute ? QStringLiteral("SD") : QStringLiteral("96/384"),
                      m.captured(1), !m.captured(3).isEmpty());
  if (!travel || travel->Allows(m.captured(2).toLongLong()))
    return ::testing::AssertionFailure() << "the simulated instrument accepts " << m.captured(0).toStdString();
  return ::testing::AssertionSuccess();
}

int EnvNumber(const char *name, int fallback) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(name, &ok);
  return ok ? value : fallback;
}

constexpr int kShards = 8;
constexpr int kPerShard = 12;

class Generated : public ::testing::TestWithParam<int> {};

TEST_P(Generated, WhatValidationAcceptsTheInstrumentRuns) {
  const int shard = GetParam();
  const int count = EnvNumber("ORBELLE_WALK_COUNT", kPerShard);
  const quint32 first = quint32(EnvNumber("ORBELLE_WALK_SEED", 1000 + shard * kPerShard));
  int walked = 0;
  for (const Rig &setup : Rigs()) {
    // The shard's seeds, each set-up taking those that fall to it.
    std::vector<quint32> seeds;
    for (int i = 0; i < count; ++i)
      if (count == 1 || (first + quint32(i)) % Rigs().size() == size_t(&setup - Rigs().data()))
        seeds.push_back(first + quint32(i));
    if (count == 1 && &setup != &Rigs()[first % Rigs().size()])
      continue;
    if (seeds.empty())
      continue;
    SCOPED_TRACE(setup.name);
    // A configuration of its own for each set-up, made from the edition's template.
    QFile::remove(testsupport::DataDir() + QStringLiteral("/Pellion.ini"));
    ASSERT_TRUE(firstrun::PrepareDataFolder(QString::fromLatin1(setup.edition)));
    // The 1/8/12 module offered (Tools > Options: no longer excluded).
    if (setup.serialDilute) {
      IniHelper().WriteValue(QStringLiteral("Modules"), QStringLiteral("KVXExcluded"),
                             testsupport::DataDir() + QStringLiteral("/Pellion.new"), QStringLiteral("0"));
      // (its nest in place, as Pellion Setup records it)
      IniHelper().WriteValue(QStringLiteral("NestType"), QStringLiteral("Installed"),
                             testsupport::DataDir() + QStringLiteral("/Pellion.new"),
                             setup.main.at(1).second.toString().contains(QLatin1String("12")) ? QStringLiteral("2")
                                                                                              : QStringLiteral("1"));
      // (and calibrated for it, as its calibration tool leaves it)
      IniHelper().WriteValue(QStringLiteral("DeviceType"), QStringLiteral("SerialDiluteIsCalibrated"),
                             testsupport::DataDir() + QStringLiteral("/Pellion.new"), QStringLiteral("1"));
      // The simulated instrument's memory holds no serial-dilute calibration to compare with.
      IniHelper().WriteValue(QStringLiteral("DeviceType"), QStringLiteral("VerifyCalibrationData"),
                             testsupport::DataDir() + QStringLiteral("/Pellion.new"), QStringLiteral("0"));
    }
    IniHelper::ClearCache();
    const QString scenario =
        testsupport::WriteFile(testsupport::DataDir() + QStringLiteral("/scenario.txt"), QByteArray(setup.scenario));
    std::unique_ptr<Application> app = firstrun::StartProgram({});
    frmMain &main = app->Main();
    for (const quint32 seed : seeds) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      firstrun::DefaultSimulator sim;
      ASSERT_TRUE(sim.Start({QStringLiteral("--scenario"), scenario}));
      SequenceMaker maker(seed, setup); // holds the names the steps point at
      const Sample sample = maker.Make();
      EditorWindow *window = firstrun::BuildSample(main, sample);
      ASSERT_TRUE(window);
      main.mnuRunValidateFile_Click();
      frmValidate *validate = app->Chain().ValidateWindow();
      ASSERT_TRUE(validate);
      const std::string rows = firstrun::FailRows(*validate);
      if (qEnvironmentVariableIsSet("ORBELLE_DUMP_SAMPLES"))
        std::fprintf(stderr, "seed %u rows:\n%s\n", seed, rows.c_str());
      if (validate->Valid()) {
        ++walked;
        main.mnuRunStart_Click();
        FrmRun *run = app->RunWindow();
        ASSERT_TRUE(run) << "the run window did not open";
        {
          testsupport::OperatorHand hand;
          run->Start();
        }
        EXPECT_EQ(run->Panel(1)->text().trimmed(), QStringLiteral("Run completed, ready"))
            << "accepted by validation, not by the instrument; sent:\n"
            << sim.Received().join(u'\n').toStdString();
        run->close();
      } else if (rows.find("would refuse") != std::string::npos || rows.find("would wash over") != std::string::npos) {
        ++walked;
        EXPECT_TRUE(SimulatorRefuses(rows, setup.serialDilute));
        EXPECT_TRUE(sim.Received().isEmpty()) << "validation sent lines";
      }
      // Others fail a command's own checks: nothing of them is walked.
      validate->close();
      // "Save changes ?" No: the next sequence starts in a window of its own.
      testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
      window->close();
      QCoreApplication::processEvents();
      testsupport::Dialogs().Clear();
    }
    firstrun::CloseProgram(app);
  }
  // The sequences are made so that most pass their commands' own checks.
  if (count > 1)
    EXPECT_GE(walked, count / 2) << "too few sequences reached the walk";
}

INSTANTIATE_TEST_SUITE_P(Sequences, Generated, ::testing::Range(0, kShards));

} // namespace
