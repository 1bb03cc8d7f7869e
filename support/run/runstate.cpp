/*
 * Reads and writes the run state that commands and the run share through one record of the run
 * list. The setters and getters all go through Query, so without that record writes are dropped
 * and reads give an empty value. The run sets the pass flags, a command reads them with
 * CurrentPass, and it answers by clearing or raising flags that the run looks at after Execute.
 * Refusals travel the same way through FailQuery and IgnoreQuery. Answers to query lines are kept
 * apart from this, in the entry that asked.
 */
#include "runstate.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"

#include <QStringBuilder>

namespace runstate {

bool IsTrue(const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::UnknownType: return false;
  case QMetaType::Bool: return value.toBool();
  // Text that cannot be read as a Boolean counts as False.
  case QMetaType::QString: return conv::ToBoolean(*static_cast<const QString *>(value.constData())).value_or(false);
  // The stored numbers are read in place: flags are asked for on every
  // command of a sequence being read.
  case QMetaType::Short: return *static_cast<const qint16 *>(value.constData()) != 0;
  case QMetaType::Int: return *static_cast<const qint32 *>(value.constData()) != 0;
  case QMetaType::LongLong: return *static_cast<const qint64 *>(value.constData()) != 0;
  case QMetaType::Float: return double(*static_cast<const float *>(value.constData())) != 0.0;
  case QMetaType::Double: return *static_cast<const double *>(value.constData()) != 0.0;
  default: {
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && number != 0.0;
  }
  }
}

double NumberOf(const QVariant &value) {
  if (!value.isValid() || value.isNull())
    return 0;
  if (value.typeId() == QMetaType::QString)
    return conv::LeadingNumber(value.toString());
  // Handled before the general conversion, because QVariant would turn True into 1 where the
  // commands expect -1.
  if (value.typeId() == QMetaType::Bool)
    return value.toBool() ? conv::kTrue : conv::kFalse;
  bool ok = false;
  const double number = value.toDouble(&ok);
  return ok ? number : 0;
}

bool FieldIsTrue(const Fields *record, const QString &key) {
  const Field *field = record ? record->Find(key) : nullptr;
  return field && IsTrue(field->Value);
}

std::shared_ptr<Fields> Query(const CmdFields &runList) { return runList.Item(QueryKey()); }

QVariant QueryValue(const CmdFields &runList, const QString &key) {
  const auto query = Query(runList);
  return query ? query->Value(key) : QVariant();
}

// An existing record is left as it is. A new one holds no fields, so SetQueryValue has no effect
// on it until PutQueryValue or ResetQuery has added them.
void EnsureQuery(CmdFields &runList) {
  if (!runList.Item(QueryKey()))
    runList.Add(nullptr, QString(), QueryKey());
}

// The list is const but the record is shared, so the change reaches everyone who reads this run
// list.
void SetQueryValue(const CmdFields &runList, const QString &key, const QVariant &value) {
  if (const auto query = Query(runList))
    query->SetValue(key, value);
}

void PutQueryValue(const CmdFields &runList, const QString &key, const QVariant &value) {
  if (const auto query = Query(runList))
    query->Put(key, value);
}

bool QueryFlag(const CmdFields &runList, const QString &key) { return IsTrue(QueryValue(runList, key)); }
void SetQueryFlag(const CmdFields &runList, const QString &key, bool value) { SetQueryValue(runList, key, value); }

// The order of the tests decides when several flags are set: once a check asks for another cycle,
// PostQuery and CheckPostQuery are both True and this gives PostQuery. A command should therefore
// read its pass before it changes a flag. With no record the result is Main.
Pass CurrentPass(const CmdFields &runList) {
  const auto query = Query(runList);
  if (FieldIsTrue(query, key::GetQuery))
    return Pass::Query;
  if (FieldIsTrue(query, key::PostQuery))
    return Pass::PostQuery;
  if (FieldIsTrue(query, key::CheckPostQuery))
    return Pass::Check;
  return Pass::Main;
}

void KeepQuerying(const CmdFields &runList, bool more) { SetQueryFlag(runList, key::GetQuery, more); }
void KeepPostQuerying(const CmdFields &runList, bool more) { SetQueryFlag(runList, key::PostQuery, more); }

// The pass is read first, because clearing its flag changes what CurrentPass gives. The cleared
// flag makes RunEntry skip the queries, or end the post-query cycles.
Pass EndPassWithoutQueries(const CmdFields &runList) {
  const Pass pass = CurrentPass(runList);
  if (pass == Pass::Query)
    KeepQuerying(runList, false);
  else if (pass == Pass::PostQuery)
    KeepPostQuerying(runList, false);
  return pass;
}

bool Walking(const CmdFields &runList) { return QueryFlag(runList, key::Walking); }

void RefuseInWalk(const CmdFields &runList, const QString &reason) {
  // Put is used because ResetQuery does not create this field. Outside a walk the reason is
  // dropped, and a second refusal replaces one not yet taken.
  if (Walking(runList))
    PutQueryValue(runList, key::WalkRefusal, reason);
}

QString TakeWalkRefusal(Fields &query) {
  // Asked after every line the walk sends: mostly no refusal was ever made.
  const Field *field = query.Get(key::WalkRefusal);
  // The text is copied out before the field is cleared. An empty reason cannot be told from no
  // refusal.
  const QString reason = field ? field->Value.toString() : QString();
  if (!reason.isEmpty())
    query.SetValue(key::WalkRefusal, QString());
  return reason;
}

bool Ignored(const CmdFields &runList) { return QueryFlag(runList, key::IgnoreQuery); }
void ForgetIgnore(const CmdFields &runList) { SetQueryFlag(runList, key::IgnoreQuery, false); }

void RaiseQueryFail(const CmdFields &runList) { SetQueryFlag(runList, key::FailQuery, true); }

// In a main pass the first call raises FailQuery and gives True; if the operator answers Ignore,
// RunEntry executes the command again with IgnoreQuery set, and the same call then gives False.
bool Refuse(const CmdFields &runList) {
  if (Ignored(runList))
    return false;
  RaiseQueryFail(runList);
  return true;
}

void FailCheck(const CmdFields &runList) {
  // Withdraws a further cycle the command may have asked for, so that after an Ignore the loop in
  // RunEntry ends.
  KeepPostQuerying(runList, false);
  RaiseQueryFail(runList);
}

QString CannotComputePositions(const CmdFields &runList, const QString &command, const QString &missing) {
  if (!Refuse(runList))
    return {};
  return command + QStringLiteral(" cannot compute its positions: ") + missing;
}

double VolumeHeld(const CmdFields &runList) { return NumberOf(QueryValue(runList, key::Volume)); }

void SetVolumeHeld(const CmdFields &runList, const QVariant &volume) { SetQueryValue(runList, key::Volume, volume); }

void SetCurrentS(const CmdFields &runList, qint32 s) { SetQueryValue(runList, key::CurrentS, QVariant::fromValue(s)); }

// ResetQuery starts this field at the number 0, so until a stage is stored it reads "0"; it is
// empty when the record or field is missing.
QString PositionItem(const CmdFields &runList) { return QueryValue(runList, key::Position).toString(); }
QString PlateTypeItem(const CmdFields &runList) { return QueryValue(runList, key::PlateType).toString(); }
QString StageRiserItem(const CmdFields &runList) { return QueryValue(runList, key::StageRiserType).toString(); }

// The three are written together, so that a new position is not paired with the labware or riser
// of the last one.
void SetStage(const CmdFields &runList, const QVariant &position, const QVariant &plateType,
              const QVariant &stageRiser) {
  SetQueryValue(runList, key::Position, position);
  SetQueryValue(runList, key::PlateType, plateType);
  SetQueryValue(runList, key::StageRiserType, stageRiser);
}

bool LowerStageLocked(const CmdFields &runList) { return QueryFlag(runList, key::LowerStageLocked); }
void SetLowerStageLocked(const CmdFields &runList, bool locked) {
  SetQueryFlag(runList, key::LowerStageLocked, locked);
}

// The whole line is part of the key, so the pass that reads an answer has to form the same line as
// the pass that asked.
QString AnswerKey(const QString &line) { return key::QueryAnswerPrefix % line; }

QVariant Answer(const Fields *entry, const QString &line) { return entry ? entry->Value(AnswerKey(line)) : QVariant(); }

std::optional<QString> StoredAnswer(const Fields *entry, const QString &line) {
  const QString field = AnswerKey(line);
  // Value gives an empty result for a missing field too, so the field itself is looked up first.
  if (!entry || !entry->Item(field))
    return std::nullopt;
  return entry->Value(field).toString();
}

void ForgetAnswer(Fields &entry, const QString &line) { entry.Remove(AnswerKey(line)); }

void StoreAnswer(Fields &entry, const QString &line, const QString &answer) {
  // Put rather than SetValue, which would drop the first answer to a line because its field does
  // not exist yet.
  entry.Put(AnswerKey(line), answer);
}

} // namespace runstate
