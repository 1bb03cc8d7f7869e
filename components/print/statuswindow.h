#pragma once
// The window a print shows while it prepares pages: the page being prepared,
// a progress box and a Cancel button. It also carries the stop flag, which
// is clear when the window is made and set by Cancel or by the engine's client.

#include "zkprint_export.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace zkprint {

class ZKPRINT_EXPORT StatusWindow final : public QWidget {
  Q_OBJECT
public:
  explicit StatusWindow(QWidget *parent = nullptr);
  ~StatusWindow() override;

  bool StopPrint() const { return stopPrint_; }
  void SetStopPrint(bool stop) { stopPrint_ = stop; }

  // Shows the window on top of the others at its place and repaints it.
  void ShowForm();
  void SetPageLabel(const QString &text);
  QString PageLabel() const;
  // Fills the progress box to done / total.
  void SetProgress(qint64 done, qint64 total);

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  class ProgressBox;

  bool stopPrint_ = false;
  QLabel *lblPageCount_ = nullptr;
  ProgressBox *picProgress_ = nullptr;
  QPushButton *cmdButton_ = nullptr;
};

} // namespace zkprint
