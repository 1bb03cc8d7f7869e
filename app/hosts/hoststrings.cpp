/*
 * Keeps one number-to-text table for the host windows and resolves tool tips against it; the shell
 * interfaces' destructors are also defined here.
 */
#include "hoststrings.h"

#include "hostshell.h"

HostEditor::~HostEditor() = default;
HostShell::~HostShell() = default;

namespace hoststrings {

const LanguageStrings &Table() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // between calls.
  static const LanguageStrings table{
      {12, "Options"},
      {15, "Preview Sequence File"},
      {16, "Execute Sequence File"},
      {106, "Print"},
      {115, "First page"},
      {116, "Last page"},
      {117, "Previous page"},
      {118, "Next page"},
      {120, "Printer setup"},
      {122, "Help"},
      {125, "Refresh"},
      {1401, "Save changes ?"},
      {1402, "Changed"},
      {1403, "Auto correct:"},
      {1406, "Page"},
      {1407, "Validating sequence"},
      {1432, "On"},
      {1433, "Off"},
      {1700, "OK"},
      {1701, "Cancel"},
      {1702, "Help"},
      {1703, "Start"},
      {1704, "Stop"},
  };
  return table;
}

QString ToolTip(const QString &digits) {
  const std::optional<int> id = language::ResourceNumber(language::CurrentLanguage(), digits);
  // The id already carries the language, as 106 for "06" under language 1, so it is looked up
  // directly; digits without a number, or a number without an entry, give an empty tip.
  return id ? Table().Find(*id).value_or(QString()) : QString();
}

} // namespace hoststrings
