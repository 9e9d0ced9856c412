// The stop signals: noted by the handler, acted on by the tick. One during the start-up, or a
// second one, ends the process in the handler, which then only gives up the files being
// replaced (a rename or an unlink each).
#include "runtime/core/stop_signals.h"

#include <signal.h>

#include <cstdio>

#include "runtime/core/durable_file.h"
#include "runtime/core/log.h"

namespace {

const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t noting;
volatile sig_atomic_t noted;

void on_stop_signal(int signal_number) {
    if (!noting || noted) {
        // The start-up, or a run that did not end soon enough for the user or hangs: the
        // signal's own end now, which leaves every file being replaced as it was (a log as far
        // as it got).
        durable_abandon_open_files();
        signal(signal_number, SIG_DFL);
        raise(signal_number);
        return;
    }
    noted = signal_number;
}

const char* signal_name(int signal_number) {
    switch (signal_number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "SIGHUP";
    }
}

} // namespace

// SDL installs none of its own (the program starts it with SDL_HINT_NO_SIGNAL_HANDLERS), so
// every run ends alike, with or without a window.
void stop_signals_install() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : stop_signals) sigaction(s, &action, nullptr);
    // A write past the file-size limit (ulimit -f) then fails with EFBIG, as a write to a full
    // disk fails with ENOSPC, and takes that file's line and clean-up instead of ending the
    // process with no word and its temporary file left.
    signal(SIGXFSZ, SIG_IGN);
    // Likewise a write into a pipe whose reader has gone (a WAV into a player that was closed)
    // fails with EPIPE and takes that file's line, instead of ending the run with no word.
    signal(SIGPIPE, SIG_IGN);
}

void stop_signals_note() { noting = 1; }

void stop_signal_check() {
    const int signal_number = noted;
    if (!signal_number) return;
    char reason[32];
    snprintf(reason, sizeof reason, "stopped by %s", signal_name(signal_number));
    port_exit(PORT_EXIT_OK, reason);
}
