#pragma once
// The add-in tools on offer, in discovery order, without keys.

#include "iaddin.h"
#include "orbellecmds_export.h"

#include <memory>
#include <vector>

class ORBELLE_CMDS_EXPORT AddIns final {
public:
  std::shared_ptr<IAddIn> Add(const std::shared_ptr<IAddIn> &form) {
    list_.push_back(form);
    return form;
  }
  // By position, 1 for the first; nullptr otherwise (tools have no keys).
  std::shared_ptr<IAddIn> Item(int position) const {
    return position >= 1 && position <= Count() ? list_[position - 1] : nullptr;
  }
  int Count() const { return static_cast<int>(list_.size()); }
  void Remove(int position) {
    if (position >= 1 && position <= Count())
      list_.erase(list_.begin() + (position - 1));
  }
  auto begin() const { return list_.begin(); }
  auto end() const { return list_.end(); }

private:
  std::vector<std::shared_ptr<IAddIn>> list_;
};
