#include "validation/validationpass.h"

#include "appdata.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "fields.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "inibatch.h"
#include "readpass.h"
#include "runlistbuild.h"
#include "runstate.h"
#include "shownrecordmemo.h"
#include "validation/runwalk.h"
#include "validation/sequencerules.h"
#include "validationregisters.h"
#include "waiting.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

const QString kMain = QStringLiteral("MAINSEQUENCE.1");

// Fields kept only for a run: their values say nothing about the sequence.
bool IsRunCounter(const QString &key) {
  // One search for their common start; most keys hold none.
  static constexpr QStringView current = u"Current";
  for (qsizetype at = key.indexOf(current); at >= 0; at = key.indexOf(current, at + 1)) {
    const QStringView rest = QStringView(key).mid(at + current.size());
    if (rest.startsWith(u"Index") || rest.startsWith(u"Row") || rest.startsWith(u"Col"))
      return true;
  }
  return false;
}

enum class HashMode {
  // What a sequence file stores: the changed mark is set when this moves.
  Saved,
  // What the run list and its checks are made from.
  Content,
};

// A 128-bit digest of a stream of bytes, for telling whether a document
// read the same at two moments of this process (it is never stored). The
// document of a long sequence is megabytes: the bytes are gathered in large
// blocks and each block is folded in with Qt's fast hash under two seeds,
// instead of a cryptographic hash over every small piece.
class Digest {
public:
  void Add(const void *data, qsizetype size) {
    if (size <= 0)
      return;
    if (used_ + size > qsizetype(sizeof block_)) {
      Flush();
      if (size > qsizetype(sizeof block_)) {
        Fold(data, size);
        return;
      }
    }
    std::memcpy(block_ + used_, data, size_t(size));
    used_ += size;
  }
  template <class T> void PutRaw(const T &value) { Add(&value, sizeof value); }
  // Each text with its length, so that no two runs of texts hash alike.
  void PutText(QStringView text) {
    PutRaw(qint64(text.size()));
    Add(text.utf16(), text.size() * 2);
  }
  void AddFlag(bool on) { Add(on ? "1" : "0", 1); }
  QByteArray Result() {
    Flush();
    const size_t words[] = {first_, second_, size_t(total_)};
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words);
  }

private:
  void Flush() {
    if (used_ > 0)
      Fold(block_, used_);
    used_ = 0;
  }
  void Fold(const void *data, qsizetype size) {
    first_ = qHashBits(data, size_t(size), first_);
    second_ = qHashBits(data, size_t(size), second_ ^ 0x9e3779b97f4a7c15ULL);
    total_ += size;
  }
  char block_[16384];
  qsizetype used_ = 0;
  qint64 total_ = 0;
  size_t first_ = 0x243f6a8885a308d3ULL;
  size_t second_ = 0x13198a2e03707344ULL;
};

// A value by its type and its exact bits; types without fixed bits by their
// text (empty when it has none).
void AddValue(Digest &hash, const QVariant &value) {
  if (!WriteExactValue(hash, value))
    hash.PutText(QString());
}

// What the hash takes of a field's key: whether the field is left out, and
// else the key as the document compares keys (KeyedList's fold). Worked out
// once per key text for one hash: a document's records mostly hold the one
// shared copy of each key's text. The texts are told apart by where their
// characters are, which holds while the document is not changed, that is
// for the hash of it being made.
class KeyForms {
public:
  explicit KeyForms(HashMode mode) : mode_(mode), slots_(kSlots) {}
  // nullptr when the field is left out.
  const QString *Of(const QString &key) {
    const QChar *data = key.constData();
    const qsizetype size = key.size();
    const quint64 where = (quint64(quintptr(data)) >> 3) ^ quint64(size);
    Slot &slot = slots_[size_t(where * 0x9e3779b97f4a7c15ULL >> kShift)];
    if (slot.data != data || slot.size != size) {
      slot.data = data;
      slot.size = size;
      slot.skip = LeftOut(key);
      slot.folded = slot.skip ? QString() : KeyedList<Field>::fold(key);
    }
    return slot.skip ? nullptr : &slot.folded;
  }

private:
  static constexpr size_t kSlots = 4096;
  static constexpr int kShift = 64 - 12;
  static_assert(size_t(1) << (64 - kShift) == kSlots);
  struct Slot {
    const QChar *data = nullptr;
    qsizetype size = -1;
    bool skip = false;
    QString folded;
  };
  bool LeftOut(const QString &key) const {
    if (IsRunCounter(key))
      return true;
    // Both run-state names hold a colon; most keys hold none.
    if (!key.contains(u':'))
      return false;
    if (mode_ == HashMode::Saved)
      return key.contains(runstate::key::HiddenPrefix);
    return key.contains(runstate::key::CurrentValue, Qt::CaseInsensitive);
  }
  HashMode mode_;
  std::vector<Slot> slots_;
};

QByteArray DocumentHash(const CmdFields &doc, HashMode mode) {
  Digest hash;
  KeyForms keys(mode);
  hash.PutText(doc.GlobalValueList);
  if (mode == HashMode::Saved)
    hash.AddFlag(doc.FileInfo().SequenceValid);
  for (const auto &record : doc) {
    if (runstate::IsQueryKey(record->Key))
      continue;
    hash.PutText(record->Key);
    hash.PutText(record->ParentKey);
    hash.PutText(record->Text);
    hash.AddFlag(record->Selected);
    if (mode == HashMode::Saved) {
      hash.AddFlag(record->Valid);
      hash.PutText(record->FailText);
    }
    for (const Field &field : record->ReadOnly()) {
      const QString *key = keys.Of(field.Key);
      if (!key)
        continue;
      hash.PutText(*key);
      AddValue(hash, field.Value);
    }
    hash.Add("\x1e", 1);
    waiting::KeepWindowAlive();
  }
  return hash.Result();
}

QByteArray FileHash(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return QByteArrayLiteral("missing");
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&file);
  return hash.result();
}

// The driver as the run-list builder sees it, with every template's form
// wrapped so that each run-list entry made from another document (a
// procedure called from another sequence file) is noted with that file.
// Where each run-list entry runs, noted as the list is laid out: the loop
// pass, the procedure and the call it was laid out in, innermost first.
// Only entries laid out inside a loop or procedure are noted; the text is
// made only for the few a row names.
class RunPlaces {
public:
  enum class Kind { Loop, Call, Procedure };
  struct Frame {
    Kind kind;
    QString name;
    QString file; // the sequence file of a command of another file
    int passes = 0;
    int call = 1; // of a procedure: which time the run goes into it
  };

  // Before a command is laid out. `frameOf` gives the frame a loop, call or
  // procedure opens.
  template <class FrameOf> void Entering(const QString &key, FrameOf frameOf) {
    ++depth_;
    if (!open_.empty()) {
      // A loop lays out its body once per pass: each pass starts with the
      // same first command.
      Open &top = open_.back();
      if (top.kind == Kind::Loop && depth_ == top.depth + 1) {
        if (top.firstKey.isEmpty()) {
          top.firstKey = key;
          frames_[size_t(top.frame)].passes = 1;
        } else if (key == top.firstKey) {
          const int pass = ++frames_[size_t(top.frame)].passes;
          current_ = AddPlace(top.outer, top.frame, pass);
        }
      }
    }
    const std::optional<Kind> kind = KindOf(key);
    if (!kind) {
      open_.push_back({});
      return;
    }
    frames_.push_back(frameOf(*kind));
    const int frame = int(frames_.size()) - 1;
    if (*kind == Kind::Procedure)
      frames_.back().call = ++calls_[{frames_.back().file, key}];
    open_.push_back({*kind, depth_, frame, current_, QString()});
    current_ = AddPlace(current_, frame, 1);
  }
  void Leaving() {
    if (!open_.empty()) {
      if (open_.back().depth > 0)
        current_ = open_.back().outer;
      open_.pop_back();
    }
    --depth_;
  }
  void Note(const Fields &entry) {
    if (current_ > 0)
      entries_.push_back({&entry, current_});
  }
  QString WhereOf(const Fields &entry) const {
    int place = 0;
    for (auto it = entries_.crbegin(); it != entries_.crend(); ++it)
      if (it->first == &entry) {
        place = it->second;
        break;
      }
    QStringList parts;
    for (; place > 0; place = places_[size_t(place)].outer) {
      const Place &at = places_[size_t(place)];
      const Frame &frame = frames_[size_t(at.frame)];
      const QString file = frame.file.isEmpty() ? QString() : QStringLiteral(" of %1").arg(frame.file);
      switch (frame.kind) {
      case Kind::Loop:
        // Named by the passes it runs, not by its caption's count (a count
        // a Global Value gives is known only in the run list).
        parts.append(QStringLiteral("in pass %1 of %2 of the Repeat Loop%3%4")
                         .arg(at.pass)
                         .arg(frame.passes)
                         .arg(frame.name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(frame.name), file));
        break;
      case Kind::Call: parts.append(QStringLiteral("called by \"%1\"%2").arg(frame.name, file)); break;
      case Kind::Procedure:
        parts.append(QStringLiteral("in procedure \"%1\"%2%3")
                         .arg(frame.name, file,
                              frame.call > 1 ? QStringLiteral(" (its %1 call)").arg(Ordinal(frame.call)) : QString()));
        break;
      }
    }
    return parts.join(QStringLiteral(", "));
  }

private:
  static std::optional<Kind> KindOf(const QString &key) {
    // Asked of every entry laid out: most name none of the three.
    const char16_t first = key.isEmpty() ? u'\0' : char16_t(key.front().toUpper().unicode());
    if (first != u'R' && first != u'B' && first != u'S')
      return std::nullopt;
    if (key.startsWith(QLatin1String("REPEATLOOP."), Qt::CaseInsensitive))
      return Kind::Loop;
    if (key.startsWith(QLatin1String("BRANCHTO."), Qt::CaseInsensitive))
      return Kind::Call;
    if (key.startsWith(QLatin1String("SUBROUTINE."), Qt::CaseInsensitive))
      return Kind::Procedure;
    return std::nullopt;
  }
  struct Place {
    int outer;
    int frame;
    int pass;
  };
  struct Open {
    Kind kind = Kind::Loop;
    int depth = 0; // 0: a command that opens no frame
    int frame = -1;
    int outer = 0;
    QString firstKey;
  };
  int AddPlace(int outer, int frame, int pass) {
    places_.push_back({outer, frame, pass});
    return int(places_.size()) - 1;
  }

  std::vector<Frame> frames_;
  std::vector<Place> places_{Place{0, -1, 0}}; // 0: the top of the run
  std::vector<Open> open_;
  // In parts: a list of a million entries grown by doubling would be copied
  // whole while the window waits.
  std::deque<std::pair<const Fields *, int>> entries_;
  // By the procedure's file and key, as the builder gives it: one record,
  // one key.
  QHash<std::pair<QString, QString>, int> calls_;
  int current_ = 0;
  int depth_ = 0;
};

// The template a key names: the text before its first full stop, or the
// whole key. The text is the key's own, for a look-up while the key is there.
QString TemplateKeyOf(const QString &key) {
  const qsizetype dot = key.indexOf(u'.');
  return dot < 0 ? key : QString::fromRawData(key.constData(), dot);
}

class RecordingCmds;

class RecordingForm final : public ICmdForm {
public:
  RecordingForm(std::shared_ptr<ICmdForm> inner, RecordingCmds &owner) : inner_(std::move(inner)), owner_(owner) {}
  QObject *AsObject() override { return inner_->AsObject(); }
  void setParent(QObject *parent) override { inner_->setParent(parent); }
  void AddFields(CmdFields &doc, const QString &sKey) override { inner_->AddFields(doc, sKey); }
  void GetFields(CmdFields &doc, const QString &sKey) override { inner_->GetFields(doc, sKey); }
  void SetFields(CmdFields &doc, const QString &sKey) override { inner_->SetFields(doc, sKey); }
  void SetField(Field &field, const QVariant &value) override { inner_->SetField(field, value); }
  QString Execute(CmdFields &doc, const QString &sKey, bool bTestMode) override {
    return inner_->Execute(doc, sKey, bTestMode);
  }
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;
  bool ValidateFields(Fields &fields, bool bAutoCorrect) override {
    return inner_->ValidateFields(fields, bAutoCorrect);
  }
  bool CheckFields(Fields &fields) override { return inner_->CheckFields(fields); }
  void SaveDefaultValues(CmdFields &doc, const QString &sKey) override { inner_->SaveDefaultValues(doc, sKey); }
  QString Name() const override { return inner_->Name(); }
  QVariant CmdImage(qint16 iSize, bool bValid) override { return inner_->CmdImage(iSize, bValid); }
  QString Title() const override { return inner_->Title(); }
  QWidget *Frame() override { return inner_->Frame(); }
  qint32 hwnd() const override { return inner_->hwnd(); }
  qint32 HelpContextID() const override { return inner_->HelpContextID(); }
  void setTestMode(bool on) override { inner_->setTestMode(on); }

private:
  std::shared_ptr<ICmdForm> inner_;
  RecordingCmds &owner_;
};

class RecordingCmd final : public ICmd {
public:
  RecordingCmd(std::shared_ptr<ICmd> inner, RecordingCmds &owner) : inner_(std::move(inner)) {
    if (const auto form = inner_->Form())
      form_ = std::make_shared<RecordingForm>(form, owner);
  }
  bool CanTest() const override { return inner_->CanTest(); }
  bool Children() const override { return inner_->Children(); }
  qint16 ChildType() const override { return inner_->ChildType(); }
  std::shared_ptr<ICmdForm> Form() override { return form_; }
  bool Intrinsic() const override { return inner_->Intrinsic(); }
  QString Key() const override { return inner_->Key(); }
  qint16 ParentType() const override { return inner_->ParentType(); }
  bool Root() const override { return inner_->Root(); }
  std::shared_ptr<ICmds> ObjectParent() const override { return inner_->ObjectParent(); }
  QString ModuleName() const override { return inner_->ModuleName(); }
  bool GlobalValues() const override { return inner_->GlobalValues(); }

private:
  std::shared_ptr<ICmd> inner_;
  std::shared_ptr<ICmdForm> form_;
};

class RecordingCmds final : public ICmds, public IRunListBuild {
public:
  RecordingCmds(ICmds *inner, const CmdFields &doc, bool forRun) : inner_(inner), doc_(doc), forRun_(forRun) {
    templates_ = std::make_shared<::CmdTemplates>();
    if (const auto real = inner_ ? inner_->CmdTemplates() : nullptr)
      for (const auto &cmd : *real)
        templates_->Add(std::make_shared<RecordingCmd>(cmd, *this), false);
  }
  std::shared_ptr<::CmdTemplates> CmdTemplates() override { return templates_; }
  QObject *GetCmdFrame(ICmd *oCmd) override { return inner_ ? inner_->GetCmdFrame(oCmd) : nullptr; }
  QString Caption() const override { return inner_ ? inner_->Caption() : QString(); }
  std::shared_ptr<IConfig> Config() override { return inner_ ? inner_->Config() : nullptr; }
  std::shared_ptr<IRun> Run() override { return inner_ ? inner_->Run() : nullptr; }
  std::shared_ptr<IMachineControl> MachineControl() override { return inner_ ? inner_->MachineControl() : nullptr; }
  std::shared_ptr<::AddIns> AddIns() override { return inner_ ? inner_->AddIns() : nullptr; }
  QString ID() const override { return inner_ ? inner_->ID() : QString(); }
  bool OLEConnection() const override { return inner_ && inner_->OLEConnection(); }
  QString Version() const override { return inner_ ? inner_->Version() : QString(); }
  void LogText(const QString &sText) override {
    if (inner_)
      inner_->LogText(sText);
  }
  QString ValidationXML() override { return inner_ ? inner_->ValidationXML() : QString(); }
  bool ForRun() const override { return forRun_; }

  void Note(const CmdFields &source, const Fields &entry) {
    places_.Note(entry);
    if (&source == &doc_)
      return;
    const QString path = source.FileInfo().FullPath();
    entryFiles_.insert(entry.Key.toLower(), path);
    if (!path.isEmpty() && !files_.contains(path))
      files_.append(path);
  }
  void Entering(const CmdFields &source, const QString &key) {
    places_.Entering(key, [&](RunPlaces::Kind kind) {
      const auto record = source.Item(key);
      QString name;
      if (record) {
        switch (kind) {
        case RunPlaces::Kind::Loop: name = record->Value(QStringLiteral("txtTitle")).toString().trimmed(); break;
        case RunPlaces::Kind::Procedure: name = record->Value(QStringLiteral("txtName")).toString().trimmed(); break;
        case RunPlaces::Kind::Call: break;
        }
        if (name.isEmpty() && kind != RunPlaces::Kind::Loop)
          name = record->Text;
      }
      return RunPlaces::Frame{kind, name, &source == &doc_ ? QString() : source.FileInfo().Filename};
    });
  }
  void Leaving() { places_.Leaving(); }
  // Where an entry runs: the loop passes, calls and procedures around it.
  QString WhereOf(const Fields &entry) const { return places_.WhereOf(entry); }
  QString FileOf(const QString &runKey) const {
    return entryFiles_.isEmpty() ? QString() : entryFiles_.value(runKey.toLower());
  }
  const QStringList &Files() const { return files_; }
  // The form of the command a run-list entry or record key names: asked
  // for every entry checked and walked, so each kind's is looked up once.
  std::shared_ptr<ICmdForm> FormOf(const QString &key) {
    const QString kind = TemplateKeyOf(key);
    if (const auto known = forms_.find(QStringView(kind)); known != forms_.end())
      return known->second;
    const auto cmd = templates_->Item(kind);
    auto form = cmd ? cmd->Form() : nullptr;
    // Kept under a copy of its own: the kind is read from the key's text.
    forms_.emplace(QStringView(kind).toString(), form);
    return form;
  }

private:
  ICmds *inner_;
  const CmdFields &doc_;
  bool forRun_;
  std::shared_ptr<::CmdTemplates> templates_;
  QHash<QString, QString> entryFiles_;
  QStringList files_;
  RunPlaces places_;
  std::unordered_map<QString, std::shared_ptr<ICmdForm>, texts::Hash, texts::Same> forms_;
};

std::shared_ptr<Fields> RecordingForm::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                                 const QString &sKey, bool &bResetHidden) {
  owner_.Entering(oCmdFields, sKey);
  auto entry = inner_->AddToList(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
  owner_.Leaving();
  if (entry)
    owner_.Note(oCmdFields, *entry);
  return entry;
}

QString SourceKey(const QString &key) { return RunEntrySource(key).toString(); }

QStringList GlobalKeys(const QString &list) {
  QStringList keys;
  for (const QString &key : list.split(u'|'))
    if (!key.isEmpty())
      keys.append(key);
  return keys;
}

// Builds the run list the same way on both paths.
void BuildRunList(ICmds &cmds, CmdFields &doc, CmdFields &run, const std::function<void()> &progress) {
  doc.ResetParentKeys();
  bool reset = false;
  doc.AddToRunList(&cmds, doc, run, kMain, reset);
  QList<std::shared_ptr<Fields>> records;
  for (const auto &record : doc)
    records.append(record);
  for (const auto &record : std::as_const(records)) {
    if (record->Selected && record->ParentKey.compare(kMain, Qt::CaseInsensitive) == 0) {
      reset = true;
      doc.AddToRunList(&cmds, doc, run, record->Key, reset);
    }
    // The record of the last list goes as this one is made.
    doc.LetGoOfOldParentKeys(2);
    if (progress)
      progress();
  }
  doc.LetGoOfOldParentKeys(std::numeric_limits<int>::max());
  run.GlobalValueList = doc.GlobalValueList;
}

} // namespace

ValidationPass::ValidationPass(ICmds *cmds) : cmds_(cmds) {}
ValidationPass::~ValidationPass() = default;

QString ValidationPass::SettingsFile(ICmds *cmds) {
  const QString id = cmds && !cmds->ID().isEmpty() ? cmds->ID() : QStringLiteral("Pellion");
  return AppDataFile(id + QStringLiteral(".ini"));
}

ValidationStamp ValidationPass::CurrentStamp(const CmdFields &doc, const QStringList &files,
                                             const QString &settingsFile) {
  ValidationStamp stamp;
  stamp.document = DocumentHash(doc, HashMode::Content);
  stamp.settings = FileHash(settingsFile);
  for (const QString &file : files)
    stamp.files.append({file, FileHash(file)});
  return stamp;
}

namespace {
// Whether the sequence, the files it calls and the settings are still as a
// pass that made `stamp` checked them.
bool StillChecked(const CmdFields &doc, const ValidationStamp &stamp, const QString &settings) {
  QStringList files;
  for (const auto &file : stamp.files)
    files.append(file.first);
  return ValidationPass::CurrentStamp(doc, files, settings) == stamp;
}
} // namespace

bool ValidationPass::RunListCurrent(IValidationEditor &editor, ICmds *cmds) {
  const ValidationRecord last = editor.LastValidation();
  const auto run = editor.RunCmdFields();
  if (!last.valid || !run || last.runList.lock() != run)
    return false;
  return StillChecked(editor.Document(), last.stamp, SettingsFile(cmds));
}

void ValidationPass::Progress() {
  if (onProgress)
    onProgress();
  waiting::YieldSometimes();
}

QStringList ValidationPass::FailReasons(Fields &command) {
  command.FailText.replace(u'|', QStringLiteral("\r\n"));
  return command.FailText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

void ValidationPass::AddFailRow(Fields &command, const QString &key, const QString &file) {
  AddFailRow(command.Text, file, FailReasons(command), SourceKey(key), file, {});
}

void ValidationPass::AddFailRow(const QString &text, const QStringList &reasons, const QString &key,
                                const QString &file) {
  AddFailRow(text, QString(), reasons, key, file, {});
}

void ValidationPass::AddFailRow(QString text, const QString &nameFile, const QStringList &reasons, const QString &key,
                                const QString &file, const std::function<QString()> &where) {
  // A command of another sequence file is named with its file.
  if (!nameFile.isEmpty())
    text += QStringLiteral(" (%1)").arg(QFileInfo(nameFile).fileName());
  qsizetype at = -1;
  for (qsizetype i = 0; i < rows_.size(); ++i)
    if (rows_[i].Key == key && rows_[i].File == file && (!key.isEmpty() || rows_[i].Text == text))
      at = i;
  if (at < 0) {
    rows_.append(FailRow{text, {}, key, file});
    at = rows_.size() - 1;
  }
  FailRow &row = rows_[at];
  // A reason met again (a loop body, a procedure called again) is listed
  // once; the first place in the run where it holds is noted with it.
  for (const QString &reason : reasons) {
    const qsizetype listed = row.Reasons.indexOf(reason);
    if (listed >= 0) {
      if (where)
        if (const auto place = places_.find({at, listed}); place != places_.end())
          ++place->second.fails;
      continue;
    }
    row.Reasons.append(reason);
    if (where)
      places_[{at, row.Reasons.size() - 1}] = {where(), 1};
  }
  if (row.Reasons.isEmpty())
    row.Reasons.append(QStringLiteral("Invalid"));
}

void ValidationPass::AddPlaces(const QList<std::shared_ptr<Fields>> &entries, const RunFileOf &fileOf) {
  if (places_.empty())
    return;
  // How many times each command with a placed reason runs.
  QHash<QPair<QString, QString>, int> runs;
  for (const auto &[index, place] : places_)
    runs.insert({rows_[index.first].Key.toLower(), rows_[index.first].File}, 0);
  for (const auto &entry : entries)
    if (entry->Selected)
      if (const auto found = runs.find({SourceKey(entry->Key).toLower(), fileOf(entry->Key)}); found != runs.end())
        ++*found;
  // A reason that holds wherever its command runs says nothing of a place;
  // one that holds at some places only names the first.
  for (const auto &[index, place] : places_) {
    FailRow &row = rows_[index.first];
    if (place.where.isEmpty() || place.fails >= runs.value({row.Key.toLower(), row.File}))
      continue;
    QString &reason = row.Reasons[index.second];
    reason += QStringLiteral(" (") + place.where + u')';
  }
  places_.clear();
}

// What one pass works with from step to step.
struct ValidationPass::Run {
  Run(ICmds *inner, IValidationEditor &editor, bool forRun)
      : editor(editor), doc(editor.Document()), cmds(inner, doc, forRun) {}
  IValidationEditor &editor;
  CmdFields &doc;
  RecordingCmds cmds;
  QByteArray savedBefore;
  QStringList globals;
  // The list being built, and the last pass's while it goes.
  std::shared_ptr<CmdFields> run;
  std::shared_ptr<CmdFields> leaving;
  int leavingEachStep = 0;
  bool checkedBefore = false;
  // The entries that failed their own checks: the walk passes over them.
  std::unordered_set<const Fields *> failed;
};

bool ValidationPass::ValidateFile(IValidationEditor &editor, bool forRun) {
  // Every entry's checks look the settings up: the files are compared with
  // the disk once for the whole pass.
  const IniBatch settingsBatch;
  // Every entry naming a script takes the one read of it this pass makes:
  // a loop of hundreds of entries reads its script once, and the next pass
  // reads it again, so what it checks follows the file's text.
  const ReadPass scriptReads;
  // Building the run list and checking its entries let window messages
  // through: the editor and its document stay until the pass is over.
  const auto hold = editor.HoldForValidation();
  // The walks over the whole document before the first stage and after the
  // last (its digests, the tree's checks of a changed document) keep the
  // window painted: the editor is held, and no input gets in on the way.
  const waiting::WindowKeptAlive alive;
  rows_.clear();
  places_.clear();
  shortPath_ = false;
  Run pass(cmds_, editor, forRun);
  ResetRunState(pass);
  TakeNewRunList(pass);
  const ValidationRecord verdict = StillValid(pass) ? ShortPath(pass) : FullPass(pass);
  GiveVerdict(pass, verdict);
  return verdict.valid;
}

void ValidationPass::ResetRunState(Run &pass) {
  CmdFields &doc = pass.doc;
  pass.savedBefore = DocumentHash(doc, HashMode::Saved);
  pass.globals = GlobalKeys(pass.editor.GlobalValueList());
  // Run state back to the start: global values and well counters.
  for (const QString &key : std::as_const(pass.globals))
    if (const auto global = doc.Item(key))
      global->SetValue(runstate::key::CurrentValue, global->Value(runstate::key::StartValue));
  for (const auto &record : doc) {
    if (record->Selected && record->Get(QStringLiteral("CurrentIndex")))
      record->SetValue(QStringLiteral("CurrentIndex"), QVariant::fromValue<qint16>(0));
    waiting::KeepWindowAlive();
  }
}

void ValidationPass::TakeNewRunList(Run &pass) {
  IValidationEditor &editor = pass.editor;
  pass.run = std::make_shared<CmdFields>();
  // The list is mostly built again as long as it was: room for as many
  // entries spares growing its index on the way.
  pass.leaving = editor.RunCmdFields();
  if (pass.leaving)
    pass.run->Reserve(pass.leaving->Count());
  // Whether the file stands checked is told by the run list the last pass
  // built, so it is asked before the new list takes its place.
  pass.checkedBefore = editor.FileValid();
  editor.setRunCmdFields(pass.run);
  // The last pass's list, when nothing else holds it, goes a part at each
  // step of building the new one: a list of a million entries let go at
  // once holds the window for half a second.
  if (pass.leaving && pass.leaving.use_count() > 1)
    pass.leaving.reset();
  pass.leavingEachStep = pass.leaving ? pass.leaving->Count() / std::max(1, pass.doc.Count()) + 1 : 0;
}

void ValidationPass::LetGoOfLastList(Run &pass) {
  if (!pass.leaving)
    return;
  pass.leaving->RemoveLast(pass.leavingEachStep);
  if (pass.leaving->Count() == 0)
    pass.leaving.reset();
  waiting::KeepWindowAlive();
}

bool ValidationPass::StillValid(Run &pass) {
  // A file checked before may skip the checks, but only while nothing the
  // checks looked at has changed: the document, the files it calls and the
  // settings file.
  const ValidationRecord last = pass.editor.LastValidation();
  QStringList lastFiles;
  for (const auto &file : last.stamp.files)
    lastFiles.append(file.first);
  return pass.checkedBefore && !pass.editor.HasScriptCmd() && last.valid && !last.stamp.isEmpty() &&
         CurrentStamp(pass.doc, lastFiles, SettingsFile(cmds_)) == last.stamp;
}

ValidationRecord ValidationPass::ShortPath(Run &pass) {
  shortPath_ = true;
  BuildRunList(pass.cmds, pass.doc, *pass.run, [this, &pass] { LetGoOfLastList(pass); });
  pass.leaving.reset();
  return {pass.editor.LastValidation().stamp, true, pass.run};
}

ValidationRecord ValidationPass::FullPass(Run &pass) {
  const QString ini = SettingsFile(cmds_);
  SequenceRules sequenceRules;
  const QStringList ruleProblems = rules::LoadRules(sequenceRules, ini);
  if (!ruleProblems.isEmpty())
    AddFailRow(QStringLiteral("Pellion.ini [Rules]"), ruleProblems, QString(), QString());
  BuildTheList(pass);
  const ValidationStamp stamp = CurrentStamp(pass.doc, pass.cmds.Files(), ini);
  CheckTheDocument(pass);
  QList<std::shared_ptr<Fields>> entries = CheckTheEntries(pass, sequenceRules, ini);
  WalkTheRun(pass.run, pass.doc, pass.cmds, pass.failed);
  // The pass's own list of the entries goes a part at a time.
  while (!entries.isEmpty()) {
    entries.resize(std::max<qsizetype>(0, entries.size() - 1024));
    waiting::KeepWindowAlive();
  }
  return {stamp, rows_.isEmpty(), pass.run};
}

void ValidationPass::BuildTheList(Run &pass) {
  if (onStage)
    onStage(1, pass.doc.Count());
  BuildRunList(pass.cmds, pass.doc, *pass.run, [this, &pass] {
    LetGoOfLastList(pass);
    Progress();
  });
  pass.leaving.reset();
  // What the builder had to leave out (a procedure calling itself).
  const QStringList buildProblems =
      pass.run->FileInfo().SequenceFailText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  if (!buildProblems.isEmpty())
    AddFailRow(QStringLiteral("Run list"), buildProblems, QString(), QString());
}

void ValidationPass::CheckTheDocument(Run &pass) {
  CmdFields &doc = pass.doc;
  // Commands whose plug-in is not installed make no run-list entry, so
  // they are found in the document.
  const auto templates = pass.cmds.CmdTemplates();
  for (const auto &record : doc) {
    if (!record->Selected || runstate::IsQueryKey(record->Key) || templates->Item(TemplateKeyOf(record->Key)))
      continue;
    if (record->FailText.isEmpty())
      record->FailText = QStringLiteral("The command \"%1\" is not installed.").arg(record->Key.section(u'.', 0, 0));
    AddFailRow(*record, record->Key, QString());
  }
  if (const auto mainForm = pass.cmds.FormOf(kMain)) {
    if (const auto main = doc.Item(kMain); main && !mainForm->ValidateFields(*main, false))
      AddFailRow(*main, kMain, QString());
  }
}

QList<std::shared_ptr<Fields>> ValidationPass::CheckTheEntries(Run &pass, SequenceRules &sequenceRules,
                                                               const QString &ini) {
  RecordingCmds &cmds = pass.cmds;
  QList<std::shared_ptr<Fields>> entries;
  entries.reserve(pass.run->Count());
  for (const auto &entry : *pass.run) {
    entries.append(entry);
    waiting::KeepWindowAlive();
  }
  // The bar goes over the entries twice in this stage: as they are
  // checked and as the run is walked.
  if (onStage)
    onStage(2, 2 * static_cast<int>(entries.size()));
  // Each entry is checked with the instrument state the run has where it
  // runs: the registers are carried down the run list, every pass of a
  // loop and every call of a procedure in its place.
  ValidationRegisters registers;
  for (const auto &entry : std::as_const(entries)) {
    if (runstate::IsQueryKey(entry->Key))
      continue;
    if (entry->Selected)
      registers.Carry(*entry);
    const QString file = cmds.FileOf(entry->Key);
    const auto fail = [&](const QString &text, const QStringList &reasons) {
      AddFailRow(text, file, reasons, SourceKey(entry->Key), file, [&] { return cmds.WhereOf(*entry); });
      pass.failed.insert(entry.get());
    };
    const QStringList setProblems = rules::RuleSet(*entry, sequenceRules, ini);
    if (!setProblems.isEmpty())
      fail(entry->Text, setProblems);
    if (const auto form = cmds.FormOf(entry->Key)) {
      if (!form->CheckFields(*entry))
        fail(entry->Text, FailReasons(*entry));
    } else {
      entry->FailText = QStringLiteral("The command \"%1\" is not installed.").arg(entry->Key.section(u'.', 0, 0));
      fail(entry->Text, FailReasons(*entry));
    }
    if (!rules::RuleCheck(*entry, sequenceRules, ini))
      fail(entry->Text, FailReasons(*entry));
    Progress();
  }
  AddPlaces(entries, [&cmds](const QString &key) { return cmds.FileOf(key); });
  return entries;
}

template <class Cmds>
void ValidationPass::WalkTheRun(const std::shared_ptr<CmdFields> &run, CmdFields &doc, Cmds &cmds,
                                const std::unordered_set<const Fields *> &failed) {
  // The run is walked as far as it goes: the lines it sends, in its
  // order, against the instrument, and the questions its commands would
  // ask. A command that failed its own checks is walked without judging
  // its lines (its row says why), and the walk goes on after every fault,
  // so one Validate File shows every fault there is.
  RunWalk walk(*run, doc, [&cmds](const QString &key) { return cmds.FormOf(key); });
  int shown = 0;
  walk.onProgress = [this, &shown](int done) {
    for (; shown < done; ++shown)
      if (onProgress)
        onProgress();
    waiting::Yield();
  };
  walk.passOver = [&failed](const Fields &entry) { return failed.count(&entry) > 0; };
  walk.whereOf = [&cmds](const Fields &entry) { return cmds.WhereOf(entry); };
  walk.fileOf = [&cmds](const QString &key) { return cmds.FileOf(key); };
  for (const WalkRefusal &refusal : walk.Walk()) {
    const QString key = refusal.EntryKey.isEmpty() ? QString() : SourceKey(refusal.EntryKey);
    const QString file = refusal.EntryKey.isEmpty() ? QString() : cmds.FileOf(refusal.EntryKey);
    AddFailRow(refusal.Text, file, {refusal.Reason}, key, file, {});
  }
}

void ValidationPass::GiveVerdict(Run &pass, const ValidationRecord &verdict) {
  IValidationEditor &editor = pass.editor;
  CmdFields &doc = pass.doc;
  for (const QString &key : std::as_const(pass.globals))
    if (const auto global = pass.run->Item(key))
      global->SetValue(runstate::key::CurrentValue, global->Value(runstate::key::StartValue));

  editor.setLastValidation(verdict);
  // What the pass wrote into the document counts as an edit. The editor
  // takes every edit for one that leaves the file unchecked, so the verdict
  // is given after it: the pass's own marks leave what it checked as it
  // was, and the verdict stands, valid or not, while the sequence is still
  // the one it checked.
  bool stands = true;
  if (DocumentHash(doc, HashMode::Saved) != pass.savedBefore) {
    doc.Changed = true;
    editor.setChanged(true);
    stands = StillChecked(doc, verdict.stamp, SettingsFile(cmds_));
  }
  if (stands)
    editor.UpdateFileValidation(verdict.valid ? 0 : 1);
  // The tree shows what the rows say of the document's own commands.
  for (const FailRow &row : std::as_const(rows_))
    if (row.File.isEmpty() && !row.Key.isEmpty())
      editor.MarkInvalid(row.Key, row.Reasons.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}
