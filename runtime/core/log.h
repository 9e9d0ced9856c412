// The runtime's log lines and its one orderly exit; crash reports live in port/crash_report.
// Not for the system-library trace ("psyq: " lines, runtime/psyq/psyq_trace.h).
#pragma once
#include <cstdint>

// Formats into 512 bytes, makes it one readable line (runtime/core/printable.h), writes "port: " +
// text + newline to stderr, keeps it in the crash ring.
void port_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// "port: fatal: " + text, a report of kind fatal, then port_exit(1, "fatal error").
[[noreturn]] void port_fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The game's endless loop (PLATFORM_HALT): report of kind halt, exit 2.
[[noreturn]] void port_halt(const char* file, int line);
// A console part that the runtime does not provide: report of kind unimplemented, exit 3.
[[noreturn]] void port_unimplemented(const char* what);
// The one orderly way out: shutdown steps once, the exit line, flush, _exit-free exit.
[[noreturn]] void port_exit(int status, const char* message);

#define PLATFORM_HALT() port_halt(__FILE__, __LINE__)

enum : int {
    PORT_EXIT_OK = 0,
    PORT_EXIT_FATAL = 1,
    PORT_EXIT_HALT = 2,
    PORT_EXIT_UNIMPLEMENTED = 3,
    PORT_EXIT_WATCHDOG = 4,
    PORT_EXIT_SCRIPT = 5,
    PORT_EXIT_INPUT_TEST = 6,
    PORT_EXIT_USAGE = 64,
};

// The crash ring: the last 64 log messages, at most 199 characters each.
enum : int { LOG_RING_SLOTS = 64, LOG_RING_SLOT_SIZE = 200 };
int log_ring_count();
// The i-th kept message, oldest first (0 <= i < log_ring_count()).
const char* log_ring_line(int i);
// Empties the ring: each test starts with one that holds only its own messages.
void log_ring_clear();
