/*
 * Joins the modules' validation XML, collects failure text and asks the user for a sequence file.
 * ValidationXML reaches the modules through ObjectModules, so whichever is called first creates
 * the list. GetFileName hands its result back through its arguments and leaves the members Path
 * and Filename, from which FullPath is built, unchanged.
 */
#include "fileinfo.h"

#include "appdata.h"
#include "dialogs.h"
#include "frameworkstrings.h"
#include "inihelper.h"

std::shared_ptr<ObjectModules> FileInfo::ObjectModules() {
  if (!objectModules_)
    objectModules_ = std::make_shared<::ObjectModules>();
  return objectModules_;
}

QString FileInfo::ValidationXML() {
  QString xml;
  for (const auto &module : *ObjectModules())
    if (module->ModuleName.compare(u"Intrinsic", Qt::CaseInsensitive) != 0)
      xml += module->ValidationXML;
  return xml;
}

void FileInfo::setSequenceFailText(const QString &sNewValue) {
  sequenceFailText_ += sNewValue + QStringLiteral("\r\n");
}

QString FileInfo::FullPath() const { return Path.isEmpty() ? Filename : Path + u'/' + Filename; }

QString FileInfo::GetFileName(QString &sFilename, QString &sPath, GetFileNameMode iMode) {
  // Any other mode returns before sPath is touched.
  if (iMode != ShowOpen && iMode != ShowSave)
    return {};
  FileDialogRequest request;
  request.defaultSuffix = QStringLiteral("obs");
  request.filters = {frameworkstrings::Load(403) + QStringLiteral(" (*.obs)"),
                     frameworkstrings::Load(404) + QStringLiteral(" (*)")};
  // The default folder goes into the caller's variable, so it stays there even when the dialog is
  // then cancelled.
  if (sPath.isEmpty())
    sPath = IniHelper()
                .ReadValue(QStringLiteral("General"), QStringLiteral("DefaultDataPath"),
                           AppDataFile(QStringLiteral("Orbelle.ini")), QString())
                .remove(u'"');
  request.folder = sPath;
  request.overwritePrompt = true;
  request.kind = QStringLiteral("Sequence");
  if (iMode == ShowOpen) {
    request.mode = FileDialogRequest::Open;
    request.title = frameworkstrings::Load(401);
  } else {
    request.mode = FileDialogRequest::Save;
    request.title = frameworkstrings::Load(402);
  }
  // A cancelled dialog gives the empty name in both modes, never a name
  // left over from an earlier choice.
  const QString chosen = ChooseFile(request);
  if (chosen.isEmpty())
    return {};
  // Either separator may come last: "D:/runs\a.obs" gives 7, so the name is "a.obs" and the folder
  // "D:/runs".
  const int slash = qMax(chosen.lastIndexOf(u'/'), chosen.lastIndexOf(u'\\'));
  if (slash < 0) {
    sFilename = chosen;
  } else {
    sFilename = chosen.mid(slash + 1);
    sPath = chosen.left(slash);
  }
  return chosen;
}
