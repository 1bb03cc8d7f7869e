/*
 * Reads and writes the run state kept in the record "QUERY", through helpers that treat a missing
 * record or field as empty. The pass is derived from two flags there, and ending a pass clears the
 * flag that selected it. A refusal leaves its mark in the same record, so its text and its flag
 * belong together.
 */
#include "runstate.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"

namespace runstate {

bool IsTrue(const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::UnknownType: return false;
  case QMetaType::Bool: return value.toBool();
  case QMetaType::QString: return conv::ToBoolean(value.toString()).value_or(false);
  // Other types count by their number, so 0.5 is True; a value that does not convert to a number
  // is False.
  default: {
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && number != 0.0;
  }
  }
}

bool FieldIsTrue(const Fields *record, const QString &key) { return record && IsTrue(record->Value(key)); }

std::shared_ptr<Fields> Query(const CmdFields &runList) { return runList.Item(QueryKey()); }

QVariant QueryValue(const CmdFields &runList, const QString &key) {
  const auto query = Query(runList);
  return query ? query->Value(key) : QVariant();
}

void EnsureQuery(CmdFields &runList) {
  if (!runList.Item(QueryKey()))
    runList.Add(nullptr, QString(), QueryKey());
}

void SetQueryValue(const CmdFields &runList, const QString &key, const QVariant &value) {
  if (const auto query = Query(runList))
    query->SetValue(key, value);
}

Pass CurrentPass(const CmdFields &runList) {
  const auto query = Query(runList);
  // Looked at first, so with both flags True the query pass wins.
  if (FieldIsTrue(query, QStringLiteral("HIDDEN:GetQuery")))
    return Pass::Query;
  if (FieldIsTrue(query, QStringLiteral("HIDDEN:PostQuery")))
    return Pass::PostQuery;
  return Pass::Main;
}

Pass EndPassWithoutQueries(const CmdFields &runList) {
  const Pass pass = CurrentPass(runList);
  if (pass == Pass::Query)
    SetQueryValue(runList, QStringLiteral("HIDDEN:GetQuery"), false);
  else if (pass == Pass::PostQuery)
    SetQueryValue(runList, QStringLiteral("HIDDEN:PostQuery"), false);
  return pass;
}

QString CannotComputePositions(const CmdFields &runList, const QString &command, const QString &missing) {
  // Tested before "HIDDEN:FailQuery" is set, or a run told to go on would be made to ask again.
  if (IsTrue(QueryValue(runList, QStringLiteral("HIDDEN:IgnoreQuery"))))
    return {};
  SetQueryValue(runList, QStringLiteral("HIDDEN:FailQuery"), true);
  return command + QStringLiteral(" cannot compute its positions: ") + missing;
}

} // namespace runstate
