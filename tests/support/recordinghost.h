#pragma once
// A host window for a plug-in page under test: it records what the page
// tells it (status texts, the close guard) and keeps the changed flag.

#include "hostinterfaces.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class RecordingHost final : public QWidget, public IHostWindow {
public:
  bool Changed() const override { return changed; }
  void setChanged(bool on) override { changed = on; }
  void SetStatusText(const QString &text) override { Status << text; }
  void setDisableClose(bool on) override { DisableClose << on; }
  QStringList Status;
  QList<bool> DisableClose;
  bool changed = false;
};
