#pragma once
// The sequence editor's file: opening a sequence (with the loading window
// and the edit lock's question), Save and Save As, the question on closing,
// the recent-files list, and the external procedure files a sequence calls.

#include <QHash>
#include <QString>
#include <QStringList>

class CmdFields;
class frmSequenceEditor;
namespace sequencefile {
class FileProgress;
}

class EditorFile final {
public:
  explicit EditorFile(frmSequenceEditor &editor) : editor_(editor) {}

  bool GetSequenceFile(QString &sFilename, QString &sPath);
  bool GetSequenceFile(const QString &filename = QString());
  void ShowReaderWarnings(const QStringList &warnings);
  bool Form_Unload();
  bool SaveFile(bool bLoadDialogue = false);
  void LoadExternalFile();

  // The check at the end of an opening: every ticked command of the
  // document is validated and the sequence's validity shown.
  void CheckOpenedSequence(bool storedValid);

private:
  bool nameDocument(QString &sFilename, QString &sPath);
  bool readDocument();
  void showDocument();
  bool writeAs(const QString &name, const QString &path, const QString &target);
  void addRoots();
  void ImportExternalCommands(CmdFields &oSrcCmdFields, QHash<QString, QString> &colKeyMap, const QString &sParentKey,
                              sequencefile::FileProgress &progress);

  frmSequenceEditor &editor_;
};
