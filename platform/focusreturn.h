#pragma once
// Where the keyboard goes when a dialog closes: back to the control that had
// it in the window that opened the dialog. A window manager usually does
// this for the window; without one (or when it passes the program over) the
// program would be left with no active window, and neither Alt and a menu's
// letter nor any other key would reach it.
//
// Install once the application object exists; it watches every dialog
// (message boxes, file dialogs, the program's own) from then on.

#include "platform_export.h"

namespace focusreturn {

ORBELLE_PLATFORM_EXPORT void Install();

} // namespace focusreturn
