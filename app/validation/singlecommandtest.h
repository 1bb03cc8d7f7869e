#pragma once
// Runs one command of a document on the instrument, as a test, through the
// run plug-in. The command is checked first, with the same checks a whole
// validation gives it, so no unchecked command reaches the instrument.

#include <QString>
#include <memory>

class ICmds;
class IRun;
class IValidationEditor;

namespace singlecommandtest {

// The reasons the command `key` of the editor's document may not be tested
// (its own check and the Main Sequence's); empty when it may.
QString Check(IValidationEditor &editor, ICmds &cmds, const QString &key);

// Checks the command and, when it passes, hands the document and the key to
// the run plug-in in test mode. A command that fails is not run: its reasons
// are shown. Returns true when the run plug-in was started.
bool TestCmd(IValidationEditor &editor, const std::shared_ptr<ICmds> &cmds, IRun &run, const QString &key);

} // namespace singlecommandtest
