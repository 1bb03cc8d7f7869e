#pragma once
// What a Wash Tips command stores and how it is checked before a run: where
// the tips are washed (the wash station or a reservoir vessel at stage 1),
// the volumes, the aspirate height in the reservoir, the fill cadence and
// pump speed, blow-out and tip touch.
//
// The lists the page offers (aspirate locations, reservoir labware, heights,
// dispense locations) are made here from Pellion.ini, so that validation and
// the run look entries up in the configuration as it is now, never in what
// the page happened to show last.

#include "records.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

class CmdFields;
class CurrentRecords;
class Fields;

namespace washtips {

// One entry of a list: its text and its number (a stage position or a
// labware entry of Pellion.ini, or the entry's own number).
struct ListEntry {
  QString Text;
  qint16 Number = 0;

  bool operator==(const ListEntry &) const = default;
};

// The stage positions named "TIPWASH" or "RESERVOIR", in position order,
// up to the first position without a caption. Needs the current device.
QList<ListEntry> AspirateLocations(const CurrentRecords &records);
// Where an entry washes, found once for the check and the run alike: the
// aspirate location whose caption is `locationText` (letter case ignored),
// through the configuration's own position lookup, and the position the
// tips draw from (stage 1 for a reservoir, the location itself otherwise).
// Nothing when the installed device has no wash station or reservoir of
// that caption; MissingPositionReason then names it.
struct WashSite {
  PositionRecord Location;
  PositionRecord Aspirate;
};
std::optional<WashSite> FindWashSite(const CurrentRecords &records, const QString &locationText);
// The labware of [PlateType] whose vessel type is "RESERVOIR", up to the
// first entry without a caption, sorted by caption without regard to case.
QList<ListEntry> ReservoirVessels(const CurrentRecords &records);

// The predefined aspirate heights: key, text (numbered 1 to 3 as stored).
struct HeightItem {
  QString Key;
  QString Text;
};
QList<HeightItem> HeightItems();
// "Into wash chimneys" (1) and "Between wash chimneys" (2).
QList<ListEntry> DispenseLocations();
// The dispense entry that goes with aspirate entry `aspirateIndex` (from 0,
// -1 for none), and whether the user may choose another.
int DispenseIndexFor(int aspirateIndex);
bool DispenseChoosable(int aspirateIndex);

// The cycle count as the page stores it: the leading number rounded half up
// to a whole number, the sign dropped ("2.5" gives 3, "-4" 4, "x" 0).
QString NormalisedCycles(const QString &text);

// The label captions the command's texts are made of.
struct Captions {
  QString Title = QStringLiteral("Wash Tips");
  QString Cycles = QStringLiteral("Wash Cycles"); // lblField(0)
  QString BlowOut = QStringLiteral("Blow Out");   // lblField(5)
};
// "Wash Tips 3 Wash Cycles", with " Blow Out" when blow-out is on.
QString SummaryText(const Fields &command, const Captions &captions);

// The section of the command's stored defaults, and [Settings_WashTips]
// MaxCycles (default 10).
extern const QString kSettings;
double MaxCycles();

// Writes the command's settings to [Settings_WashTips] as the defaults of
// new commands.
void SaveDefaults(const Fields &command);

// The pump roles a wash needs: the pump that empties the station, and the
// fill pump of the station ("WASHFILL") or of the reservoir ("NCFILL").
QString FillPumpRole(const QString &locationName);

// A register the command's files keep (the stage position the commands
// before it in the tree leave the head at). Where the head stands when the
// wash runs is the run's to say: validation's walk checks it there.
extern const QString kHeadPositionRegister;

// Wash Tips washes where the head stands. Washing over a plate or a tip
// rack would pump wash liquid over that labware and draw from it: the
// refusal, naming the position and where to move first, when `underHead`
// (where the run has left the head) is such a position; nothing elsewhere
// (the wash station, the reservoir, a nest, the chute, or where no command
// put the head).
QString WashOverLabware(const PositionRecord &underHead, const QString &locationText);

// Checks one command against the head and tip registers, the configuration
// and its limits; writes FailText and Valid. True only when nothing failed.
// The blow-out volume is always brought into range; with auto-correct a
// command whose only failure was that correction is marked valid.
bool ValidateWashTips(Fields &command, bool autoCorrect);

} // namespace washtips
