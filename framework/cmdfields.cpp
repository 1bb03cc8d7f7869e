/*
 * Keeps a document's records in an ordered, keyed list, with two lookups beside it that are filled
 * on demand: records by parent key and records by template. Changes to the list must reach both
 * lookups, so Add extends or drops them and Move drops them. Default values for one record at a
 * time can be held back; they are settled before another record is added or takes their place.
 * Work on a command's own fields is passed on to its ICmdForm.
 */
#include "cmdfields.h"

#include "icmdform.h"
#include "passwordcodec.h"
#include "waiting.h"

#include <utility>

// ---- StringCollection ----------------------------------------------------

QString StringCollection::Item(const QString &key) const {
  // A missing key reads as "", so the caller cannot tell it from a stored empty text.
  const auto v = list_.Item(key);
  return v ? *v : QString();
}

QString StringCollection::ItemAt(int position) const {
  const auto v = list_.Item(position);
  return v ? *v : QString();
}

void StringCollection::Set(const QString &key, const QString &value) {
  // An existing entry is changed through its shared string and so keeps its position.
  if (const auto v = list_.Item(key))
    *v = value;
  else
    list_.Add(key, std::make_shared<QString>(value));
}

// ---- CmdFields: the document ---------------------------------------------

CmdFields::CmdFields() : fileInfo_(std::make_unique<::FileInfo>()) {}
CmdFields::~CmdFields() = default;

PasswordCodec &CmdFields::Codec() {
  if (!codec_)
    codec_ = std::make_unique<PasswordCodec>();
  return *codec_;
}

std::shared_ptr<Fields> CmdFields::Add(ICmdForm *oFrm, const QString &sParentKey, const QString &sKey,
                                       const QString &sAfterKey) {
  // Values still held back belong to an earlier record and are settled before this one is created.
  FillDeferredDefaults();
  std::shared_ptr<Fields> record;
  // The main sequence is added again at the start of every run-list build
  // and while files are read: it is reused, never doubled. This one test
  // respects letter case, as documents have always relied on.
  if (sKey == QLatin1String("MAINSEQUENCE.1"))
    record = records_.Item(sKey);
  if (!record) {
    record = std::make_shared<Fields>();
    record->Key = sKey;
    record->ParentKey = sParentKey;
    // A duplicate key or an after-key that names nothing leaves the list as
    // it was; the new record then belongs to no document.
    if (records_.Add(sKey, record, sAfterKey)) {
      recent_ = record;
      recentKey_ = sKey;
      // A record added at the end can simply be appended to the lookups. One inserted further up
      // would stand in the wrong order there, so they are dropped and built again when next asked.
      if (sAfterKey.isEmpty()) {
        childrenIndex_.Appended(record);
        templateIndex_.Appended(record);
      } else {
        forgetIndexes();
      }
    }
  }
  // This also runs for a reused main sequence; the form receives the document and the key, not the
  // record.
  if (oFrm)
    oFrm->AddFields(*this, sKey);
  waiting::YieldSometimes();
  return record;
}

void CmdFields::DeferDefaults(bool on) {
  deferDefaults_ = on;
  if (!on)
    FillDeferredDefaults();
}

// There is room for one held record only, so the previous one is settled before it is overwritten.
void CmdFields::DeferredDefaults(std::shared_ptr<Fields> record, std::shared_ptr<const Fields> defaults) {
  FillDeferredDefaults();
  // Must be worked out before the moves below, which leave both parameters empty.
  deferredWhole_ = record && defaults && record->SharesFieldsWith(*defaults);
  deferredRecord_ = std::move(record);
  deferredDefaults_ = std::move(defaults);
}

void CmdFields::fillDeferred() {
  // Taken out first: giving the values must not give them a second time.
  const auto record = std::move(deferredRecord_);
  const auto defaults = std::move(deferredDefaults_);
  // A whole record already shares the fields of its defaults, so there is nothing missing to fill
  // in.
  const bool whole = std::exchange(deferredWhole_, false);
  if (defaults && !whole)
    record->TakeMissingValues(*defaults);
}

// Settles the held record with the caller's values in place of its defaults. A record that still
// shares its default fields switches to sharing these, provided the counts match. One that was not
// whole takes only what it lacks. Otherwise values are overwritten field by field, and keys the
// record does not have are skipped.
void CmdFields::FillDeferredFrom(const Fields &values) {
  const auto record = std::move(deferredRecord_);
  const auto defaults = std::move(deferredDefaults_);
  const bool whole = std::exchange(deferredWhole_, false);
  if (!record)
    return;
  if (whole && defaults && record->SharesFieldsWith(*defaults) && values.Count() == record->Count())
    record->ShareFieldsOf(values);
  else if (!whole)
    record->TakeMissingValues(values);
  else
    for (const Field &field : values.ReadOnly())
      if (Field *mine = record->Find(field.Key))
        mine->Value = field.Value;
}

qint32 CmdFields::NextKey() { return ++nextKey_; }

void CmdFields::Move(const QString &sKey, const QString &sPreviousKey) {
  const auto old = records_.Item(sKey);
  // All refusals come before the list is touched. Moving a record behind itself is refused because
  // its anchor would be gone once it is removed.
  if (!old || !records_.Contains(sPreviousKey) ||
      KeyedList<Fields>::fold(sKey) == KeyedList<Fields>::fold(sPreviousKey))
    return;
  // The moved record is a new object, so pointers obtained earlier still refer to the old one,
  // which leaves the list. Selected and Valid are not carried over.
  auto moved = std::make_shared<Fields>();
  moved->Key = old->Key;
  moved->Text = old->Text;
  moved->ParentKey = old->ParentKey;
  moved->NotInstalled = old->NotInstalled;
  if (old->NotInstalled)
    moved->FailText = old->FailText; // still not installed
  moved->Reserve(old->Count());
  for (const Field &f : old->ReadOnly())
    moved->Add(f.Value, f.Key);
  // Read before the removal, so that the record returns under the list's own spelling of the key,
  // which may differ from sKey.
  const QString storedKey = records_.KeyAt(records_.IndexOf(sKey));
  forgetRecent();
  records_.Remove(sKey);
  records_.Add(storedKey, moved, sPreviousKey);
  forgetIndexes();
}

void CmdFields::GetFields(ICmdForm *oFrm, const QString &sKey) {
  if (oFrm)
    oFrm->GetFields(*this, sKey);
}

void CmdFields::SetFields(ICmdForm *oFrm, const QString &sKey) {
  if (oFrm)
    oFrm->SetFields(*this, sKey);
}

void CmdFields::SetField(ICmdForm *oFrm, const QString &sKey, const QString &sFieldKey, const QVariant &vValue) {
  const auto record = records_.Item(sKey);
  if (!oFrm || !record)
    return;
  if (const auto field = record->Item(sFieldKey))
    oFrm->SetField(*field, vValue);
}

// False also means that there was no form or no such record to check.
bool CmdFields::ValidateFields(ICmdForm *oFrm, const QString &sKey, bool bAutoCorrect) {
  const auto record = records_.Item(sKey);
  if (!oFrm || !record)
    return false;
  return oFrm->ValidateFields(*record, bAutoCorrect);
}

// The loop walks the source, so fields found only in the destination keep their values.
void CmdFields::Copy(const Fields &oSrcFields, Fields &oDestFields) {
  for (const Field &src : oSrcFields.ReadOnly())
    oDestFields.SetValue(src.Key, src.Value);
  CopyState(oSrcFields, oDestFields);
}

// Key and ParentKey are left out: the destination keeps its identity and its place in the
// document.
void CmdFields::CopyState(const Fields &oSrcFields, Fields &oDestFields) {
  oDestFields.Text = oSrcFields.Text;
  oDestFields.Selected = oSrcFields.Selected;
  oDestFields.Valid = oSrcFields.Valid;
  oDestFields.FailText = oSrcFields.FailText;
  oDestFields.NotInstalled = oSrcFields.NotInstalled;
}

// Returns a list of its own, so the caller can change the document while walking it.
QList<std::shared_ptr<Fields>> CmdFields::Children(const QString &parentKey) const {
  const auto *children = childrenIndex_.Of(records_, parentKey);
  return children ? *children : QList<std::shared_ptr<Fields>>();
}

const QList<std::shared_ptr<Fields>> *CmdFields::ChildrenIndex::Of(const KeyedList<Fields> &records,
                                                                   const QString &parentKey) {
  // One pass groups all records, so children appear in document order. Later questions are
  // answered from the groups while built_ stays set.
  if (!built_) {
    byParent_.clear();
    for (const auto &record : records)
      byParent_[Parent{record->ParentKey}].append(record);
    built_ = true;
  }
  const auto it = byParent_.constFind(Parent{parentKey});
  return it == byParent_.constEnd() ? nullptr : &*it;
}

QList<std::shared_ptr<Fields>> CmdFields::OfTemplate(const QString &templateKey) const {
  return templateIndex_.Of(records_, templateKey);
}

const QList<std::shared_ptr<Fields>> &CmdFields::TemplateIndex::Of(const KeyedList<Fields> &records,
                                                                   const QString &templateKey) {
  for (const auto &[key, found] : byTemplate_)
    if (key == templateKey)
      return found;
  // Once the whole list has been sorted by template, one that was not found has no records, and no
  // scan is needed.
  if (whole_) {
    static const QList<std::shared_ptr<Fields>> none;
    return none;
  }
  QList<std::shared_ptr<Fields>> found;
  for (const auto &record : records)
    if (IsOf(record->Key, templateKey))
      found.append(record);
  // An empty result is kept too, which spares the next question a scan. The reference points into
  // byTemplate_, so it should not be held across changes to the index.
  return byTemplate_.emplace_back(templateKey, std::move(found)).second;
}

void CmdFields::TemplateIndex::Whole(const KeyedList<Fields> &records) {
  if (whole_)
    return;
  // Templates looked up singly are dropped first, or their records would be listed twice. last_ is
  // a position in this list and must be reset with it.
  byTemplate_.clear();
  last_ = -1;
  whole_ = true;
  for (const auto &record : records)
    listed(record);
}

void CmdFields::TemplateIndex::listed(const std::shared_ptr<Fields> &record) {
  // The template is the part before the first dot: "ABC.12" belongs to "ABC". A key without a dot
  // is listed under none.
  const qsizetype dot = record->Key.indexOf(u'.');
  if (dot < 0)
    return;
  const QStringView part = QStringView(record->Key).left(dot);
  // Mostly the template of the record before, or one of the few others.
  if (last_ < 0 || QStringView(byTemplate_[size_t(last_)].first) != part) {
    last_ = -1;
    for (size_t i = 0; i < byTemplate_.size() && last_ < 0; ++i)
      if (QStringView(byTemplate_[i].first) == part)
        last_ = qsizetype(i);
    if (last_ < 0) {
      byTemplate_.emplace_back(part.toString(), QList<std::shared_ptr<Fields>>());
      last_ = qsizetype(byTemplate_.size()) - 1;
    }
  }
  byTemplate_[size_t(last_)].second.append(record);
}

void CmdFields::ResetParentKeys() {
  // The old collection is set aside, not emptied here; LetGoOfOldParentKeys then releases it in
  // portions.
  oldParentKeys_ = std::move(parentKeys_.collection);
  parentKeys_ = std::make_unique<StringCollection>();
}

void CmdFields::LetGoOfOldParentKeys(int count) {
  if (!oldParentKeys_)
    return;
  // Meant to be called repeatedly: 1000 entries with a count of 250 are gone after four calls.
  oldParentKeys_->RemoveLast(count);
  if (oldParentKeys_->Count() == 0)
    oldParentKeys_.reset();
}

StringCollection &CmdFields::EnsurePreChange() {
  if (!preChange_)
    preChange_ = std::make_shared<StringCollection>();
  return *preChange_;
}

StringCollection &CmdFields::EnsurePostChange() {
  if (!postChange_)
    postChange_ = std::make_shared<StringCollection>();
  return *postChange_;
}

// ---- list texts ----------------------------------------------------------

namespace listtext {

// Each key has its own pair of bars, so "|A||B|" splits with empty parts between, which are
// skipped, leaving A and B.
QStringList Keys(const QString &list) { return list.split(u'|', Qt::SkipEmptyParts); }

// The bars on both sides make it match whole keys only: "A.1" is not found in "|A.12|".
bool Contains(const QString &list, const QString &key) { return list.contains(u'|' + key + u'|'); }

// Takes the key's own two bars with it, so neighbours stay intact: "|A||B|" without A is "|B|".
QString RemoveKey(const QString &list, const QString &key) {
  QString result = list;
  result.remove(u'|' + key + u'|');
  return result;
}

// There is no test for a key already present; a second append lists it twice, and RemoveKey then
// removes both.
QString AppendKey(const QString &list, const QString &key) { return list + u'|' + key + u'|'; }

} // namespace listtext
