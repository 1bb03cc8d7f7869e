#pragma once
// The about box: the program's name and version, the driver's caption and
// version and the copyright notice. Shown modally by Help > About.

#include <QDialog>

class ICmds;
class QLabel;

class frmAbout final : public QDialog {
  Q_OBJECT
public:
  // oCmds may be null (no driver): the module line keeps its designed text.
  frmAbout(QWidget *mainWindow, ICmds *oCmds);
  QLabel *lblVersion = nullptr;
  QLabel *lblModule = nullptr;
  QLabel *lblDisclaimer = nullptr;

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

private:
  QPoint grab_;
};
