#pragma once
// The small progress window shown while a sequence file is written or read.
// It does not block other windows.

#include "orbellecmds_export.h"

#include <QWidget>

class ZKProgressBar;

class ORBELLE_CMDS_EXPORT frmLoading final : public QWidget {
  Q_OBJECT
public:
  explicit frmLoading(QWidget *parent = nullptr);
  ZKProgressBar *prgFile() const { return bar_; }

private:
  ZKProgressBar *bar_ = nullptr;
};
