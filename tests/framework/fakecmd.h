/*
 * Supplies a small working command for tests: a template object that owns one form, and a form
 * that moves a volume, a mix flag and a liquid number into records. The form finds its record by
 * key in the document it is given, so a record must be listed before the form can fill it. The
 * form's public values act as the controls, and tests set them directly.
 */
#pragma once
// A command plug-in as the real ones are shaped: a template (ICmd) and a
// form (ICmdForm) whose fields are named after its controls.

#include "cmdfields.h"
#include "icmd.h"
#include "icmdform.h"

#include <QStringList>
#include <QWidget>

// The keys of a document's records or a record's fields, in list order.
template <class List> QStringList keysOf(const List &list) {
  QStringList keys;
  for (const auto &item : list)
    keys << item->Key;
  return keys;
}

class FakeCmdForm final : public ICmdForm {
public:
  FakeCmdForm(int width = 300, int height = 200) : frame_(std::make_unique<QWidget>()) {
    frame_->resize(width, height);
  }

  // Default values of the controls.
  double volume = 50.0;
  bool mix = false;
  qint16 liquid = 2;
  // Counts calls, including those whose key finds no record.
  int addFieldsCalls = 0;

  void AddFields(CmdFields &doc, const QString &sKey) override {
    ++addFieldsCalls;
    const auto record = doc.Item(sKey);
    if (!record)
      return;
    // A field already present is left alone, so a second call on the same record keeps edited
    // values.
    if (!record->Item("txtVolume"))
      record->Add(volume, "txtVolume")->Caption = "Volume";
    if (!record->Item("chkMix"))
      record->Add(mix, "chkMix")->Caption = "Mix";
    if (!record->Item("cboLiquid"))
      record->Add(QVariant::fromValue<qint16>(liquid), "cboLiquid")->Caption = "Liquid";
  }
  void GetFields(CmdFields &doc, const QString &sKey) override {
    if (const auto r = doc.Item(sKey))
      volume = r->Value("txtVolume").toDouble();
  }
  void SetFields(CmdFields &doc, const QString &sKey) override {
    if (const auto r = doc.Item(sKey)) {
      r->SetValue("txtVolume", volume);
      r->Text = QStringLiteral("Aspirate %1 ul").arg(volume);
    }
  }
  void SetField(Field &field, const QVariant &value) override {
    if (field.Key == "txtVolume")
      volume = value.toDouble();
  }
  bool ValidateFields(Fields &fields, bool) override {
    // A missing or empty volume reads as 0 and fails just like an explicit 0.
    fields.Valid = fields.Value("txtVolume").toDouble() > 0;
    fields.FailText = fields.Valid ? QString() : QStringLiteral("Volume too low");
    return fields.Valid;
  }
  QString Execute(CmdFields &doc, const QString &sKey, bool) override {
    const auto r = doc.Item(sKey);
    return r ? QStringLiteral("MOVE S %1").arg(r->Value("txtVolume").toDouble()) : QString();
  }
  std::shared_ptr<Fields> AddToList(ICmds *, CmdFields &doc, CmdFields &run, const QString &sKey, bool &) override {
    // The run list's counter keeps entries apart when one command is added repeatedly:
    // ASPIRATE.3.1, then ASPIRATE.3.2.
    const QString key = sKey + u'.' + QString::number(run.NextKey());
    const auto entry = run.AddFields(this, QString(), key);
    // Without a source record the entry keeps the form's defaults.
    if (const auto src = doc.Item(sKey))
      CmdFields::Copy(*src, *entry);
    return entry;
  }
  QString Title() const override { return QStringLiteral("Aspirate"); }
  // The form keeps ownership; the pointer is valid while the form lives.
  QWidget *Frame() override { return frame_.get(); }

private:
  std::unique_ptr<QWidget> frame_;
};

class FakeCmd final : public ICmd {
public:
  explicit FakeCmd(QString key = "ASPIRATE", int width = 300, int height = 200)
      : key_(std::move(key)), form_(std::make_shared<FakeCmdForm>(width, height)) {}
  QString Key() const override { return key_; }
  // Each call shares the same form, so values set through fakeForm() are seen here too.
  std::shared_ptr<ICmdForm> Form() override { return form_; }
  FakeCmdForm &fakeForm() { return *form_; }
  qint16 ParentType() const override { return 1; }
  qint16 ChildType() const override { return 3; }
  bool GlobalValues() const override { return true; }
  QString ModuleName() const override { return QStringLiteral("Pellion"); }

private:
  QString key_;
  std::shared_ptr<FakeCmdForm> form_;
};
