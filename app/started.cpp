/*
 * Defines the start-up hook with an empty body, leaving the application untouched.
 */
#include "started.h"

// The parameter is unnamed, so it raises no unused-parameter warning.
void ProgramStarted(Application &) {}
