#pragma once
// The part every command form (frmCmd) has in common.
//
// A command form is a hidden window named "frmCmd" holding the picture box
// "picFrame" with the command's controls; hosts re-parent picFrame (Frame)
// into their own windows. A plug-in's form derives from CmdFormBase, builds
// its controls under Frame() in its constructor, and overrides what its
// command does differently: AddFields, GetFields, SetFields, Execute,
// ValidateFields, SaveDefaultValues, and Prepare for filling its lists and
// loading its defaults.
//
// Loading (Load, run once by the plug-in's Connect): the language captions
// (LoadFormLanguage), then the command's own Prepare, then the help file:
// the program's compressed help file, which holds the topics of every
// command, intrinsic or instrument. The captions
// and the help file never fail; Prepare's result is the result of the load.
//
// Fields. AddFields is shared: it loads the stored defaults into the page
// (LoadDefaultValues) unless bAddingToList is set, then lets the command add
// its fields (AddCmdFields). While it runs MarkModified does nothing, so
// creating a command never marks the command the page shows as changed.
//
// Commands read from a file (IsReadingFile) take their stored
// fields from the file. A form whose new command is the same whatever its
// page showed before (KeepsDefaults) gives such a command the fields of a
// new command from KeptDefaults, computed through the page once for each
// text of the settings files, instead of loading every command through the
// page; and its GetFields, while ShowsOnPage is false, brings the command
// up to date without loading it into the page (the page is loaded when the
// command is shown).
//
// The current record is the command last shown by GetFields (a form's
// GetFields calls SetCurrent); MarkModified marks it changed. Every change
// or click handler of an editing control calls MarkModified after acting.
// The page outlives the documents it shows: it holds the current document
// through a DocumentRef, so that once the document has gone (its editor
// closed) the page has no current document or record, never a dangling
// one. While AddFields adds a command to a document, that document is the
// current one: a new command (one being read from a file included) fills
// its lists from the document it goes into, not from the one shown last.
//
// The run-list entry (AddToList): bAddingToList is held while the entry is
// made with the page's values and the edited command is copied over it; a
// field the edited command lacks (a file from an older program) gets the
// command's stored default (StoredDefaults), never what the page showed for
// some other command.
//
// Common members: Name "frmCmd"; CmdImage from the command's pictures;
// Title the caption of the label lblTitle; SetField puts the value into the
// control of the field's name (SetControlValue); a click on the frame gives
// the focus to the host's command tree (its widget tvwList), when it has one.
// The defaults of ValidateFields and AddToList are those of a command that
// checks nothing and of an ordinary command.

#include "checkedrecordmemo.h"
#include "cmdimages.h"
#include "cmdplugins.h"
#include "documentref.h"
#include "formloadresult.h"
#include "helpviewer.h"
#include "icmdform.h"
#include "languagestrings.h"
#include "recentitems.h"
#include "settingstext.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

class QLabel;

class CmdFormBase : public ICmdForm {
public:
  CmdFormBase(CmdPlugin plugin, LanguageStrings strings);
  ~CmdFormBase() override;
  CmdFormBase(const CmdFormBase &) = delete;
  CmdFormBase &operator=(const CmdFormBase &) = delete;

  FormLoadResult Load();

  const CmdPluginInfo &Plugin() const { return CmdPluginRow(plugin_); }
  // The form window "frmCmd" (never shown itself).
  QWidget *Window() const { return window_.get(); }
  // The host window given through setParent, or nullptr.
  QObject *Host() const { return host_.data(); }
  // The library's string table; message `number` in the current language.
  const LanguageStrings &Strings() const { return strings_; }
  QString LoadLanguageString(int number) const { return strings_.LoadLanguageString(number); }
  const CmdImages &Images() const { return images_; }

  // The help file, set when the form loads: the program's, whose topics
  // cover every command.
  HelpViewer &Help() { return help_; }
  QString HelpFile() const { return help_.HelpFile; }
  // Shows the command's help topic; when the help cannot be shown the
  // reason goes to the host's status panel. False when it was not shown.
  bool ShowHelp();

  // ICmdForm
  QObject *AsObject() override;
  void setParent(QObject *host) override;
  void SetField(Field &oField, const QVariant &vValue) override;
  void AddFields(CmdFields &oCmdFields, const QString &sKey) final;
  std::shared_ptr<Fields> AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                    const QString &sKey, bool &bResetHidden) override;
  bool ValidateFields(Fields &oFields, bool bAutoCorrect) override;
  bool CheckFields(Fields &record) final;
  QString Name() const override;
  QVariant CmdImage(qint16 iSize, bool bValid) override;
  QString Title() const override;
  // The page, showing first the command a read left to load (pendingpage.h).
  QWidget *Frame() override {
    ShowPendingPage();
    return frame_.data();
  }
  qint32 HelpContextID() const override { return helpContextId_; }

  // The command the page shows (set by GetFields), or nullptr; and its
  // document. Both are nullptr once that document has gone. While AddFields
  // runs, the document is the one being added to (and the record nullptr
  // when that is another document).
  std::shared_ptr<Fields> CurrentRecord() const;
  CmdFields *CurrentDocument() const { return addingTo_ ? addingTo_ : currentDocument_.get(); }
  // Marks the shown command changed; nothing without one, or while fields
  // are being added.
  void MarkModified();
  // True only while AddToList builds a run-list entry.
  bool AddingToList() const { return bAddingToList; }
  // The fields (values and captions) and the text of a new command holding
  // the stored defaults, computed once for each text of the settings files.
  const Fields &KeptDefaults();

protected:
  // Adds the command's fields to record sKey of oCmdFields from what the page
  // shows (fields the record holds keep their values).
  virtual void AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {}
  // Loads the command's stored defaults into the page.
  virtual void LoadDefaultValues() {}
  // Fills `record` with the fields of a new command holding the stored
  // defaults. The base loads the defaults into the page, reads them back and
  // puts the page back as it was; a command that knows its defaults without
  // its page may answer directly.
  virtual void StoredDefaults(Fields &record);
  // Shows `shown` (fields read from the page) on the page again after
  // StoredDefaults loaded the defaults into it; each value goes to the
  // control of its name.
  virtual void RestorePage(const Fields &shown);
  // See the note on commands read from a file above; false for a form whose
  // new commands depend on the document or on what its page showed before.
  virtual bool KeepsDefaults() const { return false; }
  // True for a form whose check (ValidateFields without auto-correct)
  // depends only on the command's record and the settings files: its
  // outcome is then kept by the record's values (CheckFields).
  virtual bool KeepsChecks() const { return false; }
  // False while `doc` is being read from a file.
  static bool ShowsOnPage(const CmdFields &doc);
  // The key of the run-list entry AddToList makes for command sKey: by
  // default the command's key, "." and the run list's next number
  // ("ASPIRATE.7.12"); a command found by its own key in the run list
  // answers sKey itself.
  virtual QString RunListEntryKey(CmdFields &oChildCmdFields, const QString &sKey);
  // Makes record sKey of oCmdFields the shown command and returns it.
  std::shared_ptr<Fields> SetCurrent(CmdFields &oCmdFields, const QString &sKey);
  // Forgets the shown command (when its document goes away).
  void ClearCurrent();
  // Makes `record` of `document` the shown command again, as SetCurrent
  // made it before (a page loaded from a copy of the command); nothing is
  // shown when that document has gone since.
  void RestoreCurrent(const DocumentRef &document, std::shared_ptr<Fields> record);
  // For a form whose check of a record depends on the record's document
  // (a path taken beside the sequence file): the editor checks every
  // command of its tree through the one page, whatever document the page
  // shows. True makes the page note the document of each record added to
  // one or shown (DocumentOf).
  virtual bool KeepsRecordDocuments() const { return false; }
  // The live document `record` was last added to or shown from, when the
  // form keeps them; else (or when not known) CurrentDocument().
  CmdFields *DocumentOf(const Fields &record) const;

  bool bAddingToList = false;

  // Loads into the page the command whose loading a read left (a form's
  // PendingPage); nothing for a form that never leaves one. Frame and
  // SetField load it first; a form's own entry points that use its page do.
  virtual void ShowPendingPage() {}

  // The command's own preparation when the form loads: filling its lists,
  // loading its default values. A failure here fails the load.
  virtual FormLoadResult Prepare() { return FormLoadResult::Ok(); }
  // The help file the form sets when it loads.
  virtual QString DefaultHelpFile() const;
  void setHelpContextID(qint32 id) { helpContextId_ = id; }

  // The form's control named `name` (wherever the frame is shown), or nullptr.
  // A control once found is remembered: forms ask for the same few controls
  // for every command of a sequence being read.
  template <class T> T *Control(const QString &name) const;
  // Element `index` of the label array lblField, made under `parent` with
  // its designed caption; and the caption it shows now ("" without one).
  static QLabel *AddFieldLabel(QWidget *parent, int index, const QString &designed);
  QString FieldLabel(int index) const;
  // The command's large picture imgCmdLarge and its title lblTitle (Arial),
  // made under `parent`.
  static std::pair<QLabel *, QLabel *> AddTitle(QWidget *parent, const QString &designed);
  // The help file of intrinsic commands: the program's too.
  static QString DataFolderHelpFile();
  // Every widget of the form, the frame's included.
  QList<QWidget *> Controls() const;

private:
  friend class PendingPage; // makes the read record the shown one again
  const std::shared_ptr<Fields> &keptDefaults();
  class FrameClickFilter;

  // The control found last under `name`, while it is still one of the
  // form's and still has that name; else nullptr.
  QWidget *knownControl(const QString &name) const;
  void keepControl(const QString &name, QWidget *control) const;
  // Whether `control` still has that name and is still one of the form's.
  bool stillOwn(const QWidget *control, const QString &name) const;
  // One control the form asks for often, by its name made once.
  struct KnownControl {
    QString name;
    QPointer<QWidget> control;
    template <class T> T *Get(const CmdFormBase &form);
  };
  static constexpr int kKeptLabels = 32;

  CmdPlugin plugin_;
  LanguageStrings strings_;
  CmdImages images_;
  std::unique_ptr<QWidget> window_;
  QPointer<QWidget> frame_;
  QPointer<QObject> host_;
  QPointer<FrameClickFilter> clickFilter_;
  HelpViewer help_;
  qint32 helpContextId_ = 0;
  // Notes record sKey of `document` as one of that document (KeepsRecordDocuments).
  void noteDocumentOf(const CmdFields &document, const QString &sKey);

  std::shared_ptr<Fields> currentRecord_;
  DocumentRef currentDocument_;
  // The document AddFields is adding a command to, while it runs.
  CmdFields *addingTo_ = nullptr;
  struct RecordDocument {
    std::weak_ptr<const Fields> record;
    DocumentRef document;
  };
  QHash<const Fields *, RecordDocument> recordDocuments_;
  qsizetype recordDocumentsPruned_ = 0; // their number after the last pruning
  // Above zero while fields are being added: MarkModified does nothing then.
  int addingFields_ = 0;
  SettingsTextMemo<std::shared_ptr<Fields>> keptDefaults_;
  CheckedRecordMemo keptChecks_;
  // Commands found to hold the very fields their entries get, by the fields
  // they share with their entries and the entry shape they were compared
  // with: a loop makes an entry of the same few commands on every pass.
  struct HeldShape {
    std::weak_ptr<const void> fields;
    std::shared_ptr<const Fields> shape;
  };
  RecentItems<HeldShape, 16> heldShapes_;
  mutable QHash<QString, QPointer<QWidget>> knownControls_;
  mutable KnownControl titleLabel_;
  mutable std::vector<KnownControl> fieldLabels_; // lblField by index
};

template <class T> T *CmdFormBase::Control(const QString &name) const {
  if (auto *typed = qobject_cast<T *>(knownControl(name)))
    return typed;
  for (QWidget *control : Controls())
    if (control->objectName() == name)
      if (auto *typed = qobject_cast<T *>(control)) {
        keepControl(name, control);
        return typed;
      }
  return nullptr;
}
