#pragma once
// The two backup formats of the setup tool's calibration data, without the
// widgets.
//
// The newer build copies whole records: its backup is an ordinary settings
// file holding the calibration sections, and its import copies them back.
// The older build writes a list of single values, [CalibrationData]
// Item<n> = section, key, field index, value, and its import puts each
// listed value back in its place.
//
// Every function here writes the file it is given; the callers hand them a
// working copy (StagedFile) so that the live file or a backup changes all at
// once or not at all.

#include "currentrecords.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace setup {

// The largest file an import reads. A backup of every calibration section
// of the shipped configuration is about 10 KB; a file larger than this was
// chosen by mistake and is refused before anything of it is read.
constexpr qint64 kLargestBackup = 4 * 1024 * 1024;

// Where a backup does not read: the section and key of the first value
// that is not what its field holds (a cut record, a word where a number
// belongs, a control character in a line, a line that is no entry), and
// that value's text; or the first item missing from a list that goes on
// after it or that its first line counts; or a section with fewer values
// than its first line counts (and the first key it lacks, when known); or
// the last entry of a backup whose end line is missing; or the first entry
// after its end line (the line in Text).
struct BackupDamage {
  enum Kind { Unreadable, Missing, Short, Cut, AfterEnd };
  QString Section;
  QString Key;
  QString Text;
  Kind What = Unreadable;
  int Lacking = 0; // Short: the values missing, of
  int Stated = 0;  // the values its first line counts
};

// What a backup that reads holds.
struct BackupContents {
  // Written by this program: its first line counts what it holds and its
  // last line ends it, so a cut anywhere shows.
  bool Marked = false;
  int Values = 0; // the entries of its calibration sections
};

// Reads every value that an import of `source` would write into `live`
// before anything is written: nothing when all of them read. `recordFormat`
// is the backup of whole records, otherwise the list of single values. A
// record must hold the fields of the entry it replaces; a value must read
// as its field's kind; a list may have no gap before a later item; a line
// may hold no control character, must be an entry, a comment or a section
// and the file must end with a line end, as every writer ends it. A backup
// this program wrote must hold everything its first line counts, and its
// end line with no entry after it. `contents`, when given, gets what a backup that reads holds.
std::optional<BackupDamage> CheckCalibrationBackup(CurrentRecords &records, const QString &source, const QString &live,
                                                   bool recordFormat, BackupContents *contents = nullptr);

// Marks the backup just written into `file` as whole: a first comment line
// before its first calibration section that counts each section's entries
// and list items, and a last comment line after its last entry. Marks of
// an earlier backup in the file are replaced. Readers that do not know the
// marks pass over them as comments. False when the file could not be
// written.
bool MarkBackupWhole(CurrentRecords &records, const QString &file, bool recordFormat);

// After a record import into `target` (a copy of `live`): the single keys
// that the import writes ([DeviceType] switches, [CageType] heights,
// [Z_Calibration], [PlateType] origin) and that a section of `source`
// lacks get their value of `live` back. Returns how many keys the backup
// lacked that way; false in `written` when a write failed.
int KeepKeysTheBackupLacks(const QString &source, const QString &live, const QString &target, bool &written);

// What a copy of the calibration groups did.
struct TransferOutcome {
  int Found = 0;       // records (and a Z calibration) the source held
  bool Written = true; // every one of them went into the target
  // Importing a backup written before positions carried their stage
  // numbers (every one 0): the positions whose stage number the target
  // kept.
  int StageNumbersKept = 0;
  // Importing: the names of the positions whose stage number, or whose
  // lower-deck flag, the backup gives otherwise than the target, which
  // kept its own.
  QStringList StageNumbersDiffer;
  QStringList DeckFlagsDiffer;
};

// Copies the calibration groups from `source` to `target`: device types,
// pipetting modules, the Z calibration, nest references and nest types,
// heads, the reference and stage positions of the installed device type,
// and the labware library. The current records are reloaded from the live
// file first; the installed device's key and step factor serve both files.
// The source's own device switches, module heights and labware origin come
// across. A source without [Z_Calibration] leaves the target's alone.
// A backup restores calibration, not the deck: importing it, each stage
// position keeps the stage number and the lower-deck flag the target gives
// a position of its name (a backup whose positions all have stage number 0
// predates the numbers).
// Exporting, each group is followed by one empty line. `status` gets the
// verb followed by each group's name. Stops at the first write that fails.
TransferOutcome TransferCalibrationData(CurrentRecords &records, const QString &source, const QString &target,
                                        bool exporting, const QString &verb,
                                        const std::function<void(const QString &)> &status = {});

// With `flag`, ends the file with one empty line (unless it already ends
// with one, or is empty), so the groups of a backup stand apart however
// often it is written. False when the file could not be written.
bool AppendBlankLine(const QString &file, bool flag);

// One item of the value list, as read; all texts.
struct CalibrationDataRecord {
  QString ItemNumber;
  QString Section;
  QString Key;
  QString FieldIndex; // "-1": the key's whole value; N: comma field N
  QString Value;

  bool operator==(const CalibrationDataRecord &) const = default;
};

// [CalibrationData] Item<ItemNumber> of `file`: the four fields.
bool WriteCalibrationDataItem(const CalibrationDataRecord &record, const QString &file);
// Counts one more item and writes it under that number.
bool AddCalibrationDataItem(const QString &file, int &counter, const QString &section, const QString &key,
                            int fieldIndex, const QString &value);
// Item `index` of `file` (empty: the live file); every field empty when
// there is no such item.
CalibrationDataRecord ReadCalibrationDataList(const QString &index, const QString &file);

// Writes the value list of the live file into `file`: the installed device's
// calibration flags, DeltaZ, fields 10 and 12 of every serial-dilute head
// (and of the single-channel teach tool), and fields 3 to 10 of every stage
// position of every device type, the serial-dilute ones in motor steps.
bool ExportCalibrationList(CurrentRecords &records, const QString &file);

struct ListImportOutcome {
  int Imported = 0;
  int LeftOut = 0;     // items that are no part of the list or have no place
  bool Written = true; // every imported item went into the target
  // The positions the list changed whose stage number (never part of the
  // list) the target kept.
  int StageNumbersKept = 0;
};

// Puts the items of the list in `source` into `target`, a copy of the live
// file. Only what the export writes is taken, each value checked; the
// serial-dilute position fields go back to file units through their device
// type's step factor. Everything else is left out and counted.
ListImportOutcome ImportCalibrationList(CurrentRecords &records, const QString &source, const QString &target);

} // namespace setup
