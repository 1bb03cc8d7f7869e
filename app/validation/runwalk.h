#pragma once
// Validation's walk of a run: the run list in the order a run takes it (every
// pass of a loop, every procedure and external procedure file laid out in
// it), each entry's passes carried out by the run's own code, and every line
// they give fed to one model of the instrument instead of the serial line.
// A line the instrument would refuse, a Wash Tips where the head stands
// over labware, a command that would take the tips beyond the volume they
// hold, and every question a command would ask the operator are reported
// against their command with where that command stands in the run; the walk
// goes on after each, as far as the run goes, so one pass shows them all.
//
// The walk runs on a copy of the run list and a copy of the instrument
// settings: what the commands write while they run (the head and tips
// fitted, counters, stored answers) changes neither the list a run starts
// from nor the user's settings. The module fitted is the one the sequence's
// Main Sequence names, as the run checks it is before it starts.

#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CmdFields;
class Fields;
class ICmdForm;

// The key of the command a run-list entry was made from: "<command
// key>.<n>" is cut before its second ".". A view of `entryKey`'s text.
QStringView RunEntrySource(QStringView entryKey);

// "1st", "2nd", "3rd", "4th", ... "11th", "21st".
QString Ordinal(int n);

struct WalkRefusal {
  // The run-list entry whose line was refused (empty: the start of the run).
  QString EntryKey;
  QString Text;
  QString Reason;
};

class RunWalk final {
public:
  using FormOf = std::function<std::shared_ptr<ICmdForm>(const QString &entryKey)>;
  // `runList` as validation built it; `document` the sequence it was built
  // from (for where a command stands); `formOf` the form of an entry's command.
  RunWalk(const CmdFields &runList, const CmdFields &document, FormOf formOf);

  // Between entries, when window events are due a turn, with how many
  // entries of the run list the walk has gone over: validation lets them
  // through here.
  std::function<void(int done)> onProgress;
  // Entries the run could not carry out (a command that failed its own
  // checks): passed over, the walk goes on after them.
  std::function<bool(const Fields &validatedEntry)> passOver;
  // Where an entry of the run list runs: the loop pass, procedure and call
  // around it.
  std::function<QString(const Fields &validatedEntry)> whereOf;
  // The sequence file an entry's command comes from (empty: the document
  // itself); two commands of the same key in two files are two commands.
  std::function<QString(const QString &entryKey)> fileOf;

  // What the run would meet, in the run's order: at most one command's
  // first place for each command (a fault in a loop or a procedure is told
  // where it first holds).
  std::vector<WalkRefusal> Walk();

  // Tests only: with the walk off, Walk() finds nothing, as validation did
  // before it walked the run.
  static void SetEnabledForTests(bool enabled);
  // Tests only: how many entries the last walk carried out (the others it
  // passed over as repeats of stretches it had walked).
  static int WalkedForTests();

private:
  struct Start;
  // The walk's copy of the settings and the run state at the run's start,
  // and the lines a run sends before its first command; a refusal of those.
  std::optional<WalkRefusal> SetUp(Start &start);
  // The refusals found, each at its run-list entry, with where it runs
  // and how often its command has run by then.
  std::vector<WalkRefusal> Placed(std::vector<std::pair<int, WalkRefusal>> &found) const;

  const CmdFields &runList_;
  const CmdFields &document_;
  FormOf formOf_;
};
