// Validation walks the run: a sequence made in the editor on the shipped
// configuration is validated, and one that validation accepts runs on the
// default simulated instrument to "Run completed, ready", while one it
// refuses names the command and the very line the instrument would refuse,
// before anything is sent. The cases are the routes where a picture of the
// run drawn apart from the run went wrong: a tip offset beyond travel, a
// wash in a loop's later pass or after a procedure moved the head, and the
// module the file names rather than the one the settings last recorded.

#include "firstrunhelpers.h"
#include "operatorhand.h"
#include "samplebuilder.h"

#include "cmdtemplates.h"
#include "currentrecords.h"
#include "hosts/frmrun.h"
#include "inihelper.h"
#include "modelwalk.h"
#include "shownrecordmemo.h"
#include "validation/frmglobalvalues.h"
#include "validation/runchain.h"
#include "validation/runwalk.h"

#include <QLabel>
#include <QTreeWidgetItem>

#include <algorithm>
#include <array>
#include <optional>

#include <gtest/gtest.h>

namespace {

using firstrun::FailRows;
using firstrun::Sample;
using firstrun::Step;

const QVariant kOn = true;
const QVariant kOff = false;

struct WalkCase {
  const char *name;
  Sample sample;
  // The simulated instrument's scenario: what it has fitted.
  const char *scenario;
  // Empty: validation accepts and the run completes. Otherwise every text
  // here is in the validation window's rows.
  std::vector<const char *> refusal;
  // Values of the configuration's template set before the program starts:
  // section, key, value.
  std::vector<std::array<const char *, 3>> configuration = {};
  // Texts that are in none of the rows.
  std::vector<const char *> absent = {};
  // A file of procedures the sample calls, saved beside it first.
  std::optional<Sample> procedures = std::nullopt;
};

// The plate-transfer sample with its source on a single well reservoir at
// stage 5 (its centre at X 32952) and the Aspirate's tip offset.
// A Move's fields for the 1/8/12 module's head of `channels`.
firstrun::FieldValues SerialDiluteMove(const char *channels, firstrun::FieldValues fields) {
  fields.insert(fields.begin(), {{"cboPipetteModule", QStringLiteral("1/8/12 Channel Pipetting Module")},
                                 {"cboHeadType", QString::fromLatin1(channels)}});
  return fields;
}

Sample ReservoirTransfer(firstrun::FieldValues offset, firstrun::FieldValues main = {},
                         const char *channels = nullptr) {
  const auto move = [channels](firstrun::FieldValues fields) {
    return channels ? SerialDiluteMove(channels, fields) : fields;
  };
  firstrun::FieldValues aspirate{{"txtVolume", 50}, {"chkPositionOffset", kOn}};
  aspirate.insert(aspirate.end(), offset.begin(), offset.end());
  return {"offset.obs",
          "Aspirate with a tip offset",
          {
              {nullptr, "collect", "TIPCOLLECT", {}},
              {nullptr, "to source", "MOVE",
               move({{"cboPosition", QStringLiteral("Stage 5")},
                     {"cboVesselType", QStringLiteral("Single Well Reservoir")}})},
              {nullptr, "aspirate", "ASPIRATE", aspirate},
              {nullptr, "to target", "MOVE", move({{"cboPosition", QStringLiteral("Stage 2")}})},
              {nullptr, "dispense", "DISPENSE", {}},
              {nullptr, "eject", "TIPEJECT", {}},
          },
          main};
}

// The Main Sequence of a file for the 1/8/12 channel module and the
// simulated instrument that has it fitted.
firstrun::FieldValues SerialDilute(const char *nest, const char *head) {
  return {{"cboPellionCageType", QStringLiteral("1/8/12 Channel Pipetting Module")},
          {"cboPellionNestType", QString::fromLatin1(nest)},
          {"cboPellionHeadType", QString::fromLatin1(head)}};
}
const char *const kEightChannels = "set mech SD\nset rfid_model PH8-300\n";
const char *const kTwelveChannels = "set mech SD\nset rfid_model PH12-300\n";

const Step kCollect{nullptr, "collect", "TIPCOLLECT", {}};
// The 1/8/12 module's head over the 300 uL tip rack on stage 1, where its
// Tip Collect takes the tips.
Step ToRack(const char *channels, const char *name = "to rack") {
  return {nullptr, name, "MOVE",
          SerialDiluteMove(channels, {{"cboPosition", QStringLiteral("Tip Rack Stage 1")},
                                      {"cboVesselType", QStringLiteral("300 uL Tip Rack")}})};
}
// The 8 Channel Head 300 uL and its 300 uL tips over the deck. Its tipless
// end stands at the lower stage's surface at Z -(245.5 - 64.3 - 38) / 0.005
// = -28640 (mount height, the 8-channel head's depth, the lower stage's
// height, 0.005 mm a step, counted downwards), at the upper stage's at
// -(245.5 - 64.3 - 62.5) / 0.005 = -23740; its tip mounts reach 6.5 mm
// below that end (the 300 uL mount depth), its tips 51.5 mm (their depth).
// Stage 1 is on the lower stage, the Reservoir on the upper one.
Sample EightChannelDeck(const char *file, const char *title, std::vector<Step> steps) {
  return {file, title, std::move(steps), SerialDilute("Head Nest 1/8 Channel", "8 Channel Head 300 uL")};
}
Step EightChannelMove(const char *name, const char *position, const char *labware = nullptr) {
  firstrun::FieldValues fields{{"cboPosition", QString::fromLatin1(position)}};
  if (labware)
    fields.push_back({"cboVesselType", QString::fromLatin1(labware)});
  return {nullptr, name, "MOVE", SerialDiluteMove("8 channels", fields)};
}
const Step kToWash{nullptr, "to wash", "MOVE", {{"cboPosition", QStringLiteral("Wash Station")}}};
const Step kToPlate{nullptr, "to plate", "MOVE", {{"cboPosition", QStringLiteral("Stage 1")}}};

// Liquid moved from stage 1 to stage 2 three times, 20, 30 and 40 uL, the
// tips washed at the wash station after each: everything stands as it
// stood after the first transfer but the syringe, which each aspirate leaves
// elsewhere. With `lastOverPlate`, the last wash (the same command values
// again) follows a Move to the plate.
Sample RepeatedWashes(bool lastOverPlate) {
  Sample sample{lastOverPlate ? "washplate.obs" : "washes.obs", "Three transfers, each washed", {kCollect}};
  static const char *const names[][5] = {{"plate 1", "aspirate 1", "target 1", "dispense 1", "to wash 1"},
                                         {"plate 2", "aspirate 2", "target 2", "dispense 2", "to wash 2"},
                                         {"plate 3", "aspirate 3", "target 3", "dispense 3", "to wash 3"}};
  static const char *const washes[] = {"wash 1", "wash 2", "wash 3"};
  for (int n = 0; n < 3; ++n) {
    sample.steps.push_back({nullptr, names[n][0], "MOVE", {{"cboPosition", QStringLiteral("Stage 1")}}});
    sample.steps.push_back({nullptr, names[n][1], "ASPIRATE", {{"txtVolume", 20 + 10 * n}}});
    sample.steps.push_back({nullptr, names[n][2], "MOVE", {{"cboPosition", QStringLiteral("Stage 2")}}});
    sample.steps.push_back({nullptr, names[n][3], "DISPENSE", {}});
    const bool overPlate = lastOverPlate && n == 2;
    sample.steps.push_back({nullptr,
                            names[n][4],
                            "MOVE",
                            {{"cboPosition", overPlate ? QStringLiteral("Stage 1") : QStringLiteral("Wash Station")}}});
    sample.steps.push_back({nullptr, washes[n], "WASHTIPS", {{"txtVolume", 50}}});
  }
  sample.steps.push_back({nullptr, "eject", "TIPEJECT", {}});
  return sample;
}

// The usual procedure: the Main Sequence collects tips and takes the head to
// the plate at stage 1, the procedure "Draw" aspirates there (with
// `aspirate`'s values), the Main Sequence dispenses at stage 2 and ejects.
// `first` and `second` are the labware at the two stages.
Sample ProcedureDraw(const char *file, firstrun::FieldValues aspirate, const char *first = nullptr,
                     const char *second = nullptr) {
  const auto move = [](const char *stage, const char *labware) {
    firstrun::FieldValues fields{{"cboPosition", QString::fromLatin1(stage)}};
    if (labware)
      fields.push_back({"cboVesselType", QString::fromLatin1(labware)});
    return fields;
  };
  aspirate.insert(aspirate.begin(), {"txtVolume", 50});
  return {file,
          "Tips collected around a procedure that aspirates",
          {{"library", "procedure", "SUBROUTINE", {{"txtName", QStringLiteral("Draw")}}},
           {"procedure", "draw", "ASPIRATE", aspirate},
           {"root", "collect", "TIPCOLLECT", {}},
           {nullptr, "to source", "MOVE", move("Stage 1", first)},
           {nullptr, "call", "BRANCHTO", {{"cboList", QStringLiteral("Draw")}}},
           {nullptr, "to target", "MOVE", move("Stage 2", second)},
           {nullptr, "dispense", "DISPENSE", {}},
           {nullptr, "eject", "TIPEJECT", {}}}};
}

// 12 mm below the top of the well: deeper than the 96 Well Flat Bottom's
// 10.67 mm wells, within the 96 Well PCR Plate's 14.8 mm.
const firstrun::FieldValues kTwelveBelowTheTop{{"optPredefinedHeight", kOff},
                                               {"optSpecificHeight", kOn},
                                               {"cboZAxisOffset", QStringLiteral("Below")},
                                               {"txtZAxisOffset", 12}};

// The plate-transfer sample's Aspirate of 50 uL in a loop of 8 passes, with
// or without a Dispense in each pass: the 300 uL tips would hold 350 uL in
// the 7th pass without one.
Sample AspirateLoop(bool dispense) {
  // (The Tip Eject is added before the loop, after the Move, and the loop
  // between them: a command added with the loop selected goes into it.)
  Sample sample{dispense ? "loopdispense.obs" : "loopaspirate.obs",
                "Aspirate 50 uL eight times",
                {kCollect,
                 {nullptr, "to plate", "MOVE", {{"cboPosition", QStringLiteral("Stage 1")}}},
                 {nullptr, "eject", "TIPEJECT", {}},
                 {"to plate", "loop", "REPEATLOOP", {{"txtLoop", 8}, {"txtTitle", QStringLiteral("Transfers")}}},
                 {"loop", "aspirate", "ASPIRATE", {{"txtVolume", 50}}}}};
  if (dispense)
    sample.steps.push_back({nullptr, "dispense", "DISPENSE", {}});
  return sample;
}

// A pass that differs from the one before only in the slider, and is
// refused for it. A Tip Collect of the 96/384 module takes the stage to its
// latch position (X 0) to open the slider only while the slider is closed;
// an Aspirate's tip offset then counts from where the stage stands. The
// reservoir stands on stage 1 (the lower stage: a Move there opens the
// slider) and on stage 3, here taught at stage 1's X (a Move to an upper
// stage closes the slider): either Move leaves the head at X 2000 + 49.52 mm
// (the reservoir's centre), Y the same, the same labware under it; a Home of
// Z levels the two stages' heights and places. So each pass starts at the
// same place, with the same run state, and the slider open in the first
// pass (opened before the loop) and closed in the second (closed by the
// first pass's Move to stage 3, after its tips went off over stage 1). The first pass's offset goes 20 mm left of
// X 6952; the second's 20 mm left of the latch, to X -2000, beyond X's near
// limit of -1350.
Sample SliderPasses() {
  const firstrun::FieldValues home{{"chkAll", kOff}, {"chkZAxis", kOn}};
  const auto reservoir = [](const char *stage) {
    return firstrun::FieldValues{{"cboPosition", QString::fromLatin1(stage)},
                                 {"cboVesselType", QStringLiteral("Single Well Reservoir")}};
  };
  return {"slider.obs",
          "Two passes, the slider open, then closed",
          {// Tips on and off once before the loop, so that each pass finds
           // what a pass leaves: no tips, the syringe where an Aspirate of
           // 50 uL noted it, the stage locked.
           kCollect,
           {nullptr, "to stage 1", "MOVE", reservoir("Stage 1")},
           {nullptr, "first draw", "ASPIRATE", {{"txtVolume", 50}}},
           {nullptr, "first dispense", "DISPENSE", {}},
           {nullptr, "first eject", "TIPEJECT", {}},
           {nullptr, "level", "HOME", home},
           {"level", "loop", "REPEATLOOP", {{"txtLoop", 2}, {"txtTitle", QStringLiteral("Passes")}}},
           {"loop", "collect in pass", "TIPCOLLECT", {}},
           {nullptr,
            "draw",
            "ASPIRATE",
            {{"txtVolume", 50},
             {"chkPositionOffset", kOn},
             {"optPredefinedOffset", kOff},
             {"optSpecificOffset", kOn},
             {"cboXAxisOffset", QStringLiteral("Left")},
             {"txtXAxisOffset", 20}}},
           {nullptr, "dispense", "DISPENSE", {}},
           {nullptr, "back to stage 1", "MOVE", reservoir("Stage 1")},
           {nullptr, "eject", "TIPEJECT", {}},
           {nullptr, "to stage 3", "MOVE", reservoir("Stage 3")},
           {nullptr, "level again", "HOME", home}}};
}

// A Move to `stage` with `labware` there.
Step MoveTo(const char *name, const char *stage, const char *labware = nullptr) {
  firstrun::FieldValues fields{{"cboPosition", QString::fromLatin1(stage)}};
  if (labware)
    fields.push_back({"cboVesselType", QString::fromLatin1(labware)});
  return {nullptr, name, "MOVE", fields};
}
Step AspirateOf(const char *name, int volume, firstrun::FieldValues more = {}) {
  more.insert(more.begin(), {"txtVolume", volume});
  return {nullptr, name, "ASPIRATE", more};
}
// A Dispense of `volume` uL; 0: everything.
Step DispenseOf(const char *name, int volume) {
  if (volume == 0)
    return {nullptr, name, "DISPENSE", {}};
  return {nullptr, name, "DISPENSE", {{"optDispenseAll", kOff}, {"optVolume", kOn}, {"txtVolume", volume}}};
}
const Step kEject{nullptr, "eject", "TIPEJECT", {}};
const Step kMix{nullptr, "mix", "MIX", {}};

// The 96 channel head's tips hold 300 uL (the smaller of the head's and the
// tips' maximum). Liquid is drawn at stage 1 and given at stage 2, a Mix
// (5 uL, one cycle) in between with what `drawn` leaves held.
Sample MixAfter(const char *file, std::vector<Step> drawn) {
  Sample sample{file, "Mix with liquid held", {kCollect, MoveTo("to source", "Stage 1")}};
  sample.steps.insert(sample.steps.end(), drawn.begin(), drawn.end());
  sample.steps.push_back(kMix);
  sample.steps.push_back(MoveTo("to target", "Stage 2"));
  sample.steps.push_back(DispenseOf("dispense all", 0));
  sample.steps.push_back(kEject);
  return sample;
}

// The Procedure Library holds "Draw" { Aspirate 100 } and "Deep" { Aspirate
// 10 uL 12 mm below the top of the well }, in the order `drawFirst` gives.
// At the 96 Well Flat Bottom on stage 1 the Main Sequence calls "Deep"
// once, deeper than the plate's 10.67 mm wells (its own check refuses it;
// the run would still draw its 10 uL), then "Draw" in a loop of 3: 210 uL
// after the 2nd call, 310 uL in the 3rd, more than the 300 uL tips hold.
Sample TwoProcedures(bool drawFirst) {
  const Step draw[] = {{"library", "draw procedure", "SUBROUTINE", {{"txtName", QStringLiteral("Draw")}}},
                       {"draw procedure", "draw", "ASPIRATE", {{"txtVolume", 100}}}};
  firstrun::FieldValues deep = kTwelveBelowTheTop;
  deep.insert(deep.begin(), {"txtVolume", 10});
  const Step deepOnes[] = {{"library", "deep procedure", "SUBROUTINE", {{"txtName", QStringLiteral("Deep")}}},
                           {"deep procedure", "deep", "ASPIRATE", deep}};
  Sample sample{drawFirst ? "drawfirst.obs" : "deepfirst.obs", "Two procedures", {}};
  for (const Step *pair : drawFirst ? std::array{draw, deepOnes} : std::array{deepOnes, draw})
    sample.steps.insert(sample.steps.end(), pair, pair + 2);
  const Step main[] = {{"root", "collect", "TIPCOLLECT", {}},
                       MoveTo("to source", "Stage 1", "96 Well Flat Bottom"),
                       {nullptr, "call deep", "BRANCHTO", {{"cboList", QStringLiteral("Deep")}}},
                       kEject,
                       {"call deep", "loop", "REPEATLOOP", {{"txtLoop", 3}, {"txtTitle", QStringLiteral("Draws")}}},
                       {"loop", "call", "BRANCHTO", {{"cboList", QStringLiteral("Draw")}}}};
  sample.steps.insert(sample.steps.end(), std::begin(main), std::end(main));
  return sample;
}

std::vector<WalkCase> Cases() {
  return {
      // The second and third washes go as the first went; a wash of the
      // same values over the plate does not.
      {"washes met again", RepeatedWashes(false), "", {}},
      {"a wash met again over the plate",
       RepeatedWashes(true),
       "",
       {"Wash Tips would wash over the labware at Stage 1"}},
      // Half the reservoir's 80 mm width right of its centre: 32952 + 4000
      // steps of 0.01 mm, beyond X's 34000.
      {"predefined offset",
       ReservoirTransfer({{"optPredefinedOffset", kOn}, {"cboPredefinedOffset", 4}}),
       "",
       {"Aspirate", "The instrument would refuse \"MOVE X 36952\"", "(X 36952, limit 34000)"}},
      // 20 mm to the right: 32952 + 2000.
      {"specific offset",
       ReservoirTransfer({{"optPredefinedOffset", kOff},
                          {"optSpecificOffset", kOn},
                          {"cboXAxisOffset", QStringLiteral("Right")},
                          {"txtXAxisOffset", 20}}),
       "",
       {"The instrument would refuse \"MOVE X 34952\"", "(X 34952, limit 34000)", "9.52 mm too far",
        "its X axis offset of 20 mm right takes it there"}},
      // The offset's other side stays on the deck: 32952 - 2000.
      {"offset within travel",
       ReservoirTransfer({{"optPredefinedOffset", kOff},
                          {"optSpecificOffset", kOn},
                          {"cboXAxisOffset", QStringLiteral("Left")},
                          {"txtXAxisOffset", 20}}),
       "",
       {}},
      // The first pass washes at the station; the second where the first
      // pass's Move left the head.
      {"wash in a loop's second pass",
       {"loopwash.obs",
        "Wash, then visit the plate, three times",
        {kCollect,
         kToWash,
         {"to wash", "loop", "REPEATLOOP", {{"txtLoop", 3}}},
         {"loop", "wash", "WASHTIPS", {{"txtVolume", 50}}},
         {nullptr, "to plate", "MOVE", {{"cboPosition", QStringLiteral("Stage 1")}}}}},
       "",
       {"Wash Tips would wash over the labware at Stage 1", "the 2nd time it runs",
        "in pass 2 of 3 of the Repeat Loop"}},
      // A procedure that moves to the plate, called after the Move to the
      // wash station: the wash follows the run into the procedure.
      {"wash after a procedure moved to the plate",
       {"procwash.obs",
        "A procedure moves to the plate before the wash",
        {{"library", "procedure", "SUBROUTINE", {{"txtName", QStringLiteral("To the plate")}}},
         {"procedure", "move", "MOVE", {{"cboPosition", QStringLiteral("Stage 1")}}},
         {"root", "collect", "TIPCOLLECT", {}},
         kToWash,
         {nullptr, "call", "BRANCHTO", {{"cboList", QStringLiteral("To the plate")}}},
         {nullptr, "wash", "WASHTIPS", {{"txtVolume", 50}}}}},
       "",
       {"Wash Tips would wash over the labware at Stage 1"}},
      // And the reverse: the procedure takes the head to the wash station.
      {"wash after a procedure moved to the wash station",
       {"procwashok.obs",
        "A procedure moves to the wash station before the wash",
        {{"library", "procedure", "SUBROUTINE", {{"txtName", QStringLiteral("To the wash station")}}},
         {"procedure", "move", "MOVE", {{"cboPosition", QStringLiteral("Wash Station")}}},
         {"root", "collect", "TIPCOLLECT", {}},
         kToPlate,
         {nullptr, "call", "BRANCHTO", {{"cboList", QStringLiteral("To the wash station")}}},
         {nullptr, "wash", "WASHTIPS", {{"txtVolume", 50}}},
         {nullptr, "eject", "TIPEJECT", {}}}},
       "",
       {}},
      // The 1/8/12 module ejects its tips over the Tip Chute, then clears
      // it by 12.5 mm on X from the X axis's park position 0: -1250 steps of
      // 0.01 mm, the sign from the X axis line.
      {"tips ejected at the chute",
       {"chute.obs",
        "Tips on and off on the 1/8/12 module",
        {ToRack("8 channels"),
         kCollect,
         {nullptr, "to plate", "MOVE", SerialDiluteMove("8 channels", {{"cboPosition", QStringLiteral("Stage 1")}})},
         {nullptr, "to chute", "MOVE", SerialDiluteMove("8 channels", {{"cboPosition", QStringLiteral("Tip Chute")}})},
         {nullptr, "eject", "TIPEJECT", {}}},
        SerialDilute("Head Nest 1/8 Channel", "8 Channel Head 300 uL")},
       kEightChannels,
       {}},
      // The settings still record the 96/384 module: an 8-channel Move to
      // column 12 at stage 5 goes to X 28000 and SD X 30320, within travel.
      {"the file's module, not the settings'",
       {"eight.obs",
        "Column 12 at stage 5 with 8 channels",
        {ToRack("8 channels"),
         kCollect,
         {nullptr, "to plate", "MOVE",
          SerialDiluteMove(
              "8 channels",
              {{"cboPosition", QStringLiteral("Stage 5")}, {"cboColumnStart", "12"}, {"cboColumnEnd", "12"}})},
         {nullptr, "to chute", "MOVE", SerialDiluteMove("8 channels", {{"cboPosition", QStringLiteral("Tip Chute")}})},
         {nullptr, "eject", "TIPEJECT", {}}},
        SerialDilute("Head Nest 1/8 Channel", "8 Channel Head 300 uL")},
       kEightChannels,
       {}},
      // A Move to the Reservoir location moves the stage alone: the
      // serial-dilute axes stay where the Move to the wash station put the
      // 12-channel head (Y 200 mm), and the front offset in the reservoir
      // takes them half the 80 mm well further, to 240 mm (19200 steps at 80
      // a millimetre), beyond Y's 230 mm.
      {"serial-dilute offset",
       {"sdoffset.obs",
        "Aspirate at the reservoir after the wash station",
        {ToRack("12 channels"),
         kCollect,
         {nullptr, "to wash", "MOVE",
          SerialDiluteMove("12 channels", {{"cboPosition", QStringLiteral("Wash Station")}})},
         {nullptr, "to reservoir", "MOVE",
          SerialDiluteMove("12 channels", {{"cboPosition", QStringLiteral("Reservoir")},
                                           {"cboVesselType", QStringLiteral("Single Well Reservoir")}})},
         {nullptr,
          "aspirate",
          "ASPIRATE",
          {{"txtVolume", 50}, {"chkPositionOffset", kOn}, {"optPredefinedOffset", kOn}, {"cboPredefinedOffset", 6}}},
         {nullptr, "eject", "TIPEJECT", {}}},
        SerialDilute("Head Nest 12 Channel", "12 Channel Head 300 uL")},
       kTwelveChannels,
       {"The instrument would refuse \"MOVE SD_Y 19200\"", "limit 18400"}},
      // Tips collected in the Main Sequence are on when the procedure it
      // calls aspirates.
      {"a procedure aspirates with the tips collected before its call", ProcedureDraw("draw.obs", {}), "", {}},
      // A procedure's height is held to the labware the head is over at
      // its call, not to the labware the Main Sequence moves to last.
      {"a procedure's height over the shallow plate at its call",
       ProcedureDraw("drawdeep.obs", kTwelveBelowTheTop, "96 Well Flat Bottom", "96 Well PCR Plate"),
       "",
       {"Aspirate", "Z axis offset value cannot be greater than the well depth (10.67mm)"}},
      {"a procedure's height over the deep plate at its call",
       ProcedureDraw("drawok.obs", kTwelveBelowTheTop, "96 Well PCR Plate", "96 Well Flat Bottom"),
       "",
       {}},
      // The same procedure called over the deep plate, then over the
      // shallow one: checked at each call, refused at the second.
      {"a procedure called from two places",
       [] {
         Sample sample = ProcedureDraw("drawtwice.obs", kTwelveBelowTheTop, "96 Well PCR Plate", "96 Well PCR Plate");
         sample.steps.insert(
             sample.steps.end() - 1,
             {{nullptr,
               "to shallow",
               "MOVE",
               {{"cboPosition", QStringLiteral("Stage 3")}, {"cboVesselType", QStringLiteral("96 Well Flat Bottom")}}},
              {nullptr, "call again", "BRANCHTO", {{"cboList", QStringLiteral("Draw")}}},
              {nullptr, "dispense again", "DISPENSE", {}}});
         return sample;
       }(),
       "",
       {"Z axis offset value cannot be greater than the well depth (10.67mm) (in procedure \"Draw\" (its 2nd call)"}},
      // 50 uL a pass: 350 uL in the 7th pass, beyond the 300 uL tips.
      {"aspirates that add up over a loop's passes",
       AspirateLoop(false),
       "",
       {"The tips would hold 350 uL, more than their maximum of 300 uL", "the 7th time it runs",
        "in pass 7 of 8 of the Repeat Loop \"Transfers\""},
       {},
       // One row for the Aspirate, at the first pass that overfills.
       {"400 uL", "8th"}},
      {"a dispense in every pass", AspirateLoop(true), "", {}},
      // A fault of a command's own settings after the first line the
      // instrument would refuse: both are shown at once. The second
      // Aspirate's 5 mm offset is wider than half a 96 well flat bottom
      // plate's 6.96 mm wells.
      {"a command's own fault after a line beyond travel",
       [] {
         Sample sample = ReservoirTransfer({{"optPredefinedOffset", kOff},
                                            {"optSpecificOffset", kOn},
                                            {"cboXAxisOffset", QStringLiteral("Right")},
                                            {"txtXAxisOffset", 20}});
         sample.file = "twofaults.obs";
         sample.steps.insert(sample.steps.end() - 1, {nullptr,
                                                      "to flat",
                                                      "MOVE",
                                                      {{"cboPosition", QStringLiteral("Stage 3")},
                                                       {"cboVesselType", QStringLiteral("96 Well Flat Bottom")}}});
         sample.steps.insert(sample.steps.end() - 1, {nullptr,
                                                      "wide",
                                                      "ASPIRATE",
                                                      {{"txtVolume", 20},
                                                       {"chkPositionOffset", kOn},
                                                       {"optPredefinedOffset", kOff},
                                                       {"optSpecificOffset", kOn},
                                                       {"cboXAxisOffset", QStringLiteral("Right")},
                                                       {"txtXAxisOffset", 5}}});
         return sample;
       }(),
       "",
       {"The instrument would refuse \"MOVE X 34952\"",
        "X axis offset value cannot be greater than half the well width (3.48mm)"}},
      // Stage 3 taught at stage 1's X, as the stage positions page lets a
      // user teach it (the shipped deck has no upper stage over the lower
      // stage's X, so that no pass there differs from the one before only
      // in the slider).
      {"a pass that differs from the one before only in the slider",
       SliderPasses(),
       "",
       {"Aspirate", "The instrument would refuse \"MOVE X -2000\"", "(X -2000, limit -1350, slider open)",
        "in pass 2 of 2 of the Repeat Loop \"Passes\""},
       {{"Position_1", "Item3", "STAGE3,\"Stage 3\",PIPETTE,2000,3000,150,15,150,24,150,15,0,1,,1,1,3,0,0,0"}}},
      // What stands under the head. A Tip Collect over a plate presses the
      // bare head onto it: its end at the plate's top, -28640 + 14.22 /
      // 0.005 = -25796, its tip mounts 6.5 mm into the plate. The plate's
      // vessel type is PLATE, not TIPRACK: the command's own check refuses
      // it too, and its row tells how far the head would go in.
      {"a Tip Collect over a plate",
       EightChannelDeck("collectplate.obs", "Tips taken over a plate",
                        {EightChannelMove("to plate", "Stage 1", "96 Well Flat Bottom"), kCollect}),
       kEightChannels,
       {"Collect tip", "Tips are collected from a tip rack; the labware here is a 96 Well Flat Bottom",
        "\"MOVE Z -25796\" would drive the head into the deck: the head's end would stand 6.5 mm below the top of "
        "the 96 Well Flat Bottom at Stage 1"}},
      // A Tip Eject counts its height from the tipless head (no eject
      // height is set for the 300 uL tips): over the reservoir the head's
      // end goes to its 31.4 mm top, -23740 + 6280 = -17460, the tip end
      // to 31.4 - 51.5 = -20.1 mm, below the floor 31.4 - 27 = 4.4 mm up.
      {"a Tip Eject over the reservoir",
       EightChannelDeck("ejectreservoir.obs", "Tips ejected over the reservoir",
                        {ToRack("8 channels"),
                         kCollect,
                         EightChannelMove("to reservoir", "Reservoir", "Single Well Reservoir"),
                         {nullptr, "eject", "TIPEJECT", {}}}),
       kEightChannels,
       {"Eject pipette tip",
        "\"MOVE Z -17460\" would drive the head into the deck: the tip end would stand 24.5 mm below the floor of "
        "the Single Well Reservoir at Reservoir"}},
      // Over the plate: the tip end at 14.22 - 51.5 = -37.28 mm, the floor
      // at 14.22 - 10.67 = 3.55 mm.
      {"a Tip Eject over a plate",
       EightChannelDeck("ejectplate.obs", "Tips ejected over a plate",
                        {ToRack("8 channels"),
                         kCollect,
                         EightChannelMove("to plate", "Stage 1", "96 Well Flat Bottom"),
                         {nullptr, "eject", "TIPEJECT", {}}}),
       kEightChannels,
       {"Eject pipette tip",
        "\"MOVE Z -25796\" would drive the head into the deck: the tip end would stand 40.83 mm below the floor of "
        "the 96 Well Flat Bottom at Stage 1"}},
      // With an eject height of 45 mm for the 300 uL tips the eject over
      // the plate stops the head's end 14.22 + 45 mm above the stage, at
      // -28640 + 11844 = -16796, the tip end 59.22 - 51.5 = 7.72 mm up,
      // above the floor's 3.55 mm; the tips gone, the head rises to 5 mm
      // above the plate's top.
      {"a Tip Eject over a plate from a height that keeps the tips above its floor",
       EightChannelDeck("ejectabove.obs", "Tips ejected from above the plate's floor",
                        {ToRack("8 channels"),
                         kCollect,
                         EightChannelMove("to plate", "Stage 1", "96 Well Flat Bottom"),
                         {nullptr, "eject", "TIPEJECT", {}}}),
       kEightChannels,
       {},
       {{"TipType", "Item4", "\"300 uL Tips\",SERIALDILUTE,5,300,0,0,0,45,0,-9000,51.5,0,0,0,0,1,1,1,\"\",59,0,0,0"}}},
      // Back into the rack: the tips go 51.5 mm into the 64 mm rack, their
      // ends 12.5 mm above the stage.
      {"tips put back into the rack",
       EightChannelDeck(
           "ejectrack.obs", "Tips taken from the rack and put back",
           {ToRack("8 channels"), kCollect, ToRack("8 channels", "back to rack"), {nullptr, "eject", "TIPEJECT", {}}}),
       kEightChannels,
       {}},
      // The head put into its nest's slot and taken up again after a Move
      // over the tip rack, with the tips the settings record fitted: Head
      // Eject takes the head to the nest itself, where its end comes down
      // to the nest's depth on the XY stage and the 8-channel slot's
      // offset, 30.5 + 32 = 62.5 mm above the upper stage, the tips' ends
      // to 11 mm above it, 35.5 mm above the lower one: 28.5 mm below the
      // rack's top, were they over it.
      // Then tips on from that rack, a wash at the wash station (its wells
      // 40 mm deep in its 50 mm), and the tips down the chute.
      {"a head change at the nest and a wash",
       EightChannelDeck("headwash.obs", "Head changed, tips washed",
                        {ToRack("8 channels", "over rack"),
                         {nullptr, "head off", "HEADEJECT", {}},
                         {nullptr,
                          "head on",
                          "HEADCOLLECT",
                          {{"cboPosition", QStringLiteral("Head Nest 1/8 Channel")},
                           {"cboHeadType", QStringLiteral("8 Channel Head 300 uL")}}},
                         ToRack("8 channels", "back over rack"),
                         kCollect,
                         EightChannelMove("to wash", "Wash Station"),
                         {nullptr, "wash", "WASHTIPS", {{"txtVolume", 50}}},
                         EightChannelMove("to chute", "Tip Chute"),
                         {nullptr, "eject", "TIPEJECT", {}}}),
       kEightChannels,
       {}},
      // 200 uL drawn, 50 given back, 150 drawn: 300 uL held at the Mix.
      {"a mix with the tips full",
       MixAfter("mixfull.obs", {AspirateOf("draw 200", 200), MoveTo("give", "Stage 2"), DispenseOf("give 50", 50),
                                MoveTo("back", "Stage 1"), AspirateOf("draw 150", 150)}),
       "",
       {"Mix", "The tips hold 300 uL: Mix starts with empty tips"},
       {},
       {"The tips would hold"}},
      // Everything given back before the Mix: the tips are empty again.
      {"a mix after everything was given back",
       MixAfter("mixempty.obs", {AspirateOf("draw 200", 200), DispenseOf("give all", 0)}),
       "",
       {}},
      // Exactly the tips' 300 uL, in two draws, given in two halves.
      {"the tips filled to their maximum",
       {"full.obs",
        "Exactly 300 uL",
        {kCollect, MoveTo("to source", "Stage 1"), AspirateOf("draw 200", 200), AspirateOf("draw 100", 100),
         MoveTo("to target", "Stage 2"), DispenseOf("give 150", 150), DispenseOf("give the rest", 150), kEject}},
       "",
       {}},
      {"a dispense with nothing held",
       {"dispenseempty.obs",
        "Dispense 50 uL with empty tips",
        {kCollect, MoveTo("to target", "Stage 2"), DispenseOf("give 50", 50), kEject}},
       "",
       {"Dispense 50ul", "The volume to dispense (50ul) is more than the tips hold (0ul)."}},
      {"a dispense of more than was drawn",
       {"dispensemore.obs",
        "Aspirate 50 uL, dispense 100 uL",
        {kCollect, MoveTo("to source", "Stage 1"), AspirateOf("draw 50", 50), MoveTo("to target", "Stage 2"),
         DispenseOf("give 100", 100), kEject}},
       "",
       {"Dispense 100ul", "The volume to dispense (100ul) is more than the tips hold (50ul)."}},
      // An Aspirate refused for its height still draws its 200 uL in the
      // run's picture: the next one's 150 uL make 350.
      {"an aspirate refused for its height still draws",
       {"deepdraw.obs",
        "A deep Aspirate, then another",
        {kCollect, MoveTo("to source", "Stage 1", "96 Well Flat Bottom"),
         [] {
           Step deep = AspirateOf("deep", 200);
           deep.fields.insert(deep.fields.end(), kTwelveBelowTheTop.begin(), kTwelveBelowTheTop.end());
           return deep;
         }(),
         AspirateOf("draw 150", 150), MoveTo("to target", "Stage 2"), DispenseOf("give all", 0), kEject}},
       "",
       {"Z axis offset value cannot be greater than the well depth (10.67mm)",
        "Aspirate 150ul | The tips would hold 350 uL, more than their maximum of 300 uL"}},
      // 250 uL and 250 uL: 500 uL, which would also take the plunger to S
      // 1800 + 500 x 80 = 41800, beyond its travel. Told in microlitres.
      {"an overfill beyond the plunger's travel",
       {"overfill.obs",
        "Aspirate 250 uL twice",
        {kCollect, MoveTo("to source", "Stage 1"), AspirateOf("draw 250", 250), AspirateOf("again 250", 250),
         MoveTo("to target", "Stage 2"), DispenseOf("give all", 0), kEject}},
       "",
       {"The tips would hold 500 uL, more than their maximum of 300 uL"},
       {},
       {"MOVE S", "mm too far"}},
      // Stage 5 taught beyond X's far limit of 34000: the Move's well A1
      // there (the 96 Well Flat Bottom's A1 is the library's reference A1,
      // so the plate adds nothing) is what lies beyond.
      {"a well beyond travel",
       {"wellbeyond.obs",
        "A Move to a stage taught beyond travel",
        {kCollect, MoveTo("to plate", "Stage 5", "96 Well Flat Bottom"), kEject}},
       "",
       {"The instrument would refuse \"MOVE X 35000\"", "(X 35000, limit 34000)",
        "its target, well A1 at Stage 5, lies beyond"},
       {{"Position_1", "Item5", "STAGE5,\"Stage 5\",PIPETTE,35000,3000,280,15,280,24,280,15,0,1,,1,1,5,0,0,0"}}},
      // The procedure file's Aspirate has the key of the sequence's own
      // Aspirate ("ASPIRATE.5" in both: the third command each file adds),
      // and runs once: 100 uL and 250 uL are 350 uL there.
      {"a procedure of another file called once",
       {"callsother.obs",
        "Draws here and in a procedure of another file",
        {kCollect,
         MoveTo("to source", "Stage 1"),
         AspirateOf("draw 100", 100),
         {nullptr,
          "call",
          "BRANCHTO",
          {{"chkThisFile", kOff},
           {"chkDifferentFile", kOn},
           {"txtFilename", QStringLiteral("procs.obs")},
           {"txtPath", QStringLiteral("@data")},
           {"cboList", QStringLiteral("Draw")}}},
         MoveTo("to target", "Stage 2"),
         DispenseOf("give all", 0),
         kEject}},
       "",
       {"Aspirate 250ul (procs.obs)", "The tips would hold 350 uL, more than their maximum of 300 uL",
        "in procedure \"Draw\""},
       {},
       {"time it runs"},
       Sample{"procs.obs",
              "A procedure that draws",
              {{"library", "procedure", "SUBROUTINE", {{"txtName", QStringLiteral("Draw")}}},
               {"procedure", "to source", "MOVE", {{"cboPosition", QStringLiteral("Stage 1")}}},
               AspirateOf("draw 250", 250)}}},
      // The head put back in its nest and taken up again: the walk asks
      // no tag of it (the head in the nest is the operator's to load) and
      // the run, which reads the simulated instrument's tag, completes.
      {"the head put back and taken up again",
       {"headchange.obs",
        "Head Eject and Head Collect on the 1/8/12 module",
        {{nullptr, "to chute", "MOVE", SerialDiluteMove("8 channels", {{"cboPosition", QStringLiteral("Tip Chute")}})},
         {nullptr, "head off", "HEADEJECT", {}},
         {nullptr,
          "head on",
          "HEADCOLLECT",
          {{"cboPosition", QStringLiteral("Head Nest 1/8 Channel")},
           {"cboHeadType", QStringLiteral("8 Channel Head 300 uL")}}}},
        SerialDilute("Head Nest 1/8 Channel", "8 Channel Head 300 uL")},
       kEightChannels,
       {}},
      // Three faults the run would meet one after the other: all told.
      {"every fault of the run at once",
       {"threefaults.obs",
        "A dispense with nothing held, an overfill, a mix with liquid",
        {kCollect, MoveTo("to target", "Stage 2"), DispenseOf("give 50", 50), MoveTo("to source", "Stage 1"),
         AspirateOf("draw 200", 200), AspirateOf("draw 150", 150), kMix, MoveTo("back", "Stage 2"),
         DispenseOf("give all", 0), kEject}},
       "",
       {"The volume to dispense (50ul) is more than the tips hold (0ul).",
        "Aspirate 150ul | The tips would hold 350 uL, more than their maximum of 300 uL",
        "The tips hold 350 uL: Mix starts with empty tips"}},
      // Both faults, whichever procedure the library holds first.
      {"two procedures, the one called in a loop first",
       TwoProcedures(true),
       "",
       {"The tips would hold 310 uL, more than their maximum of 300 uL", "the 3rd time it runs",
        "Z axis offset value cannot be greater than the well depth (10.67mm)"}},
      {"two procedures, the one called once first",
       TwoProcedures(false),
       "",
       {"The tips would hold 310 uL, more than their maximum of 300 uL", "the 3rd time it runs",
        "Z axis offset value cannot be greater than the well depth (10.67mm)"}},
  };
}

// Loops and calls nested three deep: the Main Sequence's loop of 2 passes
// calls "Middle", whose loop of 2 passes calls "Inner", whose loop of 2
// passes ejects the tips. The only Move stands in a loop of no passes
// before them, which never runs.
Sample ThreeDeep() {
  return {"threedeep.obs",
          "Loops and calls nested three deep",
          {{"library", "inner", "SUBROUTINE", {{"txtName", QStringLiteral("Inner")}}},
           {"inner", "inner loop", "REPEATLOOP", {{"txtLoop", 2}, {"txtTitle", QStringLiteral("Inner passes")}}},
           {"inner loop", "eject", "TIPEJECT", {}},
           {"library", "middle", "SUBROUTINE", {{"txtName", QStringLiteral("Middle")}}},
           {"middle", "middle loop", "REPEATLOOP", {{"txtLoop", 2}, {"txtTitle", QStringLiteral("Middle passes")}}},
           {"middle loop", "call inner", "BRANCHTO", {{"cboList", QStringLiteral("Inner")}}},
           // (A command added under the Main Sequence goes first in it.)
           {"root", "outer loop", "REPEATLOOP", {{"txtLoop", 2}, {"txtTitle", QStringLiteral("Outer passes")}}},
           {"outer loop", "call middle", "BRANCHTO", {{"cboList", QStringLiteral("Middle")}}},
           {"root", "never", "REPEATLOOP", {{"txtLoop", 0}, {"txtTitle", QStringLiteral("Never")}}},
           {"never", "early move", "MOVE", {{"cboPosition", QStringLiteral("Stage 1")}}}}};
}

// The editor's check of its tree goes over the run in the order Validate
// File does: after the last edit, before any Validate File, the tree shows
// failing exactly the commands the rows name. A Tip Eject needs a Move
// before it in the run, and none runs before the one in "Inner": it alone
// fails.
TEST(OneOrder, TheTreesMarksAfterAnEditAreTheRowsOfValidateFile) {
  ASSERT_TRUE(firstrun::PrepareDataFolder());
  std::unique_ptr<Application> app = firstrun::StartProgram({});
  frmMain &main = app->Main();
  EditorWindow *window = firstrun::BuildSample(main, ThreeDeep());
  ASSERT_TRUE(window);
  QStringList expected;
  QStringList marked;
  for (const auto &record : window->Document()) {
    if (!record->Selected || record->Key.contains(runstate::QueryKey()))
      continue;
    if (record->Key.startsWith(QLatin1String("TIPEJECT.")))
      expected.append(record->Key);
    if (QTreeWidgetItem *node = window->Editor().Node(record->Key))
      if (frmSequenceEditor::NodeImageKey(node).endsWith(QLatin1String("INVALID")))
        marked.append(record->Key);
  }
  ASSERT_EQ(expected.size(), 1);
  main.mnuRunValidateFile_Click();
  frmValidate *validate = app->Chain().ValidateWindow();
  ASSERT_TRUE(validate);
  QStringList named;
  for (const FailRow &row : validate->Pass().Rows())
    if (row.File.isEmpty())
      named.append(row.Key);
  named.sort();
  marked.sort();
  EXPECT_EQ(named, expected) << FailRows(*validate);
  EXPECT_EQ(marked, expected) << FailRows(*validate);
  validate->close();
  firstrun::CloseProgram(app);
}

class WalkCases : public ::testing::TestWithParam<int> {};

TEST_P(WalkCases, AcceptedRunsThroughRefusedNamesTheLine) {
  WalkCase c = Cases().at(size_t(GetParam()));
  SCOPED_TRACE(c.name);
  ASSERT_TRUE(firstrun::PrepareDataFolder());
  // A call of another file names it in the test's data folder.
  for (Step &step : c.sample.steps)
    for (auto &[field, value] : step.fields)
      if (value == QStringLiteral("@data"))
        value = testsupport::DataDir();
  // A file for the 1/8/12 module needs the configuration to offer it (the
  // module no longer excluded, as Tools > Options sets it), from the start.
  if (QByteArray(c.scenario).contains("mech SD")) {
    IniHelper().WriteValue(QStringLiteral("Modules"), QStringLiteral("KVXExcluded"),
                           testsupport::DataDir() + QStringLiteral("/Pellion.new"), QStringLiteral("0"));
    // (and calibrated for it, as its calibration tool leaves it)
    IniHelper().WriteValue(QStringLiteral("DeviceType"), QStringLiteral("SerialDiluteIsCalibrated"),
                           testsupport::DataDir() + QStringLiteral("/Pellion.new"), QStringLiteral("1"));
    // The simulated instrument's memory holds no serial-dilute calibration to compare with.
    IniHelper().WriteValue(QStringLiteral("DeviceType"), QStringLiteral("VerifyCalibrationData"),
                           testsupport::DataDir() + QStringLiteral("/Pellion.new"), QStringLiteral("0"));
  }
  for (const auto &[section, key, value] : c.configuration)
    IniHelper().WriteValue(QString::fromLatin1(section), QString::fromLatin1(key),
                           testsupport::DataDir() + QStringLiteral("/Pellion.new"), QString::fromLatin1(value));
  firstrun::DefaultSimulator sim;
  const QString scenario =
      testsupport::WriteFile(testsupport::DataDir() + QStringLiteral("/scenario.txt"), QByteArray(c.scenario));
  ASSERT_TRUE(sim.Start({QStringLiteral("--scenario"), scenario}));
  std::unique_ptr<Application> app = firstrun::StartProgram({});
  frmMain &main = app->Main();
  if (c.procedures) {
    // Made in an editor of its own and saved beside the sequence.
    EditorWindow *procedures = firstrun::BuildSample(main, *c.procedures);
    ASSERT_TRUE(procedures);
    CmdFields &document = procedures->Document();
    document.FileInfo().Path = testsupport::DataDir();
    document.FileInfo().Filename = QString::fromLatin1(c.procedures->file);
    ASSERT_TRUE(document.SaveFile(procedures->Editor().CmdTemplates().get())) << document.LastError().toStdString();
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
    procedures->close();
    QCoreApplication::processEvents();
    testsupport::Dialogs().Clear();
  }
  EditorWindow *window = firstrun::BuildSample(main, c.sample);
  ASSERT_TRUE(window);
  main.mnuRunValidateFile_Click();
  frmValidate *validate = app->Chain().ValidateWindow();
  ASSERT_TRUE(validate);
  const std::string rows = FailRows(*validate);
  for (const char *text : c.absent)
    EXPECT_EQ(rows.find(text), std::string::npos) << text << " in:\n" << rows;
  // The tree's marks say what the rows say: a command of this file is shown
  // failing exactly when a row names it.
  for (const auto &record : window->Document()) {
    if (!record->Selected || record->Key.contains(runstate::QueryKey()))
      continue;
    const auto &failRows = validate->Pass().Rows();
    const bool named = std::any_of(failRows.cbegin(), failRows.cend(), [&](const FailRow &row) {
      return row.File.isEmpty() && row.Key.compare(record->Key, Qt::CaseInsensitive) == 0;
    });
    EXPECT_EQ(record->Valid, !named) << record->Key.toStdString() << "\n" << rows;
    if (QTreeWidgetItem *node = window->Editor().Node(record->Key))
      EXPECT_EQ(frmSequenceEditor::NodeImageKey(node).endsWith(QLatin1String("INVALID")), named)
          << record->Key.toStdString();
  }
  if (c.refusal.empty()) {
    EXPECT_TRUE(validate->Valid()) << rows;
    main.mnuRunStart_Click();
    FrmRun *run = app->RunWindow();
    ASSERT_TRUE(run) << "the run window did not open";
    {
      testsupport::OperatorHand hand;
      run->Start();
    }
    EXPECT_EQ(run->Panel(1)->text().trimmed(), QStringLiteral("Run completed, ready"))
        << sim.Received().join(u'\n').toStdString();
    if (qEnvironmentVariableIsSet("ORBELLE_DUMP_SAMPLES"))
      std::fprintf(stderr, "%s\n", qPrintable(sim.Received().join(u' ')));
  } else {
    EXPECT_FALSE(validate->Valid());
    for (const char *text : c.refusal)
      EXPECT_NE(rows.find(text), std::string::npos) << text << " not in:\n" << rows;
    // Validation talks to no instrument.
    EXPECT_TRUE(sim.Received().isEmpty()) << sim.Received().join(u'\n').toStdString();
  }
  firstrun::CloseProgram(app);
}

// A loop of a thousand passes is walked until a pass starts, or comes to
// stand after its first Move, as the one before it did; where the passes
// passed over leave the head decides the wash after the loop, as it decides
// the run's.
TEST(LongLoop, TheWashAfterItFollowsTheLastPass) {
  const struct {
    const char *last; // where each pass ends
    bool valid;
  } cases[] = {{"Stage 1", false}, {"Wash Station", true}};
  ASSERT_TRUE(firstrun::PrepareDataFolder());
  std::unique_ptr<Application> app = firstrun::StartProgram({});
  frmMain &main = app->Main();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.last);
    const QString first =
        QString::fromLatin1(c.last) == u"Stage 1" ? QStringLiteral("Wash Station") : QStringLiteral("Stage 1");
    const Sample sample{"longloop.obs",
                        "A thousand passes, then a wash",
                        {kCollect,
                         kToWash,
                         {nullptr, "wash", "WASHTIPS", {{"txtVolume", 50}}},
                         // (added after the Move, before the wash)
                         {"to wash", "loop", "REPEATLOOP", {{"txtLoop", 1000}}},
                         {"loop", "first", "MOVE", {{"cboPosition", first}}},
                         {nullptr, "last", "MOVE", {{"cboPosition", QString::fromLatin1(c.last)}}}}};
    EditorWindow *window = firstrun::BuildSample(main, sample);
    ASSERT_TRUE(window);
    main.mnuRunValidateFile_Click();
    frmValidate *validate = app->Chain().ValidateWindow();
    ASSERT_TRUE(validate);
    const std::string rows = FailRows(*validate);
    EXPECT_EQ(validate->Valid(), c.valid) << rows;
    // The Main Sequence, the Tip Collect, the Move and the loop's own entry,
    // the first pass, the first Move of the second pass at most, and the
    // wash: the passes after those were passed over, so the verdict above
    // is the one the skipping gives.
    EXPECT_LE(RunWalk::WalkedForTests(), 1 + 2 + 1 + 2 + 1 + 1);
    if (!c.valid) {
      EXPECT_NE(rows.find("Wash Tips would wash over the labware at Stage 1"), std::string::npos) << rows;
      EXPECT_EQ(rows.find("time it runs"), std::string::npos) << "the wash runs once:\n" << rows;
    }
    // Validated again unchanged: a file found valid is not checked or walked
    // again (its run list is built again); one found invalid is checked in
    // full and refused again.
    validate->close();
    main.mnuRunValidateFile_Click();
    validate = app->Chain().ValidateWindow();
    ASSERT_TRUE(validate);
    EXPECT_EQ(validate->Pass().ShortPathTaken(), c.valid);
    EXPECT_EQ(validate->Valid(), c.valid) << FailRows(*validate);
    validate->close();
    testsupport::Dialogs().QueueMsgBoxResult(msgbox::No);
    window->close();
    QCoreApplication::processEvents();
    testsupport::Dialogs().Clear();
  }
  firstrun::CloseProgram(app);
}

// A command met again with the values it had, where it was met before, goes
// as it went: the walk puts back what it left rather than walking it again.
// The first wash leaves the wash pumps known to the instrument, so the
// second transfer meets everything as the first did but them and is walked
// whole. The third meets everything as the second did but the syringe, which
// no command reads back: its Move to the plate, its Move to the wash station
// and its wash are put back. The one wash met over the plate is walked, and
// refused (the table above).
TEST(KeptOutcomes, ACommandMetAgainWhereItWasMetIsNotWalkedAgain) {
  ASSERT_TRUE(firstrun::PrepareDataFolder());
  std::unique_ptr<Application> app = firstrun::StartProgram({});
  frmMain &main = app->Main();
  EditorWindow *window = firstrun::BuildSample(main, RepeatedWashes(false));
  ASSERT_TRUE(window);
  main.mnuRunValidateFile_Click();
  frmValidate *validate = app->Chain().ValidateWindow();
  ASSERT_TRUE(validate);
  EXPECT_TRUE(validate->Valid()) << FailRows(*validate);
  // The Main Sequence, the Tip Collect, the first and second transfers with
  // their washes (six commands each), the third's Aspirate, Move and
  // Dispense, the Tip Eject.
  EXPECT_EQ(RunWalk::WalkedForTests(), 1 + 1 + 6 + 6 + 3 + 1);
  validate->close();
  firstrun::CloseProgram(app);
}

// The walk keeps what an entry left apart from the syringe position the run
// notes after an aspirate, for no command reads it back. A sequence of every
// command that sends the instrument anything is carried through its passes
// twice, the second time with that position changed before every entry: the
// same lines are sent, and every entry leaves the run state as it did but
// for that position.
TEST(KeptOutcomes, NoCommandReadsBackTheSyringePositionTheRunNotes) {
  ASSERT_TRUE(firstrun::PrepareDataFolder());
  std::unique_ptr<Application> app = firstrun::StartProgram({});
  frmMain &main = app->Main();
  const Sample sample{"everycommand.obs",
                      "Every command that sends",
                      {kCollect,
                       kToPlate,
                       {nullptr, "mix", "MIX", {}},
                       {nullptr, "aspirate", "ASPIRATE", {{"txtVolume", 50}}},
                       {nullptr, "dispense", "DISPENSE", {}},
                       {nullptr, "again", "ASPIRATE", {{"txtVolume", 80}}},
                       {nullptr, "dispense again", "DISPENSE", {}},
                       kToWash,
                       {nullptr, "wash", "WASHTIPS", {{"txtVolume", 50}}},
                       {nullptr, "eject", "TIPEJECT", {}},
                       {nullptr, "speed", "SPEEDCONTROL", {}},
                       {nullptr, "pump", "PUMPCONTROL", {}},
                       {nullptr, "delay", "DELAY", {}},
                       {nullptr, "home", "HOME", {}}}};
  EditorWindow *window = firstrun::BuildSample(main, sample);
  ASSERT_TRUE(window);
  main.mnuRunValidateFile_Click();
  if (frmValidate *validate = app->Chain().ValidateWindow()) {
    EXPECT_TRUE(validate->Valid()) << FailRows(*validate);
    validate->close();
  }
  const auto built = window->RunCmdFields();
  ASSERT_TRUE(built);
  const auto templates = window->Editor().CmdTemplates();
  CurrentRecords records;
  LoadCurrentRecords(records);

  QStringList sent[2];
  QByteArray left[2];
  QStringList kinds;
  for (int run = 0; run < 2; ++run) {
    CmdFields list;
    runstate::EnsureQuery(list);
    const auto query = runstate::Query(list);
    runpasses::ResetQuery(*query, records);
    InstrumentModel model(records);
    qint32 elsewhere = 1000;
    for (const auto &entry : *built) {
      if (entry->Key == runstate::QueryKey() || !entry->Selected)
        continue;
      const QString kind = entry->Key.section(u'.', 0, 0).toUpper();
      const auto command = templates->Item(kind);
      if (!command || !command->Form())
        continue;
      const auto copy = list.AddFields(nullptr, entry->ParentKey, entry->Key);
      ASSERT_TRUE(copy);
      copy->ShareFieldsOf(*entry);
      if (run == 1)
        query->SetValue(runstate::key::CurrentS, QVariant::fromValue(elsewhere += 777));
      else
        kinds.append(kind);
      QStringList lines;
      const auto refusal = testsupport::WalkEntry(*command->Form(), list, entry->Key, model, records, &lines);
      EXPECT_FALSE(refusal) << kind.toStdString() << ": " << (refusal ? refusal->Reason.toStdString() : "");
      sent[run] += lines;
      // What each entry leaves, the syringe position aside.
      ASSERT_TRUE(AppendRecordValuesKey(*query, left[run], query->Get(runstate::key::CurrentS)));
    }
  }
  for (const char *kind : {"TIPCOLLECT", "MOVE", "ASPIRATE", "MIX", "DISPENSE", "WASHTIPS", "TIPEJECT", "SPEEDCONTROL",
                           "PUMPCONTROL", "DELAY", "HOME"})
    EXPECT_TRUE(kinds.contains(QString::fromLatin1(kind))) << kind;
  EXPECT_FALSE(sent[0].isEmpty());
  EXPECT_EQ(sent[0].join(u'\n').toStdString(), sent[1].join(u'\n').toStdString());
  EXPECT_FALSE(left[0].isEmpty());
  EXPECT_EQ(left[0], left[1]);
  firstrun::CloseProgram(app);
}

INSTANTIATE_TEST_SUITE_P(Routes, WalkCases, ::testing::Range(0, int(Cases().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                           std::string name = Cases().at(size_t(info.param)).name;
                           for (char &ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           return name;
                         });

} // namespace
