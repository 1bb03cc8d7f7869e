#pragma once
// Asking the operator a question on behalf of the driver and the plug-ins
// that log through it.

#include "messagerouter.h" // AnswerInLog

#include <QString>

class ICmds;

namespace pellion {

// Logs the question through logDriver's LogText, asks it (through the run
// plug-in's MessageDialogue when hostDriver's OLEConnection is set, else in
// a message box with the exclamation icon, brought to the foreground), logs
// the button pressed (by name or number) and returns it. Either driver may be
// null: nothing is logged, or the message box is used.
qint16 ShowMessageDialogue(ICmds *logDriver, const QString &prompt, qint16 buttons, const QString &title,
                           ICmds *hostDriver, qint16 extraStyle = 0, AnswerInLog answer = AnswerInLog::Name);

// "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No" for 1 to 7; "" otherwise.
QString ButtonName(int result);

} // namespace pellion
