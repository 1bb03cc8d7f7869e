/*
 * Supplies refusing defaults for the printer-only members, so other destinations need not override
 * them.
 */
#include "printdestination.h"

namespace zkprint {

PrintDestination::~PrintDestination() = default;

bool PrintDestination::IsPrinter() const { return false; }
bool PrintDestination::SetOrientation(int) { return false; }
bool PrintDestination::NewPage() { return false; }
bool PrintDestination::EndDoc() { return false; }

} // namespace zkprint
