#pragma once
// The volumetric calculation tool's logic: the liquid entries of
// [Volumetric], the motor steps factor from weighed samples, the limits of
// the conversion factor and the calibration volume, and the renumbering of
// the default entry when an entry is deleted.

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>
#include <vector>

namespace volumetric {

// `value` with `decimals` decimals, a half rounded away from zero, "." as
// the decimal point (9.965 gives "9.97", -0.5 with none gives "-1").
QString FixedText(double value, int decimals);

// The averages of the samples whose weight is above 0, as the sample grid
// shows them; nothing when no weight is above 0 (the grid keeps what it
// showed). The average weight is taken in single precision, the average
// volume from the average weight as shown, the motor steps factor from the
// average volume as shown ("1.000" when that is not above 0).
struct Averages {
  QString Weight;     // two decimals
  QString Volume;     // two decimals
  QString StepFactor; // three decimals
};
std::optional<Averages> CalculateFactors(const std::array<double, 5> &weights, double factor, double volume);
// The volume of one weighed sample, with two decimals.
QString SampleVolume(double weight, double factor);

// One entry of [Volumetric] as the fields of its value.
struct LiquidEntry {
  QString Name;    // the liquid name
  QString TempMin; // as typed
  QString TempMax;
  QString Volume;
  QString Factor;
  QString StepFactor;
};
// The value written for an entry: the caption "<name> @ <min> - <max>
// Celsius" in double quotes, then the five numbers as texts.
QString EntryValue(const LiquidEntry &entry);
// The liquid name of a stored value for the edit panel: after the opening
// double quote, up to " @"; "" without an "@".
QString PanelLiquidName(const QString &value);
// The liquid name for the list: the caption without quotes up to its " @",
// or the whole caption.
QString ListLiquidName(const QString &caption);
// "<min>°C - <max>°C".
QString TemperatureRange(const QString &tempMin, const QString &tempMax);

// One listed entry.
struct ListRow {
  QString Name, Range, Factor;
  qint16 Item = 0;
};
// The entries of [Volumetric] of `file` from Item1 to the first empty
// value; entries whose field 1 is empty are not listed.
std::vector<ListRow> ReadList(const QString &file);

// The upper limit a stored MaxFactor or MaxVolume gives; nothing (no limit)
// when the key is missing or is not a number.
std::optional<double> UpperLimit(const QString &stored);
// The text of a box when it is left: the size of its leading number,
// at most the limit, in its shortest form.
QString ClampedText(const QString &typed, const std::optional<double> &limit);
// Save needs every one of these to read as a number other than 0.
bool SaveAllowed(const QString &tempMin, const QString &tempMax, const QString &volume, const QString &factor,
                 const QString &stepFactor);

// Typed text as the entry can hold it: a "," in the liquid name becomes
// "/"; one in a temperature is refused (it would split the entry).
QString CleanLiquidName(const QString &typed);
QString CleanTemperature(const QString &typed);

// [Volumetric] Default after entry `deleted` is removed: an entry numbered
// below it moves it down with its entry; deleting the default entry itself
// makes the first entry the default. Nothing when it stays as it is.
std::optional<QString> DefaultAfterDelete(const QString &stored, qint16 deleted);

} // namespace volumetric
