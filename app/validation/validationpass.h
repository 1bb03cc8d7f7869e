#pragma once
// The validation pass over the active editor's sequence: it resets the run
// state of the document, builds a fresh run list, lets every command of the
// run list check its own fields, applies the sequence rules and collects
// every failure as a fail row. No widget: the validation window shows what
// it collects.

#include "validation/validationinterfaces.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>

class CmdFields;
class Fields;
class ICmds;
class SequenceRules;

// One failing command: all its reasons, under the key of the command in the
// document it comes from.
struct FailRow {
  QString Text;
  QStringList Reasons;
  QString Key;
  // The sequence file of a command from another file; empty for the
  // validated document itself.
  QString File;
};

class ValidationPass final {
public:
  explicit ValidationPass(ICmds *cmds);
  ~ValidationPass();

  // The whole pass on the editor's document; true when it may run. forRun:
  // a run starts from the list right after (the commands that act while it
  // is built, such as scripts, act only then).
  bool ValidateFile(IValidationEditor &editor, bool forRun = false);

  const QList<FailRow> &Rows() const { return rows_; }
  bool ShortPathTaken() const { return shortPath_; }
  // A full pass reports its two stages (1: building the run list over the
  // document's records, 2: checking the run-list entries) with their sizes,
  // then one step per record or entry; between steps window events are let
  // through every few milliseconds (at each of many thousand steps they
  // would cost more than the checks).
  std::function<void(int stage, int max)> onStage;
  std::function<void()> onProgress;

  // True when the editor holds the run list of its last pass, that pass
  // found the sequence valid, and nothing it depended on has changed since.
  static bool RunListCurrent(IValidationEditor &editor, ICmds *cmds);

  // What the pass depends on, as it stands now; `files` are the called
  // sequence files to take in.
  static ValidationStamp CurrentStamp(const CmdFields &doc, const QStringList &files, const QString &settingsFile);
  static QString SettingsFile(ICmds *cmds);

private:
  // The steps of ValidateFile, in their order.
  struct Run;
  void ResetRunState(Run &pass);
  void TakeNewRunList(Run &pass);
  // A step of building the new list lets a part of the last one go.
  void LetGoOfLastList(Run &pass);
  // The last pass found the file valid, and nothing it checked has changed.
  bool StillValid(Run &pass);
  ValidationRecord ShortPath(Run &pass);
  ValidationRecord FullPass(Run &pass);
  void BuildTheList(Run &pass);
  // What the run list does not show: commands not installed, the Main
  // Sequence's own settings.
  void CheckTheDocument(Run &pass);
  QList<std::shared_ptr<Fields>> CheckTheEntries(Run &pass, SequenceRules &sequenceRules, const QString &ini);
  template <class Cmds>
  void WalkTheRun(const std::shared_ptr<CmdFields> &run, CmdFields &doc, Cmds &cmds,
                  const std::unordered_set<const Fields *> &failed);
  void GiveVerdict(Run &pass, const ValidationRecord &verdict);

  void AddFailRow(Fields &command, const QString &key, const QString &file);
  void AddFailRow(const QString &text, const QStringList &reasons, const QString &key, const QString &file);
  // `nameFile`: the file the row's text names; `where`: where in the run the
  // reasons hold, asked only for a reason the row does not list yet (see
  // AddPlaces).
  void AddFailRow(QString text, const QString &nameFile, const QStringList &reasons, const QString &key,
                  const QString &file, const std::function<QString()> &where);
  static QStringList FailReasons(Fields &command);
  using RunFileOf = std::function<QString(const QString &entryKey)>;
  // Each reason that holds at some of the places its command runs, not at
  // all, ends with the first of them.
  void AddPlaces(const QList<std::shared_ptr<Fields>> &entries, const RunFileOf &fileOf);
  void Progress();

  ICmds *cmds_;
  QList<FailRow> rows_;
  // The first place in the run of each reason (row, reason) and at how
  // many entries it held.
  struct Place {
    QString where;
    int fails = 0;
  };
  std::map<std::pair<qsizetype, qsizetype>, Place> places_;
  bool shortPath_ = false;
};
