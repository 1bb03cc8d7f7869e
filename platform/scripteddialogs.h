#pragma once
// Dialogs that answer from a script instead of asking a person: installed by
// tests (and by automated runs) so that nothing ever waits on a modal window.
// Every question is recorded; an answer queued for it is used, otherwise the
// default answer for its kind.

#include "dialogs.h"

#include <QList>
#include <deque>

class ORBELLE_PLATFORM_EXPORT ScriptedDialogs final : public Dialogs {
public:
  struct Question {
    enum Kind { Message, Input, File } kind = Message;
    QString prompt;
    QString title;
    int style = 0;             // message boxes
    QString defaultText;       // input boxes
    FileDialogRequest request; // file dialogs
    int result = 0;            // the answer given to a message box
  };

  int MsgBox(const QString &prompt, int style, const QString &title) override;
  std::optional<QString> InputBox(const QString &prompt, const QString &title, const QString &defaultText) override;
  QString FileDialog(const FileDialogRequest &request) override;

  // Queued answers, used in order.
  void QueueMsgBoxResult(int result) { msgResults_.push_back(result); }
  void QueueInput(std::optional<QString> text) { inputs_.push_back(std::move(text)); }
  void QueueFileName(const QString &path) { files_.push_back(path); }

  // Answers when nothing is queued: the default button of a message box
  // (OK for a plain box), the default text of an input box, "" for a file.
  const QList<Question> &Questions() const { return questions_; }
  void Clear();

private:
  std::deque<int> msgResults_;
  std::deque<std::optional<QString>> inputs_;
  std::deque<QString> files_;
  QList<Question> questions_;
};

// Installs a ScriptedDialogs for the lifetime of the guard.
class ORBELLE_PLATFORM_EXPORT ScopedScriptedDialogs {
public:
  ScopedScriptedDialogs();
  ~ScopedScriptedDialogs();
  ScriptedDialogs &operator*() { return *dialogs_; }
  ScriptedDialogs *operator->() { return dialogs_.get(); }

private:
  std::shared_ptr<ScriptedDialogs> dialogs_;
  std::shared_ptr<Dialogs> previous_;
};
