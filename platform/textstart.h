#pragma once
// A text box whose text is longer than the box shows the text's beginning
// (not its end, where setting a text leaves the cursor) and offers the whole
// text as its tool tip; a text that fits keeps the box's own tool tip.

#include "platform_export.h"

class QLineEdit;

namespace textstart {

// Keeps the box that way from now on, for every text it is given and
// every size it takes. Calling it again for the same box does nothing more.
ORBELLE_PLATFORM_EXPORT void Keep(QLineEdit *edit);

} // namespace textstart
