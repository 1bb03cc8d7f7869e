/*
 * Writes the page's settings into a global value's record and keeps its name, its key and the
 * document's global-value list in step. Store is the full path: StorePage cleans and stores the
 * values and works out the key, then Rename copies the record when that key differs. The list is
 * edited together with the records, so a refused key has to be undone there as well.
 */
#include "globalvalue.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"

namespace globalvalue {

QString NameText(const QString &entered) {
  QString name;
  name.reserve(entered.size());
  for (const QChar c : entered) {
    const QChar upper = c.toUpper();
    // Tested after the change to capitals, so accented letters fail it too: "Dose é-1" becomes
    // "DOSE___1".
    const bool passes = (upper >= u'A' && upper <= u'Z') || (upper >= u'0' && upper <= u'9') || upper == u'_';
    name += passes ? upper : QChar(u'_');
  }
  return name;
}

int TypeIndex(const QString &stored, const QStringList &shown) {
  for (int i = 0; i < kTypeWords.size(); ++i)
    if (stored.compare(kTypeWords[i], Qt::CaseInsensitive) == 0)
      return i;
  // The bound on kTypeWords keeps the result a valid type index even when the page shows more
  // entries. An empty stored text is skipped, so it cannot match an empty entry.
  for (int i = 0; i < shown.size() && i < kTypeWords.size(); ++i)
    if (!stored.isEmpty() && stored.compare(shown[i], Qt::CaseInsensitive) == 0)
      return i;
  return 0;
}

QString RecordText(const Captions &captions, const QString &caption) {
  return captions.Title + QStringLiteral(" : ") + caption;
}

void AddRecordFields(Fields &record, const Page &page, const Captions &captions) {
  const std::pair<QString, QVariant> fields[] = {
      {kName, QString()},     {kCaption, QString()},    {kValueType, page.ValueType}, {kDefault, QString()},
      {kPrompt, page.Prompt}, {kStartValue, QString()}, {kCurrentValue, QString()},
  };
  for (const auto &[key, value] : fields)
    record.Add(value, key);
  const std::pair<QString, QString> captioned[] = {{kName, captions.Name},
                                                   {kCaption, captions.Caption},
                                                   {kValueType, captions.ValueType},
                                                   {kDefault, captions.Default},
                                                   {kPrompt, captions.Prompt}};
  for (const auto &[key, caption] : captioned)
    if (const auto field = record.Item(key))
      field->Caption = caption;
  record.Text = RecordText(captions, page.Caption);
}

namespace {
bool IsGlobalValueKey(const QString &key) {
  // The dot is part of the comparison: in "GLOBALVALUE.DOSE" it stands at 11, and the first 12
  // characters are compared with kKeyPart.
  const qsizetype dot = key.indexOf(u'.');
  return dot >= 0 && key.left(dot + 1).compare(kKeyPart, Qt::CaseInsensitive) == 0;
}

bool Taken(const CmdFields &document, const QString &candidate, const QString &ownKey) {
  for (const auto &record : document) {
    if (!IsGlobalValueKey(record->Key) || record->Key.compare(ownKey, Qt::CaseInsensitive) == 0)
      continue;
    // Name and key are both checked because they can differ: when Rename is refused, the record
    // bears its new name under its old key.
    if (record->Value(kName).toString().compare(candidate, Qt::CaseInsensitive) == 0 ||
        record->Key.compare(kKeyPart + candidate, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}
} // namespace

QString UniqueName(const CmdFields &document, const QString &name, const QString &ownKey) {
  if (name.isEmpty())
    return name;
  // The suffix counts up as a 16-bit number; no sequence holds that many
  // global values of one name.
  for (int c = 1; c <= 32767; ++c) {
    // The first pass tries the bare name. With DOSE and DOSE_2 taken, the third pass returns
    // DOSE_3.
    const QString candidate = c == 1 ? name : name + u'_' + QString::number(c);
    if (!Taken(document, candidate, ownKey))
      return candidate;
  }
  return name;
}

QString StorePage(CmdFields &document, const QString &sKey, Page &page, const Captions &captions) {
  const auto record = document.Item(sKey);
  if (!record)
    return sKey;
  page.Name = conv::TrimSpaces(page.Name);
  // Compared before UniqueName may add a suffix; afterwards a caption equal to the name would no
  // longer match and would not follow it.
  const bool captionWasName = page.Caption == page.Name;
  page.Name = UniqueName(document, page.Name, sKey);
  const QString newKey = page.Name.isEmpty() ? sKey : kKeyPart + page.Name;
  record->SetValue(kName, page.Name);
  if (page.Caption.isEmpty() || captionWasName)
    page.Caption = page.Name;
  record->SetValue(kCaption, page.Caption);
  record->SetValue(kValueType, page.ValueType);
  record->SetValue(kDefault, page.Default);
  record->SetValue(kPrompt, page.Prompt);
  record->Text = RecordText(captions, page.Caption);
  return newKey;
}

std::shared_ptr<Fields> Rename(CmdFields &document, ICmdForm *form, const QString &oldKey, const QString &newKey) {
  const auto record = document.Item(oldKey);
  if (!record)
    return nullptr;
  // The list changes before AddFields is called, so the refusal branch below must take newKey out
  // again.
  document.GlobalValueList = listtext::RemoveKey(document.GlobalValueList, oldKey);
  document.GlobalValueList = listtext::AppendKey(listtext::RemoveKey(document.GlobalValueList, oldKey), newKey);
  const auto added = document.AddFields(form, record->ParentKey, newKey, oldKey);
  // A key the document already holds (letter case aside) gives a record that
  // belongs to no document: the value keeps its old key then.
  if (!added || document.Item(newKey) != added) {
    document.GlobalValueList = listtext::RemoveKey(document.GlobalValueList, newKey);
    // The record stays under its old key, so that key is listed again, but not twice.
    if (!listtext::Contains(document.GlobalValueList, record->Key))
      document.GlobalValueList = listtext::AppendKey(document.GlobalValueList, record->Key);
    return nullptr;
  }
  if (!form)
    for (const auto &field : *record)
      if (const auto copy = added->Add(field->Value, field->Key))
        copy->Caption = field->Caption;
  CmdFields::Copy(*record, *added);
  added->Selected = record->Selected;
  added->Valid = record->Valid;
  document.GlobalValueList = listtext::AppendKey(listtext::RemoveKey(document.GlobalValueList, newKey), newKey);
  return added;
}

QString Store(CmdFields &document, ICmdForm *form, const QString &sKey, Page &page, const Captions &captions) {
  // The values must be in the record before Rename, which copies them from there.
  const QString newKey = StorePage(document, sKey, page, captions);
  if (newKey == sKey)
    return sKey;
  return Rename(document, form, sKey, newKey) ? newKey : sKey;
}

} // namespace globalvalue
