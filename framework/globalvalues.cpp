// Keeping the lists of Global Value Assign commands that run before and
// after each command in step with the assignments' own fields.
#include "cmdfields.h"

#include "fieldvalues.h"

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

} // namespace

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

  // A value written back into a field of the parent has to be there before
  // the parent runs.
  const bool writesBack =
      IsSet(*assignment, QStringLiteral("chkUpdateField")) && IsSet(*assignment, QStringLiteral("chkLinkToField"));
  if (writesBack || IsSet(*assignment, QStringLiteral("chkUpdateGlobalValueBefore")))
    List(before, parentKey, sKey);
  if (IsSet(*assignment, QStringLiteral("chkUpdateGlobalValueAfter")))
    List(after, parentKey, sKey);
}
