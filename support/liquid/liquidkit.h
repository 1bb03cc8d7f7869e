#pragma once
// What the liquid commands (Aspirate, Dispense, Mix, Wash Tips) share: the
// height and tip-offset lists of their pages with the twelve list pictures,
// the instrument set-up a main pass works with, the height targets, the tip
// offsets, the return to the queried position, the tip touch, and the offset,
// Z and depth checks of their validation.
//
// The commands differ in a few documented points, which the callers choose:
// how the lateral moves of a tip touch are rounded, whether the serial-dilute
// positions are asked for by the module's kind or by the presence of the SD_X
// axis, whether the Z reference takes the tip's depth when the tip record has
// a caption or when it has a key, and whether the depth messages speak of a
// "depth" or a "height".
//
// Rounding: R is halves away from zero (conv::StepRound), E halves to even
// (conv::ToInt32). A target that does not fit a motor position writes no line.

#include "currentrecords.h"
#include "instrumenttext.h"
#include "records.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class CmdFields;
class Fields;
class ImageCombo;

namespace liquidkit {

// One item of an image-combo list: its key (also its picture) and its text.
struct ListItem {
  QString Key;
  QString Text;
};

// Heights: WELLTOP "Well top", WELLBOTTOM "Well bottom", ASPIRATE "Aspirate
// height", DISPENSE "Dispense height".
const QList<ListItem> &HeightItems();
// Offset positions: TOPLEFT "Back left corner" .. LEFT "Left side" (eight).
const QList<ListItem> &OffsetPositionItems();

// The 16-pixel picture of one of the twelve list keys (the tip-touch keys,
// WELLTOP, ASPIRATE and DISPENSE); a null pixmap for another key.
QPixmap ListPicture(const QString &key, int size = 16);

// Each fill empties the list, adds its items with their pictures and selects
// the first item.
void FillHeightList(ImageCombo *combo);
void FillOffsetPositionList(ImageCombo *combo);

// The upper-cased text of the item at the 1-based position a command field
// holds; "" when there is no combo, no such item or the value is no number.
QString ItemTextAt(const ImageCombo *combo, const QVariant &position);

enum class Rounding { HalfAwayFromZero, HalfToEven };
// Whether the query pass asks for SD_X and SD_Y when the module's kind is
// "SERIALDILUTE", or when the SD_X axis is listed for the device and module.
enum class SerialDiluteQuery { ByModuleKind, BySDXAxis };
// Whether the Z reference counts the tip's own depth when the tip record has
// a caption, or when it has a key (otherwise the head's mount depth).
enum class TipDepthBy { Caption, Key };

std::optional<qint32> Round(double steps, Rounding rule);

// The positions a query pass read back.
struct Queried {
  qint32 S = 0, X = 0, Y = 0, Z = 0, SDX = 0, SDY = 0;
};

// The installed instrument and the labware at the current stage position.
struct Setup {
  CurrentRecords Records; // Z calibration, device, cage, axes, head, tip
  PositionRecord Position;
  StageRiserRecord Riser;
  PlateTypeRecord Plate;
  // The Z step count of the stage surface under the riser; nothing when it
  // cannot be had (no Z axis step size).
  std::optional<qint32> ZRef;
  // Whether the serial-dilute positions were asked for; a command whose query
  // pass asks by the SD_X axis clears it when that axis is not listed, and
  // its SD offset, return and tip-touch lines are then left out.
  bool SerialDiluteAnswered = true;

  bool Slider() const { return Records.Device.HasXAxis; }
  bool SerialDilute() const { return Records.Cage.Kind == u"SERIALDILUTE"; }
  bool SerialDiluteReturn() const { return Records.Cage.HasSDAxes; }
  // g of the offsets and the tip touch: from the tip's centre to the wall.
  double WallTravel() const { return Plate.WellWidth / 2 - Records.Tip.Field5 / 2; }
};

// Reads the installed records and those of the stage position, stage riser
// and labware type the run state holds.
Setup LoadSetup(const CmdFields &runList, TipDepthBy tipDepth);
// The same setup as kept for the settings text and place it was read for,
// held rather than copied: every pass of every liquid command reads one, and
// a copy takes a share of every text of the whole installed instrument.
std::shared_ptr<const Setup> LoadHeldSetup(const CmdFields &runList, TipDepthBy tipDepth);

// The query lines: "POS S", ["POS X", "STATUS SLIDER"], "POS Y", "POS Z",
// ["POS SD_X", "POS SD_Y"].
QString QueryLines(const Setup &setup, SerialDiluteQuery sd);
// The answers stored in the entry (a missing one counts as 0): X only with a
// slider, SD_X and SD_Y only on a serial-dilute module.
Queried ReadQueried(const Fields *entry, const Setup &setup);

// Z targets (R). None without a Z reference.
// The plate's safe travel height: zRef + R((H + T) x up / mZ).
std::optional<qint32> TravelHeight(const Setup &setup);
// A predefined height by its upper-cased item text ("WELL TOP", "WELL
// BOTTOM", "DISPENSE HEIGHT", "ASPIRATE HEIGHT"); another text gives the
// queried Z. The well bottom can be kept `wellBottomOffset` millimetres above
// the bottom itself.
std::optional<qint32> PredefinedHeight(const Setup &setup, const QString &upperText, qint32 queriedZ,
                                       double wellBottomOffset = 0);
// A specific height d millimetres above (direction contains "ABOVE") or
// below the well top.
std::optional<qint32> SpecificHeight(const Setup &setup, const QString &direction, double d);
// zRef + R(steps): a Z target whose millimetre part is rounded on its own.
// None without a Z reference or when it does not fit a motor position.
std::optional<qint32> FromZReference(const Setup &setup, double steps);

// The LEFT, RIGHT, BACK, FRONT moves of a predefined offset (or a tip touch)
// of g millimetres, from the queried positions.
void WallMoves(instrument::Lines &lines, const Setup &setup, const QString &upperText, double g, const Queried &at,
               Rounding lateral);
// A specific offset: dx toward "Left"/"Right", dy toward "Backward"/"Forward".
void SpecificOffsetMoves(instrument::Lines &lines, const Setup &setup, double dx, const QString &xDirection, double dy,
                         const QString &yDirection, const Queried &at);
// Back to the queried SD_X/SD_Y (serial-dilute return) or X/Y (slider).
void ReturnMoves(instrument::Lines &lines, const Setup &setup, const Queried &at);
// A tip touch at the upper-cased item text: "DRY" goes to the well bottom
// only; otherwise down by the tip-touch depth, to the wall (a corner of a
// round well by g / sqrt 2 where the module reaches it diagonally) and back.
void TipTouchMoves(instrument::Lines &lines, const Setup &setup, const QString &upperText, const Queried &at,
                   Rounding lateral);

// Validation ------------------------------------------------------------------

// Each check gives its messages, each ended by CR LF; "" when it passes.
// The specific X and Y offsets against half the well width.
QString OffsetChecks(double x, double y, const PlateTypeRecord &plate);
// A specific Z offset in direction "Above" or "Below" (compared exactly).
QString ZOffsetChecks(double z, const QString &direction, const PlateTypeRecord &plate, const TipTypeRecord &tip);
// A dry tip touch to a well deeper than the tips are long.
QString DryTipTouchCheck(const QString &upperTipTouchText, const PlateTypeRecord &plate, const TipTypeRecord &tip);
// A predefined height deeper than the tips are long; `word` is "depth" or
// "height" ("Aspirate depth is deeper than the tip length").
QString HeightDepthCheck(const QString &upperHeightText, const PlateTypeRecord &plate, const TipTypeRecord &tip,
                         const QString &word);

// A field value as a number (text read as its leading number, True -1,
// nothing 0).
double Number(const QVariant &value);

// Fields of a command ------------------------------------------------------------

// How a field's control shows it: the liquid list, a check box, a text box,
// an option button, an image list, a direction list, or a register that no
// control shows.
enum class FieldKind { Liquid, Check, Text, Option, Image, Direction, Register };

struct FieldRow {
  QString Key;
  QString Caption; // empty for the registers
  FieldKind Type;
};
// The row of `key` in `rows`; nothing when there is none.
const FieldRow *FindRow(const std::vector<FieldRow> &rows, const QString &key);

// One key of a command's [Settings_...] section: the field it stores and its
// hard default.
struct DefaultRow {
  QString IniKey;
  QString Field;
  QString HardDefault;
};

// Pieces of the field and default tables, in the order the commands hold
// them: the height option rows with the list field `heightField` (stored
// under `heightKey`), the tip offset, the dwell time, the tip touch and the
// registers "VALIDATE:Register1", "2" and "4".
std::vector<FieldRow> HeightFieldRows(const QString &heightField);
std::vector<FieldRow> TipOffsetFieldRows();
std::vector<FieldRow> DwellFieldRows();
std::vector<FieldRow> TipTouchFieldRows();
std::vector<FieldRow> RegisterFieldRows();
std::vector<DefaultRow> HeightDefaultRows(const QString &heightKey, const QString &heightField);
std::vector<DefaultRow> TipOffsetDefaultRows();
std::vector<DefaultRow> DwellDefaultRows();
std::vector<DefaultRow> TipTouchDefaultRows();
// The pieces one after the other.
template <class Row> std::vector<Row> Joined(std::initializer_list<std::vector<Row>> pieces) {
  std::vector<Row> rows;
  for (const std::vector<Row> &piece : pieces)
    rows.insert(rows.end(), piece.begin(), piece.end());
  return rows;
}

// The text a field value is stored as among the defaults: "1"/"0" for check
// boxes (the value taken to the nearest whole, sign dropped), the shortest
// "." number for numbers, anything else as it is ("True"/"False" for options).
QString DefaultText(const FieldRow &row, const QVariant &value);

// A field of a run-list entry: as a number (0 without an entry), whether it
// is on, and as text.
double FieldNumber(const Fields *entry, const char *key);
bool FieldOn(const Fields *entry, const char *key);
QString FieldText(const Fields *entry, const char *key);

// Run passes -------------------------------------------------------------------

// The text of one pass of run-list entry `key`: the query lines (the setup
// loaded with `tipDepth`, asked as `sd`), nothing for the post-query pass
// (which it ends), and `mainPass` of the entry for the main pass (nothing
// when the entry is missing).
QString PassText(CmdFields &runList, const QString &key, TipDepthBy tipDepth, SerialDiluteQuery sd,
                 const std::function<QString(const Fields &entry)> &mainPass);

// The plunger to `target` (R); the line is written and S kept only when it
// fits a motor position.
void MoveSTo(instrument::Lines &lines, qint32 &s, double target);
// The Z move into the well of Aspirate and Dispense: none at a reservoir,
// the travel height at a tip rack, the queried Z at a tip eject position,
// else the entry's predefined height (its item in `heightList`, position in
// field `heightField`) or its specific height ("cboZAxisOffset",
// "txtZAxisOffset").
void WellHeightMove(instrument::Lines &lines, const Setup &setup, const Fields *entry, const ImageCombo *heightList,
                    const char *heightField, const Queried &at);
// The entry's tip offset when "chkPositionOffset" is on: to the wall at its
// predefined position (its item in `offsetList`), or by its specific X and Y
// offsets.
void TipOffsetMoves(instrument::Lines &lines, const Setup &setup, const Fields *entry, const ImageCombo *offsetList,
                    const Queried &at);
// "INTERNAL_PAUSE,<seconds>" when the entry's dwell time is on.
void DwellLine(instrument::Lines &lines, const Fields *entry);
// The tip touch at the entry's "cboTipTouch" item when "chkTipTouch" is on.
void TipTouchWhenOn(instrument::Lines &lines, const Setup &setup, const Fields *entry, const ImageCombo *tipTouchList,
                    const Queried &at, Rounding lateral);

// The head, tips and plate a command's registers name ("VALIDATE:Register1",
// "2" and "4"), and which of them are there (a record with a caption).
struct Labware {
  HeadTypeRecord Head;
  TipTypeRecord Tip;
  PlateTypeRecord Plate;
  bool HeadThere = false;
  bool TipsThere = false;
  bool PlateThere = false;

  // The volume range the head and tips take together.
  float LowestVolume() const { return std::max(float(Head.MinVolume), float(Tip.Field2)); }
  float HighestVolume() const { return std::min(float(Head.MaxVolume), float(Tip.Field3)); }
};
Labware ReadRegisters(const Fields &record);
// "No pipette head installed prior to <verb> ..." and "No tips collected
// prior to <verb> ..." for what the registers lack, each ended by CR LF.
QString LabwareChecks(const Labware &labware, const QString &verb);

} // namespace liquidkit
