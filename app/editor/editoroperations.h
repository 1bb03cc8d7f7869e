#pragma once
// What the user does to a sequence's commands in the editor: cut, copy,
// paste and delete (through the command clipboard and its window), the
// check marks, and the global values whose names other commands follow.
// Nothing is ever lost: a cut either lands or leaves the document as it was.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class CmdFields;
class Fields;
class ICmdForm;
class QTreeWidgetItem;
class frmSequenceEditor;

class EditorOperations final {
public:
  explicit EditorOperations(frmSequenceEditor &editor) : editor_(editor) {}

  void EditCopy();
  void EditCut();
  bool EditPaste(CmdFields &oClipboard, QTreeWidgetItem *oNode = nullptr);
  void DeleteNode(const QString &sDeleteNode = QString(), bool bDeleteChildrenOnly = false,
                  bool bSkipExternalCheck = false);
  // Copies the current command with everything below it into a buffer
  // (and the clipboard window); false for a root, which stays.
  bool CopyToClipboard(CmdFields &buffer, bool showInClipboardWindow);

  void ChangeNodeCheckDown(QTreeWidgetItem *oParentNode, bool bChecked);
  void ChangeNodeCheckUp(QTreeWidgetItem *oChildNode);
  // A check mark clicked in the tree.
  void onItemChanged(QTreeWidgetItem *item, int column);

  void rebuildGlobalValueList();
  // Stores a Global Value form into its record and follows a change of its
  // name; returns the record's key afterwards.
  QString storeGlobalValue(ICmdForm *form, const QString &key, bool rewriteReferences);
  void RefreshBranchTargets();

private:
  struct PastePlace {
    qint32 place;     // beside or below placeKey (placement::Child, Next, Previous)
    QString placeKey; // the node the new node is placed by
    QString afterKey; // the record the new record follows in the document
  };
  PastePlace pastePlace(const QString &newParent, const QString &ref) const;
  void CopyChildren(CmdFields &buffer, const QString &parentKey,
                    const QHash<QString, QList<std::shared_ptr<Fields>>> &children);
  QString RenameGlobalValue(const QString &sKey, bool rewriteReferences, const QStringList &keysBefore);
  void RenameGlobalValueReferences(const QString &sOldKey, const QString &sNewKey);

  frmSequenceEditor &editor_;
};
