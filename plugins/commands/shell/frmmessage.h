#pragma once
// The window a Shell command shows while a hidden program runs: the
// command's picture and its message, until the program has ended. The
// operator cannot close it; it closes itself two seconds after it has seen
// the end of the program at one of its five-second checks. A later command
// that needs it while it is still up takes it over.

#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace shell {

class frmMessage final : public QWidget {
public:
  frmMessage();

  // Shows `message` (with `picture`) for process `pid`, and starts watching it.
  void ShowFor(const QString &message, const QPixmap &picture, qint64 pid);
  // The process watched.
  void setProcessHandle(qint64 pid) { processHandle_ = pid; }
  qint64 ProcessHandle() const { return processHandle_; }

  QLabel *Message() const { return lblField_; }
  QTimer *Timer() const { return timer_; }

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void Tick();
  void Unload();

  QLabel *imgIcon_ = nullptr;
  QLabel *lblField_ = nullptr;
  QTimer *timer_ = nullptr;
  qint64 processHandle_ = 0;
  bool closing_ = false;
};

} // namespace shell
