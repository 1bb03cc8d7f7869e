#include "cmdtemplates.h"
#include "icmdform.h"
#include "objectmodules.h"

#include <QWidget>

std::shared_ptr<ICmd> CmdTemplates::Add(const std::shared_ptr<ICmd> &oCmd, bool widen) {
  if (!oCmd)
    return oCmd;
  list_.Add(oCmd->Key(), oCmd);
  if (!widen)
    return oCmd;
  // The extents follow every template offered, even a duplicate one, so the
  // editor's pane is always large enough for any frame it may show.
  if (const auto form = oCmd->Form()) {
    if (QWidget *frame = form->Frame()) {
      minWidth_ = qMax(minWidth_, frame->width());
      minHeight_ = qMax(minHeight_, frame->height());
    }
  }
  return oCmd;
}

std::shared_ptr<ObjectModule> ObjectModules::Add(const QString &sKey) {
  auto module = list_.Item(sKey);
  if (!module) {
    module = std::make_shared<ObjectModule>();
    module->ModuleName = sKey;
    list_.Add(sKey, module);
  }
  ++module->usageCount_;
  return module;
}

void ObjectModules::removeModule(const std::shared_ptr<ObjectModule> &module, const QString &key) {
  if (!module)
    return;
  if (module->usageCount_ < 2)
    list_.Remove(key);
  else
    --module->usageCount_;
}

void ObjectModules::Remove(const QString &key) { removeModule(list_.Item(key), key); }

void ObjectModules::Remove(int position) { removeModule(list_.Item(position), list_.KeyAt(position)); }
