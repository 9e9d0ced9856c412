// Crash reports: the text built without allocation, the file written with plain system
// calls, and the crash and watchdog signal handler. Not the log lines or the exit (log.h).
#pragma once
#include <csignal>
#include <cstdint>

// Prepares the platform text, the program's code range and the unwinder, reads
// QLM_PORT_CRASH_AT and installs the crash handler on an alternate stack. A missing or
// empty directory means ".". Called once by main; failures are fatal.
void crash_install(const char* directory);
// Sets and creates the crash directory (part of crash_install); failures are fatal.
void crash_set_directory(const char* directory);
// The watchdog's SIGALRM handler: the crash handler without a reset to the default action.
void watchdog_install();
// Writes a report of a fatal error, halt or unimplemented part with a "reason:" line;
// does nothing while another report is in progress.
void crash_report_reason(const char* kind, int status, const char* reason);
// The crash test: raises SIGSEGV when the new frame number is QLM_PORT_CRASH_AT's.
void crash_test_tick(int64_t frame);
// The signal handler: a report of kind crash (or watchdog for SIGALRM), the files being
// replaced given up (durable_abandon_open_files), then the end.
void crash_on_signal(int signal_number, siginfo_t* info, void* context);
// Writes the current report to a new file in the crash directory and names it on stderr.
void crash_write_report();

enum : int { CRASH_REPORT_SIZE = 16384, CRASH_DIR_SIZE = 1024, CRASH_STACK_FRAMES = 64 };

struct crash_report {
    char text[CRASH_REPORT_SIZE]; // always zero-terminated
    uint32_t length;              // at most CRASH_REPORT_SIZE - 1
    volatile sig_atomic_t in_progress;
};

void crash_text_clear(crash_report* r);
// Appends as much of the text as fits; the rest is dropped.
void crash_text_append(crash_report* r, const char* text);
// Builds a complete reason report (common lines, reason, stack) into r without writing it.
void crash_report_compose(crash_report* r, const char* kind, int status, const char* reason);
// Writes "YYYYMMDD-HHMMSS" and a zero for a UTC time in whole seconds since 1970.
void crash_utc_stamp(int64_t unix_seconds, char out[16]);
