#pragma once
// The command types on offer (one ICmd per command plug-in), keyed by the
// template key, and the size of the largest command editing frame.

#include "icmd.h"
#include "keyedlist.h"
#include "orbellecmds_export.h"

class ORBELLE_CMDS_EXPORT CmdTemplates final {
public:
  std::shared_ptr<ICmd> Item(const QString &key) const { return list_.Item(key); }
  std::shared_ptr<ICmd> Item(int position) const { return list_.Item(position); }
  int Count() const { return list_.Count(); }
  void Remove(const QString &key) { list_.Remove(key); }
  void Remove(int position) { list_.Remove(position); }
  // Registers a template under its Key and widens the minimal frame size to
  // its form's frame (even when the key was already there). Returns oCmd.
  // Without `widen`, the frame is left alone: a list that stands in for
  // another's templates, whose pages it never shows, does not make each
  // page only to measure it.
  std::shared_ptr<ICmd> Add(const std::shared_ptr<ICmd> &oCmd, bool widen = true);
  // Largest frame width / height ever added, in pixels; removal does not reduce them.
  qint32 MinCmdWidth() const { return minWidth_; }
  qint32 MinCmdHeight() const { return minHeight_; }

  KeyedList<ICmd>::const_iterator begin() const { return list_.begin(); }
  KeyedList<ICmd>::const_iterator end() const { return list_.end(); }

private:
  KeyedList<ICmd> list_;
  qint32 minWidth_ = 0;
  qint32 minHeight_ = 0;
};
