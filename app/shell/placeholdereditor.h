#pragma once
// The editor window of a main window made without the sequence editor
// (shellparts.h): it shows which sequence file it holds, reads
// nothing and never has unsaved changes.

#include "ieditorwindow.h"

#include <QWidget>

class QLabel;
class frmMain;

class PlaceholderEditor final : public QWidget, public IEditorWindow {
  Q_OBJECT
public:
  explicit PlaceholderEditor(frmMain &main);

  QWidget *EditorWidget() override { return this; }
  bool GetSequenceFile(const QString &sFilename, const QString &sPath) override;
  bool Changed() const override { return false; }
  void SaveFile(bool) override {}

private:
  frmMain &main_;
  QLabel *label_ = nullptr;
};
