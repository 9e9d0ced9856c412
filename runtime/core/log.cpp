// The runtime's log lines, the crash ring of the last 64 messages, and the one orderly exit.
#include "runtime/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/hooks.h"
#include "runtime/core/printable.h"
#include "runtime/core/state_file.h"
#include "runtime/core/tick.h"
#include "runtime/debug/debug_channel.h"
#include "runtime/debug/framelog.h"
#include "runtime/memcard/card_image.h"
#include "runtime/spu/audio_output.h"
#include "runtime/spu/spu_trace.h"
#include "runtime/video/window.h"

namespace {

// Formats a message into one readable line, sends it to stderr and copies it into a fixed ring
// that overwrites its oldest slot once full. The fatal, halt and unimplemented paths share one
// order: log first, so that the ring already holds the message, then hand a report to the
// installed hook, then end in port_exit. That call runs the shutdown steps once, logs the status
// and ends the process.
char ring[LOG_RING_SLOTS][LOG_RING_SLOT_SIZE];
int ring_next;
int ring_count;
bool exiting;

void ring_add(const char* text) {
    size_t n = strnlen(text, LOG_RING_SLOT_SIZE - 1);
    memcpy(ring[ring_next], text, n);
    ring[ring_next][n] = 0;
    ring_next = (ring_next + 1) % LOG_RING_SLOTS;
    if (ring_count < LOG_RING_SLOTS) ring_count++;
}

// A message: formatted into 512 bytes (longer text is cut at 511), then made one readable line
// (printable.h), since its paths and names may hold any bytes.
using message_text = char[4 * 512];

// Taking the array by reference keeps sizeof out at its full 2048 bytes; a pointer parameter would
// give the size of a pointer.
void format_message(message_text& out, const char* fmt, va_list ap) {
    char formatted[512];
    vsnprintf(formatted, sizeof formatted, fmt, ap);
    printable_into(formatted, out, sizeof out);
}

void crash_report(const char* kind, int status, const char* reason) {
    if (runtime_hooks_now().crash_report) runtime_hooks_now().crash_report(kind, status, reason);
}

} // namespace

int log_ring_count() { return ring_count; }

const char* log_ring_line(int i) {
    // In a full ring ring_next is also the oldest slot: after 70 messages it is 6 and the count
    // 64, so (6 - 64 + 64) % 64 gives 6. Adding the slot count keeps the left side from going
    // negative.
    int oldest = (ring_next - ring_count + LOG_RING_SLOTS) % LOG_RING_SLOTS;
    return ring[(oldest + i) % LOG_RING_SLOTS];
}

void log_ring_clear() {
    ring_next = 0;
    ring_count = 0;
}

void port_log(const char* fmt, ...) {
    message_text text;
    va_list ap;
    va_start(ap, fmt);
    format_message(text, fmt, ap);
    va_end(ap);
    fprintf(stderr, "port: %s\n", text);
    ring_add(text);
}

void port_fatal(const char* fmt, ...) {
    message_text text;
    va_list ap;
    va_start(ap, fmt);
    format_message(text, fmt, ap);
    va_end(ap);
    fprintf(stderr, "port: fatal: %s\n", text);
    ring_add(text);
    crash_report("fatal", PORT_EXIT_FATAL, text);
    port_exit(PORT_EXIT_FATAL, "fatal error");
}

void port_halt(const char* file, int line) {
    port_log("halt: the game entered its endless loop at %s:%d", file, line);
    char reason[256];
    snprintf(reason, sizeof reason, "PLATFORM_HALT at %s:%d", file, line);
    crash_report("halt", PORT_EXIT_HALT, reason);
    port_exit(PORT_EXIT_HALT, "PLATFORM_HALT");
}

void port_unimplemented(const char* what) {
    port_log("unimplemented: %s", what);
    crash_report("unimplemented", PORT_EXIT_UNIMPLEMENTED, what);
    port_exit(PORT_EXIT_UNIMPLEMENTED, what);
}

void port_exit(int status, const char* message) {
    // A fatal error inside the shutdown steps comes back here: it skips them.
    if (!exiting) {
        // Set before the first step: a port_fatal inside one then goes straight to the exit line,
        // and the process ends with its status, 1 even when the outer call asked for 0.
        exiting = true;
        memcard_finish();
        state_report_unsaved();
        framelog_write_record(status, message);
        window_report();
        audio_finish();
        spu_trace_close();
        video_shutdown();
        if (debug_open()) debug_close();
    }
    port_log("exit %d after %ld frame(s): %s", status, (long)port_frames, message);
    fflush(nullptr);
    exit(status);
}
