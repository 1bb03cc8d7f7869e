#include "pendingpage.h"

#include "cmdformbase.h"

namespace {
// A copy of `source` in `copy`, under its own key and parent, sharing its fields.
void ShareRecord(CmdFields &copy, const Fields &source) {
  const auto kept = copy.AddFields(nullptr, source.ParentKey, source.Key);
  kept->ShareFieldsOf(source);
  CmdFields::CopyState(source, *kept);
}
} // namespace

bool PendingPage::ShowsOnPage(const CmdFields &doc) { return CmdFormBase::ShowsOnPage(doc); }

std::shared_ptr<Fields> PendingPage::MakeCurrent(CmdFields &doc, const QString &sKey) {
  return form_.SetCurrent(doc, sKey);
}

void PendingPage::Keep(CmdFields &document, const QString &sKey, const std::shared_ptr<Fields> &record,
                       const QStringList &context) {
  auto copy = std::make_shared<CmdFields>();
  copy->GlobalValueList = document.GlobalValueList;
  for (const QString &key : context)
    if (const auto other = document.Item(key); other && other != record)
      ShareRecord(*copy, *other);
  ShareRecord(*copy, *record);
  held_ = Held{std::move(copy), sKey, DocumentRef(document), record};
}

bool PendingPage::Load() {
  if (!held_)
    return false;
  const Held held = std::move(*held_);
  held_.reset(); // loading uses the page: nothing is left to load then
  show_(*held.Copy, held.Key);
  form_.RestoreCurrent(held.Document, held.Record);
  return true;
}
