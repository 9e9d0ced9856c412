// The "psyq: " call trace shared by every console library, the libraries' reset to
// power-on, and their state blocks in the state file's fixed order.
#include "runtime/psyq/psyq_trace.h"

#include <cstdarg>
#include <cstdlib>

#include "runtime/cd/cd_drive.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gte/gte.h"
#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/libgs.h"
#include "runtime/psyq/libgpu_types.h"
#include "runtime/mdec/libpress.h"
#include "runtime/mdec/mdec.h"
#include "runtime/psyq/bios_files.h"
#include "runtime/psyq/events.h"
#include "runtime/psyq/libmcrd.h"
#include "runtime/psyq/libsnd_seq.h"
#include "runtime/psyq/libspu.h"
#include "runtime/psyq/pads.h"
#include "runtime/psyq/rand.h"
#include "runtime/psyq/vsync.h"

int psyq_trace_switch = -1;

namespace {
FILE* trace_stream;
}

int psyq_trace_from_env() {
    // Set, not empty and not exactly "0": "00" or any word switches the trace on.
    const char* v = getenv("QLM_PORT_TRACE");
    psyq_trace_switch = (v && v[0] && !(v[0] == '0' && v[1] == 0)) ? 1 : 0;
    if (!trace_stream) trace_stream = stderr;
    return psyq_trace_switch;
}

void psyq_set_trace(int on, FILE* stream) {
    psyq_trace_switch = on != 0;
    trace_stream = stream ? stream : stderr;
}

void psyq_log(const char* fmt, ...) {
    FILE* out = trace_stream ? trace_stream : stderr;
    va_list ap;
    va_start(ap, fmt);
    fputs("psyq: ", out);
    vfprintf(out, fmt, ap);
    fputc('\n', out);
    va_end(ap);
}

void psyq_reset() {
    PSYQ_TRACE("reset");
    vsync_reset();
    cd_reset();
    psyq_pad_reset();
    psyq_gpu_reset();
    psyq_gs_reset();
    psyq_gte_reset();
    psyq_press_reset();
    snd_reset();
    psyq_mcrd_reset();
    psyq_events_reset();
    psyq_card_reset();
    psyq_rand_reset();
}

// This order is part of the state file's format: changing it makes older states unreadable.
void psyq_state_register(state_stream* s) {
    vsync_state_register(s);
    cd_state_register(s);
    psyq_pad_state_register(s);
    psyq_gpu_state_register(s);
    gpu_state_register(s);
    psyq_gs_state_register(s);
    gte_state_register(s);
    psyq_gte_state_register(s);
    psyq_press_state_register(s);
    mdec_state_register(s);
    snd_state_register(s);
    sspu_state_register(s);
    psyq_mcrd_state_register(s);
    psyq_events_state_register(s);
    psyq_card_state_register(s);
    psyq_rand_state_register(s);
}
