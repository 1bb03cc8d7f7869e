#pragma once
// A window that stops the work until someone answers it (an operator's
// prompt) reads to a screen reader as an alert: its role says so, its name
// is its title and its description the message it shows, and it is
// announced each time it asks.

#include "platform_export.h"

class QWidget;

namespace accessiblealert {

// `window` reads as an alert from now on.
ORBELLE_PLATFORM_EXPORT void MarkAsAlert(QWidget *window);

// Tells a screen reader that `window` asks now.
ORBELLE_PLATFORM_EXPORT void Announce(QWidget *window);

} // namespace accessiblealert
