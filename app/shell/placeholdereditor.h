#pragma once
// The editor window that stands in until the sequence editor registers its
// factory (ieditorwindow.h): it shows which sequence file it holds, reads
// nothing and never has unsaved changes.

#include "ieditorwindow.h"

#include <QWidget>

class QLabel;

class PlaceholderEditor final : public QWidget, public IEditorWindow {
  Q_OBJECT
public:
  explicit PlaceholderEditor(frmMain &main);

  QWidget *EditorWidget() override { return this; }
  void GetSequenceFile(const QString &sFilename, const QString &sPath) override;
  bool Changed() const override { return false; }
  void SaveFile(bool) override {}

private:
  frmMain &main_;
  QLabel *label_ = nullptr;
};
