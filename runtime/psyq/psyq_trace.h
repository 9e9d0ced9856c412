// What every console library shares: the "psyq: " call trace, the reset of all libraries
// to power-on, and the registration of their state blocks in the state file's fixed order.
#pragma once
#include <cstdio>

struct state_stream;

extern int psyq_trace_switch; // -1 undecided, 0 off, 1 on

int psyq_trace_from_env();
void psyq_set_trace(int on, FILE* stream);
void psyq_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void psyq_reset();
void psyq_state_register(state_stream* s);

// The test every library entry makes before its own work: true when a trace line is due.
inline bool psyq_tracing() {
    if (psyq_trace_switch > 0) return true;
    if (psyq_trace_switch < 0) return psyq_trace_from_env() > 0;
    return false;
}

#define PSYQ_TRACE(...)                                                                 \
    do {                                                                                \
        if (psyq_tracing()) psyq_log(__VA_ARGS__);                                      \
    } while (0)
