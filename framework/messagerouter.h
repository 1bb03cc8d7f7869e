#pragma once
// Operator questions through the driver.
//
// The driver object implements this beside ICmds. Its link and the plug-ins
// it created reach it through the ICmds they were given as ObjectParent:
//
//   if (auto *router = dynamic_cast<MessageRouter *>(objectParent.get()))
//     answer = router->ShowMessageDialogue(prompt, 17, title);
//
// The question and the answer are written to the port log, and the question
// goes to the automation client instead of a message box when the driver's
// OLEConnection is set. A driver without this interface (the bare ICmds)
// means there is no driver to ask through.

#include "orbellecmds_export.h"

#include <QString>

// How the port log names the button pressed: "[OK]", or its number "1"
// (the form the instrument setup tools log).
enum class AnswerInLog { Name, Number };

class ORBELLE_CMDS_EXPORT MessageRouter {
public:
  virtual ~MessageRouter();
  // buttons: a message-box style value (button set and icon bits); the
  // exclamation icon and extraStyle are added to it. Returns the button
  // pressed (1 OK ... 7 No), or what the automation client answered.
  virtual qint16 ShowMessageDialogue(const QString &prompt, qint16 buttons, const QString &title,
                                     qint16 extraStyle = 0, AnswerInLog answer = AnswerInLog::Name) = 0;
};
