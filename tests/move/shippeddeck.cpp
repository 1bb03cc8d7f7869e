/*
 * Runs Move commands against a shipped settings file and finds axis moves that leave the travel
 * limits. UseShipped puts the file in place, Install sets the installed hardware in it and loads
 * the records, and the later helpers work from those records. MoveText builds a run list and
 * returns the command text, which FirstBeyond then scans line by line. The settings file and the
 * IniHelper cache are shared state, so UseShipped comes before Install, and both clear the cache
 * after changing the file.
 */
#include "shippeddeck.h"

#include "fields.h"
#include "inihelper.h"
#include "move/move.h"
#include "recordreaders.h"
#include "testsupport.h"
#include "utilitytestsupport.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace shippeddeck {

QString IniPath() { return testsupport::DataDir() + QStringLiteral("/Pellion.ini"); }

void Write(const char *section, const char *key, int value) {
  IniHelper().WriteValue(QString::fromLatin1(section), QString::fromLatin1(key), IniPath(), QString::number(value));
  // Without this a later read could still return the value cached before the write.
  IniHelper::ClearCache();
}

void UseShipped(const char *name) {
  // QFile::copy refuses to overwrite, so a file left by an earlier call has to go first.
  QFile::remove(IniPath());
  ASSERT_TRUE(QFile::copy(testsupport::Resource(QString::fromLatin1(name)), IniPath()));
  // The copy takes over the permissions of its source, which may be read-only, and Write needs to
  // change the file.
  QFile::setPermissions(IniPath(), QFile::ReadOwner | QFile::WriteOwner);
  IniHelper::ClearCache();
}

// All four types are written before loading, since the records are read from the file as it stands
// at that moment.
CurrentRecords Install(int device, int cage, int head, int tip) {
  Write("DeviceType", "Installed", device);
  Write("CageType", "Installed", cage);
  Write("HeadType", "Installed", head);
  Write("TipType", "Installed", tip);
  CurrentRecords records;
  LoadCurrentRecords(records);
  // Read last because it takes the loaded records as input.
  records.ZCalibration = ReadZCalibration(records, QString());
  return records;
}

// Positions are numbered from 1 and the first one without a name ends the list, so entries after a
// gap are not returned.
QList<PositionRecord> Positions(const CurrentRecords &records) {
  QList<PositionRecord> positions;
  for (int n = 1;; ++n) {
    PositionRecord p = ReadStagePosition(records, QString::number(n), QString(), QString());
    if (p.Name.isEmpty())
      return positions;
    positions << p;
  }
}

// Same scheme as Positions, with an empty caption as the end mark.
QList<PlateTypeRecord> Library(const CurrentRecords &records) {
  QList<PlateTypeRecord> library;
  for (int n = 1;; ++n) {
    PlateTypeRecord plate = ReadPlateRecord(records, QString::number(n), QString());
    if (plate.Caption.isEmpty())
      return library;
    library << plate;
  }
}

bool TakesStage(const PlateTypeRecord &plate, int stage) {
  const bool usage[] = {plate.StageUsage1, plate.StageUsage2, plate.StageUsage3,
                        plate.StageUsage4, plate.StageUsage5, plate.StageUsage6};
  // The range check comes first and short-circuits, so a stage outside 1 to 6 gives false without
  // touching the array.
  return stage >= 1 && stage <= 6 && usage[stage - 1];
}

const char *ModuleCaption(int cage) {
  return cage == 1 ? "96/384 Channel Pipetting Module" : "1/8/12 Channel Pipetting Module";
}

std::shared_ptr<Fields> AddMoveEntry(CmdFields &runList, const QString &key, int cage, const PositionRecord &position,
                                     const PlateTypeRecord &plate, int channels, const QString &well) {
  const auto entry = runList.AddFields(nullptr, QString(), key);
  entry->Add(position.Caption, QStringLiteral("cboPosition"));
  entry->Add(false, QStringLiteral("chkStageRiser"));
  entry->Add(QString(), QStringLiteral("cboStageRiser"));
  entry->Add(plate.Caption, QStringLiteral("cboVesselType"));
  entry->Add(QString::fromLatin1(ModuleCaption(cage)), QStringLiteral("cboPipetteModule"));
  entry->Add(QStringLiteral("%1 channels").arg(channels), QStringLiteral("cboHeadType"));
  entry->Add(true, QStringLiteral("optByIncrement"));
  entry->Add(false, QStringLiteral("optByWell"));
  // The trailing comma makes the single well a complete sequence: "A1" is stored as "A1,".
  entry->Add(well + u',', QStringLiteral("SequenceList"));
  entry->Add(QVariant::fromValue(qint16(1)), QStringLiteral("CurrentIndex"));
  return entry;
}

QString MoveText(const CurrentRecords &records, int cage, const PositionRecord &position, const PlateTypeRecord &plate,
                 int channels, const QString &well) {
  CmdFields runList;
  utiltest::AddQuery(runList);
  AddMoveEntry(runList, QStringLiteral("MOVE.2.1"), cage, position, plate, channels, well);
  return move::Execute(runList, QStringLiteral("MOVE.2.1"), records, false);
}

// Row and column count from 0 here: 0, 0 is A1, and 31, 47 is AF48, since 31 / 26 - 1 gives A and
// 31 % 26 gives F.
QString WellName(int row, int column) {
  QString name;
  if (row >= 26)
    name += QChar(u'A' + row / 26 - 1);
  name += QChar(u'A' + row % 26);
  return name + QString::number(column + 1);
}

QStringList AddressedWells(const PlateTypeRecord &plate, int channels) {
  // Counts the starting places left once the head's span is taken off. Eight channels on 16 rows
  // spaced 4.5 span 7 * 9 / 4.5 = 14 rows, leaving 2. Adding 0.5 rounds the span, and the result
  // is at least 1, also for a spacing of zero or less.
  const auto firstOf = [](int count, double spacing, int heads) {
    if (spacing <= 0)
      return 1;
    return std::max(1, count - int((heads - 1) * 9.0 / spacing + 0.5));
  };
  // A channel count not handled below, such as 1, keeps the whole plate.
  int rows = plate.Rows, columns = plate.Columns;
  if (channels == 8)
    rows = firstOf(plate.Rows, plate.SpacingY, 8);
  else if (channels == 12)
    columns = firstOf(plate.Columns, plate.SpacingX, 12);
  else if (channels == 96)
    rows = columns = plate.Rows * plate.Columns == 384 ? 2 : 1;
  else if (channels == 384)
    rows = columns = 1;
  QStringList wells;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      wells << WellName(r, c);
  return wells;
}

std::optional<travelrule::Travel> TravelOf(const CurrentRecords &records, const QString &axis, bool sliderOpen) {
  const AxisRecord *line = axis == u"X"      ? &records.AxisX
                           : axis == u"Y"    ? &records.AxisY
                           : axis == u"SD_X" ? &records.AxisSDX
                           : axis == u"SD_Y" ? &records.AxisSDY
                                             : nullptr;
  if (!line || !line->Loaded)
    return std::nullopt;
  // Only the X axis has a second upper limit, used while the slider is open; the lower limit stays
  // the same.
  const bool alternative = sliderOpen && axis == u"X";
  return travelrule::FromLimits(line->TravelLimitA, alternative ? line->TravelLimitBAlt : line->TravelLimitB);
}

std::optional<Beyond> LineBeyond(const CurrentRecords &records, const QString &line, bool sliderOpen) {
  // Anchored at both ends, so slider commands and moves with extra arguments do not match and
  // yield no result.
  static const QRegularExpression move(QStringLiteral("^MOVE (X|Y|SD_X|SD_Y) (-?\\d+)$"));
  const QRegularExpressionMatch m = move.match(line);
  if (!m.hasMatch())
    return std::nullopt;
  const auto travel = TravelOf(records, m.captured(1), sliderOpen);
  if (!travel)
    return std::nullopt;
  if (const auto limit = travel->LimitPassed(m.captured(2).toLongLong()))
    return Beyond{line, *limit};
  return std::nullopt;
}

// The slider state carries over from line to line, because the same X target may be allowed in one
// state and beyond the limit in the other. HOME ALL counts as closing it, and the search stops at
// the first move beyond a limit.
std::optional<Beyond> FirstBeyond(const CurrentRecords &records, const QString &text, bool sliderOpen) {
  for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    if (line == u"MOVE SLIDER_OPEN")
      sliderOpen = true;
    else if (line == u"MOVE SLIDER_CLOSED" || line == u"HOME ALL")
      sliderOpen = false;
    else if (auto beyond = LineBeyond(records, line, sliderOpen))
      return beyond;
  }
  return std::nullopt;
}

} // namespace shippeddeck
