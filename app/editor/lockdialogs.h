#pragma once
// The two small dialogs that guard the locks of a sequence file: frmLockFile
// asks a new lock password (typed twice), frmPassword asks the password of
// a locked file. Both turn what is typed into upper case at once. Neither
// stores anything: the caller reads Password() or UserValidated() after the
// dialog has closed.

#include "passwordcodec.h"

#include <QDialog>
#include <QString>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

class frmLockFile final : public QDialog {
  Q_OBJECT
public:
  explicit frmLockFile(QWidget *parent = nullptr);
  // OK (0), Cancel (1), Help (2).
  void cmdButton_Click(int Index);
  // The password given with OK; empty after Cancel or when nothing was typed.
  QString Password() const { return password_; }
  bool Given() const { return given_; }

  QLineEdit *txtPassword = nullptr;
  QLineEdit *txtConfirmPassword = nullptr;
  std::array<QPushButton *, 3> cmdButton{};

private:
  QString password_;
  bool given_ = false;
};

class frmPassword final : public QDialog {
  Q_OBJECT
public:
  // `lock` is the lock of the document; LockMode 0 is the edit lock, 1 the
  // run lock.
  frmPassword(const LockPassword &lock, int LockMode, QWidget *parent = nullptr);
  void cmdButton_Click(int Index);
  bool UserValidated() const { return userValidated_; }
  int LockMode() const { return lockMode_; }

  QLineEdit *txtPassword = nullptr;
  QLabel *lblEditLock = nullptr; // lblField(2)
  QLabel *lblRunLock = nullptr;  // lblField(3)
  std::array<QPushButton *, 3> cmdButton{};

private:
  LockPassword lock_;
  int lockMode_ = 0;
  bool userValidated_ = false;
};

namespace lockdialogs {
// Shows frmLockFile modally; true with the new password when OK was pressed.
bool AskNewPassword(QWidget *parent, QString &password);
// Shows frmPassword modally; true when the right password was typed.
bool AskPassword(QWidget *parent, const LockPassword &lock, int lockMode);
} // namespace lockdialogs
