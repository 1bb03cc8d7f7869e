#pragma once
// The sequence document: an ordered, keyed list of command records. The
// same class serves the document of an editor window, the run list built
// for each run, the command clipboard and temporary documents.
//
// The tree is not stored as a tree: every record names its parent by key
// and the list order gives the order of siblings.

#include "fields.h"
#include "fileinfo.h"
#include "keyedlist.h"
#include "orbellecmds_export.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

class CmdTemplates;
class ICmdForm;
class ICmds;
class PasswordCodec;

// A keyed list of list texts ("|KEY1||KEY2|"), as the global-value
// maintenance keeps them per parent command.
class ORBELLE_CMDS_EXPORT StringCollection final {
public:
  QString Item(const QString &key) const;
  // The text of a key itself, to change in place; nullptr when there is none.
  std::shared_ptr<QString> Held(const QString &key) const { return list_.Item(key); }
  bool Contains(const QString &key) const { return list_.Contains(key); }
  int Count() const { return list_.Count(); }
  // Sets (adding when new) the text of a key.
  void Set(const QString &key, const QString &value);
  // Appends text to the value of a key (adding the key when new) without
  // copying the value, so long lists grow in linear time.
  void Append(const QString &key, const QString &text);
  void Remove(const QString &key) { list_.Remove(key); }
  // Removes up to `count` keys from the end.
  void RemoveLast(int count) { list_.RemoveLast(count); }
  QString KeyAt(int position) const { return list_.KeyAt(position); }
  QString ItemAt(int position) const;

private:
  KeyedList<QString> list_;
};

class ORBELLE_CMDS_EXPORT CmdFields final {
public:
  CmdFields();
  ~CmdFields();
  CmdFields(const CmdFields &) = delete;
  CmdFields &operator=(const CmdFields &) = delete;

  // ---- the document -------------------------------------------------
  bool Changed = false;

  // A token that lives exactly as long as this document, however the
  // document is owned (an editor's, a run list, a scratch list on the
  // stack). An object that outlives documents it does not own (a command
  // page serving every open editor) keeps a weak_ptr to it beside its
  // pointer to the document, and never follows the pointer once the token
  // has gone.
  std::weak_ptr<const void> LifetimeToken() const {
    if (!lifetime_)
      lifetime_ = std::make_shared<const char>('\0');
    return lifetime_;
  }

  // Adds a command node and lets the form add its fields. See the class
  // documentation in cmdfields.cpp for the exact rules ("MAINSEQUENCE.1"
  // is reused, a duplicate key or a missing after-key add nothing and
  // return a record that belongs to no document).
  std::shared_ptr<Fields> Add(ICmdForm *oFrm, const QString &sParentKey, const QString &sKey,
                              const QString &sAfterKey = QString());
  // The same for a form given as an object (nullptr adds a record without fields).
  std::shared_ptr<Fields> AddFields(ICmdForm *oFrm, const QString &sParentKey, const QString &sKey,
                                    const QString &sAfterKey = QString()) {
    return Add(oFrm, sParentKey, sKey, sAfterKey);
  }
  std::shared_ptr<Fields> Item(const QString &key) const {
    // The record added last is mostly asked for next (by its form, by the
    // reader), under the very text it was added with: found without a look.
    if (recent_ && !key.isEmpty() && key.constData() == recentKey_.constData() && key.size() == recentKey_.size())
      return recent_;
    // A run-list build asks for one command several times over under the
    // very text of its key (the builder, the form, the form's base).
    if (lookedUp_ && !key.isEmpty() && key.constData() == lookedUpKey_.constData() && key.size() == lookedUpKey_.size())
      return lookedUp_;
    auto found = records_.Item(key);
    if (found) {
      lookedUp_ = found;
      lookedUpKey_ = key;
    }
    return found;
  }
  std::shared_ptr<Fields> Item(int position) const { return records_.Item(position); }
  // Counts the records that have left the document (a move takes one out
  // and puts a new one in): a record found while the count was the same as
  // now is still the document's, under its key.
  quint64 Departures() const { return departures_; }
  // Has Item find `record` without a look when next asked by the very text
  // of its key; `record` was found in this document (by Children, say) when
  // Departures() was `departuresThen`. (The builder hands each child of a
  // command on by its key, and the child's form asks for it by that key.)
  void NoteFound(const std::shared_ptr<Fields> &record, quint64 departuresThen) const {
    if (record && departuresThen == departures_) {
      lookedUp_ = record;
      lookedUpKey_ = record->Key;
    }
  }
  int Count() const { return records_.Count(); }
  // Makes room for `count` records in all (a file read knows how many).
  void Reserve(int count) { records_.Reserve(count); }
  // While a file is read, a record that a form makes from its kept defaults
  // shares the defaults' fields, or gets the keys alone at first: the
  // reader sets the values the file holds once, not over copies of the
  // defaults, and FillDeferredDefaults (called too by the next Add and when
  // deferring ends) gives every other field of a record of keys alone its
  // default. (A record sharing the defaults holds them all already: its
  // first change gives it copies of them.)
  void DeferDefaults(bool on);
  bool DefersDefaults() const { return deferDefaults_; }
  void DeferredDefaults(std::shared_ptr<Fields> record, std::shared_ptr<const Fields> defaults);
  void FillDeferredDefaults() {
    if (deferredRecord_)
      fillDeferred();
  }
  // The defaults `record` waits for, when it is the record waiting; else
  // nullptr.
  const std::shared_ptr<const Fields> *DeferredDefaultsOf(const Fields &record) const {
    return deferredRecord_.get() == &record ? &deferredDefaults_ : nullptr;
  }
  // Gives the record waiting for its defaults the values of `values`, a
  // record of the same keys, in their place: a value `values` holds empty
  // stays empty. A record still sharing its defaults shares the fields of
  // `values` instead.
  void FillDeferredFrom(const Fields &values);
  void Remove(const QString &key) {
    forgetRecent();
    records_.Remove(key);
    forgetIndexes();
  }
  void Remove(int position) {
    forgetRecent();
    records_.Remove(position);
    forgetIndexes();
  }
  // Removes every record at once (removing them one by one from the front
  // renumbers the rest each time).
  void RemoveAll() {
    forgetRecent();
    records_.Clear();
    forgetIndexes();
  }
  // Removes up to `count` records from the end: a long list let go a part
  // at a time, between turns of the window.
  void RemoveLast(int count) {
    forgetRecent();
    records_.RemoveLast(count);
    forgetIndexes();
  }
  // 1-based position of a record, 0 when there is none.
  int IndexOf(const QString &key) const { return records_.IndexOf(key); }

  KeyedList<Fields>::const_iterator begin() const { return records_.begin(); }
  KeyedList<Fields>::const_iterator end() const { return records_.end(); }

  // Reading adds 1 and returns the new value; writing sets the counter.
  qint32 NextKey();
  void setNextKey(qint32 value) { nextKey_ = value; }
  // The counter without the step a read makes.
  qint32 CurrentKey() const { return nextKey_; }

  // Moves record sKey behind sPreviousKey as a fresh record (flags cleared,
  // captions dropped, parent key unchanged).
  void Move(const QString &sKey, const QString &sPreviousKey);
  // Forwarders to the form.
  void GetFields(ICmdForm *oFrm, const QString &sKey);
  void SetFields(ICmdForm *oFrm, const QString &sKey);
  void SetField(ICmdForm *oFrm, const QString &sKey, const QString &sFieldKey, const QVariant &vValue);
  bool ValidateFields(ICmdForm *oFrm, const QString &sKey, bool bAutoCorrect);
  // Copies the values of the fields both records have, then Text, Selected,
  // Valid, FailText and NotInstalled.
  static void Copy(const Fields &oSrcFields, Fields &oDestFields);
  // The second half of Copy: Text, Selected, Valid, FailText, NotInstalled.
  static void CopyState(const Fields &oSrcFields, Fields &oDestFields);

  ::FileInfo &FileInfo() { return *fileInfo_; }
  const ::FileInfo &FileInfo() const { return *fileInfo_; }

  // Records whose ParentKey is `parentKey` (compared without regard to
  // letter case), in list order. Found through an index of the document's
  // own, not by going over every record: a record's ParentKey is the one it
  // was added under (Add, Move keep it), and the index follows every add,
  // removal and move.
  QList<std::shared_ptr<Fields>> Children(const QString &parentKey) const;
  // Records whose key starts with `templateKey` and a full stop (compared
  // with regard to letter case), in list order; found through an index of
  // the document's own, kept as the children's is.
  QList<std::shared_ptr<Fields>> OfTemplate(const QString &templateKey) const;
  // Keeps every record's template listed from now on, not only the
  // templates asked for, until the index is next forgotten: a document
  // being read from a file looks its procedures up as they are read, when a
  // first look would go over every command read before them.
  void IndexEveryTemplate() { templateIndex_.Whole(records_); }

  // ---- the sequence file --------------------------------------------
  // Writes the file named by FileInfo (Path, Filename). True when the
  // whole file was written; the previous file is replaced only then.
  bool SaveFile(::CmdTemplates *oCmdTemplates);
  // Reads the file named by FileInfo into the document. False with a
  // reason in LastError() when it cannot be read; the document is then
  // left as it was before the call.
  bool ReadFile(::CmdTemplates *oCmdTemplates);
  // True when the file's header carries an edit lock.
  bool CheckEditLock(const QString &sFilename);
  // Why the last ReadFile / SaveFile failed, for the editor to show.
  QString LastError() const { return lastError_; }
  // What the last successful ReadFile read but could not keep, for the
  // editor to show when the file opens: one line per command left out,
  // naming it and why (a key the file holds twice, a command inside one that
  // takes none, a command whose parent is not in the file, and everything
  // inside a command left out). Empty when everything was kept. Commands
  // that are not installed here are kept, not listed: see
  // Fields::NotInstalled.
  QStringList ReadWarnings() const { return readWarnings_; }
  void setLastError(const QString &text) { lastError_ = text; }
  PasswordCodec &Codec();
  // Key of the command most recently handed to its form by the reader.
  QString LastLoadedKey;

  // ---- the run list -------------------------------------------------
  // Adds command sKey of oSrcCmdFields (with its linked Global Value
  // Assign commands) to the run list oRunCmdFields; this document is the
  // one whose method is called (the source).
  void AddToRunList(ICmds *oCmds, CmdFields &oSrcCmdFields, CmdFields &oRunCmdFields, const QString &sKey,
                    bool &bResetMode);
  // Records sRunKey under sParentKey ("S:|R1||R2|", each run key once).
  // The record is meant to be written only through this member.
  void AddToParentKeys(const QString &sParentKey, const QString &sRunKey);
  // The fields (keys, captions, marks) the first entry a form made for this
  // run list got from it, kept by the form to make its later entries
  // without its page; nullptr before the form's first entry.
  std::shared_ptr<const Fields> EntryShape(const void *form) const { return entryShapes_.value(form); }
  void NoteEntryShape(const void *form, std::shared_ptr<const Fields> shape) {
    entryShapes_.insert(form, std::move(shape));
  }
  // nullptr before the first ResetParentKeys.
  StringCollection *ParentKeys() { return parentKeys_.get(); }
  // Starts the record afresh. The record of the last run list (a key for
  // each command it was made from, with all its entries' keys) is let go of
  // by LetGoOfOldParentKeys, a part at a time as the next is built, or at
  // the next reset.
  void ResetParentKeys();
  // Lets go of up to `count` keys of the record the last reset replaced.
  void LetGoOfOldParentKeys(int count);

  // ---- global values ------------------------------------------------
  QString GlobalValueList;
  // Created empty on first use by UpdateGlobalValueLists / AddToRunList.
  std::shared_ptr<StringCollection> GlobalValuePreChange() const { return preChange_; }
  void setGlobalValuePreChange(std::shared_ptr<StringCollection> c) { preChange_ = std::move(c); }
  std::shared_ptr<StringCollection> GlobalValuePostChange() const { return postChange_; }
  void setGlobalValuePostChange(std::shared_ptr<StringCollection> c) { postChange_ = std::move(c); }
  StringCollection &EnsurePreChange();
  StringCollection &EnsurePostChange();
  void UpdateGlobalValueLists(const QString &sKey, bool bDelete);
  // The same for assignments just added (a file read, a paste), in their
  // order; the lists grow in time linear in their number.
  void UpdateGlobalValueLists(const QStringList &addedKeys);

private:
  void fillDeferred();
  // Records the key of `entry`, an entry of `runList`, under sParentKey.
  void recordRunKey(const CmdFields &runList, const QString &sParentKey, const std::shared_ptr<Fields> &entry);
  // AddToParentKeys; `made` says sRunKey was just made, so is in no list yet.
  void addToParentKeys(const QString &sParentKey, const QString &sRunKey, bool made);
  // After any change of the list but an append: the indexes are made
  // again when next asked.
  void forgetIndexes() {
    childrenIndex_.Forget();
    templateIndex_.Forget();
  }
  void forgetRecent() {
    ++departures_;
    recent_.reset();
    recentKey_.clear();
    lookedUp_.reset();
    lookedUpKey_.clear();
  }
  // The record added last while it is still the document's, and the key
  // text it was added under (held, so that its characters stay its own).
  std::shared_ptr<Fields> recent_;
  QString recentKey_;
  // The same for the record found last by Item.
  mutable std::shared_ptr<Fields> lookedUp_;
  mutable QString lookedUpKey_;
  quint64 departures_ = 0;
  KeyedList<Fields> records_;
  // Parent key to its children in list order. Appends (a file read, a run
  // list being built) keep it as it is; any other change of the list has it
  // made again, in one pass, when it is next asked.
  class ChildrenIndex {
  public:
    void Forget() {
      built_ = false;
      byParent_.clear();
    }
    // After `record` was appended to the list.
    void Appended(const std::shared_ptr<Fields> &record) {
      if (built_)
        byParent_[Parent{record->ParentKey}].append(record);
    }
    const QList<std::shared_ptr<Fields>> *Of(const KeyedList<Fields> &records, const QString &parentKey);

  private:
    struct Parent {
      QString key;
      friend bool operator==(const Parent &a, const Parent &b) { return KeyedList<Fields>::SameKey(a.key, b.key); }
      friend size_t qHash(const Parent &p, size_t seed = 0) { return KeyedList<Fields>::FoldedHash(p.key, seed); }
    };
    QHash<Parent, QList<std::shared_ptr<Fields>>> byParent_;
    bool built_ = false;
  };
  mutable ChildrenIndex childrenIndex_;
  // Template part of the key (the text before its first full stop) to the
  // records of that template, in list order, for the templates asked for:
  // each is found in one pass when first asked for, then kept up to date.
  class TemplateIndex {
  public:
    void Forget() {
      byTemplate_.clear();
      whole_ = false;
    }
    void Whole(const KeyedList<Fields> &records);
    void Appended(const std::shared_ptr<Fields> &record) {
      if (whole_) {
        listed(record);
        return;
      }
      for (auto &[templateKey, records] : byTemplate_)
        if (IsOf(record->Key, templateKey))
          records.append(record);
    }
    const QList<std::shared_ptr<Fields>> &Of(const KeyedList<Fields> &records, const QString &templateKey);

  private:
    // Lists the record under its template (the key up to its first full
    // stop), when it has one.
    void listed(const std::shared_ptr<Fields> &record);
    // Looked at without a copy of the key's part.
    static bool IsOf(const QString &key, const QString &templateKey) {
      return key.size() > templateKey.size() && key.at(templateKey.size()) == u'.' && key.startsWith(templateKey) &&
             !templateKey.contains(u'.');
    }
    // The few templates asked for: gone over for every record added. (A
    // list found stays where it is while others are added.)
    std::deque<std::pair<QString, QList<std::shared_ptr<Fields>>>> byTemplate_;
    bool whole_ = false;  // every template is listed
    qsizetype last_ = -1; // the one a record was listed under last
  };
  mutable TemplateIndex templateIndex_;
  bool deferDefaults_ = false;
  std::shared_ptr<Fields> deferredRecord_;
  std::shared_ptr<const Fields> deferredDefaults_;
  bool deferredWhole_ = false; // the record shares its defaults' fields
  qint32 nextKey_ = 0;
  std::unique_ptr<::FileInfo> fileInfo_;
  std::unique_ptr<PasswordCodec> codec_;
  // The parent-key record and, per source key, the run keys it holds, so a
  // command repeated by a long loop is recorded without rescanning its text.
  struct ParentKeyRecord {
    struct Seen {
      QSet<QString> runKeys;
      qsizetype textSize = 0; // size of the text the set was taken from
      // Keys just made are appended without entering the set: it is made
      // from the text again when a key that may be there is recorded.
      bool complete = true;
    };
    std::unique_ptr<StringCollection> collection;
    QHash<QString, Seen> seen; // by source key
    ParentKeyRecord &operator=(std::unique_ptr<StringCollection> fresh) {
      collection = std::move(fresh);
      seen.clear();
      return *this;
    }
    StringCollection *get() const { return collection.get(); }
  };
  ParentKeyRecord parentKeys_;
  std::unique_ptr<StringCollection> oldParentKeys_;
  QHash<const void *, std::shared_ptr<const Fields>> entryShapes_;
  // Held by a run list while it is being built: the source commands being
  // expanded, outermost first, so a procedure that calls itself is refused.
  struct Expanding {
    const CmdFields *source;
    QString key;
  };
  QList<Expanding> expansion_;
  std::shared_ptr<StringCollection> preChange_;
  std::shared_ptr<StringCollection> postChange_;
  QString lastError_;
  QStringList readWarnings_;
  // Made when first asked for: most documents (a run list, a copy kept for
  // a page) are never watched.
  mutable std::shared_ptr<const char> lifetime_;
};

// List texts: keys enclosed in "|" one after another.
namespace listtext {
ORBELLE_CMDS_EXPORT QStringList Keys(const QString &list);
ORBELLE_CMDS_EXPORT bool Contains(const QString &list, const QString &key);
// Removes every occurrence of "|key|".
ORBELLE_CMDS_EXPORT QString RemoveKey(const QString &list, const QString &key);
// Appends "|key|".
ORBELLE_CMDS_EXPORT QString AppendKey(const QString &list, const QString &key);
} // namespace listtext
