#include "fakeplugins.h"

#include "conversions.h"
#include "sequencefile.h"

namespace filetest {

FieldDefaults AllTypeFields() {
  return {
      {QStringLiteral("txtName"), QStringLiteral("Sample")},
      {QStringLiteral("txtCount"), QVariant::fromValue<qint16>(5)},
      {QStringLiteral("txtSteps"), QVariant::fromValue<qint32>(100000)},
      {QStringLiteral("chkEnabled"), true},
      {QStringLiteral("txtWhen"), QDateTime(QDate(2004, 3, 5), QTime(14, 3, 59))},
      {QStringLiteral("txtVolume"), 12.5},
      {QStringLiteral("txtRatio"), QVariant::fromValue<float>(0.25f)},
      {QStringLiteral("txtUnset"), QVariant()},
      {QStringLiteral("HIDDEN:CurrentValue"), QStringLiteral("run state")},
      {QStringLiteral("CurrentIndex"), QVariant::fromValue<qint16>(3)},
      {QStringLiteral("txtPostOnly"), QStringLiteral("post")},
  };
}

void FakeForm::AddFields(CmdFields &doc, const QString &sKey) {
  const auto record = doc.Item(sKey);
  if (!record)
    return;
  // Sharing is limited to empty records, since a record that already has fields needs its own
  // merge with the defaults. The shared set is built once per form, so later changes to the form's
  // defaults do not reach it.
  if (keepsDefaults && doc.DefersDefaults() && record->Count() == 0) {
    if (!kept_) {
      kept_ = std::make_shared<Fields>();
      addDefaults(*kept_);
    }
    record->ShareFieldsOf(*kept_);
    record->Text = kept_->Text;
    doc.DeferredDefaults(record, kept_);
    return;
  }
  addDefaults(*record);
}

void FakeForm::addDefaults(Fields &record) const {
  for (const auto &[key, value] : defaults_) {
    // A field that is already present keeps its value, so defaults only fill gaps and a second
    // call adds nothing.
    if (record.Item(key))
      continue;
    const auto field = record.Add(value, key);
    // Drops the three-letter prefix: "txtVolume" gets the caption "Volume".
    field->Caption = key.mid(3);
    field->PostXML = postXml_.contains(key);
  }
  record.Text = QStringLiteral("Fake command");
}

void FakeForm::GetFields(CmdFields &doc, const QString &sKey) {
  // Logged before the hook runs, so the hook already sees its own call in the list.
  getFieldsKeys.append(sKey);
  if (onGetFields)
    onGetFields(doc, sKey);
}

void FakeForm::SetField(Field &field, const QVariant &value) {
  setFieldCalls.append(field.Key + u'=' + sequencefile::ValueText(value));
}

// Validity depends on txtName alone: "Sample" passes, an empty name fails with a two-line text. A
// pass also clears the text of an earlier failure.
bool FakeForm::ValidateFields(Fields &fields, bool) {
  ++validateCalls;
  fields.Valid = !fields.Value(QStringLiteral("txtName")).toString().isEmpty();
  fields.FailText = fields.Valid ? QString() : QStringLiteral("Name missing\r\nEnter a name");
  return fields.Valid;
}

// A Global Value Assign command says whether it runs before or after its
// parent command.
FieldDefaults assignFields() {
  FieldDefaults fields = AllTypeFields();
  // Both flags go in front of the common fields, before first and after second, and both start as
  // false.
  fields.insert(fields.begin(), {{QStringLiteral("chkUpdateGlobalValueBefore"), false},
                                 {QStringLiteral("chkUpdateGlobalValueAfter"), false}});
  return fields;
}

TestPlugins::TestPlugins() {
  const QString intrinsic = QStringLiteral("Intrinsic");
  const TemplateShape shapes[] = {
      {QStringLiteral("MAINSEQUENCE"), intrinsic, true, false, true},
      {QStringLiteral("SUBROUTINESECTION"), intrinsic, true, false, true},
      {QStringLiteral("SUBROUTINE"), intrinsic, true},
      {QStringLiteral("REPEATLOOP"), intrinsic, true, true},
      {QStringLiteral("ASPIRATE"), QStringLiteral("Pellion"), false, true},
      {QStringLiteral("DISPENSE"), QStringLiteral("Pellion"), false, true},
      {QStringLiteral("GLOBALVALUE"), intrinsic},
      {QStringLiteral("GLOBALVALUEASSIGN"), intrinsic, false, false, false, assignFields()},
      {QStringLiteral("NOTE"), intrinsic, false, false, false, {{QStringLiteral("txtNote"), QString()}}, {}},
  };
  for (const auto &shape : shapes)
    templates.Add(std::make_shared<FakeCmd>(shape, driver));
}

// The key must be one registered in the constructor, because the cast result is dereferenced
// directly.
FakeCmd &TestPlugins::cmd(const QString &key) const {
  return *std::dynamic_pointer_cast<FakeCmd>(templates.Item(key));
}

// Call this on a new document before AddCommand: the "Main Sequence" text is given only to the key
// MAINSEQUENCE.1, so the first number handed out must be 1.
void AddRoots(CmdFields &doc, const TestPlugins &plugins, const QString &validationXml) {
  for (const char *root : {"MAINSEQUENCE", "SUBROUTINESECTION"}) {
    const QString key = QString::fromLatin1(root) + u'.' + QString::number(doc.NextKey());
    const auto record = doc.Add(&plugins.form(QString::fromLatin1(root)), QString(), key);
    record->Selected = true;
    record->Valid = true;
    record->Text = key == u"MAINSEQUENCE.1" ? QStringLiteral("Main Sequence") : QStringLiteral("Procedures");
  }
  doc.FileInfo().ObjectModules()->Add(QStringLiteral("Pellion"))->ValidationXML = validationXml;
}

std::shared_ptr<Fields> AddCommand(CmdFields &doc, const TestPlugins &plugins, const QString &templateKey,
                                   const QString &parentKey) {
  const QString key = templateKey + u'.' + QString::number(doc.NextKey());
  return doc.Add(&plugins.form(templateKey), parentKey, key);
}

} // namespace filetest
