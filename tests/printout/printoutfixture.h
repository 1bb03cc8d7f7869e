/*
 * Supplies a small set of command templates and a quick way to fill a document with commands, so
 * that a listing can be made without the real command classes. A command key such as ASPIRATE.2
 * finds its template by the part before the dot, and the template's form supplies the title
 * printed for it. Templates builds the set, and AddCommand adds the records that refer to it.
 */
#pragma once
// A small sequence document with the command templates it uses, for the
// printout and preview tests.

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "icmd.h"
#include "icmdform.h"

#include <QVariant>
#include <memory>

namespace printouttest {

class TitleForm final : public ICmdForm {
public:
  explicit TitleForm(QString title) : title_(std::move(title)) {}
  QString Title() const override { return title_; }

private:
  QString title_;
};

// Children decides whether the listing goes down into a command's own children. Form hands out the
// same form object on every call.
class Template final : public ICmd {
public:
  Template(QString key, QString title, bool children)
      : key_(std::move(key)), form_(std::make_shared<TitleForm>(std::move(title))), children_(children) {}
  QString Key() const override { return key_; }
  bool Children() const override { return children_; }
  std::shared_ptr<ICmdForm> Form() override { return form_; }

private:
  QString key_;
  std::shared_ptr<ICmdForm> form_;
  bool children_;
};

inline std::shared_ptr<CmdTemplates> Templates() {
  auto templates = std::make_shared<CmdTemplates>();
  templates->Add(std::make_shared<Template>("MAINSEQUENCE", "Main Sequence", true));
  templates->Add(std::make_shared<Template>("PROCEDURES", "Sub Routine Section", true));
  templates->Add(std::make_shared<Template>("ASPIRATE", "Aspirate", false));
  templates->Add(std::make_shared<Template>("REPEAT", "Repeat Loop", true));
  templates->Add(std::make_shared<Template>("GLOBALASSIGN", "Global Value Assign", false));
  return templates;
}

struct FieldSpec {
  const char *key;
  const char *caption;
  QVariant value;
};

// Fields are added in the order given, which is the order the listing prints them in. The caption
// is set afterwards, as Add takes only value and key.
inline std::shared_ptr<Fields> AddCommand(CmdFields &document, const QString &parent, const QString &key, bool selected,
                                          std::initializer_list<FieldSpec> fields) {
  std::shared_ptr<Fields> record = document.Add(nullptr, parent, key);
  record->Selected = selected;
  for (const FieldSpec &spec : fields) {
    std::shared_ptr<Field> field = record->Add(spec.value, spec.key);
    field->Caption = spec.caption;
  }
  return record;
}

} // namespace printouttest
