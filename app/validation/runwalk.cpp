#include "validation/runwalk.h"

#include "appdata.h"
#include "cmdfields.h"
#include "conversions.h"
#include "currentrecords.h"
#include "dialogs.h"
#include "fields.h"
#include "icmdform.h"
#include "inibatch.h"
#include "iniitemindex.h"
#include "instrumentmodel.h"
#include "runpasses.h"
#include "runstate.h"
#include "settingstext.h"
#include "shownrecordmemo.h"
#include "waiting.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kSettingsName = QStringLiteral("Pellion.ini");
// A command that keeps asking for passes (a sensor that never gives the
// answer it waits for) is walked no further than this many sends.
constexpr int kMostSendsOfAnEntry = 100000;

// A run list of its own for the walk: the validated list's run state and,
// as the walk reaches them, the entries it walks (the passes of a loop it
// passes over never are), each sharing its fields with the validated entry
// until the walk changes one.
std::unique_ptr<CmdFields> WalkListOf(const CmdFields &runList) {
  auto copy = std::make_unique<CmdFields>();
  if (const auto query = runList.Item(runstate::QueryKey()))
    if (const auto made = copy->AddFields(nullptr, query->ParentKey, query->Key)) {
      made->ShareFieldsOf(*query);
      CmdFields::CopyState(*query, *made);
    }
  copy->GlobalValueList = runList.GlobalValueList;
  copy->FileInfo().Filename = runList.FileInfo().Filename;
  copy->FileInfo().Path = runList.FileInfo().Path;
  copy->FileInfo().ModuleName = runList.FileInfo().ModuleName;
  return copy;
}

std::shared_ptr<Fields> WalkEntryOf(CmdFields &list, const Fields &entry) {
  const auto made = list.AddFields(nullptr, entry.ParentKey, entry.Key);
  if (made) {
    made->ShareFieldsOf(entry);
    CmdFields::CopyState(entry, *made);
  }
  return made;
}

// The key of the command an entry was made from ("<command key>.<n>").
QString SourceKey(const QString &key) {
  const qsizetype first = key.indexOf(u'.');
  const qsizetype second = first < 0 ? -1 : key.indexOf(u'.', first + 1);
  return second < 0 ? key : key.left(second);
}

QString Ordinal(int n) {
  const int tens = n % 100;
  const char *suffix = "th";
  if (tens < 11 || tens > 13) {
    switch (n % 10) {
    case 1: suffix = "st"; break;
    case 2: suffix = "nd"; break;
    case 3: suffix = "rd"; break;
    default: break;
    }
  }
  return QString::number(n) + QString::fromLatin1(suffix);
}

// Where a command stands in the sequence: the loops and procedures around it.
QString Surroundings(const CmdFields &document, const QString &key) {
  QStringList around;
  auto record = document.Item(key);
  for (int depth = 0; record && depth < 64; ++depth) {
    const QString parentKey = record->ParentKey;
    record = parentKey.isEmpty() ? nullptr : document.Item(parentKey);
    if (!record)
      break;
    const QString kind = record->Key.section(u'.', 0, 0).toUpper();
    if (kind == QLatin1String("REPEATLOOP"))
      around.append(QStringLiteral("in \"%1\"").arg(record->Text));
    else if (kind == QLatin1String("SUBROUTINE"))
      around.append(QStringLiteral("in procedure \"%1\"").arg(record->Text));
  }
  return around.join(QStringLiteral(", "));
}

// The walk carries the passes' lines to the model.
class WalkCarrier final : public runpasses::Carrier {
public:
  WalkCarrier(InstrumentModel &model, CmdFields &list) : model_(model), list_(list) {}

  bool Send(const QString &text, QString &reply, const QString &) override {
    if (Refused())
      return false;
    if (++sends_ > kMostSendsOfAnEntry) {
      gaveUp_ = true;
      return false;
    }
    for (const QString &part : text.split(kCrLf)) {
      if (part.isEmpty() || part.contains(QStringLiteral("INTERNAL_PAUSE")))
        continue;
      if (auto refusal = model_.Accept(part, reply)) {
        reason_ = QStringLiteral("The instrument would refuse \"%1\": %2").arg(refusal->Line, refusal->Reason);
        return false;
      }
    }
    return true;
  }
  // A pause waits for time or the operator: nothing moves.
  void Pause(const QString &) override {}
  // A question the instrument answered unexpectedly is the operator's to
  // settle during the run; the walk goes on as after Ignore.
  qint16 AskQueryFailure(const QString &, const QString &) override { return msgbox::Ignore; }
  // The walk leaves the command pages as the user left them.
  void LoadEntry(ICmdForm &, CmdFields &, const QString &) override {}
  void Breathe() override { Refused(); }

  void StartEntry() { sends_ = 0; }
  bool GaveUp() const { return gaveUp_; }
  // What a command or the model refused, if anything.
  bool Refused() {
    if (reason_.isEmpty())
      reason_ = runstate::TakeWalkRefusal(list_);
    return !reason_.isEmpty();
  }
  const QString &Reason() const { return reason_; }

private:
  InstrumentModel &model_;
  CmdFields &list_;
  QString reason_;
  int sends_ = 0;
  bool gaveUp_ = false;
};

// Commands whose passes depend on nothing but their own fields, the run
// state, the instrument settings and the instrument's answers, and that
// change nothing but those: a stretch of them that starts where an equal
// stretch started does what that one did.
bool SettledKind(const QString &entryKey) {
  static const QStringList kinds = {
      QStringLiteral("MOVE"),       QStringLiteral("ASPIRATE"),    QStringLiteral("DISPENSE"),
      QStringLiteral("MIX"),        QStringLiteral("WASHTIPS"),    QStringLiteral("TIPCOLLECT"),
      QStringLiteral("TIPEJECT"),   QStringLiteral("HOME"),        QStringLiteral("HEADCOLLECT"),
      QStringLiteral("HEADEJECT"),  QStringLiteral("DELAY"),       QStringLiteral("NOTE"),
      QStringLiteral("PUMPCONTROL"), QStringLiteral("SPEEDCONTROL"), QStringLiteral("BRANCHTO"),
      QStringLiteral("REPEATLOOP"), QStringLiteral("SUBROUTINE"),  QStringLiteral("SUBROUTINESECTION")};
  return kinds.contains(entryKey.section(u'.', 0, 0), Qt::CaseInsensitive);
}

// The keys (lower case) of the first command of each loop of the sequence
// that runs more than once: where each of its passes starts.
QSet<QString> PassStarts(const CmdFields &document) {
  QSet<QString> starts;
  for (const auto &record : document) {
    if (!record->Selected || !record->Key.startsWith(QLatin1String("REPEATLOOP."), Qt::CaseInsensitive))
      continue;
    for (const auto &child : document.Children(record->Key))
      if (child->Selected) {
        starts.insert(child->Key.toLower());
        break;
      }
  }
  return starts;
}

// Loops repeat the same stretch of entries: once the instrument, the run
// state and the settings stand at a pass's start as they stood at the
// start before, the pass goes as the one before went, and so does every
// later one with the same entries. The walk passes over those: it walks a
// loop's passes until one starts as the one before it started.
class Repeats {
public:
  Repeats(const CmdFields &validated, const CmdFields &document)
      : validated_(validated), starts_(PassStarts(document)) {}

  // At entry `i` (not walked yet) in the state `stateNow()` gives: the first
  // entry to walk, past every whole copy of the stretch walked since the
  // same state was last met there. The state is worked out only where a
  // pass starts.
  template <class State> int Skip(int i, const QString &source, State &&stateNow) {
    if (!starts_.contains(source))
      return i;
    const QByteArray state = stateNow();
    Seen &seen = seen_[source];
    int next = i;
    if (seen.index > 0 && seen.state == state) {
      const int length = i - seen.index;
      // No command's passes look at the entries around it: each whole copy
      // of the stretch goes as the stretch went.
      while (Copies(seen.index, next, length))
        next += length;
    }
    seen = {next, state};
    return next;
  }

private:
  struct Seen {
    int index = 0;
    QByteArray state;
  };
  const QByteArray &Values(int i) {
    auto found = values_.find(i);
    if (found == values_.end())
      found = values_.insert(i, RecordValuesKey(*validated_.Item(i)));
    return *found;
  }
  // Whether entries `a` and `b` of the validated list are the same entry of
  // the same command, with the same values.
  bool Same(int a, int b) {
    if (a < 1 || b < 1 || a > validated_.Count() || b > validated_.Count())
      return false;
    const auto x = validated_.Item(a);
    const auto y = validated_.Item(b);
    if (!x || !y || x->Selected != y->Selected || x->Text != y->Text ||
        SourceKey(x->Key).compare(SourceKey(y->Key), Qt::CaseInsensitive) != 0 || !SettledKind(x->Key))
      return false;
    return x->SharesFieldsWith(*y) || Values(a) == Values(b);
  }
  bool Copies(int from, int copy, int length) {
    if (length <= 0 || copy + length > validated_.Count() + 1)
      return false;
    for (int k = 0; k < length; ++k)
      if (!Same(from + k, copy + k))
        return false;
    return true;
  }

  const CmdFields &validated_;
  QSet<QString> starts_;
  QHash<QString, Seen> seen_;
  QHash<int, QByteArray> values_;
};

// The caption of the module the Main Sequence of the run list names.
QString MainSequenceModule(const CmdFields &list) {
  for (const auto &entry : list)
    if (entry->Key.startsWith(QLatin1String("MAINSEQUENCE."), Qt::CaseInsensitive))
      return entry->Value(QStringLiteral("cboPellionCageType")).toString();
  return {};
}

} // namespace

RunWalk::RunWalk(const CmdFields &runList, const CmdFields &document, FormOf formOf)
    : runList_(runList), document_(document), formOf_(std::move(formOf)) {}

namespace {
bool gWalkEnabled = true;
} // namespace

void RunWalk::SetEnabledForTests(bool enabled) { gWalkEnabled = enabled; }

std::optional<WalkRefusal> RunWalk::Walk() {
  if (!gWalkEnabled)
    return std::nullopt;
  const auto list = WalkListOf(runList_);
  // What the run writes into the instrument settings goes to a copy.
  const QString settings = DefaultInstrumentFile();
  QTemporaryDir scratchFolder;
  if (settings.isEmpty() || !QFile::exists(settings) || !scratchFolder.isValid())
    return std::nullopt;
  const QString scratch = scratchFolder.filePath(kSettingsName);
  if (!QFile::copy(settings, scratch))
    return std::nullopt;
  QFile::setPermissions(scratch, QFile::ReadOwner | QFile::WriteOwner);
  // What the run writes there (the head and tips fitted, over and over) is
  // kept in memory: nothing else reads the copy.
  const IniKeptInMemory inMemory(scratch);
  // No window event is handled while the copy stands in (the user's own
  // changes to the settings must reach the user's file), except where the
  // walk puts the file back to let them through.
  std::optional<waiting::YieldsHeld> held;
  held.emplace();
  AppDataFileStandIn standIn(kSettingsName, scratch);

  CurrentRecords records;
  // The run starts only with the module the sequence names fitted.
  if (const qint16 cage = FindIniItemIndex(QStringLiteral("CageType"), MainSequenceModule(runList_), 0); cage > 0)
    records.Ini.WriteValue(QStringLiteral("CageType"), QStringLiteral("Installed"), scratch, QString::number(cage));
  LoadCurrentRecords(records);
  InstrumentModel model(records);

  runstate::EnsureQuery(*list);
  const auto query = list->Item(runstate::QueryKey());
  if (!query)
    return std::nullopt;
  runpasses::ResetQuery(*query, records);
  runstate::PutQueryValue(*list, runstate::key::Walking, true);

  WalkCarrier carrier(model, *list);
  const bool preRunReset =
      conv::ToBoolean(records.Ini.ReadValue(QStringLiteral("FileExecution"), QStringLiteral("PreRunReset"), scratch,
                                            QStringLiteral("1")))
          .value_or(false);
  if (preRunReset) {
    QString reply;
    if (!carrier.Send(runpasses::AxisInitialisationText(records), reply, QString()))
      return WalkRefusal{QString(), QStringLiteral("Run start"), carrier.Reason()};
  }
  held.reset();

  QHash<QString, int> runs; // how often each command has run so far
  const int count = runList_.Count();
  Repeats repeats(runList_, document_);
  const auto walked = [](const std::shared_ptr<Fields> &entry) {
    return entry && entry->Key != runstate::QueryKey() && entry->Selected;
  };
  for (int i = 1; i <= count; ++i) {
    auto validated = runList_.Item(i);
    if (!walked(validated))
      continue;
    const int next = repeats.Skip(i, SourceKey(validated->Key).toLower(), [&] {
      return model.StateKey() + '|' + RecordValuesKey(*query) + '|' + SettingsTextKey();
    });
    for (; i < next; ++i)
      if (const auto skipped = runList_.Item(i); walked(skipped))
        ++runs[SourceKey(skipped->Key).toLower()];
    validated = runList_.Item(i);
    if (!walked(validated))
      continue;
    std::shared_ptr<Fields> entry;
    {
      const waiting::YieldsHeld quiet;
      entry = WalkEntryOf(*list, *validated);
    }
    if (!entry)
      continue;
    const auto form = formOf_(entry->Key);
    if (!form)
      continue;
    const QString source = SourceKey(entry->Key);
    const int run = ++runs[source.toLower()];
    carrier.StartEntry();
    bool retry = false;
    bool goOn = true;
    {
      // The commands' own yields would let window events reach the stand-in.
      const waiting::YieldsHeld quiet;
      goOn = runpasses::RunEntry(carrier, *form, *list, *entry, *query, false, retry);
    }
    query->SetValue(runstate::key::IgnoreQuery, false);
    if (carrier.Refused()) {
      QStringList where;
      if (run > 1)
        where.append(QStringLiteral("the %1 time it runs").arg(Ordinal(run)));
      if (const QString around = Surroundings(document_, source); !around.isEmpty())
        where.append(around);
      QString reason = carrier.Reason();
      if (!where.isEmpty())
        reason += QStringLiteral(" (") + where.join(QStringLiteral(", ")) + u')';
      return WalkRefusal{entry->Key, entry->Text, reason};
    }
    if (!goOn)
      break; // the run would end here: nothing after it is sent
    if (onProgress) {
      // Window events reach the user's own settings file.
      standIn.Suspend();
      onProgress();
      standIn.Resume();
    }
  }
  return std::nullopt;
}
