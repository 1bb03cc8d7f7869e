#pragma once
// What the pages of the tip commands share: the "Continue" choice offered for
// a microtiter module, the operator prompt, and a run-list entry that brings
// the run state along.

#include "cmdformbase.h"
#include "continueoptions.h"
#include "frmprompt.h"
#include "settingstext.h"

#include <QHash>
#include <memory>

class TipCmdForm : public CmdFormBase {
public:
  TipCmdForm(CmdPlugin plugin, LanguageStrings strings, PromptLayout layout, qint32 helpContextId);

  // The entry of the shared run-list entry, and the record "QUERY" when the
  // run list has none yet.
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;

  // The operator prompt of this command.
  PromptWindow &Prompt() { return prompt_; }
  // The prompt the command's Execute shows on `runList`: validation's walk
  // asks no operator, and goes on as after Continue.
  OperatorPrompt &PromptFor(const CmdFields &runList);
  // The driver that runs the command: the prompt lasts no longer than its
  // run, which the driver's abort flag ends.
  void setObjectParent(const std::shared_ptr<ICmds> &cmds);

protected:
  // A new command holds its section's stored tip type and options, whatever
  // the page showed before.
  bool KeepsDefaults() const override { return true; }
  // The module kind ([CageType] Kind) that a command's register 3 names;
  // `register3` is that field of `record` when the caller holds it.
  QString RegisterKind(const Fields &record);
  QString RegisterKind(const Fields &record, const Field *register3);
  // Shows the stored options (the fields optManual and optAutomatic, when
  // the command has them) and offers them only on a microtiter module.
  void ShowContinueFields(const Fields &record, const QString &moduleKind);
  void ShowContinueFields(const Field *manual, const Field *automatic, const QString &moduleKind);
  // Stores the options shown, both 0 on a serial-dilute module.
  void StoreContinueFields(Fields &record, const QString &moduleKind);
  // Loads the options stored in [section].
  void LoadContinueDefaults(const QString &section);

  ContinueOptions options_;

private:
  PromptWindow prompt_;
  class WalkPrompt final : public OperatorPrompt {
  public:
    bool Show(const std::optional<QString> &, bool) override { return true; }
    void Unload() override {}
  } walkPrompt_;
  // The kinds of the module types asked for, by type (and by the number a
  // register holds, read without making its text), for the settings' text
  // they were read from: a file of many tip commands asks for the same few.
  struct ModuleKinds {
    QHash<QString, QString> byType;
    QHash<qint64, QString> byNumber;
  };
  SettingsTextMemo<std::shared_ptr<ModuleKinds>> moduleKinds_;
};
