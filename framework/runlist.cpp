// Building the flat run list from an edited sequence.
//
// AddToRunList adds one command: the Global Value Assign commands linked to
// run before it, the command's own entries (through its form's AddToList),
// and the assignments linked to run after it. Flow-control commands add their
// bodies by calling AddToRunList again, so a whole tree is written out by
// recursion and the run list never jumps.
#include "cmdfields.h"

#include "cmdtemplates.h"
#include "fieldvalues.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "runstatekeys.h"

#include <algorithm>
#include <optional>

namespace {

const QString kAssignTemplate = QStringLiteral("GLOBALVALUEASSIGN");
const QString kAssignKeyPart = QStringLiteral("GLOBALVALUEASSIGN.");
const QString kLoopKeyPart = QStringLiteral("REPEATLOOP.");
const QString kScriptKeyPart = QStringLiteral("SCRIPTFILEEXECUTE");
const QString kGlobalValueKeyPart = QStringLiteral("GLOBALVALUE.");
const QString kParentField = QStringLiteral("txtParent");
const QString kLoopCountField = QStringLiteral("txtLoop");
// The Repeat Loop's fields are txtTitle, txtLoop, chkResetCounter: an
// assignment linked to its second field sets the number of passes.
constexpr int kLoopCountPosition = 2;

// Deeper nesting than any edited sequence has is taken as a runaway
// expansion (for instance procedures in files that call one another) and cut
// off before the stack runs out.
constexpr int kMaxExpansionDepth = 200;

using fieldvalue::Int16Of;
using fieldvalue::IsSet;
using fieldvalue::NumberOf;

// An assignment before a Repeat Loop that writes its value back into the
// loop's count.
bool LinksLoopCount(const Fields &assignment) {
  if (!IsSet(assignment, QStringLiteral("chkUpdateField")) || !IsSet(assignment, QStringLiteral("chkLinkToField")))
    return false;
  const auto position = NumberOf(assignment.Value(QStringLiteral("txtFieldIndex")));
  return position && *position == kLoopCountPosition;
}

std::shared_ptr<ICmdForm> TemplateForm(const CmdTemplates *templates, const QString &templateKey) {
  if (!templates || templateKey.isEmpty())
    return nullptr;
  const auto cmd = templates->Item(templateKey);
  return cmd ? cmd->Form() : nullptr;
}

// The template of a record is named by the text of its key before the first
// full stop; a key without one names none. The text is `key`'s own, not a
// copy: it is for looking up while `key` is there.
QString TemplateKeyOf(const QString &key) {
  const qsizetype dot = key.indexOf(u'.');
  return dot < 0 ? QString() : QString::fromRawData(key.constData(), dot);
}

// The key of the global value an assignment's run entry sets ("" when the
// entry is missing).
QString TargetOf(const CmdFields &runList, const QString &entryKey) {
  const auto entry = runList.Item(entryKey);
  if (!entry)
    return {};
  const QVariant name = entry->Value(QStringLiteral("cboGlobalValue"));
  return name.isValid() ? kGlobalValueKeyPart + name.toString() : QString();
}

// The edited sequence follows the current value reached so far in the run
// list. A global value missing on either side is not copied.
void CopyCurrentValue(const CmdFields &runList, CmdFields &source, const QString &globalKey) {
  if (globalKey.isEmpty())
    return;
  const auto from = runList.Item(globalKey);
  const auto to = source.Item(globalKey);
  if (!from || !to)
    return;
  if (const auto field = from->Item(runstatekey::CurrentValue))
    to->SetValue(runstatekey::CurrentValue, field->Value);
}

// The assignments listed for a command; most sequences have none at all.
QStringList LinkedAssignments(const StringCollection &lists, const QString &key) {
  return lists.Count() == 0 ? QStringList() : listtext::Keys(lists.Item(key));
}

// Whether two source documents are one while the run list is built:
// documents read from a file anew for every call are the same document when
// they name the same file.
bool SameSource(const CmdFields &a, const CmdFields &b) {
  if (&a == &b)
    return true;
  const ::FileInfo &x = a.FileInfo();
  const ::FileInfo &y = b.FileInfo();
  return !x.Filename.isEmpty() && !y.Filename.isEmpty() && x.FullPath() == y.FullPath();
}

} // namespace

// ---- StringCollection -----------------------------------------------------

void StringCollection::Append(const QString &key, const QString &text) {
  if (const auto value = list_.Item(key))
    value->append(text);
  else
    list_.Add(key, std::make_shared<QString>(text));
}

// ---- the run list ---------------------------------------------------------

void CmdFields::AddToRunList(ICmds *oCmds, CmdFields &oSrcCmdFields, CmdFields &oRunCmdFields, const QString &sKey,
                             bool &bResetMode) {
  // A procedure reached again from inside itself would be written out
  // without end; the run list being built remembers what it is expanding.
  const bool again =
      std::any_of(oRunCmdFields.expansion_.cbegin(), oRunCmdFields.expansion_.cend(), [&](const Expanding &frame) {
        return frame.key == sKey && SameSource(*frame.source, oSrcCmdFields);
      });
  if (again) {
    const auto record = oSrcCmdFields.Item(sKey);
    const QString name = record ? record->Value(QStringLiteral("txtName")).toString() : QString();
    oRunCmdFields.FileInfo().setSequenceFailText(
        QStringLiteral("The procedure %1 calls itself; the repeated call was left out of the run list.")
            .arg(name.isEmpty() ? sKey : u'"' + name + u'"'));
    return;
  }
  if (oRunCmdFields.expansion_.size() >= kMaxExpansionDepth) {
    oRunCmdFields.FileInfo().setSequenceFailText(
        QStringLiteral("Commands are nested too deeply at %1; it was left out of the run list.").arg(sKey));
    return;
  }
  oRunCmdFields.expansion_.append({&oSrcCmdFields, sKey});
  struct Leave {
    QList<Expanding> &chain;
    ~Leave() { chain.removeLast(); }
  } leave{oRunCmdFields.expansion_};

  const auto templates = oCmds ? oCmds->CmdTemplates() : nullptr;
  // The assignment template is looked up once, when a command has any.
  std::shared_ptr<ICmdForm> assignForm;
  bool assignLookedUp = false;
  const auto assignmentForm = [&] {
    if (!assignLookedUp) {
      assignLookedUp = true;
      assignForm = TemplateForm(templates.get(), kAssignTemplate);
    }
    return assignForm;
  };
  const bool isLoop = sKey.contains(kLoopKeyPart);

  // 1. Assignments linked to run before the command.
  QStringList preEntries;
  bool loopCountNoted = false;
  std::optional<QVariant> savedLoopCount;
  // (Gone over as const lists: an empty list is then not given storage.)
  const QStringList preKeys = LinkedAssignments(EnsurePreChange(), sKey);
  for (const QString &assignKey : preKeys) {
    const auto assignment = oSrcCmdFields.Item(assignKey);
    if (!assignment || !assignment->Selected)
      continue;
    if (isLoop && LinksLoopCount(*assignment)) {
      // Carried out on the edited sequence at once: the loop is then
      // expanded with the count it computes, and gets its own count back.
      if (!loopCountNoted) {
        loopCountNoted = true;
        if (const auto loop = oSrcCmdFields.Item(sKey)) {
          const QVariant count = loop->Value(kLoopCountField);
          if (const auto whole = Int16Of(count))
            savedLoopCount = QVariant::fromValue<qint16>(*whole);
          else if (count.isValid())
            savedLoopCount = count; // kept as it was rather than lost
        }
      }
      if (assignmentForm())
        assignForm->Execute(oSrcCmdFields, assignKey, false);
      continue;
    }
    if (!assignmentForm())
      continue;
    if (const auto entry = assignForm->AddToList(oCmds, oSrcCmdFields, oRunCmdFields, assignKey, bResetMode)) {
      recordRunKey(oRunCmdFields, sKey, entry);
      preEntries.append(entry->Key);
    }
  }

  // 2. The command itself; an assignment enters only through its parent.
  QString runKey;
  std::shared_ptr<Fields> ownEntry;
  std::shared_ptr<ICmdForm> ownForm;
  if (!sKey.contains(kAssignKeyPart)) {
    ownForm = TemplateForm(templates.get(), TemplateKeyOf(sKey));
    if (ownForm)
      ownEntry = ownForm->AddToList(oCmds, oSrcCmdFields, oRunCmdFields, sKey, bResetMode);
    if (ownEntry)
      runKey = ownEntry->Key;
    if (!runKey.isEmpty())
      recordRunKey(oRunCmdFields, sKey, ownEntry);
  }
  if (savedLoopCount) {
    if (const auto loop = oSrcCmdFields.Item(sKey))
      loop->SetValue(kLoopCountField, *savedLoopCount);
  }

  // 3. The assignments before the command are evaluated now that the
  // command's entry (and a flow-control command's body) exists.
  for (const QString &entryKey : std::as_const(preEntries)) {
    if (const auto entry = oRunCmdFields.Item(entryKey)) {
      entry->SetValue(kParentField, runKey);
      entry->SetValue(runstatekey::PreAssign, true);
    }
    const QString globalKey = TargetOf(oRunCmdFields, entryKey);
    CopyCurrentValue(oRunCmdFields, oSrcCmdFields, globalKey);
    assignForm->Execute(oRunCmdFields, entryKey, false);
    CopyCurrentValue(oRunCmdFields, oSrcCmdFields, globalKey);
  }

  // 4. Script File Execute entries are prepared and run once while building.
  if (ownEntry && runKey.contains(kScriptKeyPart)) {
    if (!oRunCmdFields.Item(runstatekey::QueryRecord)) {
      const auto query = oRunCmdFields.Add(nullptr, QString(), runstatekey::QueryRecord);
      for (const QString &flag : {runstatekey::CheckPostQuery, runstatekey::GetQuery, runstatekey::PostQuery,
                                  runstatekey::FailQuery, runstatekey::IgnoreQuery})
        query->Add(false, flag);
    }
    ownEntry->SetValue(runstatekey::RunOnceLocked, false);
    ownForm->Execute(oRunCmdFields, runKey, false);
  }

  // 5. Assignments linked to run after the command.
  const QStringList postKeys = LinkedAssignments(EnsurePostChange(), sKey);
  for (const QString &assignKey : postKeys) {
    const auto assignment = oSrcCmdFields.Item(assignKey);
    if (!assignment || !assignment->Selected || !assignmentForm())
      continue;
    const auto entry = assignForm->AddToList(oCmds, oSrcCmdFields, oRunCmdFields, assignKey, bResetMode);
    if (!entry)
      continue;
    const QString entryKey = entry->Key;
    recordRunKey(oRunCmdFields, sKey, entry);
    entry->SetValue(kParentField, runKey);
    entry->SetValue(runstatekey::PreAssign, false);
    assignForm->Execute(oRunCmdFields, entryKey, false);
    CopyCurrentValue(oRunCmdFields, oSrcCmdFields, TargetOf(oRunCmdFields, entryKey));
  }
}

void CmdFields::recordRunKey(const CmdFields &runList, const QString &sParentKey,
                             const std::shared_ptr<Fields> &entry) {
  // The entry the run list added last, under its own key, was just made.
  const bool made = runList.recent_ == entry && entry->Key.constData() == runList.recentKey_.constData();
  addToParentKeys(sParentKey, entry->Key, made);
}

void CmdFields::AddToParentKeys(const QString &sParentKey, const QString &sRunKey) {
  addToParentKeys(sParentKey, sRunKey, false);
}

void CmdFields::addToParentKeys(const QString &sParentKey, const QString &sRunKey, bool made) {
  StringCollection *record = parentKeys_.get();
  if (!record)
    return;
  // Kept under the key as given: a record reached under another letter case
  // is taken from its text again by the size check below.
  ParentKeyRecord::Seen &seen = parentKeys_.seen[sParentKey];
  const std::shared_ptr<QString> text = record->Held(sParentKey);
  if (!text || text->isEmpty()) {
    const QString fresh = sParentKey + QStringLiteral(":|") + sRunKey + u'|';
    record->Set(sParentKey, fresh);
    // Most commands are recorded once or only with keys just made: the set
    // is taken from the text when a key that may be there comes.
    seen.runKeys.clear();
    seen.textSize = fresh.size();
    seen.complete = false;
    return;
  }
  // Appended in place: the list of a command repeated by a long loop grows
  // in linear time.
  const auto append = [&] {
    text->append(u'|').append(sRunKey).append(u'|');
    seen.textSize = text->size();
  };
  if (made && text->size() == seen.textSize) {
    // A key just made is in no list yet: the set need not hear of it.
    append();
    seen.complete = false;
    return;
  }
  if (text->size() != seen.textSize || !seen.complete) {
    // The text was written some other way, or holds keys the set was not
    // given: take the keys from it again.
    const qsizetype colon = text->indexOf(u':');
    const QStringList keys = listtext::Keys(colon < 0 ? *text : text->mid(colon + 1));
    seen.runKeys = QSet<QString>(keys.begin(), keys.end());
    seen.textSize = text->size();
    seen.complete = true;
  }
  if (seen.runKeys.contains(sRunKey))
    return;
  append();
  seen.runKeys.insert(sRunKey);
}
