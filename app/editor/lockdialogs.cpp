/*
 * Builds two modal password dialogs, runs them and hands back the answer. The functions at the end
 * make a dialog on the stack, block in exec() and then read a flag instead of exec()'s result.
 * Those flags turn true only in the OK branch, so Cancel, Escape and closing the window all count
 * as no answer. Both constructors use the same helpers for boxes, captions and buttons, and a
 * click arrives in cmdButton_Click with the button's index.
 */
#include "lockdialogs.h"

#include "accesskeys.h"
#include "dialogs.h"
#include "editorstrings.h"
#include "passwordcodec.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Passwords are plain upper-case text: every entry turns upper case as it
// is typed.
QLineEdit *passwordBox(QWidget *parent, const QString &name) {
  auto *box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setEchoMode(QLineEdit::Password);
  // setText emits textChanged again, so this handler runs a second time; by then the text equals
  // its upper-case form and the nesting ends.
  QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString &text) {
    const QString upper = text.toUpper();
    if (upper != text) {
      // setText moves the cursor to the end, so its place is read first and put back. Typing b
      // between A and C gives ABC with the cursor at 2; without this it would jump to 3.
      const int at = box->cursorPosition();
      box->setText(upper);
      box->setCursorPosition(at);
    }
  });
  return box;
}

// The caption of a box, which names it.
QLabel *captionOf(QWidget *dialog, QLineEdit *box, const QString &text) {
  auto *label = new QLabel(text, dialog);
  label->setBuddy(box);
  return label;
}

// A template, because each dialog declares its own cmdButton array and cmdButton_Click. The
// captions are texts 700 to 702, in index order.
template <typename Dialog> void addButtons(Dialog *dialog, QGridLayout *layout, int row) {
  auto *buttons = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    auto *button = new QPushButton(editorstrings::Load(700 + i), dialog);
    button->setObjectName(QStringLiteral("cmdButton"));
    button->setProperty("index", i);
    dialog->cmdButton[i] = button;
    buttons->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, i] { dialog->cmdButton_Click(i); });
  }
  dialog->cmdButton[0]->setDefault(true);
  layout->addLayout(buttons, row, 0, 1, 2);
}

} // namespace

frmLockFile::frmLockFile(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmLockFile"));
  setWindowTitle(editorstrings::Load(3));
  auto *layout = new QGridLayout(this);
  txtPassword = passwordBox(this, QStringLiteral("txtPassword"));
  txtConfirmPassword = passwordBox(this, QStringLiteral("txtConfirmPassword"));
  // Each box is named by its caption, which Alt and its letter reach.
  auto *password = captionOf(this, txtPassword, editorstrings::Load(200));
  auto *confirm = captionOf(this, txtConfirmPassword, editorstrings::Load(201));
  layout->addWidget(password, 0, 0);
  layout->addWidget(txtPassword, 0, 1);
  layout->addWidget(confirm, 1, 0);
  layout->addWidget(txtConfirmPassword, 1, 1);
  addButtons(this, layout, 2);
  cmdButton[2]->setEnabled(false); // no help topic ships with these dialogs
  setTabOrder(txtPassword, txtConfirmPassword);
  accesskeys::Give({password, confirm, cmdButton[0], cmdButton[1], cmdButton[2]});
}

void frmLockFile::cmdButton_Click(int Index) {
  switch (Index) {
  case 0:
    // Both boxes already hold upper-case text, so entries differing only in case match. Two empty
    // boxes match too and give an empty password. On a mismatch the dialog stays open with both
    // entries kept and nothing stored.
    if (txtPassword->text() != txtConfirmPassword->text()) {
      MsgBox(editorstrings::Load(404), msgbox::OKOnly | msgbox::Information, editorstrings::Load(3));
      return;
    }
    password_ = txtPassword->text();
    given_ = true;
    accept();
    break;
  case 1: reject(); break;
  default: break;
  }
}

frmPassword::frmPassword(const LockPassword &lock, int LockMode, QWidget *parent)
    : QDialog(parent), lock_(lock), lockMode_(LockMode) {
  setObjectName(QStringLiteral("frmPassword"));
  setWindowTitle(editorstrings::Load(4));
  auto *layout = new QGridLayout(this);
  lblEditLock = new QLabel(editorstrings::Load(202), this);
  lblRunLock = new QLabel(editorstrings::Load(203), this);
  // Both labels share one grid cell, and the mode decides which is visible; a mode other than 0 or
  // 1 shows neither.
  for (QLabel *label : {lblEditLock, lblRunLock}) {
    label->setWordWrap(true);
    layout->addWidget(label, 0, 0, 1, 2);
  }
  lblEditLock->setVisible(LockMode == 0);
  lblRunLock->setVisible(LockMode == 1);
  txtPassword = passwordBox(this, QStringLiteral("txtPassword"));
  auto *password = captionOf(this, txtPassword, editorstrings::Load(200));
  layout->addWidget(password, 1, 0);
  layout->addWidget(txtPassword, 1, 1);
  addButtons(this, layout, 2);
  cmdButton[2]->setEnabled(false);
  accesskeys::Give({password, cmdButton[0], cmdButton[1], cmdButton[2]});
}

void frmPassword::cmdButton_Click(int Index) {
  switch (Index) {
  case 0:
    // The lock may be held as stored text: only Verify can tell.
    if (lock_.Verify(txtPassword->text())) {
      userValidated_ = true;
      accept();
      return;
    }
    MsgBox(editorstrings::Load(405), msgbox::OKOnly | msgbox::Exclamation, editorstrings::Load(4));
    // After a wrong password the dialog stays open, with the box emptied and focused for another
    // try.
    txtPassword->clear();
    txtPassword->setFocus();
    break;
  case 1:
    userValidated_ = false;
    reject();
    break;
  default: break;
  }
}

namespace lockdialogs {

bool AskNewPassword(QWidget *parent, QString &password) {
  frmLockFile dialog(parent);
  dialog.exec();
  // Given() tells an empty password confirmed with OK from a cancelled dialog. On cancel the
  // caller's string is left untouched.
  if (!dialog.Given())
    return false;
  password = dialog.Password();
  return true;
}

bool AskPassword(QWidget *parent, const LockPassword &lock, int lockMode) {
  frmPassword dialog(lock, lockMode, parent);
  dialog.exec();
  return dialog.UserValidated();
}

} // namespace lockdialogs
