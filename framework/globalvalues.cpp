// Keeping the lists of Global Value Assign commands that run before and
// after each command in step with the assignments' own fields.
#include "cmdfields.h"

#include "fieldvalues.h"

#include <QSet>

namespace {

const QString kAssignKeyPart = QStringLiteral("GLOBALVALUEASSIGN.");

using fieldvalue::IsSet;

// Takes the assignment out of the list of one parent; a list that becomes
// empty loses its entry.
void Unlist(StringCollection &lists, const QString &parentKey, const QString &assignKey) {
  const QString old = lists.Item(parentKey);
  if (old.isEmpty())
    return;
  const QString shorter = listtext::RemoveKey(old, assignKey);
  lists.Remove(parentKey);
  if (!shorter.isEmpty())
    lists.Set(parentKey, shorter);
}

// Puts the assignment at the end of the list of one parent.
void List(StringCollection &lists, const QString &parentKey, const QString &assignKey) {
  const QString old = lists.Item(parentKey);
  lists.Remove(parentKey);
  lists.Set(parentKey, listtext::AppendKey(listtext::RemoveKey(old, assignKey), assignKey));
}

// A value written back into a field of the parent has to be there before
// the parent runs.
bool runsBefore(const Fields &assignment) {
  const bool writesBack =
      IsSet(assignment, QStringLiteral("chkUpdateField")) && IsSet(assignment, QStringLiteral("chkLinkToField"));
  return writesBack || IsSet(assignment, QStringLiteral("chkUpdateGlobalValueBefore"));
}

bool runsAfter(const Fields &assignment) { return IsSet(assignment, QStringLiteral("chkUpdateGlobalValueAfter")); }

} // namespace

void CmdFields::UpdateGlobalValueLists(const QStringList &addedKeys) {
  // Parents whose lists this call started: new assignments are appended to
  // them. A parent that already had a list takes the one-by-one way, which
  // also takes an assignment out of where it was.
  QSet<QString> started;
  for (const QString &key : addedKeys) {
    if (!key.contains(kAssignKeyPart))
      continue;
    const auto assignment = Item(key);
    if (!assignment)
      continue;
    StringCollection &before = EnsurePreChange();
    StringCollection &after = EnsurePostChange();
    const QString parent = KeyedList<QString>::fold(assignment->ParentKey);
    if (!started.contains(parent)) {
      if (before.Contains(parent) || after.Contains(parent)) {
        UpdateGlobalValueLists(key, false);
        continue;
      }
      started.insert(parent);
    }
    const QString entry = u'|' + key + u'|';
    if (runsBefore(*assignment))
      before.Append(assignment->ParentKey, entry);
    if (runsAfter(*assignment))
      after.Append(assignment->ParentKey, entry);
  }
}

void CmdFields::UpdateGlobalValueLists(const QString &sKey, bool bDelete) {
  if (!sKey.contains(kAssignKeyPart))
    return;
  StringCollection &before = EnsurePreChange();
  StringCollection &after = EnsurePostChange();
  // The lists are kept under the assignment's present parent, so a command
  // that is no longer in the document cannot be found; callers that delete
  // one call this first.
  const auto assignment = Item(sKey);
  if (!assignment)
    return;
  const QString parentKey = assignment->ParentKey;

  Unlist(before, parentKey, sKey);
  Unlist(after, parentKey, sKey);
  if (bDelete)
    return;

  if (runsBefore(*assignment))
    List(before, parentKey, sKey);
  if (runsAfter(*assignment))
    List(after, parentKey, sKey);
}
