// The record of calls into the layers above the runtime, and the settings problem that goes
// through it.
#include "runtime/core/hooks.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/core/log.h"

namespace {

const runtime_hooks none = {};
const runtime_hooks* current = &none;

} // namespace

void runtime_set_hooks(const runtime_hooks* hooks) { current = hooks ? hooks : &none; }

const runtime_hooks& runtime_hooks_now() { return *current; }

void runtime_settings_error(const char* key, const char* fmt, ...) {
    char message[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(message, sizeof message, fmt, ap);
    va_end(ap);
    if (current->settings_error) current->settings_error(key, message);
    port_fatal("settings: %s%s%s", key ? key : "", key ? ": " : "", message);
}
