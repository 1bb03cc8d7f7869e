/*
 * Builds a page that only explains what procedures are for, with nothing on it to edit. Adding,
 * reading and storing a command all lead to UpdateNodeText, which sets the tree text to the form's
 * title, so these calls can be repeated or come in a different order with the same result.
 */
#include "frmcmd.h"

#include "appdata.h"
#include "cmdfields.h"
#include "fields.h"
#include "formlanguage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace subroutinesection {

namespace {
const LanguageStrings &PluginStrings() {
  // Built on the first call and then shared by the forms created later, since the table is static.
  static const LanguageStrings table = CmdLanguageStrings(
      CmdPlugin::SubRoutineSection,
      {{1200, "A procedure contains a group of commands which can be called as required. The procedure is not "
              "included in the general sequential processing of commands and has to be specifically called using "
              "the 'Call' command. Once the commands in a procedure have been processed the program will then "
              "continue processing the commands immediately following the 'Call' command."}});
  return table;
}
} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::SubRoutineSection, PluginStrings()) {
  setHelpContextID(8006);
  QWidget *frame = Frame();
  auto *layout = new QVBoxLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Procedures"));
  auto *text = new QLabel(
      QStringLiteral("A procedure contains a group of commands which can be called as required. The procedure is not "
                     "included in the general sequential processing of commands and have to be specifically called "
                     "using the 'Call' command. Once the commands in a procedure have been processed the program "
                     "will then continue processing the commands immediately following the 'Call' command."),
      frame);
  text->setObjectName(ControlArrayName(QStringLiteral("lblField"), 0));
  // The text is one long paragraph without line breaks; unwrapped, the label would ask for the
  // width of all of it on a single line.
  text->setWordWrap(true);
  layout->addWidget(picture);
  layout->addWidget(title);
  layout->addWidget(text);
  // The stretch takes up the spare height, which keeps the picture, title and text together at the
  // top.
  layout->addStretch(1);
  frame->resize(420, 240);
}

QString frmCmd::DefaultHelpFile() const { return DataFolderHelpFile(); }

// A key without a command is passed over, so callers need not check for it first.
void frmCmd::UpdateNodeText(CmdFields &oCmdFields, const QString &sKey) const {
  if (const auto record = oCmdFields.Item(sKey))
    record->Text = Title();
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) { UpdateNodeText(oCmdFields, sKey); }

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) { UpdateNodeText(oCmdFields, sKey); }

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) { UpdateNodeText(oCmdFields, sKey); }

} // namespace subroutinesection
