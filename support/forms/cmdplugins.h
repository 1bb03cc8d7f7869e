#pragma once
// The constants of the twenty-six command plug-ins.
//
// A command plug-in's Connect object has no logic of its own: every ICmd
// member but Form and ObjectParent answers a constant of the plug-in. The
// constants live here, in one table, so the plug-ins cannot drift apart and
// each one picks its row by its CmdPlugin id (see cmdconnect.h).
//
// Keys are spelled exactly as listed, mixed case included: they become the
// template keys and the first part of every command key of the type.

#include <QString>
#include <QtGlobal>

#include <array>
#include <string_view>

// One id per command plug-in, in table order.
enum class CmdPlugin : int {
  Aspirate,
  Dispense,
  Move,
  TipCollect,
  HeadCollect,
  TipEject,
  HeadEject,
  WashTips,
  Mix,
  Home,
  SpeedControl,
  Delay,
  StageMap,
  PumpControl,
  MainSequence,
  SubRoutineSection,
  SubRoutine,
  ExternalSubRoutine,
  RepeatLoop,
  BranchTo,
  GlobalValue,
  GlobalValueAssign,
  GlobalValueExport,
  ScriptFileExecute,
  Shell,
  Note,
};

struct CmdPluginInfo {
  CmdPlugin Id;
  // The plug-in's library (deliverable) name; its component identifier is
  // Library + ".Connect".
  std::string_view Library;
  std::string_view Key;
  // String 1101 of the plug-in in language 1: the form's title.
  std::string_view Title;
  std::string_view ModuleName;
  bool Intrinsic;
  bool Children;
  qint16 ChildType;
  qint16 ParentType;
  bool Root;
  bool GlobalValues;

  // Instrument commands and the external procedure file carry on when their
  // form fails to load or unload; the other intrinsic commands fail their
  // creation instead.
  constexpr bool IgnoresFormFailure() const { return !Intrinsic || Library == "OBExternalSubRoutine"; }

  QString LibraryText() const { return QString::fromLatin1(Library.data(), qsizetype(Library.size())); }
  QString KeyText() const { return QString::fromLatin1(Key.data(), qsizetype(Key.size())); }
  QString TitleText() const { return QString::fromLatin1(Title.data(), qsizetype(Title.size())); }
  QString ModuleNameText() const { return QString::fromLatin1(ModuleName.data(), qsizetype(ModuleName.size())); }
};

namespace cmdplugins_detail {
constexpr bool F = false;
constexpr bool T = true;
} // namespace cmdplugins_detail

// clang-format off
inline constexpr std::array<CmdPluginInfo, 26> kCmdPlugins = [] {
  using namespace cmdplugins_detail;
  using P = CmdPlugin;
  return std::array<CmdPluginInfo, 26>{{
    // id                    library                 key                   title                           module       intr chld ct pt root gv
    {P::Aspirate,           "OBPAspirate",          "ASPIRATE",           "Aspirate",                     "Pellion",   F, F, 3, 1, F, T},
    {P::Dispense,           "OBPDispense",          "DISPENSE",           "Dispense",                     "Pellion",   F, F, 3, 1, F, T},
    {P::Move,               "OBPMove",              "MOVE",               "Move to Position",             "Pellion",   F, F, 3, 1, F, T},
    {P::TipCollect,         "OBPTipCollect",        "TipCollect",         "Collect Pipette Tips",         "Pellion",   F, F, 3, 1, F, T},
    {P::HeadCollect,        "OBPHeadCollect",       "HeadCollect",        "Collect Pipette Head",         "Pellion",   F, F, 3, 1, F, T},
    {P::TipEject,           "OBPTipEject",          "TipEject",           "Eject Pipette Tips",           "Pellion",   F, F, 3, 1, F, T},
    {P::HeadEject,          "OBPHeadEject",         "HeadEject",          "Eject Pipette Head",           "Pellion",   F, F, 3, 1, F, T},
    {P::WashTips,           "OBPWashTips",          "WASHTIPS",           "Wash Tips",                    "Pellion",   F, F, 3, 1, F, T},
    {P::Mix,                "OBPMix",               "MIX",                "Mix",                          "Pellion",   F, F, 3, 1, F, T},
    {P::Home,               "OBPHome",              "Home",               "Home Axes",                    "Pellion",   F, F, 3, 1, F, T},
    {P::SpeedControl,       "OBPSpeedControl",      "SPEEDCONTROL",       "Speed Control",                "Pellion",   F, F, 3, 1, F, T},
    {P::Delay,              "OBPDelay",             "DELAY",              "Delay",                        "Pellion",   F, F, 3, 1, F, T},
    {P::StageMap,           "OBPStageMap",          "StageMap",           "Stage Map",                    "Pellion",   F, F, 3, 1, F, T},
    {P::PumpControl,        "OBPPumpControl",       "PUMPCONTROL",        "Pump Control",                 "Pellion",   F, F, 3, 1, F, T},
    {P::MainSequence,       "OBMainSequence",       "MAINSEQUENCE",       "Main Sequence",                "Intrinsic", T, T, 1, 0, T, F},
    {P::SubRoutineSection,  "OBSubRoutineSection",  "SUBROUTINESECTION",  "Procedure Library",            "Intrinsic", T, T, 2, 0, T, F},
    {P::SubRoutine,         "OBSubRoutine",         "SUBROUTINE",         "Procedure",                    "Intrinsic", T, T, 1, 2, F, F},
    {P::ExternalSubRoutine, "OBExternalSubRoutine", "EXTERNALSUBROUTINE", "External Procedure File",      "Intrinsic", T, T, 2, 2, F, F},
    {P::RepeatLoop,         "OBRepeatLoop",         "REPEATLOOP",         "Group Commands",               "Intrinsic", T, T, 1, 1, F, T},
    {P::BranchTo,           "OBBranchTo",           "BRANCHTO",           "Call Procedure",               "Intrinsic", T, F, 1, 1, F, F},
    {P::GlobalValue,        "OBGlobalValue",        "GLOBALVALUE",        "Global Value",                 "Intrinsic", T, F, 3, 1, F, F},
    {P::GlobalValueAssign,  "OBGlobalValueAssign",  "GLOBALVALUEASSIGN",  "Assign Global Value",          "Intrinsic", T, F, 4, 3, F, F},
    {P::GlobalValueExport,  "OBGlobalValueExport",  "GLOBALVALUEEXPORT",  "Export Global Value",          "Intrinsic", T, F, 3, 1, F, F},
    {P::ScriptFileExecute,  "OBScriptFileExecute",  "SCRIPTFILEEXECUTE",  "Script File Execution",        "Intrinsic", T, F, 3, 1, F, T},
    {P::Shell,              "OBShell",              "SHELL",              "Execute External Application", "Intrinsic", T, F, 1, 1, F, T},
    {P::Note,               "OBNote",               "NOTE",               "Notepad",                      "Intrinsic", T, F, 3, 1, F, F},
  }};
}();
// clang-format on

// The row of a plug-in.
constexpr const CmdPluginInfo &CmdPluginRow(CmdPlugin id) { return kCmdPlugins[std::size_t(id)]; }

// The row whose library name is `library` (exact spelling), or nullptr.
constexpr const CmdPluginInfo *FindCmdPlugin(std::string_view library) {
  for (const auto &row : kCmdPlugins)
    if (row.Library == library)
      return &row;
  return nullptr;
}

// The table is in id order, so CmdPluginRow is a plain index.
static_assert([] {
  for (std::size_t i = 0; i < kCmdPlugins.size(); ++i)
    if (std::size_t(kCmdPlugins[i].Id) != i)
      return false;
  return true;
}());
