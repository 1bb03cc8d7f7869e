#include "calibrationbackup.h"

#include "atomicsave.h"
#include "calibrationupload.h"
#include "conversions.h"
#include "inihelper.h"
#include "recordreaders.h"
#include "recordwriters.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace setup {

namespace {

// Lists are counted with 16 bits.
constexpr int kLastItem = 32767;

const QString kListSection = QStringLiteral("CalibrationData");

bool Is(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Items 1, 2, ... of a list up to the first the test calls empty; each
// written by `write` until one fails. Returns whether every write went
// through.
template <typename Read, typename Empty, typename Write>
bool CopyItems(TransferOutcome &out, Read read, Empty empty, Write write) {
  for (int n = 1; n <= kLastItem; ++n) {
    const auto record = read(QString::number(n));
    if (empty(record))
      break;
    ++out.Found;
    if (!write(record))
      return out.Written = false;
  }
  return true;
}

template <typename Record> bool WithoutCaption(const Record &r) { return r.Caption.isEmpty(); }

// The stage positions of the installed device in `file`, up to the first
// without a description.
QList<PositionRecord> StagePositions(const CurrentRecords &records, const QString &file) {
  QList<PositionRecord> positions;
  for (int n = 1; n <= kLastItem; ++n) {
    PositionRecord p = ReadStagePosition(records, QString::number(n), QString(), file);
    if (p.Caption.isEmpty())
      break;
    positions << p;
  }
  return positions;
}

// By position name (upper case), the stage positions `target` holds: the
// first of each name.
QHash<QString, PositionRecord> PositionsByName(const CurrentRecords &records, const QString &target) {
  QHash<QString, PositionRecord> byName;
  for (const PositionRecord &p : StagePositions(records, target))
    if (!byName.contains(p.Name.toUpper()))
      byName.insert(p.Name.toUpper(), p);
  return byName;
}

// Which stage a location stands on and whether that stage is on the lower
// deck belong to the deck's configuration, not to its calibration: an
// imported position keeps those of the live position of its name, and the
// outcome names each position whose backup said otherwise. A backup
// written before positions carried stage numbers (every one 0) differs from
// the live numbers only by its age: those positions are counted, not named.
class DeckKept {
public:
  DeckKept(const CurrentRecords &records, const QString &source, const QString &target)
      : live_(PositionsByName(records, target)) {
    const QList<PositionRecord> backup = StagePositions(records, source);
    numbered_ = std::any_of(backup.begin(), backup.end(), [](const auto &p) { return p.Field16 != 0; });
  }

  void Keep(PositionRecord &r, TransferOutcome &out) const {
    const auto live = live_.constFind(r.Name.toUpper());
    if (live == live_.cend())
      return;
    if (r.Field16 != live->Field16) {
      if (numbered_)
        out.StageNumbersDiffer << r.Name;
      else
        ++out.StageNumbersKept;
      r.Field16 = live->Field16;
    }
    if (r.LowerStage != live->LowerStage) {
      out.DeckFlagsDiffer << r.Name;
      r.LowerStage = live->LowerStage;
    }
  }

private:
  QHash<QString, PositionRecord> live_;
  bool numbered_ = false;
};

} // namespace

bool AppendBlankLine(const QString &file, bool flag) {
  if (!flag)
    return true;
  QFile f(file);
  if (!f.exists())
    return true;
  if (!f.open(QIODevice::ReadOnly))
    return false;
  const QByteArray text = f.readAll();
  f.close();
  if (text.isEmpty() || text.endsWith("\n\n") || text.endsWith("\r\n\r\n") || text.endsWith("\r\r"))
    return true;
  const QByteArray eol = text.contains("\r\n") ? QByteArray("\r\n")
                         : text.contains('\n') ? QByteArray("\n")
                                               : QByteArray("\r\n");
  const bool ended = text.endsWith('\n') || text.endsWith('\r');
  return AtomicSave::Append(file, ended ? eol : eol + eol);
}

TransferOutcome TransferCalibrationData(CurrentRecords &records, const QString &source, const QString &target,
                                        bool exporting, const QString &verb,
                                        const std::function<void(const QString &)> &status) {
  const auto group = [&](const char *name) {
    if (status)
      status(verb + QStringLiteral("...") + QString::fromLatin1(name));
  };
  TransferOutcome out;
  // Between the groups of a backup; an import adds no empty lines to the
  // live file.
  const auto apart = [&] {
    if (!AppendBlankLine(target, exporting))
      out.Written = false;
    return out.Written;
  };

  group("Device setup data");
  LoadCurrentRecords(records);
  if (!CopyItems(
          out, [&](const QString &n) { return ReadDeviceRecord(records, n, source, SectionKeys::FromGivenFile); },
          WithoutCaption<DeviceTypeRecord>,
          [&](const DeviceTypeRecord &r) { return WriteDeviceRecord(r, target, DeviceKeys::Switches); }) ||
      !apart())
    return out;

  group("Pipetting module data");
  if (!CopyItems(
          out, [&](const QString &n) { return ReadCageRecord(records, n, source, SectionKeys::FromGivenFile); },
          WithoutCaption<CageTypeRecord>, [&](const CageTypeRecord &r) { return WriteCageRecord(r, target); }) ||
      !apart())
    return out;

  group("Height data");
  // A source without heights (a backup of the other build) would put the
  // reader's defaults over the calibrated ones.
  if (!IniHelper().SectionKeys(QStringLiteral("Z_Calibration"), source).isEmpty()) {
    ++out.Found;
    if (!WriteZCalibration(ReadZCalibration(records, source), target))
      out.Written = false;
  }
  if (!out.Written || !apart())
    return out;

  group("Head nest data");
  if (!CopyItems(
          out, [&](const QString &n) { return ReadNestCalibration(records, n, QString(), source); },
          WithoutCaption<NestCalibrationRecord>,
          [&](const NestCalibrationRecord &r) { return WriteNestCalibration(records, r, target); }) ||
      !apart())
    return out;
  if (!CopyItems(
          out, [&](const QString &n) { return ReadNestRecord(records, n, QString(), source); },
          WithoutCaption<NestTypeRecord>,
          [&](const NestTypeRecord &r) { return WriteNestRecord(records, r, target); }) ||
      !apart())
    return out;

  group("Pipette head data");
  // The head reader reloads the axes it converts with: a copy keeps the
  // current records as they are.
  CurrentRecords scratch = records;
  if (!CopyItems(
          out, [&](const QString &n) { return ReadHeadRecord(scratch, n, source); }, WithoutCaption<HeadTypeRecord>,
          [&](const HeadTypeRecord &r) { return WriteHeadRecord(r, target); }) ||
      !apart())
    return out;

  group("Stage position data");
  if (!CopyItems(
          out, [&](const QString &n) { return ReadCalibrationPosition(records, n, QString(), source); },
          WithoutCaption<CalibrationPositionRecord>,
          [&](const CalibrationPositionRecord &r) { return WriteCalibrationPosition(records, r, target); }) ||
      !apart())
    return out;
  // A stage position's list ends at the first without a description.
  const std::optional<DeckKept> deck =
      exporting ? std::nullopt : std::optional<DeckKept>(std::in_place, records, source, target);
  if (!CopyItems(
          out, [&](const QString &n) { return ReadStagePosition(records, n, QString(), source); },
          WithoutCaption<PositionRecord>,
          [&](PositionRecord r) {
            if (deck)
              deck->Keep(r, out);
            return WriteStagePosition(records, r, target, PositionField17::Number);
          }) ||
      !apart())
    return out;

  group("Labware library data");
  if (!CopyItems(
          out, [&](const QString &n) { return ReadPlateRecord(records, n, source, SectionKeys::FromGivenFile); },
          WithoutCaption<PlateTypeRecord>, [&](const PlateTypeRecord &r) { return WritePlateRecord(r, target); }))
    return out;
  apart();
  return out;
}

// ---------------------------------------------------------------- value list

namespace {

// The device's calibration flags as the list names them (the nest flag in
// upper case), and where each is stored.
struct ListedFlag {
  const char *listed;
  const char *stored;
  bool DeviceTypeRecord::*member;
};
constexpr ListedFlag kFlags[] = {
    {"AxisCalibratedXY", "AxisCalibratedXY", &DeviceTypeRecord::AxisCalibratedXY},
    {"AxisCalibratedSDXY", "AxisCalibratedSDXY", &DeviceTypeRecord::AxisCalibratedSDXY},
    {"AxisCalibratedSDNEST", "AxisCalibratedSDNest", &DeviceTypeRecord::AxisCalibratedSDNest},
    {"AxisCalibratedZ", "AxisCalibratedZ", &DeviceTypeRecord::AxisCalibratedZ},
    {"AxisCalibratedS", "AxisCalibratedS", &DeviceTypeRecord::AxisCalibratedS},
    {"MicrotiterIsCalibrated", "MicrotiterIsCalibrated", &DeviceTypeRecord::MicrotiterIsCalibrated},
    {"SerialDiluteIsCalibrated", "SerialDiluteIsCalibrated", &DeviceTypeRecord::SerialDiluteIsCalibrated},
    {"ReservoirFillIsCalibrated", "ReservoirFillIsCalibrated", &DeviceTypeRecord::ReservoirFillIsCalibrated},
};

// The heads whose eject and aspirate positions the list carries.
bool ListedHead(const HeadTypeRecord &head) {
  return head.Kind == u"SERIALDILUTE" || (head.Kind == u"CALIBRATE" && head.HeadTypeName == u"1_CH_SHORT");
}

const QString kPositionPrefix = QStringLiteral("Position_");

enum class ItemOutcome { Imported, LeftOut, Failed };

// What the value of a list item must read as when the import takes it: a
// flag, DeltaZ's number, or a whole number for a head's or a position's
// field; nothing for an item that no export writes (it is left out).
std::optional<char> ListedKind(const CalibrationDataRecord &item) {
  const auto index = conv::ToInt32(item.FieldIndex);
  if (!index)
    return std::nullopt;
  if (*index == -1) {
    if (Is(item.Section, QStringLiteral("DeviceType"))) {
      for (const ListedFlag &flag : kFlags)
        if (Is(item.Key, QString::fromLatin1(flag.stored)))
          return 'B';
    } else if (Is(item.Section, QStringLiteral("Z_Calibration")) && Is(item.Key, QStringLiteral("DeltaZ"))) {
      return 'N';
    }
    return std::nullopt;
  }
  static const QRegularExpression itemKey(QStringLiteral("^Item[0-9]+$"), QRegularExpression::CaseInsensitiveOption);
  if (!itemKey.match(item.Key).hasMatch())
    return std::nullopt;
  if (Is(item.Section, QStringLiteral("HeadType")))
    return *index == 10 || *index == 12 ? std::optional<char>('W') : std::nullopt;
  if (item.Section.startsWith(kPositionPrefix, Qt::CaseInsensitive) && item.Section.size() > kPositionPrefix.size() &&
      *index >= 3 && *index <= 10)
    return 'W';
  return std::nullopt;
}

ItemOutcome Outcome(bool written) { return written ? ItemOutcome::Imported : ItemOutcome::Failed; }

// Puts `value` into comma field `index` of [section] key of `target`. An
// entry the file lacks, or one too short for the field, takes nothing.
ItemOutcome PutField(const QString &section, const QString &key, int index, const QString &value,
                     const QString &target) {
  const QString stored = IniHelper().ReadValue(section, key, target, QString());
  if (stored.isEmpty())
    return ItemOutcome::LeftOut;
  QStringList fields = stored.split(u',');
  if (index >= fields.size()) {
    // A field the entry does not hold reads as 0: a 0 for it is there
    // already, any other value has no place.
    return conv::LocaleNumber(value) == 0.0 ? ItemOutcome::Imported : ItemOutcome::LeftOut;
  }
  fields[index] = value;
  return Outcome(WriteIniRecord(section, key, fields, target));
}

ItemOutcome ImportItem(CurrentRecords &records, const CalibrationDataRecord &item, const QString &target) {
  // Every value was read before the import began (CheckCalibrationBackup).
  if (!ListedKind(item))
    return ItemOutcome::LeftOut;
  const int index = *conv::ToInt32(item.FieldIndex);
  const IniHelper ini;
  if (index == -1) {
    if (Is(item.Section, QStringLiteral("DeviceType"))) {
      for (const ListedFlag &flag : kFlags) {
        if (!Is(item.Key, QString::fromLatin1(flag.stored)))
          continue;
        const auto on = conv::ToBoolean(item.Value);
        if (!on)
          return ItemOutcome::LeftOut;
        return Outcome(
            ini.WriteValue(QStringLiteral("DeviceType"), QString::fromLatin1(flag.stored), target, Flag(*on)));
      }
      return ItemOutcome::LeftOut;
    }
    const auto delta = conv::LocaleNumber(item.Value);
    if (!delta)
      return ItemOutcome::LeftOut;
    return Outcome(ini.WriteValue(QStringLiteral("Z_Calibration"), QStringLiteral("DeltaZ"), target, Decimal(*delta)));
  }

  const auto whole = conv::ToInt32(item.Value);
  if (!whole)
    return ItemOutcome::LeftOut;
  if (Is(item.Section, QStringLiteral("HeadType")))
    return PutField(QStringLiteral("HeadType"), item.Key, index, QString::number(*whole), target);
  const QString deviceKey = item.Section.mid(kPositionPrefix.size());
  const DeviceTypeRecord device = ReadDeviceRecord(records, deviceKey, target);
  if (device.Caption.isEmpty())
    return ItemOutcome::LeftOut;
  QString value = QString::number(*whole);
  if (index >= 5) {
    // The list holds motor steps; the file keeps encoder units.
    const auto units = SerialDiluteFileValues({*whole}, GetSDXYStepFactor(device));
    if (!units)
      return ItemOutcome::LeftOut;
    value = units->first();
  }
  return PutField(item.Section, item.Key, index, value, target);
}

} // namespace

bool WriteCalibrationDataItem(const CalibrationDataRecord &record, const QString &file) {
  return WriteIniRecord(kListSection, QStringLiteral("Item") + record.ItemNumber,
                        {record.Section, record.Key, record.FieldIndex, record.Value}, file);
}

bool AddCalibrationDataItem(const QString &file, int &counter, const QString &section, const QString &key,
                            int fieldIndex, const QString &value) {
  if (counter >= kLastItem)
    return false;
  ++counter;
  return WriteCalibrationDataItem(
      CalibrationDataRecord{QString::number(counter), section, key, QString::number(fieldIndex), value}, file);
}

CalibrationDataRecord ReadCalibrationDataList(const QString &index, const QString &file) {
  const IniHelper ini;
  const QString text = ini.ReadValue(kListSection, QStringLiteral("Item") + index,
                                     file.isEmpty() ? DefaultInstrumentFile() : file, QString());
  QStringList fields;
  ini.Split(fields, QStringLiteral(","), text);
  CalibrationDataRecord r;
  if (text.isEmpty())
    return r;
  r.ItemNumber = index;
  r.Section = fields.value(0);
  r.Key = fields.value(1);
  r.FieldIndex = fields.value(2);
  r.Value = fields.value(3);
  return r;
}

bool ExportCalibrationList(CurrentRecords &records, const QString &file) {
  int counter = 0;
  const auto add = [&](const QString &section, const QString &key, int index, const QString &value) {
    return AddCalibrationDataItem(file, counter, section, key, index, value);
  };
  const DeviceTypeRecord device = ReadDeviceRecord(records, QString(), QString());
  const ZCalibrationRecord z = ReadZCalibration(records, QString());
  for (const ListedFlag &flag : kFlags)
    if (!add(QStringLiteral("DeviceType"), QString::fromLatin1(flag.listed), -1, Flag(device.*(flag.member))))
      return false;
  if (!add(QStringLiteral("Z_Calibration"), QStringLiteral("DeltaZ"), -1, Decimal(z.DeltaZ)))
    return false;

  CurrentRecords scratch = records;
  for (int n = 1; n <= kLastItem; ++n) {
    const HeadTypeRecord head = ReadHeadRecord(scratch, QString::number(n), QString());
    if (head.Caption.isEmpty())
      break;
    if (!ListedHead(head))
      continue;
    const QString key = QStringLiteral("Item") + head.Key;
    if (!add(QStringLiteral("HeadType"), key, 10, QString::number(head.HeadNumber10)) ||
        !add(QStringLiteral("HeadType"), key, 12, QString::number(head.SStartBase)))
      return false;
  }

  // Every device type's positions, each read with that device's step factor.
  CurrentRecords each = records;
  for (int d = 1; d <= kLastItem; ++d) {
    each.Device = ReadDeviceRecord(records, QString::number(d), QString());
    if (each.Device.Caption.isEmpty())
      break;
    const QString section = kPositionPrefix + each.Device.Key;
    for (int n = 1; n <= kLastItem; ++n) {
      const PositionRecord p = ReadStagePosition(each, QString::number(n), QString(), QString());
      if (p.Caption.isEmpty())
        break;
      const qint32 fields[] = {p.X, p.Y, p.Field5, p.Field6, p.Field7, p.Field8, p.Field9, p.Field10};
      for (int i = 0; i < 8; ++i)
        if (!add(section, QStringLiteral("Item") + p.Key, 3 + i, QString::number(fields[i])))
          return false;
    }
  }
  return true;
}

ListImportOutcome ImportCalibrationList(CurrentRecords &records, const QString &source, const QString &target) {
  ListImportOutcome out;
  // The positions the list changes, by section and key.
  QList<std::pair<QString, QString>> positions;
  for (int n = 1; n <= kLastItem; ++n) {
    const CalibrationDataRecord item = ReadCalibrationDataList(QString::number(n), source);
    if (item.Section.isEmpty())
      break;
    switch (ImportItem(records, item, target)) {
    case ItemOutcome::Imported:
      ++out.Imported;
      if (item.Section.startsWith(kPositionPrefix, Qt::CaseInsensitive)) {
        const std::pair<QString, QString> position{item.Section.toUpper(), item.Key.toUpper()};
        if (!positions.contains(position))
          positions << position;
      }
      break;
    case ItemOutcome::LeftOut: ++out.LeftOut; break;
    case ItemOutcome::Failed: out.Written = false; return out;
    }
  }
  const IniHelper ini;
  for (const auto &[section, key] : positions) {
    QStringList fields;
    ini.Split(fields, QStringLiteral(","), ini.ReadValue(section, key, target, QString()));
    if (conv::LeadingNumber(fields.value(16)) != 0)
      ++out.StageNumbersKept;
  }
  return out;
}

// ---------------------------------------------------------------- damage

namespace {

// What a field holds, as the import reads it back: any text, a number, a
// whole number that fits 32 bits, or a flag (True/False or a number).
enum Kind : char { kText = 'T', kNumber = 'N', kWhole = 'W', kFlag = 'B' };

bool Reads(char kind, const QString &text) {
  switch (kind) {
  case kNumber: return conv::LocaleNumber(text).has_value();
  case kWhole: return conv::ToInt32(text).has_value();
  case kFlag: return conv::ToBoolean(text).has_value();
  default: return true;
  }
}

// The lists a record backup holds, each field's kind in field order, and
// the field whose empty text ends the list.
struct ListShape {
  QString section;
  const char *fields;
  int endField;
};

QList<ListShape> RecordLists(const QString &deviceKey) {
  return {
      {QStringLiteral("DeviceType"), "TBT", 0},
      {QStringLiteral("CageType"), "TTBBBNNNNNN", 0},
      {QStringLiteral("NestCalibration"), "TNNNNNN", 0},
      {QStringLiteral("NestType"), "TTTTNNNNTTNNNNTTNNNN", 0},
      {QStringLiteral("HeadType"), "TTNNNNNBBBNNNNNNTBTBN", 0},
      {QStringLiteral("Calibration_") + deviceKey, "TNNNNNNNNB", 0},
      {QStringLiteral("Position_") + deviceKey, "TTTNNNNNNNNBBTBBNNBB", 1},
      {QStringLiteral("PlateType"), "TTNNNNNNNNTNNNBBBBBBBBBBBBBBNN", 0},
  };
}

struct SingleKey {
  const char *section;
  const char *key;
  char kind;
};

// The keys of a section that an import writes besides its list.
constexpr SingleKey kSingleKeys[] = {
    {"DeviceType", "UploadCalibrationData", kFlag},
    {"DeviceType", "DownloadCalibrationData", kFlag},
    {"DeviceType", "ImportCalibrationData", kFlag},
    {"DeviceType", "ExportCalibrationData", kFlag},
    {"DeviceType", "SDXYEncoderStatus", kFlag},
    {"DeviceType", "SDXYEncoderMMStepFactorOn", kNumber},
    {"DeviceType", "SDXYEncoderMMStepFactorOff", kNumber},
    {"DeviceType", "CollisionDetectEnableZ", kFlag},
    {"DeviceType", "ZCollisionStatus", kFlag},
    {"DeviceType", "CollisionDetectEnableSDXY", kFlag},
    {"DeviceType", "SDXYCollisionStatus", kFlag},
    {"CageType", "CageReleaseBarHeight", kNumber},
    {"CageType", "CageReleaseHeight", kNumber},
    {"Z_Calibration", "MountHeight", kNumber},
    {"Z_Calibration", "StageHeightLower", kNumber},
    {"Z_Calibration", "StageHeightUpper", kNumber},
    {"Z_Calibration", "HeadDepth_1ch_Short", kNumber},
    {"Z_Calibration", "Headdepth_1ch_Long", kNumber},
    {"Z_Calibration", "HeadDepth_8ch", kNumber},
    {"Z_Calibration", "HeadDepth_12ch", kNumber},
    {"Z_Calibration", "HeadDepth_96_384", kNumber},
    {"Z_Calibration", "HeadDepth_TeachTool_1Ch", kNumber},
    {"Z_Calibration", "HeadDepth_TeachTool_96_384", kNumber},
    {"Z_Calibration", "NestDepth_Y", kNumber},
    {"Z_Calibration", "NestDepth_XY_6", kNumber},
    {"Z_Calibration", "TipMountDepth12", kNumber},
    {"Z_Calibration", "TipMountDepth30", kNumber},
    {"Z_Calibration", "TipMountDepth125", kNumber},
    {"Z_Calibration", "TipMountDepth300", kNumber},
    {"Z_Calibration", "TipMountDepth1250", kNumber},
    {"Z_Calibration", "CalibrationPlateDepth", kNumber},
    {"Z_Calibration", "DeltaZ", kNumber},
    {"Z_Calibration", "DeltaZTolerance", kNumber},
    {"PlateType", "SBSA1Xmm", kNumber},
    {"PlateType", "SBSA1Ymm", kNumber},
};

bool Holds(const QStringList &keys, const QString &key) { return keys.contains(key, Qt::CaseInsensitive); }

// Reads the items of `list` in `source` as the import would, up to the
// first whose end field is empty; `count` gets how many there were.
std::optional<BackupDamage> CheckList(const IniHelper &ini, const ListShape &list, const QString &source,
                                      const QString &live, int &count) {
  const int width = static_cast<int>(std::strlen(list.fields));
  for (count = 0; count < kLastItem; ++count) {
    const QString key = QStringLiteral("Item") + QString::number(count + 1);
    const QString text = ini.ReadValue(list.section, key, source, QString());
    QStringList fields;
    ini.Split(fields, QStringLiteral(","), text);
    if (text.isEmpty() || QString(fields.value(list.endField)).remove(u'"').isEmpty())
      return std::nullopt;
    // The entry it replaces tells how many fields a whole one has.
    int required = width;
    if (const QString replaced = ini.ReadValue(list.section, key, live, QString()); !replaced.isEmpty()) {
      QStringList liveFields;
      ini.Split(liveFields, QStringLiteral(","), replaced);
      required = std::min(required, static_cast<int>(liveFields.size()));
    }
    bool whole = fields.size() >= required;
    for (int i = 0; whole && i < std::min(width, static_cast<int>(fields.size())); ++i)
      whole = Reads(list.fields[i], fields.at(i));
    if (!whole)
      return BackupDamage{list.section, key, text};
  }
  return std::nullopt;
}

// The items of the list in `section` up to the first whose end field is
// empty: how many the import reads.
int ListLength(const IniHelper &ini, const QString &section, int endField, const QString &file) {
  for (int n = 1; n <= kLastItem; ++n) {
    const QString text = ini.ReadValue(section, QStringLiteral("Item") + QString::number(n), file, QString());
    QStringList fields;
    ini.Split(fields, QStringLiteral(","), text);
    if (text.isEmpty() || QString(fields.value(endField)).remove(u'"').isEmpty())
      return n - 1;
  }
  return kLastItem;
}

// A stage position's list ends at its first entry without a description,
// every other list at its first without a caption.
int EndFieldOf(const QString &section) { return section.startsWith(kPositionPrefix, Qt::CaseInsensitive) ? 1 : 0; }

// A list of `length` items read, while the section holds a later one: the
// import would stop at the gap and leave the rest out.
std::optional<BackupDamage> CheckGap(const IniHelper &ini, const QString &section, int length, const QString &file) {
  static const QRegularExpression itemKey(QStringLiteral("^Item([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
  for (const QString &key : ini.SectionKeys(section, file)) {
    const auto match = itemKey.match(key);
    if (match.hasMatch() && match.captured(1).toLongLong() > length + 1)
      return BackupDamage{section, QStringLiteral("Item") + QString::number(length + 1), QString(),
                          BackupDamage::Missing};
  }
  return std::nullopt;
}

// Control characters shown as the escapes a person can read in a message.
QString Visible(const QString &text) {
  QString shown;
  for (const QChar c : text)
    shown += c.unicode() < 0x20 && c != u'\t' ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0')) : c;
  return shown;
}

// The marks this program puts around a backup: a first comment line that
// counts each calibration section's values (and its list's items), and a
// last comment line after every value. Readers that do not know them pass
// over comments; neither holds a "=".
const QString kHeaderStart = QStringLiteral("; Orbelle calibration backup:");
const QString kEndLine = QStringLiteral("; End of the calibration backup");

struct StatedSection {
  QString section;
  int values = 0;
  int items = 0;
};

QString HeaderLine(const QList<StatedSection> &stated) {
  QStringList parts;
  for (const StatedSection &s : stated)
    parts << QStringLiteral("[%1] %2 values").arg(s.section).arg(s.values) +
                 (s.items > 0 ? QStringLiteral(", Item1-%1").arg(s.items) : QString());
  return kHeaderStart + u' ' + parts.join(QStringLiteral("; "));
}

std::optional<QList<StatedSection>> ParseHeader(const QString &trimmed) {
  if (!trimmed.startsWith(kHeaderStart))
    return std::nullopt;
  static const QRegularExpression entry(QStringLiteral("\\[([^\\]]+)\\] ([0-9]+) values(?:, Item1-([0-9]+))?"));
  QList<StatedSection> stated;
  for (auto it = entry.globalMatch(trimmed.mid(kHeaderStart.size())); it.hasNext();) {
    const auto m = it.next();
    stated << StatedSection{m.captured(1), m.captured(2).toInt(), m.captured(3).toInt()};
  }
  return stated;
}

bool IsComment(const QString &trimmed) { return trimmed.startsWith(u';') || trimmed.startsWith(u'#'); }

// The lines of a file, each with its line end (CR LF, LF or CR); the last
// may have none.
QList<QByteArray> LinesWithEnds(const QByteArray &bytes) {
  QList<QByteArray> lines;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = start;
    while (end < bytes.size() && bytes.at(end) != '\r' && bytes.at(end) != '\n')
      ++end;
    if (end < bytes.size())
      end += bytes.at(end) == '\r' && end + 1 < bytes.size() && bytes.at(end + 1) == '\n' ? 2 : 1;
    lines << bytes.mid(start, end - start);
    start = end;
  }
  return lines;
}

QByteArray WithoutEnd(QByteArray line) {
  while (line.endsWith('\n') || line.endsWith('\r'))
    line.chop(1);
  return line;
}

QString LineText(const QByteArray &line, bool utf8) {
  const QByteArray bytes = WithoutEnd(line);
  return utf8 ? QString::fromUtf8(bytes) : conv::FromCodePage(bytes);
}

const QByteArray kBom("\xEF\xBB\xBF");

// What a line-by-line reading of a backup finds in its calibration
// sections (those named, and those its first line counts).
struct LineScan {
  std::optional<BackupDamage> damage; // the first line that does not read
  std::optional<QList<StatedSection>> stated;
  QHash<QString, int> values; // entries per section, by lower-case name
  QStringList order;          // the sections in the order they first appear
  bool ended = false;         // the end line follows the last entry
  QString lastSection, lastKey;
  // The first line after the end line that is more than a comment or a
  // section's name: nothing after the end line is this program's.
  std::optional<BackupDamage> afterEnd;
};

LineScan ScanLines(const QByteArray &file, QStringList sections) {
  LineScan scan;
  const bool utf8 = file.startsWith(kBom);
  const QList<QByteArray> lines = LinesWithEnds(utf8 ? file.mid(kBom.size()) : file);
  QString section;
  QString previousKey;
  bool endSeen = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString line = LineText(lines.at(i), utf8);
    const QString trimmed = line.trimmed();
    if (!scan.stated && (scan.stated = ParseHeader(trimmed)))
      for (const StatedSection &s : *scan.stated)
        sections << s.section;
    if (trimmed == kEndLine) {
      scan.ended = endSeen = true;
      continue;
    }
    if (trimmed.startsWith(u'[') && trimmed.contains(u']')) {
      section = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed();
      previousKey.clear();
      if (!scan.order.contains(section, Qt::CaseInsensitive))
        scan.order << section;
      continue;
    }
    if (!sections.contains(section, Qt::CaseInsensitive) || trimmed.isEmpty() || IsComment(trimmed))
      continue;
    const qsizetype equals = line.indexOf(u'=');
    const QString key = equals < 0 ? QString() : line.left(equals).trimmed();
    if (endSeen) {
      if (!scan.afterEnd)
        scan.afterEnd = BackupDamage{section, Visible(key), Visible(trimmed), BackupDamage::AfterEnd};
      continue;
    }
    // Only the file's last line can lack a line end: the file was cut there.
    const bool cut = i == lines.size() - 1 && !lines.at(i).endsWith('\n') && !lines.at(i).endsWith('\r');
    const bool control =
        std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x20 && c != u'\t'; });
    if (!scan.damage && (cut || control))
      scan.damage = BackupDamage{section, Visible(equals < 0 ? line : key),
                                 Visible(equals < 0 ? QString() : line.mid(equals + 1))};
    // A line that is neither an entry nor a comment: no reader takes it,
    // so whatever it held is lost.
    if (!scan.damage && key.isEmpty())
      scan.damage = BackupDamage{
          section, previousKey.isEmpty() ? QStringLiteral("at its start") : QStringLiteral("after ") + previousKey,
          Visible(trimmed)};
    if (key.isEmpty())
      continue;
    ++scan.values[section.toLower()];
    previousKey = key;
    scan.lastSection = section;
    scan.lastKey = key;
    scan.ended = false;
  }
  return scan;
}

std::optional<QByteArray> ReadBackupBytes(const QString &file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly))
    return std::nullopt;
  // The import reads a copy of at most kLargestBackup bytes; an export's
  // own file is far smaller.
  QByteArray bytes = f.read(kLargestBackup + 1);
  if (f.error() != QFileDevice::NoError)
    return std::nullopt;
  return bytes;
}

// The first key the backup's `section` lacks of those every export writes
// into it besides its list (in the order they are written); none when it
// holds all of them. Another key the count missed is not known by name: a
// backup may be written into a file that held keys of its own.
QString FirstAbsentKey(const IniHelper &ini, const QString &section, const QString &source) {
  const QStringList held = ini.SectionKeys(section, source);
  for (const SingleKey &single : kSingleKeys)
    if (Is(section, QString::fromLatin1(single.section)) && !Holds(held, QString::fromLatin1(single.key)))
      return QString::fromLatin1(single.key);
  return {};
}

// What the counts of a marked backup say is missing: the first list that
// is short, the first section that lacks values, or the end line.
std::optional<BackupDamage> CheckStated(const IniHelper &ini, const LineScan &scan, const QString &source) {
  for (const StatedSection &s : *scan.stated) {
    const int items = ListLength(ini, s.section, EndFieldOf(s.section), source);
    if (items < s.items)
      return BackupDamage{s.section, QStringLiteral("Item") + QString::number(items + 1), QString(),
                          BackupDamage::Missing};
    const int values = scan.values.value(s.section.toLower());
    if (values < s.values) {
      BackupDamage short_{s.section, FirstAbsentKey(ini, s.section, source), QString(), BackupDamage::Short};
      short_.Lacking = s.values - values;
      short_.Stated = s.values;
      return short_;
    }
  }
  if (!scan.ended)
    return BackupDamage{scan.lastSection, scan.lastKey, QString(), BackupDamage::Cut};
  return std::nullopt;
}

} // namespace

std::optional<BackupDamage> CheckCalibrationBackup(CurrentRecords &records, const QString &source, const QString &live,
                                                   bool recordFormat, BackupContents *contents) {
  const IniHelper ini;
  const auto bytes = ReadBackupBytes(source);
  if (!bytes)
    return BackupDamage{QString(), QString(), QString(), BackupDamage::Unreadable};
  QStringList sections;
  if (recordFormat) {
    LoadCurrentRecords(records);
    sections << QStringLiteral("Z_Calibration");
    for (const ListShape &list : RecordLists(records.Device.Key))
      sections << list.section;
  } else {
    sections << kListSection;
  }
  const LineScan scan = ScanLines(*bytes, sections);
  // A line after the end line of a backup this program wrote is no part of
  // it, whatever it holds: named as such before any of its values is read.
  if (scan.stated && scan.afterEnd)
    return scan.afterEnd;
  if (!recordFormat) {
    int n = 1;
    for (; n <= kLastItem; ++n) {
      const CalibrationDataRecord item = ReadCalibrationDataList(QString::number(n), source);
      if (item.Section.isEmpty())
        break;
      if (const auto kind = ListedKind(item); kind && !Reads(*kind, item.Value))
        return BackupDamage{kListSection, QStringLiteral("Item") + item.ItemNumber,
                            ini.ReadValue(kListSection, QStringLiteral("Item") + item.ItemNumber, source, QString())};
    }
    if (auto gap = CheckGap(ini, kListSection, n - 1, source))
      return gap;
  } else {
    for (const ListShape &list : RecordLists(records.Device.Key)) {
      int length = 0;
      if (auto damage = CheckList(ini, list, source, live, length))
        return damage;
      if (auto gap = CheckGap(ini, list.section, length, source))
        return gap;
    }
    for (const SingleKey &single : kSingleKeys) {
      const QString section = QString::fromLatin1(single.section);
      const QString key = QString::fromLatin1(single.key);
      if (!Holds(ini.SectionKeys(section, source), key))
        continue;
      const QString text = ini.ReadValue(section, key, source, QString());
      if (!Reads(single.kind, text))
        return BackupDamage{section, key, text};
    }
  }
  if (scan.damage)
    return scan.damage;
  if (scan.stated) {
    if (auto damage = CheckStated(ini, scan, source))
      return damage;
  }
  if (contents) {
    contents->Marked = scan.stated.has_value();
    contents->Values = 0;
    for (const QString &section : sections)
      contents->Values += scan.values.value(section.toLower());
  }
  return std::nullopt;
}

bool MarkBackupWhole(CurrentRecords &records, const QString &file, bool recordFormat) {
  const IniHelper ini;
  QList<StatedSection> counted;
  if (recordFormat) {
    LoadCurrentRecords(records);
    const QList<ListShape> lists = RecordLists(records.Device.Key);
    for (const ListShape &list : lists) {
      counted << StatedSection{list.section};
      if (list.section == QLatin1String("CageType"))
        counted << StatedSection{QStringLiteral("Z_Calibration")};
    }
  } else {
    counted << StatedSection{kListSection};
  }
  const auto read = ReadBackupBytes(file);
  if (!read)
    return false;
  const bool utf8 = read->startsWith(kBom);
  // Marks of an earlier backup in the same file go; so does the empty line
  // that followed its first line.
  QList<QByteArray> lines;
  bool afterHeader = false;
  for (const QByteArray &line : LinesWithEnds(utf8 ? read->mid(kBom.size()) : *read)) {
    const QString trimmed = LineText(line, utf8).trimmed();
    const bool header = trimmed.startsWith(kHeaderStart);
    if (header || trimmed == kEndLine || (afterHeader && trimmed.isEmpty())) {
      afterHeader = header;
      continue;
    }
    afterHeader = false;
    lines << line;
  }
  QByteArray eol("\r\n");
  for (const QByteArray &line : lines)
    if (line.endsWith('\n') || line.endsWith('\r')) {
      eol = line.endsWith("\r\n") ? QByteArray("\r\n") : line.right(1);
      break;
    }
  if (!lines.isEmpty() && WithoutEnd(lines.last()) == lines.last())
    lines.last() += eol;

  QStringList names;
  for (const StatedSection &s : counted)
    names << s.section;
  const LineScan scan = ScanLines((utf8 ? kBom : QByteArray()) + lines.join(), names);
  // In the order the file holds them, so that the first short list is where
  // a cut fell.
  QList<StatedSection> stated;
  for (const QString &section : scan.order)
    for (const StatedSection &s : counted)
      if (Is(s.section, section))
        stated << StatedSection{section};
  for (const StatedSection &s : counted)
    if (!scan.order.contains(s.section, Qt::CaseInsensitive))
      stated << s;
  for (StatedSection &s : stated) {
    s.values = scan.values.value(s.section.toLower());
    s.items = ListLength(ini, s.section, EndFieldOf(s.section), file);
  }

  // The first line before the first calibration section; the end line right
  // after the last line that is not empty.
  qsizetype first = 0;
  for (; first < lines.size(); ++first) {
    const QString trimmed = LineText(lines.at(first), utf8).trimmed();
    if (trimmed.startsWith(u'[') && trimmed.contains(u']') &&
        names.contains(trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed(), Qt::CaseInsensitive))
      break;
  }
  if (first == lines.size())
    first = 0;
  qsizetype last = lines.size();
  while (last > 0 && WithoutEnd(lines.at(last - 1)).trimmed().isEmpty())
    --last;
  const auto encode = [utf8](const QString &text) {
    return utf8 ? text.toUtf8() : conv::ToCodePage(text).value_or(text.toLatin1());
  };
  lines.insert(last, encode(kEndLine) + eol);
  lines.insert(first, encode(HeaderLine(stated)) + eol + eol);
  return AtomicSave::Save(file, (utf8 ? kBom : QByteArray()) + lines.join());
}

int KeepKeysTheBackupLacks(const QString &source, const QString &live, const QString &target, bool &written) {
  const IniHelper ini;
  int lacked = 0;
  for (const SingleKey &single : kSingleKeys) {
    const QString section = QString::fromLatin1(single.section);
    const QString key = QString::fromLatin1(single.key);
    const QStringList held = ini.SectionKeys(section, source);
    // A section the backup does not hold at all is not imported.
    if (held.isEmpty() || Holds(held, key))
      continue;
    ++lacked;
    if (Holds(ini.SectionKeys(section, live), key) &&
        !ini.WriteValue(section, key, target, ini.ReadValue(section, key, live, QString())))
      written = false;
  }
  return lacked;
}

} // namespace setup
