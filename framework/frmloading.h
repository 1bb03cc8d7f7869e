#pragma once
// The small progress window shown while a sequence file is written or read.
// It does not block other windows.

#include "orbellecmds_export.h"

#include <QWidget>

class QProgressBar;

class ORBELLE_CMDS_EXPORT frmLoading final : public QWidget {
  Q_OBJECT
public:
  explicit frmLoading(QWidget *parent = nullptr);
  // The bar's maximum and value.
  void setMax(int max);
  void setValue(int value);
  void setCaption(const QString &caption);
  QWidget *prgFile() const { return bar_; }

private:
  QWidget *bar_ = nullptr;
};
