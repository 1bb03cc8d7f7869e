/*
 * Answers dialog calls from per-kind queues and records each call as a Question. An answer is
 * taken from the front of its queue; when that is empty, a default stands in. The guard at the end
 * installs such an object and later reinstates what Install returned.
 */
#include "scripteddialogs.h"

namespace {
int defaultResult(int style) {
  using namespace msgbox;
  // Rows follow the button set, columns the default button. Short sets repeat their last button,
  // so a third default on Yes/No gives No.
  static const int sets[6][3] = {{OK, OK, OK},          {OK, Cancel, Cancel}, {Abort, Retry, Ignore},
                                 {Yes, No, Cancel},     {Yes, No, No},        {Retry, Cancel, Cancel}};
  // Values outside the table fall back to OK or to the first button.
  const int set = Buttons(style) < 6 ? Buttons(style) : 0;
  const int def = DefaultButton(style) < 3 ? DefaultButton(style) : 0;
  return sets[set][def];
}
} // namespace

int ScriptedDialogs::MsgBox(const QString &prompt, int style, const QString &title) {
  Question q;
  q.kind = Question::Message;
  q.prompt = prompt;
  q.title = title;
  q.style = style;
  if (!msgResults_.empty()) {
    q.result = msgResults_.front();
    msgResults_.pop_front();
  } else {
    q.result = defaultResult(style);
  }
  questions_.append(q);
  return q.result;
}

std::optional<QString> ScriptedDialogs::InputBox(const QString &prompt, const QString &title,
                                                 const QString &defaultText) {
  Question q;
  q.kind = Question::Input;
  q.prompt = prompt;
  q.title = title;
  q.defaultText = defaultText;
  questions_.append(q);
  if (!inputs_.empty()) {
    auto a = inputs_.front();
    inputs_.pop_front();
    // A queued nullopt is returned as it is, not replaced by the default text.
    return a;
  }
  return defaultText;
}

QString ScriptedDialogs::FileDialog(const FileDialogRequest &request) {
  Question q;
  q.kind = Question::File;
  q.title = request.title;
  q.request = request;
  questions_.append(q);
  if (!files_.empty()) {
    const QString f = files_.front();
    files_.pop_front();
    return f;
  }
  return {};
}

void ScriptedDialogs::Clear() {
  msgResults_.clear();
  inputs_.clear();
  files_.clear();
  questions_.clear();
}

ScopedScriptedDialogs::ScopedScriptedDialogs() : dialogs_(std::make_shared<ScriptedDialogs>()) {
  previous_ = Dialogs::Install(dialogs_);
}

// Nested guards must end in reverse order to restore the right dialogs.
ScopedScriptedDialogs::~ScopedScriptedDialogs() { Dialogs::Install(previous_); }
