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
#include "instrumenttext.h"
#include "runpasses.h"
#include "runstate.h"
#include "settingstext.h"
#include "shownrecordmemo.h"
#include "stagemoves.h"
#include "waiting.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <array>
#include <map>
#include <unordered_map>
#include <vector>

QStringView RunEntrySource(QStringView entryKey) {
  // Asked for every entry of the run list, several times: a plain scan.
  int dots = 0;
  for (qsizetype i = 0, n = entryKey.size(); i < n; ++i)
    if (entryKey[i] == u'.' && ++dots == 2)
      return entryKey.left(i);
  return entryKey;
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

namespace {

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

// The walk carries the passes' lines to the model. What it meets in one
// entry: a line the model refuses or a refusal a command wrote into the run
// state (either ends the entry: nothing after it is sent), and a question
// the command asks the operator (answered Ignore, as a run that goes on
// would have it, so the entry leaves the state that run would have).
class WalkCarrier final : public runpasses::Carrier {
public:
  WalkCarrier(InstrumentModel &model, Fields &query) : model_(model), query_(query) {}

  bool Send(const QString &text, QString &reply, const QString &) override {
    if (Refused())
      return false;
    if (++sends_ > kMostSendsOfAnEntry) {
      gaveUp_ = true;
      return false;
    }
    return instrument::EachLine(text, [&](QStringView part) {
      if (part.contains(QLatin1String("INTERNAL_PAUSE")))
        return true;
      if (auto refusal = model_.Accept(part, reply)) {
        reason_ =
            refusal->HitsDeck
                ? QStringLiteral("\"%1\" would drive the head into the deck: %2").arg(refusal->Line, refusal->Reason)
                : QStringLiteral("The instrument would refuse \"%1\": %2").arg(refusal->Line, refusal->Reason);
        axis_ = refusal->Axis;
        lineRefused_ = true;
        hitsDeck_ = refusal->HitsDeck;
        return false;
      }
      return true;
    });
  }
  // A pause waits for time or the operator: nothing moves.
  void Pause(const QString &) override {}
  // The run would stop here and ask the operator: the question is a fault
  // of the sequence. The walk goes on as after Ignore.
  qint16 AskQueryFailure(const QString &, const QString &text) override {
    if (question_.isEmpty())
      question_ =
          text.trimmed().isEmpty() ? QStringLiteral("The run would stop here and ask the operator") : text.trimmed();
    return msgbox::Ignore;
  }
  // The walk leaves the command pages as the user left them.
  void LoadEntry(ICmdForm &, CmdFields &, const QString &) override {}
  void Breathe() override { Refused(); }

  void StartEntry(const QString &key) {
    sends_ = 0;
    model_.StartCommand(key, query_);
    reason_.clear();
    axis_.clear();
    question_.clear();
    lineRefused_ = false;
    hitsDeck_ = false;
  }
  bool GaveUp() const { return gaveUp_; }
  // What a command or the model refused, if anything.
  bool Refused() {
    if (reason_.isEmpty() && RefusalWritten())
      reason_ = runstate::TakeWalkRefusal(query_);
    return !reason_.isEmpty();
  }
  const QString &Reason() const { return reason_; }
  // Whether the refusal is the model's, of a line.
  bool LineRefused() const { return lineRefused_; }
  // A line refused because it would drive the head or the tips into what
  // stands under them.
  bool HitsDeck() const { return hitsDeck_; }
  // The axis of a move refused beyond its travel; empty for anything else.
  const QString &Axis() const { return axis_; }
  // The first question the entry asked; empty when it asked none.
  const QString &Question() const { return question_; }

private:
  // Whether a command wrote a refusal into the run state. Asked after every
  // line sent: the field is read where it was found last, and looked for
  // by its key only when it is not there.
  bool RefusalWritten() {
    const QString &key = runstate::key::WalkRefusal;
    if (refusalAt_ < 1 || refusalAt_ > query_.Count() || !(query_.At(refusalAt_).Key == key)) {
      refusalAt_ = 0;
      for (int i = 1; i <= query_.Count() && refusalAt_ == 0; ++i)
        if (KeyedList<Field>::SameKey(key, query_.At(i).Key.text()))
          refusalAt_ = i;
      if (refusalAt_ == 0)
        return false;
    }
    return !query_.At(refusalAt_).Value.toString().isEmpty();
  }

  InstrumentModel &model_;
  Fields &query_;
  QString reason_;
  QString axis_;
  QString question_;
  bool lineRefused_ = false;
  bool hitsDeck_ = false;
  int sends_ = 0;
  bool gaveUp_ = false;
  int refusalAt_ = 0; // where the refusal's field stands in the run state; 0: not found yet
};

// Commands whose passes depend on nothing but their own fields, the run
// state, the instrument settings and the instrument's answers, and that
// change nothing but those: a stretch of them that starts where an equal
// stretch started does what that one did. `Sends`: whether the command
// sends the instrument anything (the loops, procedures and notes only lead
// the run on).
struct SettledCommand {
  const char16_t *kind;
  bool sends;
};
const SettledCommand *SettledKindOf(QStringView entryKey) {
  static const SettledCommand kinds[] = {
      {u"MOVE", true},         {u"ASPIRATE", true},    {u"DISPENSE", true},
      {u"MIX", true},          {u"WASHTIPS", true},    {u"TIPCOLLECT", true},
      {u"TIPEJECT", true},     {u"HOME", true},        {u"HEADCOLLECT", true},
      {u"HEADEJECT", true},    {u"DELAY", true},       {u"PUMPCONTROL", true},
      {u"SPEEDCONTROL", true}, {u"NOTE", false},       {u"BRANCHTO", false},
      {u"REPEATLOOP", false},  {u"SUBROUTINE", false}, {u"SUBROUTINESECTION", false}};
  const qsizetype dot = entryKey.indexOf(u'.');
  const QStringView kind = dot < 0 ? entryKey : entryKey.left(dot);
  if (kind.isEmpty())
    return nullptr;
  // Asked for every entry walked: the length and the first letter rule out
  // most kinds before any comparison.
  const char16_t first = char16_t(kind.front().toUpper().unicode());
  for (const SettledCommand &known : kinds) {
    const QStringView name(known.kind);
    if (name.size() == kind.size() && name.front() == first && kind.compare(name, Qt::CaseInsensitive) == 0)
      return &known;
  }
  return nullptr;
}
bool SettledKind(QStringView entryKey) { return SettledKindOf(entryKey) != nullptr; }

// The keys of the first command of each loop of the sequence
// that runs more than once: where each of its passes starts.
QSet<QString> PassStarts(const CmdFields &document) {
  QSet<QString> starts;
  for (const auto &record : document) {
    if (!record->Selected || !record->Key.startsWith(QLatin1String("REPEATLOOP."), Qt::CaseInsensitive))
      continue;
    for (const auto &child : document.Children(record->Key))
      if (child->Selected) {
        starts.insert(child->Key);
        break;
      }
  }
  return starts;
}

// Whether two records hold the same fields with the same values, each of
// the same type.
bool SameValues(const Fields &a, const Fields &b) {
  const int count = a.Count();
  if (count != b.Count())
    return false;
  for (int position = 1; position <= count; ++position) {
    const Field &x = a.At(position);
    const Field &y = b.At(position);
    if (!SameText(x.Key.text(), y.Key.text()))
      return false;
    // Mostly the very value, shared by both.
    if (SameExactValue(x.Value, y.Value))
      continue;
    if (x.Value.metaType() != y.Value.metaType() || x.Value != y.Value)
      return false;
  }
  return true;
}

// 128 bits of a key's bytes, with their length: two of Qt's hashes of
// them under unrelated seeds. Two keys that differ come out alike at odds
// far below anything else that could go wrong in a run.
struct Digest {
  quint64 first = 0;
  quint64 second = 0;
  qsizetype size = 0;
  friend bool operator==(const Digest &, const Digest &) = default;
};
size_t qHash(const Digest &digest, size_t seed = 0) { return size_t(digest.first) ^ seed; }
Digest DigestOf(const QByteArray &bytes) {
  const auto *data = bytes.constData();
  const auto size = size_t(bytes.size());
  return {quint64(qHashBits(data, size, size_t(0x243f6a8885a308d3ULL))),
          quint64(qHashBits(data, size, size_t(0x13198a2e03707344ULL))), bytes.size()};
}

// What the walk has reached: the model, the run state and the settings.
// Two equal keys, the same lines accepted and refused from there on.
class WalkState {
public:
  WalkState(InstrumentModel &model, Fields &query, const IniKeptInMemory &settings)
      : model_(model), query_(query), settings_(settings) {}

  // The state, by a digest of its key; and the same with the syringe
  // position the run notes after an aspirate left out. Each is worked out
  // once for as long as the state stands: a run of entries put back one
  // after another, each leaving a state kept with its digests, works out
  // none.
  Digest Key() { return KeyOf(full_, QString()); }
  Digest KeyWithoutSyringe() { return KeyOf(withoutSyringe_, runstate::key::CurrentS); }

  // The walk changed the state (walked an entry).
  void Changed() {
    full_.reset();
    withoutSyringe_.reset();
  }
  // Only the syringe position changed.
  void SyringeChanged() { full_.reset(); }

  struct Saved {
    InstrumentModel model;
    Fields query;
    IniKeptInMemory::Text settings;
    std::optional<Digest> full;
    std::optional<Digest> withoutSyringe;
  };
  // What stands now, with the digests known of it.
  std::shared_ptr<const Saved> Save() const {
    auto saved = std::make_shared<Saved>(Saved{model_, Fields(), settings_.Save(), full_, withoutSyringe_});
    saved->query.ShareFieldsOf(query_);
    return saved;
  }
  void Restore(const Saved &saved) {
    model_ = saved.model;
    query_.ShareFieldsOf(saved.query);
    settings_.Restore(saved.settings);
    full_ = saved.full;
    withoutSyringe_ = saved.withoutSyringe;
  }

private:
  Digest KeyOf(std::optional<Digest> &known, const QString &leftOut) {
    if (!known) {
      bytes_.clear();
      model_.AppendStateKey(bytes_);
      bytes_ += '|';
      if (!AppendRecordValuesKey(query_, bytes_, leftOut.isEmpty() ? nullptr : query_.Get(leftOut))) {
        // A value without an exact form: a state equal to no other.
        static quint64 unlike = 0;
        bytes_ += QByteArray::number(++unlike);
      }
      bytes_ += '|';
      bytes_ += SettingsTextKey();
      known = DigestOf(bytes_);
    }
    return *known;
  }

  InstrumentModel &model_;
  Fields &query_;
  const IniKeptInMemory &settings_;
  QByteArray bytes_;
  std::optional<Digest> full_;
  std::optional<Digest> withoutSyringe_;
};

// A lab's sequence sends the same few commands (collect tips, wash, eject,
// move to the same plates) from the same places over and over. An entry of
// a settled command that sends the instrument anything, with the values of
// one walked before and reached where that one was reached, goes as that
// one went: what it left is put back instead of walking it again.
//
// The syringe position the run notes after an aspirate is written by
// commands and read back by none, so an outcome is kept apart from it: an
// entry that moved it leaves it where that entry's walk left it, any other
// leaves it as it finds it.
class Outcomes {
public:
  Outcomes(WalkState &state, Fields &query) : state_(state), query_(query) {}

  // Lets go of the outcomes kept, a part at a time, with `between` called
  // between the parts: a long walk keeps thousands of states.
  void LetGo(const std::function<void()> &between) {
    constexpr int kPart = 256;
    int gone = 0;
    for (auto it = kept_.begin(); it != kept_.end();) {
      it = kept_.erase(it);
      if (++gone % kPart == 0)
        between();
    }
  }

  // Whether `entry` went as an entry walked before went, and was put back
  // so; else it is to be walked, and Keep() kept after.
  bool PutBack(const Fields &entry) {
    key_.reset();
    source_ = nullptr;
    const SettledCommand *settled = SettledKindOf(entry.Key);
    if (!settled || !settled->sends)
      return false;
    // A command whose outcomes are kept and never met again (its values
    // differ every time it runs: a volume a Global Value changes pass by
    // pass) is walked without them: its keys and kept outcomes cost more
    // than walking it. Now and then it is looked at again, in case it
    // comes to repeat itself.
    const QStringView source = RunEntrySource(entry.Key);
    auto found = sources_.find(source);
    if (found == sources_.end())
      found = sources_.emplace(source.toString(), Source{}).first;
    Source &met = found->second;
    if (met.kept >= kTrialKeeps && met.hits * kFewestHitsIn < met.kept && ++met.passedOver % kLookAgainEvery != 0)
      return false;
    const qint32 command = CommandOf(entry, *settled);
    if (command < 0)
      return false;
    key_ = OutcomeKey{command, state_.KeyWithoutSyringe()};
    const auto kept = kept_.constFind(*key_);
    if (kept == kept_.cend()) {
      syringeBefore_ = query_.Value(runstate::key::CurrentS);
      source_ = &met;
      return false;
    }
    ++met.hits;
    const Outcome &outcome = **kept;
    const QVariant syringe = query_.Value(runstate::key::CurrentS);
    state_.Restore(*outcome.after);
    if (!outcome.movesSyringe) {
      query_.SetValue(runstate::key::CurrentS, syringe);
      state_.SyringeChanged();
    }
    key_.reset();
    return true;
  }

  // What the entry PutBack() did not find left, once walked.
  void Keep() {
    if (!key_)
      return;
    if (kept_.size() >= kMostKept)
      kept_.clear();
    const bool moved = !SameExactValue(query_.Value(runstate::key::CurrentS), syringeBefore_);
    // Kept with its digest, which the next entry looks its outcome up by:
    // an entry put back leaves it, and the one after it needs none made.
    state_.KeyWithoutSyringe();
    kept_.insert(*key_, std::make_shared<const Outcome>(Outcome{state_.Save(), moved}));
    key_.reset();
    if (source_)
      ++source_->kept;
    source_ = nullptr;
  }

private:
  struct Outcome {
    std::shared_ptr<const WalkState::Saved> after;
    bool movesSyringe;
  };

  // The number the outcomes know the values of `entry` by; -1 when a value
  // has no exact form. The values of the few commands a file repeats are
  // kept once, each under its number.
  qint32 CommandOf(const Fields &entry, const SettledCommand &settled) {
    // Entries sharing their fields (passes of a loop, calls of a procedure)
    // hold the same values: their number is found by the fields shared.
    const auto shared = entry.SharedFieldsToken();
    const auto fields = shared.lock();
    if (fields)
      if (const auto known = numbers_.find(fields.get()); known != numbers_.end() && !known->second.first.expired())
        return known->second.second;
    if (!WriteRecordValuesKey(entry, values_))
      return -1;
    values_ += '|';
    values_ += QStringView(settled.kind).toLatin1();
    const Digest values = DigestOf(values_);
    qint32 command = commands_.value(values, -1);
    if (command < 0) {
      // Enough for any real file; beyond it everything kept starts afresh
      // (the outcomes name the commands by their numbers).
      if (commands_.size() >= kMostKept) {
        commands_.clear();
        numbers_.clear();
        kept_.clear();
      }
      command = qint32(commands_.size());
      commands_.insert(values, command);
    }
    if (fields) {
      if (numbers_.size() >= size_t(kMostKept))
        numbers_.clear();
      numbers_[fields.get()] = {shared, command};
    }
    return command;
  }
  static constexpr qsizetype kMostKept = 4096;
  // How a command of the sequence has fared: outcomes kept, and how many
  // of its entries were put back.
  struct Source {
    int kept = 0;
    int hits = 0;
    int passedOver = 0;
  };
  static constexpr int kTrialKeeps = 16;
  static constexpr int kFewestHitsIn = 8;
  static constexpr int kLookAgainEvery = 64;
  // Node-based: a command's count stays where it is while others are added.
  std::unordered_map<QString, Source, texts::Hash, texts::Same> sources_;
  Source *source_ = nullptr;
  WalkState &state_;
  Fields &query_;
  QByteArray values_;
  // Kept by a digest of the values and the state, not by their bytes:
  // thousands of states of a long sequence, each a kilobyte or two.
  struct OutcomeKey {
    qint32 command = 0;
    Digest state;
    friend bool operator==(const OutcomeKey &, const OutcomeKey &) = default;
    friend size_t qHash(const OutcomeKey &key, size_t seed = 0) { return qHash(key.state, seed) ^ size_t(key.command); }
  };
  std::optional<OutcomeKey> key_;
  QVariant syringeBefore_;
  QHash<Digest, qint32> commands_;
  std::unordered_map<const void *, std::pair<std::weak_ptr<const void>, qint32>> numbers_;
  QHash<OutcomeKey, std::shared_ptr<const Outcome>> kept_;
};

// Loops repeat the same stretch of entries, and a stretch that starts where
// an equal stretch started goes as that one went: the walk passes over
// those. Two rules find them:
// - a pass that starts as the pass before it started goes as that pass
//   went, and so does every later pass with the same entries: the walk goes
//   on after the last of them, where everything stands as it stood when
//   the pass started;
// - a pass with the same entries as the pass before, that comes to stand
//   within its first few entries as the pass before stood at the same
//   entry, goes on as that pass went from there: it ends where that pass
//   ended, which is where it started, and so does every later pass with the
//   same entries. The walk puts everything back as it stood at the pass's
//   start and goes on after the last of them.
class Repeats {
public:
  Repeats(const CmdFields &validated, const CmdFields &document, WalkState &state)
      : validated_(validated), starts_(PassStarts(document)), state_(state) {}

  // At entry `i` (not walked yet) of the command `source`: the first entry
  // to walk, past the stretches that go as stretches walked before went.
  int Skip(int i, QStringView source) {
    // Read where it stands: looked up for every entry of the run list.
    if (starts_.contains(QString::fromRawData(source.data(), source.size())))
      return PassStart(i, source);
    return InPass(i);
  }

private:
  // How many entries into a pass the walk looks for it to stand as the
  // pass before stood.
  static constexpr int kEntriesCompared = 4;

  struct Pass {
    int start = 0;
    std::optional<Digest> startKey;
    // The state at each of its first entries (none: not noted).
    std::array<std::optional<Digest>, kEntriesCompared> keys;
  };
  struct Loop {
    Pass previous;
    Pass current;
    // Everything as it stood at the current pass's start, while the current
    // pass has the previous pass's entries.
    std::shared_ptr<const WalkState::Saved> saved;
  };

  int PassStart(int i, QStringView source) {
    // The state is worked out only where it is compared: it is most of
    // what looking at a pass costs.
    const auto keyNow = [&] { return state_.Key(); };
    Loop &loop = loops_[source.toString()];
    Follow(&loop);
    int next = i;
    if (const int length = i - loop.current.start; loop.current.start > 0 && loop.current.startKey &&
                                                   Copies(loop.current.start, i, length) &&
                                                   loop.current.startKey == keyNow()) {
      // No command's passes look at the entries around it: each whole copy
      // of the stretch goes as the stretch went.
      next = i + length;
      while (Copies(loop.current.start, next, length))
        next += length;
    }
    if (next != i) {
      // The last copy passed over started as this pass starts now; the
      // entry the walk goes on at is looked at afresh.
      loop.current.start = next - (i - loop.current.start);
      loop.previous = {};
      Follow(nullptr);
      return next;
    }
    if (loop.current.start > 0)
      loop.previous = std::move(loop.current);
    const int length = i - loop.previous.start;
    const bool copiesPrevious = loop.previous.start > 0 && Copies(loop.previous.start, i, length);
    loop.saved = copiesPrevious ? state_.Save() : nullptr;
    // This pass's states are noted when this pass is compared with the one
    // before, or the next may be compared with it (the first pass, whose
    // length is not known yet, or the next stretch copies this one).
    const bool keyed = copiesPrevious || loop.previous.start == 0 || Copies(i, i + length, length);
    loop.current = {i, keyed ? std::optional<Digest>(keyNow()) : std::nullopt, {}};
    loop.current.keys[0] = loop.current.startKey;
    return i;
  }

  int InPass(int i) {
    if (!current_)
      return i;
    Loop &loop = *current_;
    const int offset = i - loop.current.start;
    const int length = loop.current.start - loop.previous.start;
    if (offset <= 0)
      return i;
    if (offset >= kEntriesCompared || (loop.previous.start > 0 && offset >= length)) {
      Follow(nullptr); // nothing more to compare in this pass
      return i;
    }
    if (!loop.current.startKey)
      return i; // no pass is compared with this one
    const Digest key = state_.Key();
    loop.current.keys[size_t(offset)] = key;
    if (!loop.saved || loop.previous.keys[size_t(offset)] != key)
      return i;
    int next = loop.current.start + length;
    while (Copies(loop.previous.start, next, length))
      next += length;
    state_.Restore(*loop.saved);
    // The last copy passed over started, and went on, as this pass did.
    loop.current.start = next - length;
    loop.previous = {};
    Follow(nullptr);
    return next;
  }

  // The loop whose pass the walk compares from here on: only its pass
  // keeps what it may put back.
  void Follow(Loop *loop) {
    if (current_ && current_ != loop)
      current_->saved = nullptr;
    current_ = loop;
  }

  // Whether entries `a` and `b` of the validated list are the same entry of
  // the same command, with the same values.
  bool Same(int a, int b) {
    if (a < 1 || b < 1 || a > validated_.Count() || b > validated_.Count())
      return false;
    const auto x = validated_.Item(a);
    const auto y = validated_.Item(b);
    if (!x || !y || x->Selected != y->Selected || x->Text != y->Text ||
        !KeyedList<Field>::SameKey(RunEntrySource(x->Key), RunEntrySource(y->Key)) || !Settled(a))
      return false;
    return x->SharesFieldsWith(*y) || SameValues(*x, *y);
  }
  // SettledKind of entry `i`, worked out once.
  bool Settled(int i) {
    if (settled_.size() <= size_t(i))
      settled_.resize(size_t(validated_.Count()) + 1, -1);
    if (settled_[size_t(i)] < 0)
      settled_[size_t(i)] = SettledKind(validated_.Item(i)->Key) ? 1 : 0;
    return settled_[size_t(i)] == 1;
  }
  bool Copies(int from, int copy, int length) {
    if (length <= 0 || copy + length > validated_.Count() + 1)
      return false;
    // A pass start asks the same of a stretch up to three times (ahead of
    // the next pass, then at it, for each rule): the last few answers are
    // kept.
    for (const Compared &earlier : compared_)
      if (earlier.from == from && earlier.copy == copy && earlier.length == length)
        return earlier.same;
    bool same = true;
    for (int k = 0; same && k < length; ++k)
      same = Same(from + k, copy + k);
    compared_[nextCompared_] = {from, copy, length, same};
    nextCompared_ = (nextCompared_ + 1) % compared_.size();
    return same;
  }

  const CmdFields &validated_;
  QSet<QString> starts_;
  WalkState &state_;
  std::map<QString, Loop> loops_; // stays where it is as loops are added
  Loop *current_ = nullptr;       // the loop whose pass started last
  std::vector<qint8> settled_;
  // The validated list does not change during the walk: what two of its
  // stretches compared to stays true.
  struct Compared {
    int from = 0;
    int copy = 0;
    int length = 0;
    bool same = false;
  };
  std::array<Compared, 4> compared_{};
  size_t nextCompared_ = 0;
};

// The caption of the module the Main Sequence of the run list names.
QString MainSequenceModule(const CmdFields &list) {
  for (const auto &entry : list)
    if (entry->Key.startsWith(QLatin1String("MAINSEQUENCE."), Qt::CaseInsensitive))
      return entry->Value(QStringLiteral("cboPellionCageType")).toString();
  return {};
}

} // namespace

namespace {
// What of a command takes a move beyond the travel of `axis`: its tip
// offset along that axis, or the place it goes to.
QString TravelCause(const Fields &entry, const QString &axis) {
  if (axis.isEmpty())
    return {};
  const bool along = axis.endsWith(u'X') || axis.endsWith(u'Y');
  const auto on = [&](const char *key) { return runstate::FieldIsTrue(&entry, QString::fromLatin1(key)); };
  if (along && on("chkPositionOffset")) {
    if (on("optSpecificOffset")) {
      const QString field = axis.endsWith(u'X') ? QStringLiteral("txtXAxisOffset") : QStringLiteral("txtYAxisOffset");
      const QString direction =
          entry.Value(axis.endsWith(u'X') ? QStringLiteral("cboXAxisOffset") : QStringLiteral("cboYAxisOffset"))
              .toString();
      return QStringLiteral("; its %1 axis offset of %2 mm%3 takes it there")
          .arg(axis.endsWith(u'X') ? QStringLiteral("X") : QStringLiteral("Y"), entry.Value(field).toString(),
               direction.isEmpty() ? QString() : u' ' + direction.toLower());
    }
    if (on("optPredefinedOffset"))
      return QStringLiteral("; its predefined tip offset takes it there");
  }
  // A Move's target is a well of the labware at its position.
  if (RunEntrySource(entry.Key).startsWith(QLatin1String("MOVE."), Qt::CaseInsensitive) && axis != u"Z" && axis != u"S")
    if (const QString well = stagemoves::WellOfPass(entry, false); !well.isEmpty())
      return QStringLiteral("; its target, well %1 at %2, lies beyond")
          .arg(well, entry.Value(QStringLiteral("cboPosition")).toString());
  return QStringLiteral("; its target itself lies beyond");
}
} // namespace

RunWalk::RunWalk(const CmdFields &runList, const CmdFields &document, FormOf formOf)
    : runList_(runList), document_(document), formOf_(std::move(formOf)) {}

namespace {
bool gWalkEnabled = true;
int gWalked = 0;

// The most the fitted tips hold: the smaller of the head's and the tip's
// maximum volume, as a liquid command's own check of its volumes has it.
// Nothing without tips.
std::optional<double> TipCapacity() {
  CurrentRecords records;
  LoadCurrentRecords(records);
  if (records.Tip.Caption.isEmpty() || records.Head.Caption.isEmpty())
    return std::nullopt;
  return std::min(double(float(records.Head.MaxVolume)), double(float(records.Tip.Field3)));
}

QString VolumeText(double volume) { return QString::number(volume, 'g', 7); }

} // namespace

void RunWalk::SetEnabledForTests(bool enabled) { gWalkEnabled = enabled; }
int RunWalk::WalkedForTests() { return gWalked; }

// What the walk runs in: its own run list, a copy of the settings kept in
// memory (what the run writes there, the head and tips fitted over and
// over, reaches nothing else), standing in for the user's file, the
// records and the model of the instrument they describe.
struct RunWalk::Start {
  std::unique_ptr<CmdFields> list;
  QTemporaryDir scratchFolder;
  QString scratch;
  std::optional<IniKeptInMemory> inMemory;
  // No window event is handled while the copy stands in (the user's own
  // changes to the settings must reach the user's file), except where the
  // walk puts the file back to let them through.
  std::optional<waiting::YieldsHeld> held;
  std::optional<AppDataFileStandIn> standIn;
  CurrentRecords records;
  std::optional<InstrumentModel> model;
  std::shared_ptr<Fields> query;
};

std::optional<WalkRefusal> RunWalk::SetUp(Start &start) {
  start.list = WalkListOf(runList_);
  const QString settings = DefaultInstrumentFile();
  if (settings.isEmpty() || !QFile::exists(settings) || !start.scratchFolder.isValid())
    return std::nullopt;
  start.scratch = start.scratchFolder.filePath(kSettingsName);
  if (!QFile::copy(settings, start.scratch))
    return std::nullopt;
  QFile::setPermissions(start.scratch, QFile::ReadOwner | QFile::WriteOwner);
  start.inMemory.emplace(start.scratch);
  start.held.emplace();
  start.standIn.emplace(kSettingsName, start.scratch);

  // The run starts only with the module the sequence names fitted.
  if (const qint16 cage = FindIniItemIndex(QStringLiteral("CageType"), MainSequenceModule(runList_), 0); cage > 0)
    start.records.Ini.WriteValue(QStringLiteral("CageType"), QStringLiteral("Installed"), start.scratch,
                                 QString::number(cage));
  LoadCurrentRecords(start.records);
  start.model.emplace(start.records);

  runstate::EnsureQuery(*start.list);
  start.query = start.list->Item(runstate::QueryKey());
  if (!start.query)
    return std::nullopt;
  runpasses::ResetQuery(*start.query, start.records);
  runstate::PutQueryValue(*start.list, runstate::key::Walking, true);
  // (no refusal yet: its field stands ready to be read where it is)
  runstate::PutQueryValue(*start.list, runstate::key::WalkRefusal, QString());

  const bool preRunReset =
      conv::ToBoolean(start.records.Ini.ReadValue(QStringLiteral("FileExecution"), QStringLiteral("PreRunReset"),
                                                  start.scratch, QStringLiteral("1")))
          .value_or(false);
  if (preRunReset) {
    WalkCarrier carrier(*start.model, *start.query);
    carrier.StartEntry(QString());
    QString reply;
    if (!carrier.Send(runpasses::AxisInitialisationText(start.records), reply, QString()))
      return WalkRefusal{QString(), QStringLiteral("Run start"), carrier.Reason()};
  }
  start.held.reset();
  return std::nullopt;
}

std::vector<WalkRefusal> RunWalk::Walk() {
  if (!gWalkEnabled)
    return {};
  Start start;
  if (auto refusal = SetUp(start))
    return {*refusal};
  if (!start.query || !start.model)
    return {};
  CmdFields &list = *start.list;
  Fields &query = *start.query;

  gWalked = 0;
  const int count = runList_.Count();
  WalkCarrier carrier(*start.model, query);
  WalkState state(*start.model, query, *start.inMemory);
  Repeats repeats(runList_, document_, state);
  Outcomes outcomes(state, query);
  // What the walk found, by the run-list entry it found it at.
  std::vector<std::pair<int, WalkRefusal>> found;
  // The commands a fault was found at: one row each, at the first place in
  // the run where it holds (the commands' own checks do the same); a loop
  // pass or call after it repeats the fault, or follows from it.
  std::vector<std::pair<QString, QString>> reported;
  const auto alreadyReported = [&](const Fields &entry) {
    const QStringView source = RunEntrySource(entry.Key);
    for (const auto &[key, file] : reported)
      if (KeyedList<Field>::SameKey(key, source) && (!fileOf || file == fileOf(entry.Key)))
        return true;
    return false;
  };
  // Window events go through between entries, with the user's own
  // settings file back in its place; the bar shows the entries gone over,
  // walked, put back or passed over alike.
  const auto breathe = [&](int done, bool always) {
    if (!onProgress || !(always || waiting::YieldDue()))
      return;
    start.standIn->Suspend();
    onProgress(done);
    start.standIn->Resume();
  };
  for (int i = 1; i <= count; ++i) {
    breathe(i - 1, false);
    auto validated = runList_.Item(i);
    if (!validated || validated->Key == runstate::QueryKey() || !validated->Selected)
      continue;
    if (const int next = repeats.Skip(i, RunEntrySource(validated->Key)); next != i) {
      i = next - 1; // the entry the walk goes on at is looked at afresh
      continue;
    }
    if (outcomes.PutBack(*validated))
      continue;
    std::shared_ptr<Fields> entry;
    {
      const waiting::YieldsHeld quiet;
      entry = WalkEntryOf(list, *validated);
    }
    if (!entry)
      continue;
    const auto form = formOf_(entry->Key);
    if (!form)
      continue;
    ++gWalked;
    // A command that failed its own checks still runs in the walk, so that
    // what comes after it meets the state the run would leave (the liquid
    // it draws, where it takes the head); its lines are not judged again,
    // its own row says what is wrong with them, except what they would hit:
    // how far into the labware the head or tips go is told with the check.
    const bool ownFault = passOver && passOver(*validated);
    const double heldBefore = runstate::VolumeHeld(list);
    carrier.StartEntry(entry->Key);
    bool retry = false;
    bool goOn = true;
    {
      // The commands' own yields would let window events reach the stand-in.
      const waiting::YieldsHeld quiet;
      goOn = runpasses::RunEntry(carrier, *form, list, *entry, query, false, retry);
    }
    query.SetValue(runstate::key::IgnoreQuery, false);
    state.Changed();
    const bool refused = carrier.Refused();
    QStringList reasons;
    if (!carrier.Question().isEmpty())
      reasons.append(carrier.Question());
    // The liquid the tips hold: what they took in so far, not this
    // command's volumes alone. Told in microlitres, even where the plunger
    // would also go beyond its travel.
    bool overfilled = false;
    if (const double held = runstate::VolumeHeld(list); held > heldBefore)
      if (const auto capacity = TipCapacity(); capacity && held > *capacity + 1e-6) {
        overfilled = true;
        reasons.append(QStringLiteral("The tips would hold %1 uL, more than their maximum of %2 uL")
                           .arg(VolumeText(held), VolumeText(*capacity)));
      }
    if (refused &&
        !(carrier.LineRefused() && ((ownFault && !carrier.HitsDeck()) || (overfilled && carrier.Axis() == u"S"))))
      reasons.append(carrier.Reason() + TravelCause(*entry, carrier.Axis()));
    if (!reasons.isEmpty() && !alreadyReported(*entry)) {
      reported.emplace_back(RunEntrySource(entry->Key).toString(), fileOf ? fileOf(entry->Key) : QString());
      for (const QString &reason : std::as_const(reasons))
        found.emplace_back(i, WalkRefusal{entry->Key, entry->Text, reason});
    }
    // The run would end here, for a reason of its own (a command that
    // keeps asking for passes): nothing after it is sent.
    if (!goOn && !refused)
      break;
    // What an entry with a fault left is not put back for another: it is
    // walked again wherever it is met, and tells its fault there.
    if (reasons.isEmpty() && !refused && !ownFault)
      outcomes.Keep();
    // A settled command's entry is read by its own passes alone: once they
    // are over, its copy (with the answers stored in it) goes.
    if (SettledKind(entry->Key))
      list.Remove(entry->Key);
  }
  outcomes.LetGo([&] { breathe(count, false); });
  breathe(count, true);
  return Placed(found);
}

std::vector<WalkRefusal> RunWalk::Placed(std::vector<std::pair<int, WalkRefusal>> &found) const {
  std::vector<WalkRefusal> placed;
  if (found.empty())
    return placed;
  // How often each command found at has run up to there, this time
  // included: counted over the run list once, every pass of a loop and
  // every call of a procedure in its place, and a command of another
  // sequence file told apart from the one of the same key in this one.
  std::vector<int> runs(found.size(), 0);
  std::vector<QString> files(found.size());
  if (fileOf)
    for (size_t k = 0; k < found.size(); ++k)
      files[k] = fileOf(found[k].second.EntryKey);
  size_t next = 0; // the first finding not reached yet (they are in the run's order)
  for (int j = 1, n = runList_.Count(); j <= n && next < found.size(); ++j) {
    const auto earlier = runList_.Item(j);
    if (!earlier || !earlier->Selected || earlier->Key == runstate::QueryKey())
      continue;
    const QStringView source = RunEntrySource(earlier->Key);
    QString file;
    bool fileKnown = false;
    for (size_t k = next; k < found.size(); ++k) {
      if (!KeyedList<Field>::SameKey(RunEntrySource(found[k].second.EntryKey), source))
        continue;
      if (fileOf) {
        if (!fileKnown) {
          file = fileOf(earlier->Key);
          fileKnown = true;
        }
        if (file != files[k])
          continue;
      }
      if (found[k].first >= j)
        ++runs[k];
    }
    while (next < found.size() && found[next].first <= j)
      ++next;
  }
  for (size_t k = 0; k < found.size(); ++k) {
    const auto &[index, refusal] = found[k];
    QStringList where;
    if (runs[k] > 1)
      where.append(QStringLiteral("the %1 time it runs").arg(Ordinal(runs[k])));
    if (const auto validated = runList_.Item(index); validated && whereOf)
      if (const QString around = whereOf(*validated); !around.isEmpty())
        where.append(around);
    QString text = refusal.Reason;
    if (!where.isEmpty())
      text += QStringLiteral(" (") + where.join(QStringLiteral(", ")) + u')';
    placed.push_back(WalkRefusal{refusal.EntryKey, refusal.Text, text});
  }
  return placed;
}
