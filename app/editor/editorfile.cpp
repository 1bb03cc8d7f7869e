#include "editorfile.h"

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "commandpane.h"
#include "dialogs.h"
#include "editorhost.h"
#include "editorkeys.h"
#include "editorlocks.h"
#include "editoroperations.h"
#include "editorstrings.h"
#include "editortree.h"
#include "flowcontrol.h"
#include "frmsequenceeditor.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "inibatch.h"
#include "sequenceprogress.h"
#include "treequiet.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <utility>

using namespace editorkeys;

bool EditorFile::GetSequenceFile(const QString &filename) {
  QString name = filename;
  QString path;
  const int slash = qMax(int(name.lastIndexOf(u'/')), int(name.lastIndexOf(u'\\')));
  if (slash >= 0) {
    path = name.left(slash);
    name = name.mid(slash + 1);
  }
  return GetSequenceFile(name, path);
}

// Every sequence has its two roots: the Main Sequence and the Procedures.
void EditorFile::addRoots() {
  for (const auto &[type, text] : {std::pair{QStringLiteral("MAINSEQUENCE"), QStringLiteral("Main Sequence")},
                                   std::pair{QStringLiteral("SUBROUTINESECTION"), QStringLiteral("Procedures")}}) {
    const QTreeWidgetItem *root = editor_.tree_->AddTreeNode(QString(), type, text, type, true);
    if (const auto record = editor_.oCmdFields->Item(editor_.NodeKey(root))) {
      record->Selected = true;
      record->Valid = true;
    }
  }
}

bool EditorFile::GetSequenceFile(QString &sFilename, QString &sPath) {
  // Reading the commands and checking them look the settings up thousands
  // of times: the files are compared with the disk once for the opening.
  const IniBatch settingsBatch;
  // The read lets window messages through: the editor is held until the
  // document is read and shown.
  const auto hold = editor_.HoldWork(frmSequenceEditor::Work::Loading);
  editor_.busy_ = true;
  addRoots();
  const bool isNew = nameDocument(sFilename, sPath);
  if (!isNew && !readDocument())
    return false;
  const bool storedValid = editor_.oCmdFields->FileInfo().SequenceValid;
  showDocument();
  editor_.oCmdFields->Changed = false;
  editor_.busy_ = false;
  CheckOpenedSequence(storedValid);
  return true;
}

// The document takes the file's name (asked for when none is given); true
// for a new sequence, which has no file to read.
bool EditorFile::nameDocument(QString &sFilename, QString &sPath) {
  ::FileInfo &info = editor_.oCmdFields->FileInfo();
  if (sFilename.isEmpty())
    info.GetFileName(sFilename, sPath, ::FileInfo::ShowOpen);
  editor_.SetPanel(QStringLiteral("Status"), editorstrings::Load(415) + QStringLiteral("..."), QStringLiteral("Save"));
  const QString newName = editorstrings::Load(426);
  const bool isNew = sFilename.isEmpty() || sFilename == newName;
  info.Filename = sFilename.isEmpty() ? newName : sFilename;
  info.Path = sPath;
  info.ModuleName = editor_.cmds_->Caption();
  editor_.SetPanel(QStringLiteral("Caption"), info.ModuleName);
  editor_.setWindowTitle(info.Filename);
  return isNew;
}

// A file that cannot be read opens no window: the user is told why.
bool EditorFile::readDocument() {
  if (editor_.oCmdFields->ReadFile(editor_.CmdTemplates().get()))
    return true;
  editor_.busy_ = false;
  const QString reason =
      editor_.oCmdFields->LastError().isEmpty()
          ? QStringLiteral("The file \"%1\" could not be read.").arg(editor_.oCmdFields->FileInfo().FullPath())
          : editor_.oCmdFields->LastError();
  MsgBox(reason, msgbox::OKOnly | msgbox::Exclamation, editorstrings::Load(9));
  return false;
}

// The document read: its title, last run, locks (asking the edit lock's
// password) and commands, and the file on the recent-files list.
void EditorFile::showDocument() {
  ::FileInfo &info = editor_.oCmdFields->FileInfo();
  if (const auto module = info.ObjectModules()->Item(info.ModuleName))
    module->ValidationXML = editor_.cmds_->ValidationXML();
  editor_.Password = info.Password;
  editor_.txtDescription->setText(info.Description);
  if (!info.LastRunDate.isEmpty())
    editor_.SetPanel(QStringLiteral("LastRun"), editorstrings::Load(416) + u' ' + info.LastRunDate);
  editor_.locks_->ShowFileLocks();
  editor_.tree_->AddAllNodes(*editor_.tvwList, *editor_.oCmdFields);
  if (editor_.userValidated_) {
    editor_.picTitles->setEnabled(true);
    editor_.picCmd->setEnabled(true);
    editor_.SetPanel(QStringLiteral("Status"), QString());
  } else {
    editor_.locks_->ShowReadOnly();
  }
  if (info.Filename != editorstrings::Load(426))
    editor_.host_.BuildMRU(info.Path, info.Filename);
}

// The check at the end of an opening: the root is shown and every ticked
// command validated; the file's own mark says whether the sequence as a
// whole was found valid when it was saved. A file just opened has no
// changes, so the root is not marked changed on the way.
void EditorFile::CheckOpenedSequence(bool storedValid) {
  editor_.current_ = editor_.nodes_.value(kMainSequence);
  editor_.SelectNode(editor_.current_);
  editor_.setChanged(true);
  editor_.UpdateFileValidation(storedValid ? 0 : -1);
}

void EditorFile::ShowReaderWarnings(const QStringList &warnings) {
  if (warnings.isEmpty())
    return;
  MsgBox(warnings.join(QStringLiteral("\r\n")), msgbox::OKOnly | msgbox::Exclamation, editorstrings::Load(9));
}

bool EditorFile::Form_Unload() {
  if (editor_.testMode_ || editor_.executing_)
    return true;
  // Work on the document under way (a read, a save, a validation pass) is
  // not pulled from under: the window closes when it ends.
  if (editor_.Working()) {
    editor_.WaitToClose();
    return true;
  }
  if (std::exchange(editor_.closeWaiting_, false))
    editor_.SetPanel(QStringLiteral("Status"), editor_.Changed() ? editorstrings::Load(402) : QString(),
                     editor_.Changed() ? QStringLiteral("Save") : QString());
  editor_.SelectNode(editor_.nodes_.value(kMainSequence));
  bool cancel = false;
  if (editor_.oCmdFields->Changed) {
    switch (MsgBox(editorstrings::Load(401), msgbox::YesNoCancel | msgbox::Exclamation, editorstrings::Load(9))) {
    case msgbox::Yes: cancel = !SaveFile(false); break;
    case msgbox::No: editor_.closingWithoutSaving_ = true; break;
    default: cancel = true; break;
    }
  }
  if (cancel)
    return true;
  editor_.pane_->ClearCmd();
  editor_.host_.RemoveLoadedForm(editor_.property("Tag").toInt());
  editor_.oCmdFields->RemoveAll();
  editor_.oRunCmdFields->RemoveAll();
  editor_.current_ = nullptr;
  editor_.host_.ShowPipettorName();
  return false;
}

// Writes the document under a name and folder; a document opened read-only
// is saved as an unlocked copy. When nothing could be written, the document
// keeps its name, its locks and its changes, and the user learns why.
bool EditorFile::writeAs(const QString &name, const QString &path, const QString &target) {
  ::FileInfo &info = editor_.oCmdFields->FileInfo();
  // What the document was saved as, to go back to when the write fails.
  const QString oldName = info.Filename;
  const QString oldPath = info.Path;
  const qint16 oldEditLock = info.EditLock;
  const qint16 oldRunLock = info.RunLock;
  const LockPassword oldPassword = info.Password;
  const bool readOnlyCopy = !editor_.userValidated_;
  if (readOnlyCopy) {
    info.RunLock = 0;
    info.EditLock = 0;
    info.Password.Clear();
  }
  info.Filename = name;
  info.Path = path;
  if (!editor_.oCmdFields->SaveFile(editor_.CmdTemplates().get())) {
    info.Filename = oldName;
    info.Path = oldPath;
    info.EditLock = oldEditLock;
    info.RunLock = oldRunLock;
    info.Password = oldPassword;
    editor_.oCmdFields->Changed = true;
    const QString reason = editor_.oCmdFields->LastError().isEmpty()
                               ? QStringLiteral("The file \"%1\" could not be written.").arg(target)
                               : editor_.oCmdFields->LastError();
    QApplication::restoreOverrideCursor();
    MsgBox(reason, msgbox::OKOnly | msgbox::Exclamation, editorstrings::Load(9));
    QApplication::setOverrideCursor(Qt::BusyCursor);
    return false;
  }
  if (readOnlyCopy)
    editor_.locks_->ShowUnlocked();
  editor_.oCmdFields->Changed = false;
  editor_.SetPanel(QStringLiteral("Status"), QString());
  editor_.setWindowTitle(info.Filename);
  editor_.host_.ShowCurrentFile(editor_.windowTitle());
  editor_.host_.BuildMRU(info.Path, info.Filename);
  return true;
}

bool EditorFile::SaveFile(bool bLoadDialogue) {
  if (!editor_.cmdTag_.isEmpty()) {
    QString key = editor_.cmdTag_;
    editor_.pane_->DrawCmd(key, true);
  }
  // The writer lets window messages through while it writes.
  const auto hold = editor_.HoldWork(frmSequenceEditor::Work::Saving);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  ::FileInfo &info = editor_.oCmdFields->FileInfo();
  const QString newName = editorstrings::Load(426);
  bool result = false;
  if (editor_.windowTitle() == newName || editor_.userValidated_ || bLoadDialogue) {
    QString name = info.Filename;
    QString path = info.Path;
    if (name.toUpper() == newName.toUpper() || bLoadDialogue) {
      if (info.GetFileName(name, path, ::FileInfo::ShowSave).isEmpty()) {
        QApplication::restoreOverrideCursor();
        return false;
      }
    }
    if (name.toUpper() != newName.toUpper() && !name.isEmpty()) {
      const QString target = path.isEmpty() ? name : path + u'/' + name;
      const bool other = target != info.FullPath();
      if ((other || !editor_.userValidated_) && editor_.oCmdFields->CheckEditLock(target)) {
        MsgBox(editorstrings::Load(431), msgbox::OKOnly | msgbox::Exclamation, editorstrings::Load(4));
      } else {
        result = writeAs(name, path, target);
      }
    }
  }
  editor_.lblPipettor->clear();
  QApplication::restoreOverrideCursor();
  return result;
}

void EditorFile::LoadExternalFile() {
  const QString key = editor_.cmdTag_;
  const auto record = editor_.oCmdFields->Item(key);
  if (!record || !key.contains(kExternal) || !editor_.userValidated_ || editor_.busy_)
    return;
  // The file named in the pane, even when the form has not stored it yet.
  if (const auto cmd = editor_.templateOf(key);
      cmd && editor_.shownForm_ && cmd->Form() == editor_.shownForm_ && editor_.pane_->frameInPane())
    editor_.oCmdFields->SetFields(editor_.shownForm_.get(), key);
  const auto templates = editor_.CmdTemplates();
  QString folder;
  QString name;
  flowcontrol::ResolveSequenceFile(record->Value(QStringLiteral("txtPath")).toString(),
                                   record->Value(QStringLiteral("txtFilename")).toString(),
                                   editor_.oCmdFields->FileInfo().Path, folder, name);
  if (name.isEmpty())
    return; // no file chosen yet: nothing to load
  // Reading and inserting the procedures let window messages through.
  const auto hold = editor_.HoldWork(frmSequenceEditor::Work::Loading);
  CmdFields external;
  external.FileInfo().Filename = name;
  external.FileInfo().Path = folder;
  if (!external.ReadFile(templates.get())) {
    // The procedures loaded before stay until the file can be read again.
    const QString reason =
        external.LastError().isEmpty()
            ? QStringLiteral("The file \"%1\" could not be read.").arg(external.FileInfo().FullPath())
            : external.LastError();
    MsgBox(reason + QStringLiteral("\r\nThe procedures loaded from it before are kept."),
           msgbox::OKOnly | msgbox::Exclamation, editorstrings::Load(9));
    return;
  }

  editor_.busy_ = true;
  if (QTreeWidgetItem *node = editor_.nodes_.value(key)) {
    Quiet quiet(editor_.quiet_);
    node->setExpanded(false);
  }
  editor_.ops_->DeleteNode(key, true, false);
  const flowcontrol::FileStamp stamp = flowcontrol::ReadFileStamp(external.FileInfo().FullPath());
  for (const auto &[field, value] :
       {std::pair{QStringLiteral("lblFileDate"), stamp.Date}, std::pair{QStringLiteral("lblFileTime"), stamp.Time},
        std::pair{QStringLiteral("lblFileSize"), stamp.Size}}) {
    record->Put(field, value);
  }
  {
    sequencefile::FileProgress progress(editorstrings::Load(442) + u' ' + name, editorstrings::Load(445));
    progress.SetMax(external.Count());
    QHash<QString, QString> keyMap;
    keyMap.insert(kProcedures, key);
    ImportExternalCommands(external, keyMap, kProcedures, progress);
  }
  editor_.cmdTag_ = key;
  editor_.ops_->rebuildGlobalValueList();
  editor_.ShowCommandsValidity();
  editor_.busy_ = false;
}

void EditorFile::ImportExternalCommands(CmdFields &oSrcCmdFields, QHash<QString, QString> &colKeyMap,
                                        const QString &sParentKey, sequencefile::FileProgress &progress) {
  for (const auto &source : oSrcCmdFields) {
    const bool assignment = source->Key.contains(kAssignDot);
    const QString mapped = colKeyMap.value(source->Key);
    const QString assignParent = assignment ? colKeyMap.value(source->ParentKey) : QString();
    const bool copy = source->ParentKey == sParentKey || (assignment && mapped.isEmpty() && !assignParent.isEmpty());
    if (!copy || (source->ParentKey == sParentKey && !mapped.isEmpty()))
      continue;
    const QString type = TemplateKeyOf(source->Key);
    const QString number = QString::number(editor_.oCmdFields->NextKey());
    const QString key =
        source->Key.startsWith(QLatin1String("SUBROUTINE.")) ? source->Key + u'.' + number : type + u'.' + number;
    const auto cmd = editor_.templateOf(source->Key);
    const auto form = cmd ? cmd->Form() : nullptr;
    colKeyMap.insert(source->Key, key);
    const QString parentKey = assignment ? assignParent : colKeyMap.value(sParentKey);
    editor_.oCmdFields->AddFields(form.get(), parentKey, key);
    const auto record = editor_.oCmdFields->Item(key);
    if (!record)
      continue;
    CopyRecord(*source, *record);
    if (form)
      editor_.oCmdFields->GetFields(form.get(), key);
    editor_.tree_->AddRecordNode(*record, type, placement::Child, editor_.nodes_.value(record->ParentKey));
    progress.Add();

    if (source->Key.contains(QLatin1String("SUBROUTINE.")))
      editor_.ops_->RefreshBranchTargets();
    if (source->Key.contains(kGlobalValueDot) && form) {
      const QString finalKey = editor_.ops_->storeGlobalValue(form.get(), key, false);
      if (const auto stored = editor_.oCmdFields->Item(finalKey))
        stored->Valid = source->Valid;
      colKeyMap.insert(source->Key, finalKey);
    }
    // A name used by the copied commands follows the name its global value
    // got here; a name that is not defined in the external file is kept.
    const QString usedName = source->Value(QStringLiteral("cboGlobalValue")).toString();
    const QString definedAs = colKeyMap.value(QString(kGlobalValueDot) + usedName);
    const QString newName = definedAs.mid(kNameStart);
    const bool renamed = !usedName.isEmpty() && !definedAs.isEmpty() && newName != usedName;
    if (assignment) {
      if (const auto placed = editor_.oCmdFields->Item(key)) {
        if (placed->Item(QStringLiteral("txtParent")))
          placed->SetValue(QStringLiteral("txtParent"), parentKey);
        editor_.oCmdFields->UpdateGlobalValueLists(key, false);
        if (renamed)
          for (const QString &field : kAssignNameFields)
            RewriteField(*placed, field, usedName, newName, false);
      }
    }
    if (cmd && cmd->Children())
      ImportExternalCommands(oSrcCmdFields, colKeyMap, source->Key, progress);
    if (renamed && source->Key.contains(kExport))
      if (const auto placed = editor_.oCmdFields->Item(key))
        RewriteExportNames(*placed, usedName, newName);
  }
}
