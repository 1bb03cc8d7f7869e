#pragma once
// A sequence written as a lab writes one: plate by plate, each plate a
// Repeat Loop of 1 to 24 passes holding Tip Collect, Move to the source
// plate (stage, plate type and quadrant varying), Aspirate (5 to 280 uL),
// Move to the target, Dispense, Mix (1 to 10 cycles), Move to the wash
// station, Wash Tips, Tip Eject and a call of one of a few procedures, each
// procedure a Move. The values
// change from plate to plate, drawn from a fixed series, so the same count
// always gives the same file; every value is one the shipped configuration
// accepts.
//
// Two variations (Options), each drawn from a series of its own so that the
// plain file stays the same: the washes varying too (cycles, volume,
// pre-air gap, where the tips dispense, blow-out, tip touch), and a Global
// Value Assign under every Aspirate and Mix that adds 0.01 uL to a global
// volume and writes it into the command before it runs, so that no two
// loop passes are alike.
//
// The records are made from the commands of the sample files (as the
// program reads them), so every field a command has is there; the values
// the forms derive from the ones set here are brought up to date by reading
// the file back (see labsequence::Write).

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "fields.h"

#include <QFile>
#include <QMap>
#include <QString>
#include <memory>
#include <utility>

namespace labsequence {

// The sample commands the lab sequence is made of, by template
// ("MAINSEQUENCE", "SUBROUTINESECTION", "TIPCOLLECT", "MOVE", ...).
using Samples = QMap<QString, std::shared_ptr<const Fields>>;

inline QString TemplateOf(const QString &key) { return key.left(key.indexOf(u'.')); }

// The sample of a Move to the wash station, kept beside the first Move: its
// derived values (the position and labware registers) are the wash
// station's.
inline const QString kMoveToWash = QStringLiteral("MOVE:Wash Station");

// Takes the first record of each template of a document read from a
// sample, and the first Move to the wash station.
inline void TakeSamples(const CmdFields &document, Samples &samples) {
  for (const auto &record : document) {
    QString templateKey = TemplateOf(record->Key);
    if (templateKey == u"MOVE" && record->Value(QStringLiteral("cboPosition")).toString() == u"Wash Station")
      templateKey = kMoveToWash;
    if (samples.contains(templateKey))
      continue;
    auto kept = std::make_shared<Fields>();
    kept->Key = record->Key;
    kept->ParentKey = record->ParentKey;
    for (const auto &field : *record)
      if (const auto added = kept->Add(field->Value, field->Key))
        added->Caption = field->Caption;
    CmdFields::Copy(*record, *kept);
    samples.insert(templateKey, kept);
  }
}

inline bool HasEverything(const Samples &samples) {
  for (const char *templateKey : {"MAINSEQUENCE", "SUBROUTINESECTION", "SUBROUTINE", "REPEATLOOP", "BRANCHTO",
                                  "TIPCOLLECT", "MOVE", "ASPIRATE", "DISPENSE", "MIX", "WASHTIPS", "TIPEJECT"})
    if (!samples.contains(QString::fromLatin1(templateKey)))
      return false;
  return samples.contains(kMoveToWash);
}

// The samples the assignments are made of (a global value and an assign).
inline bool HasAssignments(const Samples &samples) {
  return samples.contains(QStringLiteral("GLOBALVALUE")) && samples.contains(QStringLiteral("GLOBALVALUEASSIGN"));
}

// A fixed series of numbers (a linear congruential generator).
class Series {
public:
  explicit Series(quint32 seed) : state_(seed) {}
  // A number from 0 to n - 1.
  int Next(int n) {
    state_ = state_ * 1664525u + 1013904223u;
    return int((state_ >> 8) % quint32(n));
  }

private:
  quint32 state_;
};

class Writer {
public:
  Writer(const Samples &samples, CmdFields &doc) : samples_(samples), doc_(doc) {}

  std::shared_ptr<Fields> Add(const char *templateKey, const QString &parentKey, const QString &key = QString()) {
    return Add(QString::fromLatin1(templateKey), parentKey, key);
  }
  // `sample`: a template, or kMoveToWash.
  std::shared_ptr<Fields> Add(const QString &sample, const QString &parentKey, const QString &key = QString()) {
    const Fields &source = *samples_.value(sample);
    const QString own = key.isEmpty() ? TemplateOf(source.Key) + u'.' + QString::number(doc_.NextKey()) : key;
    auto record = doc_.AddFields(nullptr, parentKey, own);
    for (const auto &field : source)
      if (const auto added = record->Add(field->Value, field->Key))
        added->Caption = field->Caption;
    CmdFields::Copy(source, *record);
    return record;
  }

private:
  const Samples &samples_;
  CmdFields &doc_;
};

inline void SetMove(Fields &move, Series &series) {
  static const char *const kPlates[] = {"96 Well Flat Bottom", "96 Well Round Bottom", "96 Well PCR Plate",
                                        "96 Deep Well 2 mL",   "384 Well Flat Bottom", "384 Deep Well"};
  const int stage = 1 + series.Next(6);
  const QString plate = QString::fromLatin1(kPlates[series.Next(6)]);
  move.SetValue(QStringLiteral("cboPosition"), QStringLiteral("Stage %1").arg(stage));
  move.SetValue(QStringLiteral("cboVesselType"), plate);
  // The 96 channel head reaches a 384 well plate in one of four quadrants.
  const bool quadrants = plate.startsWith(QLatin1String("384"));
  const QString row = quadrants && series.Next(2) ? QStringLiteral("B") : QStringLiteral("A");
  const QString column = quadrants && series.Next(2) ? QStringLiteral("2") : QStringLiteral("1");
  move.SetValue(QStringLiteral("cboRowStart"), row);
  move.SetValue(QStringLiteral("cboRowEnd"), row);
  move.SetValue(QStringLiteral("cboColumnStart"), column);
  move.SetValue(QStringLiteral("cboColumnEnd"), column);
  move.Text = QStringLiteral("Move to Stage %1").arg(stage);
}

// Wash settings drawn command by command, each within what the 96 channel
// head and its 300 uL tips accept: 1 to 10 cycles, 20 to 250 uL with a
// pre-air gap of 5 to 25 uL at times, a blow-out of 5 to 10 uL (the head's
// start volume is 10), into or between the chimneys, a tip touch at times.
inline void SetWash(Fields &wash, Series &series) {
  const int cycles = 1 + series.Next(10);
  wash.SetValue(QStringLiteral("txtCycles"), double(cycles));
  wash.SetValue(QStringLiteral("txtVolume"), double(20 + series.Next(231)));
  wash.SetValue(QStringLiteral("chkPreAirGap"), series.Next(3) == 0);
  wash.SetValue(QStringLiteral("txtPreAirGap"), double(5 + series.Next(21)));
  wash.SetValue(QStringLiteral("cboDispenseLocation"),
                series.Next(2) ? QStringLiteral("Between wash chimneys") : QStringLiteral("Into wash chimneys"));
  const bool blowOut = series.Next(2) != 0;
  wash.SetValue(QStringLiteral("chkBlowOut"), blowOut);
  wash.SetValue(QStringLiteral("txtBlowOut"), double(5 + series.Next(6)));
  wash.SetValue(QStringLiteral("chkTipTouch"), series.Next(3) == 0);
  wash.Text =
      QStringLiteral("Wash Tips %1 Wash Cycles").arg(cycles) + (blowOut ? QStringLiteral(" Blow Out") : QString());
}

// The position (from 1) of a command's field, and its caption.
inline std::pair<int, QString> FieldAt(const Fields &command, const QString &key) {
  int at = 0;
  for (const auto &field : command) {
    ++at;
    if (field->Key == key)
      return {at, field->Caption};
  }
  return {0, QString()};
}

// An assignment under `command` that adds 0.01 to the global value `name`
// and writes the sum into the command's field `key` before the command runs.
inline void AddAssignment(const Samples &samples, CmdFields &doc, const Fields &command, const QString &name,
                          const QString &key) {
  const Fields &source = *samples.value(QStringLiteral("GLOBALVALUEASSIGN"));
  const auto assign = doc.AddFields(nullptr, command.Key, QStringLiteral("GLOBALVALUEASSIGN.%1").arg(doc.NextKey()));
  for (const auto &field : source)
    if (const auto added = assign->Add(field->Value, field->Key))
      added->Caption = field->Caption;
  CmdFields::Copy(source, *assign);
  const auto [at, caption] = FieldAt(command, key);
  assign->SetValue(QStringLiteral("txtParent"), command.Key);
  assign->SetValue(QStringLiteral("cboGlobalValue"), name);
  assign->SetValue(QStringLiteral("chkLinkToField"), true);
  assign->SetValue(QStringLiteral("cboField"), caption);
  assign->SetValue(QStringLiteral("txtFieldIndex"), at);
  assign->SetValue(QStringLiteral("optAlways"), true);
  assign->SetValue(QStringLiteral("optIf"), false);
  assign->SetValue(QStringLiteral("chkUpdateField"), true);
  assign->SetValue(QStringLiteral("chkUpdateGlobalValueBefore"), true);
  assign->SetValue(QStringLiteral("chkUpdateGlobalValueAfter"), false);
  assign->SetValue(QStringLiteral("optValueCurrent"), false);
  assign->SetValue(QStringLiteral("optValueFixed"), false);
  assign->SetValue(QStringLiteral("optValueCalculate"), true);
  assign->SetValue(QStringLiteral("txtValueCalculate"), name + QStringLiteral(" + 0.01"));
}

// A numeric global value of the main sequence, starting at `start`.
inline void AddGlobalValue(const Samples &samples, CmdFields &doc, const QString &main, const QString &name,
                           const QString &caption, double start) {
  const Fields &source = *samples.value(QStringLiteral("GLOBALVALUE"));
  const auto value = doc.AddFields(nullptr, main, QStringLiteral("GLOBALVALUE.") + name);
  for (const auto &field : source)
    if (const auto added = value->Add(field->Value, field->Key))
      added->Caption = field->Caption;
  CmdFields::Copy(source, *value);
  value->SetValue(QStringLiteral("txtName"), name);
  value->SetValue(QStringLiteral("txtCaption"), caption);
  value->SetValue(QStringLiteral("cboValueType"), QStringLiteral("Numeric"));
  value->SetValue(QStringLiteral("txtDefault"), QString::number(start));
  value->SetValue(QStringLiteral("chkPrompt"), false);
  value->Text = QStringLiteral("Global Value ") + name;
}

constexpr int kProcedures = 4;
constexpr int kCommandsPerPlate = 11; // the loop and the ten commands in it

struct Options {
  int allPasses = 0;       // every loop runs that many passes (0: 1 to 24, drawn)
  bool varyWashes = false; // each Wash Tips with settings of its own
  bool assign = false;     // an assignment under every Aspirate and Mix
};

// Fills `doc` (empty) with about `count` commands under the main sequence and
// the procedure library.
inline void Fill(const Samples &samples, CmdFields &doc, int count, quint32 seed, const Options &options) {
  Writer writer(samples, doc);
  Series series(seed);
  Series washes(seed * 7919u + 1u);
  const int allPasses = options.allPasses;
  const QString main = QStringLiteral("MAINSEQUENCE.1");
  const QString library = QStringLiteral("SUBROUTINESECTION.2");
  writer.Add("MAINSEQUENCE", QString(), main);
  writer.Add("SUBROUTINESECTION", QString(), library);
  doc.setNextKey(2);
  const QString volumeName = QStringLiteral("VOLUME");
  const QString mixVolume = QStringLiteral("MIXVOLUME");
  if (options.assign) {
    AddGlobalValue(samples, doc, main, volumeName, QStringLiteral("Volume"), 50);
    AddGlobalValue(samples, doc, main, mixVolume, QStringLiteral("Mix volume"), 20);
  }
  QStringList procedures;
  for (int p = 1; p <= kProcedures; ++p) {
    const QString name = QStringLiteral("Visit plate %1").arg(p);
    const auto procedure = writer.Add("SUBROUTINE", library);
    procedure->SetValue(QStringLiteral("txtName"), name);
    procedure->Text = QStringLiteral("Procedure ") + name;
    procedures.append(u'/' + library + u'/' + procedure->Key + QStringLiteral("/TEXT.") + name);
    SetMove(*writer.Add("MOVE", procedure->Key), series);
  }
  const int plates = std::max(1, (count - 2 - 2 * kProcedures) / kCommandsPerPlate);
  for (int plate = 1; plate <= plates; ++plate) {
    const auto loop = writer.Add("REPEATLOOP", main);
    const int drawn = 1 + series.Next(24);
    const int passes = allPasses > 0 ? allPasses : drawn;
    loop->SetValue(QStringLiteral("txtTitle"), QStringLiteral("Plate %1").arg(plate));
    loop->SetValue(QStringLiteral("txtLoop"), QVariant::fromValue<qint16>(qint16(passes)));
    loop->SetValue(QStringLiteral("chkResetCounter"), true);
    loop->Text = passes > 1 ? QStringLiteral("Plate %1 (%2 iterations)").arg(plate).arg(passes)
                            : QStringLiteral("Plate %1").arg(plate);
    const QString in = loop->Key;
    writer.Add("TIPCOLLECT", in);
    SetMove(*writer.Add("MOVE", in), series);
    const auto aspirate = writer.Add("ASPIRATE", in);
    const double volume = 5 + series.Next(276);
    aspirate->SetValue(QStringLiteral("txtVolume"), volume);
    aspirate->Text = QStringLiteral("Aspirate %1ul").arg(volume);
    if (options.assign)
      AddAssignment(samples, doc, *aspirate, volumeName, QStringLiteral("txtVolume"));
    SetMove(*writer.Add("MOVE", in), series);
    writer.Add("DISPENSE", in);
    const auto mix = writer.Add("MIX", in);
    const double cycles = 1 + series.Next(10);
    mix->SetValue(QStringLiteral("txtMixCycles"), cycles);
    mix->Text = QStringLiteral("Mix %1 cycles").arg(cycles);
    if (options.assign)
      AddAssignment(samples, doc, *mix, mixVolume, QStringLiteral("txtMixVolume"));
    // The tips are washed where the head stands: at the wash station,
    // never over a plate.
    writer.Add(kMoveToWash, in);
    const auto wash = writer.Add("WASHTIPS", in);
    if (options.varyWashes)
      SetWash(*wash, washes);
    writer.Add("TIPEJECT", in);
    const auto call = writer.Add("BRANCHTO", in);
    const int target = series.Next(kProcedures);
    call->SetValue(QStringLiteral("cboList"), procedures.at(target));
    call->Text = QStringLiteral("Call Procedure Visit plate %1").arg(target + 1);
  }
}

// A sequence whose run doubles at every level: procedures "Level 1" to
// "Level <levels>", each a Move and two calls of the next (the last one
// a Move alone), the Main Sequence collecting tips, calling Level 1 and
// ejecting them. With `loops`, Repeat Loops of 2 passes nest instead, each
// holding a Move and the next loop. The file grows with the levels; the
// run, 2 to the power of the levels.
inline void FillNested(const Samples &samples, CmdFields &doc, int levels, bool loops) {
  Writer writer(samples, doc);
  Series series(83);
  const QString main = QStringLiteral("MAINSEQUENCE.1");
  const QString library = QStringLiteral("SUBROUTINESECTION.2");
  writer.Add("MAINSEQUENCE", QString(), main);
  writer.Add("SUBROUTINESECTION", QString(), library);
  doc.setNextKey(2);
  writer.Add("TIPCOLLECT", main);
  if (loops) {
    QString in = main;
    for (int level = 1; level <= levels; ++level) {
      const auto loop = writer.Add("REPEATLOOP", in);
      loop->SetValue(QStringLiteral("txtTitle"), QStringLiteral("Level %1").arg(level));
      loop->SetValue(QStringLiteral("txtLoop"), QVariant::fromValue<qint16>(2));
      loop->SetValue(QStringLiteral("chkResetCounter"), false);
      loop->Text = QStringLiteral("Level %1 (2 iterations)").arg(level);
      SetMove(*writer.Add("MOVE", loop->Key), series);
      in = loop->Key;
    }
  } else {
    QStringList targets;
    QList<std::shared_ptr<Fields>> procedures;
    for (int level = 1; level <= levels; ++level) {
      const QString name = QStringLiteral("Level %1").arg(level);
      const auto procedure = writer.Add("SUBROUTINE", library);
      procedure->SetValue(QStringLiteral("txtName"), name);
      procedure->Text = QStringLiteral("Procedure ") + name;
      targets.append(u'/' + library + u'/' + procedure->Key + QStringLiteral("/TEXT.") + name);
      procedures.append(procedure);
    }
    const auto call = [&](const QString &in, int level) {
      const auto record = writer.Add("BRANCHTO", in);
      record->SetValue(QStringLiteral("cboList"), targets.at(level - 1));
      record->Text = QStringLiteral("Call Procedure Level %1").arg(level);
    };
    for (int level = 1; level <= levels; ++level) {
      SetMove(*writer.Add("MOVE", procedures.at(level - 1)->Key), series);
      if (level < levels) {
        call(procedures.at(level - 1)->Key, level + 1);
        call(procedures.at(level - 1)->Key, level + 1);
      }
    }
    call(main, 1);
  }
  writer.Add("TIPEJECT", main);
}

template <class Fill>
inline QString Write(CmdTemplates *templates, const QString &folder, const QString &filename, Fill &&fill);

// Writes the lab sequence of about `count` commands to folder/filename:
// made, saved, read back (the forms bring every derived value up to date)
// and saved again. Empty on success, else why not.
inline QString Write(const Samples &samples, CmdTemplates *templates, const QString &folder, const QString &filename,
                     int count, const Options &options = {}) {
  return Write(templates, folder, filename, [&](CmdFields &doc) { Fill(samples, doc, count, 79, options); });
}

// The same for a document `fill` makes.
template <class Fill>
inline QString Write(CmdTemplates *templates, const QString &folder, const QString &filename, Fill &&fill) {
  {
    CmdFields doc;
    fill(doc);
    doc.FileInfo().Path = folder;
    doc.FileInfo().Filename = filename;
    doc.FileInfo().SequenceValid = true;
    if (!doc.SaveFile(templates))
      return doc.LastError().isEmpty() ? QStringLiteral("not saved") : doc.LastError();
  }
  CmdFields doc;
  doc.FileInfo().Path = folder;
  doc.FileInfo().Filename = filename;
  if (!doc.ReadFile(templates))
    return doc.LastError().isEmpty() ? QStringLiteral("not read back") : doc.LastError();
  doc.FileInfo().SequenceValid = true;
  if (!doc.SaveFile(templates))
    return doc.LastError().isEmpty() ? QStringLiteral("not saved again") : doc.LastError();
  return {};
}

} // namespace labsequence
