/*
 * Defines both interfaces' virtual destructors out of line, so their vtables are emitted once,
 * here.
 */
#include "scriptbackend.h"

ScriptHost::~ScriptHost() = default;
ScriptBackend::~ScriptBackend() = default;
