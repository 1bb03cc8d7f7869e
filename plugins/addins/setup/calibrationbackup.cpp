#include "calibrationbackup.h"

#include "atomicsave.h"
#include "calibrationupload.h"
#include "conversions.h"
#include "inihelper.h"
#include "recordreaders.h"
#include "recordwriters.h"

#include <QFile>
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
  if (!CopyItems(
          out, [&](const QString &n) { return ReadStagePosition(records, n, QString(), source); },
          WithoutCaption<PositionRecord>,
          [&](const PositionRecord &r) { return WriteStagePosition(records, r, target, PositionField17::Number); }) ||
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
  for (int n = 1; n <= kLastItem; ++n) {
    const CalibrationDataRecord item = ReadCalibrationDataList(QString::number(n), source);
    if (item.Section.isEmpty())
      break;
    switch (ImportItem(records, item, target)) {
    case ItemOutcome::Imported: ++out.Imported; break;
    case ItemOutcome::LeftOut: ++out.LeftOut; break;
    case ItemOutcome::Failed: out.Written = false; return out;
    }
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

std::optional<BackupDamage> CheckList(const IniHelper &ini, const ListShape &list, const QString &source,
                                      const QString &live) {
  const int width = static_cast<int>(std::strlen(list.fields));
  for (int n = 1; n <= kLastItem; ++n) {
    const QString key = QStringLiteral("Item") + QString::number(n);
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

// Control characters shown as the escapes a person can read in a message.
QString Visible(const QString &text) {
  QString shown;
  for (const QChar c : text)
    shown += c.unicode() < 0x20 && c != u'\t' ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0')) : c;
  return shown;
}

// A line of `sections` that holds a control character, or a last line
// that has no line end (the file was cut there). Read a line at a time, so
// that no copy of the whole file is held.
std::optional<BackupDamage> CheckLines(const QString &source, const QStringList &sections) {
  QFile file(source);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  QString section;
  while (!file.atEnd()) {
    QByteArray chunk = file.readLine();
    if (chunk.isEmpty())
      break;
    // CR LF, LF and CR all end a line; only the file's last line can lack one.
    const bool newline = chunk.endsWith('\n');
    if (newline) {
      chunk.chop(1);
      if (chunk.endsWith('\r'))
        chunk.chop(1);
    }
    const QList<QByteArray> pieces = chunk.split('\r');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      const QString line = conv::FromCodePage(pieces.at(i));
      const QString trimmed = line.trimmed();
      if (trimmed.startsWith(u'[') && trimmed.contains(u']')) {
        section = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed();
        continue;
      }
      if (!sections.contains(section, Qt::CaseInsensitive))
        continue;
      const bool cut = !newline && i == pieces.size() - 1 && !line.isEmpty();
      const bool control =
          std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x20 && c != u'\t'; });
      if (cut || control) {
        const qsizetype equals = line.indexOf(u'=');
        return BackupDamage{section, Visible(equals < 0 ? line : line.left(equals).trimmed()),
                            Visible(equals < 0 ? QString() : line.mid(equals + 1))};
      }
    }
  }
  return std::nullopt;
}

} // namespace

std::optional<BackupDamage> CheckCalibrationBackup(CurrentRecords &records, const QString &source, const QString &live,
                                                   bool recordFormat) {
  const IniHelper ini;
  if (!recordFormat) {
    for (int n = 1; n <= kLastItem; ++n) {
      const CalibrationDataRecord item = ReadCalibrationDataList(QString::number(n), source);
      if (item.Section.isEmpty())
        break;
      if (const auto kind = ListedKind(item); kind && !Reads(*kind, item.Value))
        return BackupDamage{kListSection, QStringLiteral("Item") + item.ItemNumber,
                            ini.ReadValue(kListSection, QStringLiteral("Item") + item.ItemNumber, source, QString())};
    }
    return CheckLines(source, {kListSection});
  }
  LoadCurrentRecords(records);
  QStringList sections{QStringLiteral("Z_Calibration")};
  for (const ListShape &list : RecordLists(records.Device.Key)) {
    sections << list.section;
    if (auto damage = CheckList(ini, list, source, live))
      return damage;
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
  return CheckLines(source, sections);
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
