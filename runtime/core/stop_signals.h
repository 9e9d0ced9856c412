// SIGINT, SIGTERM and SIGHUP (a closed terminal, a desktop logout, a process manager's stop)
// end the game as its own quit does, with or without a window. Not the crash and watchdog
// signals (port/crash_report).
#pragma once

// Installs the handler of the three signals, before the start-up opens any file it replaces,
// and ignores SIGXFSZ and SIGPIPE, so that a file grown past the file-size limit, or a pipe
// whose reader has gone, is a failed write.
// Until stop_signals_note is called, a signal ends the process at once, by its own signal,
// after the files being replaced were given up (durable_abandon_open_files): nothing runs
// yet that an orderly end would save.
void stop_signals_install();
// From the game's start on, the handler only notes the first signal; the next tick or poll of
// the pause loop ends the run. A second signal ends the process at once, as above.
void stop_signals_note();
// Where the run can end between two frames: a noted signal ends it through port_exit with
// status 0 and "stopped by SIGNAL".
void stop_signal_check();
