/*
 * Checks a single command as a sequence of its own and, when nothing speaks against it, starts it
 * through the run plug-in. Check gathers the reasons from the command's form, the main sequence's
 * form and the sequence rules into one text. TestCmd reads an empty text as a pass, so each
 * failure has to leave some text behind.
 */
#include "validation/singlecommandtest.h"

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "dialogs.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "irun.h"
#include "validation/sequencerules.h"
#include "validation/validationinterfaces.h"
#include "validation/validationpass.h"

namespace {

// The template is named by the part before the first full stop, so "MAINSEQUENCE.1" looks up
// "MAINSEQUENCE". Null when there is no such template or it has no form.
std::shared_ptr<ICmdForm> FormOf(ICmds &cmds, const QString &key) {
  const auto templates = cmds.CmdTemplates();
  const auto cmd = templates ? templates->Item(key.section(u'.', 0, 0)) : nullptr;
  return cmd ? cmd->Form() : nullptr;
}

QString Reasons(const Fields &record) {
  QString text = record.FailText;
  text.replace(u'|', QStringLiteral("\r\n"));
  // A refusal without a fail text still gives a sentence here; an empty one could let the command
  // through.
  return text.trimmed().isEmpty() ? QStringLiteral("%1 is not valid.").arg(record.Text) : text.trimmed();
}

} // namespace

namespace singlecommandtest {

QString Check(IValidationEditor &editor, ICmds &cmds, const QString &key) {
  CmdFields &doc = editor.Document();
  const auto record = doc.Item(key);
  if (!record)
    return QStringLiteral("The command %1 does not exist.").arg(key);
  QStringList reasons;
  const auto form = FormOf(cmds, key);
  if (!form)
    reasons.append(QStringLiteral("The command \"%1\" is not installed.").arg(key.section(u'.', 0, 0)));
  else if (!form->ValidateFields(*record, false))
    reasons.append(Reasons(*record));
  // The instrument setup the sequence expects is checked with every command.
  const QString mainKey = QStringLiteral("MAINSEQUENCE.1");
  // The root itself was validated just above and would otherwise list its reasons twice.
  if (key.compare(mainKey, Qt::CaseInsensitive) != 0) {
    const auto main = doc.Item(mainKey);
    const auto mainForm = FormOf(cmds, mainKey);
    if (main && mainForm && !mainForm->ValidateFields(*main, false))
      reasons.append(Reasons(*main));
  }
  // The sequence rules, as they stand for a sequence of this one command.
  const QString ini = ValidationPass::SettingsFile(&cmds);
  SequenceRules sequenceRules;
  reasons.append(rules::LoadRules(sequenceRules, ini));
  // RuleCheck writes its fail texts into the fields it is given, so it gets a copy and the
  // document's record keeps its own.
  Fields alone;
  alone.Key = record->Key;
  for (const auto &field : *record)
    alone.Add(field->Value, field->Key);
  // The assignments go first, since the checks judge the values they leave.
  reasons.append(rules::RuleSet(alone, sequenceRules, ini));
  if (!rules::RuleCheck(alone, sequenceRules, ini))
    reasons.append(alone.FailText.trimmed());
  return reasons.join(QStringLiteral("\r\n"));
}

bool TestCmd(IValidationEditor &editor, const std::shared_ptr<ICmds> &cmds, IRun &run, const QString &key) {
  if (!cmds)
    return false;
  const QString reasons = Check(editor, *cmds, key);
  if (!reasons.isEmpty()) {
    MsgBox(reasons, msgbox::Exclamation, QStringLiteral("Test command"));
    return false;
  }
  const auto form = run.Form();
  if (!form)
    return false;
  // Both are handed over before StartRun. The document's pointer has an empty owner: it never
  // deletes the document and is good only while the editor lives.
  form->setOrbelleCmds(cmds);
  // The run plug-in works on the editor's own document, which the editor owns.
  form->setCmdFields(std::shared_ptr<CmdFields>(std::shared_ptr<CmdFields>(), &editor.Document()));
  form->StartRun(true, key);
  return true;
}

} // namespace singlecommandtest
