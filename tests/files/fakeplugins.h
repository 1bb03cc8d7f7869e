#pragma once
// Command plug-in doubles for the sequence file tests: templates shaped like
// the real ones (roots, loops, global values, instrument commands) whose form
// makes one field of every value type a sequence file holds, plus the
// fields a file never stores.

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "driverdoubles.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace filetest {

// The driver as the writer reaches it through a template: its names.
inline std::shared_ptr<RecordingDriver> NamedDriver() {
  auto driver = std::make_shared<RecordingDriver>();
  driver->caption = driver->id = QStringLiteral("Pellion");
  driver->version = QStringLiteral("2.0.5");
  return driver;
}

// Field key and default value, in the order the form adds them.
using FieldDefaults = std::vector<std::pair<QString, QVariant>>;

// Every stored type, then the fields the file leaves out, then one the
// older format does not hold (PostXML).
FieldDefaults AllTypeFields();

class FakeForm final : public ICmdForm {
public:
  explicit FakeForm(FieldDefaults defaults, QStringList postXml = {})
      : defaults_(std::move(defaults)), postXml_(std::move(postXml)) {}

  void AddFields(CmdFields &doc, const QString &sKey) override;
  void GetFields(CmdFields &doc, const QString &sKey) override;
  void SetField(Field &field, const QVariant &value) override;
  bool ValidateFields(Fields &fields, bool bAutoCorrect) override;
  QString Title() const override { return QStringLiteral("Fake"); }

  const FieldDefaults &Defaults() const { return defaults_; }

  // Whether the form keeps its defaults, as the real ones do: a record it
  // makes while a file is read then shares the defaults' fields and waits
  // for the file's values (CmdFields::DeferDefaults), so that commands alike
  // read share their values.
  bool keepsDefaults = false;
  // What the reader asked of the form.
  QStringList getFieldsKeys;
  QStringList setFieldCalls; // "<field key>=<value text>"
  int validateCalls = 0;
  std::function<void(CmdFields &, const QString &)> onGetFields;

private:
  void addDefaults(Fields &record) const;
  FieldDefaults defaults_;
  QStringList postXml_;
  std::shared_ptr<Fields> kept_; // the defaults, once made
};

struct TemplateShape {
  QString key;
  QString module = QStringLiteral("Pellion");
  bool children = false;
  bool globalValues = false;
  bool root = false;
  FieldDefaults fields = AllTypeFields();
  QStringList postXml = {QStringLiteral("txtPostOnly")};
};

class FakeCmd final : public ICmd {
public:
  FakeCmd(const TemplateShape &shape, std::shared_ptr<ICmds> driver)
      : shape_(shape), driver_(std::move(driver)), form_(std::make_shared<FakeForm>(shape.fields, shape.postXml)) {}
  QString Key() const override { return shape_.key; }
  std::shared_ptr<ICmdForm> Form() override { return form_; }
  bool Children() const override { return shape_.children; }
  bool GlobalValues() const override { return shape_.globalValues; }
  bool Root() const override { return shape_.root; }
  bool Intrinsic() const override { return shape_.module == u"Intrinsic"; }
  std::shared_ptr<ICmds> ObjectParent() const override { return driver_; }
  QString ModuleName() const override {
    if (onModuleName)
      onModuleName();
    return shape_.module;
  }
  FakeForm &fakeForm() { return *form_; }
  std::function<void()> onModuleName;

private:
  TemplateShape shape_;
  std::shared_ptr<ICmds> driver_;
  std::shared_ptr<FakeForm> form_;
};

// The templates of a small instrument: MAINSEQUENCE, SUBROUTINESECTION,
// SUBROUTINE, REPEATLOOP (take children), ASPIRATE and DISPENSE (instrument
// commands that take Global Value Assign commands), GLOBALVALUE,
// GLOBALVALUEASSIGN and NOTE.
struct TestPlugins {
  TestPlugins();
  std::shared_ptr<RecordingDriver> driver = NamedDriver();
  CmdTemplates templates;
  FakeCmd &cmd(const QString &key) const;
  FakeForm &form(const QString &key) const { return cmd(key).fakeForm(); }
};

// A document laid out as the sequence editor makes one: the two roots, and
// the instrument module in the module list with the given validation text.
void AddRoots(CmdFields &doc, const TestPlugins &plugins, const QString &validationXml = QString());
// Adds a command under a parent, its key "<template>.<NextKey>".
std::shared_ptr<Fields> AddCommand(CmdFields &doc, const TestPlugins &plugins, const QString &templateKey,
                                   const QString &parentKey);

} // namespace filetest
