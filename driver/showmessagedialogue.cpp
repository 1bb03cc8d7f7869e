#include "showmessagedialogue.h"

#include "dialogs.h"
#include "icmds.h"
#include "irun.h"
#include "messagedialogue.h"
#include "waiting.h"

#include <optional>

namespace pellion {

namespace {

const QString kLogPrefix = QStringLiteral("******* Message dialogue : ");

// Foreground bit of a message-box style value.
constexpr int kSetForeground = 65536;

void log(ICmds *logDriver, const QString &text) {
  if (logDriver)
    logDriver->LogText(text);
}

// The automation client's answer, or nothing when there is no message object
// to hand the question to (the caller then asks in a message box, so the
// wait always has an end).
std::optional<qint16> askAutomationClient(ICmds *hostDriver, const QString &prompt, qint16 buttons,
                                          const QString &title) {
  const auto run = hostDriver->Run();
  if (!run)
    return std::nullopt;
  const auto dialogue = run->MessageDialogue();
  if (!dialogue)
    return std::nullopt;
  // Buttons first: it opens the request by clearing the previous answer.
  dialogue->setButtons(buttons);
  dialogue->setTitle(title);
  dialogue->setPrompt(prompt);
  dialogue->SetNotify(true);
  // The client answers through the event loop; it decides how long it takes.
  waiting::WaitUntil([&dialogue] { return dialogue->ButtonClicked() >= 0; }, -1);
  return dialogue->ButtonClicked();
}

} // namespace

QString ButtonName(int result) {
  switch (result) {
  case 1: return QStringLiteral("OK");
  case 2: return QStringLiteral("Cancel");
  case 3: return QStringLiteral("Abort");
  case 4: return QStringLiteral("Retry");
  case 5: return QStringLiteral("Ignore");
  case 6: return QStringLiteral("Yes");
  case 7: return QStringLiteral("No");
  default: return {};
  }
}

qint16 ShowMessageDialogue(ICmds *logDriver, const QString &prompt, qint16 buttons, const QString &title,
                           ICmds *hostDriver, qint16 extraStyle, AnswerInLog answer) {
  QString oneLine = prompt;
  oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(", "));
  log(logDriver, kLogPrefix + title + QStringLiteral(" [") + oneLine + u']');

  std::optional<qint16> result;
  if (hostDriver && hostDriver->OLEConnection())
    result = askAutomationClient(hostDriver, prompt, buttons, title);
  if (!result) {
    // Icon bits passed in buttons add to the exclamation bits, as callers expect.
    const int style = int(buttons) + msgbox::Exclamation + kSetForeground + int(extraStyle);
    result = static_cast<qint16>(MsgBox(prompt, style, title));
  }

  log(logDriver, kLogPrefix + QStringLiteral("button selected : ") +
                     (answer == AnswerInLog::Number ? QString::number(*result)
                                                    : u'[' + ButtonName(*result) + u']'));
  return *result;
}

} // namespace pellion
