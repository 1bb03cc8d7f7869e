/*
 * Settles on a file name and folder, from the arguments or from the Open dialog, and shows them as
 * window caption and label text. An empty name brings up the dialog. The New caption, whether
 * passed in or set after a cancelled dialog, ends the call early, so only a named file goes on to
 * the main window's BuildMRU.
 */
#include "placeholdereditor.h"

#include "dialogs.h"
#include "frmmain.h"
#include "shellstrings.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

PlaceholderEditor::PlaceholderEditor(frmMain &main) : main_(main) {
  setObjectName(QStringLiteral("frmSequenceEditor"));
  auto *layout = new QVBoxLayout(this);
  label_ = new QLabel(this);
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  layout->addWidget(label_);
  resize(480, 360);
}

void PlaceholderEditor::GetSequenceFile(const QString &sFilename, const QString &sPath) {
  const QString newName = shell::Caption(426, QStringLiteral("<New>"));
  QString file = sFilename;
  QString path = sPath;
  if (file.isEmpty()) {
    FileDialogRequest request;
    // In language 1 message 118 is resource 1118, "&Open Sequence File"; the menu's access mark
    // has no place in a dialog title.
    request.title = shell::Caption(118, QStringLiteral("Open Sequence File")).remove(QLatin1Char('&'));
    request.filters = {QStringLiteral("Orbelle sequence files (*.obs)"), QStringLiteral("All files (*)")};
    const QString chosen = Dialogs::Instance().FileDialog(request);
    if (chosen.isEmpty()) {
      file = newName; // a cancelled Open starts a new sequence, as File > New does
    } else {
      const QFileInfo info(chosen);
      file = info.fileName();
      path = info.absolutePath();
    }
  }
  // Returns before BuildMRU, since a new sequence has no path to list.
  if (file == newName) {
    setWindowTitle(newName);
    label_->setText(tr("New sequence"));
    return;
  }
  const QString full = path.isEmpty() ? file : path + QLatin1Char('/') + file;
  setWindowTitle(full);
  label_->setText(tr("Sequence file %1").arg(full));
  main_.BuildMRU(path, file);
}
