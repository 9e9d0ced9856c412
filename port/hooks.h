// The port's entries in the runtime's hook record: crash reports, the crash test, the mods'
// tick, the game patches' state and the settings reader. main sets it before anything starts.
#pragma once
#include "runtime/core/hooks.h"

extern const runtime_hooks port_hooks;
